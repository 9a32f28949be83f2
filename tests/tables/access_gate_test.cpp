// Who may do what: every procedure a person reaches by name passes the gate (someone logged in,
// the rights it needs), and the guarded windows check their keys themselves.
#include "tests/tables/access_matrix.h"
#include "tests/tables/fixture.h"

#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "routines/exchange/procedures.h"
#include "tables/customers/customers.h"
#include "tables/frame/gate.h"
#include "tables/frame/calls.h"
#include "tables/vendors/vendors.h"

using namespace tables_test;
using namespace access_matrix;

namespace {

// The headless presenter: no menus (an entry starts by name, as the menu program starts it),
// messages answered as they come.
class HeadlessScreen : public Screen {
public:
    explicit HeadlessScreen(rt::ui::headless::Headless& ui) : ui_(ui) {}
    bool has_menus() const override { return false; }
    int choose_menu(const std::string& name) override { return rt::start_procedure(name); }

    std::string seen(const std::string& window, const std::function<bool()>& over, bool warns) override {
        bool warned = !warns;
        for (;;) {
            std::optional<rt::MessageRequest> box;
            auto open = [&] { return warned && !window.empty() && ui_.window(window); };
            ui_.wait_for([&] {
                box = ui_.wait_message("", std::chrono::milliseconds(0));
                return box || open() || over();
            });
            if (box) {
                ui_.answer(box->caption, rt::Button::Ok);
                if (box->caption != "Excuse me...") return box->caption;
                warned = true;
                continue;
            }
            if (open() && ui_.wait_window(window)) return window;
            return {};
        }
    }
    bool select_first_row(const std::string& window) override { return ui_.window(window).select_row("?LIST", 1); }
    bool enabled(const std::string& window, const std::string& control) override {
        return !ui_.window(window).disabled(control);
    }
    bool press(const std::string& window, const std::string& control) override {
        return ui_.window(window).press(control);
    }
    bool ctrl_f8(const std::string& window) override { return ui_.window(window).key(rt::Key::CtrlF8); }
    bool close(const std::string& window, const std::string& control) override {
        auto w = ui_.window(window);
        if (!w) return true;
        if (!(control.empty() ? w.close() : w.press(control))) return false;
        return ui_.wait_closed(w);
    }

    bool wait_until(const std::function<bool()>& done) override { return ui_.wait_for(done); }

private:
    rt::ui::headless::Headless& ui_;
};

class AccessGate : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({kCustomer});
        add_vendor();
        set_up_staff();
    }
};

TEST_F(AccessGate, EveryWayInShowsExactlyTheRightsGranted) {
    HeadlessScreen screen(*ui);
    run_table(screen);
    ui->clear_messages();  // each was answered as it came
}

// Called directly, not by name, a guarded window still refuses: the check is its own.
TEST_F(AccessGate, GuardedWindowsCheckTheirKeysThemselves) {
    become(Clerk);
    for (void (*proc)() : {WIN_ARCHIVERESTOREDATAFILE, WIN_ARCHIVEBACKUPDATAFILE, WIN_EOFY, WIN_FILEMAINTENANCE,
                           WIN_IMPORTCUSTOMER, WIN_EXPORTCUSTOMER}) {
        ui->clear_messages();
        ui->expect_message("Access Restricted", rt::Button::Ok);
        std::atomic<int> response{0};
        int t = rt::START([&] {
            GLOBALRESPONSE = 0;
            proc();
            response = GLOBALRESPONSE;
        });
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
        EXPECT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(response, abc::Response::Cancelled);
        EXPECT_TRUE(ui->windows().empty());
    }
}

// Every entry of the menus has its guard decided: a list checks its own rights, everything
// else names the right it needs (no report or utility runs for anyone merely logged in).
TEST_F(AccessGate, EveryMenuEntryAndReportHasItsRight) {
    int entries = 0;
    for (const auto& p : rt::procedures()) {
        const std::string name = rt::UPPER(p.name);
        if (name.size() > 5 && name.substr(name.size() - 5) == ":DEMO") continue;
        const tables::NeededRight need = tables::needed_right(p);
        if (name.rfind("PRN:", 0) == 0) {
            EXPECT_NE(need.kind, tables::NeededRight::Supervisor) << name << " has no rule";
            EXPECT_TRUE(need.kind == tables::NeededRight::Right || name == "PRN:USERLABEL") << name;
        }
        if (p.menu.empty()) continue;
        ++entries;
        const bool list = name.rfind("BRW:", 0) == 0 && p.menu.rfind("Reports", 0) != 0;
        const bool own_check = name == "WIN:USERS" || name == "WIN:MYSETACCESS1";
        const bool no_records = name == "PRN:USERLABEL";  // the company's own address
        EXPECT_EQ(need.kind, list || own_check || no_records ? tables::NeededRight::Login : tables::NeededRight::Right)
            << name << " on " << p.menu;
    }
    EXPECT_GT(entries, 100);
}

}  // namespace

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

#include <atomic>
#include <set>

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

// The forms and windows on no menu, started by name as --open starts them: nobody and the
// restricted user are refused every one; a clerk only those whose lists grant it (the invoice
// list's Add lets them add a line, a method, an address, a term and the memo; the
// representative picker's Change the representative's form); the supervisor all.
TEST_F(AccessGate, FormsOnNoMenuStartedByNameNeedTheRightsOfTheWindowTheyServe) {
    const std::set<std::string> clerk_may{"UPD:INVOICEDESCRIPTION", "UPD:SALESMAN", "UPD:SHIPPINGMETHOD",
                                          "WIN:CHANGESHIPPINGADDRESSINVOICE", "WIN:SHIPPINGMETHODINVOICE",
                                          "WIN:INVOICETERM", "WIN:INVOICEMEMO"};
    // Their own check, or no company records shown.
    const std::set<std::string> own{"WIN:BACKUPONEXIT", "WIN:USERS", "WIN:CHANGEPASSWORD", "WIN:MYSETACCESS1"};
    std::vector<rt::ProcedureInfo> forms;
    for (const auto& p : rt::procedures()) {
        const std::string name = rt::UPPER(p.name);
        if (!p.menu.empty() || own.count(name) || !(name.rfind("UPD:", 0) == 0 || name.rfind("WIN:", 0) == 0)) continue;
        if (tables::needed_right(p).kind == tables::NeededRight::Right) continue;  // a report's or utility's
        forms.push_back(p);
    }
    EXPECT_GE(forms.size(), 38u);
    for (Who who : {Nobody, Restricted, Clerk, Supervisor}) {
        become(who);
        for (const auto& p : forms) {
            const std::string name = rt::UPPER(p.name);
            const bool may = who == Supervisor || (who == Clerk && clerk_may.count(name));
            std::atomic<int> ran{-1};
            ui->clear_messages();
            if (!may) ui->expect_message(refusal(who), rt::Button::Ok);
            const int t = rt::START([&] {
                GLOBALREQUEST = 0;
                ran = tables::procedure_gate(p) ? 1 : 0;
            });
            ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
            EXPECT_EQ(ran, may ? 1 : 0) << name << " for " << kWho[who];
            EXPECT_EQ(ui->messages().size(), may ? 0u : 1u) << name << " for " << kWho[who];
            if (may || who == Nobody) continue;
            // Started by name for real, it opens nothing.
            ui->expect_message(refusal(who), rt::Button::Ok);
            ASSERT_NE(rt::start_procedure(p.name), 0);
            EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
            EXPECT_TRUE(ui->windows().empty()) << name;
        }
    }
    // A clerk with the invoice list's Add may add an invoice but not change one by name.
    become(Clerk);
    const auto invoice = tables::needed_right(*rt::find_procedure("UPD:INVOICE"));
    EXPECT_TRUE(tables::holds(invoice, abc::Request::Insert));
    EXPECT_FALSE(tables::holds(invoice, abc::Request::Change));
    EXPECT_FALSE(tables::holds(invoice, abc::Request::Delete));
    EXPECT_TRUE(tables::holds(invoice, abc::Request::View));
}

// Every window a form is said to serve exists: a list of that name, or a window's own key.
TEST_F(AccessGate, EveryServedWindowIsOneThatExists) {
    std::set<std::string> keys{"CHECKBOOK", "BUSINESSEXPENSES"};
    for (const auto& p : rt::procedures()) {
        keys.insert(rt::UPPER(p.name));
        if (!p.access_key.empty()) keys.insert(rt::UPPER(p.access_key));
    }
    for (const auto& p : rt::procedures())
        for (const auto& s : tables::needed_right(p).served) EXPECT_TRUE(keys.count(rt::UPPER(s.key))) << p.name << ": " << s.key;
}

}  // namespace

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

class AccessGate : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        set_up_staff();
    }

    // Starts `c` as the menu does; what came of it: the caption of the window that opened
    // (closed again at once), or of the message that refused it.
    std::string outcome(const WindowCase& c, Who who) {
        ui->clear_messages();
        const bool expected = c.opens[who];
        if (!expected) ui->expect_message(refusal(who), rt::Button::Ok);
        if (expected && c.warns) ui->expect_message("Excuse me...", rt::Button::Ok);
        const int t = rt::start_procedure(c.name);
        if (!t) return "no procedure";
        ui->wait_for([&] { return bool(ui->window(c.window)) || !rt::thread_running(t); });
        std::string seen;
        if (auto w = ui->window(c.window)) {
            seen = c.window;
            w.close();
        }
        if (!rt::wait_thread(t, std::chrono::seconds(30))) return "still running";
        if (seen.empty() && !ui->messages().empty()) seen = ui->messages()[0].request.caption;
        return seen;
    }

    // Whether the gate lets `name` run for the operator, asked on a procedure thread.
    bool passes(const std::string& name) {
        const rt::ProcedureInfo* p = rt::find_procedure(name);
        EXPECT_NE(p, nullptr) << name;
        if (!p) return false;
        std::atomic<bool> ok{false};
        rt::ProcedureInfo info = *p;
        int t = rt::START([&] { ok = rt::may_run(info); });
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
        return ok;
    }
};

TEST_F(AccessGate, WindowsOpenForExactlyTheRightsGranted) {
    for (Who who : {Nobody, Restricted, Clerk, Supervisor}) {
        become(who);
        for (const auto& c : window_cases())
            EXPECT_EQ(outcome(c, who), c.opens[who] ? c.window : refusal(who)) << c.name << " for " << kWho[who];
    }
}

TEST_F(AccessGate, ReportsMailingsAndImportsRunForExactlyTheRightsGranted) {
    for (Who who : {Nobody, Restricted, Clerk, Supervisor}) {
        become(who);
        for (const auto& c : gate_cases()) {
            ui->clear_messages();
            if (!c.runs[who]) ui->expect_message(refusal(who), rt::Button::Ok);
            EXPECT_EQ(passes(c.name), c.runs[who]) << c.name << " for " << kWho[who];
            EXPECT_EQ(ui->messages().size(), c.runs[who] ? 0u : 1u) << c.name << " for " << kWho[who];
        }
    }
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

// The clerk may tag customers for labels but not see the customer list: Print starts nothing.
TEST_F(AccessGate, ASelectionStartsOnlyReportsItsUserMayRun) {
    add_customers({{"A100", "Adams", "Ann"}});
    StandIn labels("PRN:CUSTOMERLABEL");
    for (Who who : {Clerk, Supervisor}) {
        become(who);
        ui->clear_messages();
        NEWTAGPOS_(1);
        SETTAGPOS_(1, "A100", "A100");
        rt::START([] {
            GLO.STARTUP = 2;
            BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE();
        });
        auto w = ui->wait_window("Select Customer(s)*");
        ASSERT_TRUE(w) << kWho[who];
        if (who == Clerk) ui->expect_message("Access Restricted", rt::Button::Ok);
        ASSERT_TRUE(w.press("?PRINTBUTTON"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
        EXPECT_EQ(labels.runs, who == Clerk ? 0 : 1) << kWho[who];
        EXPECT_EQ(ui->messages().size(), who == Clerk ? 1u : 0u) << kWho[who];
    }
}

// Inside the windows: a picker called by name as a form calls it, a list's button and its
// Ctrl+F8 open only what the operator holds the rights of. The clerk may pick representatives
// but not customers, and may open the vendor list without its Finance right.
TEST_F(AccessGate, PickersAndListButtonsOpenForExactlyTheRightsGranted) {
    add_customers({{"A100", "Adams", "Ann"}});
    ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
    VEN = {};
    VEN.Vendor = "Volt";
    VEN.FinancePresent = 1;
    ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
    ACCESS_VENDOR->Close();
    struct Picker {
        const char* name;
        const char* window;
        std::array<bool, 4> opens;
    } pickers[] = {
        {"BRW:GETCUSTOMER", "Select a Customer for the Invoice...", {false, false, false, true}},
        {"BRW:GETSALESPERSON", "Select a Sales Representive for the Invoice...", {false, false, true, true}},
    };
    for (Who who : {Nobody, Restricted, Clerk, Supervisor}) {
        become(who);
        for (const auto& p : pickers) {
            ui->clear_messages();
            if (!p.opens[who]) ui->expect_message(refusal(who), rt::Button::Ok);
            const std::string name = p.name;
            const int t = rt::START([name] {
                GLO.SELECTSTRING = "Invoice";
                GLOBALREQUEST = abc::Request::Select;
                tables::call_by_name(name);
            });
            ui->wait_for([&] { return bool(ui->window(p.window)) || !rt::thread_running(t); });
            auto w = ui->window(p.window);
            EXPECT_EQ(bool(w), p.opens[who]) << p.name << " for " << kWho[who];
            if (w) {
                ASSERT_TRUE(w.press("?CANCEL"));
            }
            ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
            EXPECT_EQ(ui->messages().size(), p.opens[who] ? 0u : 1u) << p.name << " for " << kWho[who];
        }
    }
    for (Who who : {Clerk, Supervisor}) {
        become(who);
        ui->clear_messages();
        rt::START(BRW_VENDOR);
        auto list = ui->wait_window("Vendors...");
        ASSERT_TRUE(list) << kWho[who];
        ASSERT_TRUE(list.select_row("?LIST", 1));
        // Finance: the button follows the list's right, the history window its own.
        EXPECT_EQ(list.disabled("?FINANCEBUTTON"), who == Clerk);
        if (who == Supervisor) {
            ASSERT_TRUE(list.press("?FINANCEBUTTON"));
            auto history = ui->wait_window("Browsing Finance History of Volt");
            ASSERT_TRUE(history);
            ASSERT_TRUE(history.press("?CLOSE"));
            ASSERT_TRUE(ui->wait_closed(history));
        }
        // Ctrl+F8: the rights editor is the supervisor's.
        if (who == Clerk) ui->expect_message("Access Restricted", rt::Button::Ok);
        ASSERT_TRUE(list.key(rt::Key::CtrlF8));
        if (who == Supervisor) {
            auto editor = ui->wait_window("Set Access Rights...");
            ASSERT_TRUE(editor);
            ASSERT_TRUE(editor.press("?CANCEL"));
            ASSERT_TRUE(ui->wait_closed(editor));
        }
        EXPECT_EQ(ui->messages().size(), who == Clerk ? 1u : 0u);
        ASSERT_TRUE(list.press("?CLOSE"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    }
}

}  // namespace

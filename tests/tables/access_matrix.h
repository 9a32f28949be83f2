#pragma once
// Who may do what, as one table both presenters are driven through. For each kind of operator
// (nobody logged in, a restricted user, a clerk of the level "user" denied the customer list,
// the supervisor) and each way in (a menu entry, --open, an export, a report or mailing a
// window starts by name, a picker a form calls by name, a list's buttons, a selection's Print),
// what the person sees: the window, the message that refuses it, a button they cannot press.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "tables/frame/calls.h"
#include "tests/tables/fixture.h"

namespace access_matrix {

enum Who { Nobody, Restricted, Clerk, Supervisor };
inline const char* const kWho[] = {"nobody", "restricted user", "clerk", "supervisor"};

// The caption of the message that refuses `who`.
inline std::string refusal(Who who) { return who == Nobody ? "Log In" : "Access Restricted"; }

enum class Path {
    Menu,       // a menu entry, chosen in the menus and started by --open
    Open,       // a name started as --open (and the File menu) start it
    Export,     // an export, a menu entry
    Report,     // a report, mailing or import started by name, as a window's button starts it
    Picker,     // a picker a form calls by name on its own thread
    Button,     // a button (or Ctrl+F8) of a list window
    Selection,  // Print of a selection window
};

// What the person sees.
enum Seen {
    O,  // the window opens
    R,  // a message refuses it
    D,  // the button is disabled
    X,  // the procedure runs (a stand-in counts it)
    U,  // unreached: the window the button is in does not open for them
};

struct Row {
    Path path;
    const char* name;          // the procedure started; Button, Selection: the one that opens `within`
    const char* window;        // the caption of what opens for whoever may ("" when it is counted)
    std::array<Seen, 4> seen;  // nobody, restricted user, clerk, supervisor
    const char* control = "";  // Button, Selection: what is pressed in `within` ("Ctrl+F8" the key)
    const char* within = "";   // Button, Selection: the caption of the window the control is in
    const char* closer = "";   // the button that closes `window` ("": its close box)
    const char* starts = "";   // Selection: the procedure the control starts (stood in)
    bool warns = false;        // says "Excuse me..." once it is open
};

// A row started by name (and from the menus).
inline Row entry(Path path, const char* name, const char* window, std::array<Seen, 4> seen, bool warns = false) {
    Row r{path, name, window, seen};
    r.warns = warns;
    r.closer = path == Path::Picker ? "?CANCEL" : "";
    return r;
}
// A control of the window `name` opens (captioned `within`).
inline Row in_window(Path path, const char* name, const char* within, const char* control, const char* window,
                     const char* closer, std::array<Seen, 4> seen) {
    Row r{path, name, window, seen};
    r.control = control;
    r.within = within;
    r.closer = closer;
    return r;
}

inline const std::vector<Row>& rows() {
    using P = Path;
    static const std::vector<Row> table = [] {
        Row print_labels = in_window(P::Selection, "BRW:GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE:1",
                                     "Select Customer(s) for Address/Shipping Labels...", "?PRINTBUTTON", "", "",
                                     {U, U, R, X});
        print_labels.starts = "PRN:CUSTOMERLABEL";
        return std::vector<Row>{
            entry(P::Menu, "BRW:CUSTOMER", "Customers...", {R, R, R, O}),
            entry(P::Menu, "BRW:VENDOR", "Vendors...", {R, R, O, O}),
            entry(P::Menu, "WIN:ARCHIVEBACKUPDATAFILE", "Backup Data Files...", {R, R, R, O}),
            entry(P::Menu, "WIN:ARCHIVERESTOREDATAFILE", "Restore Data Files...", {R, R, R, O}, true),
            entry(P::Menu, "WIN:EOFY", "End of Year File Closeout...", {R, R, R, O}, true),
            entry(P::Menu, "WIN:FILEMAINTENANCE", "Repair Data Files...", {R, R, R, O}),
            entry(P::Menu, "WIN:CHANGEINVENTORYRECORD", "Change Inventory Items...", {R, R, R, O}),
            entry(P::Menu, "UPD:SETUP", "Setup Quorvix...", {R, R, R, O}),
            entry(P::Menu, "UPD:SETREP", "Setup Reports...", {R, R, R, O}),
            entry(P::Menu, "WIN:MAILSETTINGS", "Mail Settings...", {R, R, R, O}),
            entry(P::Menu, "WIN:USERS", "Users...", {R, R, R, O}),
            entry(P::Menu, "WIN:MYSETACCESS1", "Access Rights...", {R, R, R, O}),
            entry(P::Menu, "BRW:GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE:1",
                  "Select Customer(s) for Address/Shipping Labels...", {R, R, O, O}),
            entry(P::Open, "WIN:CHANGEPASSWORD", "Change Password", {R, O, O, O}),

            entry(P::Export, "WIN:EXPORTCUSTOMER", "Choose Fields for Export...", {R, R, R, O}),
            entry(P::Export, "WIN:EXPORTVENDOR", "Choose Fields for Export...", {R, R, O, O}),
            entry(P::Export, "WIN:EXPORTINVENTORY", "Choose Fields for Export...", {R, R, R, O}),

            entry(P::Report, "PRN:CUSTOMERNOLISTING", "", {R, R, R, X}),
            entry(P::Report, "PRN:CUSTOMERLABEL", "", {R, R, R, X}),
            entry(P::Report, "WIN:EMAILCUSTOMERBULK", "", {R, R, R, X}),
            entry(P::Report, "PRN:VENDORNAMELISTING", "", {R, R, X, X}),
            entry(P::Report, "PRN:TAXDAILYSTATE", "", {R, R, X, X}),
            entry(P::Report, "PRN:INVOICELISTINGINVOICENO", "", {R, R, X, X}),
            entry(P::Report, "WIN:RECURRINGINVOICE", "", {R, R, X, X}),
            entry(P::Report, "PRN:USERLABEL", "", {R, X, X, X}),  // labels the person types
            // The imports ask for their file first: whether they get that far.
            entry(P::Report, "WIN:IMPORTCUSTOMER", "", {R, R, R, X}),
            entry(P::Report, "WIN:IMPORTVENDOR", "", {R, R, R, X}),

            entry(P::Picker, "BRW:GETCUSTOMER", "Select a Customer for the Invoice...", {R, R, R, O}),
            entry(P::Picker, "BRW:GETSALESPERSON", "Select a Sales Representive for the Invoice...", {R, R, O, O}),

            // The clerk may open the vendor list, without its Add and Finance rights.
            in_window(P::Button, "BRW:VENDOR", "Vendors...", "?INSERT", "Add New Vendor...", "?CANCEL", {U, U, D, O}),
            in_window(P::Button, "BRW:VENDOR", "Vendors...", "?FINANCEBUTTON", "Browsing Finance History of Volt",
                      "?CLOSE", {U, U, D, O}),
            in_window(P::Button, "BRW:VENDOR", "Vendors...", "Ctrl+F8", "Set Access Rights for Vendors...", "?CANCEL",
                      {U, U, R, O}),
            // The clerk may tag customers for labels, but not print them: the labels show the customers.
            print_labels,
        };
    }();
    return table;
}

// What `row` shows `who`, as outcome() says it.
inline std::string expected(const Row& row, Who who) {
    switch (row.seen[who]) {
    case O: return row.window;
    case R: return refusal(who);
    case D: return "disabled";
    case X: return "runs";
    case U: return "unreached";
    }
    return {};
}

// A presenter as the table drives it.
class Screen {
public:
    virtual ~Screen() = default;
    // Whether the presenter has menus to choose entries from.
    virtual bool has_menus() const = 0;
    // Chooses the menu entry of the procedure; the thread it started on (0 when none).
    virtual int choose_menu(const std::string& name) = 0;
    // What showed first: the window `window` (its caption), else a message box, answered with
    // OK (its caption); "" when `over` held first. Warnings ("Excuse me...") are answered on the
    // way; with `warns` the window counts only once its warning was answered.
    virtual std::string seen(const std::string& window, const std::function<bool()>& over, bool warns) = 0;
    virtual bool select_first_row(const std::string& window) = 0;
    virtual bool enabled(const std::string& window, const std::string& control) = 0;
    virtual bool press(const std::string& window, const std::string& control) = 0;
    virtual bool ctrl_f8(const std::string& window) = 0;
    // Closes the window with `control` ("": its close box) when it is open, and waits until it is gone.
    virtual bool close(const std::string& window, const std::string& control) = 0;
    // Waits until `done` holds (the presenter goes on showing meanwhile); false after a while.
    virtual bool wait_until(const std::function<bool()>& done) = 0;
};

// Drives one row for the operator logged in; what the person saw (see expected()).
inline std::string outcome(Screen& s, const Row& row, Who who, bool by_menu) {
    // A counted procedure is stood in for: it runs nothing, keeping its guard.
    const std::string counted = row.path == Path::Report ? row.name : row.starts;
    std::unique_ptr<tables_test::StandIn> stand;
    if (!counted.empty()) {
        if (!rt::find_procedure(counted)) return "no procedure " + counted;
        stand = std::make_unique<tables_test::StandIn>(counted);
    }
    auto ran = [&] { return stand && stand->runs > 0; };
    auto start = [&](const std::string& name) { return by_menu ? s.choose_menu(name) : rt::start_procedure(name); };
    std::string got;
    int t = 0;
    switch (row.path) {
    case Path::Menu:
    case Path::Open:
    case Path::Export:
    case Path::Report:
        t = start(row.name);
        if (!t) return std::string("no procedure ") + row.name;
        got = s.seen(row.window, [&] { return ran() || !rt::thread_running(t); }, row.warns);
        break;
    case Path::Picker: {
        const std::string name = row.name;
        t = rt::START([name] {
            GLO.SELECTSTRING = "Invoice";
            GLOBALREQUEST = abc::Request::Select;
            tables::call_by_name(name);
        });
        got = s.seen(row.window, [&] { return !rt::thread_running(t); }, false);
        break;
    }
    case Path::Button:
    case Path::Selection: {
        t = start(row.name);
        if (!t) return std::string("no procedure ") + row.name;
        const std::string opened = s.seen(row.within, [&] { return !rt::thread_running(t); }, false);
        if (opened != row.within) {
            got = opened == refusal(who) ? "unreached" : "opened " + opened;
            break;
        }
        const bool key = std::string(row.control) == "Ctrl+F8";
        if (!s.select_first_row(row.within)) {
            got = "no row to choose";
        } else if (!key && !s.enabled(row.within, row.control)) {
            got = "disabled";
        } else {
            const bool pressed = key ? s.ctrl_f8(row.within) : s.press(row.within, row.control);
            got = pressed ? s.seen(row.window, ran, false) : std::string("cannot press ") + row.control;
        }
        break;
    }
    }
    if (got.empty() && ran()) got = "runs";
    if (*row.window && got == row.window && !s.close(row.window, row.closer)) got += " (stays open)";
    if (*row.within && !s.close(row.within, "")) got += " (" + std::string(row.within) + " stays open)";
    if (!s.wait_until([] { return rt::running_threads() == 0; })) got += " (still running)";
    return got;
}

// The customer the rows tag for the labels.
inline const tables_test::Customer kCustomer{"A100", "Adams", "Ann"};

// The vendor the rows choose, with finance history.
inline void add_vendor() {
    ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
    VEN = {};
    VEN.Vendor = "Volt";
    VEN.FinancePresent = 1;
    ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
    ACCESS_VENDOR->Close();
}

// The staff, set up by the supervisor logged in: "lev1" restricted, "clerk" a user who may use
// the vendors (open only), the invoices (open and add), the customer selection for labels and
// envelopes, the representative picker (open, add, change, select) and the vendor export, and
// nothing of the customer list or the representatives' list.
inline void set_up_staff() {
    using namespace security;
    ASSERT_NE(add_user("lev1", "Lee", "Level", "lev1-password", LevelRestricted), 0);
    int32_t clerk = add_user("clerk", "Cleo", "Clerk", "clerk-password", LevelUser);
    ASSERT_NE(clerk, 0);
    const std::pair<const char*, uint32_t> grants[] = {
        {"Brw:Vendor", 0b1},
        {"Brw:Invoice", 0b11},
        {"Brw:GetCustomerPrintBillingLabelInventoryEnvelope", 0b11},
        {"Brw:GetSalesPerson", 0b10111},
        {"WIN:EXPORTVENDOR", 0b1},
    };
    for (const auto& [key, mask] : grants) ASSERT_TRUE(ds_SetAccessEx(0, clerk, mask, key));
}

inline void become(Who who) {
    using namespace security;
    ds_Logout(0);
    static const char* const logins[][2] = {
        {nullptr, nullptr}, {"lev1", "lev1-password"}, {"clerk", "clerk-password"}, {"boss", "boss-password"}};
    if (who != Nobody) {
        ASSERT_TRUE(login(logins[who][0], logins[who][1]));
    }
}

// The whole table for each operator, through `s`: the menu entries both from the menus (where
// the presenter has them) and by name.
inline void run_table(Screen& s) {
    for (Who who : {Nobody, Restricted, Clerk, Supervisor}) {
        become(who);
        for (const Row& row : rows()) {
            // Each row finds the customer tagged for the labels.
            NEWTAGPOS_(tags::TagPosCustomers);
            SETTAGPOS_(tags::TagPosCustomers, "A100", "A100");
            const bool from_menu = row.path == Path::Menu || row.path == Path::Export;
            for (bool by_menu : {false, true}) {
                if (by_menu && !(from_menu && s.has_menus())) continue;
                EXPECT_EQ(outcome(s, row, who, by_menu), expected(row, who))
                    << row.name << " " << row.control << (by_menu ? " from the menu" : " by name") << " for "
                    << kWho[who];
            }
        }
    }
}

}  // namespace access_matrix

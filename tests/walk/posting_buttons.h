#pragma once
// The buttons of the windows that post (store, change, void or delete a record, or open the form
// whose OK does), by the window's caption (a pattern where the caption carries a number) and
// control: what the walks count presses of (tests/support/button_coverage.h) and `walk_bench
// table` lists with their counts. The browses named here are checked against the windows
// (walk_test.cpp opens each from its menu command): a button a browse shows that is neither
// here nor among the buttons that only show, print or search fails that check, so a button
// added to a browse must come here first.
#include <string>
#include <vector>

#include "platform/rt/ui/headless/headless.h"

namespace clerk {

struct PostingButton {
    const char* window;   // caption or caption pattern
    const char* control;  // the button's equate
};

inline const std::vector<PostingButton>& posting_buttons() {
    static const std::vector<PostingButton> t = {
        // invoices
        {"Invoices...", "?INSERT"},
        {"Invoices...", "?CHANGE"},
        {"Invoices...", "?DELETE"},
        {"Invoices...", "?COPYBUTTON"},
        {"Invoices...", "?VOIDBUTTON"},
        {"Invoices...", "?PAYMENTBUTTON"},
        {"Add an Invoice...", "?OK"},
        {"Add an Invoice...", "?PAYMENTBUTTON"},
        {"Add an Invoice...", "?INSERT"},
        {"Change the Invoice...", "?OK"},
        {"Change the Invoice...", "?PAYMENTBUTTON"},
        {"Change the Invoice...", "?INSERT"},
        {"Change the Invoice...", "?CHANGE"},
        {"Add Items to the Invoice...", "?OK"},
        {"Change Items on the Invoice...", "?OK"},
        {"Browse Invoice Payment History of Invoice #: *", "?INSERT"},
        {"Browse Invoice Payment History of Invoice #: *", "?CHANGE"},
        {"Browse Invoice Payment History of Invoice #: *", "?DELETE"},
        {"Add Finance Information...", "?OK"},
        {"Change Finance Information...", "?OK"},
        // the check book
        {"Check Book...", "?INSERT"},
        {"Check Book...", "?CHANGE"},
        {"Check Book...", "?DELETE"},
        {"Check Book...", "?VOIDBUTTON"},
        {"Check Book...", "?RECONCILEBUTTON"},
        {"Add Check...", "?OK"},
        {"Change Check...", "?OK"},
        // the customers' ledger
        {"Customer*", "?FINANCEBUTTON"},
        {"Browse Finance History of *", "?INSERT"},
        {"Browse Finance History of *", "?CHANGE"},
        {"Browse Finance History of *", "?DELETE"},
        // stock
        {"Inventory...", "?INSERT"},
        {"Inventory...", "?CHANGE"},
        {"Inventory...", "?DELETE"},
        {"Inventory...", "?COPYBUTTON"},
        {"Inventory...", "?SPECIALITEMBUTTON"},
        {"Inventory...", "?SERIALNOBUTTON"},
        {"Change an Inventory Item...", "?OK"},
        // statements: the dates' OK prints the statement, which books its finance charge
        {"Select Dates...", "?OK"},
        // the whole folder (Utilities)
        {"Backup Data Files...", "?STARTBUTTON"},
        {"Restore Data Files...", "?STARTBUTTON"},
        {"End of Year File Closeout...", "?OKBUTTON"},
        {"Assign fields for Import...", "?OKBUTTON"},
    };
    return t;
}

// The browses checked against the table: opened from their menu command, every button they
// show is in the table or among `shows_only`.
struct CheckedBrowse {
    const char* procedure;
    const char* caption;
    std::vector<std::string> shows_only;  // buttons that post nothing: search, print, mail, close, help
};
inline const std::vector<CheckedBrowse>& checked_browses() {
    static const std::vector<CheckedBrowse> t = {
        {"BRW:INVOICE",
         "Invoices...",
         {"?QUERY", "?SHIPPINGSTATUSBUTTON", "?MEMOBUTTON", "?PRINTBUTTON", "?EMAILBUTTON", "?CLOSE", "?HELPBUTTON"}},
        {"BRW:CHECKBOOK", "Check Book...", {"?QUERY", "?PRINTBUTTON", "?CLOSE", "?HELPBUTTON"}},
        {"BRW:INVENTORY",
         "Inventory...",
         {"?QUERY", "?VENDORHISTORYBUTTON", "?CUSTOMERHISTORYBUTTON", "?PRINTBUTTON", "?CLOSE", "?HELPBUTTON"}},
    };
    return t;
}

// The table's row a press of `control` in the window captioned `caption` counts under (its
// caption pattern), or nullptr when the button posts nothing.
inline const PostingButton* posting_button(const std::string& caption, const std::string& control) {
    for (const auto& b : posting_buttons())
        if (control == b.control && rt::ui::headless::caption_matches(caption, b.window)) return &b;
    return nullptr;
}

}  // namespace clerk

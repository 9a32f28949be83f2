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
        {"Customers*", "?FINANCEBUTTON"},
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
        // the business expenses
        {"Business Expenses...", "?INSERT"},
        {"Business Expenses...", "?CHANGE"},
        {"Business Expenses...", "?DELETE"},
        {"Business Expenses...", "?COPYBUTTON"},
        {"Add Business Expense...", "?OK"},
        {"Change Business Expense...", "?OK"},
        // back orders
        {"Customer Items on Back Order...", "?CHANGE"},
        {"Customer Items on Back Order...", "?PRINTBUTTON"},
        {"Change Back Order Information...", "?OK"},
        // statements: the dates' OK prints the statement, which books its finance charge
        {"Select Dates...", "?OK"},
        // the whole folder (Utilities)
        {"Backup Data Files...", "?STARTBUTTON"},
        {"Restore Data Files...", "?STARTBUTTON"},
        {"End of Year File Closeout...", "?OKBUTTON"},
        {"Assign fields for Import...", "?OKBUTTON"},
        // lines and ledgers: the invoice form's line buttons, credit memos, purchase orders,
        // receiving, the vendors' and customers' records and ledgers
        {"Add an Invoice...", "?DELETE"},
        {"Add an Invoice...", "?MOVEUP"},
        {"Add an Invoice...", "?MOVEDOWN"},
        {"Add an Invoice...", "?MOVETOP"},
        {"Add an Invoice...", "?MOVEBOTTOM"},
        {"Change the Invoice...", "?DELETE"},
        {"Change the Invoice...", "?MOVEUP"},
        {"Change the Invoice...", "?MOVEDOWN"},
        {"Change the Invoice...", "?MOVETOP"},
        {"Change the Invoice...", "?MOVEBOTTOM"},
        {"Credit Memos...", "?INSERT"},
        {"Credit Memos...", "?CHANGE"},
        {"Credit Memos...", "?DELETE"},
        {"Credit Memos...", "?COPYBUTTON"},
        {"Credit Memos...", "?VOIDBUTTON"},
        {"Add a Credit Memo...", "?OK"},
        {"Add a Credit Memo...", "?INSERT"},
        {"Add a Credit Memo...", "?CHANGE"},
        {"Add a Credit Memo...", "?DELETE"},
        {"Add a Credit Memo...", "?MOVEUP"},
        {"Add a Credit Memo...", "?MOVEDOWN"},
        {"Add a Credit Memo...", "?MOVETOP"},
        {"Add a Credit Memo...", "?MOVEBOTTOM"},
        {"Change a Credit Memo...", "?OK"},
        {"Add Items to the Credit Memo...", "?OK"},
        {"Change Items on the Credit Memo...", "?OK"},
        {"Purchase Orders...", "?INSERT"},
        {"Purchase Orders...", "?CHANGE"},
        {"Purchase Orders...", "?DELETE"},
        {"Purchase Orders...", "?COPYBUTTON"},
        {"Purchase Orders...", "?VOIDBUTTON"},
        {"Purchase Orders...", "?PAYMENTBUTTON"},
        {"Purchase Orders...", "?RECEIVEDBUTTON"},
        {"Add a Purchase Order...", "?OK"},
        {"Add a Purchase Order...", "?INSERT"},
        {"Add a Purchase Order...", "?CHANGE"},
        {"Add a Purchase Order...", "?DELETE"},
        {"Add a Purchase Order...", "?MOVEUP"},
        {"Add a Purchase Order...", "?MOVEDOWN"},
        {"Add a Purchase Order...", "?MOVEBEGIN"},
        {"Add a Purchase Order...", "?MOVEEND"},
        {"Add a Purchase Order...", "?PAYMENTBUTTON"},
        {"Change a Purchase Order...", "?OK"},
        {"Change a Purchase Order...", "?INSERT"},
        {"Change a Purchase Order...", "?CHANGE"},
        {"Change a Purchase Order...", "?DELETE"},
        {"Change a Purchase Order...", "?MOVEUP"},
        {"Change a Purchase Order...", "?MOVEDOWN"},
        {"Change a Purchase Order...", "?MOVEBEGIN"},
        {"Change a Purchase Order...", "?MOVEEND"},
        {"Change a Purchase Order...", "?PAYMENTBUTTON"},
        {"Add Items to Purchase Order...", "?OK"},
        {"Change Items on Purchase Order...", "?OK"},
        {"Browsing Purchase Order Payment History for PO #: *", "?INSERT"},
        {"Browsing Purchase Order Payment History for PO #: *", "?CHANGE"},
        {"Browsing Purchase Order Payment History for PO #: *", "?DELETE"},
        {"Select Purchase Order Stock Items Received for PO #: *", "?CHANGE"},
        {"Select Purchase Order Stock Items Received for PO #: *", "?PRINTBUTTON"},
        {"Update Receive Amounts...", "?OK"},
        {"Vendors...", "?INSERT"},
        {"Vendors...", "?CHANGE"},
        {"Vendors...", "?DELETE"},
        {"Vendors...", "?FINANCEBUTTON"},
        {"Add New Vendor...", "?OK"},
        {"Change Vendor Information...", "?OK"},
        {"Browsing Finance History of *", "?INSERT"},
        {"Browsing Finance History of *", "?CHANGE"},
        {"Browsing Finance History of *", "?DELETE"},
        {"Customers*", "?INSERT"},
        {"Customers*", "?CHANGE"},
        {"Customers*", "?DELETE"},
        {"Add a New Customer...", "?OK"},
        {"Change Customers Information...", "?OK"},
        // stock items: the new item's form (and a kit's component form, captioned alike), serial
        // numbers, a kit's component rows, the mass change
        {"Add an Inventory Item...", "?OK"},
        {"Browse Stock #: *", "?INSERT"},
        {"Browse Stock #: *", "?CHANGE"},
        {"Browse Stock #: *", "?DELETE"},
        {"Add New Serial Number...", "?OK"},
        {"Change Serial Number Information...", "?OK"},
        {"Browsing Special Items List of Stock #: *", "?INSERT"},
        {"Browsing Special Items List of Stock #: *", "?CHANGE"},
        {"Browsing Special Items List of Stock #: *", "?DELETE"},
        {"Change Inventory Items...", "?OK"},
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
        {"BRW:BUSINESSEXPENSE", "Business Expenses...", {"?QUERY", "?CHECKBOOKBUTTON", "?CLOSE", "?HELPBUTTON"}},
        {"BRW:CUSTOMERITEMONBACKORDER", "Customer Items on Back Order...", {"?CLOSE", "?HELPBUTTON"}},
        // lines and ledgers
        {"BRW:CREDITMEMO", "Credit Memos...", {"?QUERY", "?MEMOBUTTON", "?PRINTBUTTON", "?EMAILBUTTON", "?CLOSE", "?HELPBUTTON"}},
        {"BRW:PURCHASEORDER",
         "Purchase Orders...",
         {"?QUERY", "?SHIPPINGSTATUSBUTTON", "?MEMOBUTTON", "?PRINTBUTTON", "?EMAILBUTTON", "?CLOSE", "?HELPBUTTON"}},
        {"BRW:VENDOR", "Vendors...", {"?QUERY", "?INVENTORYBUTTON", "?EMAILBUTTON", "?WEBSITEBUTTON", "?CLOSE", "?HELPBUTTON"}},
        {"BRW:CUSTOMER",
         "Customers...",
         {"?QUERY", "?EMAILBUTTON", "?WEBSITEBUTTON", "?MAILMERGEBUTTON", "?INVENTORYBUTTON", "?CLOSE", "?HELPBUTTON"}},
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

// The purchase order list: every order, fourteen sorts, declared for the document list frame.
// The order's own: its tax columns (when orders carry tax), its receiving, and the delete and
// void postings with the stock items an order created.
#include <set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/document_browse.h"
#include "postings/purchasing.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/invoice_commands.h"

namespace tables::purchasing {

using namespace postings::purchasing;

namespace {

// Paid orders are hidden when the company asks; an amount still owed (or overpaid) keeps a row.
bool owing() { return !SET.HIDEPAIDPURCHASEORDERS || PUR.AmountOwed != 0; }
// With the hide setting on, this also drops orders with a blank account number, even when they are
// owed. An order with no account and 50.00 owed stays in the purchase order number sort and leaves
// the vendor account sort. With the setting off, blank accounts are listed.
bool by_account() { return !SET.HIDEPAIDPURCHASEORDERS || (!rt::CLIP(PUR.AccountNo).empty() && PUR.AmountOwed != 0); }
// Unlike by_account, this filter and the two below drop a row whose own sort field is blank or 0
// whatever the hide setting says, then apply owing to the rest. All of them read the PUR buffer,
// so the row to be tested must be loaded there first.
bool has_customer() { return !rt::CLIP(PUR.Customer).empty() && owing(); }
bool has_salesman() { return !rt::CLIP(PUR.SalesmanNo).empty() && owing(); }
bool has_invoice() { return PUR.InvoiceNo != 0 && owing(); }

// Each entry holds a forward and a reverse key, so seven entries give the fourteen sorts. Their
// position is the pair number that KindFormat receives, and row n of untaxed_formats and
// taxed_formats belongs to entry n. An entry added or moved here needs the same change in both
// tables, and in KindFormat's test for pair 6.
std::vector<SortTabSpec> order_tabs() {
    return tab_pairs({
        {.caption = "&Purchase Order #", .tip = "Sort by Purchase Order #...", .key = PUR_POrderNo_Key,
         .reverse_key = PUR_POrderNoR_Key, .entry = "?SPURCHASEORDER", .prompt = "Search by PO #:",
         .step = Step::Number, .filter = owing, .totals_record = 2},
        {.caption = "Dat&e", .tip = "Sort Purchase Orders by Date...", .reverse_tip = "Sort by Reverse Date...",
         .key = PUR_Date_Key, .reverse_key = PUR_DateR_Key, .entry = "?SDATE", .prompt = "Search by Date:",
         .step = Step::Number, .filter = owing, .totals_record = 2},
        {.caption = "Vendor &Acct #", .tip = "Sort Purchase Orders by Vendor Account #...",
         .reverse_tip = "Sort by Reverse Vendor Acct #...", .key = PUR_VendorNo_Key, .reverse_key = PUR_VendorNoR_Key,
         .entry = "?SVENDORNO", .prompt = "Search by Vendor Acct #:", .filter = by_account, .totals_record = 2},
        {.caption = "&Vendor", .tip = "Sort Purchase Orders by Vendor Name...",
         .reverse_tip = "Sort by Reverse Vendor...", .key = PUR_Vendor_Key, .reverse_key = PUR_VendorR_Key,
         .entry = "?SVENDOR", .prompt = "Search by Vendor:", .filter = owing, .totals_record = 2},
        {.caption = "Cust&omer", .tip = "Sort Purchase Orders by Customer Name...",
         .reverse_tip = "Sort by Reverse Customer Name...", .key = PUR_CustomerName_Key,
         .reverse_key = PUR_CustomerNameR_Key, .entry = "?SCUSTOMERNAME", .prompt = "Search by Customer:",
         .filter = has_customer, .skip_blank = true, .totals_record = 15},
        {.caption = "&Sales ID #", .tip = "Sort Invoices by Salesperson...",
         .reverse_tip = "Sort by Reverse Salesperson...", .key = PUR_SalesmanNo_Key,
         .reverse_key = PUR_SalesmanNoR_Key, .entry = "?SSALESIDNO", .prompt = "Search by Sales Representive ID #:",
         .filter = has_salesman, .skip_blank = true, .totals_record = 16},
        {.caption = "&Invoice #", .tip = "Sort by Invoice #...", .key = PUR_InvoiceNo_Key,
         .reverse_key = PUR_InvoiceNoR_Key, .entry = "?SINVOICENO", .prompt = "Search by Invoice #:",
         .step = Step::None, .filter = has_invoice, .totals_record = 22},
    });
}

// Columns shared by the format tables: heading, width, picture and field. Some fields have a
// second, narrower version for crowded rows, such as the account number at 83 and 68. kTax has no
// width or field of its own; the fields for tax are named in d.tax in order_declaration.
const ListColumnSpec kN{"N", 8, "@s1", "PUR:PRINTED"}, kPo{"PO #", 34, "@n08", "PUR:POrderNo"},
    kDate{"Date", 44, "{date}", "PUR:Date", Align::Right}, kAcct{"Account #", 83, "@s20", "PUR:AccountNo"},
    kAcct68{"Account #", 68, "@s20", "PUR:AccountNo"}, kDisc{"Vendor Disc", 43, "{disc}", "PUR:VENDORDISCOUNT"},
    kCost{"Cost", 43, "{money}", "PUR:COST", Align::Right}, kTotal{"Total", 43, "{money}", "PUR:TOTALDUE", Align::Right},
    kPaid{"Date Paid", 44, "{date}", "PUR:DATEPAID", Align::Right},
    kUpdated{"Updated", 44, "{date}", "PUR:DateRecveived", Align::Right}, kVendor{"Vendor", 126, "@s20", "PUR:Vendor"},
    kVendor83{"Vendor", 83, "@s20", "PUR:Vendor"}, kCustomer{"Customer", 134, "@s40", "PUR:Customer"},
    kCust{"Cust #", 36, "@s10", "PUR:CustomerNo"}, kSales{"Sales ID #", 42, "@s10", "PUR:SalesmanNo"},
    kInv{"Invoice #", 34, "@n08", "PUR:InvoiceNo"}, kTax{"{tax}", 0, "", ""};

// Orders without tax.
std::vector<ListFormatSpec> untaxed_formats() {
    // One row per entry of order_tabs, in the same order. After the N column each row starts with
    // the field it is sorted by, so the searched value stands at the left.
    return {
        {{kN, kPo, kDate, kAcct, kDisc, kCost, kTotal, kPaid, kUpdated}},
        {{kN, kDate, kPo, kAcct, kDisc, kCost, kTotal, kPaid, kUpdated}},
        {{kN, kAcct, kPo, kDate, kDisc, kCost, kTotal, kPaid, kUpdated}},
        {{kN, kVendor, kPo, kDate, kCost, kTotal, kPaid, kUpdated}},
        {{kN, kCustomer, kCust, kPo, kDate, kCost, kTotal, kUpdated}},
        {{kN, kSales, kPo, kAcct, kDate, kCost, kTotal, kPaid, kUpdated}},
        {{kN, kInv, kCust, kPo, kAcct68, kDate, kCost, kTotal, kPaid, kUpdated}},
    };
}

// Orders with tax: the tax columns in place of the vendor's discount and the received date.
const std::vector<ListFormatSpec>& taxed_formats() {
    // Kept as a static because KindFormat reads it again for each format it is asked for while
    // orders carry tax. The rows follow order_tabs too. The invoice row must keep Total as its
    // last column, since KindFormat replaces whatever stands last there.
    static const std::vector<ListFormatSpec> f = {
        {{kN, kPo, kDate, kAcct, kCost, kTax, kTotal, kPaid}},
        {{kN, kDate, kPo, kAcct, kCost, kTax, kTotal, kPaid}},
        {{kN, kAcct, kPo, kDate, kCost, kTax, kTotal, kPaid}},
        {{kN, kVendor83, kPo, kDate, kCost, kTax, kTotal, kPaid}},
        {{kN, kCustomer, kPo, kDate, kCost, kTax, kTotal}},
        {{kN, kSales, kPo, kAcct, kDate, kCost, kTax, kPaid}},
        {{kN, kInv, kCust, kPo, kAcct68, kDate, kCost, kTax, kTotal}},
    };
    return f;
}

// Builds the whole description of the list that the frame works from. Both the OrderBrowse
// constructor and the rights list reach it through the same built_once call, so company settings
// are not read here: Taxed, KindFormat and the row filters read SET when they are called, and so
// follow a changed setting.
DocumentListDecl order_declaration() {
    DocumentListDecl d{.rows = order_rows(),
                       .caption = "Purchase Orders...",
                       .rights = "Add|Change|Delete|Copy|Payment|Print|Query|Memo|Received|Totals",
                       .related = {data::FileId::CUSTOMER},
                       .used = {data::FileId::STOCK, data::FileId::STSTREND, data::FileId::VENFIN},
                       .tabs = order_tabs()};
    // Every field that a format column names has to be in this list. The tax, GST and discount
    // amounts are here for d.tax rather than for a column constant.
    d.columns = {"PUR:PRINTED",  "PUR:POrderNo", "PUR:Date",     "PUR:AccountNo",      "PUR:VENDORDISCOUNT",
                 "PUR:SHIPPING", "PUR:COST",     "PUR:TOTALDUE", "PUR:DATEPAID",       "PUR:DateRecveived",
                 "PUR:Vendor",   "PUR:Customer", "PUR:CustomerNo", "PUR:GST",          "PUR:TAX",
                 "PUR:DISCOUNTAMOUNT", "PUR:SalesmanNo", "PUR:InvoiceNo"};
    // Fields that no format shows but that code here reads from PUR: the amount owed in the row
    // filters, the void flag in RemoveDocument, and the shipping method and tracking number in the
    // trackable rule.
    d.hidden = {"PUR:AmountOwed", "PUR:Memos", "VEN:EmailAddress", "PUR:VoidPurchaseOrder", "PUR:SHIPPINGMETHOD",
                "PUR:SHIPPINGTRACKINGNO", "VEN:Vendor"};
    // The untaxed rows are the base set; KindFormat answers from taxed_formats instead while
    // orders carry tax.
    d.formats = untaxed_formats();
    d.tax = {.tax = "PUR:TAX", .gst = "PUR:GST",
             .otherwise = {"Discount", 43, "{money}", "PUR:DISCOUNTAMOUNT", Align::Right}};
    d.tab_entry = "PurTabChoice";
    d.query_family = "Brw:PurchaseOrders";
    d.query = {{"UPPER(PUR:POrderNo)", "Purchase Order #"}, {"UPPER(PUR:JobOrderNo)", "Job Order #"},
               {"UPPER(PUR:Date)", "Date"}, {"UPPER(PUR:AccountNo)", "Vendor Account #"}, {"UPPER(PUR:Vendor)", "Vendor"},
               {"UPPER(PUR:CustomerNo)", "Customer #"}, {"UPPER(PUR:CustomerLName)", "Customer Last Name"},
               {"UPPER(PUR:CustomerFName)", "Customer First Name"}, {"UPPER(PUR:SalesmanNo)", "Sales ID"},
               {"UPPER(PUR:DateRecveived)", "Date Received"}};
    // Added in a loop because the shipping address entries come from a shared helper; Amount Paid
    // is pushed afterwards so that it stays at the end of the query list.
    for (auto& q : ship_to_query(data::kPurchaseOrderKind, "Shipping Postal Code")) d.query.push_back(q);
    d.query.push_back({"PUR:AmountPaid", "Amount Paid"});
    // The button names are the link between the parts of this class: d.popup, d.rules and
    // KindAccepted refer to the same strings, so a button renamed here must be renamed in each of
    // them.
    d.buttons = {{"?INSERT", "", "Add new Purchase Orders..."},
                 {"?CHANGE", "", "Change Highlighted Purchase Order..."},
                 {"?DELETE", "", "Delete Highlighted Purchase Order..."},
                 {"?COPYBUTTON", "Cop&y", "Copies Highlighted Purchase Order..."},
                 {"?QUERY"},
                 {"?VOIDBUTTON", "", "Void Highlighted Purchase Order..."},
                 {"?PAYMENTBUTTON", "Payme&nt", "Add/Change/Delete Payments to  Highlighted Purchase Order..."},
                 {"?SHIPPINGSTATUSBUTTON", "Track &USPS", "-"},
                 {"?MEMOBUTTON", "", "Display Purchase Order Memo..."},
                 {"?RECEIVEDBUTTON"},
                 {"?PRINTBUTTON", "", "Print Highlighted Purchase Order..."},
                 {"?EMAILBUTTON", "", "Email Highlighted Purchase Order..."},
                 {"?CLOSE"},
                 {"?HELPBUTTON"}};
    d.popup = {"?COPYBUTTON", "?VOIDBUTTON", "?PAYMENTBUTTON", "?SHIPPINGSTATUSBUTTON", "?MEMOBUTTON", "?RECEIVEDBUTTON",
               "?PRINTBUTTON"};
    // The tax rows show only when orders carry tax.
    d.info = {info_text("?STRING2", "Notes: P-Printed  E-Emailed"), info_text("?STRING1", "-Totals-"),
              info_group("?GROUP2", ""), info_field("Cost", "?TOT:COST", "{money}").prompt_named("?TOT:RETAIL:PROMPT"),
              info_field("Discount", "?TOT:DISCOUNT", "{money}"), info_field("Shipping", "?TOT:SHIPPING", "{money}"),
              info_field("State Tax ", "?TOT:TAX", "{tax}").laid_out_hidden(),
              info_field("County Tax", "?TOT:COUNTYTAX", "{tax}").laid_out_hidden(),
              info_field("City Tax", "?TOT:CITYTAX", "{tax}").laid_out_hidden(),
              info_field("Total", "?TOT:TOTALDUE", "{money}"), info_group("?GROUP1", "Miscellaneous Information"),
              info_name("?VENDORNAME", "Vendor").prompt_named("?VEN:VENDOR:PROMPT"),
              info_field("Sales ID #", "?PUR:SALESMANNO").prompt_named("?PUR:SALESMAN:PROMPT"),
              info_balance("PO Balance", "?PUR:AMOUNTOWED").prompt_named("?VEN:BALANCE:PROMPT"),
              info_field("Total # POs", "?TOT:TOTALITEMS", "@n12")};
    d.box_name = {.field = "PUR:Vendor"};
    // Must match the name of the info_group in d.info that opens the totals.
    d.totals_group = "?GROUP2";
    // A void order loses the buttons listed here. Change, delete and print are not among them, so
    // this rule leaves those available.
    d.rules = {.off_when_void = {"?VOIDBUTTON", "?PAYMENTBUTTON", "?COPYBUTTON", "?RECEIVEDBUTTON",
                                 "?SHIPPINGSTATUSBUTTON", "?EMAILBUTTON", "?MEMOBUTTON"},
               .trackable = [] {
                   // Tracking is offered when the shipping method starts with USPS or when there
                   // is a tracking number. The rfind from position 0 matches at the start only:
                   // "USPS Priority" passes without a number, while "Ground USPS" needs one.
                   return rt::CLIP(PUR.SHIPPINGMETHOD).rfind("USPS", 0) == 0 || !rt::CLIP(PUR.SHIPPINGTRACKINGNO).empty();
               }};
    d.help_topic = "idh_brwpurchaseorders.htm";
    d.events = {.opening = 1026, .selection = 1041, .closing = {1041, 1026}};
    // The memo and payment windows are reached by their registered names, so these strings must
    // equal the names they register under. The memo window edits PUR.Memos in the buffer and
    // writes no record itself.
    d.calls = {.memo = "WIN:PURCHASEORDERMEMO", .payments = "BRW:PURCHASEORDERFINANCEHISTORY",
               .tracking = sales::tracking_request};
    d.mail_here = true;
    d.money_picture = "@n-12.2";
    return d;
}

// The purchase order's version of the shared document list. The base class runs the window from
// the declaration, and the overrides below supply what differs for orders: the choice of columns,
// the void and delete postings, and the Received button. They work on the highlighted order in the
// PUR buffer.
class OrderBrowse : public DocumentBrowse {
public:
    OrderBrowse() : DocumentBrowse(built_once<DocumentList, order_declaration>()) {}

protected:
    bool Taxed() const override { return SET.TAXPURCHASEORDER != 0; }

    ListFormatSpec KindFormat(size_t pair) const override {
        if (!Taxed()) return list().formats[pair];
        // A copy, because the change below must not reach the shared static table. For pair 6
        // without spreadsheet style, the row ending in tax and Total ends in tax and Updated
        // instead.
        ListFormatSpec f = taxed_formats()[pair];
        // Without spreadsheet style the invoice sort ends with the received date.
        if (pair == 6 && !SET.SPREADSHEETSTYLE) f.columns.back() = kUpdated;
        return f;
    }

    // A received order still owed keeps its stock and its debt.
    bool MayVoid() override {
        // Only asks whether the order in the buffer may be voided, and explains a refusal; the
        // posting is left to PostVoid.
        if (can_void(PUR)) return true;
        rt::MESSAGE("This Purchase Order has been received and is still owed; it cannot be Voided.", "Excuse me...",
                    rt::Icon::Exclamation);
        return false;
    }
    void PostVoid() override {
        // The number and salesperson are copied out of PUR before the questions and the posting
        // run, so neither depends on the buffer staying on this order. new_items_to_drop is an
        // argument, so its questions are all answered before void_order starts.
        const int32_t no = PUR.POrderNo;
        const std::string salesman = rt::CLIP(PUR.SalesmanNo);
        went_through(void_order(no, rt::TODAY(), salesman, new_items_to_drop(no)));
    }

    // Everything the order posted goes in one transaction, so that no half-deleted order is
    // left behind; an order not received may take its lines off the back order first.
    bool RemoveDocument() override {
        // Both values keep these defaults for an order that is void or already received, and no
        // question is asked. For an open order, answering No does not stop the delete: it goes on
        // without touching the back order and with no stock items to drop. The new items are asked
        // about only after a Yes.
        bool return_stock = false;
        std::set<std::string> drop;
        const int32_t no = PUR.POrderNo;
        if (!PUR.VoidPurchaseOrder && PUR.DateRecveived == 0) {
            return_stock = yes_to("Do you wish to remove the Items from BackOrder portion of your Inventory?");
            if (return_stock) drop = new_items_to_drop(no);
        }
        return went_through(delete_order(no, return_stock, drop, false));
    }

    // Receives the order in the buffer. The receipt rows are made first, so they exist when the
    // receiving window opens, and the order number travels in GLO.PURCHASEORDERNO because the call
    // passes no arguments. The list is reloaded afterwards since receiving can change the order
    // shown.
    void KindAccepted(int f) override {
        if (f != win().feq("?RECEIVEDBUTTON")) return;
        Update();
        const int32_t no = PUR.POrderNo;
        make_receipt_rows(no);
        GLO.PURCHASEORDERNO = no;
        CallOnThisThread([] { call_by_name("BRW:RECEIVEVENDORINVENTORY"); }, true);
        Reload();
    }
};

// The initializer is run for its effect: it enters the browse under its procedure name as the
// program starts, which lets callers open it by name.
const bool registered = rt::register_procedure(
    {data::kPurchaseOrderKind.procedures.browse, "Purchasing", "Purchase Orders...", BRW_PURCHASEORDER});


// Hands over a function instead of a finished spec, so this line does not itself build the
// declaration.
const bool rights_listed =
    list_rights_windows({[]() -> const BrowseSpec& { return built_once<DocumentList, order_declaration>().browse; }});
}  // namespace

// Names the void flag, the amount owed and the red-line setting as text, so a renamed field must
// be changed here as well. The function-local static is built on first call, which makes it usable
// from other start-up code.
const DocumentRows& order_rows() {
    static const DocumentRows rows{data::kPurchaseOrderKind, "VoidPurchaseOrder", "AmountOwed",
                                   "SET:REDLINEPURCHASEORDER"};
    return rows;
}

// Asks about each line whose item was created for this order and is used nowhere else, and returns
// the clipped stock numbers answered with Yes. It deletes nothing; void_order or delete_order does
// that with the set. No is the default button, so a bare Enter keeps the item. An order without
// such lines gives an empty set and no questions.
std::set<std::string> new_items_to_drop(int32_t order_no) {
    std::set<std::string> drop;
    for (const auto& l : order_lines(order_no))
        if (l.NEWITEM && new_item_unused(l.StockNo, l.RECORDNO) &&
            rt::MESSAGE("The stock item " + rt::CLIP(l.StockNo) +
                            " was added to the Inventory for this Purchase Order and nothing else uses it.  Do you "
                            "wish to delete it from the Inventory too?",
                        "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        rt::Button::No) == rt::Button::Yes)
            drop.insert(rt::CLIP(l.StockNo));
    return drop;
}

}  // namespace tables::purchasing

void BRW_PURCHASEORDER() {
    tables::purchasing::OrderBrowse b;
    b.Execute();
}

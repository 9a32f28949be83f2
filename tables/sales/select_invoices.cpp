// The tagged invoice selection: invoices (and quotes) tagged for printing, pick lists or e-mail,
// declared for the document selection frame.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "tables/frame/document_selection.h"
#include "tables/sales/invoice_browse.h"
#include "tables/sales/select_invoices.h"

namespace tables::sales {

namespace {

// Declares the window in which invoices and quotes are tagged for printing, pick lists or e-mail;
// the document selection frame does the work from this data. selection_declaration fills one
// declaration with tabs, columns, list formats and purposes, and built_once holds the list object
// made from it. Registration, the rights list and select_invoices all name the same built_once
// instantiation, so they share that object. The startup code passed to open picks the purpose. The
// filter below reads the thread's INV buffer, so a row has to be loaded there before it is tested.
bool not_quote() { return !INV.Quotes; }

DocumentSelectionDecl selection_declaration() {
    DocumentSelectionDecl d{
        .rows = invoice_rows(), .procedure = "Brw:GetInvoicePickListPrintMulitple", .caption = "Select Invoice(s)..."};
    // The Invoice # and PO tabs leave quotes out through not_quote; the customer and date tabs set
    // no filter, so quotes can be listed there beside invoices.
    d.tabs = {
        {.caption = "&Invoice #", .tip = "Sort Invoices by Invoice #...", .key = INV_InvoiceNo_Key,
         .entry = "?SINVOICENO", .prompt = "Seach by Invoice #:", .step = Step::Number, .filter = not_quote},
        {.caption = "Cust&omer #", .tip = "Sort Invoices by Customer #...", .key = INV_Customer_Key,
         .entry = "?SCUSTOMERNO", .prompt = "Search by Customer #:"},
        {.caption = "Dat&e", .tip = "Sort Invoices by Invoice Date...", .key = INV_Date_Key, .entry = "?SDATE",
         .prompt = "Search by Date:", .step = Step::None},
        {.caption = "&Purchase Order  #", .tip = "Sort Invoices by PO #...", .key = INV_POnumber_Key,
         .entry = "?SPONUMBER", .prompt = "Search by PO #:", .filter = not_quote},
        {.caption = "&Quotes", .tip = "Sort Invoices by Quotes...", .key = INV_Quotes_Key, .entry = "?SQUOTES",
         .step = Step::None},
    };
    // Each name a list format below binds to has to be among these; the hidden ones appear in no
    // format.
    d.columns = {"INV:PRINTED", "INV:InvoiceNo", "INV:CustomerNo", "INV:Date", "CUS:Customer", "INV:POnumber"};
    d.hidden = {"INV:Quotes", "INV:Customer", "INV:Company", "CUS:EmailAddress", "CUS:CustomerNo", "INV:AmountOwed",
                "INV:VoidInvoice"};
    // inv and quote bind to the same INV:InvoiceNo and differ only in their heading, just as date
    // and narrow differ only in width.
    const ListColumnSpec n{"N", 8, "@s1", "INV:PRINTED"}, inv{"Inv #", 35, "@n08", "INV:InvoiceNo"},
        quote{"Quote #", 35, "@n08", "INV:InvoiceNo"}, cust{"Cust #", 38, "@s10", "INV:CustomerNo"},
        date{"Date", 46, "{date}", "INV:Date", Align::Right}, narrow{"Date", 40, "{date}", "INV:Date", Align::Right},
        name{"Customer Name", 120, "@s30", "CUS:Customer"}, po{"PO #", 38, "@s10", "INV:POnumber"};
    // One format per tab, in the order of d.tabs: a tab added or moved above needs its format at
    // the same position. The tab's sort field comes right after the N column.
    d.formats = {{{n, inv, cust, date, name}}, {{n, cust, inv, date, name}}, {{n, date, cust, inv, name}},
                 {{n, po, cust, narrow, name}}, {{n, quote, cust, date, name}}};
    d.date_picture = "@d02";
    d.name = {"CUS:Customer", "CUS:Company"};
    d.tab_entry = "GetInvoiceTabChoice";
    d.help_topic = "idh_brwinvpicklistmul.htm";
    d.buttons = {{"?TAGONE"}, {"?UNTAGONE"}, {"?TAGALL"}, {"?UNTAGALL"}, {"?PRINTBUTTON"}, {"?HELPBUTTON"},
                 {"?CANCEL"}};
    // Each purpose is found by its startup code. Only the pick lists name print procedures of
    // their own, one for normal and one for reverse order, and only they set untag_parties.
    d.purposes = {
        {.code = data::Startup::TaggedDocuments, .menu = "Print Invoices...",
         .caption = "Select Invoices for Printing..."},
        {.code = data::Startup::TaggedPickLists, .menu = "Print PickLists...",
         .caption = "Select Invoice PickLists for Printing...", .normal = "PRN:INVOICEPICKLISTTAGGED",
         .reverse = "PRN:INVOICEPICKLISTTAGGEDREVERSE", .untag_parties = true},
        {.code = data::Startup::EmailInvoices, .menu = "Email Invoices...", .caption = "Select Invoices to Email...",
         .mail = true},
    };
    // The same spelling as .procedure, in capitals. Procedures are started by name, so the odd
    // spelling has to stay the same wherever it is used.
    d.exported = "BRW:GETINVOICEPICKLISTPRINTMULITPLE";
    d.menu_group = "Invoices|Select Invoice(s)";
    return d;
}

// The constant exists for its initialiser, which registers the entries before the program's normal
// work begins; the declaration must therefore not depend on records or settings read later.
const bool registered =
    built_once<DocumentSelectionList, selection_declaration>().register_entries(BRW_GETINVOICEPICKLISTPRINTMULITPLE, select_invoices);


// Hands over a function that returns the browse specification, not the specification itself.
const bool rights_listed =
    list_rights_windows({[]() -> const BrowseSpec& { return built_once<DocumentSelectionList, selection_declaration>().browse; }});
}  // namespace

void select_invoices(int code) { built_once<DocumentSelectionList, selection_declaration>().open(code); }

}  // namespace tables::sales

// The code is read once, at the call, and passed on as a plain int, so a later change of
// GLO.STARTUP does not reach the argument.
void BRW_GETINVOICEPICKLISTPRINTMULITPLE() { tables::sales::select_invoices(GLO.STARTUP); }

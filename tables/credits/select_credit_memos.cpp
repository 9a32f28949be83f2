// The tagged credit memo selection: credit memos tagged for printing or e-mail, declared for the
// document selection frame.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/document_selection.h"

namespace tables::credits {

namespace {

// Builds the whole description of the selection window as data: tabs, columns, buttons and
// purposes. The selection frame supplies the behavior, so a change to what the window shows is
// made here.
DocumentSelectionDecl selection_declaration() {
    DocumentSelectionDecl d{.rows = credit_memo_rows(),
                            .procedure = "Brw:GetCreditMemoPrintMulitple",
                            .caption = "Select Credit Memo(s)..."};
    d.tabs = {
        {.caption = "&Credit Memo #", .tip = "Sort Credit Memos by Credit Memo #...", .key = CRE_CreditMemoNo_Key,
         .entry = "?SCREDITMEMONO", .prompt = "Seach by Invoice #:", .step = Step::Number},
        {.caption = "Cust&omer #", .tip = "Sort Credit Memos by Customer #...", .key = CRE_Customer_Key,
         .entry = "?SCUSTOMERNO", .prompt = "Search by Customer #:"},
        {.caption = "Dat&e", .tip = "Sort Credit Memos by Date...", .key = CRE_Date_Key, .entry = "?SDATE",
         .prompt = "Search by Date:", .step = Step::None},
    };
    d.columns = {"CRE:PRINTED", "CRE:CreditMemoNo", "CRE:CustomerNo", "CRE:Date", "CRE:Customer"};
    d.hidden = {"CRE:Company", "CUS:EmailAddress", "CRE:VoidCreditMemo", "CUS:CustomerNo"};
    // The five column specs are named once, because each of the three formats below uses them all
    // in a different order.
    const ListColumnSpec p{"P", 8, "@s1", "CRE:PRINTED"}, memo{"Memo #", 35, "@n08", "CRE:CreditMemoNo"},
        cust{"Cust #", 38, "@s10", "CRE:CustomerNo"}, date{"Date", 46, "{date}", "CRE:Date", Align::Right},
        name{"Customer", 120, "@s40", "CRE:Customer"};
    // One format for each tab, in the order of the tabs: the column the tab sorts by comes right
    // after the printed mark. A tab added or moved above needs the same change here.
    d.formats = {{{p, memo, cust, date, name}}, {{p, cust, memo, date, name}}, {{p, date, cust, memo, name}}};
    d.date_picture = "@d02";
    d.name = {"CRE:Customer", "CRE:Company"};
    d.tab_entry = "GetCreTabChoice";
    d.help_topic = "idh_brwcreditmemomul.htm";
    // Print and Cancel read as the invoice selection's.
    d.buttons = {{"?TAGONE"},
                 {"?UNTAGONE"},
                 {"?TAGALL"},
                 {"?UNTAGALL"},
                 {"?PRINTBUTTON", "", "Print Selected Invoices..."},
                 {"?HELPBUTTON"},
                 {"?CANCEL", "", "Close Multiple Invoice List..."}};
    // Each purpose is found by its startup code, which is the value select_credit_memos passes to
    // open. The e-mail purpose is the one marked as mail.
    d.purposes = {
        {.code = data::Startup::TaggedDocuments, .menu = "Print Credit Memos...",
         .caption = "Select Credit Memos for Printing..."},
        {.code = data::Startup::EmailCreditMemos, .menu = "Email Credit Memos...",
         .caption = "Select Credit Memos to Email...", .mail = true},
    };
    d.exported = "BRW:GETCREDITMEMOPRINTMULITPLE";
    d.menu_group = "Invoices|Select Credit Memo(s)";
    return d;
}

// Reached through a function instead of a namespace-scope object, so that the registration below
// can use the list during static initialization.
const DocumentSelectionList& memos() { return built_once<DocumentSelectionList, selection_declaration>(); }
// The constant exists for its initializer, which registers the window's entries when the program
// loads.
const bool registered = memos().register_entries(BRW_GETCREDITMEMOPRINTMULITPLE, select_credit_memos);


// Names the same list type and declaration as memos(), and reaches the browse through a function
// that is called when the rights list needs it.
const bool rights_listed =
    list_rights_windows({[]() -> const BrowseSpec& { return built_once<DocumentSelectionList, selection_declaration>().browse; }});
}  // namespace

void select_credit_memos(int code) { memos().open(code); }

}  // namespace tables::credits

// The procedure takes no arguments, so the purpose is read from GLO.STARTUP at the moment of
// opening; the caller must set it first.
void BRW_GETCREDITMEMOPRINTMULITPLE() { tables::credits::select_credit_memos(GLO.STARTUP); }

// The credit memo list: every credit memo, six sorts and their reverse twins, declared for the
// document list frame. The memo's own: its delete and its void, each taking back everything the
// memo posted in one transaction with the memo itself.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/credits.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/document_browse.h"

namespace tables::credits {

using namespace postings::credits;

namespace {

using rt::blank;
// Declares the credit memo list as data and adds the two actions that are the memo's own. The
// small filters keep memos with a blank sort field off the matching tabs. memo_tabs and
// memo_formats give the sorts and the column layouts in the same order, memo_declaration joins
// them with the query, buttons, totals and rules, and built_once hands the finished list to the
// window and to the rights registration. CreditMemoBrowse calls the postings when a memo is voided
// or deleted, working on the memo in the global CRE buffer.
bool has_last_name() { return !blank(CRE.LName); }
// A memo left out by this filter still shows on the number, date and customer number tabs, which
// have no filter.
bool has_company() { return !blank(CRE.Company); }
bool has_salesman() { return !blank(CRE.SalesmanNo); }

std::vector<SortTabSpec> memo_tabs() {
    // tab_pairs gives each entry its reverse twin, so six entries make twelve tabs. totals_record
    // names the totals that go with a sort: 3 for memo number and date, 11 to 14 for customer
    // number, name, company and salesperson.
    return tab_pairs({
        {.caption = "Cr&edit Memo #", .tip = "Sort Credit Memos by Credit Memo #...", .key = CRE_CreditMemoNo_Key,
         .reverse_key = CRE_CreditMemoNoR_Key, .entry = "?SCREDITMEMONO", .prompt = "Seach by Credit Memo #:",
         .step = Step::Number, .totals_record = 3},
        {.caption = "Dat&e", .tip = "Sort Credit Memos by Date...",
         .reverse_tip = "Sort Credit Memos by Reverse Date #...", .key = CRE_Date_Key, .reverse_key = CRE_DateR_Key,
         .entry = "?SDATE", .prompt = "Search by Date:", .step = Step::Number, .totals_record = 3},
        {.caption = "Cust&omer #", .tip = "Sort Credit Memos by Customer #...", .key = CRE_Customer_Key,
         .reverse_key = CRE_CustomerR_Key, .entry = "?SCUSTOMERNO", .prompt = "Search by Customer #:",
         .totals_record = 11},
        {.caption = "Customer &Name", .tip = "Sort Credit Memos by Customer Name...",
         .reverse_tip = "Sort Credit Memos by Reverse Customer Name #...", .key = CRE_CustomerName_Key,
         .reverse_key = CRE_CustomerNameR_Key, .entry = "?SLNAME", .prompt = "Search by Last Name:",
         .filter = has_last_name, .totals_record = 12},
        {.caption = "Co&mpany", .tip = "Sort Credit Memos by Company Name...",
         .reverse_tip = "Sort Credit Memos by Reverse Company...", .key = CRE_CompanyName_key,
         .reverse_key = CRE_CompanyNameR_Key, .entry = "?SCOMPANY", .prompt = "Search by Company:",
         .filter = has_company, .totals_record = 13},
        {.caption = "&Sales ID #", .tip = "Sorts Credit Memos by Salesperson Id#...",
         .reverse_tip = "Sorts Credit Memos by Reverse Salesperson...", .key = CRE_SalesmanNo_Key,
         .reverse_key = CRE_SalesmanNoR_Key, .entry = "?SSALESMANNO", .prompt = "Search by Sales Representive ID #:",
         .filter = has_salesman, .totals_record = 14},
    });
}

std::vector<ListFormatSpec> memo_formats() {
    // Words in braces, such as {money}, are placeholders and not pictures themselves, unlike a
    // literal one such as @n08. memo6 and cust38 are variants that only the salesperson layout
    // uses.
    const ListColumnSpec n{"N", 8, "@s1", "CRE:PRINTED"}, memo{"Memo #", 45, "@n08", "CRE:CreditMemoNo"},
        memo6{"Memo #", 45, "@n06", "CRE:CreditMemoNo"}, cust{"Cust #", 45, "@s10", "CRE:CustomerNo"},
        cust38{"Cust #", 38, "@s10", "CRE:CustomerNo"}, date{"Date", 38, "{date}", "CRE:Date", Align::Right},
        name{"Customer", 84, "@s40", "CRE:Customer"}, company{"Company", 84, "@s40", "CRE:Company"},
        sales{"Sales ID #", 45, "@s10", "CRE:SalesmanNo"}, cost{"Cost", 38, "{money}", "CRE:COST", Align::Right},
        retail{"Retail", 38, "{money}", "CRE:RETAIL", Align::Right},
        discount{"Discount", 38, "{money}", "CRE:TOTALDISCOUNT", Align::Right},
        ship{"{shipping}", 38, "{money}", "CRE:SHIPPING", Align::Right},
        labor{"Labor", 38, "{money}", "CRE:LABOR", Align::Right}, total{"Total", 38, "{money}", "CRE:TotalDue", Align::Right};
    // Same order as memo_tabs: after the N column, each layout opens with the field its tab sorts
    // by, so a sort moved there has to move here too. The last three leave Labor out.
    return {
        {{n, memo, cust, date, cost, retail, discount, ship, labor, total}},
        {{n, date, memo, cust, cost, retail, discount, ship, labor, total}},
        {{n, cust, memo, date, cost, retail, discount, ship, labor, total}},
        {{n, name, memo, date, cost, retail, discount, ship, total}},
        {{n, company, memo, date, cost, retail, discount, ship, total}},
        {{n, sales, memo6, cust38, date, cost, retail, discount, ship, total}},
    };
}

// Serves as a template argument of built_once in two places, so it must stay a plain function
// without parameters.
DocumentListDecl memo_declaration() {
    DocumentListDecl d{.rows = credit_memo_rows(),
                       .caption = "Credit Memos...",
                       .rights = "Add|Change|Delete|Copy|Query|Print|Memo|Totals|Void",
                       .used = {data::FileId::SALESMAN, data::FileId::FINANCE, data::FileId::INVOICE},
                       .tabs = memo_tabs()};
    // Every field that a layout in memo_formats refers to is in this list; a new column there
    // needs its field added here.
    d.columns = {"CRE:PRINTED", "CRE:CreditMemoNo", "CRE:CustomerNo", "CRE:Date", "CRE:Customer", "CRE:SalesmanNo",
                 "CRE:COST", "CRE:RETAIL", "CRE:TOTALDISCOUNT", "CRE:SHIPPING", "CRE:TotalDue", "CRE:Company",
                 "CRE:LABOR"};
    d.hidden = {"CRE:Memos", "CRE:CUSTOMERDISCOUNT", "CUS:Balance", "CUS:EmailAddress", "CRE:LName",
                "CRE:FName", "CRE:INVOICENO", "CRE:VoidCreditMemo", "CUS:CustomerNo"};
    d.formats = memo_formats();
    d.tab_entry = "CreTabChoice";
    d.query_family = "Brw:CreditMemos";
    d.query = {{"UPPER(CRE:CreditMemoNo)", "Credit Memo #"}, {"UPPER(CRE:CustomerNo)", "Customer #"},
               {"UPPER(CRE:Date)", "Date"}, {"UPPER(CRE:LName)", "Last Name"}, {"UPPER(CRE:FName)", "First Name"},
               {"UPPER(CRE:Company)", "Company"}, {"UPPER(CRE:Salesman)", "Sales ID"}};
    for (auto& q : ship_to_query(data::kCreditMemoKind, "Postal Code")) d.query.push_back(q);
    d.query.push_back({"CRE:TotalDue", "Amount Paid"});
    d.query.push_back({"UPPER(CRE:TotalDue)", "Amount Due"});
    d.buttons = {{"?INSERT"},     {"?CHANGE"},      {"?DELETE"},      {"?COPYBUTTON"}, {"?QUERY"}, {"?VOIDBUTTON"},
                 {"?MEMOBUTTON"}, {"?PRINTBUTTON"}, {"?EMAILBUTTON"}, {"?CLOSE"},      {"?HELPBUTTON"}};
    d.popup = {"?COPYBUTTON", "?VOIDBUTTON", "?MEMOBUTTON", "?PRINTBUTTON", "?EMAILBUTTON"};
    // The TOT fields come from a totals record, and the tab's totals_record says which one.
    d.info = {info_group("?TOTALSGROUP", "Totals"), info_field("Total # Credit Memos", "?TOT:TOTALITEMS", "@n12"),
              info_field("Cost", "?TOT:COST", "{money}"), info_field("Retail", "?TOT:RETAIL", "{money}"),
              info_field("Discount", "?TOT:DISCOUNT", "{money}"), info_field("Shipping", "?TOT:SHIPPING", "{money}"),
              info_field("Labor", "?TOT:LABOR", "{money}"), info_field("Total", "?TOT:TOTALDUE", "{money}"),
              info_group("?INFOGROUP", "Miscellaneous Information"), info_name("?INFONAME", "Name"),
              info_field("Sales ID #", "?CRE:SALESMANNO"), info_text("?LEGEND", "Notes: P-Printed  E-Emailed")};
    // Counted from one, with each sort followed by its twin, the fifth sort (company) has tabs 2 x
    // 5 - 1 = 9 and 10. A sort inserted before it would shift these numbers.
    d.box_name = {.field = "CRE:Customer", .fallback = "CRE:Company", .field_tabs = {9, 10}};
    d.totals_group = "?TOTALSGROUP";
    // With the void button off for a voided memo, the list does not offer a second void that would
    // take the same postings back again.
    d.rules = {.off_when_void = {"?VOIDBUTTON", "?COPYBUTTON", "?MEMOBUTTON"}, .mail_needs_address = false};
    d.help_topic = "idh_brwcreditmemos.htm";
    d.events = {.opening = 1025, .selection = 1043, .closing = {1025, 1043}};
    d.calls = {.memo = "WIN:CREDITMEMO"};
    d.new_document = &data::GlobalVars::NEWCREDITMEMO;
    return d;
}

class CreditMemoBrowse : public DocumentBrowse {
public:
    CreditMemoBrowse() : DocumentBrowse(built_once<DocumentList, memo_declaration>()) {}

protected:
    // The posting finds the memo by its number and gets today as the date of the void; its result
    // goes to went_through.
    void PostVoid() override {
        went_through(void_credit_memo(CRE.CreditMemoNo, rt::TODAY(), rt::CLIP(CRE.SalesmanNo)));
    }

    // The memo, its lines and everything it posted go in one transaction; its goods leave the
    // stock only when the clerk says so.
    bool RemoveDocument() override {
        // The test for a voided memo comes first, so && skips the question for it and take_out
        // stays false. Asking before the delete call also means that the delete's transaction is
        // not yet open while the clerk decides.
        const bool take_out =
            !CRE.VoidCreditMemo && yes_to("Do you wish to remove the Credit Items From Inventory?");
        return went_through(delete_credit_memo(CRE.CreditMemoNo, take_out));
    }
};

const bool registered =
    rt::register_procedure({data::kCreditMemoKind.procedures.browse, "Invoices", "Credit Memos...", BRW_CREDITMEMO});


// Names the same built_once instance as the window's constructor, so the rights are listed from
// the very declaration the window shows.
const bool rights_listed =
    list_rights_windows({[]() -> const BrowseSpec& { return built_once<DocumentList, memo_declaration>().browse; }});
}  // namespace

// Outside the unnamed namespace, so other windows can use it. The static is built on the first
// call, so it is ready even when that call comes while the program's globals are still being
// initialised.
const DocumentRows& credit_memo_rows() {
    static const DocumentRows rows{data::kCreditMemoKind, "VoidCreditMemo"};
    return rows;
}

}  // namespace tables::credits

void BRW_CREDITMEMO() {
    tables::credits::CreditMemoBrowse b;
    b.Execute();
}

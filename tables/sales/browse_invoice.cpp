// The invoice list: every invoice and quote, sixteen sorts (a quotes tab and a recurring tab
// among them), declared for the document list frame. The invoice's own: the two tabs without a
// twin, the recurring letter, the cash drawer, and the delete and void postings.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/devices/devices.h"
#include "tables/frame/document_browse.h"
#include "tables/sales/invoice_browse.h"
#include "tables/sales/invoice_commands.h"

namespace tables::sales {

using abc::Level;

namespace {

// Paid invoices are hidden when the company asks; only an amount still owed keeps a row.
bool owing() { return !SET.HIDEPAIDINVOICES || INV.AmountOwed > 0; }
// Tests the invoice in the INV buffer, as the filters below do too. With HIDEPAIDINVOICES on, an
// invoice with AmountOwed 0 fails; with it off, only quotes are left out.
bool not_quote() { return !INV.Quotes && owing(); }
// Invoices without a customer number would gather at one end of this sort, so they are left out.
// The company and salesman filters do the same for their own fields.
bool has_customer_no() { return !rt::CLIP(INV.CustomerNo).empty() && owing(); }
bool has_company() { return !rt::CLIP(INV.Company).empty() && owing(); }
bool has_salesman() { return !rt::CLIP(INV.SalesmanNo).empty() && owing(); }
// Does not ask owing(), so a recurring invoice stays on its tab after it is paid, even when paid
// invoices are hidden elsewhere.
bool recurring() { return INV.REBILL >= 1; }

// Builds the sixteen sorts in a fixed order: six pairs take places 1 to 12, Quotes is 13,
// Recurring is 14 and the Sales ID pair is 15 and 16. TakeEvent, KindFormat, OnShow, the box names
// and the order of the formats rely on these places, so inserting or moving a tab means changing
// them as well.
std::vector<SortTabSpec> invoice_tabs() {
    auto tabs = tab_pairs({
        {.caption = "&Invoice #", .tip = "Sort Invoices by Invoice #...", .key = INV_InvoiceNo_Key,
         .reverse_key = INV_InvoiceNoR_Key, .entry = "?SINVOICENO", .prompt = "Search by Invoice #:",
         .step = Step::Number, .filter = not_quote, .totals_record = 1},
        {.caption = "Dat&e", .tip = "Sort Invoices by Invoice Date...", .key = INV_Date_Key,
         .reverse_key = INV_DateR_Key, .entry = "?SDATE", .prompt = "Search by Date:", .step = Step::Number,
         .filter = owing, .totals_record = 1},
        {.caption = "Cust&omer #", .tip = "Sort Invoices by Customer #...", .key = INV_Customer_Key,
         .reverse_key = INV_CustomerR_Key, .entry = "?SCUSTOMERNO", .prompt = "Search by Customer #:",
         .filter = has_customer_no, .totals_record = 4},
        {.caption = "Customer &Name", .tip = "Sort Invoices by Cutomer Name...",
         .reverse_tip = "Sort Invoices by Reverse Customer Name...", .key = INV_CustomerName_Key,
         .reverse_key = INV_CustomerNameR_Key, .entry = "?SLNAME", .prompt = "Search by Last Name:", .filter = owing,
         .totals_record = 10},
        {.caption = "Co&mpany", .tip = "Sort Invoices by Company Name...",
         .reverse_tip = "Sort Invoices by Reverse Company...", .key = INV_CompanyName_key,
         .reverse_key = INV_CompanyNameR_Key, .entry = "?SCOMPANY", .prompt = "Search by Company:",
         .filter = has_company, .skip_blank = true, .totals_record = 9},
        {.caption = "&Order #", .tip = "Sort Invoices by Order #...", .key = INV_POnumber_Key,
         .reverse_key = INV_POnumberR_Key, .entry = "?SPONUMBER", .prompt = "Search by Order #:", .filter = not_quote,
         .totals_record = 5},
    });
    // The quotes and recurring tabs stand alone; the frame lays tabs out in twos, so they take
    // the places 13 and 14 and both stay shown.
    tabs.push_back({.caption = "Q&uotes", .tip = "Sort Quotes...", .key = INV_Quotes_Key, .entry = "?SQUOTES",
                    .step = Step::None, .totals_record = 6});
    // The recurring tab starts past the invoices that do not recur: most of the file.
    static const InvoiceRecord recurs = [] {
        // The braces set the other fields to zero or empty, so REBILL alone decides where the
        // range begins.
        InvoiceRecord r{};
        r.REBILL = 1;
        return r;
    }();
    // The upper end of the same range: REBILL runs from 1 to 255, which agrees with the filter's
    // test for 1 or more.
    static const InvoiceRecord recurs_max = [] {
        InvoiceRecord r{};
        r.REBILL = 255;
        return r;
    }();
    // The tab keeps the addresses of the two records, which is why they are static: ordinary
    // locals would be gone once this function returns. The filter repeats the test on each row.
    tabs.push_back({.caption = "&Recurring", .tip = "Sort Reccuring Invoices...", .key = INV_InvoiceRebill_Key,
                    .entry = "?SRECURRING", .step = Step::None, .filter = recurring, .bound = 1, .low = &recurs,
                    .high = &recurs_max, .totals_record = 7});
    // Paired in a call of its own, because the first call to tab_pairs had to end before the two
    // single tabs. The added tabs are copies, so the temporary list may go away after the loop.
    for (auto& t : tab_pairs({{.caption = "&Sales ID #", .tip = "Sort Invoices by Salesperson...", .key = INV_SalesmanNo_Key,
                               .reverse_key = INV_SalesmanNoR_Key, .entry = "?SSALESMANNO",
                               .reverse_entry = "?SSALESMAN2", .prompt = "Search by Sales Representive ID #:",
                               .filter = has_salesman, .skip_blank = true, .totals_record = 8}}))
        tabs.push_back(t);
    return tabs;
}

// One layout for each pair of tabs, in tab order, so tabs 1 and 2 use entry 0 and tabs 15 and 16
// use entry 7. The seventh layout serves place 13, and KindFormat sends place 14 elsewhere.
std::vector<ListFormatSpec> invoice_formats() {
    // Names in braces are placeholders for pictures and headings that depend on settings. The tax
    // column has width 0 and no field: it only marks the place, and d.tax in the declaration
    // describes what belongs there. Quote is the invoice number under another heading.
    const ListColumnSpec n{"N", 8, "@s1", "INV:PRINTED"}, r{"R", 8, "@s1", "INV:DISPLAYREBILLCYCLE"},
        inv{"Inv #", 32, "@n08", "INV:InvoiceNo"}, quote{"Quote #", 32, "@n08", "INV:InvoiceNo"},
        cust{"Cust #", 38, "@s10", "INV:CustomerNo"}, date{"Date", 34, "{date}", "INV:Date", Align::Right},
        cost{"Cost", 32, "{money}", "INV:COST", Align::Right}, price{"Price", 38, "{money}", "INV:RETAIL", Align::Right},
        sub{"SubTotal", 38, "{money}", "INV:TOTALDISCOUNT", Align::Right},
        ship{"{shipping}", 38, "{money}", "INV:SHIPPING", Align::Right},
        narrow{"{shipping}", 32, "{money}", "INV:SHIPPING", Align::Right}, tax{"{tax}", 0, "", ""},
        total{"Total", 38, "{money}", "INV:TOTALDUE", Align::Right}, name{"Customer", 77, "@s40", "INV:Customer"},
        company{"Company", 77, "@s40", "INV:Company"}, order{"Order #", 34, "@s20", "INV:POnumber"},
        sales{"Sales Id#", 32, "@s10", "INV:SalesmanNo"};
    // The name and company layouts leave out the cost and use the narrow shipping column to make
    // room for a name 77 wide. Without the tax column, the first layout adds up to 304 and the
    // customer name layout to 305, so both fit the same list.
    return {
        {{n, r, inv, cust, date, cost, price, sub, ship, tax, total}},
        {{n, r, date, inv, cust, cost, price, sub, ship, tax, total}},
        {{n, r, cust, inv, date, cost, price, sub, ship, tax, total}},
        {{n, r, name, inv, date, price, sub, narrow, tax, total}},
        {{n, r, company, inv, date, price, sub, narrow, tax, total}},
        {{n, r, order, cust, date, cost, price, sub, ship, tax, total}},
        {{n, r, quote, cust, name, date, sub, ship, tax, total}},
        {{n, r, sales, cust, date, cost, price, sub, ship, tax, total}},
    };
}

// Gathers all that the document frame needs to know about invoices into one value. It runs through
// built_once, so only fixed facts belong here; what depends on the current row is given as
// functions, and what depends on settings as placeholders.
DocumentListDecl invoice_declaration() {
    DocumentListDecl d{.rows = invoice_rows(),
                       .caption = "Invoices...",
                       .rights = "Add|Change|Delete|Copy|Payment|Query|Print|Memo|Totals|Void|Ship",
                       .related = {data::FileId::CREDIT},
                       .used = {data::FileId::CRSCRIPTION, data::FileId::STOCK, data::FileId::FINANCE},
                       .tabs = invoice_tabs()};
    // Holds the fields that the layouts show, along with the tax, GST and labor fields named by
    // d.tax. A field added to a layout has to be added here as well.
    d.columns = {"INV:PRINTED", "INV:DISPLAYREBILLCYCLE", "INV:InvoiceNo", "INV:CustomerNo", "INV:Date", "INV:COST",
                 "INV:RETAIL", "INV:TOTALDISCOUNT", "INV:SHIPPING", "INV:TAX", "INV:GST", "INV:LABOR", "INV:TOTALDUE",
                 "INV:POnumber", "INV:SalesmanNo", "INV:Company", "INV:Customer"};
    // Fields that the list does not show as columns but other code reads for the current row: the
    // filters need Quotes, AmountOwed and REBILL, the rules need SHIPPINGMETHOD, and
    // BeforeDocument needs CUS:CustomerNo.
    d.hidden = {"INV:COUNTYTAX", "INV:CITYTAX", "INV:AmountOwed", "INV:Salesman", "INV:CUSTOMERDISCOUNT",
                "INV:PAYMENTTERMS", "INV:Quotes", "INV:Memos", "INV:ShippingDate", "INV:SHIPPINGMETHOD",
                "INV:SHIPPINGTRACKINGNO", "INV:VoidInvoice", "CUS:Customer", "CUS:EmailAddress", "INV:LName",
                "INV:FName", "INV:REBILL", "CUS:CustomerNo"};
    d.formats = invoice_formats();
    d.tax = {.tax = "INV:TAX", .gst = "INV:GST", .otherwise = {"Labor", 38, "{money}", "INV:LABOR", Align::Right},
             .state_tax = true, .otherwise_alone = true};
    d.tab_entry = "InvoiceTabChoice";
    d.query_family = "Brw:Invoice";
    d.query = {{"UPPER(INV:InvoiceNo)", "Invoice #"}, {"UPPER(INV:POnumber)", "Purchase Order #"},
               {"UPPER(INV:CustomerNo)", "Customer #"}, {"UPPER(INV:LName)", "Last Name"},
               {"UPPER(INV:FName)", "First Name"},     {"UPPER(INV:Company)", "Company"},
               {"UPPER(INV:Date)", "Date"},            {"UPPER(INV:SalesmanNo)", "Sales ID"}};
    // Appended between the fixed entries and Amount Paid, so the ship-to fields appear before that
    // last choice in the query list.
    for (auto& q : ship_to_query(data::kInvoiceKind, "Shipping Postal Code")) d.query.push_back(q);
    d.query.push_back({"INV:AmountPaid", "Amount Paid"});
    d.buttons = {{"?INSERT"},       {"?CHANGE"},     {"?DELETE"},     {"?COPYBUTTON"}, {"?QUERY"},
                 {"?VOIDBUTTON"},   {"?PAYMENTBUTTON"}, {"?SHIPPINGSTATUSBUTTON"}, {"?MEMOBUTTON"},
                 {"?PRINTBUTTON"},  {"?EMAILBUTTON"}, {"?CLOSE"},      {"?HELPBUTTON"}};
    d.popup = {"?COPYBUTTON", "?VOIDBUTTON", "?PAYMENTBUTTON", "?SHIPPINGSTATUSBUTTON", "?MEMOBUTTON", "?EMAILBUTTON",
               "?PRINTBUTTON"};
    // The two groups head the fields that follow them. The name "?GROUP2" is used again below for
    // d.totals_group, so both must change together.
    d.info = {info_group("?GROUP2", "Totals"), info_field("Cost", "?TOT:COD", "{money}"),
              info_field("Price", "?TOT:RETAIL", "{money}"), info_field("SubTotal", "?TOT:DISCOUNT", "{money}"),
              info_field("", "?TOT:SHIPPING", "{money}").prompt_named("?STRING5"),
              info_field("State Tax", "?TOT:TAX", "{tax}").prompt_named("?TAX"),
              info_field("County Tax", "?TOT:COUNTYTAX", "{tax}"), info_field("City Tax", "?TOT:CITYTAX", "{tax}"),
              info_field("Labor", "?TOT:LABOR", "{money}"), info_field("Total", "?TOT:TOTALDUE", "{money}"),
              info_group("?GROUP1", "Information"), info_name("?CUSTOMERNAME"),
              info_balance("Invoice Balance", "?INV:AMOUNTOWED"),
              info_field("Total # Invoices", "?TOT:TOTALITEMS", "@n12"),
              info_field("Shipping Date", "?INV:SHIPPINGDATE", "{date}"),
              info_field("Sales ID #", "?INV:SALESMANNO"),
              info_text("?LEGEND", "Notes: P-Printed  E-Emailed  R-Recurring  Q-Quote")};
    // The box names the company on the name tabs and the customer on the company tabs.
    d.box_name = {"INV:Customer", "INV:Company", {7, 8}, {9, 10}};
    d.exchanged_name = "CUS:Customer";
    d.totals_group = "?GROUP2";
    // A quote is not voided or paid; nor is an invoice that owes the customer.
    d.rules = {.off_when_void = {"?MEMOBUTTON", "?VOIDBUTTON", "?PAYMENTBUTTON", "?EMAILBUTTON"},
               .closed = [] { return INV.Quotes != 0 || INV.AmountOwed < 0; },
               .trackable = [] { return rt::CLIP(INV.SHIPPINGMETHOD).rfind("USPS", 0) == 0; }};
    d.help_topic = "idh_brwinvoices.htm";
    // The closing pair repeats the opening and selection numbers; a change to one of them has to
    // be made in both places.
    d.events = {.opening = 4095, .selection = 1040, .closing = {4095, 1040}};
    d.calls = {.memo = "WIN:INVOICEMEMO", .payments = "BRW:INVOICEFINANCEHISTORY", .tracking = tracking_request};
    // A pointer to a member: it says which global flag belongs to invoices without reading its
    // value while the declaration is built.
    d.new_document = &data::GlobalVars::NEWINVOICE;
    // RemoveDocument depends on this: it asks about the stock but not whether the invoice should
    // be deleted at all.
    d.form_confirms_delete = true;
    return d;
}

// Adds to the document list what is particular to invoices. Most overrides do their own small part
// and leave the rest to DocumentBrowse; voiding and deleting go to the invoice postings, and both
// report through tell_kept when a payment was kept.
class InvoiceBrowse : public DocumentBrowse {
public:
    InvoiceBrowse() : DocumentBrowse(built_once<DocumentList, invoice_declaration>()) {}

protected:
    // Without a tax system the Shipping column and caption stay unheaded.
    std::string ShippingWord() const override {
        // The empty result is a signal as well as a heading: OnShow checks for it and then leaves
        // the shipping date prompt as it is.
        return tax_system() == data::TaxSystem::Other ? std::string() : DocumentBrowse::ShippingWord();
    }

    // The recurring tab shares the quotes tab's place but lists as the invoice-number tab.
    ListFormatSpec KindFormat(size_t pair) const override {
        // Tabs 13 and 14 both belong to pair 6. On tab 14 the index becomes 0, the invoice number
        // layout; on tab 13 it stays 6, the quote layout; other pairs keep their own index.
        return list().formats[pair == 6 && CurrentTab() == 14 ? 0 : pair];
    }

    void SetRowColors(abc::BrowseClass& brw) override {
        DocumentBrowse::SetRowColors(brw);
        // The column is only 8 wide, so the cycle's name is cut to one character, for example
        // "Monthly" to "M". Done after the base call so that this value is the last one written to
        // the cell.
        brw.SetCell(FieldNumber("INV:DISPLAYREBILLCYCLE"), recurring_initial(INV.DISPLAYREBILLCYCLE));
    }

    void OnShow() override {
        auto& w = win();
        // No twin for the quotes and recurring tabs: both stay shown.
        w.unhide("?TAB13");
        w.unhide("?TAB14");
        // These two tabs are declared with Step::None and have no search to type into, so their
        // entry fields are hidden.
        for (const char* c : {"?SQUOTES", "?SRECURRING"}) w.hide(c);
        DocumentBrowse::OnShow();
        // The word comes from ShippingWord, so the prompt follows the same wording as the column:
        // "Freight" would give "Freight Date".
        if (const std::string word = ShippingWord(); !word.empty()) w.set_text("?INV:SHIPPINGDATE:PROMPT", word + " Date");
    }

    Level TakeEvent() override {
        auto& w = win();
        // The quotes and recurring tabs have no twin to turn to.
        if (w.event() == rt::Event::AlertKey && w.keycode() == rt::Key::MouseRight &&
            (CurrentTab() == 13 || CurrentTab() == 14) && (w.field() == 0 || !w.alerted(rt::Key::MouseRight, w.field()))) {
            // On a pair, a right click turns to the reverse sort. Here it only sets the layout
            // again and returns before the base class sees the event. A control that has claimed
            // the right button for itself is left out by the condition above.
            SetListFormat();
            return Level::Notify;
        }
        return DocumentBrowse::TakeEvent();
    }

    // Answers for the current row, so INV must hold the selected invoice when it is asked.
    bool MayVoid() override { return !INV.Quotes; }
    void PostVoid() override {
        // Copied before the posting runs, so the message names the right customer whatever happens
        // to the INV buffer meanwhile.
        const std::string customer = rt::CLIP(INV.CustomerNo);
        double kept = 0;
        // The void is dated today and carries the invoice's own sales ID. The posting reports
        // through kept how much payment was retained; the message follows only when the posting
        // went through.
        if (went_through(void_invoice(INV.InvoiceNo, rt::TODAY(), rt::CLIP(INV.SalesmanNo), &kept))) tell_kept(kept, customer);
    }

    // The form has confirmed; an invoice's stock comes back only when the clerk says so.
    bool RemoveDocument() override {
        // The tests stop at the first that holds: a quote or an already voided invoice yields true
        // without a question, and only a live invoice brings up the box, whose answer then
        // decides.
        const bool return_stock =
            INV.Quotes || INV.VoidInvoice || yes_to("Do you wish to return the Invoice Items back to Inventory?");
        // Saved first, because the invoice may no longer be in the buffer once it has been
        // deleted.
        const std::string customer = rt::CLIP(INV.CustomerNo);
        double kept = 0;
        // The result goes back to the frame, so a refused deletion is not taken for a completed
        // one and no credit message appears for it.
        const bool done = went_through(delete_invoice(INV.InvoiceNo, return_stock, &kept));
        if (done) tell_kept(kept, customer);
        return done;
    }

    // A payment received stays on the books: the clerk learns where it went.
    static void tell_kept(double kept, const std::string& customer) {
        // An empty text means there is nothing to tell, and no box is shown.
        const std::string text = kept_credit_message(kept, customer);
        if (!text.empty()) rt::MESSAGE(text, "Excuse me...", rt::Icon::Asterisk);
    }

    // With a cash drawer Print opens it and prints the receipt only.
    void Print() override {
        // Without a cash drawer the ordinary document printing applies, and nothing below is
        // reached.
        if (!SET.USECASHDRAWER) {
            DocumentBrowse::Print();
            return;
        }
        // Brings the selected row into INV first; otherwise the number passed on could belong to
        // another invoice.
        Update();
        // The receipt takes its invoice from this global, so it must be set before StartReceipt.
        GLO.INVOICENO = INV.InvoiceNo;
        std::string message;
        // A drawer that does not open only brings up the device's message. The receipt is started
        // in either case, so the sale still gets its paper.
        if (tables::devices::open_cash_drawer(SET.ESCCASH1, SET.ESCCASH2, SET.ESCCASH3, rt::CLIP(SET.CASHPORT),
                                              message) != Device::Ok)
            rt::MESSAGE(message, "Excuse me...", rt::Icon::Exclamation);
        StartReceipt();
    }
    // The invoice and its customer are tagged for the labels that follow the document.
    void BeforeDocument() override {
        // The customer is tagged by its number as text, with trailing spaces removed, and the
        // invoice by its numeric key. They go into two separate tag sets, which is why two
        // different calls are used.
        SETTAGPOS_(tags::TagPosCustomers, rt::CLIP(CUS.CustomerNo));
        SETTAG_(tags::TagInvoices, INV.InvoiceNo);
    }
};

// The name is taken from the invoice kind rather than written out again, so the registered name
// and the one used by the kind cannot drift apart.
const bool registered =
    rt::register_procedure({data::kInvoiceKind.procedures.browse, "Invoices", "Invoices...", BRW_INVOICE});


// Passes a function that returns the browse part of the same built declaration the window uses, so
// the rights are listed from the spec that is really in force.
const bool rights_listed =
    list_rights_windows({[]() -> const BrowseSpec& { return built_once<DocumentList, invoice_declaration>().browse; }});
}  // namespace

// Kept as a local static so that it is ready on first use, even when another file asks during
// start-up, and the reference stays valid until the program ends.
const DocumentRows& invoice_rows() {
    static const DocumentRows rows{data::kInvoiceKind, "VoidInvoice", "AmountOwed", "SET:REDLINEINVOICE"};
    return rows;
}

// Compares the whole name, with trailing spaces removed and case respected, so "Semi-Annual" gives
// "S" and is not mistaken for "Annual". The nine results are all different, with "2" and "3" for
// the two cycles counted in weeks.
std::string recurring_initial(const std::string& cycle) {
    static const std::pair<const char*, const char*> letters[] = {
        {"Daily", "D"},     {"Weekly", "W"},      {"2 Weeks", "2"},     {"3 Weeks", "3"},     {"Monthly", "M"},
        {"Quarterly", "Q"}, {"Semi-Annual", "S"}, {"Annual", "A"},      {"Bi-Annual", "B"}};
    std::string c = rt::CLIP(cycle);
    for (auto [name, letter] : letters)
        if (c == name) return letter;
    // A blank or unknown cycle gives one space, so the cell looks empty for invoices that do not
    // recur.
    return " ";
}

}  // namespace tables::sales

// The window object lives only for this call; each opening starts with fresh state but shares the
// declaration.
void BRW_INVOICE() {
    tables::sales::InvoiceBrowse b;
    b.Execute();
}

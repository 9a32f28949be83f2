// Listings of sales documents by number: paid and payment-type invoices, quotes, voided
// documents, referer sales and credit memos.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/strings.h"
#include "reports/salesreports/sales_columns.h"
#include "reports/salesreports/sales_listings.h"

namespace reports {

using namespace listing;

namespace {

using namespace sales;

// Both end dates are included. The parentheses keep the range together when a member appends its
// own conditions.
const char* const kInRange = "(Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate)";

// A number column for listings that mark some of their documents. The value is computed as text,
// because a mark may stand before the number, and the picture leaves ten characters for both.
// Listings without marks use document_number instead.
Column invoice_number(const char* caption, Compute value) {
    return {.caption = caption, .width = 800, .cell = {.value = std::move(value), .picture = "@s10"}};
}

// Paid in full: paid within the dates, not a quote, nothing owed, not voided.
Listing paid() {
    Listing l = invoices("Prn:InvoiceListingPaidInvoiceNo", "Paid In Full Invoice Listing",
                         "Printing Invoices Paid by Invoice #", "INV:InvoiceNo_Key");
    // The range tests the date of payment, not the invoice date: an invoice dated in January and
    // paid in March belongs to the March run. Owing less than nothing counts as paid, so overpaid
    // invoices are listed too.
    l.clause = "(Inv:DatePaid>=Glo:StartDate and Inv:DatePaid<=Glo:EndDate) and INV:Quotes=0 and INV:AmountOwed<=0 and "
               "Inv:VoidInvoice=0";
    l.columns = invoice_columns(document_number("Invoice #", "INV:InvoiceNo", 800), true);
    l.row = county_into_gst;
    return l;
}

// By payment terms: the voided invoices of the dates in invoice-number order, a group per run
// of equal terms with its own totals.
Listing payment_type() {
    // Groups follow the invoice order, so the same terms can head several groups: invoices with
    // terms A, B, A in number order give three groups, not two. Sorting by terms would need
    // another key.
    Listing l = invoices("Prn:InvoiceListingPaymentType", "Voided Invoices by Payment Type",
                         "Printing Invoice List by Payment Type", "INV:InvoiceNo_Key");
    // The title says what is listed: the voided invoices, or a browse's selection.
    l.title_of = [] { return std::string(query_given() ? "Invoices by Payment Type" : "Voided Invoices by Payment Type"); };
    l.clause = std::string(kInRange) + " and Inv:VoidInvoice=1";
    // Voided quotes pass the clause as well, so the number carries a mark that the legend
    // explains.
    l.columns = invoice_columns(invoice_number("Invoice #", [] { return Value(quote_marked()); }), true);
    // The group footers total every tax column the page shows.
    for (Column& c : l.columns) c.in_groups = {};
    // A new group starts when the terms change from one row to the next. The label shows at most
    // eight characters of them.
    l.groups = {{.field = "INV:PAYMENTTERMS", .header = "Payment Terms:", .label_picture = "@s8",
                 .footer = "Payment Term Totals:"}};
    l.legend = "\u00B9Quote";
    l.legend_in_totals = true;
    l.row = county_into_gst;
    return l;
}

// The quotes of the dates, voided ones marked; the browse's query plays no part.
Listing quotes(bool shortened) {
    // The full and the short listing share the filter, the marks and the legend; they differ in
    // procedure, title and columns.
    Listing l = shortened ? invoices("Prn:InvoiceQuoteListingShortInvoiceNo", "Invoice Quote Short Listing",
                                     "Printing Invoice Quotes by Invoice #", "INV:InvoiceNo_Key")
                          : invoices("Prn:InvoiceQuoteListingInvoiceNo", "Invoice Quote Listing",
                                     "Printing Invoice Quotes by Invoice #", "INV:InvoiceNo_Key");
    l.filter = FilterKind::Fixed;
    // Goes with the fixed filter: a browse's query is not used here, so having one is no reason to
    // skip the prompt.
    l.prompt_unless_query = false;
    l.clause = std::string(kInRange) + " and Inv:Quotes=1";
    // Every row is a quote, so the mark that means a quote elsewhere is free to mean void here, as
    // the legend below says. The lambda reads INV for each row, not when the column is built.
    Column number = invoice_number("Quote #", [] { return Value(numbered(INV.VoidInvoice ? kQuoteMark : "", INV.InvoiceNo)); });
    l.columns = invoice_columns(number, !shortened);
    if (shortened) {
        // Shows the company when the customer name is blank after clipping, so a quote made out to
        // a company alone still has a name on its row.
        Column name{.caption = "Customer", .width = 2800, .cell = {.value = [] {
                        const std::string customer = rt::CLIP(INV.Customer);
                        return Value(customer.empty() ? rt::CLIP(INV.Company) : customer);
                    }, .picture = "@s40"}};
        // Makes the name the third column. The short column set must therefore hold at least two
        // columns already.
        l.columns.insert(l.columns.begin() + 2, name);
    }
    l.legend = "\u00B9Void";
    l.legend_in_totals = true;
    l.row = county_into_gst;
    return l;
}

// Voided documents of the dates with their sales representative (blank when none on file).
Listing voided(const char* procedure, const char* title, const char* progress, const char* word, const char* file,
               const char* key, const char* clause, bool landscape) {
    // Sets up what the three voided listings have in common, starting from an empty Listing. The
    // caller still has to add the lookup and the columns, since these name fields of its own file.
    Listing l;
    l.procedure = procedure;
    l.title = title;
    l.progress = progress;
    l.file_word = word;
    // SALESMAN is opened beside the document file because the representative's name is looked up
    // there for each row.
    l.files = {file, "SALESMAN"};
    l.primary = file;
    l.key = key;
    l.filter = FilterKind::Fixed;
    l.clause = clause;
    l.prompt = Prompt::DateRange;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.landscape = landscape;
    l.totals = true;
    l.cancel_prints_made = false;
    return l;
}
// The name comes from the SALESMAN record, not from the document, so a listing with this column
// also needs the lookup that primes SAL.SalesNo from its own row.
Column representative() { return text("Sales Representive", "SAL:Salesman", 2800, "@s40"); }

// The clause does not leave out quotes, so voided quotes appear among the invoices and are marked.
Listing voided_invoices() {
    Listing l = voided("Prn:InvoiceVoidListing", "Voided Invoices Listing", "Printing List of Voided Invoices", "Invoice",
                       "INVOICE", "INV:InvoiceNo_Key", "(Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate) and Inv:VoidInvoice=1",
                       false);
    // Copies the row's representative number into the key field, by which the lookup then finds
    // the SALESMAN record.
    l.lookups = {{.file = "SALESMAN", .key = "SAL:SalesmanNo_Key", .prime = [] { SAL.SalesNo = INV.SalesmanNo; }}};
    l.columns = {invoice_number("Invoice #", [] { return Value(quote_marked()); }), text("Cust #", "INV:CustomerNo", 900),
                 text("Date", "INV:Date", 850, kDate), text("Date Voided", "INV:VOIDDATE", 1000, kDate), representative(),
                 money("Total", "INV:TOTALDUE", 1100, kMoney)};
    l.legend = "\u00B9Quote";
    l.legend_in_footer = true;
    return l;
}

// Credit memos have no quotes among them, so the number is plain and there is no legend.
Listing voided_credit_memos() {
    Listing l = voided("Prn:CreditMemoNoVoidListing", "Voided Credit Memos Listing", "Printing Credit Memo Void List",
                       "Credit", "CREDIT", "CRE:CreditMemoNo_Key",
                       "Cre:Date>=Glo:StartDate and Cre:Date<=Glo:EndDate and CRE:VoidCreditMemo=1", true);
    l.lookups = {{.file = "SALESMAN", .key = "SAL:SalesmanNo_Key", .prime = [] { SAL.SalesNo = CRE.SalesmanNo; }}};
    Column number = document_number("CM #", "CRE:CreditMemoNo", 800);
    l.columns = {number, text("Cust #", "CRE:CustomerNo", 900), text("Date", "CRE:Date", 850, kDate),
                 text("Void Date", "CRE:VOIDDATE", 1000, kDate), representative(), money("Total", "CRE:TotalDue", 1100)};
    return l;
}

// Differs from the other two voided listings in naming the vendor instead of giving a customer
// number.
Listing voided_purchase_orders() {
    Listing l = voided("Prn:PurOrderVoidListing", "Purchase Orders Voided Listing", "Printing List of Voided Purchase Orders",
                       "PurOrder", "PURORDER", "PUR:POrderNo_Key",
                       "(Pur:Date>=Glo:StartDate and Pur:Date<=Glo:EndDate) and Pur:VoidPurchaseOrder=1", true);
    l.lookups = {{.file = "SALESMAN", .key = "SAL:SalesmanNo_Key", .prime = [] { SAL.SalesNo = PUR.SalesmanNo; }}};
    l.columns = {document_number("PO #", "PUR:POrderNo", 800), text("Date", "PUR:Date", 850, kDate),
                 text("Vendor", "PUR:Vendor", 2800, "@s40"), text("Void Date", "PUR:VOIDDATE", 1000, kDate),
                 representative(), money("Total", "PUR:TOTALDUE", 1100)};
    return l;
}

// Each referer's documents of the dates, its name over its own column captions. Quotes and
// voided documents are marked and are not sales: they stay out of the totals.
Listing referer_sales() {
    // Built from an empty Listing, since the rows come from INVOICE but the grouping and the
    // filtering of rows depend on a second file, REFERER.
    Listing l;
    l.procedure = "Prn:ReferListingTotalSale";
    l.title = "Referer Listing - Total Sales";
    l.progress = "Printing Referer Totals Sales List";
    l.file_word = "Referer";
    l.files = {"INVOICE", "REFERER"};
    l.primary = "INVOICE";
    // The groups rely on this order: rows of one referer must follow each other, or its name and
    // captions would be printed again at each change.
    l.key = "INV:RefererName_Key";
    l.filter = FilterKind::Fixed;
    // Quotes and voided documents are let through on purpose; they are kept out of the totals by
    // sum_when, not by this clause.
    l.clause = "Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate";
    l.prompt = Prompt::DateRange;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.landscape = true;
    l.totals = true;
    l.cancel_prints_made = false;
    // Looks up the referer by the invoice's short name. The group label, print_when and sum_when
    // all read the REF record that this leaves.
    l.lookups = {{.file = "REFERER", .key = "REF:ShortNamer_Key", .prime = [] { REF.SHORTNAME = INV.SHORTNAME; }}};
    // The captions are printed under each group's label instead, through .captions in the group
    // below. Turning both on would print them twice.
    l.captions_in_header = false;
    l.groups = {{.field = "INV:SHORTNAME",
                 .label = [] { return Value(rt::CLIP(REF.SHORTNAME) + "  " + rt::CLIP(REF.FULLNAME)); },
                 .captions = true,
                 .sums = false}};
    // Two marks are needed here, one for quotes and one for voids, and the legend must list both.
    Column number = invoice_number("Invoice #", [] { return Value(quote_void_marked()); });
    l.columns = invoice_columns(number, true);
    l.legend = "\u00B9Quote  \u00B2Void - Quotes and voids are not included in totals.";
    l.legend_in_totals = true;
    l.row = zero_voided_invoice;
    // A document whose referer is not on file is neither listed nor counted; a run that lists
    // none is an empty report, without totals.
    l.totals_need_listed_rows = true;
    // Decides which rows are printed; sum_when repeats the same test so that a row left out is not
    // added either.
    l.print_when = [] { return !rt::CLIP(REF.SHORTNAME).empty(); };
    // A sale of 100, a quote of 50 and a voided invoice of 30 for one referer are all listed, but
    // only the 100 is added to the totals.
    l.sum_when = [] { return !rt::CLIP(REF.SHORTNAME).empty() && !INV.VoidInvoice && !INV.Quotes; };
    return l;
}

// The credit memos of the dates that are not voided (or the browse's query alone).
Listing credit_memos() {
    // Starts from the invoice settings, so the file word, the files, the primary file and the
    // clause must all be replaced with those of CREDIT. Leaving one out would mix the two files.
    Listing l = invoices("Prn:CreditMemoNoListing", "Credit Memo Listing", "Printing Credit Memo List", "CRE:CreditMemoNo_Key");
    l.file_word = "Credit";
    l.files = {"CREDIT"};
    l.primary = "CREDIT";
    l.clause = "Cre:Date>=Glo:StartDate and Cre:Date<=Glo:EndDate and ~CRE:VoidCreditMemo";
    Column number = document_number("CM #", "CRE:CreditMemoNo", 800);
    // Made as a text column, so it is set to the right by hand to line up with the amounts beside
    // it.
    Column disc = text("Disc", "CRE:CUSTOMERDISCOUNT", 500, "@n8.2");
    disc.right = true;
    l.columns = {number, text("Cust #", "CRE:CustomerNo", 650), text("Date", "CRE:Date", 800, kDate), disc,
                 money("Cost", "CRE:COST", 750), money("Price", "CRE:TOTALDISCOUNT", 800), money("Labor", "CRE:LABOR", 700),
                 money("Shipping", "CRE:SHIPPING", 700)};
    // The tax columns are added after the fixed ones and before the total, so that the total stays
    // last however many there are.
    for (Column& c : tax_columns("CRE", false)) l.columns.push_back(c);
    l.columns.push_back(money("Total", "CRE:TotalDue", 850));
    l.row = credit_county_into_gst;
    return l;
}

// The procedure names here are in mixed case while the callers below ask in capitals, so the
// search must ignore case. A new listing needs an entry here, a PRN_ function and a line in the
// registration table.
std::vector<Listing> make_members() {
    return {paid(),
            payment_type(),
            quotes(false),
            quotes(true),
            voided_invoices(),
            voided_credit_memos(),
            voided_purchase_orders(),
            referer_sales(),
            credit_memos()};
}

// The name must belong to a member, because the pointer found is used without a test.
void run_member(const char* name) { listing::run(*sales_listing(name)); }

}  // namespace

// The table is built on the first call and kept until the program ends, so pointers into it stay
// valid. It must not be changed afterwards.
const std::vector<Listing>& document_listings() {
    static const std::vector<Listing> members = make_members();
    return members;
}

// Looks in this table first and then in the shipping listings, so a name found in both gives the
// one from here. A name in neither gives whatever the second search returns.
const Listing* sales_listing(const std::string& name) {
    if (const Listing* l = sales::member(document_listings(), name)) return l;
    return sales::member(shipping_listings(), name);
}

// The entry points take no arguments, as the registration table stores them as plain functions.
// Each one passes the name it is registered under.
void PRN_INVOICELISTINGPAIDINVOICENO() { run_member("PRN:INVOICELISTINGPAIDINVOICENO"); }
void PRN_INVOICELISTINGPAYMENTTYPE() { run_member("PRN:INVOICELISTINGPAYMENTTYPE"); }
void PRN_INVOICEQUOTELISTINGINVOICENO() { run_member("PRN:INVOICEQUOTELISTINGINVOICENO"); }
void PRN_INVOICEQUOTELISTINGSHORTINVOICENO() { run_member("PRN:INVOICEQUOTELISTINGSHORTINVOICENO"); }
void PRN_INVOICEVOIDLISTING() { run_member("PRN:INVOICEVOIDLISTING"); }
void PRN_CREDITMEMONOVOIDLISTING() { run_member("PRN:CREDITMEMONOVOIDLISTING"); }
void PRN_PURORDERVOIDLISTING() { run_member("PRN:PURORDERVOIDLISTING"); }
void PRN_REFERLISTINGTOTALSALE() { run_member("PRN:REFERLISTINGTOTALSALE"); }
void PRN_CREDITMEMONOLISTING() { run_member("PRN:CREDITMEMONOLISTING"); }

namespace {
// The flag exists only so that its initializer runs at program start and registers the listings.
// Only names, captions and functions are handed over; the table itself is built when first asked
// for.
const bool registered = [] {
    sales::register_members({{"PRN:INVOICELISTINGPAIDINVOICENO", "Paid Invoices by Invoice #", PRN_INVOICELISTINGPAIDINVOICENO},
                                                  {"PRN:INVOICELISTINGPAYMENTTYPE", "Voided Invoices by Payment Type", PRN_INVOICELISTINGPAYMENTTYPE},
                                                  {"PRN:INVOICEQUOTELISTINGINVOICENO", "Quotes by Quote #", PRN_INVOICEQUOTELISTINGINVOICENO},
                                                  {"PRN:INVOICEQUOTELISTINGSHORTINVOICENO", "Quotes, Short Listing", PRN_INVOICEQUOTELISTINGSHORTINVOICENO},
                                                  {"PRN:INVOICEVOIDLISTING", "Voided Invoices", PRN_INVOICEVOIDLISTING},
                                                  {"PRN:CREDITMEMONOVOIDLISTING", "Voided Credit Memos", PRN_CREDITMEMONOVOIDLISTING},
                                                  {"PRN:PURORDERVOIDLISTING", "Voided Purchase Orders", PRN_PURORDERVOIDLISTING},
                                                  {"PRN:REFERLISTINGTOTALSALE", "Referer Sales Totals", PRN_REFERLISTINGTOTALSALE},
                                                  {"PRN:CREDITMEMONOLISTING", "Credit Memos by Credit Memo #", PRN_CREDITMEMONOLISTING}});
    return true;
}();
}  // namespace

}  // namespace reports

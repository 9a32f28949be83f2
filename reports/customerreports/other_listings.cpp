/*
 * Declares six simple listings as data and leaves the reading, filtering and printing to the
 * listing engine. A local table is built once, on first use, and each exported procedure finds its
 * entry there by name and hands it to run(). The cells and hooks are small functions that read the
 * global record buffers and settings when they are called, so one stored declaration serves every
 * run. Registration at program start stores only names and function pointers.
 */
#include "reports/customerreports/other_listings.h"

#include "reports/customerreports/declare.h"

#include <cstdio>
#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"

namespace reports {

using namespace listing;
using declare::cut;
using declare::f;

namespace {

// Captures the caller's object by reference, so the cell shows what the global holds when the cell
// is evaluated, not when the table was built. The argument must therefore outlive the table: pass
// a GLO field, never a temporary or a local.
template <class T> Cell glo(const T& text) {
    return Cell{.value = [&text] { return Value(rt::CLIP(std::string(text))); }};
}

// Fills what the declarations here share and leaves the rest at the defaults. The files list is
// taken from l.primary because the parameter has already been moved from by then. A listing that
// needs more files replaces the list afterwards, and the primary file stays as set here.
Listing base(std::string procedure, std::string title, std::string progress, std::string file_word, std::string primary,
             std::string key) {
    Listing l;
    l.procedure = std::move(procedure);
    l.title = std::move(title);
    l.progress = std::move(progress);
    l.file_word = std::move(file_word);
    l.primary = std::move(primary);
    l.files = {l.primary};
    l.key = std::move(key);
    return l;
}

// True only for United States taxes without the graduated tax. The value, caption and visibility
// of the county column and the visibility of the city column all ask this one test, so they change
// together.
bool us_itemised() {
    return data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::UnitedStates && !SET.GRADUATEDTAX;
}
// Caption for the INV:TAX column, worked out on call so that a changed tax setting shows without
// rebuilding the table. Under the Canadian GST and PST system it gives "PST", because the next
// column then carries the GST. An unlisted tax system reads "State Tax".
std::string tax_caption() {
    switch (data::tax_system(SET.DISPLAYTAXTYPE)) {
    case data::TaxSystem::CanadianGstPst: return "PST";
    case data::TaxSystem::CanadianHst: return "HST";
    case data::TaxSystem::European: return "VAT";
    case data::TaxSystem::International:
    case data::TaxSystem::Australia: return "GST";
    case data::TaxSystem::UnitedStates: return SET.GRADUATEDTAX ? "Tax" : "State Tax";
    default: return "State Tax";
    }
}

// The invoices of the tagged customers; `paid_in_full` keeps those with nothing owed.
Listing invoices_of_tagged(bool paid_in_full) {
    // The procedure name passed to base() in both branches is replaced just below; titles and
    // progress texts are what differ here.
    Listing l = paid_in_full ? base("InvoiceListingwithTaxes", "Customer Paid In Full Invoice Listing",
                                    "Printing Customers Paid In Full Invoice List", "TagFilePos_", "INVOICE", "INV:Customer_Key")
                             : base("InvoiceListingwithTaxes", "Customer Invoice Listing", "Printing Customers Invoice List",
                                    "TagFilePos_", "INVOICE", "INV:Customer_Key");
    l.procedure = paid_in_full ? "Prn:CustomerInvoiceNoPaidInFullListing" : "Prn:CustomerInvoiceNoListing";
    // Replaces the one-file list from base(); the rows still come from INVOICE, the primary file.
    l.files = {"CUSTOMER", "INVOICE"};
    l.landscape = true;
    l.prompt = Prompt::DateRange;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.filter = FilterKind::Tagged;
    l.tag_list = tags::TagPosCustomers;
    // The tags mark customers while the rows are invoices, so the invoice's own customer number is
    // what is matched against the tag list.
    l.tag_position = "INV:CustomerNo";
    l.clears_tags = true;
    // Both ends of the period count. Void invoices and numbers of zero or below are left out, but
    // quotes are not, which is why the full listing marks them.
    l.clause = "(Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate) and Inv:InvoiceNo>0 and ~Inv:VoidInvoice";
    // Explains the asterisk that only the full listing puts before an invoice number; the
    // paid-in-full one prints the plain field.
    if (!paid_in_full) l.legend = "*Quote";
    const Look hidden{.shown = false};
    Cell number = paid_in_full ? f("INV:InvoiceNo", "@n08")
                               : Cell{.value = [] {
                                          // Quote 1234 gives "*00001234" and invoice 1234 gives
                                          // "00001234". A 32-bit int needs at most 11 characters
                                          // here, so 16 bytes are enough.
                                          char b[16];
                                          std::snprintf(b, sizeof b, "%08d", int(INV.InvoiceNo));
                                          return Value(std::string(INV.Quotes ? "*" : "") + b);
                                      },
                                      .name = "?INVOICESTRINGNO"};
    // With all twelve columns shown the widths add up to 10000. County or GST and City take 800
    // each, so a tax system that hides both leaves 8400, and Canadian GST and PST, which hides
    // only City, leaves 9200. A new column has to fit beside the widest case.
    l.columns = {
        {.caption = "Invoice #", .width = 1000, .cell = number},
        {.caption = "Date", .width = 900, .cell = f("INV:Date", kDate)},
        {.caption = "Disc", .width = 500, .cell = f("INV:CUSTOMERDISCOUNT", "@n6.2")},
        {.caption = "Cost", .width = 900, .cell = f("INV:COST", kMoney), .sum = Sum::Stored},
        {.caption = "Price", .width = 900, .cell = f("INV:RETAIL", kMoney), .sum = Sum::Stored},
        {.caption = "Labor", .width = 800, .cell = f("INV:LABOR", kMoney), .sum = Sum::Stored},
        {.caption = "Shipping", .width = 800, .cell = f("INV:SHIPPING", kMoney), .sum = Sum::Stored},
        {.caption = "Shipping Tax", .width = 800, .cell = f("INV:SHIPPINGTAX", "@n12.4"), .sum = Sum::Stored},
        {.caption = "State Tax", .width = 800, .cell = f("INV:TAX", "@n12.4"), .sum = Sum::Stored, .caption_of = tax_caption},
        // Under the itemised United States taxes this column carries the county tax.
        {.caption = "GST", .width = 800,
         .cell = {.value = [] { return Value(double(us_itemised() ? INV.COUNTYTAX : INV.GST)); }, .picture = "@n12.4", .name = "?INV:GST"},
         .sum = Sum::Stored,
         .shown = [] { return us_itemised() || data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::CanadianGstPst; },
         .caption_of = [] { return std::string(us_itemised() ? "County" : "GST"); }, .in_groups = hidden},
        {.caption = "City Tax", .width = 800, .cell = f("INV:CITYTAX", "@n13.5"), .sum = Sum::Stored, .shown = us_itemised,
         .in_groups = hidden},
        {.caption = "Total", .width = 1000, .cell = f("INV:TOTALDUE", kMoney), .sum = Sum::Stored},
    };
    // The captions are asked for by the customer group below instead, so the two settings belong
    // together.
    l.captions_in_header = false;
    l.groups = {{.field = "INV:CustomerNo",
                 .cells = {f("INV:CustomerNo", {}, "Cust #:"),
                           {.value = [] {
                                // An invoice without a customer name is headed by its company
                                // name.
                                const std::string c = rt::CLIP(INV.Customer);
                                return Value(c.empty() ? rt::CLIP(INV.Company) : c);
                            },
                            .label = "Name:", .label_width = 900, .name = "?CUSTOMERNAME"}},
                 .captions = true, .footer = "Daily Totals:"}};
    // Tested per row in code, apart from the clause above. The amount must be exactly zero: an
    // invoice with a negative balance is left out just like one with money owing.
    if (paid_in_full) l.print_when = [] { return INV.AmountOwed == 0; };
    l.totals = true;
    return l;
}

// Builds the members in table order. Each push_back stores a copy, so a listing must be complete
// before it is pushed; later changes to the local variable do not reach the table.
std::vector<Listing> make_listings() {
    std::vector<Listing> v;

    Listing number = base("Prn:CustomerNoListing", "Customer Listing - Customer #", "Printing Customers by Customer #",
                          "Customer", "CUSTOMER", "CUS:CustomerNo_Key");
    number.filter = FilterKind::Query;
    // Leaves out customer records with a blank number.
    number.clause = "Clip(CUS:CustomerNo)<>''";
    number.columns = {
        {.caption = "Customer #", .width = 1200, .cell = f("CUS:CustomerNo")},
        {.caption = "Customer Address", .width = 2700, .cell = glo(GLO.CUSTOMERCOMPANY),
         .below = {glo(GLO.CUSTOMERADDRESS), glo(GLO.CUSTOMERADDRESS2), glo(GLO.CUSTOMERADDRESS3),
                   glo(GLO.CUSTOMERCITYSTATEANDZIP), glo(GLO.CUSTOMERNAME), f("CUS:PhoneNo", {}, "Phone #:")}},
        {.caption = "Shipping Address", .width = 2700, .cell = glo(GLO.SHIPPINGCOMPANY),
         .below = {glo(GLO.SHIPPINGADDRESS), glo(GLO.SHIPPINGADDRESS2), glo(GLO.SHIPPINGADDRESS3),
                   glo(GLO.SHIPPINGCITYSTATEANDZIP), glo(GLO.SHIPPINGNAME), f("CUS:FAXNO", {}, "Fax #:")}},
        {.caption = "", .width = 900, .cell = f("CUS:CreditLimit", kMoney, "Credit Limit:"),
         .below = {f("CUS:CreditLeft", kMoney, "Available:")}},
    };
    // Overrides the 900 given in the column list. The column is addressed by position, so one
    // inserted before it would shift this setting to the wrong column.
    number.columns[3].width = 1900;
    number.trailer = {Cell{.field = "CUS:COMMENTLIST", .wrap = true}};
    // The address cells above show GLO fields, which nothing else in this declaration sets.
    // WIN_ROUTINE takes no argument, so the selector has to be stored before the call.
    number.row = [] {
        GLO.WINROUTINE = data::WinRoutine::CustomerAddress;
        WIN_ROUTINE();
    };
    // The flag is up from opening to closing. Closing writes 0 rather than the value found at the
    // start, so keep both hooks together.
    number.on_open = [] { GLO.TESTDATA = 1; };
    number.on_close = [] { GLO.TESTDATA = 0; };
    v.push_back(number);

    Listing back = base("Prn:CustomerBackOrderListing", "Customer BackOrder Listing", "Printing Customer BackOrder List",
                        "Description", "DESCRIPTION", "DEC:CustomerNoStockNo_Key");
    back.files = {"CUSTOMER", "DESCRIPTION"};
    back.landscape = true;
    back.prompt = Prompt::DateRange;
    back.range_in_header = true;
    back.run_date = RunDate::None;  // the range alone, at the left
    // The period is applied through this field, unlike in the invoice listings, whose clause
    // compares the dates itself.
    back.date_field = "DEC:Date";
    // The customers tagged in the selection that starts it, whose tags it then clears.
    back.filter = FilterKind::Tagged;
    back.tag_list = tags::TagPosCustomers;
    back.tag_position = "DEC:CustomerNo";
    back.clears_tags = true;
    back.clause = "Dec:BackOrder=1";
    // Copies the line's customer number into the customer key, so that the name and company in the
    // group heading come from the customer of the line in hand.
    back.lookups = {{.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [] { CUS.CustomerNo = DEC.CustomerNo; }}};
    back.captions_in_header = false;
    back.columns = {
        {.caption = "Stock #", .width = 1300, .cell = f("DEC:StockNo", "@s20")},
        {.caption = "Description", .width = 2900, .cell = {.field = "DEC:DESCRIPTION", .wrap = true}},
        {.caption = "Invoice Date", .width = 1000, .cell = f("DEC:Date", kDate)},
        {.caption = "Invoice #", .width = 900, .cell = f("DEC:InvoiceNo", "@n08")},
        {.caption = "Purchase Order #", .width = 1400, .cell = f("DEC:PONUMBER", "@s20")},
        {.caption = "Est Delivery", .width = 1000, .cell = f("DEC:DELIVERYDATE", "@d2")},
        {.caption = "Amount B/O", .width = 1000, .cell = f("DEC:AMOUNTBACKORDERED", kMoney)},
        {.caption = "Package", .width = 800, .cell = f("DEC:PACKAGESIZE", "@s10")},
    };
    // Groups by the line's customer number, in step with the key order. The sums are switched off,
    // and the blank footer goes with the rule that closes each customer.
    back.groups = {{.field = "DEC:CustomerNo",
                    .cells = {f("DEC:CustomerNo", {}, "Cust #:"),
                              {.value = [] { return Value(cut(rt::CLIP(CUS.LName) + " " + rt::CLIP(CUS.FName), 30)); },
                               .label = "Customer Name:", .label_width = 1300, .name = "?CUSTOMERNAME"},
                              f("CUS:Company", {}, "Company:")},
                    .captions = true, .footer = " ", .sums = false, .rule = true}};
    v.push_back(back);

    v.push_back(invoices_of_tagged(false));
    v.push_back(invoices_of_tagged(true));

    Listing ship = base("Prn:ShippingMethodListing", "Shipping Method Listing", "Printing Shipping Method List", "Shipping",
                        "SHIPPING", "SHI:ShippingMethod_Key");
    ship.columns = {{.caption = "Shipping Method", .width = 3000, .cell = f("SHI:SHIPPINGMETHOD", "@s20")}};
    v.push_back(ship);

    Listing ref = base("Prn:RefererListing", "Referer Listing", "Printing Referer List", "Referer", "REFERER",
                       "REF:ShortNamer_Key");
    // The third column has an empty cell, so it adds nothing to the rows; it is there for the
    // count of referers beside the totals label.
    ref.columns = {{.caption = "Name", .width = 1200, .cell = f("REF:SHORTNAME", "@s5")},
                   {.caption = "Long Name", .width = 3500, .cell = f("REF:FULLNAME", "@s30")},
                   {.caption = "", .width = 600, .cell = {}, .sum = Sum::Count, .in_totals = {.picture = "@n3"}}};
    ref.columns[2].cell.name = "?TOTALCATEGORIES";
    ref.totals = true;
    ref.totals_label = "Total Referers:";
    v.push_back(ref);
    return v;
}

const Listing& member(const char* procedure) { return declare::member(other_listings(), procedure); }

}  // namespace

// The local static is built on the first call and lives until the program ends, so references to
// its members stay valid.
const std::vector<Listing>& other_listings() {
    static const std::vector<Listing> members = make_listings();
    return members;
}

// The name passed here must keep matching the procedure name in the declaration, which is written
// in mixed case.
void PRN_CUSTOMERNOLISTING() { run(member("PRN:CUSTOMERNOLISTING")); }
void PRN_CUSTOMERBACKORDERLISTING() { run(member("PRN:CUSTOMERBACKORDERLISTING")); }
void PRN_CUSTOMERINVOICENOLISTING() { run(member("PRN:CUSTOMERINVOICENOLISTING")); }
void PRN_CUSTOMERINVOICENOPAIDINFULLLISTING() { run(member("PRN:CUSTOMERINVOICENOPAIDINFULLLISTING")); }
void PRN_SHIPPINGMETHODLISTING() { run(member("PRN:SHIPPINGMETHODLISTING")); }
void PRN_REFERERLISTING() { run(member("PRN:REFERERLISTING")); }

namespace {
// The constant exists so that the lambda runs during static initialisation. No listing is built at
// that point.
const bool registered = [] {
    rt::register_procedure({"PRN:CUSTOMERNOLISTING", "Reports|Customers", "Customers by Number", PRN_CUSTOMERNOLISTING});
    rt::register_procedure({"PRN:CUSTOMERBACKORDERLISTING", "", "", PRN_CUSTOMERBACKORDERLISTING});
    rt::register_procedure({"PRN:CUSTOMERINVOICENOLISTING", "", "", PRN_CUSTOMERINVOICENOLISTING});
    rt::register_procedure({"PRN:CUSTOMERINVOICENOPAIDINFULLLISTING", "", "", PRN_CUSTOMERINVOICENOPAIDINFULLLISTING});
    rt::register_procedure({"PRN:SHIPPINGMETHODLISTING", "", "", PRN_SHIPPINGMETHODLISTING});
    rt::register_procedure({"PRN:REFERERLISTING", "", "", PRN_REFERERLISTING});
    return true;
}();
}  // namespace

}  // namespace reports

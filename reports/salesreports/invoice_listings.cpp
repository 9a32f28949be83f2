#include "reports/salesreports/invoice_listings.h"

#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"

namespace reports {

using namespace listing;

namespace {

data::TaxSystem tax() { return data::tax_system(SET.DISPLAYTAXTYPE); }
bool graduated() { return SET.GRADUATEDTAX != 0; }
// County and city columns beside the state tax (the US system without graduated tax).
bool county_city() { return data::tax_info(tax()).county_city && !graduated(); }
std::string tax_caption() {
    if (tax() == data::TaxSystem::UnitedStates && graduated()) return "Tax";
    return std::string(data::tax_info(tax()).tax_caption);
}
// The second tax column: GST beside PST, or the county tax.
bool second_tax() { return data::tax_info(tax()).gst || county_city(); }
std::string second_caption() { return data::tax_info(tax()).gst ? "GST" : "County"; }

// The county tax goes through the second tax column: copied in this run's buffer, never written.
void county_into_gst() {
    if (data::tax_info(tax()).county_city) INV.GST = INV.COUNTYTAX;
}

// The document number as printed: the mark, then eight digits at least.
std::string numbered(const char* mark) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%08lld", static_cast<long long>(INV.InvoiceNo));
    return std::string(mark) + digits;
}
const char* const kQuote = "\u00B9";
const char* const kVoid = "\u00B2";

Column text(const char* caption, const char* field, int width, std::string picture = {}) {
    return {.caption = caption, .width = width, .cell = {.field = field, .picture = std::move(picture)}};
}
Column money(const char* caption, const char* field, int width, std::string picture = kMoney) {
    return {.caption = caption, .width = width, .cell = {.field = field, .picture = std::move(picture)}, .sum = Sum::Stored,
            .right = true};
}

// The tax columns: the first tax under the tax system's caption, the second (GST or county)
// and the city tax where the system charges them. `always` shows the first tax under any system.
std::vector<Column> tax_columns(bool always) {
    Column state = money("State Tax", "INV:TAX", 850, kMoney4);
    state.caption_of = tax_caption;
    if (!always) state.shown = [] { return tax() != data::TaxSystem::Other; };
    Column second = money("GST", "INV:GST", 850, kMoney4);
    second.caption_of = second_caption;
    second.shown = second_tax;
    // Under the US system the day's county and city sums stay off the daily line.
    second.in_groups.when = [] { return !county_city(); };
    Column city = money("City Tax", "INV:CITYTAX", 800, kMoney4);
    city.shown = county_city;
    city.in_groups.shown = false;
    return {state, second, city};
}
Column shipping_tax(bool always) {
    Column c = money("Shipping Tax", "INV:SHIPPINGTAX", 800, kMoney4);
    if (!always) c.shown = [] { return SET.TAXSHIPPING != 0; };
    return c;
}

Listing invoices(std::string procedure, std::string title, std::string progress, std::string key) {
    Listing l;
    l.procedure = std::move(procedure);
    l.title = std::move(title);
    l.progress = std::move(progress);
    l.file_word = "Invoice";
    l.files = {"INVOICE"};
    l.primary = "INVOICE";
    l.key = std::move(key);
    l.filter = FilterKind::Query;
    l.prompt = Prompt::DateRange;
    l.prompt_unless_query = true;
    l.range_in_header = true;
    l.landscape = true;
    l.totals = true;
    return l;
}

// With or without tax: by date, a group per day with its "Daily Totals:".
Listing by_date(bool with_tax) {
    Listing l = with_tax ? invoices("Prn:InvoiceListingWithTax", "Invoice Listing with Taxes", "Printing Invoices List",
                                    "INV:Date_Key")
                         : invoices("Prn:InvoiceListingWithOutTax", "Invoice Listing without Taxes",
                                    "Printing Invoice List Without Taxes", "INV:Date_Key");
    // "With tax" is a positive GST under the GST/PST system, a positive first tax elsewhere.
    l.clause_of = [with_tax] {
        const std::string amount = data::tax_info(tax()).gst ? "Inv:GST" : "Inv:Tax";
        return amount + (with_tax ? ">0" : "=0") +
               " and Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate and ~Inv:VoidInvoice and ~Inv:Quotes";
    };
    l.groups = {{.field = "INV:Date", .label_picture = kDate, .footer = "Daily Totals:"}};
    if (with_tax) {
        Column number = text("Date/", "INV:InvoiceNo", 750, "@n08");
        number.caption2 = "Invoice #";
        l.columns = {number, text("Cust #", "INV:CustomerNo", 700), text("Disc", "INV:CUSTOMERDISCOUNT", 550, "@n8.2"),
                     money("Cost", "INV:COST", 850), money("Price", "INV:RETAIL", 850),
                     money("Tot Disc", "INV:TOTALDISCOUNT", 800), money("Labor", "INV:LABOR", 750),
                     money("Shipping", "INV:SHIPPING", 750), shipping_tax(true)};
        for (Column& c : tax_columns(true)) l.columns.push_back(c);
        l.columns.push_back(money("Total", "INV:TOTALDUE", 890));
        l.row = county_into_gst;
        l.uses = {"COUNTYTAX", "GST"};
    } else {
        l.columns = {text("Invoice #", "INV:InvoiceNo", 900, "@n08b"), text("Cust #", "INV:CustomerNo", 900),
                     text("Order #", "INV:POnumber", 1600), text("Disc", "INV:CUSTOMERDISCOUNT", 650, "@n8.2"),
                     money("Cost", "INV:COST", 1000), money("Price", "INV:RETAIL", 1000),
                     money("Tot Disc", "INV:TOTALDISCOUNT", 1000), money("Labor", "INV:LABOR", 950),
                     money("Shipping", "INV:SHIPPING", 950), money("Total", "INV:TOTALDUE", 1000)};
    }
    return l;
}

// By invoice number: every document of the range (marked), or the unpaid invoices.
Listing by_number(bool unpaid) {
    Listing l = unpaid ? invoices("Prn:InvoiceListingUnPaidInvoiceNo", "UnPaid Invoice Listing",
                                  "Printing UnPaid Invoices by Invoice #", "INV:InvoiceNo_Key")
                       : invoices("Prn:InvoiceListingInvoiceNo", "Invoice Listing", "Printing Invoice List by Invoice #",
                                  "INV:InvoiceNo_Key");
    l.clause = unpaid ? "Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate and Inv:AmountOwed>0 and ~Inv:Quotes and "
                        "~Inv:VoidInvoice"
                      : "(Inv:Date>=Glo:StartDate and Inv:Date<=Glo:EndDate)";
    Column number{.caption = "Invoice #", .width = 950};
    if (unpaid) {
        number.cell.value = [] { return Value(numbered(INV.Quotes ? kQuote : "")); };
        l.legend = "\u00B9Quote";
        // A query may bring invoices with nothing owed: they are neither printed nor counted.
        l.print_when = [] { return INV.AmountOwed > 0; };
        l.row = county_into_gst;
    } else {
        number.cell.value = [] {
            if (INV.Quotes) return Value(numbered(INV.VoidInvoice ? "\u00B9\u00B2" : kQuote));
            return Value(numbered(INV.VoidInvoice ? kVoid : ""));
        };
        l.legend = "\u00B9Quote  \u00B2Void - Voids are not included in totals.";
        l.row = [] {
            // A voided invoice prints nothing in its amounts; a voided quote keeps its own.
            if (INV.VoidInvoice && !INV.Quotes)
                INV.COST = INV.TOTALDISCOUNT = INV.LABOR = INV.SHIPPING = INV.SHIPPINGTAX = INV.TAX = INV.GST =
                    INV.COUNTYTAX = INV.CITYTAX = INV.TOTALDUE = 0;
            county_into_gst();
        };
        l.sum_when = [] { return !INV.VoidInvoice; };
    }
    l.uses = {"InvoiceNo", "Quotes", "VoidInvoice", "COUNTYTAX", "GST", "AmountOwed"};
    l.columns = {number, text("Cust #", "INV:CustomerNo", 800), text("Date", "INV:Date", 850, kDate),
                 text("Disc", "INV:CUSTOMERDISCOUNT", 600, unpaid ? "@n6.2" : "@n8.2"), money("Cost", "INV:COST", 850),
                 money("Tot Disc", "INV:TOTALDISCOUNT", 850), money("Labor", "INV:LABOR", 800),
                 money("Shipping", "INV:SHIPPING", 800), shipping_tax(false)};
    for (Column& c : tax_columns(false)) l.columns.push_back(c);
    l.columns.push_back(unpaid ? money("Amout Due", "INV:AmountOwed", 950) : money("Total", "INV:TOTALDUE", 950));
    return l;
}

std::vector<Listing> make_members() { return {by_date(true), by_date(false), by_number(false), by_number(true)}; }

}  // namespace

const std::vector<Listing>& invoice_listings() {
    static const std::vector<Listing> members = make_members();
    return members;
}

const Listing* invoice_listing(const std::string& name) {
    for (const Listing& l : invoice_listings())
        if (rt::UPPER(l.procedure) == rt::UPPER(name)) return &l;
    return nullptr;
}

namespace {
void run_member(const char* name) { listing::run(*invoice_listing(name)); }
}  // namespace

void PRN_INVOICELISTINGWITHTAX() { run_member("PRN:INVOICELISTINGWITHTAX"); }
void PRN_INVOICELISTINGWITHOUTTAX() { run_member("PRN:INVOICELISTINGWITHOUTTAX"); }
void PRN_INVOICELISTINGINVOICENO() { run_member("PRN:INVOICELISTINGINVOICENO"); }
void PRN_INVOICELISTINGUNPAIDINVOICENO() { run_member("PRN:INVOICELISTINGUNPAIDINVOICENO"); }

namespace {
const bool registered = [] {
    const std::pair<const char*, void (*)()> members[] = {
        {"Invoices with Taxes", PRN_INVOICELISTINGWITHTAX},
        {"Invoices without Taxes", PRN_INVOICELISTINGWITHOUTTAX},
        {"Invoices by Invoice #", PRN_INVOICELISTINGINVOICENO},
        {"Unpaid Invoices by Invoice #", PRN_INVOICELISTINGUNPAIDINVOICENO},
    };
    for (size_t i = 0; i < std::size(members); ++i)
        rt::register_procedure(
            {rt::UPPER(invoice_listings()[i].procedure), "Reports|Sales", members[i].first, members[i].second});
    return true;
}();
}  // namespace

}  // namespace reports

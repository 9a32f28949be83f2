#include "reports/salesreports/invoice_listings.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/salesreports/sales_columns.h"

namespace reports {

using namespace listing;

namespace {

using namespace sales;

thread_local bool gst_is_the_tax = false;  // this run's tax system taxes by its GST

// With or without tax: by date, a group per day with its "Daily Totals:".
Listing by_date(bool with_tax) {
    Listing l = with_tax ? invoices("Prn:InvoiceListingWithTax", "Invoice Listing with Taxes", "Printing Invoices List",
                                    "INV:Date_Key")
                         : invoices("Prn:InvoiceListingWithOutTax", "Invoice Listing without Taxes",
                                    "Printing Invoice List Without Taxes", "INV:Date_Key");
    // "With tax" is a positive GST under the GST/PST system, a positive first tax elsewhere; the
    // invoices of the period, neither voided nor quotes. In code, not a clause for the evaluator
    // (a tenth of the run over a large file); a browse's query takes its place as it would the
    // clause's.
    l.on_start = [] { gst_is_the_tax = data::tax_info(tax()).gst; };
    l.keep = [with_tax] {
        if (query_given()) return true;
        const double amount = gst_is_the_tax ? INV.GST : INV.TAX;
        const Period p = period();
        return (with_tax ? amount > 0 : amount == 0) && INV.Date >= p.start && INV.Date <= p.end && !INV.VoidInvoice &&
               !INV.Quotes;
    };
    l.groups = {{.field = "INV:Date", .label_picture = kDate, .footer = "Daily Totals:"}};
    l.scan_and_sort = true;
    l.uses = {"GST", "TAX", "Date", "VoidInvoice", "Quotes", "InvoiceNo"};
    if (with_tax) {
        Column number = document_number("Date/", "INV:InvoiceNo", 750);
        number.caption2 = "Invoice #";
        l.columns = {number, text("Cust #", "INV:CustomerNo", 650), text("Disc", "INV:CUSTOMERDISCOUNT", 400, "@n8.2"),
                     money("Cost", "INV:COST", 850), money("Price", "INV:RETAIL", 800),
                     money("Tot Disc", "INV:TOTALDISCOUNT", 800), money("Labor", "INV:LABOR", 700),
                     money("Shipping", "INV:SHIPPING", 700), shipping_tax(true)};
        for (Column& c : tax_columns("INV", true)) l.columns.push_back(c);
        l.columns.push_back(money("Total", "INV:TOTALDUE", 850));
        // The taxes in the tax picture (five decimals), the city tax of each invoice in money's;
        // at five decimals they keep to their columns in a smaller face, as the sums of a year do
        // on the one totals line.
        const rt::print::Font small{"Arial", 7, rt::print::FONT::bold, rt::print::COLOR_BLACK};
        for (Column& c : l.columns) {
            if (c.cell.picture == kMoney4) c.cell.font = small;
            // The state tax of a year of large invoices reaches millions: room for it.
            if (c.cell.field == "INV:TAX") c.width = 950;
            if (c.cell.field == "INV:CITYTAX") {
                c.cell.picture = kMoney;
                c.in_groups.picture = c.in_totals.picture = kMoney4;
            }
        }
        l.sums_font = small;
        l.row = county_into_gst;
        l.uses.push_back("COUNTYTAX");
    } else {
        l.columns = {text("Invoice #", "INV:InvoiceNo", 900, "@p########pb"), text("Cust #", "INV:CustomerNo", 900),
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
    Column number{.caption = "Invoice #", .width = 800, .cell = {.picture = "@s10"}};
    if (unpaid) {
        number.cell.value = [] { return Value(quote_marked()); };
        l.legend = "\u00B9Quote";
        l.legend_in_totals = true;
        // A query may bring invoices with nothing owed: they are neither printed nor counted.
        l.print_when = [] { return INV.AmountOwed > 0; };
        l.row = county_into_gst;
    } else {
        number.cell.value = [] { return Value(quote_void_marked()); };
        l.legend = "\u00B9Quote  \u00B2Void - Voids are not included in totals.";
        l.legend_in_totals = true;
        l.row = zero_voided_invoice;
        l.sum_when = [] { return !INV.VoidInvoice; };
    }
    l.uses = {"InvoiceNo", "Quotes", "VoidInvoice", "COUNTYTAX", "GST", "AmountOwed"};
    l.columns = invoice_columns(number, true);
    if (unpaid) {
        l.columns[3].cell.picture = "@n6.2";
        l.columns.back() = money("Amout Due", "INV:AmountOwed", 850);
    }
    return l;
}

std::vector<Listing> make_members() { return {by_date(true), by_date(false), by_number(false), by_number(true)}; }

}  // namespace

const std::vector<Listing>& invoice_listings() {
    static const std::vector<Listing> members = make_members();
    return members;
}

const Listing* invoice_listing(const std::string& name) { return sales::member(invoice_listings(), name); }

namespace {
void run_member(const char* name) { listing::run(*invoice_listing(name)); }
}  // namespace

void PRN_INVOICELISTINGWITHTAX() { run_member("PRN:INVOICELISTINGWITHTAX"); }
void PRN_INVOICELISTINGWITHOUTTAX() { run_member("PRN:INVOICELISTINGWITHOUTTAX"); }
void PRN_INVOICELISTINGINVOICENO() { run_member("PRN:INVOICELISTINGINVOICENO"); }
void PRN_INVOICELISTINGUNPAIDINVOICENO() { run_member("PRN:INVOICELISTINGUNPAIDINVOICENO"); }

namespace {
const bool registered = [] {
    sales::register_members({{"PRN:INVOICELISTINGWITHTAX", "Invoices with Taxes", PRN_INVOICELISTINGWITHTAX},
                                                 {"PRN:INVOICELISTINGWITHOUTTAX", "Invoices without Taxes", PRN_INVOICELISTINGWITHOUTTAX},
                                                 {"PRN:INVOICELISTINGINVOICENO", "Invoices by Invoice #", PRN_INVOICELISTINGINVOICENO},
                                                 {"PRN:INVOICELISTINGUNPAIDINVOICENO", "Unpaid Invoices by Invoice #", PRN_INVOICELISTINGUNPAIDINVOICENO}});
    return true;
}();
}  // namespace

}  // namespace reports

// How invoices and purchase orders were shipped: by shipping date within the dates asked, or
// those shipped in the last 30 days by customer, tracking number or vendor.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "reports/salesreports/sales_columns.h"
#include "reports/salesreports/sales_listings.h"

namespace reports {

using namespace listing;

namespace {

using namespace sales;

// Shipped on or after the day 30 days before the run.
std::string last_30_days(const char* field) { return std::string(field) + ">=" + std::to_string(rt::TODAY() - 30); }

// "<document> Shipping Information - <subject>", in the tax system's word for shipping (the date
// a subject of its own: "Delivery Date").
std::string shipping_title(const std::string& document, const std::string& subject, bool by_date, std::string_view word) {
    const std::string w(word);
    return document + " " + w + " Information - " + (by_date ? w + " Date" : subject);
}

Listing shipping(const char* procedure, const char* document, const char* subject, bool by_date, const char* progress,
                 const char* word, const char* file, const char* key) {
    Listing l;
    l.procedure = procedure;
    l.progress = progress;
    l.file_word = word;
    l.files = {file};
    l.primary = file;
    l.key = key;
    l.title = shipping_title(document, subject, by_date, "Shipping");
    l.title_of = [document = std::string(document), subject = std::string(subject), by_date] {
        return shipping_title(document, subject, by_date, data::tax_info(tax()).shipping);
    };
    l.filter = FilterKind::QueryAnd;
    l.cancel_prints_made = false;
    return l;
}

// The document's own date after its number, both right-aligned so the two read apart.
Column document_date(const char* field, int width) {
    Column c = text("Date", field, width, kDate);
    c.right = true;
    return c;
}

// The invoice columns in the member's order, the first named. A tracking number takes the room
// of its twenty characters in capitals.
std::vector<Column> shipping_columns(const std::vector<const char*>& order) {
    std::vector<Column> cols;
    for (const std::string name : order) {
        if (name == "date") {
            Column c = text("Shipping Date", "INV:ShippingDate", 950, kDate);
            c.caption_of = [] { return std::string(data::tax_info(tax()).shipping) + " Date"; };
            cols.push_back(c);
        } else if (name == "tracking") {
            cols.push_back(text("Tracking #", "INV:SHIPPINGTRACKINGNO", 1750, "@s20"));
        } else if (name == "customer") {
            cols.push_back(text("Customer #", "INV:CustomerNo", 800, "@s10"));
        }
    }
    for (Column c : {text("Zone", "INV:SHIPPINGZONE", 700, "@s10"), text("Method", "INV:SHIPPINGMETHOD", 800, "@s10"),
                     money("Amount", "INV:SHIPPING", 850), text("Invoice #", "INV:InvoiceNo", 800, "@n08"),
                     document_date("INV:Date", 800)})
        cols.push_back(c);
    return cols;
}

Listing invoices_by_date() {
    Listing l = shipping("Prn:InvoiceShippingDate", "Invoice", "Shipping Date", true, "Printing Invoice Shipping by Date",
                         "Invoice", "INVOICE", "INV:ShippingDate_Key");
    l.filter = FilterKind::Query;
    l.clause = "INV:ShippingDate>=Glo:StartDate and INV:ShippingDate<=Glo:EndDate";
    l.prompt = Prompt::DateRange;
    l.prompt_unless_query = true;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.columns = shipping_columns({"date", "tracking", "customer"});
    l.totals = true;
    l.totals_label = "Report Total:";
    return l;
}

Listing invoices_recent(bool by_customer) {
    Listing l = by_customer ? shipping("Prn:InvoiceShippingCustomerNo", "Invoice", "Customer #", false,
                                       "Printing Invoice Shipping by Customer #", "Invoice", "INVOICE", "INV:Customer_Key")
                            : shipping("Prn:InvoiceShippingTrackingNo", "Invoice", "Tracking #", false,
                                       "Printing Invoice Shipping by Tracking #", "Invoice", "INVOICE",
                                       "INV:ShippingTrackingNo_Key");
    l.clause_of = [] { return last_30_days("INV:ShippingDate"); };
    l.columns = by_customer ? shipping_columns({"customer", "tracking", "date"}) : shipping_columns({"tracking", "customer", "date"});
    for (Column& c : l.columns)
        if (c.sum != Sum::None) c.in_totals.picture = "@n12.2";
    l.totals = true;
    return l;
}

// Purchase orders shipped in the last 30 days: those not voided by tracking number, the voided
// ones by vendor.
Listing purchase_orders(bool by_vendor) {
    Listing l = by_vendor ? shipping("Prn:PurOrderShippingVendorNo", "Purchase Order", "Vendor #", false,
                                     "Printing Purchase Order Shipping by Vendor", "PurOrder", "PURORDER", "PUR:Vendor_Key")
                          : shipping("Prn:PurOrderShippingTrackingNo", "Purchase Order", "Tracking #", false,
                                     "Printing Purchase Order Shipping", "PurOrder", "PURORDER", "PUR:ShippingTrackingNo_Key");
    if (by_vendor) l.clause_of = [] { return last_30_days("Pur:ShippingDate") + " and PUR:VoidPurchaseOrder=1"; };
    else l.clause_of = [] { return last_30_days("Pur:ShippingDate") + " and ~PUR:VoidPurchaseOrder"; };
    Column account = text("Account #", "PUR:AccountNo", 1600, "@s20");
    Column tracking = text("Tracking #", "PUR:SHIPPINGTRACKINGNO", 1600, "@s20");
    Column shipped = text(by_vendor ? "*Date" : "\u00B9Date", "PUR:SHIPPINGDATE", 800, kDate);
    l.columns = {by_vendor ? account : tracking, by_vendor ? tracking : account, shipped,
                 text("Zone", "PUR:SHIPPINGZONE", 600, "@s10"), text("Method", "PUR:SHIPPINGMETHOD", 750, "@s10"),
                 {.caption = "Cost", .width = 750, .cell = {.field = "PUR:SHIPPING", .picture = kMoney}, .right = true},
                 text("PO #", "PUR:POrderNo", 700, "@n08"), document_date("PUR:Date", 700)};
    l.legend = by_vendor ? "* Shipping Date" : "\u00B9Shipping Date";
    l.legend_in_footer = true;
    return l;
}

std::vector<Listing> make_members() {
    return {invoices_by_date(), invoices_recent(true), invoices_recent(false), purchase_orders(false), purchase_orders(true)};
}

void run_member(const char* name) { listing::run(*sales_listing(name)); }

}  // namespace

const std::vector<Listing>& shipping_listings() {
    static const std::vector<Listing> members = make_members();
    return members;
}

void PRN_INVOICESHIPPINGDATE() { run_member("PRN:INVOICESHIPPINGDATE"); }
void PRN_INVOICESHIPPINGCUSTOMERNO() { run_member("PRN:INVOICESHIPPINGCUSTOMERNO"); }
void PRN_INVOICESHIPPINGTRACKINGNO() { run_member("PRN:INVOICESHIPPINGTRACKINGNO"); }
void PRN_PURORDERSHIPPINGTRACKINGNO() { run_member("PRN:PURORDERSHIPPINGTRACKINGNO"); }
void PRN_PURORDERSHIPPINGVENDORNO() { run_member("PRN:PURORDERSHIPPINGVENDORNO"); }

namespace {
const bool registered = [] {
    sales::register_members({{"PRN:INVOICESHIPPINGDATE", "Invoice Shipping by Date", PRN_INVOICESHIPPINGDATE},
                                                  {"PRN:INVOICESHIPPINGCUSTOMERNO", "Invoice Shipping by Customer #", PRN_INVOICESHIPPINGCUSTOMERNO},
                                                  {"PRN:INVOICESHIPPINGTRACKINGNO", "Invoice Shipping by Tracking #", PRN_INVOICESHIPPINGTRACKINGNO},
                                                  {"PRN:PURORDERSHIPPINGTRACKINGNO", "Purchase Order Shipping by Tracking #", PRN_PURORDERSHIPPINGTRACKINGNO},
                                                  {"PRN:PURORDERSHIPPINGVENDORNO", "Voided Purchase Order Shipping by Vendor", PRN_PURORDERSHIPPINGVENDORNO}});
    return true;
}();
}  // namespace

}  // namespace reports

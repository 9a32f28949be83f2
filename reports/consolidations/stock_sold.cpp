// The stock-sold consolidations: the invoice lines of a period for the tagged stock items,
// customers or vendors (or every item by category), one line per stock item with its quantity,
// cost, retail and profit summed. Lines of quotes and of void invoices count nowhere.
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "domain/fields.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

using namespace listing;

namespace {

double line_cost() { return DEC.COST * DEC.QUANTITY; }
// What the line sold for: its amount after its own discount.
double line_sales() { return domain::line_net(DEC); }
// The stock number with "*" when the line carries a discount.
std::string stock_marked() { return rt::CLIP(DEC.StockNo) + (DEC.DISCOUNTAMOUNT != 0.0 ? "*" : " "); }
std::string customer_name() {
    if (rt::CLIP(CUS.LName).empty()) return rt::CLIP(CUS.Company);
    return rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName);
}

Compute text(std::string (*f)()) {
    return [f] { return Value(f()); };
}

// The item line's columns: its stock number and description as the item's last line has them,
// then the sums.
std::vector<Column> item_columns(bool marked, bool costs) {
    std::vector<Column> c = {
        {.caption = "Stock #", .width = 1600,
         .cell = marked ? Cell{.value = text(stock_marked), .name = "?STOCKNO"} : Cell{.field = "DEC:StockNo"},
         .sum = Sum::Last, .in_totals = {.shown = false}},
        {.caption = "Description of Item", .width = costs ? 4300 : 3300, .cell = {.field = "DEC:DESCRIPTION"},
         .sum = Sum::Last, .in_totals = {.shown = false}},
        {.caption = "Quantity", .width = 1000, .cell = {.field = "DEC:QUANTITY", .picture = kQuantity}, .sum = Sum::Stored},
    };
    if (costs)
        c.push_back({.caption = "Total Cost", .width = 1000,
                     .cell = {.value = [] { return Value(line_cost()); }, .picture = kMoney5, .name = "?COST"},
                     .sum = Sum::Stored});
    c.push_back({.caption = costs ? "Total Retail" : "Item Totals", .width = 1100,
                 .cell = {.value = [] { return Value(line_sales()); }, .picture = kMoney5, .name = "?DEC:AMOUNT"},
                 .sum = Sum::Stored});
    if (costs)
        c.push_back({.caption = "Profit/Loss", .width = 1000,
                     .cell = {.value = [] { return Value(line_sales() - line_cost()); }, .picture = kMoney5, .name = "?PROFIT"},
                     .sum = Sum::Stored});
    return c;
}

Group by_stock() {
    return {.key = [] { return Value(rt::UPPER(rt::CLIP(DEC.StockNo))); }};
}
Value stock_no() { return Value(rt::CLIP(DEC.StockNo)); }
Value sold_month() { return Value(int64_t(DEC.YEAR) * 100 + DEC.Month); }
// No key orders the lines by day (or month, or customer and day) and then stock number: each
// day's lines are put in stock-number order, so an item makes one line a day.
SortWithin stock_within(Value (*run)()) { return {.run = run, .order = stock_no}; }

// The lines of the period with their invoice; tagged by `tag_field` in `list` unless 0.
Listing sold(const char* procedure, const char* title, const char* progress, const char* key, int32_t list,
             const char* tag_field) {
    Listing l = dated_member(procedure, title, progress, list ? "TagFilePos_" : "Description", "DESCRIPTION", key);
    l.files = {"DESCRIPTION", "INVOICE"};
    l.date_field = "DEC:Date";
    if (list) {
        l.filter = FilterKind::Tagged;
        l.tag_list = list;
        l.tag_position = tag_field;
        l.clears_tags = true;
    }
    l.lookups = {{.file = "INVOICE", .key = "INV:InvoiceNo_Key", .prime = [] { INV.InvoiceNo = DEC.InvoiceNo; }}};
    l.print_when = [] { return !INV.Quotes && !INV.VoidInvoice; };
    l.detail_printed = false;
    l.landscape = true;
    l.totals = true;
    l.legend = "*Totals include any discount on this item.";
    l.columns = item_columns(true, true);
    l.groups = {by_stock()};
    return l;
}

Listing by_stock_number() {
    return sold("Prn:InventoryConsolidationStockNo", "Inventory Sold Consolidation List - Stock #",
                "Printing Inventory Stock # Consolidation", "DEC:StockNo_Key", tags::TagPosStock, "DEC:StockNo");
}

Listing by_date() {
    Listing l = sold("Prn:InventoryConsolidationIndividualDate", "Inventory Sold Consolidation List - Date",
                     "Printing Inventory Date Consolidation", "DEC:Date_Key", tags::TagPosStock, "DEC:StockNo");
    l.groups = {{.field = "DEC:Date", .label_picture = kDate, .sums = false}, by_stock()};
    l.sort_within = stock_within([] { return Value(int64_t(DEC.Date)); });
    return l;
}

Listing by_month() {
    Listing l = sold("Prn:InventoryConsolidationAnnually", "Annual Inventory Consolidation Report",
                     "Printing Inventory Annual Consolidation", "DEC:Date_Key", tags::TagPosStock, "DEC:StockNo");
    // Whole months from the start date's through the end date's, across a year end too.
    l.date_field.clear();
    l.clause_of = [] { return whole_months("DEC:Date"); };
    l.range_in_header = false;
    l.title_of = [] {
        const int from = rt::YEAR(period().start), to = rt::YEAR(period().end);
        return "Annual Inventory Consolidation Report - " + std::to_string(from) + (to > from ? " thru " + std::to_string(to) : "");
    };
    // A month of one year never shares its group with the same month of another.
    l.sort_within = stock_within(sold_month);
    l.groups = {{.key = sold_month,
                 .label = [] {
                     return Value(month_name(DEC.Month) + " " + std::to_string(DEC.YEAR));
                 },
                 .footer = "Monthly Total:", .last_values = false},
                by_stock()};
    return l;
}

Listing with_customers() {
    Listing l = sold("Prn:InventoryConsolidationStockNoWCustomer", "Inventory Sold Consolidation List - Stock # w/Customers",
                     "Printing Inventory Stock # Consolidation", "DEC:StockNo_Key", tags::TagPosStock, "DEC:StockNo");
    l.lookups.push_back({.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [] { CUS.CustomerNo = DEC.CustomerNo; }});
    l.lookups.push_back({.file = "STOCK", .key = "STO:StockNo_Key", .prime = [] { STO.StockNo = DEC.StockNo; }});
    l.detail_printed = true;
    l.totals = false;
    l.captions_in_header = false;
    l.legend.clear();
    l.columns = {field_column("Customer #", "DEC:CustomerNo", 1000),
                 {.caption = "Customer Name", .width = 2000,
                  .cell = {.value = [] { return Value(rt::CLIP(CUS.FName) + " " + rt::CLIP(CUS.LName)); }, .name = "?FULLNAME"}},
                 field_column("Date", "DEC:Date", 900, "@d2"),
                 field_column("Invoice #", "DEC:InvoiceNo", 900, "@n08"),
                 field_column("Item #", "DEC:ItemNo", 600, "@n3"),
                 field_column("Cost", "DEC:COST", 1000, "@n13.3"),
                 field_column("Price", "DEC:PRICE", 1000, "@n13.3"),
                 {.caption = "Quantity", .width = 1100, .cell = {.field = "DEC:QUANTITY", .picture = kQuantity}, .sum = Sum::Stored},
                 {.caption = "Item Totals", .width = 1300,
                  .cell = {.value = [] { return Value(line_sales()); }, .picture = kMoney5, .name = "?DEC:AMOUNT"},
                  .sum = Sum::Stored}};
    Group item = by_stock();
    item.cells = {{.field = "DEC:StockNo", .label = "Stock #:"},
                  {.field = "DEC:DESCRIPTION", .label = "Item:"},
                  {.field = "STO:Catagory", .picture = "@s10", .label = "Category:"},
                  {.field = "STO:PackageSize", .picture = "@s10", .label = "Size:"},
                  {.field = "STO:Vendor", .label = "Vendor:"}};
    item.captions = true;
    item.footer = "Item Totals:";
    item.rule = true;
    l.groups = {item};
    return l;
}

Listing by_category() {
    Listing l = sold("Prn:InventoryConsolidationCategory", "Inventory Sold Consolidation List - Category",
                     "Printing Inventory Category Consolidation", "DEC:Category_Key", 0, "");
    l.groups = {{.field = "DEC:CATAGORY", .header = "Category:", .sums = false, .rule = true},
                {.field = "DEC:SUBCATAGORY", .header = "SubCategory:", .sums = false},
                by_stock()};
    return l;
}

// The tagged customers' lines under each customer.
Listing for_customers(bool by_date) {
    Listing l = sold(by_date ? "Prn:InventoryConsolidationCustomerByDate" : "Prn:InventoryConsolidationCustomer",
                     "Inventory Sold Consolidation List - Company/Customer Name",
                     by_date ? "Printing Inventory Customer Date Consolidation" : "Printing Inventory Customer Consolidation",
                     by_date ? "DEC:CustomerNo_Key" : "DEC:CustomerNoStockNo_Key", tags::TagPosCustomers, "DEC:CustomerNo");
    l.lookups.push_back({.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [] { CUS.CustomerNo = DEC.CustomerNo; }});
    l.columns = item_columns(!by_date, true);
    l.captions_in_header = false;
    Group customer{.key = [] { return Value(rt::UPPER(rt::CLIP(DEC.CustomerNo))); },
                   .label = [] { return Value(rt::CLIP(DEC.CustomerNo) + "   " + customer_name()); },
                   .captions = true, .sums = false, .rule = true};
    l.groups = {customer};
    if (by_date) {
        l.groups.push_back({.field = "DEC:Date", .header = "Date:", .label_picture = kDate, .sums = false});
        // Each customer's lines by day, then stock number.
        l.sort_within = SortWithin{.run = [] { return Value(rt::UPPER(rt::CLIP(DEC.CustomerNo))); }, .order = [] {
                                       char day[16];
                                       std::snprintf(day, sizeof day, "%08d ", int(DEC.Date));
                                       return Value(day + rt::CLIP(DEC.StockNo));
                                   }};
    }
    l.groups.push_back(by_stock());
    return l;
}

// The co-op order form's letterhead: the company, then its address lines, place, contact and
// mail, closed up where the setup leaves a line blank.
std::vector<std::string> letterhead() {
    const std::string place = data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::European
                                  ? rt::CLIP(SET.ZIPCODE) + " " + rt::CLIP(SET.CITY) + " " + rt::CLIP(SET.STATE) + "  " + rt::CLIP(SET.COUNTRY)
                                  : rt::CLIP(SET.CITY) + " " + rt::CLIP(SET.STATE) + " " + rt::CLIP(SET.ZIPCODE) + "  " + rt::CLIP(SET.COUNTRY);
    const std::string web = rt::CLIP(SET.WEBSITEADDRESS), phone = rt::CLIP(SET.PHONENO), fax = rt::CLIP(SET.FAXNO);
    const std::string mail = rt::CLIP(SET.EMAILADDRESS) + (web.empty() ? "" : "  " + web);
    const std::string contact = phone.empty() ? "" : "Phone: " + phone + (fax.empty() ? "" : " / Fax: " + fax);
    std::vector<std::string> lines = {rt::CLIP(SET.COMPANYNAME), rt::CLIP(SET.ADDRESS)};
    if (!rt::CLIP(SET.ADDRESS2).empty()) {
        lines.push_back(rt::CLIP(SET.ADDRESS2));
        if (!rt::CLIP(SET.ADDRESS3).empty()) lines.push_back(rt::CLIP(SET.ADDRESS3));
    }
    for (const std::string& s : {place, contact, mail})
        if (!rt::trim(s).empty()) lines.push_back(s);
    lines.resize(7);
    return lines;
}

// The tagged vendors' lines under each vendor, or as the co-op order form.
Listing for_vendors(bool coop) {
    Listing l = sold(coop ? "Prn:InventoryConsolidationVendorCoOp" : "Prn:InventoryConsolidationVendor",
                     coop ? "CO-OP Order Form" : "Inventory Sold Consolidation List - Vendor",
                     coop ? "Printing Inventory VEndor Consolidation" : "Printing Inventory Vendor Consolidation",
                     "DEC:VendorStockNo_Key", tags::TagPosVendors, "DEC:Vendor");
    l.landscape = false;
    l.on_close = [] { GLO.STARTUP = 0; };
    l.captions_in_header = false;
    l.columns = item_columns(!coop, false);
    Group vendor{.key = [] { return Value(rt::UPPER(rt::CLIP(DEC.Vendor))); }, .captions = true};
    if (coop) {
        l.legend.clear();
        l.range_in_header = false;
        for (int i = 0; i < 7; ++i)
            l.head_lines.push_back({.value = [i] { return Value(letterhead()[size_t(i)]); }, .name = "?LETTERHEAD:" + std::to_string(i)});
        // The unit price of the item's last line; a sum of unit prices would mean nothing.
        l.columns.insert(l.columns.end() - 1, {.caption = "Unit Price", .width = 1100, .cell = {.field = "DEC:PRICE", .picture = kMoney},
                                                .sum = Sum::Last, .in_totals = {.shown = false}});
        for (Column& c : l.columns)
            if (c.cell.picture == kMoney5) c.cell.picture = kMoney;
        l.columns[2].in_totals.shown = false;  // quantities of different items make no total
        l.columns.back().caption = "Total Price";
        l.columns.back().in_totals.picture = kMoney1;
        l.totals_label = "Running Total:";
        vendor.header = "Vendor Name:";
        vendor.label = [] { return Value(rt::CLIP(DEC.Vendor)); };
        vendor.sums = false;
    } else {
        vendor.label = [] { return Value(rt::CLIP(DEC.Vendor) + "   " + rt::CLIP(DEC.VENDORNO)); };
        vendor.footer = "Vendor Totals:";
        vendor.last_values = false;
        vendor.rule = true;
    }
    l.groups = {vendor, by_stock()};
    return l;
}

}  // namespace

const std::vector<Listing>& stock_sold_members() {
    static const std::vector<Listing> v = {by_stock_number(), by_date(),          by_month(),        with_customers(),
                                           by_category(),     for_customers(false), for_customers(true), for_vendors(false),
                                           for_vendors(true)};
    return v;
}

}  // namespace reports::consolidations

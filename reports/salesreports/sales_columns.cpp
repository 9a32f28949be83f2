#include "reports/salesreports/sales_columns.h"

#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"

namespace reports::sales {

using namespace listing;

data::TaxSystem tax() { return data::tax_system(SET.DISPLAYTAXTYPE); }
bool graduated() { return SET.GRADUATEDTAX != 0; }
bool county_city() { return data::tax_info(tax()).county_city && !graduated(); }
std::string tax_caption() {
    if (tax() == data::TaxSystem::UnitedStates && graduated()) return "Tax";
    return std::string(data::tax_info(tax()).tax_caption);
}
bool second_tax() { return data::tax_info(tax()).gst || county_city(); }
std::string second_caption() { return data::tax_info(tax()).gst ? "GST" : "County"; }

void county_into_gst() {
    if (data::tax_info(tax()).county_city) INV.GST = INV.COUNTYTAX;
}
void credit_county_into_gst() {
    if (data::tax_info(tax()).county_city) CRE.GST = CRE.COUNTYTAX;
}

std::string numbered(const char* mark, long long number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%08lld", number);
    return std::string(mark) + digits;
}

std::string quote_marked() { return numbered(INV.Quotes ? kQuoteMark : "", INV.InvoiceNo); }

std::string quote_void_marked() {
    if (INV.Quotes) return numbered(INV.VoidInvoice ? "\u00B9\u00B2" : kQuoteMark, INV.InvoiceNo);
    return numbered(INV.VoidInvoice ? kVoidMark : "", INV.InvoiceNo);
}

void zero_voided_invoice() {
    if (INV.VoidInvoice && !INV.Quotes)
        INV.COST = INV.TOTALDISCOUNT = INV.LABOR = INV.SHIPPING = INV.SHIPPINGTAX = INV.TAX = INV.GST = INV.COUNTYTAX =
            INV.CITYTAX = INV.TOTALDUE = 0;
    county_into_gst();
}

Column text(const char* caption, const char* field, int width, std::string picture) {
    return {.caption = caption, .width = width, .cell = {.field = field, .picture = std::move(picture)}};
}
Column money(const char* caption, const char* field, int width, std::string picture) {
    return {.caption = caption, .width = width, .cell = {.field = field, .picture = std::move(picture)}, .sum = Sum::Stored,
            .right = true};
}

std::vector<Column> tax_columns(const char* prefix, bool always) {
    const std::string p = prefix;
    Column state = money("State Tax", "", 800, kMoney4);
    state.cell.field = p + ":TAX";
    state.caption_of = tax_caption;
    if (!always) state.shown = [] { return tax() != data::TaxSystem::Other; };
    Column second = money("GST", "", 800, kMoney4);
    second.cell.field = p + ":GST";
    second.caption_of = second_caption;
    second.shown = second_tax;
    // Under the US system the day's county and city sums stay off the daily line.
    second.in_groups.when = [] { return !county_city(); };
    Column city = money("City Tax", "", 800, kMoney4);
    city.cell.field = p + ":CITYTAX";
    city.shown = county_city;
    city.in_groups.shown = false;
    return {state, second, city};
}

Column shipping_tax(bool always) {
    // Its caption is wider than its amounts: room enough to stand apart from "Shipping".
    Column c = money("Shipping Tax", "INV:SHIPPINGTAX", 900, kMoney4);
    if (!always) c.shown = [] { return SET.TAXSHIPPING != 0; };
    return c;
}

Column document_number(const char* caption, const char* field, int width) {
    return text(caption, field, width, kEightDigits);
}

std::vector<Column> invoice_columns(Column number, bool cost_and_shipping) {
    std::vector<Column> cols = {std::move(number), text("Cust #", "INV:CustomerNo", 650),
                                text("Date", "INV:Date", 800, kDate)};
    if (cost_and_shipping) {
        Column disc = text("Disc", "INV:CUSTOMERDISCOUNT", 500, "@n8.2");
        disc.right = true;
        cols.push_back(disc);
        cols.push_back(money("Cost", "INV:COST", 750));
    }
    cols.push_back(money("Price", "INV:TOTALDISCOUNT", 800));
    cols.push_back(money("Labor", "INV:LABOR", 700));
    if (cost_and_shipping) {
        cols.push_back(money("Shipping", "INV:SHIPPING", 700));
        cols.push_back(shipping_tax(false));
    }
    for (Column& c : tax_columns("INV", false)) cols.push_back(c);
    cols.push_back(money("Total", "INV:TOTALDUE", 850));
    return cols;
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
    l.starting_ending_captions();
    l.landscape = true;
    l.totals = true;
    l.cancel_prints_made = false;
    return l;
}

const Listing* member(const std::vector<Listing>& members, const std::string& name) {
    for (const Listing& l : members)
        if (rt::UPPER(l.procedure) == rt::UPPER(name)) return &l;
    return nullptr;
}

void register_members(const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) rt::register_procedure({e.name, "Reports|Sales", e.caption, e.run});
}

}  // namespace reports::sales

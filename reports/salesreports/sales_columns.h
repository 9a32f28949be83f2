#pragma once
// What the sales listings share: the tax columns chosen by the company's tax system, the county
// tax shown through the second tax column, marked document numbers, the column makers and the
// common shape of a listing over INVOICE.
#include <string>
#include <vector>

#include "data/tax/tax_system.h"
#include "reports/listing/listing.h"

namespace reports::sales {

data::TaxSystem tax();
bool graduated();
// County and city columns beside the state tax (the US system without graduated tax).
bool county_city();
// The caption of the first tax: "Tax" under the US system with graduated tax.
std::string tax_caption();
// The second tax column: GST beside PST, or the county tax.
bool second_tax();
std::string second_caption();

// Under the US system the county tax goes through the second tax column (GST): copied in
// this run's record buffer, never written back.
void county_into_gst();
void credit_county_into_gst();

// A document number as printed: the mark, then eight digits at least (00000123).
std::string numbered(const char* mark, long long number);
inline const char* const kQuoteMark = "\u00B9";
inline const char* const kVoidMark = "\u00B2";
// The invoice's number marked "¹" for a quote.
std::string quote_marked();
// The invoice's number marked "¹" for a quote, "²" for a voided invoice, "¹²" for a voided quote.
std::string quote_void_marked();
// A voided invoice prints nothing in its amounts (a voided quote keeps its own), then the county
// tax goes through the second column: the row's edits where voids are listed but not counted.
void zero_voided_invoice();

// Eight digits with leading zeros, left-aligned: a number reads apart from a text column after it.
inline const char* const kEightDigits = "@p########p";
listing::Column document_number(const char* caption, const char* field, int width);

listing::Column text(const char* caption, const char* field, int width, std::string picture = {});
listing::Column money(const char* caption, const char* field, int width, std::string picture = listing::kMoney);

// The tax columns of `prefix` ("INV" or "CRE"): the first tax under the tax system's caption,
// the second (GST or county) and the city tax where the system charges them. `always` shows
// the first tax under any system; otherwise an unknown system shows none.
std::vector<listing::Column> tax_columns(const char* prefix, bool always);
listing::Column shipping_tax(bool always);

// Number, customer, date and discount, then the money columns with the taxes of the tax system
// and the total: the thirteen of the widest member fit across a landscape page.
std::vector<listing::Column> invoice_columns(listing::Column number, bool cost_and_shipping);

// A listing over INVOICE in landscape with report totals; a cancelled direct print prints nothing.
listing::Listing invoices(std::string procedure, std::string title, std::string progress, std::string key);

// Registers the members of a family for the menu, each by its exported name under its caption
// (no table is built for it: they register before the program's main runs).
struct MenuEntry {
    const char* name;
    const char* caption;
    void (*run)();
};
void register_members(const std::vector<MenuEntry>& entries);
// The member of `members` by its exported name; nullptr when none.
const listing::Listing* member(const std::vector<listing::Listing>& members, const std::string& name);

}  // namespace reports::sales

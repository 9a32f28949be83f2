/*
 * Holds the wording for each tax system in one constant table and answers questions from it.
 * Stored text becomes a TaxSystem through tax_system, and the caption functions then find their
 * row through tax_info, which falls back to the row for Other. The price calculation and the tax
 * number line do not use the table. Nothing here changes state, so calls may come in any order.
 */
#include "data/tax/tax_system.h"

#include <algorithm>
#include <array>
#include <vector>

namespace data {
namespace {
// Values go by position, so they must follow the field order of TaxSystemInfo. Other must stay
// last because tax_info returns the last row when nothing matches. When adding a system, raise the
// array size by exactly one: a size larger than the number of rows would leave an empty row at the
// end.
constexpr std::array<TaxSystemInfo, 7> kSystems{{
    {TaxSystem::CanadianGstPst, "Canadian (GST/PST)", "PST", true, false, false, "Shipping", "Ship", "PST:", "GST:", "Shipped",
     "Shipping", "Global PST Rate:", "Global GST Rate:", "GST #:", "PST #:", "PROV:"},
    {TaxSystem::CanadianHst, "Canadian (HST)", "HST", false, false, false, "Shipping", "Ship", "HST:", "", "Shipped", "Shipping",
     "Global HST Rate:", "", "HST #:", "", "PROV:"},
    {TaxSystem::UnitedStates, "United States (TAX)", "State Tax", false, true, false, "Shipping", "Ship", "Tax:", "County:",
     "Shipped", "Shipping", "Global State Tax:", "Global County Tax:", "Tax #:", "", "ST:"},
    {TaxSystem::European, "European (VAT)", "VAT", false, false, false, "Delivery", "Deliver", "VAT:", "", "Delivered",
     "Deliveries", "Global VAT Rate:", "", "VAT #:", "", "PROV:"},
    {TaxSystem::International, "International (GST)", "GST", false, false, false, "Shipping", "Ship", "GST:", "", "Shipped",
     "Shipping", "Global GST Rate:", "", "GST #:", "", "ST:"},
    {TaxSystem::Australia, "Australia (GST)", "GST", false, false, true, "Shipping", "Ship", "GST:", "", "Shipped", "Shipping",
     "Global GST Rate:", "", "ACN #:", "ABN #:", "ST:"},
    {TaxSystem::Other, "", "State Tax", false, false, false, "Shipping", "Ship", "", "", "Shipped", "Shipping", "", "", "", "",
     ""},
}};
}  // namespace

// Trailing blanks and null characters are dropped first, so a padded "European (VAT)   " still
// matches. The rest must match a name exactly, including case; blank or unknown text gives Other.
TaxSystem tax_system(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    for (const auto& s : kSystems)
        if (s.system != TaxSystem::Other && s.name == text) return s.system;
    return TaxSystem::Other;
}

std::string tax_word(TaxSystem system) {
    std::string_view w = tax_info(system).state_word;
    if (!w.empty() && w.back() == ':') w.remove_suffix(1);
    return std::string(w);
}

// The gst flag decides, not the word: a row can hold a second word with the flag off, and the
// answer is then empty.
std::string second_tax_word(TaxSystem system) {
    const TaxSystemInfo& info = tax_info(system);
    if (!info.gst) return {};
    std::string_view w = info.second_word;
    if (!w.empty() && w.back() == ':') w.remove_suffix(1);
    return std::string(w);
}

bool foreign_tax_word(TaxSystem system, std::string_view caption) {
    // The words the systems give the first tax, and one older documents carry.
    static constexpr std::string_view kWords[] = {"Tax:", "VAT:", "GST:", "HST:", "PST:", "BTW:"};
    const std::string_view own = tax_info(system).state_word;
    // For a European system "GST:" is foreign and "VAT:" is not. A system without a word of its
    // own, such as Other, finds no caption foreign.
    if (own.empty() || caption == own) return false;
    for (std::string_view w : kWords)
        if (caption == w) return true;
    return false;
}

bool foreign_shipping_word(TaxSystem system, std::string_view caption) {
    // The colon is required because the table holds these words without it. "Shipping:" is foreign
    // to the European system, while plain "Shipping" is not.
    if (caption.empty() || caption.back() != ':') return false;
    caption.remove_suffix(1);
    const std::string_view own = tax_info(system).shipping;
    for (const auto& s : kSystems)
        if (s.shipping != own && caption == s.shipping) return true;
    return false;
}

std::string_view tax_system_name(TaxSystem system) { return tax_info(system).name; }

// Gives the names in alphabetical order, starting "Australia (GST)|Canadian (GST/PST)". That is
// not the order of the table, so turn a choice back into a system by its text with tax_system, not
// by its place.
std::string tax_system_choices() {
    std::vector<std::string_view> names;
    for (const auto& s : kSystems)
        if (s.system != TaxSystem::Other) names.push_back(s.name);
    std::sort(names.begin(), names.end());
    std::string out;
    for (std::string_view n : names) out += (out.empty() ? "" : "|") + std::string(n);
    return out;
}

const TaxSystemInfo& tax_info(TaxSystem system) {
    for (const auto& s : kSystems)
        if (s.system == system) return s;
    return kSystems.back();
}

}  // namespace data

namespace data {

// The rate is a fraction: 100 at 0.15 gives 115, while passing 15 would give 1600. The result is
// not rounded.
double tax_inclusive(double price, double rate) { return price + price * rate; }

}  // namespace data

namespace data {

// The system decides which number is printed: HST uses comp, Canadian GST/PST uses both, and the
// others that print a line use cust. With GST/PST, an empty number drops out together with its
// label, so cust "123" alone gives "PST#: 123". The labels are written here, so changing a caption
// in the table does not change them.
std::string tax_number_line(TaxSystem system, const std::string& cust, const std::string& comp) {
    switch (system) {
    case TaxSystem::CanadianGstPst:
        if (!cust.empty() && !comp.empty()) return "PST#: " + cust + "  GST#: " + comp;
        if (!comp.empty()) return "GST#: " + comp;
        if (!cust.empty()) return "PST#: " + cust;
        return {};
    case TaxSystem::European: return cust.empty() ? std::string() : "VAT#: " + cust;
    case TaxSystem::UnitedStates: return cust.empty() ? std::string() : "Tax#: " + cust;
    case TaxSystem::International:
    case TaxSystem::Australia: return cust.empty() ? std::string() : "GST#: " + cust;
    case TaxSystem::CanadianHst: return comp.empty() ? std::string() : "HST#: " + comp;
    case TaxSystem::Other: break;
    }
    return {};
}

}  // namespace data

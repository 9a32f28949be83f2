#pragma once
// The company's tax system, named by the setup's text (SET.DISPLAYTAXTYPE). Windows, documents
// and listings decide their tax rules, captions and columns from this one table; nothing compares
// the setup's text itself.
#include <string_view>

namespace data {

enum class TaxSystem { CanadianGstPst, CanadianHst, UnitedStates, European, International, Australia, Other };

// "Canadian (GST/PST)" -> CanadianGstPst ...; blanks after the text are ignored; any other text is Other.
TaxSystem tax_system(std::string_view setup_text);
// The setup's text of a tax system ("" for Other).
std::string_view tax_system_name(TaxSystem system);

// What a tax system charges and how a document shows it.
struct TaxSystemInfo {
    TaxSystem system;
    std::string_view name;         // the setup's text
    std::string_view tax_caption;  // the caption of the first tax ("PST", "HST", "State Tax", "VAT", "GST")
    bool gst;                      // a second tax, GST, beside the first
    bool county_city;              // county and city taxes beside the first
    bool tax_in_price;             // sales prices include the tax; the total adds none
    std::string_view shipping;     // "Shipping" or "Delivery"
};
const TaxSystemInfo& tax_info(TaxSystem system);
inline const TaxSystemInfo& tax_info(std::string_view setup_text) { return tax_info(tax_system(setup_text)); }
// One tax kept in the first tax column (HST, VAT, GST of the international systems).
inline bool one_tax(TaxSystem s) {
    return s == TaxSystem::CanadianHst || s == TaxSystem::European || s == TaxSystem::International ||
           s == TaxSystem::Australia;
}

}  // namespace data

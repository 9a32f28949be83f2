#pragma once
// The company's tax system, named by the setup's text (SET.DISPLAYTAXTYPE). Windows, documents
// and listings decide their tax rules and columns from this one type; nothing compares the
// setup's text itself.
#include <string_view>

namespace data {

enum class TaxSystem { CanadianGstPst, CanadianHst, UnitedStates, European, International, Australia, Other };

// "Canadian (GST/PST)" -> CanadianGstPst ...; blanks after the text are ignored; any other text is Other.
TaxSystem tax_system(std::string_view setup_text);
// The setup's text of a tax system ("" for Other).
std::string_view tax_system_name(TaxSystem system);

}  // namespace data

namespace data {

// A price with the tax of `rate` (0.1 = 10 %) added: prices shown tax-inclusive.
double tax_inclusive(double price, double rate);

}  // namespace data

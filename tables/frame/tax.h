#pragma once
// The company's tax system, as the setup in this thread's buffer names it (data/tax holds its
// words and captions).
#include "data/tax/tax_system.h"

namespace tables {

data::TaxSystem company_tax();
// Windows say "Check" and "State" under the United States system, "Cheque" and "Prov" elsewhere.
bool us_tax();

}  // namespace tables

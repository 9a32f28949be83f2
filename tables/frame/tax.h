#pragma once
// The company's tax system, as the setup in this thread's buffer names it, and the words its
// windows use (data/tax holds them).
#include "data/tax/tax_system.h"

namespace tables {

data::TaxSystem company_tax();
const data::WindowWords& window_words();

}  // namespace tables

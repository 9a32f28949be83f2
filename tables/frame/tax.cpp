#include "tables/frame/tax.h"

#include "data/dictionary/dictionary.h"

namespace tables {

data::TaxSystem company_tax() { return data::tax_system(SET.DISPLAYTAXTYPE); }

bool us_tax() { return company_tax() == data::TaxSystem::UnitedStates; }

}  // namespace tables

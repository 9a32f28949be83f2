/*
 * Both answers are worked out from SET.DISPLAYTAXTYPE at each call; nothing is cached here.
 */
#include "tables/frame/tax.h"

#include "data/dictionary/dictionary.h"

namespace tables {

data::TaxSystem company_tax() { return data::tax_system(SET.DISPLAYTAXTYPE); }

const data::WindowWords& window_words() { return data::window_words(company_tax()); }

}  // namespace tables

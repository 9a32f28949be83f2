#pragma once
// The catalog to every customer tagged in list 1 (WIN:EMAILCUSTOMERCATALOGTAGGED): with
// SET.MAKEPDF the catalog a price sheet wrote ("Pdf/Catalog.pdf", the same for every customer),
// otherwise a price list of the stock in each customer's currency. A customer the catalog went
// to loses the tag; the others keep it and are named to the person.
#include <string>

#include "data/dictionary/records.h"

void WIN_EMAILCUSTOMERCATALOGTAGGED();

namespace tables::utilities {

// The price list for the customer (STOCK open on this thread).
std::string catalog_text(const CustomerRecord& customer, const SetUpRecord& set, const SetRepRecord& ser);

}  // namespace tables::utilities

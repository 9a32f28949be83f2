#pragma once
// The stock listings: families of members (on hand, reorder, out of stock and overage, thin
// on hand), each family one table of listing declarations (reports/listing) over STOCK.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

// Every member, family after family (for tests and the menu).
const std::vector<listing::Listing>& stock_listings();
// A member by its exported name ("PRN:INVENTORYONHANDCATEGORY"); nullptr when none.
const listing::Listing* stock_listing(const std::string& name);

}  // namespace reports

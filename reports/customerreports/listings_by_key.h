#pragma once
// The customer and vendor listings by key: ten members of one table, each a listing
// declaration (reports/listing) over one file in the order of one key.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

// The members, in the order of the table (for tests and the menu).
const std::vector<listing::Listing>& listings_by_key();
// A member by its exported name ("PRN:CUSTOMERNAMELISTING"); nullptr when none.
const listing::Listing* listing_by_key(const std::string& name);

void PRN_CUSTOMERNAMELISTING();
void PRN_CUSTOMERTELEPHONELISTING();
void PRN_CUSTOMERZIPCODELISTING();
void PRN_CUSTOMEREMAILLISTING();
void PRN_CUSTOMERSTATELISTING();
void PRN_CUSTOMERCOMPANYLISTING();
void PRN_CUSTOMERCOUNTRYLISTING();
void PRN_CUSTOMERDATELISTING();
void PRN_VENDORNAMELISTING();
void PRN_VENDOREMAILLISTING();

}  // namespace reports

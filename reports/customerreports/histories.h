#pragma once
// One party's ledger as a listing: the customer's and the vendor's finance histories.
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

const std::vector<listing::Listing>& finance_histories();

void PRN_CUSTOMERFINANCEHISTORY();
void PRN_VENDORFINANCEHISTORY();

}  // namespace reports

#pragma once
// The vendor's balance as the purchasing postings move it, inside the caller's transaction.
#include <string>

#include "tables/sales/posting.h"

namespace tables::purchasing {

// Raises the balance of the vendor named `vendor` by `delta` (a vendor not on file is passed
// over); `mark_present` marks the vendor as having ledger rows and purchases.
sales::Posted post_vendor_balance(const std::string& vendor, double delta, bool mark_present);
// What a payment of `amount` to a vendor does to the vendor's balance.
double payment_balance_change(double amount);

}  // namespace tables::purchasing

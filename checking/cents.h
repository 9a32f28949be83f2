#pragma once
// The money figures held to the cent, beside the checks of check.cpp.
#include <string>
#include <vector>

#include "checking/check.h"

namespace checking {

// Every stored money figure of the documents, their lines, the ledger rows, the balances, the
// running totals and the check book is a whole number of cents: one line per record naming each
// figure that is not. Unit costs and prices, rates, quantities and a line's share of a discount
// or of a tax (rounded only where the document adds them) are not held.
void check_whole_cents(const Folder& folder, std::vector<std::string>& out);

}  // namespace checking

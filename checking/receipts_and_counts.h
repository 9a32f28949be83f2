#pragma once
// Invariants kept apart from check.cpp: an order's receipts against its lines, and the running
// totals that count a file's records. For check_records only.
#include <string>
#include <vector>

#include "checking/check.h"

namespace checking {

// Each order's received-stock rows against its lines and its received date: a posted row's order
// carries a received date; the rows of an item never owe more than its lines order, and rows that
// never received anything owe exactly that.
void check_receipts(const Folder& folder, std::vector<std::string>& out);

// Running totals 19 and 20: their counts are the customers and the vendors on file.
void check_counts(const Folder& folder, std::vector<std::string>& out);

}  // namespace checking

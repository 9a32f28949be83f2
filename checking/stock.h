#pragma once
// The checks of the stock items' own figures, beside the others of check.cpp.
#include <string>
#include <vector>

#include "checking/check.h"

namespace checking {

// Record 21 counts the stock items that have a stock number.
void check_stock_items(const Folder& folder, std::vector<std::string>& out);
// Each tracked item's on hand from what is stored: its opening figure, its received-stock rows,
// less its live invoice lines, plus its memos' returns, less what the kits on hand hold of it.
// An item whose on hand is its serial numbers in stock is held to them instead.
void check_on_hand(const Folder& folder, std::vector<std::string>& out);

}  // namespace checking

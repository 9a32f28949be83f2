#pragma once
// The checks of the stock items' own figures, beside the others of check.cpp.
#include <string>
#include <vector>

#include "checking/check.h"

namespace checking {

// Record 21 counts the stock items that have a stock number.
void check_stock_items(const Folder& folder, std::vector<std::string>& out);

}  // namespace checking

#pragma once
// What the order postings (purchasing.cpp) and the order form's invoice from an order
// (tables/purchasing/order_invoice.cpp) read alike.
#include <string>

#include "data/dictionary/dictionary.h"

namespace postings::purchasing {

// The stock item numbered `stock_no` into STO; false when there is none. STOCK must be open.
bool fetch_item(const std::string& stock_no);

}  // namespace postings::purchasing

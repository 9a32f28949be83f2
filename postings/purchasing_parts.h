#pragma once
// What the order's postings (posting.cpp) and the invoice an order makes (order_invoice.cpp)
// read alike; for this folder only.
#include <string>

#include "data/dictionary/dictionary.h"

namespace postings::purchasing {

// The stock item numbered `stock_no` into STO; false when there is none.
bool fetch_item(const std::string& stock_no);

}  // namespace postings::purchasing

#pragma once
// The order of a purchase order's lines: the document line order of the sales documents applied
// to PURDESCRIPTION, each move or closed gap in one transaction.
#include <cstdint>

#include "tables/sales/line_order.h"

namespace tables::purchasing {

// Moves line `item_no` of the order; returns its new number, 0 when nothing moved (a failure is
// reported after the roll-back).
int32_t move_order_line(int32_t order_no, int32_t item_no, sales::LineMove direction);
// Gives the lines after the deleted line `deleted_item` the numbers from `deleted_item` on.
bool close_order_gap(int32_t order_no, int32_t deleted_item);

}  // namespace tables::purchasing

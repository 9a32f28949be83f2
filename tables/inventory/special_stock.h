#pragma once
// What the component rows of a special item (a kit) do to the components' stock. The kits on
// hand already contain their components: a stored row takes kits x its amount from its
// component, a deleted row gives that back, and a changed row moves the signed difference
// between the amount it had and the amount it has. The writes are quiet and meant for the
// caller's transaction, which also stores the row: the caller reports a failure after it.
#include <functional>
#include <optional>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/write.h"

namespace tables::inventory {

struct ComponentStock {
    double on_hand = 0;
    double back_ordered = 0;
};

// `used` leaves the component (a negative amount comes back). Taking raises a back order that
// exists, or starts one at `used` when on hand falls below 0; giving back lowers an existing
// back order, never below 0.
void move_component(ComponentStock& c, double used);

// The stored on-hand amount of an item, 0 when it is not on file. The thread's STOCK buffer
// keeps what it held.
double stored_on_hand(const std::string& stock_no);

// Changes the stored item and writes it without a message when `change` says it changed
// something; the thread's STOCK buffer keeps what it held. An item not on file is left alone.
abc::Failure change_stored_item(const std::string& stock_no,
                                                    const std::function<bool(StockRecord&)>& change);

// Moves the stock of a component row: `before` is the row as stored until now (nullptr for a
// new row), `after` the row as stored from now on (nullptr for a deleted one). The kits on hand
// are the special item's stored amount; a component or special item not on file moves nothing.
abc::Failure move_row_stock(const SpecialRecord* before, const SpecialRecord* after);

}  // namespace tables::inventory

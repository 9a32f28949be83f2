#pragma once
// The purchasing windows, by their exported names (other folders reach them through calls.h).
void BRW_PURCHASEORDER();
void UPD_PURCHASEORDER();
void UPD_PURCHASEORDERDESCRIPTION();
void BRW_RECEIVEVENDORINVENTORY();
void UPD_RECEIVEVENDORINVENTORY();
void BRW_PURCHASEORDERFINANCEHISTORY();
void UPD_PURCHASEORDERFINANCEHISTORY();
void WIN_PURCHASEORDERMEMO();
void BRW_GETPURCHASEORDERPRINTMULITPLE();

#include <cstdint>
#include <set>
#include <string>

namespace tables::purchasing {
// The browse's update procedure: the order form, or the browse's own delete of the order.
void update_purchase_order();
// Asks, for each stock item a line of the order created that nothing else uses, whether it goes
// with the order; the items to delete.
std::set<std::string> new_items_to_drop(int32_t order_no);
}  // namespace tables::purchasing

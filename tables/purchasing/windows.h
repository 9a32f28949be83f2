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

#include "tables/frame/document_list.h"

namespace tables::purchasing {
// What the purchase order lists (the browse and the tagged selection) read of an order.
const DocumentRows& order_rows();
// Asks, for each stock item a line of the order created that nothing else uses, whether it goes
// with the order; the items to delete.
std::set<std::string> new_items_to_drop(int32_t order_no);
}  // namespace tables::purchasing

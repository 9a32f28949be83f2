#pragma once
// Special items (kits) and their components.
//
// BRW_INVENTORYSPECIALITEM: the components of the special item GLO.STOCKNO names as the list
// opens (the list keeps to that item); their total cost becomes the item's cost as it closes.
// UPD_INVENTORYSPECIALITEM: the form of one component (GLOBALREQUEST 1, 2, 3, 6). Storing,
// changing and deleting a component moves the component's stock by what the kits on hand
// contain, in the same transaction as the row.

void BRW_INVENTORYSPECIALITEM();
void UPD_INVENTORYSPECIALITEM();

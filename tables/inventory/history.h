#pragma once
// The sold and purchased history of the stock item GLO.STOCKNO names as the list opens (the
// list keeps to that item): the invoice lines that sold it and the purchase-order lines that
// bought it. Both read only; Print starts the history report of the current tab pair.

void BRW_INVENTORYCUSTOMERHISTORY();
void BRW_INVENTORYVENDORHISTORY();

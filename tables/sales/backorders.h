#pragma once
// Invoice lines on back order (BRW:CUSTOMERITEMONBACKORDER) and the form of one of them
// (UPD:BACKORDER).
void BRW_CUSTOMERITEMONBACKORDER();
void UPD_BACKORDER();

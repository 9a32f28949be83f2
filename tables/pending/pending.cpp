#include "tables/pending/pending.h"

#include "tables/frame/calls.h"

void BRW_GETSALESPERSON() { tables::not_available("BRW:GETSALESPERSON"); }
void UPD_SHIPPINGMETHOD() { tables::not_available("UPD:SHIPPINGMETHOD"); }

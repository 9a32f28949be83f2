#include "tables/pending/pending.h"

#include "data/globals/globals.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/ui/message.h"

namespace tables::pending {

void not_available(const std::string& window) {
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = abc::Response::Cancelled;
    rt::MESSAGE("The window " + window + " is not available yet.", "Not Available", rt::Icon::Exclamation);
}

}  // namespace tables::pending

void BRW_CUSTOMERINVENTORYHISTORY() { tables::pending::not_available("BRW:CUSTOMERINVENTORYHISTORY"); }
void BRW_GETSALESPERSON() { tables::pending::not_available("BRW:GETSALESPERSON"); }
void UPD_SHIPPINGMETHOD() { tables::pending::not_available("UPD:SHIPPINGMETHOD"); }
void UPD_INVOICE() { tables::pending::not_available("UPD:INVOICE"); }
void UPD_CREDITMEMO() { tables::pending::not_available("UPD:CREDITMEMO"); }
void PRN_CUSTOMERFINANCEHISTORY() { tables::pending::not_available("PRN:CUSTOMERFINANCEHISTORY"); }

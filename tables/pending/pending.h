#pragma once
// Windows of parts of the system that are not built yet. Each keeps the name callers use and
// tells the person plainly that the window is not available; it answers cancelled, so a caller
// goes on as after a Cancel. The part that builds the real window removes it from here.
#include <string>

#include "tables/setup/access_rights.h"  // built windows callers still reach through here

void BRW_CUSTOMERINVENTORYHISTORY();
void BRW_GETSALESPERSON();
void UPD_SHIPPINGMETHOD();
void UPD_INVOICE();
void UPD_CREDITMEMO();
void PRN_CUSTOMERFINANCEHISTORY();

namespace tables::pending {
// The message of every placeholder; sets GLOBALRESPONSE to cancelled.
void not_available(const std::string& window);
}  // namespace tables::pending

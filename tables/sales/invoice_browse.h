#pragma once
// The invoice browse (BRW:INVOICE, registered by name) and what its tests reach directly.
#include <string>

void BRW_INVOICE();

namespace tables::sales {

// The letter shown for a recurring cycle ("Monthly" 'M', "2 Weeks" '2' ...); a blank for "None"
// and any text that names no cycle.
std::string recurring_initial(const std::string& cycle);

// The browse's update procedure: the invoice form for add and change; a delete is confirmed and
// posted by the browse itself. Request in GLOBALREQUEST, answer in GLOBALRESPONSE; the invoice
// to delete is in the thread's INVOICE buffer.
void update_invoice();

}  // namespace tables::sales

#pragma once
// The invoice list (BRW:INVOICE, registered by name) and what its tests reach directly.
#include <string>

#include "tables/frame/document_list.h"

void BRW_INVOICE();

namespace tables::sales {

// The letter shown for a recurring cycle ("Monthly" 'M', "2 Weeks" '2' ...); a blank for "None"
// and any text that names no cycle.
std::string recurring_initial(const std::string& cycle);

// What the invoice lists (the browse and the tagged selection) read of an invoice.
const DocumentRows& invoice_rows();

}  // namespace tables::sales

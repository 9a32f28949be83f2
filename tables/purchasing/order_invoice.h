#pragma once
// The customer invoice an order makes, worked out for the order form; save_order stores it.
#include "postings/purchasing.h"

namespace tables::purchasing {

postings::purchasing::InvoiceFromOrder prepare_invoice(const PurOrderRecord& order, const CustomerRecord& customer);

}  // namespace tables::purchasing

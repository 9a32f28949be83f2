#pragma once
// Recurring invoices: the new invoice that carries a recurrence on (which are due:
// data/routines/recurrence.h).
#include <cstdint>
#include <string>

#include "postings/sales.h"

void WIN_RECURRINGINVOICE();

namespace tables::sales {

using postings::sales::Failure;

// The posting of one renewal (postings/sales.h).
using postings::sales::renew_invoice;

}  // namespace tables::sales

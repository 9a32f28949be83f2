#pragma once
// Recurring invoices: the new invoice that carries a recurrence on (which are due:
// data/routines/recurrence.h).
#include <cstdint>
#include <string>

#include "postings/sales.h"

void WIN_RECURRINGINVOICE();

namespace tables::sales {

using postings::sales::Failure;

// Hands the recurrence of the invoice on to a new one dated `today`: a copy with its lines (new
// line numbers, no serial numbers), unprinted and unpaid, posted as any saved invoice is (stock
// as tracked, back orders, ledger row, balance, running totals); the old invoice keeps "None".
// All in one transaction. `created` gets the new number.
Failure renew_invoice(int32_t invoice_no, int32_t today, int32_t& created);

}  // namespace tables::sales

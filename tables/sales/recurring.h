#pragma once
// Recurring invoices: which are due, and the new invoice that carries a recurrence on.
#include <cstdint>
#include <string>

#include "tables/sales/posting.h"

void WIN_RECURRINGINVOICE();

namespace tables::sales {

// The first day the invoice's next one is due (0: its cycle never falls due). A missed day does
// not lose a recurrence: the invoice is due on any day on or after this one. Month and year
// cycles fall due in the month that follows by the cycle (on its first day; with `exact`, on the
// invoice's own day of that month, or the month's last day when it has fewer days).
int32_t next_due(const std::string& cycle, int32_t date, bool exact);

// Hands the recurrence of the invoice on to a new one dated `today`: a copy with its lines (new
// line numbers, no serial numbers), unprinted and unpaid, posted as any saved invoice is (stock
// as tracked, back orders, ledger row, balance, running totals); the old invoice keeps "None".
// All in one transaction. `created` gets the new number.
Posted renew_invoice(int32_t invoice_no, int32_t today, int32_t& created);

}  // namespace tables::sales

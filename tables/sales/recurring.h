#pragma once
// Recurring invoices: which are due, and the new invoice that carries a recurrence on.
#include <cstdint>
#include <string>

#include "tables/sales/posting.h"

void WIN_RECURRINGINVOICE();

namespace tables::sales {

// Whether the next one of a recurring document dated `date` falls due on `today`. Daily: any
// day after its date. Weekly, 2 and 3 weeks: that very day. Monthly, quarterly, semi-annual: in
// the month that follows by the cycle (its year not compared); annual and bi-annual: in the same
// month one or two years on. In those months the day is any from the document's own day on, or
// with `exact` that day only (later days too when the document's day was a weekend day).
bool recurrence_due(const std::string& cycle, int32_t date, int32_t today, bool exact);

// Hands the recurrence of the invoice on to a new one dated `today`: a copy with its lines (new
// line numbers, no serial numbers), unprinted and unpaid, posted as any saved invoice is (stock
// as tracked, back orders, ledger row, balance, running totals); the old invoice keeps "None".
// All in one transaction. `created` gets the new number.
Posted renew_invoice(int32_t invoice_no, int32_t today, int32_t& created);

}  // namespace tables::sales

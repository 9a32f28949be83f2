#pragma once
// What a ledger row does to its invoice and its customer. A payment lowers the customer's
// balance (and raises the available credit when a limit is set) and counts as paid on its
// invoice, whose date paid becomes the row's date; an initial balance adds its amount to the
// balance. Storing, changing and deleting a row apply or reverse the difference, in the same
// transaction as the row: the caller frames one. A stored row marks its customer as having
// ledger rows.
//
// The writes fail without a message: the caller rolls its transaction back first and then
// reports the failure, so no file stays held while the message waits for its answer.
#include <optional>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/write.h"

namespace postings::customers {

// What a payment row against an invoice leaves of the invoice's total (its `FIN:AmountDue`):
// domain::owed in whole cents, so 71.68 paid on 71.72 leaves 0.04 and no binary remainder.
double left_of_invoice(const FinanceRecord& row);

// Applies a row being stored. `before` is the row as it was when a change began (nullptr for an
// insert). Nothing when every write succeeded, else the write that failed.
abc::Failure apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before);
// Reverses a row that was deleted (the invoice's own posting row changes only the balance).
abc::Failure reverse_ledger_row(const FinanceRecord& row);

// Books a finance charge of `amount` for the customer on `date`: its "FC" row
// (domain::finance_charge_row) and the balance it raises, as any ledger row raises it; a
// customer no longer on file keeps the row alone. In the caller's transaction over FINANCE and
// CUSTOMER (a statement run books all its charges or none).
abc::Failure book_finance_charge(const std::string& customer_no, double amount, int32_t date);

}  // namespace postings::customers

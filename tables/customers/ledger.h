#pragma once
// What a ledger row does to its invoice and its customer. A payment lowers the customer's
// balance (and raises the available credit when a limit is set) and counts as paid on its
// invoice; an initial balance adds its amount to the balance. Storing, changing and deleting a
// row apply or reverse the difference, in the same transaction as the row where the caller
// frames one.
#include "data/dictionary/dictionary.h"

namespace tables::customers {

// Applies a row being stored. `before` is the row as it was when a change began (nullptr for an
// insert). False when the invoice or the customer could not be written (the error is reported).
bool apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before);
// Reverses a row that was deleted.
bool reverse_ledger_row(const FinanceRecord& row);

}  // namespace tables::customers

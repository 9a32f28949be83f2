#pragma once
// What a customer ledger row does to its invoice and its customer. One function of the row as
// stored gives its effects: what it adds to its customer's balance (domain::ledger_cents) and the
// invoice whose amount paid it counts in (what an invoice's rows pay of it is
// domain::InvoicePaid). Storing, changing and deleting a row post the difference between its
// effects before and after, in the same transaction as the row: the caller frames one. The
// invoice's amount paid is what its rows then pay, and its date paid the payment's date. A
// stored row marks its customer as having ledger rows.
//
// What the folder cannot allow is refused before anything is written, with a message naming the
// record (abc::refusal): a payment against an invoice not on file, void, a quote, still being
// entered or another customer's; a change or delete of a row another posting owns (the customer
// credit an invoice applies, a credit memo's row).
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

// A paying row's FIN:AmountDue by its own fields, whatever order a form filled them in: against
// an invoice what it leaves of FIN:INVOICETOTAL (left_of_invoice; a payment row holds none, the
// invoice's own row its total), on account its amount paid.
void complete_row(FinanceRecord& row);

// A ledger form's amount typed into the row: an initial balance's new balance (its amount due,
// marked "INIBAL"), else the amount paid, the row completed (complete_row). `row_amount` reads it
// back.
void set_row_amount(FinanceRecord& row, double amount);
double row_amount(const FinanceRecord& row);

// A new payment of the invoice, as its payment window offers it: of its customer, paying what the
// invoice still owes.
void offer_payment(FinanceRecord& row, const InvoiceRecord& invoice);

// The customer's credit left as the customer form shows it while the limit is typed: what the limit
// leaves of the balance (domain::credit_left), none without a limit.
void follow_credit_limit(CustomerRecord& customer);

// Applies a row being stored (completed first by complete_row). `before` is the row as stored
// (nullptr for an insert). Nothing when every write succeeded, else the write that failed or the
// refusal.
abc::Failure apply_ledger_row(FinanceRecord& row, const FinanceRecord* before);
// The difference the row's effects make, `before` (nullptr: none) becoming `after` (nullptr: gone),
// each taken as it stands: nothing completed or refused (an import writes the rows as a ledger's
// export holds them, and emptying the ledger takes every row back).
abc::Failure post_row_change(const FinanceRecord* before, const FinanceRecord* after);

// Reverses a row that was deleted.
abc::Failure reverse_ledger_row(const FinanceRecord& row);

// Books a finance charge of `amount` for the customer on `date`: its "FC" row
// (domain::finance_charge_row) and the balance it raises, as any ledger row raises it; a
// customer no longer on file keeps the row alone. In the caller's transaction over FINANCE and
// CUSTOMER (a statement run books all its charges or none).
abc::Failure book_finance_charge(const std::string& customer_no, double amount, int32_t date);

// `convert`'s recount of a customer's balance: `customer` (a buffer it writes) takes the balance its
// ledger rows make (`rows_cents`, domain::ledger_cents summed), and the credit its limit leaves.
void keep_rows_balance(CustomerRecord& customer, int64_t rows_cents);

}  // namespace postings::customers

#pragma once
// The customer ledger's rules: what each row adds to the customer's balance, in cents; the
// finance charge on a balance carried into a statement's period and the row that books it; the
// opening balance a year-end closeout carries into the next year.
#include <string>

#include "data/dictionary/records.h"
#include "domain/money.h"

namespace domain {

// Markers of the rows the system writes itself in FIN:DisplayPaymentTerms (compared without
// regard to letter case, as an imported ledger may spell them).
inline constexpr const char* kCreditRow = "CREDIT";          // a customer credit applied to an invoice
inline constexpr const char* kFinanceChargeRow = "FC";       // a finance charge
inline constexpr const char* kInitialBalanceRow = "INIBAL";  // an initial (or carried) balance
bool is_credit_row(const FinanceRecord& row);
bool is_finance_charge(const FinanceRecord& row);
bool is_initial_balance(const FinanceRecord& row);
bool is_initial_balance_kind(const std::string& kind);  // the same marker in any ledger's kind field

// The payment kind that means cash ("Cash", compared without regard to letter case): a credit memo
// of that kind refunds its amount in cash rather than crediting the account.
inline constexpr const char* kCash = "Cash";
bool is_cash(const std::string& kind);
// A credit memo's row that refunds in cash: it pays nothing of its invoice.
bool is_refund(const FinanceRecord& row);

// What the rows of an invoice pay of it: its payments (every row that is neither a credit memo's
// nor an initial balance; a customer credit applied counts as one) and the credit of the credit
// memos raised against it that are not refunds, which pay at most what the payments leave owing.
// Every posting that writes an invoice's amount paid adds its rows here.
class InvoicePaid {
public:
    void add(const FinanceRecord& row);
    void add_payment(Money m) { payments_ += m; }
    void add_memo_credit(Money m) { memos_ += m; }
    Money payments() const { return payments_; }
    Money memo_credit() const { return memos_; }
    // What the memos pay of an invoice of `total`, and what all the rows pay of it.
    Money memos_pay(double total) const;
    Money paid(double total) const { return payments_ + memos_pay(total); }

private:
    Money payments_, memos_;
};

// What a row adds to its customer's balance, in cents: the rows of an invoice, of a credit memo,
// a finance charge and an initial balance add their FIN:AmountDue; a payment takes its
// FIN:AmountDue off; a "CREDIT" row adds nothing (its invoice's own row counts the credit).
Cents ledger_cents(const FinanceRecord& row);

// What storing `after` in place of `before` moves the customer's balance by, in cents: a new
// row has no `before`, a deleted one no `after`. Every posting of a ledger row moves the balance
// by this, so the balance stays the sum of the rows.
Cents ledger_change(const FinanceRecord* before, const FinanceRecord* after);

// The customer's balance moved by `change`, in whole cents; while a credit limit is set the
// credit left is what the limit leaves of the balance.
void move_balance(CustomerRecord& customer, Cents change);
// What the customer's credit limit leaves of its balance, in whole cents.
double credit_left(const CustomerRecord& customer);

// What a vendor ledger row adds to what the firm owes the vendor, in cents: its VEF:AmountDue,
// as the vendor postings keep it.
Cents vendor_ledger_cents(const VenFinRecord& row);

// A balance as rows add up: whole cents.
class Balance {
public:
    void add(const FinanceRecord& row) { cents_ += ledger_cents(row); }
    void add(const VenFinRecord& row) { cents_ += vendor_ledger_cents(row); }
    void add(Cents cents) { cents_ += cents; }
    Cents cents() const { return cents_; }
    double amount() const { return from_cents(cents_); }

private:
    Cents cents_ = 0;
};

// The finance charge on a balance carried into a period: the company's percentage of an owed
// balance, in cents; none on a credit or a zero balance.
double finance_charge(double previous, double percent);

// The ledger row that books a finance charge of `amount` for `customer_no` on `date`.
FinanceRecord finance_charge_row(const std::string& customer_no, double amount, int32_t date);

// The row a closeout leaves for a customer whose rows up to the closing date it removed: their
// sum, dated the day after, as an initial balance.
FinanceRecord opening_balance_row(const std::string& customer_no, Cents closed, int32_t day_after);

}  // namespace domain

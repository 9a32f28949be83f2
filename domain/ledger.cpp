/*
 * Decides what a ledger row does to a balance and what an invoice's rows pay of it. A row's kind
 * comes from its payment-terms marker and its invoice and memo numbers; ledger_cents turns that
 * into a signed amount, ledger_change takes the difference between two states of a row, and
 * move_balance applies it to the customer.
 */
#include "domain/ledger.h"

#include <algorithm>

#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace domain {

namespace {
bool kind_is(const FinanceRecord& row, const char* marker) {
    return rt::equal_nocase(rt::CLIP(row.DisplayPaymentTerms), marker);
}
}  // namespace

bool is_credit_row(const FinanceRecord& row) { return kind_is(row, kCreditRow); }
bool is_finance_charge(const FinanceRecord& row) { return kind_is(row, kFinanceChargeRow); }
bool is_initial_balance(const FinanceRecord& row) { return kind_is(row, kInitialBalanceRow); }
bool is_initial_balance_kind(const std::string& kind) { return rt::equal_nocase(rt::CLIP(kind), kInitialBalanceRow); }

bool is_cash(const std::string& kind) { return rt::equal_nocase(rt::CLIP(kind), kCash); }

bool is_refund(const FinanceRecord& row) { return row.CreditMemoNo != 0 && is_cash(row.DisplayPaymentTerms); }

void InvoicePaid::add(const FinanceRecord& row) {
    if (row.CreditMemoNo != 0) {
        if (!is_refund(row)) memos_ += Money::of(row.AmountPaid);
    } else if (!row.InitialBalance) {
        payments_ += Money::of(row.AmountPaid);
    }
}

Money InvoicePaid::memos_pay(double total) const {
    const Money none;
    // With a total of 100, payments of 70 and memos of 50, the memos pay 30. The inner max keeps
    // the upper bound at zero when payments exceed the total, since std::clamp needs ordered
    // bounds.
    return std::clamp(memos_, none, std::max(none, owed(total, payments_)));
}

Cents ledger_cents(const FinanceRecord& row) {
    // Tested first, because a credit row that carries an invoice number would otherwise be added
    // below.
    if (is_credit_row(row)) return 0;
    const bool adds = row.InvoiceNo != 0 || row.CreditMemoNo != 0 || is_finance_charge(row) || is_initial_balance(row);
    const Cents amount = to_cents(row.AmountDue);
    return adds ? amount : -amount;
}

Cents ledger_change(const FinanceRecord* before, const FinanceRecord* after) {
    // Editing a row that adds 100.00 so that it adds 120.00 moves the balance by 2000 cents.
    return (after ? ledger_cents(*after) : 0) - (before ? ledger_cents(*before) : 0);
}

void move_balance(CustomerRecord& c, Cents change) {
    c.Balance = from_cents(to_cents(c.Balance) + change);
    // Runs after the new Balance is stored, since credit_left reads it. Without a limit,
    // CreditLeft keeps its old value.
    if (c.CreditLimit != 0) c.CreditLeft = credit_left(c);
}

double credit_left(const CustomerRecord& c) { return (Money::of(c.CreditLimit) - Money::of(c.Balance)).amount(); }

Cents vendor_ledger_cents(const VenFinRecord& row) { return to_cents(row.AmountDue); }

double finance_charge(double previous, double percent) {
    // A credit earns no charge: the ledger could not show one, so the statement does not either.
    return percent != 0 && previous > 0 ? rt::round_cents(previous * percent / 100) : 0;
}

FinanceRecord finance_charge_row(const std::string& customer_no, double amount, int32_t date) {
    FinanceRecord r{};
    r.CustomerNo = rt::CLIP(customer_no);
    // With no invoice or memo number on the row, this marker alone makes ledger_cents add the
    // amount instead of subtracting it as a payment.
    r.DisplayPaymentTerms = kFinanceChargeRow;
    r.Date = date;
    r.MONTH = rt::MONTH(date);
    r.Year = rt::YEAR(date);
    r.AmountDue = rt::round_cents(amount);
    r.CreditCardAuthorizeNo = "0";
    return r;
}

FinanceRecord opening_balance_row(const std::string& customer_no, Cents closed, int32_t day_after) {
    FinanceRecord r{};
    r.CustomerNo = rt::CLIP(customer_no);
    r.AmountDue = from_cents(closed);
    r.Date = day_after;
    r.Year = rt::YEAR(day_after);
    r.MONTH = rt::MONTH(day_after);
    // The flag keeps InvoicePaid::add from counting the row as a payment, while the marker below
    // makes ledger_cents add it to the balance.
    r.InitialBalance = 1;
    r.DisplayPaymentTerms = kInitialBalanceRow;
    r.CheckInvoice = 1;
    return r;
}

}  // namespace domain

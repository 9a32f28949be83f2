// The customer ledger's sign rule in cents, the finance charge and the rows the system writes.
#include <gtest/gtest.h>

#include "domain/ledger.h"
#include "platform/rt/date.h"

using namespace domain;

namespace {

FinanceRecord row(const char* kind, double due, int32_t invoice = 0, int32_t memo = 0) {
    FinanceRecord r{};
    r.DisplayPaymentTerms = kind;
    r.AmountDue = due;
    r.InvoiceNo = invoice;
    r.CreditMemoNo = memo;
    return r;
}

TEST(Ledger, EachRowAddsOrTakesOffItsAmountInCents) {
    struct Case {
        const char* name;
        FinanceRecord row;
        Cents cents;
    };
    const Case cases[] = {
        {"an invoice's row adds", row("On Account", 100.10, 7), 10010},
        {"a credit memo's row adds its negative amount", row("", -50, 0, 3), -5000},
        {"a finance charge adds", row("FC", 1.5), 150},
        {"in any letter case", row("fc", 1.5), 150},
        {"an initial balance adds", row("IniBal", 20), 2000},
        {"a payment takes off", row("Cash", 30), -3000},
        {"a credit row counts in its invoice's row", row("Credit", -30, 7), 0},
        {"half a cent away from zero", row("Visa", 0.005), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledger_cents(c.row), c.cents);
    }
    // A balance of many rows holds no binary remainder.
    Balance b;
    for (int i = 0; i < 1000; ++i) b.add(row("FC", 0.1));
    b.add(row("Cash", 0.3));
    EXPECT_EQ(b.cents(), 9970);
    EXPECT_EQ(b.amount(), 99.7);

    // A vendor's ledger adds each row's amount due, in cents.
    Balance vendor;
    VenFinRecord order{}, payment{};
    order.AmountDue = 0.1;
    payment.AmountDue = -0.3;
    for (int i = 0; i < 7; ++i) vendor.add(order);
    vendor.add(payment);
    EXPECT_EQ(vendor.cents(), 40);
    EXPECT_EQ(vendor.amount(), 0.4);
}

// Storing, changing and deleting a row move the balance by the row's effect, so the balance stays
// the sum of the rows whatever the kind of row; the credit left follows the limit.
TEST(Ledger, APostedRowMovesTheBalanceByItsEffect) {
    FinanceRecord paid = row("Cash", -40.1, 7), charge = row("FC", 0.17), credit = row("CREDIT", -30, 7);
    paid.AmountPaid = 40.1;
    credit.AmountPaid = 30;
    FinanceRecord paid_more = paid;
    paid_more.AmountPaid = 50;
    paid_more.AmountDue = -50;
    struct Case {
        const char* name;
        const FinanceRecord *before, *after;
        Cents change;
    };
    const Case cases[] = {
        {"a payment on an invoice", nullptr, &paid, -4010},
        {"the payment raised", &paid, &paid_more, -990},
        {"the payment deleted", &paid_more, nullptr, 5000},
        {"a finance charge", nullptr, &charge, 17},
        {"the finance charge deleted", &charge, nullptr, -17},
        {"an applied credit, stored or deleted", &credit, nullptr, 0},
        {"nothing", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledger_change(c.before, c.after), c.change);
    }

    CustomerRecord c{};
    c.Balance = 107.24;
    move_balance(c, -4010);
    EXPECT_EQ(c.Balance, 67.14);  // whole cents, where 107.24 - 40.10 leaves a remainder
    EXPECT_EQ(c.CreditLeft, 0);   // no limit: the credit left stays
    c.CreditLimit = 1000;
    move_balance(c, 17);
    EXPECT_EQ(c.Balance, 67.31);
    EXPECT_EQ(c.CreditLeft, 932.69);
    move_balance(c, -100000);
    EXPECT_EQ(c.CreditLeft, 1932.69);  // a credit adds to what may be bought
}

TEST(Ledger, FinanceChargeOnAnOwedBalanceOnly) {
    EXPECT_EQ(finance_charge(100, 1.5), 1.5);
    EXPECT_EQ(finance_charge(33.33, 1.5), 0.5);  // 0.49995 in cents
    EXPECT_EQ(finance_charge(-5, 2), 0);
    EXPECT_EQ(finance_charge(0, 2), 0);
    EXPECT_EQ(finance_charge(100, 0), 0);

    const int32_t day = rt::DATE(3, 31, 2026);
    const FinanceRecord fc = finance_charge_row("C1   ", 1.499, day);
    EXPECT_EQ(fc.CustomerNo, "C1");
    EXPECT_TRUE(is_finance_charge(fc));
    EXPECT_EQ(fc.AmountDue, 1.5);
    EXPECT_EQ(fc.MONTH, 3);
    EXPECT_EQ(fc.Year, 2026);
    EXPECT_EQ(ledger_cents(fc), 150);

    const FinanceRecord open = opening_balance_row("C1", -1234, day);
    EXPECT_TRUE(is_initial_balance(open));
    EXPECT_EQ(open.InitialBalance, 1);
    EXPECT_EQ(ledger_cents(open), -1234);
}

}  // namespace

// A representative's commission on invoices made as the invoice form makes them.
#include <gtest/gtest.h>

#include "domain/amounts.h"
#include "domain/commission.h"

using namespace domain;

namespace {

// One line of `price` at cost `cost`, discounted as typed, no tax, paid but for `owed`.
InvoiceRecord sale(double price, double cost, double discount, bool percent, double owed = 0) {
    DescriptionRecord l{};
    l.QUANTITY = 1, l.PRICE = price, l.COST = cost, l.TAXABLE = 1;
    LineRules r;
    r.system = TaxSystem::European;
    r.customer_discount = discount;
    r.percent = percent;
    compute_line(l, r);
    InvoiceRecord d{};
    d.CUSTOMERDISCOUNT = discount;
    d.USEPERCENTDISCOUNT = percent;
    compute_totals(d, sum_lines({l}), DocumentRules{.system = TaxSystem::European, .insert = true});
    // Set after compute_totals, since the paid part is worked out from TOTALDUE. `owed` may be
    // negative: 100.00 due with -3 owed makes 103.00 paid, which is the overpaid case.
    d.AmountPaid = d.TOTALDUE - owed;
    d.AmountOwed = owed;
    return d;
}

// The basis is given as the stored text, so a case can name one the commission does not know, or a
// known one in other letter case.
SalesmanRecord rep(const char* basis, double rate, bool allowed = true) {
    SalesmanRecord s{};
    s.DISPLAYGROSSPROFITCOMMISSION = basis;
    s.COMMISSIONRATE = rate;
    s.ALLOWCOMMISSION = allowed;
    return s;
}

TEST(Commission, FollowsTheBasisOnTheSalesAfterDiscounts) {
    struct Case {
        const char* name;
        InvoiceRecord invoice;
        SalesmanRecord rep;
        double discount, net, profit, all, paid;
    };
    // Worked by hand: 10 % of 19.99 is 1.999, rounded to 2.00, which leaves 17.99 net; less the
    // cost of 10 the profit is 7.99, and 5 % of that is 0.3995. The last figure equals the one
    // before it where AmountOwed is 0, and is 0 where 0.01 is still owed or 3.00 was overpaid.
    const Case cases[] = {
        // 10.00 off 200.00 by amount, cost 120: the invoice stores 190.00 after its discount.
        {"profit after a discount by amount", sale(200, 120, 10, false), rep("Total Profit", 5), 10, 190, 70, 3.5, 3.5},
        {"profit after a percentage", sale(19.99, 10, 10, true), rep("Total Profit", 5), 2, 17.99, 7.99, 0.3995, 0.3995},
        {"0.115 rounds away from zero", sale(1.15, 0.5, 10, true, 0.01), rep("Total Profit", 5), 0.12, 1.03, 0.53,
         0.0265, 0},
        {"below cost", sale(100, 120, 5, false), rep("Total Profit", 5), 5, 95, -25, -1.25, -1.25},
        // "Total Sales" pays on the sales after discounts (292.39), not on the profit.
        {"sales after discounts", sale(300, 133.5, 7.61, false), rep("Total Sales", 10), 7.61, 292.39, 158.89, 29.239,
         29.239},
        {"gross", sale(300, 133.5, 7.61, false), rep("Total Gross", 10), 7.61, 292.39, 158.89, 29.239, 29.239},
        {"retail before discounts", sale(300, 133.5, 7.61, false), rep("Total Retail", 10), 7.61, 292.39, 158.89, 30, 30},
        {"no basis this system knows", sale(100, 60, 0, true), rep("Total Gross and more", 10), 0, 100, 40, 0, 0},
        {"letter case counts", sale(100, 60, 0, true), rep("total gross", 10), 0, 100, 40, 0, 0},
        {"no commission allowed", sale(100, 60, 0, true), rep("Total Gross", 10, false), 0, 100, 40, 0, 0},
        {"overpaid is not paid in full", sale(100, 60, 0, true, -3), rep("Total Gross", 10), 0, 100, 40, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Commission got = invoice_commission(c.invoice, c.rep);
        // The tolerance takes up binary remainders but not a rounding to cents: a commission of
        // 0.3995 returned as 0.40 would fail. The discount, net and profit expected here are whole
        // cents.
        EXPECT_NEAR(got.discount, c.discount, 1e-9);
        EXPECT_NEAR(got.net, c.net, 1e-9);
        EXPECT_NEAR(got.profit, c.profit, 1e-9);
        EXPECT_NEAR(got.all, c.all, 1e-9);
        EXPECT_NEAR(got.paid, c.paid, 1e-9);
    }
}

}  // namespace

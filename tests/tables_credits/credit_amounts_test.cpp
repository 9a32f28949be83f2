// Credit memo line amounts and memo totals, case by case for the tax systems.
#include <gtest/gtest.h>

#include "tables/credits/credit_amounts.h"

using namespace tables::credits;

namespace {

// Checks the credit memo arithmetic on records built in memory, with no files or windows. A line
// is computed from its own fields plus a set of rules, line sums are turned into memo totals, and
// a customer's tax settings are copied onto a memo. The functions write most results into the
// record passed to them, so the tests read the fields back after each call. Each row of the line
// table gives the inputs first and the expected results after them.
struct LineCase {
    const char* name;
    TaxSystem system;
    double q, p, line_discount, memo_discount;
    bool taxable, gst_taxable, pst_on_gst;
    double tax_rate, gst_rate;
    bool restock, restock_percent;
    double fee;
    // expected
    double amount, discount, discounted, tax, gst, restocking, total;
};

TEST(CreditLineAmounts, ByTaxSystemDiscountAndRestocking) {
    // With PST on GST, the 8% applies to 20 plus 1 of GST, giving 1.68 instead of 1.60. A memo
    // discount of 10% turns 50 into 45, and the tax is taken on the 45. Restocking is subtracted:
    // a flat fee of 5 leaves 95, while 15 as a percentage of 100 leaves 85. For Australia the
    // amount holds its tax (110) while the discounted figure stays at 100.
    const LineCase cases[] = {
        {"GST/PST", TaxSystem::CanadianGstPst, 2, 10, 0, 0, true, true, false, 0.08, 0.05, false, false, 0,
         20, 0, 20, 1.6, 1, 0, 22.6},
        {"PST on GST", TaxSystem::CanadianGstPst, 2, 10, 0, 0, true, true, true, 0.08, 0.05, false, false, 0,
         20, 0, 20, 1.68, 1, 0, 22.68},
        {"GST only", TaxSystem::CanadianGstPst, 2, 10, 0, 0, false, true, false, 0.08, 0.05, false, false, 0,
         20, 0, 20, 0, 1, 0, 21},
        {"memo discount", TaxSystem::European, 1, 50, 0, 10, true, false, false, 0.2, 0, false, false, 0,
         50, 5, 45, 9, 0, 0, 54},
        // The amount stays before the discount, as on the invoice line it may be copied from.
        {"item discount", TaxSystem::European, 1, 100, 20, 0, true, false, false, 0.2, 0, false, false, 0,
         100, 20, 80, 16, 0, 0, 96},
        {"flat fee", TaxSystem::International, 1, 100, 0, 0, false, false, false, 0.1, 0, true, false, 5,
         100, 0, 100, 0, 0, 5, 95},
        {"percent fee", TaxSystem::International, 1, 100, 0, 0, false, false, false, 0.1, 0, true, true, 15,
         100, 0, 100, 0, 0, 15, 85},
        {"fee unchecked", TaxSystem::International, 1, 100, 0, 0, false, false, false, 0.1, 0, false, true, 15,
         100, 0, 100, 0, 0, 0, 100},
        {"Australia", TaxSystem::Australia, 1, 100, 0, 0, true, false, false, 0.1, 0, false, false, 0,
         110, 0, 100, 10, 0, 0, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrscriptionRecord l{};
        l.QUANTITY = c.q;
        l.PRICE = c.p;
        l.LINEITEMDISCOUNT = c.line_discount;
        l.TAXABLE = c.taxable;
        l.GSTTAXABLE = c.gst_taxable;
        l.RESTOCKINGCHECK = c.restock;
        l.RESTOCKINGFEE = c.fee;
        CreditLineRules r;
        r.system = c.system;
        r.customer_discount = c.memo_discount;
        r.tax_rate = c.tax_rate;
        r.gst_rate = c.gst_rate;
        r.pst_on_gst = c.pst_on_gst;
        r.restock_percent = c.restock_percent;
        // The return value is the amount after discounts and before tax; the other results are
        // written into the line.
        const double discounted = compute_credit_line(l, r);
        EXPECT_NEAR(l.AMOUNT, c.amount, 1e-9);
        EXPECT_NEAR(l.DISCOUNTAMOUNT, c.discount, 1e-9);
        EXPECT_NEAR(discounted, c.discounted, 1e-9);
        EXPECT_NEAR(l.TAX, c.tax, 1e-9);
        EXPECT_NEAR(l.GST, c.gst, 1e-9);
        EXPECT_NEAR(l.RESTOCKINGAMOUNT, c.restocking, 1e-9);
        EXPECT_NEAR(l.AMOUNTWITHTAX, c.total, 1e-9);
        // An unchecked fee is cleared from the line as well as ignored: the "fee unchecked" row
        // goes in with 15 and must come out with 0.
        if (!c.restock) { EXPECT_EQ(l.RESTOCKINGFEE, 0); }
    }
}

TEST(CreditMemoTotals, DiscountRestockShippingAndTaxesByTaxSystem) {
    CreditSums s;
    s.retail = 200;
    s.restocking = 5;
    s.tax = 8;
    s.gst = 5;
    s.county_tax = 1;
    s.city_tax = 2;
    // Here total is only the case's label; value is the expected TotalDue.
    struct Case {
        TaxSystem system;
        const char* total;
        double value;
    } cases[] = {
        {TaxSystem::CanadianGstPst, "GST/PST", 198},
        {TaxSystem::UnitedStates, "US", 180 - 5 + 10 + 8 + 1 + 2},
        {TaxSystem::European, "VAT", 193},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        CreditRecord m{};
        m.CUSTOMERDISCOUNT = 10;
        m.SHIPPING = 10;
        const double shown = compute_credit_totals(m, s, c.system);
        EXPECT_NEAR(shown, 20, 1e-9);
        // Despite its name the field holds what is left after the discount, 200 - 20 = 180, while
        // the call returns the 20. From there Canada gets 180 - 5 + 10 + 8 + 5 = 198; the European
        // case has no GST, so 193.
        EXPECT_NEAR(m.TOTALDISCOUNT, 180, 1e-9);
        EXPECT_NEAR(m.TotalDue, c.value, 1e-9);
    }
    // Australian line amounts are already after the discount and hold their tax.
    CreditRecord au{};
    au.CUSTOMERDISCOUNT = 10;
    au.SHIPPING = 10;
    // The 10% is not taken again and the tax is not added: 200 - 5 restocking + 10 shipping = 205.
    EXPECT_NEAR(compute_credit_totals(au, s, TaxSystem::Australia), 0, 1e-9);
    EXPECT_NEAR(au.TOTALDISCOUNT, 200, 1e-9);
    EXPECT_NEAR(au.TotalDue, 205, 1e-9);
    // Rounded to the cent.
    CreditSums t;
    t.retail = 10.006;
    CreditRecord m{};
    compute_credit_totals(m, t, TaxSystem::European);
    EXPECT_DOUBLE_EQ(m.TotalDue, 10.01);
    t.retail = 10.004;
    // The same memo is used again, so this also shows that the total is computed afresh and not
    // added to the last one.
    compute_credit_totals(m, t, TaxSystem::European);
    EXPECT_DOUBLE_EQ(m.TotalDue, 10.0);
}

TEST(CreditMemoRates, TaxLineIsBuiltOnceFromTheNumbers) {
    SetUpRecord set{};
    set.DISPLAYTAXTYPE = "Canadian (GST/PST)";
    set.GST = 0.05;
    CustomerRecord c{};
    c.TaxNumber = "P-1";
    c.TaxAmount = 0.08;
    CreditRecord m{};
    credit_rates_from_customer(m, c, set, "G-9");
    EXPECT_EQ(m.TAXINFO, "PST#: P-1  GST#: G-9");
    EXPECT_DOUBLE_EQ(m.TAXRATE, 0.08);
    EXPECT_DOUBLE_EQ(m.GSTTAXRATE, 0.05);
    // A changed number shows whether the second call rebuilds the line.
    c.TaxNumber = "P-2";
    credit_rates_from_customer(m, c, set, "G-9");
    EXPECT_EQ(m.TAXINFO, "PST#: P-1  GST#: G-9");  // kept once it holds text

    set.DISPLAYTAXTYPE = "United States (TAX)";
    c.NoPSTTax = 1;
    CreditRecord us{};
    // The rates start above zero, so a zero sum proves that the exemption clears all three, even
    // though the customer still has a rate of 0.08.
    us.TAXRATE = us.COUNTYTAXRATE = us.CITYTAXRATE = 0.1;
    credit_rates_from_customer(us, c, set, "");
    EXPECT_EQ(us.TAXRATE + us.COUNTYTAXRATE + us.CITYTAXRATE, 0);
    EXPECT_EQ(us.TAXINFO, "Tax#: P-2");
}

}  // namespace

namespace {

// Lines of older memos hold their amount after the item discount; new lines keep it before, as
// invoice lines do. Both credit 80.
TEST(CreditMemoTotals, OlderLinesHoldTheirAmountAfterTheItemDiscount) {
    CrscriptionRecord older{}, newer{};
    for (auto* l : {&older, &newer}) l->QUANTITY = 1, l->PRICE = 100, l->LINEITEMDISCOUNT = 20, l->DISCOUNTAMOUNT = 20;
    older.AMOUNT = 80;
    newer.AMOUNT = 100;
    // The older line's 80 already equals 100 - 20, so nothing is pending; the newer line still
    // holds the full 100, so its 20 is yet to come off.
    EXPECT_EQ(pending_discount(older), 0);
    EXPECT_EQ(pending_discount(newer), 20);
    CreditRecord m{};
    compute_credit_totals(m, sum_credit_lines({older, newer}), TaxSystem::European);
    // Retail is 80 + 100 = 180, and only the newer line's 20 is deducted, leaving 160. Taking the
    // discount from both lines would give 140.
    EXPECT_DOUBLE_EQ(m.RETAIL, 180);
    EXPECT_DOUBLE_EQ(m.TOTALDISCOUNT, 160);
    EXPECT_DOUBLE_EQ(m.TotalDue, 160);
}

}  // namespace

// Line amounts, document totals and tax rates of each tax system, as tables of worked cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/amounts.h"

using namespace domain;

namespace {

// The defaults make the common line: one unit, taxable, no GST, no labor. The cases fill the
// fields in order, so a new field belongs at the end, or it shifts the numbers of the rows below.
struct LineIn {
    double q = 1, p = 0, bo = 0, cost = 0, ld = 0;
    uint8_t tx = 1, gt = 0, labor = 0;
};
// The discounted value is what compute_line returns rather than a field of the record, and
// with_tax is that value plus the taxes.
struct LineOut {
    double amount, discount, discounted, tax, gst, county, city, labor, with_tax;
};
struct LineCase {
    std::string name;
    LineRules rules;
    LineIn in;
    LineOut out;
};

// The discount cd is a percentage when percent is true and a sum of money otherwise, while tr is a
// fraction, 0.05 for five per cent.
LineRules rules(TaxSystem s, double tr, double cd = 0, bool percent = true) {
    LineRules r;
    r.system = s;
    r.tax_rate = tr;
    r.customer_discount = cd;
    r.percent = percent;
    return r;
}
LineRules with(LineRules r, auto fn) {
    fn(r);
    return r;
}

TEST(LineAmounts, EachTaxSystem) {
    // GST is kept apart from the tax charged at tax_rate. For 2 at 10.00 the GST is 1.00 and the
    // tax 1.60; with pst_on_gst the tax is taken on 21.00 instead and comes to 1.68.
    const LineRules gstpst = with(rules(TaxSystem::CanadianGstPst, 0.08), [](LineRules& r) { r.gst_rate = 0.05; });
    const LineRules us = with(rules(TaxSystem::UnitedStates, 0.05), [](LineRules& r) {
        r.county_rate = 0.01;
        r.city_rate = 0.02;
    });
    // The base applies to the unit price, not to the line. Two units at 150.00 pay 5 per cent on
    // the first 100.00 of each and 3 per cent on the other 50.00, so 2 x (5.00 + 1.50) = 13.00.
    // Three at 80.00 stay under the base, though the line comes to 240.00, and pay 5 per cent
    // throughout, 12.00.
    const LineRules graduated = with(rules(TaxSystem::UnitedStates, 0.05), [](LineRules& r) {
        r.graduated = true;
        r.graduated_base = 100;
        r.graduated_over = 0.03;
    });
    // The amount is rounded to cents but what follows is not: 3 at 3.335 make 10.005, stored as
    // 10.01; 15 per cent off is 1.5015, and 13 per cent of the remaining 8.5085 is 1.106105. Units
    // on back order leave the charge, 5 less 2 at 10.00 giving 30.00, unless the rules charge
    // them; 3 ordered with 4 on back order give 0, not a negative amount. A labor line puts its
    // value in LABOR and leaves AMOUNT at 0, yet is taxed like an item.
    const std::vector<LineCase> cases = {
        // name, rules, {q, p, bo, cost, ld, tx, gt, labor}, {amount, discount, discounted, tax, gst, county, city, labor, total}
        {"GST/PST both taxable", gstpst, {2, 10, 0, 0, 0, 1, 1}, {20, 0, 20, 1.6, 1, 0, 0, 0, 22.6}},
        {"GST/PST PST on GST", with(gstpst, [](LineRules& r) { r.pst_on_gst = true; }), {2, 10, 0, 0, 0, 1, 1},
         {20, 0, 20, 1.68, 1, 0, 0, 0, 22.68}},
        // A discount by amount is the document's: the line is taxed on its whole amount.
        {"GST/PST amount discount still taxed", with(gstpst, [](LineRules& r) { r.customer_discount = 10, r.percent = false; }),
         {2, 10, 0, 0, 0, 1, 1}, {20, 0, 20, 1.6, 1, 0, 0, 0, 22.6}},
        {"GST/PST GST only", gstpst, {1, 100, 0, 0, 0, 0, 1}, {100, 0, 100, 0, 5, 0, 0, 0, 105}},
        {"GST/PST labor", gstpst, {1, 60, 0, 0, 0, 1, 1, 1}, {0, 0, 60, 4.8, 3, 0, 0, 60, 67.8}},
        {"HST percent discount", rules(TaxSystem::CanadianHst, 0.13, 10), {1, 50}, {50, 5, 45, 5.85, 0, 0, 0, 0, 50.85}},
        {"HST amount discount", rules(TaxSystem::CanadianHst, 0.13, 10, false), {1, 50}, {50, 0, 50, 6.5, 0, 0, 0, 0, 56.5}},
        {"US line discount", with(us, [](LineRules& r) { r.customer_discount = 0; }), {1, 100, 0, 0, 20},
         {100, 20, 80, 4, 0, 0.8, 1.6, 0, 86.4}},
        {"US document percentage wins over line", with(us, [](LineRules& r) { r.customer_discount = 10; }),
         {1, 100, 0, 0, 20}, {100, 10, 90, 4.5, 0, 0.9, 1.8, 0, 97.2}},
        // A discount by amount comes off the document afterwards: the item's own discount stays.
        {"US amount discount keeps the item discount",
         with(us, [](LineRules& r) { r.customer_discount = 10, r.percent = false; }), {1, 100, 0, 0, 20},
         {100, 20, 80, 4, 0, 0.8, 1.6, 0, 86.4}},
        {"US not taxable", us, {3, 10, 0, 0, 0, 0}, {30, 0, 30, 0, 0, 0, 0, 0, 30}},
        {"US labor", us, {3, 40, 0, 0, 0, 1, 0, 1}, {0, 0, 120, 6, 0, 1.2, 2.4, 120, 129.6}},
        // A line's tax and discount are kept as computed: the document rounds their sums once.
        {"a line's tax as computed", rules(TaxSystem::European, 0.05), {1, 10.1}, {10.1, 0, 10.1, 0.505, 0, 0, 0, 0, 10.605}},
        {"amount in cents, discount and tax as computed", rules(TaxSystem::CanadianHst, 0.13, 0), {3, 3.335, 0, 0, 15},
         {10.01, 1.5015, 8.5085, 1.106105, 0, 0, 0, 0, 9.614605}},
        // The base tax of a graduated line is no GST: the line's GST field charges GST only.
        {"US graduated above base", graduated, {2, 150}, {300, 0, 300, 13, 0, 0, 0, 0, 313}},
        {"US graduated below base counts every unit", graduated, {3, 80}, {240, 0, 240, 12, 0, 0, 0, 0, 252}},
        {"VAT line discount total after discount", rules(TaxSystem::European, 0.2), {1, 100, 0, 0, 10},
         {100, 10, 90, 18, 0, 0, 0, 0, 108}},
        {"International not taxable", rules(TaxSystem::International, 0.15), {1, 10, 0, 0, 0, 0}, {10, 0, 10, 0, 0, 0, 0, 0, 10}},
        // Prices that include the tax are shown with it: the line stores as under any system.
        {"Australia stores without the tax", rules(TaxSystem::Australia, 0.1), {1, 100}, {100, 0, 100, 10, 0, 0, 0, 0, 110}},
        {"Australia discount", rules(TaxSystem::Australia, 0.1, 10), {2, 50}, {100, 10, 90, 9, 0, 0, 0, 0, 99}},
        {"Australia labor taxed once", rules(TaxSystem::Australia, 0.1), {2, 50, 0, 0, 0, 1, 0, 1}, {0, 0, 100, 10, 0, 0, 0, 100, 110}},
        {"back order not charged", rules(TaxSystem::European, 0.2), {5, 10, 2, 0, 0, 0}, {30, 0, 30, 0, 0, 0, 0, 0, 30}},
        {"back order charged", with(rules(TaxSystem::European, 0.2), [](LineRules& r) { r.charge_backorders = true; }),
         {5, 10, 2, 0, 0, 0}, {50, 0, 50, 0, 0, 0, 0, 0, 50}},
        // A quantity lowered below the back order it had (the form, before the save moves it).
        {"back order left from a larger quantity", rules(TaxSystem::European, 0.2), {3, 10, 4, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DescriptionRecord l{};
        l.QUANTITY = c.in.q;
        l.PRICE = c.in.p;
        l.AMOUNTBACKORDERED = c.in.bo;
        l.COST = c.in.cost;
        l.LINEITEMDISCOUNT = c.in.ld;
        l.TAXABLE = c.in.tx;
        l.GSTTAXABLE = c.in.gt;
        l.LABORBUTTON = c.in.labor;
        // Values left from an earlier computation must not survive.
        l.TAX = l.GST = l.COUNTYTAX = l.CITYTAX = 99;
        // No case has a price of -1, so a GST/PST labor line passes only if the function really
        // sets this to the line's price.
        double labor_rate = -1;
        double discounted = compute_line(l, c.rules, &labor_rate);
        EXPECT_NEAR(l.AMOUNT, c.out.amount, 1e-9);
        EXPECT_NEAR(l.DISCOUNTAMOUNT, c.out.discount, 1e-9);
        EXPECT_NEAR(discounted, c.out.discounted, 1e-9);
        EXPECT_NEAR(l.TAX, c.out.tax, 1e-9);
        EXPECT_NEAR(l.GST, c.out.gst, 1e-9);
        EXPECT_NEAR(l.COUNTYTAX, c.out.county, 1e-9);
        EXPECT_NEAR(l.CITYTAX, c.out.city, 1e-9);
        EXPECT_NEAR(l.LABOR, c.out.labor, 1e-9);
        EXPECT_NEAR(l.AMOUNTWITHTAX, c.out.with_tax, 1e-9);
        if (c.rules.system == TaxSystem::CanadianGstPst && c.in.labor) {
            EXPECT_EQ(labor_rate, c.in.p);
        }
        // Running it again changes nothing (the form runs it after every event).
        DescriptionRecord again = l;
        compute_line(again, c.rules);
        // Compared for equality without a tolerance: the function must not build on a result it
        // stored before, as a discount taken twice would.
        EXPECT_EQ(again, l);
    }
}

TEST(LineAmounts, UnknownTaxSystemComputesNothing) {
    DescriptionRecord l{};
    l.QUANTITY = 2;
    l.PRICE = 10;
    // A marker: 2 at 10.00 would make 20, so a surviving 7 shows that the amount was not touched.
    l.AMOUNT = 7;
    compute_line(l, rules(TaxSystem::Other, 0.1));
    EXPECT_EQ(l.AMOUNT, 7);
    EXPECT_EQ(tax_system("Martian (MTX)"), TaxSystem::Other);
    // Trailing blanks in the stored name must not keep it from being recognised.
    EXPECT_EQ(tax_system("Canadian (HST)  "), TaxSystem::CanadianHst);
}

// The field total_discount is what remains after the discount, 180 for a retail of 200 less 20;
// shown is the discount itself, which compute_totals returns.
struct TotalsCase {
    std::string name;
    TaxSystem system;
    LineSums sums;
    // document: percent, discount, shipping, tax shipping, tax rate, gst rate, cod
    bool percent;
    double cd, shipping;
    uint8_t tax_shipping;
    double tr, gr;
    bool pst_on_gst;
    // expected
    double total_discount, tax, gst, total_due, shown;
};

TEST(DocumentTotals, EachTaxSystem) {
    // The line discounts already add up to 20, so the document's 10 per cent must not be taken off
    // again: 200 less 20 plus 23.40 of tax is 203.40.
    LineSums hst{.retail = 200, .tax = 23.4, .discount = 20};
    // 150 taxable at 5 % (tax 7.5 ... as entered), 50 not taxable.
    LineSums mixed{.retail = 200, .tax = 10, .net = {{50, 0}, {150, 0}}};
    // The 8.40 of tax already includes the part charged on GST. Shipping of 10.00 brings GST of
    // 0.50 and then 8 per cent of 10.50, which is 0.84; the tax of the lines must not be raised a
    // second time.
    LineSums gst{.retail = 100, .tax = 1.68 * 5, .gst = 5};
    // Once the discount has taken its 1.00 off the tax of 10.00, shipping of 5.00 adds 0.50, which
    // gives 9.50; the total is 90.00 + 5.00 + 9.50 = 104.50.
    LineSums aus{.retail = 100, .tax = 10, .net = {{0, 0}, {100, 0}}};
    // A discount by amount is set against the taxable part first: 10.00 off the 150.00 at 5 per
    // cent lowers the tax from 10.00 to 9.50. A discount of 160.00 exceeds that part, so the tax
    // stops at 0; 20 per cent of 160.00 would be 32.00, more than the 30.00 there was.
    const std::vector<TotalsCase> cases = {
        {"HST percent", TaxSystem::CanadianHst, hst, true, 10, 0, 0, 0.13, 0, false, 180, 23.4, 0, 203.4, 20},
        // A discount by amount comes off the taxable part and takes its tax with it.
        {"US amount discount off the taxable part", TaxSystem::UnitedStates, mixed, false, 10, 0, 0, 0.05, 0, false, 190, 9.5,
         0, 199.5, 10},
        {"HST amount discount off the taxable part", TaxSystem::CanadianHst, mixed, false, 10, 0, 0, 0.13, 0, false, 190, 8.7,
         0, 198.7, 10},
        {"amount discount above the taxable part untaxes it all", TaxSystem::European,
         LineSums{.retail = 200, .tax = 30, .net = {{50, 0}, {150, 0}}}, false, 160, 0, 0, 0.2, 0, false, 40, 0, 0, 40,
         160},
        {"GST/PST amount discount off both taxes", TaxSystem::CanadianGstPst,
         LineSums{.retail = 100, .tax = 8, .gst = 5, .net = {{0, 0}, {0, 100}}}, false, 10, 0, 0, 0.08, 0.05, false, 90, 7.2,
         4.5, 101.7, 10},
        {"half cent of shipping tax rounds up", TaxSystem::European, LineSums{.retail = 10}, true, 0, 0.25, 1, 0.1, 0, false,
         10, 0.03, 0, 10.28, 0},
        {"shipping untaxed unless asked", TaxSystem::European, hst, true, 0, 10, 0, 0.2, 0, false, 180, 23.4, 0, 213.4, 20},
        {"shipping taxed when asked", TaxSystem::European, hst, true, 0, 10, 1, 0.2, 0, false, 180, 25.4, 0, 215.4, 20},
        {"GST/PST shipping PST on GST once", TaxSystem::CanadianGstPst, gst, true, 0, 10, 1, 0.08, 0.05, true, 100, 0.84 + 8.4,
         5.5, 100 + 10 + 5.5 + 9.24, 0},
        // 11.00 typed with its tax takes 10.00 off the amounts and 1.00 off the tax.
        {"Australia amount discount typed with its tax", TaxSystem::Australia, aus, false, 11, 5, 1, 0.1, 0, false, 90, 9.5, 0,
         104.5, 10},
        {"percentage without line discounts", TaxSystem::International, LineSums{.retail = 50}, true, 10, 0, 0, 0.1, 0, false, 45,
         0, 0, 45, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceRecord d{};
        d.USEPERCENTDISCOUNT = c.percent;
        d.CUSTOMERDISCOUNT = c.cd;
        d.SHIPPING = c.shipping;
        d.TAXSHIPPING = c.tax_shipping;
        d.TAXRATE = c.tr;
        d.GSTTAXRATE = c.gr;
        DocumentRules r{.system = c.system, .pst_on_gst = c.pst_on_gst};
        // The function starts from the tax the lines add up to and adjusts it for a discount by
        // amount and for shipping, so the rate in the record need not agree with the sums given.
        double shown = compute_totals(d, c.sums, r);
        EXPECT_NEAR(d.TOTALDISCOUNT, c.total_discount, 1e-9);
        EXPECT_NEAR(d.TAX, c.tax, 1e-9);
        EXPECT_NEAR(d.GST, c.gst, 1e-9);
        EXPECT_NEAR(d.TOTALDUE, c.total_due, 1e-9);
        EXPECT_NEAR(d.AmountOwed, c.total_due, 0.005);
        EXPECT_NEAR(shown, c.shown, 1e-9);
        EXPECT_EQ(d.RETAIL, c.sums.retail);
    }
}

TEST(DocumentTotals, RoundingAndAppliedCredit) {
    struct Case {
        double retail, credit;
        bool insert;
        double paid_before, total, paid, owed;
    };
    // On a new document the credit used stops at the total: 100.00 of credit pays 60.00 of a total
    // of 60.00, and all of it goes towards 160.00. On a change the credit is not applied again, so
    // 30.00 paid on 160.00 leaves 130.00 owed.
    const std::vector<Case> cases = {
        {10.0004, 0, true, 0, 10.000, 0, 10.00},
        {10.0006, 0, true, 0, 10.00, 0, 10.00},  // whole cents, nothing below
        {10.005, 0, true, 0, 10.01, 0, 10.01},
        {60, 100, true, 0, 60, 60, 0},  // the rest of the credit stays with the customer
        {160, 100, true, 0, 160, 100, 60},
        {160, 100, false, 30, 160, 30, 130},  // a change keeps the payments recorded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retail);
        InvoiceRecord d{};
        d.USEPERCENTDISCOUNT = 1;
        d.USECUSTOMERCREDIT = c.credit != 0;
        d.AMOUNTCUSTOMERCREDIT = c.credit;
        d.AmountPaid = c.paid_before;
        compute_totals(d, LineSums{.retail = c.retail}, DocumentRules{.system = TaxSystem::European, .insert = c.insert});
        EXPECT_DOUBLE_EQ(d.TOTALDUE, c.total);
        EXPECT_DOUBLE_EQ(d.AmountPaid, c.paid);
        EXPECT_DOUBLE_EQ(d.AmountOwed, c.owed);
    }
}

TEST(DocumentTotals, LineSumsAndRecurringFlag) {
    std::vector<DescriptionRecord> lines(3);
    lines[0].AMOUNT = 10, lines[0].TAXABLE = 1, lines[0].DISCOUNTAMOUNT = 1, lines[0].WEIGHT = 2;
    lines[1].AMOUNT = 5, lines[1].TAXABLE = 0, lines[1].AMOUNTCOST = 3;
    lines[2].LABOR = 40, lines[2].TAX = 2;
    LineSums s = sum_lines(lines);
    EXPECT_EQ(s.items, 3);
    EXPECT_EQ(s.retail, 15);
    // The first index is the taxable flag: 10 less 1 lands under 1, the untaxed 5 under 0. The
    // labor of 40 stays out of both and out of retail, which would otherwise be 55.
    EXPECT_EQ(s.net[1][0], 9);  // its amount less its discount
    EXPECT_EQ(s.net[0][0], 5);  // the labor line is no item line
    EXPECT_EQ(s.labor, 40);
    EXPECT_EQ(s.cost, 3);
    EXPECT_EQ(s.discount, 1);
    EXPECT_EQ(s.weight, 2);

    InvoiceRecord d{};
    d.DISPLAYREBILLCYCLE = "Monthly";
    recurring_flag(d);
    EXPECT_EQ(d.REBILL, 1);
    d.DISPLAYREBILLCYCLE = "None";
    recurring_flag(d);
    EXPECT_EQ(d.REBILL, 0);
    // A cycle turns a 0 into 1, but a 2 already there has to survive.
    d.REBILL = 2;
    d.DISPLAYREBILLCYCLE = "Weekly";
    recurring_flag(d);
    EXPECT_EQ(d.REBILL, 2);
}

TEST(TaxRates, FromCustomerAndSetup) {
    struct Case {
        std::string name, system;
        uint8_t no_pst, no_gst, graduated;
        double cus_rate, set_rate, cus_county;
        // the document's rates as they were, and as they become
        double before, tax, gst, county;
    };
    // The customer's rate goes before the setup's when it is not 0: 0.07 wins over 0.08, and a
    // customer without a rate gets 0.08. With neither, the document keeps the 0.5 it had, while an
    // exemption sets 0 outright. A graduated document takes the setup's 0.05 over the customer's
    // 0.06 and drops the county rate. The GST rate is filled in just for the GST/PST system,
    // though the setup holds 0.05 in every case.
    const std::vector<Case> cases = {
        {"GST/PST customer rate", "Canadian (GST/PST)", 0, 0, 0, 0.07, 0.08, 0, 0.5, 0.07, 0.05, 0},
        {"GST/PST setup rate", "Canadian (GST/PST)", 0, 0, 0, 0, 0.08, 0, 0.5, 0.08, 0.05, 0},
        {"GST/PST exempt from both", "Canadian (GST/PST)", 1, 1, 0, 0.07, 0.08, 0, 0.5, 0, 0, 0},
        {"no rate anywhere keeps the document's", "European (VAT)", 0, 0, 0, 0, 0, 0, 0.5, 0.5, 0, 0},
        {"US county from customer", "United States (TAX)", 0, 0, 0, 0.06, 0.05, 0.01, 0, 0.06, 0, 0.01},
        {"US graduated takes the setup rate", "United States (TAX)", 0, 0, 1, 0.06, 0.05, 0.01, 0, 0.05, 0, 0},
        {"US exempt", "United States (TAX)", 1, 0, 0, 0.06, 0.05, 0.01, 0.3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpRecord set{};
        set.DISPLAYTAXTYPE = c.system;
        set.GST = 0.05;
        set.GRADUATEDTAX = c.graduated;
        set.CUSTOMERTAXRATE = c.set_rate;
        set.LABORRATE = 45;
        CustomerRecord cus{};
        cus.NoPSTTax = c.no_pst;
        cus.NoGSTTax = c.no_gst;
        cus.TaxAmount = c.cus_rate;
        cus.CountyTax = c.cus_county;
        InvoiceRecord d{};
        d.TAXRATE = c.before;
        rates_from_customer(d, cus, set);
        EXPECT_DOUBLE_EQ(d.TAXRATE, c.tax);
        EXPECT_DOUBLE_EQ(d.GSTTAXRATE, c.gst);
        EXPECT_DOUBLE_EQ(d.COUNTYTAXRATE, c.county);
        EXPECT_EQ(d.LABORRATE, 45);
    }
}

}  // namespace

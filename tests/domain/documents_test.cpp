// Documents worked by hand: rounding once per document, a discount by amount shared by the
// lines it was taken from (and credited with them), a memo that never raises a balance, GST only
// beside PST, a COD charge credited with its invoice, and the footer printed in another currency.
#include <gtest/gtest.h>

#include <vector>

#include "domain/amounts.h"
#include "domain/fields.h"

using namespace domain;

namespace {

struct Item {
    double quantity, price;
    bool taxable = true;
    double own_percent = 0;
};

// An invoice made as the invoice form makes it: the lines computed, summed, the totals taken.
struct Made {
    InvoiceRecord doc{};
    std::vector<DescriptionRecord> lines;
};
Made invoice(TaxSystem system, double rate, const std::vector<Item>& items, double discount = 0, bool percent = true,
             double cod = 0) {
    Made m;
    m.doc.TAXRATE = rate;
    m.doc.CUSTOMERDISCOUNT = discount;
    m.doc.USEPERCENTDISCOUNT = percent;
    m.doc.COD = cod;
    LineRules r;
    r.system = system;
    r.tax_rate = rate;
    r.customer_discount = discount;
    r.percent = percent;
    for (const Item& i : items) {
        DescriptionRecord l{};
        l.QUANTITY = i.quantity;
        l.PRICE = i.price;
        l.TAXABLE = i.taxable;
        l.LINEITEMDISCOUNT = i.own_percent;
        compute_line(l, r);
        m.lines.push_back(l);
    }
    compute_totals(m.doc, sum_lines(m.lines), DocumentRules{.system = system, .insert = true});
    return m;
}

// A memo of some of the invoice's lines, copied as the credit memo form copies them: each with
// its share of the invoice's discount by amount.
CreditRecord memo_of(const Made& inv, TaxSystem system, const std::vector<size_t>& rows) {
    CreditRecord m{};
    m.INVOICENO = 1;
    m.CUSTOMERDISCOUNT = inv.doc.CUSTOMERDISCOUNT;
    m.USEDISCOUNTPERCENT = inv.doc.USEPERCENTDISCOUNT;
    m.TAXRATE = inv.doc.TAXRATE;
    m.COD = rows.size() == inv.lines.size() ? double(inv.doc.COD) : 0.0;
    const LineSums whole = sum_lines(inv.lines);
    std::vector<CrscriptionRecord> lines;
    for (size_t i : rows) {
        const DescriptionRecord& d = inv.lines[i];
        CrscriptionRecord l{};
        l.QUANTITY = d.QUANTITY, l.PRICE = d.PRICE, l.AMOUNT = d.AMOUNT, l.DISCOUNTAMOUNT = d.DISCOUNTAMOUNT;
        l.TAX = d.TAX, l.GST = d.GST, l.TAXABLE = d.TAXABLE, l.LINEITEMDISCOUNT = d.LINEITEMDISCOUNT;
        l.SHAREDDISCOUNT = line_share(amount_discount(inv.doc, system), whole, line_net(d), d.TAXABLE == 1);
        lines.push_back(l);
    }
    compute_credit_totals(m, sum_credit_lines(lines), system);
    return m;
}

TEST(Documents, EachTaxAndEachDiscountIsRoundedOncePerDocument) {
    // Ten lines of 0.10 at 6 %: 0.006 each, 0.06 together (not ten rounded cents).
    const Made ten = invoice(TaxSystem::European, 0.06, std::vector<Item>(10, Item{1, 0.10}));
    EXPECT_DOUBLE_EQ(ten.doc.TAX, 0.06);
    EXPECT_DOUBLE_EQ(ten.doc.TOTALDUE, 1.06);
    // Three lines of 0.13 less 10 %: 0.039 off, 0.04 (not 0.03).
    const Made three = invoice(TaxSystem::European, 0, std::vector<Item>(3, Item{1, 0.13}), 10, true);
    EXPECT_DOUBLE_EQ(invoice_discount(three.doc), 0.04);
    EXPECT_DOUBLE_EQ(three.doc.TOTALDUE, 0.35);
    // The printed parts still add up to the total.
    EXPECT_DOUBLE_EQ(ten.doc.TOTALDISCOUNT + ten.doc.TAX, ten.doc.TOTALDUE);
}

TEST(Documents, ADiscountByAmountIsCreditedWithTheLinesItWasTakenFrom) {
    struct Case {
        const char* name;
        double rate;
        std::vector<size_t> credited;
        double memo;
    };
    // Lines 50.00 and 6.00, 10.00 off: shares 8.93 and 1.07 (in proportion).
    const Case cases[] = {
        {"untaxed, the 6.00 line alone", 0, {1}, 4.93},    // 6.00 - 1.07, never 6.00 - 10.00
        {"untaxed, the 50.00 line alone", 0, {0}, 41.07},
        {"untaxed, both", 0, {0, 1}, 46.00},
        // At 20 %: 6.00 less 1.071429 is 4.928571, its tax 0.985714: 4.93 + 0.99.
        {"taxed, the 6.00 line alone", 0.2, {1}, 5.92},
        {"taxed, both", 0.2, {0, 1}, 55.20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made inv = invoice(TaxSystem::European, c.rate, {{1, 50}, {1, 6}}, 10, false);
        const CreditRecord m = memo_of(inv, TaxSystem::European, c.credited);
        EXPECT_DOUBLE_EQ(m.TotalDue, c.memo);
        EXPECT_TRUE(credit_total_allowed(m));
        if (c.credited.size() == 2) {
            EXPECT_DOUBLE_EQ(m.TotalDue, inv.doc.TOTALDUE);
        }
    }
}

TEST(Documents, ACreditMemoNeverRaisesWhatTheCustomerOwes) {
    CrscriptionRecord l{};
    l.QUANTITY = 1, l.PRICE = 6, l.AMOUNT = 6, l.RESTOCKINGAMOUNT = 10;
    CreditRecord m{};
    compute_credit_totals(m, sum_credit_lines({l}), TaxSystem::European);
    EXPECT_DOUBLE_EQ(m.TotalDue, -4);
    EXPECT_FALSE(credit_total_allowed(m));
}

TEST(Documents, GstIsChargedAndCreditedBesidePstOnly) {
    // A graduated US line keeps no "GST": its memo credits none under any tax system but GST/PST.
    LineRules r;
    r.system = TaxSystem::UnitedStates;
    r.tax_rate = 0.05;
    r.graduated = true;
    r.graduated_base = 100;
    r.graduated_over = 0.03;
    DescriptionRecord d{};
    d.QUANTITY = 2, d.PRICE = 150, d.TAXABLE = 1;
    compute_line(d, r);
    EXPECT_EQ(d.GST, 0);
    // A line stored by an older version with the base tax in its GST field still credits none.
    CrscriptionRecord l{};
    l.AMOUNT = 300, l.TAX = 13, l.GST = 5, l.TAXABLE = 1;
    for (TaxSystem s : {TaxSystem::UnitedStates, TaxSystem::European, TaxSystem::CanadianHst}) {
        CreditRecord m{};
        compute_credit_totals(m, sum_credit_lines({l}), s);
        EXPECT_EQ(m.GST, 0);
        EXPECT_DOUBLE_EQ(m.TotalDue, 313);
    }
    CreditRecord ca{};
    compute_credit_totals(ca, sum_credit_lines({l}), TaxSystem::CanadianGstPst);
    EXPECT_DOUBLE_EQ(ca.GST, 5);
    EXPECT_DOUBLE_EQ(ca.TotalDue, 318);
}

TEST(Documents, AWholeCreditGivesBackTheCodCharge) {
    const Made inv = invoice(TaxSystem::European, 0.2, {{2, 10}}, 0, true, 4.5);
    EXPECT_DOUBLE_EQ(inv.doc.TOTALDUE, 28.5);
    const CreditRecord whole = memo_of(inv, TaxSystem::European, {0});
    EXPECT_DOUBLE_EQ(whole.TotalDue, inv.doc.TOTALDUE);
}

TEST(Documents, TheFooterAddsUpInTheCustomersCurrency) {
    // 2 x 15.00 less 10 % of its own at 1.35: the line prints 36.45 (27.00 converted), not
    // 40.50 less an unconverted 3.00.
    const Made inv = invoice(TaxSystem::European, 0, {{2, 15, true, 10}});
    const DescriptionRecord& l = inv.lines[0];
    const bool net = line_prints_net(l.LINEITEMDISCOUNT, true, 0, TaxSystem::European);
    EXPECT_TRUE(net);
    const double line = printed_line(l.AMOUNT, l.DISCOUNTAMOUNT, l.TAX, net, TaxSystem::European, 1);
    EXPECT_NEAR(line * 1.35, 36.45, 1e-9);
    PrintedFooter f = printed_footer(document_figures(inv.doc, TaxSystem::European), line, 1.35);
    EXPECT_DOUBLE_EQ(f.subtotal, 36.45);
    EXPECT_DOUBLE_EQ(f.discount, 0);
    EXPECT_DOUBLE_EQ(f.total, 36.45);

    // Parts that each round up: the total is their sum, whatever the rate makes of the whole.
    InvoiceRecord d{};
    d.RETAIL = d.TOTALDISCOUNT = 10.01;
    d.SHIPPING = 5.01;
    d.TOTALDUE = 15.02;
    d.AmountPaid = 5;
    f = printed_footer(document_figures(d, TaxSystem::European), 10.01, 1.5);
    EXPECT_DOUBLE_EQ(f.after_discount, 15.02);
    EXPECT_DOUBLE_EQ(f.shipping, 7.52);
    EXPECT_DOUBLE_EQ(f.total, 22.54);
    EXPECT_DOUBLE_EQ(f.owed, 15.04);
    // A percentage taken off in the footer: the lines print whole and the footer shows it.
    const Made pct = invoice(TaxSystem::European, 0, {{1, 19.99}}, 10, true);
    EXPECT_FALSE(line_prints_net(pct.lines[0].LINEITEMDISCOUNT, true, 10, TaxSystem::European));
    f = printed_footer(document_figures(pct.doc, TaxSystem::European), pct.lines[0].AMOUNT, 1);
    EXPECT_DOUBLE_EQ(f.subtotal, 19.99);
    EXPECT_DOUBLE_EQ(f.discount, 2.00);
    EXPECT_DOUBLE_EQ(f.total, 17.99);
}

TEST(Documents, PricesThatIncludeTheTaxShowItAndStoreAsAnyOther) {
    // 2 x 50.00 at 10 %, 11.00 off typed with its tax: 10.00 off the amounts, 1.00 off the tax.
    const Made inv = invoice(TaxSystem::Australia, 0.1, {{2, 50}}, 11, false);
    EXPECT_DOUBLE_EQ(inv.lines[0].AMOUNT, 100);
    EXPECT_DOUBLE_EQ(inv.doc.TOTALDISCOUNT, 90);
    EXPECT_DOUBLE_EQ(inv.doc.TAX, 9);
    EXPECT_DOUBLE_EQ(inv.doc.TOTALDUE, 99);
    EXPECT_DOUBLE_EQ(amount_discount(inv.doc, TaxSystem::Australia), 10);
    // It prints with the tax: the line 110.00, 11.00 off, a total of 99.00 that adds no tax.
    const DescriptionRecord& l = inv.lines[0];
    EXPECT_TRUE(line_prints_net(0, false, 11, TaxSystem::Australia));
    const double line = printed_line(l.AMOUNT, l.DISCOUNTAMOUNT, l.TAX, true, TaxSystem::Australia, 1);
    EXPECT_DOUBLE_EQ(line, 110);
    const PrintedFooter f = printed_footer(document_figures(inv.doc, TaxSystem::Australia), line, 1);
    EXPECT_DOUBLE_EQ(f.subtotal, 110);
    EXPECT_DOUBLE_EQ(f.discount, 11);
    EXPECT_DOUBLE_EQ(f.after_discount, 99);
    EXPECT_DOUBLE_EQ(f.taxes.tax, 9);
    EXPECT_DOUBLE_EQ(f.total, 99);
}

TEST(StoredFields, EachIsReadByItsOneMeaning) {
    InvoiceRecord inv{};
    inv.RETAIL = 200, inv.TOTALDISCOUNT = 190, inv.CUSTOMERDISCOUNT = 10, inv.AmountOwed = 25;
    EXPECT_DOUBLE_EQ(invoice_discount(inv), 10);
    EXPECT_DOUBLE_EQ(net_sales(inv), 190);
    EXPECT_DOUBLE_EQ(amount_discount(inv, TaxSystem::European), 10);
    inv.USEPERCENTDISCOUNT = 1;
    EXPECT_DOUBLE_EQ(amount_discount(inv, TaxSystem::European), 0);
    EXPECT_DOUBLE_EQ(amount_owed(inv), 25);
    inv.Quotes = 1;  // a quote owes nothing
    EXPECT_DOUBLE_EQ(amount_owed(inv), 0);
    inv.Quotes = 0, inv.VoidInvoice = 1;
    EXPECT_DOUBLE_EQ(amount_owed(inv), 0);

    DescriptionRecord l{};
    l.AMOUNT = 110, l.DISCOUNTAMOUNT = 10, l.TAX = 10;
    EXPECT_DOUBLE_EQ(line_net(l), 100);

    const DiscountSplit s = split_discount(25, 15);
    EXPECT_DOUBLE_EQ(s.taxable, 15);
    EXPECT_DOUBLE_EQ(s.other, 10);
}

}  // namespace

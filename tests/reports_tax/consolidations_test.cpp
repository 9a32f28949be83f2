// The tax consolidations over one fixture of invoices made by the invoice module under each of
// the six tax systems: every member's pages against expected/<case>.txt, and every member's
// totals against the sums of what the invoices charged, taken from the stored records.
#include <cstdlib>
#include <sstream>

#include "checking/check.h"
#include "platform/rt/procedures.h"
#include "reports/taxreports/tax_consolidations.h"
#include "reports/taxreports/tax_figures.h"
#include "tests/reports_tax/tax_support.h"

namespace reports_test {
namespace {

using domain::Money;
using reports::tax::InvoiceFigures;

Money M(double amount) { return Money::of(amount); }

void expect_tax_pages(const std::string& name, const std::vector<std::string>& pages) {
    golden::expect_pages("tests/reports_tax/expected", name, pages);
}

enum class Kind { Daily, Monthly, Annual, Paid, MonthlyDays };

struct Member {
    const char* name;
    Kind kind;
    bool county_only = false;
};

const Member kMembers[] = {
    {"PRN:TAXDAILYSTATE", Kind::Daily},          {"PRN:TAXMONTHLYSTATE", Kind::Monthly},
    {"PRN:TAXANNUALSTATE", Kind::Annual},        {"PRN:TAXDAILYCOUNTRY", Kind::Daily},
    {"PRN:TAXMONTHLYCOUNTRY", Kind::Monthly},    {"PRN:TAXANNUALCOUNTRY", Kind::Annual},
    {"PRN:TAXDAILYCOUNTY", Kind::Daily, true},   {"PRN:TAXMONTHLYCOUNTY", Kind::Monthly, true},
    {"PRN:TAXANNUALCOUNTY", Kind::Annual, true}, {"PRN:TAXDAILYCOMPANY", Kind::Daily},
    {"PRN:TAXMONTHLYCOMPANY", Kind::Monthly},    {"PRN:TAXANNUALCOMPANY", Kind::Annual},
    {"PRN:TAXDAILYTOTALSALE", Kind::Daily},      {"PRN:TAXMONTHLYTOTALSALE", Kind::MonthlyDays},
    {"PRN:TAXANNUALTOTALSALE", Kind::Annual},    {"PRN:TAXDAILYTOTALSALEONPAIDINVOICE", Kind::Paid},
};

// The monthly members are asked for December 2025 (any day of it; the end date plays no part).
const int32_t kMonthDay = day(2025, 12, 5);

int32_t start_of(const Member& m) { return m.kind == Kind::Monthly ? kMonthDay : kStart; }

// The invoices a member must count, by the stored date alone.
std::function<bool()> counted_by(const Member& m) {
    switch (m.kind) {
    case Kind::Monthly: return [] { return INV.Date >= day(2025, 12, 1) && INV.Date <= day(2025, 12, 31); };
    case Kind::Annual: return [] { return INV.Date >= day(2025, 11, 1) && INV.Date <= day(2026, 2, 28); };
    case Kind::Paid: return [] { return INV.Date >= kStart && INV.Date <= kEnd && INV.AmountOwed == 0; };
    default: return [] { return INV.Date >= kStart && INV.Date <= kEnd; };
    }
}

double number(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c != ',') t += c;
    return std::strtod(t.c_str(), nullptr);
}

class TaxConsolidations : public TaxFixture {
protected:
    // The totals line a member must print under the company's tax system, from the stored sums.
    void expect_totals(const Member& m, TaxSystem s, bool graduated = false) {
        SCOPED_TRACE(std::string(m.name) + " under " + system_name(s));
        const auto pages = run(m.name, start_of(m), kEnd);
        const auto got = totals(pages);
        const Sums want = stored_sums(counted_by(m));
        ASSERT_GE(got.size(), 3u);
        // The two sales add up to what the invoices charged, to the cent; the split is the report's own.
        EXPECT_EQ(domain::to_cents(number(got[0])) + domain::to_cents(number(got[1])), domain::to_cents(want.sales));
        std::vector<std::string> taxes(got.begin() + 2, got.end());
        std::vector<std::string> expected;
        if (m.county_only) expected = {tax(want.county)};
        else if (s == TaxSystem::CanadianGstPst) expected = {tax(want.gst), tax(want.tax)};
        else if (s == TaxSystem::UnitedStates && !graduated) expected = {tax(want.tax), tax(want.county), tax(want.city)};
        else expected = {tax(want.tax)};
        EXPECT_EQ(taxes, expected);
    }
};

TEST_F(TaxConsolidations, EveryMemberPrintsItsExpectedPagesUnderTheUnitedStatesSystem) {
    for (const Member& m : kMembers) {
        std::string file = rt::LOWER(std::string(m.name).substr(4)) + "_us";
        expect_tax_pages(file, run(m.name, start_of(m), kEnd));
    }
}

TEST_F(TaxConsolidations, CaptionsAndColumnsFollowTheOtherTaxSystems) {
    struct Case {
        const char* member;
        TaxSystem system;
        bool graduated;
        const char* expected;
    };
    const Case cases[] = {
        {"PRN:TAXDAILYSTATE", TaxSystem::CanadianGstPst, false, "taxdailystate_gstpst"},
        {"PRN:TAXMONTHLYCOMPANY", TaxSystem::CanadianHst, false, "taxmonthlycompany_hst"},
        {"PRN:TAXANNUALCOUNTRY", TaxSystem::European, false, "taxannualcountry_vat"},
        {"PRN:TAXDAILYTOTALSALE", TaxSystem::Australia, false, "taxdailytotalsale_australia"},
        {"PRN:TAXANNUALTOTALSALE", TaxSystem::UnitedStates, true, "taxannualtotalsale_graduated"},
        {"PRN:TAXMONTHLYCOUNTY", TaxSystem::CanadianGstPst, false, "taxmonthlycounty_gstpst"},
    };
    for (const Case& c : cases) {
        company(c.system, c.graduated);
        const Member* m = nullptr;
        for (const Member& k : kMembers)
            if (std::string(k.name) == c.member) m = &k;
        expect_tax_pages(c.expected, run(c.member, start_of(*m), kEnd));
    }
}

// What a tax report prints for a period is what the invoices of the period charged, under each
// tax system: taxes less the credit memos, sales after every discount.
TEST_F(TaxConsolidations, EveryMembersTotalsEqualWhatTheInvoicesChargedUnderEachTaxSystem) {
    const TaxSystem systems[] = {TaxSystem::CanadianGstPst, TaxSystem::CanadianHst,   TaxSystem::UnitedStates,
                                 TaxSystem::European,       TaxSystem::International, TaxSystem::Australia};
    for (TaxSystem s : systems) {
        company(s);
        for (const Member& m : kMembers) expect_totals(m, s);
    }
    company(TaxSystem::UnitedStates, true);
    for (const Member& m : kMembers) expect_totals(m, TaxSystem::UnitedStates, true);
}

TEST_F(TaxConsolidations, LineDiscountsComeOffAlikeInDailyMonthlyAndAnnualMembers) {
    // January 2026 by day, by month and as a span of one month: the same totals.
    for (const char* family : {"STATE", "COUNTRY", "COUNTY", "COMPANY", "TOTALSALE"}) {
        const std::string f = family;
        const auto daily = totals(run("PRN:TAXDAILY" + f, day(2026, 1, 1), day(2026, 1, 31)));
        const auto annual = totals(run("PRN:TAXANNUAL" + f, day(2026, 1, 9), day(2026, 1, 9)));
        const auto monthly = f == "TOTALSALE" ? totals(run("PRN:TAXMONTHLY" + f, day(2026, 1, 1), day(2026, 1, 31)))
                                              : totals(run("PRN:TAXMONTHLY" + f, day(2026, 1, 20), day(2026, 1, 20)));
        EXPECT_FALSE(daily.empty()) << family;
        EXPECT_EQ(daily, monthly) << family;
        EXPECT_EQ(daily, annual) << family;
    }
}

TEST_F(TaxConsolidations, AFewInvoicesOfAManyLinedFileGiveTheSameFigures) {
    // One day's invoices among many lines: their lines are read by key, not in one walk.
    for (const int32_t d : {day(2026, 1, 2), day(2025, 12, 31)}) {
        for (const char* member : {"PRN:TAXDAILYTOTALSALE", "PRN:TAXDAILYSTATE"}) {
            const auto got = totals(run(member, d, d));
            const Sums want = stored_sums([d] { return INV.Date == d; });
            ASSERT_EQ(got.size(), 5u) << member;
            EXPECT_NEAR(number(got[0]) + number(got[1]), want.sales, 0.005) << member;
            EXPECT_EQ(got[2], tax(want.tax)) << member;
            EXPECT_EQ(got[3], tax(want.county)) << member;
        }
    }
}

TEST_F(TaxConsolidations, TaxesOfAMillionPrintAsFigures) {
    // Sixteen invoices of 999,999.99 on one day: 62,500.00 of state tax each, 1,000,000.00 in all.
    for (int32_t no = 2001; no <= 2016; ++no)
        store_invoice({no, "CA2", TaxSystem::UnitedStates, day(2026, 2, 14), {{"SAW", 1, 999999.99}}});
    reports_fixture::expect_checked("the sixteen invoices");
    for (const char* member : {"PRN:TAXDAILYTOTALSALE", "PRN:TAXANNUALSTATE"}) {
        const std::string text = join_pages(run(member, day(2026, 2, 14), day(2026, 2, 14)));
        EXPECT_EQ(text.find('#'), std::string::npos) << member << "\n" << text;
        EXPECT_NE(text.find("1,000,000.00000"), std::string::npos) << member << "\n" << text;
    }
}

TEST_F(TaxConsolidations, TheAnnualMembersTakeWholeMonthsAcrossYearEndsAndKeepTheYearsApart) {
    // December 2024 to January 2026: fourteen months, two Decembers on lines of their own.
    const auto pages = run("PRN:TAXANNUALTOTALSALE", day(2024, 12, 10), day(2026, 1, 3));
    const std::string text = join_pages(pages);
    EXPECT_NE(text.find("Tax Consolidation Report (Total Sales) - 2024 thru 2026"), std::string::npos);
    EXPECT_NE(text.find("December 2024"), std::string::npos);
    EXPECT_NE(text.find("December 2025"), std::string::npos);
    EXPECT_NE(text.find("November 2025"), std::string::npos);  // before the start date's day, a whole month
    EXPECT_EQ(text.find("February 2026"), std::string::npos);
    const Sums want = stored_sums([] { return INV.Date >= day(2024, 12, 1) && INV.Date <= day(2026, 1, 31); });
    EXPECT_EQ(totals(pages).at(2), tax(want.tax));
}

TEST_F(TaxConsolidations, AHandedOverQueryReplacesThePeriodButNeverCountsAVoidInvoice) {
    // CA1's invoices whatever their date; its void invoice stays out.
    GLO.QBEFILTER = "INV:CustomerNo='CA1'";
    const auto pages = run("PRN:TAXDAILYSTATE");
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    const Sums want = stored_sums([] { return rt::CLIP(INV.CustomerNo) == "CA1"; });
    EXPECT_EQ(totals(pages).at(2), tax(want.tax));
    EXPECT_EQ(totals(pages).at(3), tax(want.county));

    // A query may name the customer's fields too.
    GLO.QBEFILTER = "CUS:State='CA' and INV:Date<=GLO:EndDate";
    const auto county = run("PRN:TAXDAILYCOUNTY");
    const Sums ca = stored_sums([] {
        const std::string c = rt::CLIP(INV.CustomerNo);
        return (c == "CA1" || c == "CA2") && INV.Date <= kEnd;
    });
    EXPECT_EQ(totals(county).at(2), tax(ca.county));

    // A query naming what the report does not read prints nothing and says why.
    GLO.QBEFILTER = "ACC:AmountPaid>0";
    ui->expect_message("Prn:TaxDailyCounty", rt::Button::Ok);
    Capture cap;
    run_with_dates("PRN:TAXDAILYCOUNTY", false);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_TRUE(GLO.QBEFILTER.empty());

    // A query that fails on a row stops the run: nothing short is printed.
    GLO.QBEFILTER = "INV:TAX/INV:LABOR>1";
    ui->expect_message("Prn:TaxDailyCompany", rt::Button::Ok);
    {
        Capture stopped;
        run_with_dates("PRN:TAXDAILYCOMPANY", false);
        EXPECT_TRUE(stopped.out.printed.empty());
    }
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    bool told = false;
    for (const auto& m : ui->messages()) told = told || m.request.text.find("cannot be evaluated") != std::string::npos;
    EXPECT_TRUE(told);

    // The paid-invoice member always asks and leaves a query where it was.
    GLO.QBEFILTER = "INV:CustomerNo='CA1'";
    const auto paid = run("PRN:TAXDAILYTOTALSALEONPAIDINVOICE");
    EXPECT_EQ(GLO.QBEFILTER.str().substr(0, 20), "INV:CustomerNo='CA1'");
    const Sums all_paid = stored_sums([] { return INV.Date >= kStart && INV.Date <= kEnd && INV.AmountOwed == 0; });
    EXPECT_EQ(totals(paid).at(2), tax(all_paid.tax));
}

// A discount by amount typed with the tax in it comes off without the tax, as the invoice took it
// off, and leaves sales below a cent on each invoice: the totals are the sums of the figures the
// lines print, in cents, and those are what the invoices charged.
TEST_F(TaxConsolidations, TotalsAreTheSumsOfThePrintedLines) {
    for (int n = 0; n < 3; ++n)  // 33.00 less 2.00 / 1.1: 31.18 each, 93.54 together
        store_invoice({2001 + n, "AU1", TaxSystem::Australia, day(2026, 3, 10 + n), {{"HAT", 1, 33}}, 2, false});
    reports_fixture::expect_checked("the three invoices");
    company(TaxSystem::Australia);
    const auto pages = run("PRN:TAXDAILYTOTALSALE", day(2026, 3, 10), day(2026, 3, 12));
    ASSERT_FALSE(pages.empty());
    std::vector<double> sums(2);
    int lines = 0;
    std::istringstream text(pages.back());
    for (std::string line; std::getline(text, line);) {
        if (line.find("/2026 | ") == std::string::npos) continue;
        std::vector<std::string> cells;
        for (size_t p = line.find(" | "); p != std::string::npos; p = line.find(" | ", p + 3))
            cells.push_back(line.substr(p + 3, line.find(" | ", p + 3) - p - 3));
        ASSERT_GE(cells.size(), 2u) << line;
        for (size_t c = 0; c < 2; ++c) sums[c] += number(cells[c]);
        ++lines;
    }
    EXPECT_EQ(lines, 3) << pages.back();
    const auto got = totals(pages);
    ASSERT_GE(got.size(), 2u) << pages.back();
    EXPECT_EQ(got[0], money(sums[0])) << pages.back();
    EXPECT_EQ(got[1], money(sums[1])) << pages.back();
    EXPECT_EQ(got[1], "93.54") << pages.back();
    EXPECT_EQ(got[1], money(stored_sums([] { return INV.InvoiceNo > 2000; }).sales));
}

// Under "Australia (GST)" the non-taxable sales are the untaxed lines (and untaxed shipping and
// labour) alone: what the invoice's subtotal differs from its lines by, a discount by amount, a
// cent above them or a line stored net of its discount, stays with the taxable sales.
TEST_F(TaxConsolidations, UnderAustralianGstTheNonTaxableSalesAreTheUntaxedLinesAloneInOlderInvoicesToo) {
    store_invoice({3001, "AU1", TaxSystem::Australia, day(2026, 3, 10), {{"HAT", 2, 33, true, 10}, {"MAP", 1, 20, false}}, 11, false});
    store_invoice({3002, "AU1", TaxSystem::Australia, day(2026, 3, 11), {{"HAT", 1, 33}, {"MAP", 1, 20, false}}});
    store_invoice({3003, "AU1", TaxSystem::Australia, day(2026, 3, 12), {{"HAT", 1, 33, true, 10}, {"MAP", 1, 20, false}}});
    reports_fixture::expect_checked("the three invoices as saved");
    // Then as an older installation changed them.
    fs::OPEN(INVOICE);
    fs::OPEN(DESCRIPTION);
    // 3002's subtotal a rounding cent above its lines.
    INV.InvoiceNo = 3002;
    fs::GET(INVOICE, INV_InvoiceNo_Key);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    INV.TOTALDISCOUNT += 0.01;
    fs::PUT(INVOICE);
    // 3003's taxed line as an older installation stored it: its amount already net of its discount.
    DEC.InvoiceNo = 3003;
    fs::SET(DEC_Invoice_Key, DEC_Invoice_Key);
    for (fs::NEXT(DESCRIPTION); !rt::ERRORCODE() && DEC.InvoiceNo == 3003; fs::NEXT(DESCRIPTION))
        if (DEC.DISCOUNTAMOUNT != 0) {
            DEC.AMOUNT -= DEC.DISCOUNTAMOUNT;
            fs::PUT(DESCRIPTION);
            break;
        }
    fs::CLOSE(DESCRIPTION);
    fs::CLOSE(INVOICE);
    // The check names both changes: 3002's cent (in the running totals of invoices too) and
    // 3003's line whose amount is short of its quantity at its price, with the totals it leaves.
    EXPECT_EQ(checking::describe(checking::check_folder("data")),
              "  running total 1: DISCOUNT 6519.16, its documents 6519.17\n"
              "  running total 4: DISCOUNT 6519.16, its documents 6519.17\n"
              "  invoice 3002: discounted subtotal 53.01, its lines make 53.00\n"
              "  invoice 3003 line 146 (HAT): amount 29.70 for 1 charged of 1 at 33\n"
              "  invoice 3003: subtotal 53.00, its lines 49.70\n"
              "  invoice 3003: discounted subtotal 49.70, its lines make 46.40\n"
              "  invoice 3003: total 52.67, its lines make 49.37\n");
    company(TaxSystem::Australia);
    const struct {
        const char* member;
        int32_t start, end;
        std::function<bool()> counted;
    } cases[] = {
        {"PRN:TAXDAILYTOTALSALE", day(2026, 3, 10), day(2026, 3, 12), [] { return INV.InvoiceNo > 3000; }},
        {"PRN:TAXMONTHLYSTATE", day(2026, 3, 10), day(2026, 3, 10), [] { return INV.Date >= day(2026, 3, 1) && INV.Date <= day(2026, 3, 31); }},
        {"PRN:TAXANNUALCOUNTRY", day(2026, 3, 10), day(2026, 3, 12), [] { return INV.Date >= day(2026, 3, 1) && INV.Date <= day(2026, 3, 31); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const auto got = totals(run(c.member, c.start, c.end));
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], "60.00");  // the three untaxed maps
        EXPECT_EQ(domain::to_cents(number(got[0])) + domain::to_cents(number(got[1])),
                  domain::to_cents(stored_sums(c.counted).sales));
    }
}

TEST_F(TaxConsolidations, APeriodWithoutInvoicesPrintsItsHeadingsAndZeroTotals) {
    const auto pages = run("PRN:TAXDAILYCOUNTRY", day(2030, 1, 1), day(2030, 1, 31));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Tax Consolidation Report (By Country) - 1/01/2030 thru 1/31/2030"), std::string::npos);
    EXPECT_EQ(totals(pages), (std::vector<std::string>{"0.00", "0.00", "0.00000", "0.00000", "0.00000"}));
}

TEST_F(TaxConsolidations, ACancelledDatePromptPrintsNothing) {
    Capture cap;
    int t = rt::START([] { rt::call_procedure("PRN:TAXMONTHLYSTATE"); });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.press("?CANCEL"));
    EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_TRUE(cap.out.printed.empty());
}

TEST_F(TaxConsolidations, EveryMemberIsStartedByItsExportedNameFromTheTaxesMenu) {
    ASSERT_EQ(reports::tax_consolidation_names().size(), 16u);
    for (const std::string& name : reports::tax_consolidation_names()) {
        const rt::ProcedureInfo* p = rt::find_procedure(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->menu, "Reports|Taxes");
        EXPECT_FALSE(p->caption.empty());
    }
}

// The shared computation on single lines and invoices.
TEST(TaxFigures, LinesAreTaxableOnlyWithATaxAboveZero) {
    struct Case {
        double tax, county, city, gst;
        bool taxable;
    };
    const Case cases[] = {{0, 0, 0, 0, false}, {0, 0, 0, 0.01, true}, {-1, 0, 0, 0, false}, {0, 0.5, 0, 0, true},
                          {-2, 0, 0.01, 0, true}};
    for (const Case& c : cases) {
        DescriptionRecord l{};
        l.AMOUNT = 100, l.DISCOUNTAMOUNT = 10;
        l.TAX = c.tax, l.COUNTYTAX = c.county, l.CITYTAX = c.city, l.GST = c.gst;
        reports::tax::LineSums sums;
        reports::tax::add_line(sums, l);
        EXPECT_EQ(sums.taxable, M(c.taxable ? 90 : 0));
        EXPECT_EQ(sums.other, M(c.taxable ? 0 : 90));
    }
}

TEST(TaxFigures, ADiscountByAmountComesOffTheTaxableSalesFirst) {
    InvoiceFigures f{};
    f.non_taxable = M(20), f.taxable = M(15);
    reports::tax::take_discount(f, M(25));
    EXPECT_EQ(f.taxable, M(0));
    EXPECT_EQ(f.non_taxable, M(10));
    InvoiceFigures g{};
    g.non_taxable = M(20), g.taxable = M(50);
    reports::tax::take_discount(g, M(25));
    EXPECT_EQ(g.taxable, M(25));
    EXPECT_EQ(g.non_taxable, M(20));
}

TEST(TaxFigures, AVoidCreditMemoLowersNothing) {
    InvoiceFigures f{};
    f.tax = M(10), f.county = M(1);
    CreditRecord m{};
    m.TAX = 4, m.COUNTYTAX = 0.5, m.VoidCreditMemo = 1;
    reports::tax::add_credit(f, m);
    EXPECT_EQ(f.tax, M(10));
    m.VoidCreditMemo = 0;
    reports::tax::add_credit(f, m);
    EXPECT_EQ(f.tax, M(6));
    EXPECT_EQ(f.county, M(0.5));
}

}  // namespace
}  // namespace reports_test

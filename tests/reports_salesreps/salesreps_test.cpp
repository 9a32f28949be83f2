// The purchase order, payment history, recurring and sales-representative listings, run headless
// over the sales fixture with data/reps.txt added, under two tax systems; every page is compared
// with expected/<case>.txt, the commission with a table worked by hand. What an older version left
// in such a folder over data/older_file.txt.
#include "tests/support/source_tree.h"
#include <array>
#include <functional>
#include <optional>

#include "checking/check.h"
#include "data/routines/recurrence.h"
#include "data/tags/tag_files.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "reports/listing/sorted_walk.h"
#include "reports/salesreports/po_listings.h"
#include "reports/salesreports/rep_listings.h"
#include "domain/commission.h"
#include "tests/reports_sales/sales_fixture.h"

namespace reports_test {
namespace {

const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_salesreps";
const char* const kExpected = "tests/reports_salesreps/expected";

enum class Ask { None, Range, OneDate };

class SalesRepsTest : public SalesFixture {
protected:
    void SetUp() override {
        // The sales fixture with its recent shipments, then the representatives' own documents.
        SalesFixture::SetUp();
        reports_fixture::load(kHere / "data/reps.txt");
        GLO.CURRENCYNAME = "@n-12.2";
        GLO.CURRENCYNAME4 = "@n-13.5";
        GLO.CURRENCYNAME6 = "@n6.2";
    }
    void company(const char* name, bool graduated = false, bool tax_orders = true) {
        set_company([&](SetUpRecord& s) {
            s.DISPLAYTAXTYPE = name;
            s.GRADUATEDTAX = graduated;
            s.TAXPURCHASEORDER = tax_orders;
        });
    }
    static void tag_reps() {
        for (const char* no : {"A0001", "B0002", "C0003"}) SETTAGPOS_(tags::TagPosSalesReps, no);
    }
    // Runs a member on a thread of its own, answering its date prompt; the printed pages.
    // With `threads`, a sorted walk's file is read by that many threads.
    std::vector<std::string> run_asking(const std::string& name, Ask ask, const char* start = "", const char* end = "",
                                        int threads = 0) {
        Capture cap;
        int t = rt::START([name, threads] {
            std::optional<reports::listing::ScanThreads> readers;
            if (threads) readers.emplace(threads, 0);
            rt::call_procedure(name);
            if (threads) {
                EXPECT_EQ(reports::listing::last_sorted_walk().threads, threads) << name;
            }
        });
        if (ask != Ask::None) {
            auto w = ui->wait_window("Select Dates...");
            EXPECT_TRUE(w);
            if (w) {
                EXPECT_TRUE(w.type("?GLO:STARTDATE", start));
                if (ask == Ask::Range) { EXPECT_TRUE(w.type("?GLO:ENDDATE", end)); }
                EXPECT_TRUE(w.press("?OK"));
            }
        }
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : recent_dated(cap.out.printed[0].pages);
    }
    std::string text(const std::string& name, Ask ask, const char* start = "", const char* end = "") {
        return golden::join_pages(run_asking(name, ask, start, end));
    }
    static bool has(const std::string& pages, const std::string& s) { return pages.find(s) != std::string::npos; }
    // The line that holds `label` (its first), from the label on.
    static std::string line_of(const std::string& pages, const std::string& label, size_t from = 0) {
        const auto at = pages.find(label, from);
        if (at == std::string::npos) return {};
        return pages.substr(at, pages.find('\n', at) - at);
    }
};

TEST_F(SalesRepsTest, EachFamilyPrintsItsExpectedPagesUnderTwoTaxSystems) {
    struct Case {
        const char* procedure;
        const char* tax_system;
        Ask ask;
        const char *start, *end;
        bool tagged;
        const char* expected;
    };
    const Case cases[] = {
        {"PRN:SALESPERSONTOTALANNUAL", "United States (TAX)", Ask::Range, "12/20/2025", "02/10/2026", true, "annual_us"},
        {"PRN:SALESPERSONTOTALANNUAL", "Canadian (GST/PST)", Ask::Range, "12/20/2025", "02/10/2026", true, "annual_gstpst"},
        {"PRN:SALESPERSONTOTALDAILYWEEKLY", "United States (TAX)", Ask::Range, "12/01/2025", "02/28/2026", true, "daily_us"},
        {"PRN:SALESPERSONTOTALMONTHLY", "Canadian (GST/PST)", Ask::OneDate, "01/17/2026", "", true, "monthly_gstpst"},
        {"PRN:SALESPERSONTOTALINVOICE", "United States (TAX)", Ask::Range, "12/01/2025", "02/28/2026", true, "invoices"},
        {"PRN:SALESPERSONTOTALPAIDINVOICE", "United States (TAX)", Ask::Range, "12/01/2025", "02/28/2026", true, "paid_invoices"},
        {"PRN:SALESPERSONTOTALSTOCKNO", "United States (TAX)", Ask::Range, "12/01/2025", "02/28/2026", true, "items_sold"},
        {"PRN:SALESPERSONNAME", "United States (TAX)", Ask::None, "", "", false, "reps_by_name"},
        {"PRN:SALESPERSONCUSTOMERNAME", "United States (TAX)", Ask::None, "", "", false, "reps_customers"},
        {"PRN:SALESPERSONVENDORNAME", "United States (TAX)", Ask::None, "", "", false, "reps_vendors"},
        {"PRN:PURORDERLISTINGPURORDERNO", "United States (TAX)", Ask::Range, "03/01/2026", "03/31/2026", false, "orders_us"},
        {"PRN:PURORDERLISTINGPURORDERNO", "Canadian (GST/PST)", Ask::Range, "03/01/2026", "03/31/2026", false, "orders_gstpst"},
        {"PRN:PURORDERLISTINGUNPAIDPURORDERNO", "Canadian (GST/PST)", Ask::Range, "03/01/2026", "03/31/2026", false, "orders_unpaid"},
        {"PRN:PURORDERLISTINGJOBORDERNO", "United States (TAX)", Ask::Range, "03/01/2026", "03/31/2026", false, "orders_job"},
        {"PRN:INVOICEPAYMENTHISTORY", "United States (TAX)", Ask::Range, "03/01/2026", "03/31/2026", false, "invoice_history"},
        {"PRN:PURCHASEORDERPAYMENTHISTORY", "United States (TAX)", Ask::Range, "03/01/2026", "03/31/2026", false, "order_history"},
        {"PRN:INVOICERECURRINGSTATUS", "United States (TAX)", Ask::Range, "01/01/2026", "02/28/2026", false, "recurring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        company(c.tax_system);
        if (c.tagged) tag_reps();
        golden::expect_pages(kExpected, c.expected, run_asking(c.procedure, c.ask, c.start, c.end));
    }
}

// The representatives' totals sort the invoices after one walk of the file: read by several
// threads, the same pages.
TEST_F(SalesRepsTest, TotalsOfAFileReadByThreadsPrintTheirExpectedPages) {
    const struct {
        const char* procedure;
        const char* tax_system;
        Ask ask;
        const char *start, *end, *expected;
    } cases[] = {
        {"PRN:SALESPERSONTOTALANNUAL", "United States (TAX)", Ask::Range, "12/20/2025", "02/10/2026", "annual_us"},
        {"PRN:SALESPERSONTOTALDAILYWEEKLY", "United States (TAX)", Ask::Range, "12/01/2025", "02/28/2026", "daily_us"},
        {"PRN:SALESPERSONTOTALMONTHLY", "Canadian (GST/PST)", Ask::OneDate, "01/17/2026", "", "monthly_gstpst"},
        {"PRN:SALESPERSONTOTALINVOICE", "United States (TAX)", Ask::Range, "12/01/2025", "02/28/2026", "invoices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        company(c.tax_system);
        tag_reps();
        golden::expect_pages(kExpected, c.expected, run_asking(c.procedure, c.ask, c.start, c.end, 3));
    }
}

// Worked by hand from data/reps.txt (discount, net price, profit, commission, paid in full).
TEST_F(SalesRepsTest, CommissionFollowsTheBasisAsWorkedByHand) {
    struct Case {
        int32_t invoice;
        const char* rep;
        double discount, net, profit, all, paid;
    };
    const Case cases[] = {
        {601, "A0001", 2.00, 17.99, 7.99, 0.3995, 0.3995},   // 10 % of 19.99; profit basis at 5 %
        {602, "A0001", 0.12, 1.03, 0.53, 0.0265, 0},         // 0.115 rounds away from zero; owes 0.01
        {603, "A0001", 5.00, 95.00, -25.00, -1.25, -1.25},  // below cost: a negative commission
        {606, "B0002", 0, 100, 40, 0, 0},                    // "Total Gross and more text": no basis
        {609, "C0003", 0, 80, 40, 0, 0},                     // no commission allowed
        {610, "D0004", 0, 1000, 1000, 25, 25},               // retail basis at 2.5 %
    };
    rt::file::OPEN(INVOICE);
    rt::file::OPEN(SALESMAN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        INV = {};
        INV.InvoiceNo = c.invoice;
        rt::file::GET(INVOICE, INV_InvoiceNo_Key);
        ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        SAL = {};
        SAL.SalesNo = c.rep;
        rt::file::GET(SALESMAN, SAL_SalesmanNo_Key);
        ASSERT_EQ(rt::ERRORCODE(), 0);
        const domain::Commission got = domain::invoice_commission(INV, SAL);
        EXPECT_DOUBLE_EQ(got.discount, c.discount);
        EXPECT_NEAR(got.net, c.net, 1e-9);
        EXPECT_NEAR(got.profit, c.profit, 1e-9);
        EXPECT_NEAR(got.all, c.all, 1e-12);
        EXPECT_NEAR(got.paid, c.paid, 1e-12);
    }
    rt::file::CLOSE(INVOICE);
    rt::file::CLOSE(SALESMAN);

    // The report sums them unrounded: Alice -0.524 and -0.5505 (with 618's 0.30), Bob's basis text
    // is none of the three (his form value), Cy none; Bob's invoices paid in full total 110.00 of
    // 198.50.
    tag_reps();
    company("United States (TAX)");
    const std::string pages = text("PRN:SALESPERSONTOTALINVOICE", Ask::Range, "12/01/2025", "02/28/2026");
    const auto alice = pages.find("Alice Adams"), bob = pages.find("Bob Baker"), cy = pages.find("Cy Carter");
    ASSERT_TRUE(alice < bob && bob < cy && cy != std::string::npos);
    EXPECT_TRUE(has(line_of(pages, "Total Commission on all Invoices:", alice), "-0.52"));
    EXPECT_TRUE(has(line_of(pages, "Total Commission on Paid in Full Invoices:", alice), "-0.55"));
    EXPECT_TRUE(has(line_of(pages, "Total Commission on all Invoices:", bob), "0.00"));
    EXPECT_TRUE(has(line_of(pages, "Total Commission on Paid in Full Invoices:", cy), "0.00"));
    // Rows per representative: his totals line, then the invoices paid in full (the mark too).
    EXPECT_TRUE(has(pages.substr(bob, cy - bob), "Totals: | 198.50 | 110.00"));
    EXPECT_TRUE(has(pages.substr(cy), "\u00B9 | 00000609"));
    EXPECT_TRUE(has(pages.substr(cy), "80.00 | 80.00"));  // paid, though Cy earns no commission
}

// A back-dated invoice (618, dated in December after Alice's January invoices) joins its day and
// its month: each group prints once, in date order.
TEST_F(SalesRepsTest, ABackDatedInvoiceJoinsItsDayAndMonth) {
    company("United States (TAX)");
    auto count = [](const std::string& pages, const std::string& s) {
        size_t n = 0;
        for (size_t at = pages.find(s); at != std::string::npos; at = pages.find(s, at + 1)) ++n;
        return n;
    };
    tag_reps();
    std::string pages = text("PRN:SALESPERSONTOTALANNUAL", Ask::Range, "12/01/2025", "02/28/2026");
    std::string alice = pages.substr(0, pages.find("Bob Baker"));
    EXPECT_EQ(count(alice, "December 2025"), 1u) << alice;
    EXPECT_LT(alice.find("December 2025"), alice.find("January 2026"));
    tag_reps();
    pages = text("PRN:SALESPERSONTOTALDAILYWEEKLY", Ask::Range, "12/01/2025", "02/28/2026");
    alice = pages.substr(0, pages.find("Bob Baker"));
    EXPECT_EQ(count(alice, "12/20/2025"), 1u) << alice;
    EXPECT_LT(alice.find("12/20/2025"), alice.find("01/10/2026"));
    tag_reps();
    pages = text("PRN:SALESPERSONTOTALINVOICE", Ask::Range, "12/01/2025", "02/28/2026");
    alice = pages.substr(0, pages.find("Bob Baker"));
    EXPECT_LT(alice.find("00000618"), alice.find("00000602"));
}

// "Total Sales" pays on the sales after discounts (not on the profit): Alice set to it at 5 %.
TEST_F(SalesRepsTest, TotalSalesPaysOnTheSalesAfterDiscounts) {
    company("United States (TAX)");
    rt::file::OPEN(SALESMAN);
    SAL = {};
    SAL.SalesNo = "A0001";
    rt::file::GET(SALESMAN, SAL_SalesmanNo_Key);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    SAL.DISPLAYGROSSPROFITCOMMISSION = "Total Sales";
    rt::file::PUT(SALESMAN);
    rt::file::CLOSE(SALESMAN);
    SETTAGPOS_(tags::TagPosSalesReps, "A0001");
    const std::string pages = text("PRN:SALESPERSONTOTALINVOICE", Ask::Range, "12/01/2025", "02/28/2026");
    // 17.99 + 1.03 + 95.00 + 10.00 = 124.02 at 5 %: 6.201; paid in full: all but 602.
    EXPECT_TRUE(has(line_of(pages, "Total Commission on all Invoices:"), "6.20")) << pages;
    EXPECT_TRUE(has(line_of(pages, "Total Commission on Paid in Full Invoices:"), "6.15")) << pages;
}

TEST_F(SalesRepsTest, RepresentativeTotalsCountSalesOnlyAndPutBackWhatTheyChange) {
    company("United States (TAX)");
    // Quotes and voided invoices are no sales: Alice's 500.00 quote and 300.00 void never show.
    tag_reps();
    GLO.STARTUP = 22;
    std::string pages = text("PRN:SALESPERSONTOTALANNUAL", Ask::Range, "12/20/2025", "02/10/2026");
    EXPECT_FALSE(has(pages, "500.00"));
    EXPECT_FALSE(has(pages, "300.00"));
    // Across the year end: whole months December to February, each under its own year.
    EXPECT_TRUE(has(pages, "December 2025"));
    EXPECT_TRUE(has(pages, "January 2026"));
    EXPECT_TRUE(has(pages, "February 2026"));
    // Untagged Dan never shows; the tags are gone and the start-up code reset after the run.
    EXPECT_FALSE(has(pages, "Dan Adams"));
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosSalesReps, "A0001"));
    EXPECT_EQ(GLO.STARTUP, 0);

    // The monthly report asks one date and puts the prompt's mode back.
    GLO.SELECTSTRING = "";
    tag_reps();
    pages = text("PRN:SALESPERSONTOTALMONTHLY", Ask::OneDate, "01/17/2026");
    EXPECT_TRUE(has(pages, "Salesperson Monthly Sales Report - January 2026"));
    EXPECT_FALSE(has(pages, "December"));
    EXPECT_EQ(rt::CLIP(GLO.SELECTSTRING.str()), "");

    // Items sold: the quote's and the void's lines are left out.
    tag_reps();
    pages = text("PRN:SALESPERSONTOTALSTOCKNO", Ask::Range, "12/01/2025", "02/28/2026");
    EXPECT_TRUE(has(line_of(pages, "S-100"), "3.00"));    // 2 + 1, not the quote's 5
    EXPECT_TRUE(has(line_of(pages, "S-200"), "1.00"));    // not the void's 3

    // A cancelled date prompt leaves the tags.
    tag_reps();
    int t = rt::START([] { rt::call_procedure("PRN:SALESPERSONTOTALDAILYWEEKLY"); });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.press("?CANCEL"));
    EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_TRUE(GETTAGPOS_(tags::TagPosSalesReps, "A0001"));
    EXPECT_TRUE(GETTAGPOS_(tags::TagPosSalesReps, "C0003"));
}

// The annual report counts whole months: its header shows the months it counted, not the days
// typed, and the legend of its marked columns stands in the page footer.
TEST_F(SalesRepsTest, TheAnnualHeaderShowsTheMonthsCountedAndTheLegendIsInTheFooter) {
    company("United States (TAX)");
    tag_reps();
    GLO.STARTUP = 22;
    const std::string pages = text("PRN:SALESPERSONTOTALANNUAL", Ask::Range, "12/20/2025", "02/10/2026");
    EXPECT_TRUE(has(pages, "Start Date: | 12/01/2025")) << pages;
    EXPECT_TRUE(has(pages, "End Date: | 2/28/2026")) << pages;
    EXPECT_TRUE(has(pages, "\u00B9After Discount if Applicable. | Page |")) << pages;
}

TEST_F(SalesRepsTest, PersonalIdNumberIsMaskedWithoutTheRight) {
    EXPECT_EQ(reports::shown_personal_id("123-45-6789", false), "***-**-6789");
    EXPECT_EQ(reports::shown_personal_id("123-45-6789", true), "123-45-6789");
    EXPECT_EQ(reports::shown_personal_id("AB12", false), "AB12");
    // The supervisor sees it; a user who may only open the representatives does not.
    EXPECT_TRUE(has(text("PRN:SALESPERSONNAME", Ask::None), "123-45-6789"));
    log_in_user("Brw:SalesPerson", 0b11);
    const std::string pages = text("PRN:SALESPERSONCUSTOMERNAME", Ask::None);
    EXPECT_FALSE(has(pages, "123-45-6789"));
    EXPECT_TRUE(has(pages, "***-**-6789"));
}

TEST_F(SalesRepsTest, PaymentHistoriesCountADocumentsTotalOnce) {
    // The three figures after `label` on each line that holds it.
    auto figures_of = [](const std::string& pages, const std::string& label) {
        std::vector<std::array<double, 3>> out;
        for (size_t at = pages.find(label); at != std::string::npos; at = pages.find(label, at + 1)) {
            std::string line = pages.substr(at + label.size(), pages.find('\n', at) - at - label.size());
            std::array<double, 3> v{};
            for (double& f : v) {
                const size_t bar = line.find(" | ");
                line = bar == std::string::npos ? std::string() : line.substr(bar + 3);
                std::string n = line.substr(0, line.find(" | "));
                std::erase(n, ',');
                f = std::atof(n.c_str());
            }
            out.push_back(v);
        }
        return out;
    };
    // Each document's total once however many rows it has, the report's totals the sums of the
    // documents'.
    auto expect_sums = [&](const std::string& pages, const std::string& group_label) {
        const auto groups = figures_of(pages, group_label);
        const auto report = figures_of(pages, "Reports Total:");
        ASSERT_FALSE(groups.empty()) << pages;
        ASSERT_EQ(report.size(), 1u) << pages;
        for (size_t i = 0; i < 3; ++i) {
            double sum = 0;
            for (const auto& g : groups) sum += g[i];
            EXPECT_NEAR(report[0][i], sum, 0.005) << group_label << " column " << i << "\n" << pages;
        }
    };
    std::string pages = text("PRN:INVOICEPAYMENTHISTORY", Ask::Range, "03/01/2026", "03/31/2026");
    // Invoice 601: its three payments of March, its charge row (of December) out of the range, so
    // no total in its sums.
    EXPECT_TRUE(has(line_of(pages, "Invoice Total:", pages.find("00000601")), "0.00 | 19.52 | -19.52"));
    // Invoice 201: its charge and its payment, the total once.
    EXPECT_TRUE(has(line_of(pages, "Invoice Total:", pages.find("00000201")), "122.28 | 122.28 | 0.00"));
    expect_sums(pages, "Invoice Total:");
    EXPECT_FALSE(has(pages, "500.00"));  // a row of no invoice
    pages = text("PRN:PURCHASEORDERPAYMENTHISTORY", Ask::Range, "03/01/2026", "03/31/2026");
    // Order 701: its own row and two payments, the total once and nothing left due.
    EXPECT_TRUE(has(line_of(pages, "Purchase Order Totals:", pages.find("00000701")), "108.25 | 108.25 | 0.00"));
    expect_sums(pages, "Purchase Order Totals:");
}

TEST_F(SalesRepsTest, RecurringRowsEachShowTheDayTheRunRenewsThem) {
    using rt::DATE;
    const struct {
        const char* cycle;
        int32_t date;
        bool exact;
        int32_t renewed;  // the day the recurring run renews it; 0 never
    } cases[] = {
        {"Daily", DATE(1, 31, 2026), false, DATE(2, 1, 2026)},
        {"Weekly", DATE(1, 31, 2026), false, DATE(2, 7, 2026)},
        {"3 Weeks", DATE(1, 31, 2026), false, DATE(2, 21, 2026)},
        // By calendar month, not by 30 or 90 days: the first day of the month after, or its own day.
        {"Monthly", DATE(1, 31, 2026), false, DATE(2, 1, 2026)},
        {"Monthly", DATE(1, 15, 2026), true, DATE(2, 15, 2026)},
        {"Monthly", DATE(1, 31, 2026), true, DATE(2, 28, 2026)},
        {"Quarterly", DATE(11, 20, 2025), true, DATE(2, 20, 2026)},
        {"Annual", DATE(5, 5, 2020), false, DATE(5, 1, 2021)},
        {"Bi-Annual", DATE(5, 5, 2020), true, DATE(5, 5, 2022)},
        {"None", DATE(1, 31, 2026), false, 0},
        {"1 Week", DATE(1, 31, 2026), false, 0},  // a name the run does not know never renews
    };
    for (const auto& c : cases) {
        EXPECT_EQ(routines::next_renewal(c.cycle, c.date, c.exact), c.renewed) << c.cycle << " " << c.exact;
        if (c.renewed) {
            EXPECT_TRUE(routines::recurrence_due(c.cycle, c.date, c.renewed, c.exact)) << c.cycle;
        }
    }

    const std::string pages = text("PRN:INVOICERECURRINGSTATUS", Ask::Range, "01/01/2026", "02/28/2026");
    EXPECT_TRUE(has(line_of(pages, " 1/31/2026"), "Monthly | 2/01/2026"));
    EXPECT_TRUE(has(line_of(pages, " 2/03/2026"), "Semi-Annual | 8/01/2026"));
    EXPECT_FALSE(has(pages, "Drake, Dora"));  // saved with "None": not recurring
    EXPECT_FALSE(has(pages, " 2/04/2026"));  // voided
    EXPECT_FALSE(has(pages, " 2/05/2026"));  // a quote
}

// What the folder check names in data/older_file.txt: the hand-written credit row, which C1's
// ledger counts as no payment while its balance took one, and the two recurring invoices the run
// never renews.
const char* const kOlderFileViolations =
    "  customer C1: balance 6.67, its ledger 8.67\n"
    "  customer C1: its ledger 8.67, what its documents owe 162.50 less credit unapplied 155.83\n"
    "  invoice 614: recurs \"None\" but never renews\n"
    "  invoice 615: recurs \"Semi_Annual\" but never renews\n";

// A folder of an older version: its recurring invoices of cycles the run does not renew and a
// credit row its invoice never took, as it holds them.
class OlderFileTest : public SalesRepsTest {
protected:
    void SetUp() override {
        SalesRepsTest::SetUp();
        reports_fixture::load_as_stated(kHere / "data/older_file.txt");
    }
};

TEST_F(OlderFileTest, RowsTheRunNeverRenewsShowNoDueDateAndACreditRowOwesNothing) {
    EXPECT_EQ(checking::describe(checking::check_folder("data")), kOlderFileViolations);
    company("United States (TAX)");
    // "None" after a row with a due date shows none of its own; an unknown name none either.
    golden::expect_pages(kExpected, "recurring_older_file",
                         run_asking("PRN:INVOICERECURRINGSTATUS", Ask::Range, "01/01/2026", "02/28/2026"));
    const std::string pages = text("PRN:INVOICEPAYMENTHISTORY", Ask::Range, "03/01/2026", "03/31/2026");
    // The credit row prints its note and no amount due, in its line and in its invoice's sums.
    EXPECT_TRUE(has(line_of(pages, "Credit Applied to Invoice (CREDIT)"), "| 3/05/2026 | 0.00 | 2.00 | 0.00")) << pages;
    EXPECT_TRUE(has(line_of(pages, "Invoice Total:", pages.find("00000601")), "0.00 | 19.52 | -17.52")) << pages;
}

TEST_F(SalesRepsTest, PurchaseOrderVoidsAreMarkedButNotCounted) {
    company("United States (TAX)");
    std::string pages = text("PRN:PURORDERLISTINGPURORDERNO", Ask::Range, "03/01/2026", "03/31/2026");
    EXPECT_TRUE(has(pages, "\u00B900000703"));
    const auto march = [] { return PUR.Date >= rt::DATE(3, 1, 2026) && PUR.Date <= rt::DATE(3, 31, 2026); };
    const std::string orders = stored_sum(PURORDER, PUR_POrderNo_Key, [&] { return march() && !PUR.VoidPurchaseOrder; },
                                          [] { return double(PUR.TOTALDUE); }, "@n-12.2");
    EXPECT_TRUE(has(line_of(pages, "Report Totals:"), " " + orders)) << orders;  // not the voids
    EXPECT_FALSE(has(pages, "00000705"));
    pages = text("PRN:PURORDERLISTINGJOBORDERNO", Ask::Range, "03/01/2026", "03/31/2026");
    EXPECT_TRUE(has(line_of(pages, "Job Order #: | JOB-1"), "JOB-1"));
    EXPECT_FALSE(has(pages, "job-1"));  // one group: the key sorts them together
    // A company that does not tax its purchase orders: no tax column under any system.
    company("Canadian (GST/PST)", false, false);
    pages = text("PRN:PURORDERLISTINGUNPAIDPURORDERNO", Ask::Range, "03/01/2026", "03/31/2026");
    EXPECT_TRUE(has(pages, "Shipping | Amount Owed"));
    const std::string owed = stored_sum(PURORDER, PUR_POrderNo_Key,
                                        [&] { return march() && !PUR.VoidPurchaseOrder && PUR.AmountOwed > 0; },
                                        [] { return double(PUR.AmountOwed); }, "@n-12.2");
    EXPECT_TRUE(has(line_of(pages, "Report Totals:"), " " + owed)) << owed;
    // A handed-over query: no prompt, the query alone; cleared after the run.
    GLO.QBEFILTER = "Pur:POrderNo>=704";
    pages = text("PRN:PURORDERLISTINGPURORDERNO", Ask::None);
    EXPECT_TRUE(has(pages, "00000705"));
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(SalesRepsTest, TheSelectionWindowsPrintButtonRunsTheReportOfItsCode) {
    company("United States (TAX)");
    Capture cap;
    GLO.STARTUP = 55;
    const int window = rt::START([] { rt::call_procedure("BRW:GETSALESPERSONPRINTSALE"); });
    auto w = ui->wait_window("Select Sales Representive(s)...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?TAGALL"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    auto dates = ui->wait_window("Select Dates...");
    ASSERT_TRUE(dates);
    EXPECT_TRUE(dates.type("?GLO:STARTDATE", "12/01/2025"));
    EXPECT_TRUE(dates.type("?GLO:ENDDATE", "02/28/2026"));
    EXPECT_TRUE(dates.press("?OK"));
    EXPECT_TRUE(rt::wait_thread(window, std::chrono::seconds(30)));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string pages = golden::join_pages(cap.out.printed[0].pages);
    EXPECT_TRUE(has(pages, "Salesperson Paid Invoice Sales Report"));
    EXPECT_TRUE(has(pages, "Dan Adams"));  // every representative was tagged
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosSalesReps, "D0004"));
    EXPECT_EQ(GLO.STARTUP, 0);
}

TEST_F(SalesRepsTest, MembersAreRegisteredForTheMenuAndTheSelectionWindow) {
    for (const auto* family : {&reports::po_listings(), &reports::rep_listings()})
        for (const auto& l : *family) EXPECT_NE(rt::find_procedure(rt::UPPER(l.procedure)), nullptr) << l.procedure;
    EXPECT_EQ(rt::find_procedure("PRN:PURORDERLISTINGJOBORDERNO")->menu, "Reports|Purchasing");
    EXPECT_EQ(rt::find_procedure("PRN:SALESPERSONNAME")->menu, "Reports|Sales Representatives");
}

}  // namespace
}  // namespace reports_test

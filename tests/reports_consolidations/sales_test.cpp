// The sales consolidations over data/sales.txt: every member's pages, and the daily and annual
// totals against sums the test makes from the stored ledger rows and invoices; the memo rows of
// an older version over data/older_file.txt.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "checking/check.h"
#include "data/dictionary/dictionary.h"
#include "platform/rt/file/view.h"
#include "reports/consolidations/consolidations.h"
#include "tests/reports_consolidations/consolidation_support.h"

namespace reports_test {
namespace {

// What data/older_file.txt's two memo rows break: neither holds its memo's credit on the account.
const char* const kOlderFileViolations =
    "  credit memo 7: its ledger row 1 credits 4.00 with 0.00 due, of a memo of 4.00 to the account\n"
    "  credit memo 503: its ledger row 2 credits -4.00 with 0.00 due, of a memo of 4.00 to the account\n"
    "  customer C2: its ledger 0.00, what its documents owe 0.00 less credit unapplied 4.00\n"
    "  customer C3: its ledger 0.00, what its documents owe 0.00 less credit unapplied -4.00\n";

class SalesTest : public ConsolidationFixture {
protected:
    void SetUp() override {
        ConsolidationFixture::SetUp();
        load("sales");
    }
};

// What the period's ledger rows and their invoices add up to, straight from the files.
struct Expected {
    std::map<std::string, double> by_caption;
};

// by_day: the expenses of every day of the period; else of the months the ledger has rows in.
Expected expected_totals(int32_t start, int32_t end, bool by_day) {
    namespace fs = rt::file;
    Expected e;
    auto& m = e.by_caption;
    fs::OPEN(FINANCE);
    fs::OPEN(INVOICE);
    fs::OPEN(ACCOUNT);
    fs::SET(FINANCE);
    std::set<std::pair<int32_t, int32_t>> months;
    for (fs::NEXT(FINANCE); !rt::ERRORCODE(); fs::NEXT(FINANCE)) {
        if (FIN.Date < start || FIN.Date > end) continue;
        months.insert({FIN.Year, FIN.MONTH});
        if (FIN.CreditMemoNo == 0) m["Total Receipts:"] += FIN.AmountPaid;
        const std::string kind = rt::CLIP(FIN.DisplayPaymentTerms);
        const std::map<std::string, std::string> captions = {
            {"Check", "Checks:"},          {"On Account", "OnAccount:"}, {"American Express", "AMEX:"},
            {"Debit", "Debit Card:"},       {"Diners", "Diners:"},        {"Discover", "Discover:"},
            {"MasterCard", "MasterCard:"},  {"Visa", "Visa:"},            {"Money Order", "Money Orders"},
            {"PayPal", "PayPal:"},          {"Credit Card", "Credit Cards:"}, {"Wire Transfer", "Wire Transfers:"},
            {"CREDIT", "CREDIT:"}};
        // What came in, a refund lowering it; the credits as given.
        if (kind == "CREDIT") m["CREDIT:"] += std::fabs(FIN.AmountPaid);
        else if (auto c = captions.find(kind); c != captions.end()) m[c->second] += FIN.AmountPaid;
        else if (kind == "Cash" && !FIN.CreditMemoNo) m["Cash:"] += FIN.AmountPaid;
        else if (kind == "Cash") m["Credit Memos:"] += std::fabs(FIN.AmountPaid);
        else if (FIN.CreditMemoNo) m["Credit Memos:"] += std::fabs(FIN.AmountDue);
        if (!FIN.CheckInvoice) continue;
        INV.InvoiceNo = FIN.InvoiceNo;
        fs::GET(INVOICE, INV_InvoiceNo_Key);
        if (rt::ERRORCODE() || INV.VoidInvoice) continue;
        m["Cost:"] += INV.COST;
        m["Price:"] += INV.RETAIL;
        m["\u00B9SubTotal:"] += INV.TOTALDISCOUNT;
        m["Total Invoices:"] += INV.TOTALDUE;
        m["Profit:"] += INV.TOTALDISCOUNT - INV.COST;
        m["State Tax:"] += INV.TAX;
        m["County Tax:"] += INV.COUNTYTAX;
        m["City Tax:"] += INV.CITYTAX;
        m["Labor:"] += INV.LABOR;
        m["Shipping:"] += INV.SHIPPING;
        m["COD:"] += INV.COD;
    }
    fs::SET(ACCOUNT);
    for (fs::NEXT(ACCOUNT); !rt::ERRORCODE(); fs::NEXT(ACCOUNT))
        if (ACC.Date >= start && ACC.Date <= end && (by_day || months.count({ACC.Year, ACC.MONTH})))
            m["Business Expenses:"] += ACC.AmountPaid;
    fs::CLOSE(FINANCE);
    fs::CLOSE(INVOICE);
    fs::CLOSE(ACCOUNT);
    return e;
}

TEST_F(SalesTest, EachMemberPrintsItsExpectedPages) {
    golden::expect_pages("tests/reports_consolidations/expected", "consolidationdailysale",
                         run_dated("PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "04/10/2026"));
    golden::expect_pages("tests/reports_consolidations/expected", "consolidationmonthlysale",
                         run_dated("PRN:CONSOLIDATIONMONTHLYSALE", "03/15/2026", ""));
    golden::expect_pages("tests/reports_consolidations/expected", "consolidationannualsale",
                         run_dated("PRN:CONSOLIDATIONANNUALSALE", "11/15/2025", "04/10/2026"));
}

TEST_F(SalesTest, TotalsEqualTheLedgerAndItsInvoices) {
    const struct {
        const char* member;
        const char* start;
        const char* end;
    } cases[] = {{"PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "04/10/2026"},
                 {"PRN:CONSOLIDATIONANNUALSALE", "11/15/2025", "04/10/2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string pages = dated_text(c.member, c.start, c.end);
        const Expected e = expected_totals(std::stoi(rt::DEFORMAT(c.start, "@d2")), std::stoi(rt::DEFORMAT(c.end, "@d2")),
                                           c.member == std::string("PRN:CONSOLIDATIONDAILYSALE"));
        for (const auto& [caption, sum] : e.by_caption) EXPECT_EQ(after_last(pages, caption), money(sum)) << caption;
    }
}

// Each day's captions are the tax system's words: its first tax, its word for shipping, cheques
// outside the United States.
TEST_F(SalesTest, EachDaysCaptionsAreTheTaxSystemsWords) {
    const struct {
        const char* system;
        std::vector<std::string> shown;
    } cases[] = {
        {"European (VAT)", {"| VAT: |", "| Deliveries: |", "| Cheques: |"}},
        {"Canadian (GST/PST)", {"| PST: |", "| GST: |", "| Shipping: |", "| Cheques: |"}},
        {"United States (TAX)", {"| State Tax: |", "| Shipping: |", "| Checks: |"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        reports_fixture::store("SETUP", {{"RECORDNO", "1"}, {"DISPLAYTAXTYPE", c.system}});
        const std::string daily = dated_text("PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "03/20/2026");
        for (const std::string& s : c.shown) EXPECT_TRUE(has(daily, s)) << s << "\n" << daily;
    }
}

TEST_F(SalesTest, FaultsOfTheLedgerAreMended) {
    const std::string daily = dated_text("PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "04/10/2026");
    // "On Account" and "PayPal" as the windows store them reach their columns.
    EXPECT_EQ(after_last(daily, "OnAccount:"), "$3.00");
    EXPECT_EQ(after_last(daily, "PayPal:"), "$7.00");
    // The void invoice 1002 adds nothing: the cost is 1001's and 1003's alone.
    EXPECT_EQ(after_last(daily, "Cost:"), "$52.50");
    // Only the expenses of the range's own days: not the rent of 03/05, not the freight of 04/20.
    EXPECT_EQ(after_last(daily, "Business Expenses:"), "$70.00");
    // An annual range across a year end: December 2025 and March 2026 on lines of their own.
    const std::string annual = dated_text("PRN:CONSOLIDATIONANNUALSALE", "11/15/2025", "04/10/2026");
    EXPECT_TRUE(has(annual, "December 2025")) << annual;
    EXPECT_TRUE(has(annual, "Annual Sales Consolidation Report - 2025 thru 2026"));
}

TEST_F(SalesTest, EachDaysBlockShowsThatDaysExpensesAndRefundsLowerWhatCameIn) {
    const std::string daily = dated_text("PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "04/10/2026");
    // The block of one day: from its date to the next block or the totals.
    auto block = [&](const std::string& day) {
        const size_t from = daily.find("Date:  " + day);
        if (from == std::string::npos) return std::string();
        return daily.substr(from, std::min(daily.find("Date:  ", from + 1), daily.find("Daily Totals", from)) - from);
    };
    // Expenses on the 25th and the 1st, days without a ledger row: a block of their own each.
    const struct {
        const char* day;
        const char* expenses;
    } days[] = {{"3/20/2026", "$0.00"}, {"3/21/2026", "$0.00"}, {"3/25/2026", "$40.00"}, {"4/01/2026", "$30.00"}, {"4/02/2026", "$0.00"}};
    for (const auto& d : days) EXPECT_EQ(after_last(block(d.day), "Business Expenses:"), d.expenses) << d.day << "\n" << daily;
    // The blocks in the order of their days.
    std::vector<int32_t> order;
    for (size_t at = daily.find("Date:  "); at != std::string::npos; at = daily.find("Date:  ", at + 1))
        order.push_back(std::stoi(rt::DEFORMAT(rt::trim(daily.substr(at + 7, daily.find('\n', at) - at - 7)), "@d2")));
    EXPECT_EQ(order.size(), 6u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << daily;
    // The 22nd: a check refund, a card refund and a credit memo paid back to a card.
    const std::string refunds = block("3/22/2026");
    EXPECT_EQ(after_last(refunds, "Checks:"), "$-5.00") << refunds;
    EXPECT_EQ(after_last(refunds, "Visa:"), "$-5.00") << refunds;
    EXPECT_EQ(after_last(refunds, "Credit Memos:"), "$16.00") << refunds;  // 10 in cash, 6 to the account
    EXPECT_EQ(after_last(daily, "Visa:"), "$25.00");  // 30 in, 5 back out
}

// Memo rows of an older version, of kinds the memo form no longer writes: each lands in its
// kind, outside the receipts, and the folder check names both rows.
class OlderFileTest : public ConsolidationFixture {
protected:
    void SetUp() override {
        ConsolidationFixture::SetUp();
        load_older("older_file.txt");
    }
};

TEST_F(OlderFileTest, MemoRowsOfOtherKindsLandInTheirKindAndTheCheckNamesThem) {
    EXPECT_EQ(checking::describe(checking::check_folder("data")), kOlderFileViolations);
    const std::string daily = dated_text("PRN:CONSOLIDATIONDAILYSALE", "03/21/2026", "03/22/2026");
    EXPECT_EQ(after_last(daily, "CREDIT:"), "$4.00") << daily;  // a "CREDIT" row, memo or not
    EXPECT_EQ(after_last(daily, "MasterCard:"), "$-4.00") << daily;  // paid back to the card
    EXPECT_EQ(after_last(daily, "Credit Memos:"), "$0.00") << daily;
    EXPECT_EQ(after_last(daily, "Total Receipts:"), "$0.00") << daily;
}

// Costs an older version stored with more decimals than a cent (no posting of today writes one):
// the invoices saved as the form saves them, then their costs as the older version left them;
// the figures add as stored and round once, where they print, in every member.
TEST_F(SalesTest, OlderCostsOfMoreDecimalsAddAsStoredAndRoundOnceWherePrinted) {
    for (int n = 0; n < 3; ++n) {
        const std::string no = std::to_string(2001 + n);
        reports_fixture::add_invoice({{"InvoiceNo", no}, {"CustomerNo", "C1"}, {"Date", "@2026-05-04"}},
                                     {{{"ItemNo", "1"}, {"StockNo", "OLD"}, {"QUANTITY", "1"}, {"PRICE", "20"},
                                       {"COST", "10"}, {"TAXABLE", "0"}}});
        reports_fixture::expect_checked("invoice " + no + " as saved");
    }
    for (int n = 0; n < 3; ++n)
        reports_fixture::store("INVOICE", {{"InvoiceNo", std::to_string(2001 + n)}, {"COST", "10.0045"}});
    // A document's cost is money (its lines' costs, each rounded to the cent): the check names
    // each older one, and nothing else of them.
    EXPECT_EQ(checking::describe(checking::check_folder("data")),
              "  invoice 2001: cost 10.0045 is not a whole number of cents\n"
              "  invoice 2002: cost 10.0045 is not a whole number of cents\n"
              "  invoice 2003: cost 10.0045 is not a whole number of cents\n");
    const struct {
        const char* member;
        const char* start;
        const char* end;
    } cases[] = {{"PRN:CONSOLIDATIONDAILYSALE", "05/04/2026", "05/04/2026"},
                 {"PRN:CONSOLIDATIONMONTHLYSALE", "05/04/2026", ""},
                 {"PRN:CONSOLIDATIONANNUALSALE", "05/01/2026", "05/31/2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string pages = dated_text(c.member, c.start, c.end);
        EXPECT_EQ(after_last(pages, "Cost:"), money(3 * 10.0045)) << pages;      // 30.0135
        EXPECT_EQ(after_last(pages, "Profit:"), money(60 - 3 * 10.0045)) << pages;  // 29.9865
    }
}

// The day of each block, the range in the header and the closing caption in the setup's picture.
TEST_F(SalesTest, EveryDateFollowsTheSetupsPicture) {
    GLO.DATENAME = "@d06b";  // the setup's "dd/mm/yyyy"
    const std::string daily = dated_text("PRN:CONSOLIDATIONDAILYSALE", "20/03/2026", "22/03/2026");
    for (const char* shown : {"Date:  20/03/2026", "Starting Date: | 20/03/2026", "Ending Date: | 22/03/2026",
                              "20/03/2026 Thru 22/03/2026 - Daily Totals"})
        EXPECT_TRUE(has(daily, shown)) << shown << "\n" << daily;
    EXPECT_FALSE(has(daily, "3/20/2026")) << daily;
}

TEST_F(SalesTest, ThePeriodIsTheOneAskedWhateverAnotherPromptStoresMeanwhile) {
    const std::string asked = dated_text("PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "04/10/2026");
    // The same run, while another report's prompt stores other dates after its first row.
    reports::listing::Listing l = *reports::consolidations::member("PRN:CONSOLIDATIONDAILYSALE");
    l.row = [own = l.row] {
        own();
        GLO.STARTDATE = GLO.ENDDATE = std::stoi(rt::DEFORMAT("01/01/2020", "@d2"));
    };
    Capture cap;
    const int t = rt::START([&l] { reports::listing::run(l); });
    ASSERT_TRUE(answer_dates("03/20/2026", "04/10/2026"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(golden::join_pages(dated(cap.out.printed[0].pages)), asked);
}

}  // namespace
}  // namespace reports_test

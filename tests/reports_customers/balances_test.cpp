// What customers owe and what they paid by card, run headless over data/ledger.txt and invoices
// dated from the day of the run; every page is compared with expected/<case>.txt.
#include <cstdio>

#include "data/dictionary/credentials.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/customerreports/balances.h"
#include "tests/reports_customers/support.h"

namespace reports_test {
namespace {

// Pins down the day columns and the card masking by direct calls, then runs the listings by
// procedure name and checks the pages that come back. An age of 0 to 29 days gives column 0, 30 to
// 59 gives 1, 60 to 89 gives 2, 90 and over gives 3, and a date after the day of the run gives -1.
// Page tests compare whole pages with stored ones, or join them into one string and search it. The
// query filter lives in GLO, which outlasts a run, so some tests also check that it ends empty.
TEST(Aging, EachDayFallsInOneColumn) {
    const int32_t t = rt::DATE(6, 15, 2026);
    const std::pair<int, int> cases[] = {{0, 0}, {29, 0}, {30, 1}, {59, 1}, {60, 2}, {89, 2}, {90, 3}, {400, 3}, {-1, -1}};
    for (auto [age, bucket] : cases) EXPECT_EQ(reports::aging_bucket(t - age, t), bucket) << age << " days";
}

// Trailing blanks are dropped before the last four are taken, so the padded number still ends in
// 1111. A number of three digits shows none of them. With an empty number the flag decides: true
// prints nothing, false prints question marks, which keeps a card that could not be read apart
// from no card.
TEST(CardNumbers, PrintMaskedWithTheirLastFour) {
    EXPECT_EQ(reports::masked_card("4111111111111111   ", true), "****1111");
    EXPECT_EQ(reports::masked_card("378282246310005", true), "****0005");
    EXPECT_EQ(reports::masked_card("123", true), "****");
    EXPECT_EQ(reports::masked_card("", true), "");
    EXPECT_EQ(reports::masked_card("", false), "****????");
}

TEST_F(Balances, EachMemberPrintsItsExpectedPages) {
    golden::expect_pages("tests/reports_customers/expected", "outstanding_invoices", aged(run("PRN:CUSTOMEROUTSTANDINGINVOICE")));
    golden::expect_pages("tests/reports_customers/expected", "outstanding_balances", run("PRN:CUSTOMEROUTSTANDINGBALANCE"));
    golden::expect_pages("tests/reports_customers/expected", "aging", aged(run("PRN:CUSTOMERINVOICEAGING")));
    golden::expect_pages("tests/reports_customers/expected", "initial_balances", run_dated("PRN:CUSTOMERINITIALBALANCELISTING"));
    golden::expect_pages("tests/reports_customers/expected", "cards_by_card", run_dated("PRN:CREDITCARDPAYMENTLISTINGCREDITCARD"));
    golden::expect_pages("tests/reports_customers/expected", "cards_by_bank", run_dated("PRN:CREDITCARDPAYMENTLISTINGBANK"));
    golden::expect_pages("tests/reports_customers/expected", "cards_by_order", run_dated("PRN:CREDITCARDPAYMENTLISTINGORDERID"));
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(Balances, AQueryWithOrStillLeavesOutQuotesAndVoidsFromTheAging) {
    // Were the listing's own conditions joined to this query without brackets, "and" would bind
    // before "or" and one customer's quotes and voids would slip through.
    const auto pages = golden::join_pages(run("PRN:CUSTOMERINVOICEAGING", "Inv:CustomerNo='C1' or Inv:CustomerNo='C2'"));
    EXPECT_EQ(pages.find("PO-12"), std::string::npos);  // the quote
    EXPECT_EQ(pages.find("PO-13"), std::string::npos);  // the voided invoice
    // The blank after the number matters: without it PO-10 or PO-12 would match as well.
    EXPECT_NE(pages.find("PO-1 "), std::string::npos);
    EXPECT_EQ(pages.find("Cobalt"), std::string::npos);
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(Balances, ACardNumberThisStationCannotOpenPrintsAsUnknown) {
    data::credentials::set_key_file((dir_ / "elsewhere.key").string());
    const auto pages = golden::join_pages(run_dated("PRN:CREDITCARDPAYMENTLISTINGCREDITCARD"));
    EXPECT_NE(pages.find("****????"), std::string::npos);
    EXPECT_EQ(pages.find("****1111"), std::string::npos);
    // An unreadable number must not stop the listing; it still runs through to its total.
    EXPECT_NE(pages.find("Total:"), std::string::npos);
}

TEST_F(Balances, NoPageEverShowsAWholeCardNumber) {
    for (const char* name : {"PRN:CREDITCARDPAYMENTLISTINGCREDITCARD", "PRN:CREDITCARDPAYMENTLISTINGBANK", "PRN:CREDITCARDPAYMENTLISTINGORDERID"}) {
        const auto pages = golden::join_pages(run_dated(name));
        for (const char* number : {"4111111111111111", "378282246310005", "5500000000004444", "6011000000001234", "4000000000000002"})
            EXPECT_EQ(pages.find(number), std::string::npos) << name;
    }
}

TEST_F(Balances, CancellingTheDatePromptPrintsNothing) {
    Capture cap;
    // Written on the report's thread and read on the test's, hence atomic.
    std::atomic<int> response{0};
    int t = rt::START([&] {
        rt::call_procedure("PRN:CUSTOMERINITIALBALANCELISTING");
        response = GLOBALRESPONSE;
    });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?CANCEL"));
    // Both checks below need the procedure to have ended: until then response is still 0 and pages
    // could yet arrive.
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    EXPECT_EQ(response, 2);
    EXPECT_TRUE(cap.out.printed.empty());
}

TEST_F(Balances, MembersAreOnTheReportsMenu) {
    for (const auto* table : {&reports::balance_listings(), &reports::card_listings()})
        for (const auto& l : *table) {
            // The tables hold names in mixed case, so they are raised to upper case for the
            // lookup.
            const rt::ProcedureInfo* p = rt::find_procedure(rt::UPPER(l.procedure));
            ASSERT_NE(p, nullptr) << l.procedure;
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the menu path begins with Reports.
            EXPECT_EQ(p->menu.rfind("Reports|", 0), 0u);
        }
}

}  // namespace
}  // namespace reports_test

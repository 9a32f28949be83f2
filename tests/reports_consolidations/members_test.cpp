// The stock-sold, purchase order, check and expense consolidations over their fixtures: every
// member's pages, totals against sums the test makes from the stored records, and the faults
// these members mend.
#include <functional>
#include <sstream>

#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "domain/fields.h"
#include "platform/rt/file/view.h"
#include "reports/consolidations/consolidations.h"
#include "tests/reports_consolidations/consolidation_support.h"

namespace reports_test {
namespace {

struct Case {
    const char* family;
    const char* member;
    const char* start;
    const char* end;
    std::function<void()> tags = {};
};

void tag_stock() {
    for (const char* s : {"A100", "C300"}) SETTAGPOS_(tags::TagPosStock, s);
}
void tag_customers() {
    for (const char* c : {"C1", "C2"}) SETTAGPOS_(tags::TagPosCustomers, c);
}
void tag_vendors() {
    for (const char* v : {"Bolt Supply", "Color House"}) SETTAGPOS_(tags::TagPosVendors, v);
}

// The tags of `list` on file, read from the tag file itself.
int tags_on_file(int32_t list) {
    namespace fs = rt::file;
    fs::OPEN(TAGFILEPOS_);
    fs::SET(TAGFILEPOS_);
    int n = 0;
    for (fs::NEXT(TAGFILEPOS_); !rt::ERRORCODE(); fs::NEXT(TAGFILEPOS_)) n += TP_.Tbl == list;
    fs::CLOSE(TAGFILEPOS_);
    return n;
}

const Case kCases[] = {
    {"stock", "PRN:INVENTORYCONSOLIDATIONSTOCKNO", "03/01/2026", "03/31/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONINDIVIDUALDATE", "03/01/2026", "03/31/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONANNUALLY", "12/15/2025", "03/10/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONSTOCKNOWCUSTOMER", "03/01/2026", "03/31/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONCATEGORY", "03/01/2026", "03/31/2026"},
    {"stock", "PRN:INVENTORYCONSOLIDATIONCUSTOMER", "03/01/2026", "03/31/2026", tag_customers},
    {"stock", "PRN:INVENTORYCONSOLIDATIONCUSTOMERBYDATE", "03/01/2026", "03/31/2026", tag_customers},
    {"stock", "PRN:INVENTORYCONSOLIDATIONVENDOR", "03/01/2026", "03/31/2026", tag_vendors},
    {"stock", "PRN:INVENTORYCONSOLIDATIONVENDORCOOP", "03/01/2026", "03/31/2026", tag_vendors},
    {"purchases", "PRN:PURORDERCONSOLIDATIONINDIVIDUALDATE", "03/02/2026", "03/15/2026"},
    {"purchases", "PRN:PURORDERCONSOLIDATIONANNUALLY", "12/10/2025", "03/05/2026"},
    {"purchases", "PRN:PURORDERCONSOLIDATIONVENDOR", "03/01/2026", "03/31/2026", tag_vendors},
    {"checks", "PRN:CHECKCONSOLIDATIONVENDOR", "03/02/2026", "03/15/2026"},
    {"checks", "PRN:CHECKCONSOLIDATIONCHECKBOOK", "03/01/2026", "03/15/2026"},
    {"checks", "PRN:CHECKRECONCILATION", "03/01/2026", "03/15/2026"},
    {"expenses", "PRN:BUSINESSEXPENSECONSOLIDATION", "03/01/2026", "03/31/2026"},
    {"expenses", "PRN:BUSINESSEXPENSECONSOLIDATIONBYCATEGORY", "03/01/2026", "03/31/2026"},
    {"expenses", "PRN:BUSINESSEXPENSEDUE", "03/01/2026", "03/31/2026"},
    {"expenses", "PRN:BUSINESSEXPENSEPAID", "03/01/2026", "03/31/2026"},
};

class MembersTest : public ConsolidationFixture {
protected:
    // Sum of `value` over the records of `file` where `keep` holds, read straight from the file.
    template <class Keep, class Get>
    double sum_of(rt::file::File& file, Keep keep, Get value) {
        namespace fs = rt::file;
        fs::OPEN(file);
        fs::SET(file);
        double sum = 0;
        for (fs::NEXT(file); !rt::ERRORCODE(); fs::NEXT(file))
            if (keep()) sum += value();
        fs::CLOSE(file);
        return sum;
    }
};

int32_t day(const char* mdy) { return std::stoi(rt::DEFORMAT(mdy, "@d2")); }

TEST_F(MembersTest, CheckBookTotalsTakeTheRegistersSignAndLeaveVoidsOut) {
    load("checks");
    const int32_t from = day("03/01/2026"), to = day("03/15/2026");
    const double balance = sum_of(
        CHCKBOOK, [&] { return CHE.Date >= from && CHE.Date <= to && !CHE.VoidCheck; },
        [] { return CHE.Deposit || CHE.InitialBalance ? CHE.Amount : -CHE.Amount; });
    EXPECT_EQ(after_last(dated_text("PRN:CHECKCONSOLIDATIONCHECKBOOK", "03/01/2026", "03/15/2026"), "Total Amount:"), money(balance));
    const std::string rec = dated_text("PRN:CHECKRECONCILATION", "03/01/2026", "03/15/2026");
    EXPECT_EQ(after_last(rec, "Balance:"), money(balance));
    EXPECT_EQ(money(balance), "$1,174.75");  // 1,000 + 250 - 50 - 5 - 20.25: the register's balance
    // Marked, printed with their sign, and not counted.
    EXPECT_TRUE(has(rec, "\u00B9VOIDED | Check | 0000000102 | $-75.00")) << rec;
    const double paid = sum_of(
        VENFIN, [&] { return VEF.Date >= day("03/02/2026") && VEF.Date <= day("03/15/2026"); }, [] { return VEF.AmountPaid; });
    EXPECT_EQ(after_last(dated_text("PRN:CHECKCONSOLIDATIONVENDOR", "03/02/2026", "03/15/2026"), "Total Amount:"), money(paid));
}

TEST_F(MembersTest, ExpenseTotalsAndTheListsQuery) {
    load("expenses");
    const int32_t from = day("03/01/2026"), to = day("03/31/2026");
    const double paid = sum_of(ACCOUNT, [&] { return ACC.Date >= from && ACC.Date <= to; }, [] { return ACC.AmountPaid; });
    const std::string all = dated_text("PRN:BUSINESSEXPENSECONSOLIDATION", "03/01/2026", "03/31/2026");
    EXPECT_TRUE(has(all, "Totals: | $1,020.00 | 9.90125 | " + money(paid))) << all;
    // Entered without a date, yet due or paid in the period: listed under its due or paid date.
    const double due = sum_of(
        ACCOUNT, [&] { return ACC.DateDue >= from && ACC.DateDue <= to && ACC.DATEPAID == 0; }, [] { return ACC.AmountDue; });
    const std::string due_pages = dated_text("PRN:BUSINESSEXPENSEDUE", "03/01/2026", "03/31/2026");
    EXPECT_EQ(after_last(due_pages, "Total:"), money(due));
    EXPECT_TRUE(has(due_pages, "Phone, imported without a date"));
    const double settled = sum_of(
        ACCOUNT, [&] { return ACC.DATEPAID >= from && ACC.DATEPAID <= to; }, [] { return ACC.AmountPaid; });
    const std::string paid_pages = dated_text("PRN:BUSINESSEXPENSEPAID", "03/01/2026", "03/31/2026");
    EXPECT_EQ(after_last(paid_pages, "Total:"), money(settled));
    EXPECT_TRUE(has(paid_pages, "Water, imported without a date"));
    // The expense list's query replaces the dates: no prompt, its rows only, the query gone after.
    const std::string rent = golden::join_pages(run_pages("PRN:BUSINESSEXPENSECONSOLIDATIONBYCATEGORY", {"UPPER(ACC:Category)='RENT'"}));
    EXPECT_TRUE(has(rent, "Category Totals: | $1,900.00")) << rent;  // April too: no dates
    EXPECT_FALSE(has(rent, "Printer paper"));
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(MembersTest, PaidExpensesComeUnderEachEntryDateOnceWithTheDayPaid) {
    load("expenses");
    const std::string pages = dated_text("PRN:BUSINESSEXPENSEPAID", "03/01/2026", "03/31/2026");
    // The groups follow the rows' order: each entry date heads its expenses once, in order.
    std::vector<int32_t> heads;
    std::istringstream lines(pages);
    for (std::string l; std::getline(lines, l);)
        if (const size_t at = l.find("Entered:"); at != std::string::npos)
            heads.push_back(l.size() > at + 11 ? day(rt::trim(l.substr(at + 11)).c_str()) : 0);
    EXPECT_EQ(heads, (std::vector<int32_t>{0, day("03/02/2026"), day("03/04/2026"), day("03/09/2026")})) << pages;
    // The courier was paid on the 20th, after the refund entered on the 9th was paid.
    EXPECT_TRUE(has(pages, "Courier | Shipping | 3/20/2026 | $20.00")) << pages;
    EXPECT_TRUE(has(pages, "Printer paper | supplies | 3/09/2026 | $43.30")) << pages;
}

TEST_F(MembersTest, TheMenuStartsTheExpenseConsolidationWithTheListsQueryOrDates) {
    load("expenses");
    Capture cap;
    ASSERT_TRUE(rt::call_procedure("BRW:BUSINESSEXPENSE:BYCATEGORY"));
    // No expense list open: no query, so the report asks for its dates.
    ASSERT_TRUE(answer_dates("04/01/2026", "04/30/2026"));
    ASSERT_TRUE(cap.out.wait_printed(1));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string pages = golden::join_pages(cap.out.printed[0].pages);
    EXPECT_TRUE(has(pages, "Rent for April"));
    EXPECT_FALSE(has(pages, "Rent for March"));
}

TEST_F(MembersTest, TheVendorSelectionStartsTheOrderItemsOfTheTaggedVendors) {
    load("purchases");
    Capture cap;
    GLO.STARTUP = data::Startup::PurchasesByVendor;
    rt::START([] { rt::call_procedure("BRW:GETVENDORPRINTLABELINVENTORY"); });
    auto w = ui->wait_window("Select Vendor(s)...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", 1));  // Bolt Supply
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(answer_dates("03/01/2026", "03/31/2026"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string pages = golden::join_pages(cap.out.printed[0].pages);
    EXPECT_TRUE(has(pages, "Running Total: | 114.00 | 20.830")) << pages;
    EXPECT_FALSE(has(pages, "Color House"));
    EXPECT_EQ(tags_on_file(tags::TagPosVendors), 0);
    EXPECT_EQ(GLO.STARTUP, 0);
}

TEST_F(MembersTest, ACancelledPromptLeavesTheTagsForTheNextRun) {
    load("stock");
    tag_stock();
    Capture cap;
    const int t = rt::START([] { rt::call_procedure("PRN:INVENTORYCONSOLIDATIONSTOCKNO"); });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_EQ(tags_on_file(tags::TagPosStock), 2);
    // The next run reports the same items, then the list is empty.
    EXPECT_TRUE(has(dated_text("PRN:INVENTORYCONSOLIDATIONSTOCKNO", "03/01/2026", "03/31/2026"), "C300*"));
    EXPECT_EQ(tags_on_file(tags::TagPosStock), 0);
}

TEST_F(MembersTest, StockSoldTotalsCountNoQuoteOrVoidLine) {
    load("stock");
    tag_stock();
    const int32_t from = day("03/01/2026"), to = day("03/31/2026");
    // The lines of the tagged items, dated in the period, on invoices neither quote nor void.
    auto counted = [&] {
        if (DEC.Date < from || DEC.Date > to || (rt::CLIP(DEC.StockNo) != "A100" && rt::CLIP(DEC.StockNo) != "C300")) return false;
        rt::file::OPEN(INVOICE);
        INV.InvoiceNo = DEC.InvoiceNo;
        rt::file::GET(INVOICE, INV_InvoiceNo_Key);
        const bool found = !rt::ERRORCODE();
        rt::file::CLOSE(INVOICE);
        return found && !INV.Quotes && !INV.VoidInvoice;
    };
    const double quantity = sum_of(DESCRIPTION, counted, [] { return DEC.QUANTITY; });
    const double amount = sum_of(DESCRIPTION, counted, [] { return domain::line_net(DEC); });
    const double cost = sum_of(DESCRIPTION, counted, [] { return DEC.COST * DEC.QUANTITY; });
    const std::string pages = dated_text("PRN:INVENTORYCONSOLIDATIONSTOCKNO", "03/01/2026", "03/31/2026");
    auto three = [](double v) { return rt::trim(rt::FORMAT(v, "@n-13.3")); };
    EXPECT_TRUE(has(pages, "Report Totals: | " + rt::trim(rt::FORMAT(quantity, "@n-10.2")) + " | " + three(cost) + " | " +
                               three(amount) + " | " + three(amount - cost)))
        << pages;
    // The vendor members leave out the void invoice's paint too.
    tag_vendors();
    const std::string vendors = dated_text("PRN:INVENTORYCONSOLIDATIONVENDOR", "03/01/2026", "03/31/2026");
    EXPECT_TRUE(has(vendors, "C300* | Paint, red | 1.00 | 13.500")) << vendors;
}

TEST_F(MembersTest, AnnualMembersTakeWholeMonthsAcrossAYearEnd) {
    // December 2025 to March 2026: the months between count, March 2025 does not share March 2026's line.
    load("purchases");
    const std::string orders = dated_text("PRN:PURORDERCONSOLIDATIONANNUALLY", "12/10/2025", "03/05/2026");
    EXPECT_TRUE(has(orders, "December 2025"));
    EXPECT_TRUE(has(orders, "Report Total: | 119.00 | 47.580")) << orders;
    EXPECT_FALSE(has(orders, "March 2025"));
}

// Each member on a fresh copy of its family's fixture.
class MemberPagesTest : public ConsolidationFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(MemberPagesTest, PrintsItsExpectedPages) {
    const Case& c = GetParam();
    load(c.family);
    if (c.tags) c.tags();
    golden::expect_pages("tests/reports_consolidations/expected", rt::LOWER(std::string(c.member).substr(4)),
                         run_dated(c.member, c.start, c.end));
    // Tagged members leave their tag list empty.
    EXPECT_EQ(tags_on_file(tags::TagPosStock) + tags_on_file(tags::TagPosCustomers) + tags_on_file(tags::TagPosVendors), 0);
}

INSTANTIATE_TEST_SUITE_P(Consolidations, MemberPagesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return rt::LOWER(std::string(info.param.member).substr(4)); });

}  // namespace
}  // namespace reports_test

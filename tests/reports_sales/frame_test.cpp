// What a person's answers do to a previewed listing cancelled under way: preview the pages made
// so far (with the totals of their rows), drop the run, or go on. And the period a run keeps
// while another thread's date prompt changes the globals.
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "reports/salesreports/invoice_listings.h"
#include "tests/reports_sales/sales_fixture.h"

namespace reports_test {
namespace {

namespace ls = reports::listing;
using rt::print::Value;

class PreviewCancel : public SalesFixture {
protected:
    struct Seen {
        std::vector<Output::Job> previewed, printed;
    };
    // 200 computed rows counted in the totals, each taking a little time so that a person can
    // cancel the walk under way; the two questions answered `sure` and `partial`.
    Seen cancelled(int sure, int partial) {
        static thread_local int64_t n = 0;
        ls::Listing l;
        l.procedure = "Prn:TestPreviewCancel";
        l.title = "Preview Cancel";
        l.compute_rows = [](int64_t row) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return (n = row) < 200;
        };
        l.computed_rows = 200;
        l.columns = {{.caption = "Row", .width = 1500, .cell = {.value = [] { return Value(n + 1); }, .picture = "@n10"},
                      .sum = ls::Sum::Count}};
        l.totals = true;
        l.cancel_prints_made = false;
        l.tick_budget_ms = 0;
        preview_setting(true);
        Capture cap;
        cap.out.preview_answer = 2;  // looked at, not printed
        const int t = rt::START([&l] { ls::run(l); });
        auto w = ui->wait_window("Generating Report");
        EXPECT_TRUE(w);
        EXPECT_TRUE(ui->wait_for([&] { return std::atoi(w.text("?PROGRESS:PCTTEXT").c_str()) >= 2; }));
        ui->expect_message("Question", sure);
        if (sure == rt::Button::Yes) ui->expect_message("Question", partial);
        w.press("?PROGRESS:CANCEL");
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(60)));
        preview_setting(false);
        return {cap.out.previewed, cap.out.printed};
    }
    // The rows on the pages, and the count the totals line shows.
    static std::pair<int, int> rows_and_total(const std::vector<std::string>& pages) {
        const std::string all = golden::join_pages(pages);
        const std::regex row(R"( *\d+: +[\d,]+)"), total(R"(Report Totals: \| +([\d,]+))");
        int rows = 0;
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);) rows += std::regex_match(line, row);
        std::smatch m;
        if (!std::regex_search(all, m, total)) return {rows, -1};
        std::string digits = m[1];
        std::erase(digits, ',');
        return {rows, std::stoi(digits)};
    }
};

TEST_F(PreviewCancel, YesPreviewsThePagesMadeSoFarWithTheirTotals) {
    const Seen out = cancelled(rt::Button::Yes, rt::Button::Yes);
    ASSERT_EQ(out.previewed.size(), 1u);
    EXPECT_TRUE(out.printed.empty());
    const auto [rows, total] = rows_and_total(out.previewed[0].pages);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200);
    EXPECT_EQ(total, rows);
}

TEST_F(PreviewCancel, NoDropsTheRunAndIgnoreGoesOnToTheEnd) {
    Seen out = cancelled(rt::Button::Yes, rt::Button::No);
    EXPECT_TRUE(out.previewed.empty());
    EXPECT_TRUE(out.printed.empty());

    out = cancelled(rt::Button::Yes, rt::Button::Ignore);
    ASSERT_EQ(out.previewed.size(), 1u);
    EXPECT_EQ(rows_and_total(out.previewed[0].pages), std::make_pair(200, 200));

    // Not sure after all: the run goes on as before.
    out = cancelled(rt::Button::No, 0);
    ASSERT_EQ(out.previewed.size(), 1u);
    EXPECT_EQ(rows_and_total(out.previewed[0].pages), std::make_pair(200, 200));
}

class RunPeriod : public SalesFixture {};

TEST_F(RunPeriod, ARunKeepsThePeriodItStartedWithWhenTheGlobalsChangeUnderWay) {
    // The period read by a filter's bound names (a member), and by a declaration's date field.
    const ls::Listing* member = reports::invoice_listing("PRN:INVOICELISTINGINVOICENO");
    ASSERT_NE(member, nullptr);
    ls::Listing by_field;
    by_field.procedure = "Prn:TestRunPeriod";
    by_field.title = "Run Period";
    by_field.file_word = "Invoice";
    by_field.primary = "INVOICE";
    by_field.key = "INV:InvoiceNo_Key";
    by_field.date_field = "INV:Date";
    by_field.prompt = ls::Prompt::DateRange;
    by_field.range_in_header = true;
    by_field.columns = {{.caption = "Invoice #", .width = 1000, .cell = {.field = "INV:InvoiceNo", .picture = "@n08"}}};
    for (ls::Listing l : {*member, by_field}) {
        SCOPED_TRACE(l.procedure);
        // Each row answers another prompt with April, as a report started meanwhile would.
        std::vector<std::pair<int32_t, int32_t>> seen;
        l.row = [before = l.row, &seen] {
            if (before) before();
            seen.push_back({ls::period().start, ls::period().end});
            GLO.STARTDATE = rt::DATE(4, 1, 2026);
            GLO.ENDDATE = rt::DATE(4, 30, 2026);
        };
        const std::string pages = golden::join_pages(run(l, true));
        EXPECT_NE(pages.find(l.range_start_caption + " | 3/01/2026\n"), std::string::npos) << pages;
        EXPECT_NE(pages.find(l.range_end_caption + " | 3/31/2026\n"), std::string::npos) << pages;
        for (const char* march : {"00000201", "00000202", "00000206", "00000209", "00000211"})
            EXPECT_NE(pages.find(march), std::string::npos) << march;
        EXPECT_EQ(pages.find("00000208"), std::string::npos);  // April's
        ASSERT_EQ(seen.size(), 9u);
        for (const auto& p : seen) EXPECT_EQ(p, std::make_pair(rt::DATE(3, 1, 2026), rt::DATE(3, 31, 2026)));
    }
}

}  // namespace
}  // namespace reports_test

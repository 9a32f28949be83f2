// Consolidations written as PDF by the Qt writer and read back with pdftotext: what a person gets.
#include <regex>

#include "platform/printout/output.h"
#include "tests/reports_consolidations/consolidation_support.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class ConsolidationPdf : public ConsolidationFixture {
protected:
    // CONSOLIDATION_PDF_KEEP=<folder> keeps each PDF to look at.
    std::vector<std::string> to_pdf(const std::string& procedure, const char* start, const char* end) {
        return pdf_text::printed_pages(
            *ui,
            [&] {
                const int t = rt::START([procedure] { rt::call_procedure(procedure); });
                ASSERT_TRUE(answer_dates(start, end));
                EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
            },
            procedure.substr(4), "CONSOLIDATION_PDF_KEEP");
    }
};

bool matches(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

TEST_F(ConsolidationPdf, DailySalesReadAsBlocksOfFiguresAndTheirTotals) {
    load("sales");
    const auto pages = to_pdf("PRN:CONSOLIDATIONDAILYSALE", "03/20/2026", "04/10/2026");
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(matches(pages[0], "Daily Sales Consolidation Report"));
    EXPECT_TRUE(matches(pages[0], "Date: +3/20/2026"));
    // The dates one under the other under their own captions; the legend at the foot of the
    // page, beside its number.
    EXPECT_TRUE(matches(pages[0], "Run Date: +[0-9/]+\\s+Starting Date: +3/20/2026\\s+Ending Date: +4/10/2026")) << pages[0];
    EXPECT_TRUE(matches(pages[0], "discount applied \\(if any\\)\\. +Page +1 +of +4")) << pages[0];
    EXPECT_TRUE(matches(pages[0], "Cost: +\\$40.00 +State Tax: +\\$5.40 +Labor: +\\$10.00 +AMEX: +\\$0.00 +OnAccount: +\\$0.00"));
    EXPECT_TRUE(matches(pages[3], "3/20/2026 Thru 4/10/2026 - Daily Totals"));
    EXPECT_TRUE(matches(pages[3], "Total Receipts: +\\$213.00 +Money Orders +\\$8.00"));
}

TEST_F(ConsolidationPdf, ReconciliationMarksVoidsAndShowsTheBalance) {
    load("checks");
    const auto pages = to_pdf("PRN:CHECKRECONCILATION", "03/01/2026", "03/15/2026");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(matches(pages[0], "\u00B9VOIDED +Check +0000000102 +\\$-75.00 +Wrong payee"));
    EXPECT_TRUE(matches(pages[0], "R +3/10/2026 +Check +0000000103 +\\$-20.25 +Harbor Freight"));
    EXPECT_TRUE(matches(pages[0], "Balance: +\\$1,174.75"));
}

}  // namespace
}  // namespace reports_test

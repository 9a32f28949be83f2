// Packing lists and checks written as PDF by the Qt writer and read back with pdftotext: the
// page totals per invoice and the words line survive into the file.
#include "tests/support/source_tree.h"
#include <regex>

#include "data/routines/win_routine.h"
#include "platform/printout/output.h"
#include "reports/checks/company_checks.h"
#include "reports/packing/packing_list.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

using pdf_text::pdf_pages;

const std::filesystem::path kTests = test_support::source_tree() / "tests";


// Searches anywhere in the page, so patterns need not cover a whole line. They use \s+ between
// columns because the spacing pdftotext puts there is not fixed.
bool has(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

class PdfTest : public ReportFixture {
protected:
    // The previewed pages go to a PDF file; the preview is then closed.
    std::string preview_to_pdf(Capture& cap, const std::string& name) {
        // The path is returned before the file exists. The report must run between this call and
        // pdf_pages, and cap must live until then because the handler refers to it.
        const std::string path = (std::filesystem::current_path() / (name + ".pdf")).string();
        rt::print::set_preview_handler([&cap, path](const rt::print::PreviewRequest& r) {
            cap.out.previewed.push_back({pages_text(r.pages), {}, {}, r.title});
            const auto res = printout::write_pdf(r.pages, path);
            // An EXPECT and not an ASSERT, since ASSERT returns without a value and this handler
            // has to return one.
            EXPECT_TRUE(res.ok) << res.error;
            return 0;
        });
        preview_setting(true);
        return path;
    }
};

TEST_F(PdfTest, TaggedPackingListsCarryTheirOwnPageTotals) {
    reports_fixture::load(kTests / "reports_packing/data/invoices.txt");
    set_report_setup([](SetRepRecord& s) {
        s.ADDMEMOPICKLIST = 1;
        s.PRINTTOTALITEMS = 1;
    });
    std::vector<DescriptionRecord> lines;
    for (int i = 1; i <= 35; ++i) {
        DescriptionRecord l{};
        l.ItemNo = i;
        l.StockNo = "PART-" + std::to_string(i);
        // One of each part makes the total of 35 lines equal 35, the figure expected behind the
        // memo on the last page.
        l.QUANTITY = 1;
        l.DESCRIPTION = "Part number " + std::to_string(i);
        lines.push_back(l);
    }
    reports_fixture::add_lines(5, lines);
    reports_fixture::expect_checked("invoice 5 with its lines added");
    // Tagged as 5, 3 but printed as 3, 5: page one is the whole of invoice 3, and the next two
    // belong to invoice 5 and count from 1 again.
    for (int32_t no : {5, 3}) tag_invoice(no);
    Capture cap;
    const std::string pdf = preview_to_pdf(cap, "packing");
    GLO.DATENAME = "@d2";
    GLO.CURRENCYNAME2 = "@n9.2";
    PRN_INVOICEPICKLISTTAGGEDREVERSE();
    const auto pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(has(pages[0], R"(Page\s+1\s+of\s+1)")) << pages[0];
    EXPECT_TRUE(has(pages[0], R"(Serial #: SN-1001)")) << pages[0];
    // The total follows the memo without a space, just as memo_with_total_items joins them.
    EXPECT_TRUE(has(pages[0], R"(Leave at the back door\.Total Items: 3)")) << pages[0];
    EXPECT_TRUE(has(pages[1], R"(Page\s+1\s+of\s+2)")) << pages[1];
    EXPECT_TRUE(has(pages[2], R"(Page\s+2\s+of\s+2)")) << pages[2];
    EXPECT_TRUE(has(pages[2], R"(Fragile\.Total Items: 35)")) << pages[2];
    for (const auto& p : pages) EXPECT_FALSE(has(p, R"(\?PP\?)")) << p;
}

TEST_F(PdfTest, CheckWordsLineAndAmount) {
    reports_fixture::load(kTests / "reports_checks/data/checkbook.txt");
    Capture cap;
    const std::string pdf = preview_to_pdf(cap, "check");
    GLO.DATENAME = "@d2";
    // Turns the sample "x,xxx.xx" and the dollar sign into the picture for the amount, which is
    // why 1234.56 is expected as $1,234.56 below.
    GLO.CURRENCYNAME1 = routines::number_pictures("x,xxx.xx", "$", false)->name[1];
    GLO.CHECKNO = 1001;
    PRN_COMPANYCHECK();
    const auto pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // The whole part of 1234.56 is spelled out and the cents stay as a fraction of 100.
    EXPECT_TRUE(has(pages[0], R"(ONE THOUSAND TWO HUNDRED THIRTY FOUR and 56/100)")) << pages[0];
    EXPECT_TRUE(has(pages[0], R"(Acme Lumber Company\s+3/02/2026\s+\$1,234\.56)")) << pages[0];
}

}  // namespace
}  // namespace reports_test

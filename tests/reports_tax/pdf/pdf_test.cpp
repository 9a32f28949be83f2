// A tax consolidation written as PDF by the Qt writer and read back with pdftotext: what the
// person who files the tax return gets.
#include <regex>

#include "platform/printout/output.h"
#include "platform/rt/procedures.h"
#include "tests/reports_tax/tax_support.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

bool has(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

class TaxPdf : public TaxFixture {
protected:
    std::vector<std::string> to_pdf(const std::string& procedure) {
        Capture cap;
        return pdf_text::printed_pages(*ui, [&] { EXPECT_TRUE(rt::call_procedure(procedure)); }, procedure.substr(4),
                                       "TAX_PDF_KEEP");
    }
};

TEST_F(TaxPdf, TheDailyStateConsolidationReadsAsItsColumnsAndTotals) {
    // The period handed over as a query: no date prompt on this thread.
    GLO.QBEFILTER = "INV:Date>=GLO:StartDate and INV:Date<=GLO:EndDate";
    const auto pages = to_pdf("PRN:TAXDAILYSTATE");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Tax Consolidation Report \\(By State\\) - 11/15/2025 thru 2/20/2026"));
    EXPECT_TRUE(has(pages[0], "State +Date +NonTaxable Sales +Taxable Sales +State +County +City"));
    EXPECT_TRUE(has(pages[0], "12/31/2025 +"));
    EXPECT_TRUE(has(pages[0], "Report Totals: +[0-9,.]+ +[0-9,.]+ +[0-9,.]+ +[0-9,.]+ +[0-9,.]+"));
}

}  // namespace
}  // namespace reports_test

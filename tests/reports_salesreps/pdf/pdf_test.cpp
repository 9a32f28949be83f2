// Over the sales fixture with data/reps.txt added: a purchase order listing and the
// representatives written as PDF by the Qt writer, read back with pdftotext: what a person gets.
#include <regex>

#include "platform/printout/output.h"
#include "platform/rt/procedures.h"
#include "tests/reports_sales/sales_fixture.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class SalesRepsPdf : public SalesFixture {
protected:
    void SetUp() override {
        SalesFixture::SetUp();
        reports_fixture::load(std::filesystem::path(SOURCE_TREE) / "tests/reports_salesreps/data/reps.txt");
        GLO.CURRENCYNAME4 = "@n$-13.5";
        GLO.CURRENCYNAME6 = "@n6.2";
    }
    // SALESREPS_PDF_KEEP=<folder> keeps each PDF to look at.
    std::vector<std::string> to_pdf(const std::string& procedure) {
        Capture cap;
        return pdf_text::printed_pages(*ui, [&] { EXPECT_TRUE(rt::call_procedure(procedure)); }, procedure.substr(4),
                                       "SALESREPS_PDF_KEEP");
    }
};

bool has(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

TEST_F(SalesRepsPdf, ThePurchaseOrderListingReadsAsItsColumnsAndTotals) {
    set_company([](SetUpRecord& s) {
        s.DISPLAYTAXTYPE = "United States (TAX)";
        s.TAXPURCHASEORDER = 1;
    });
    GLO.QBEFILTER = "Pur:POrderNo>=701 and Pur:POrderNo<=704";  // a handed-over query: no date prompt
    const auto pages = to_pdf("PRN:PURORDERLISTINGPURORDERNO");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Purchase Order Listing - Purchase Order #"));
    EXPECT_TRUE(has(pages[0], "Shipping +State Tax +County Tax +City Tax +Total"));
    EXPECT_TRUE(has(pages[0], "00000701 +3/01/2026 +Acme Parts +\\$5.00 +\\$2.50000"));
    EXPECT_TRUE(has(pages[0], "\u00B900000703"));
    EXPECT_TRUE(has(pages[0], "Report Totals: +\\$7.00 .* +\\$170.00"));
}

TEST_F(SalesRepsPdf, TheRepresentativesReadWithTheirCustomers) {
    const auto pages = to_pdf("PRN:SALESPERSONCUSTOMERNAME");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Sales Representive with Customer Listing"));
    EXPECT_TRUE(has(pages[0], "Alice Adams"));
    EXPECT_TRUE(has(pages[0], "R1 +Rosa Reyes +217-555-0199 +125.50"));
}

}  // namespace
}  // namespace reports_test

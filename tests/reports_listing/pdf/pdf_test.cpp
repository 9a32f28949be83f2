// Listings written as PDF by the Qt writer and read back with pdftotext: what a person gets.
#include <regex>

#include "platform/printout/output.h"
#include "platform/rt/procedures.h"
#include "tests/reports_listing/listing_support.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class ListingPdf : public ListingFixture {
protected:
    ListingPdf() : ListingFixture("@n$-12.2") {}
    // Runs the procedure with its pages printed to a PDF file; returns the text of each page.
    // LISTING_PDF_KEEP=<folder> keeps each PDF to look at.
    std::vector<std::string> to_pdf(const std::string& procedure) {
        Capture cap;
        return pdf_text::printed_pages(*ui, [&] { EXPECT_TRUE(rt::call_procedure(procedure)); }, procedure.substr(4),
                                       "LISTING_PDF_KEEP");
    }
};

bool has(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

TEST_F(ListingPdf, TheNameListingReadsAsItsColumns) {
    const auto pages = to_pdf("PRN:CUSTOMERNAMELISTING");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Customer Listing - Last Name"));
    EXPECT_TRUE(has(pages[0], "Customer Address +Shipping Address +Phone/Fax #"));
    EXPECT_TRUE(has(pages[0], "Abbott Farms +503-555-0101"));
    EXPECT_TRUE(has(pages[0], "Credit Limit: +\\$1,000.00"));
    EXPECT_TRUE(has(pages[0], "Page +1 +of +1"));
}

TEST_F(ListingPdf, TheDemonstrationPrintsItsGroupsAndGrandTotal) {
    const auto pages = to_pdf("PRN:DEMO");
    ASSERT_GT(pages.size(), 2u);
    EXPECT_TRUE(has(pages[0], "Demonstration Report"));
    EXPECT_TRUE(has(pages[0], "Region: +East"));
    EXPECT_TRUE(has(pages.back(), "120 +Grand total +5,875.00"));
    EXPECT_TRUE(has(pages.back(), "Page +" + std::to_string(pages.size()) + " +of +" + std::to_string(pages.size())));
}

TEST_F(ListingPdf, TheInvoiceListingWithTaxReadsAsItsColumnsAndTotals) {
    reports_fixture::load(kListingTests / "data/invoices.txt");
    GLO.CURRENCYNAME4 = "@n$-13.5";
    GLO.QBEFILTER = "Inv:InvoiceNo<=102";  // a handed-over query: no date prompt
    const auto pages = to_pdf("PRN:INVOICELISTINGWITHTAX");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Invoice Listing with Taxes"));
    EXPECT_TRUE(has(pages[0], "Shipping Tax +State Tax +County +City Tax +Total"));
    EXPECT_TRUE(has(pages[0], "00000101 +C1 +5.00 +\\$40.00 +\\$100.00"));
    // Each line of sums on one line, every sum under its column; taxes to five decimals.
    EXPECT_TRUE(has(pages[0], "Daily Totals: +\\$70.50 +\\$164.99 +\\$159.99 +\\$22.50 +\\$13.00 +\\$0.72000 +\\$10.85000 +\\$208.86"));
    EXPECT_TRUE(has(pages[0], "Report Totals: +\\$70.50 +\\$164.99 +\\$159.99 +\\$22.50 +\\$13.00 +\\$0.72000 +\\$10.85000 +\\$1.68000 +"
                              "\\$0.84000 +\\$208.86"));
}

}  // namespace
}  // namespace reports_test

// Sales listings written as PDF by the Qt writer and read back with pdftotext: what a person gets.
#include <regex>

#include "platform/printout/output.h"
#include "reports/salesreports/invoice_listings.h"
#include "reports/salesreports/sales_listings.h"
#include "tests/reports_sales/sales_fixture.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class SalesPdf : public SalesFixture {
protected:
    // Runs the member with its pages printed to a PDF file; returns the text of each page.
    // SALES_PDF_KEEP=<folder> keeps each PDF to look at.
    std::vector<std::string> to_pdf(const std::string& procedure) {
        const reports::listing::Listing* l = reports::sales_listing(procedure);
        if (!l) l = reports::invoice_listing(procedure);
        EXPECT_NE(l, nullptr) << procedure;
        if (!l) return {};
        Capture cap;
        return pdf_text::printed_pages(*ui, [&] { run_answering(*l); }, procedure.substr(4), "SALES_PDF_KEEP");
    }
};

bool has(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

TEST_F(SalesPdf, TheRefererListingReadsAsItsGroupsMarksAndTotals) {
    tax_system("United States (TAX)");
    const auto pages = to_pdf("PRN:REFERLISTINGTOTALSALE");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Referer Listing - Total Sales"));
    EXPECT_TRUE(has(pages[0], "RADIO +Radio Spot"));
    EXPECT_TRUE(has(pages[0], "WEB +Web Search"));
    EXPECT_FALSE(has(pages[0], "Trade Show"));
    EXPECT_TRUE(has(pages[0], "State Tax +County +City Tax +Total"));
    EXPECT_TRUE(has(pages[0], "\u00B200000204 +C1"));
    EXPECT_TRUE(has(pages[0], "\u00B900000203 +C3"));
    EXPECT_TRUE(has(pages[0], "Report Totals: .* +\\$211\\.14"));
    EXPECT_TRUE(has(pages[0], "Page +1 +of +1"));
}

TEST_F(SalesPdf, TheInvoiceListingWithTaxesReadsAcrossOneLandscapePage) {
    tax_system("United States (TAX)");
    const auto pages = to_pdf("PRN:INVOICELISTINGWITHTAX");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Cust # +Disc +Cost +Price +Tot Disc +Labor +Shipping +Shipping Tax +State Tax +County +City Tax +Total"));
    // The taxes to five decimals, an invoice's city tax to the cent.
    EXPECT_TRUE(has(pages[0], "00000201 +C1 +5\\.00 +\\$40\\.00 +\\$100\\.00 +\\$95\\.00 .* \\$1\\.03000 +\\$0\\.52 +\\$122\\.28"));
    // The day's and the report's sums each on one line, every sum under its column.
    EXPECT_TRUE(has(pages[0], "Daily Totals: +\\$40\\.00 +\\$100\\.00 +\\$95\\.00 +\\$10\\.00 +\\$8\\.00 +\\$0\\.72000 +\\$7\\.73000 +\\$122\\.28"));
    EXPECT_TRUE(has(pages[0], "Report Totals: +\\$171\\.50 +\\$346\\.99 +\\$341\\.99 +\\$22\\.50 +\\$25\\.50 +\\$2\\.22000 +\\$24\\.47000 +\\$1\\.03000 +"
                              "\\$0\\.52000 +\\$428\\.89"));
    EXPECT_TRUE(has(pages[0], "Page +1 +of +1"));
}

// A year of large sales: the totals of millions read on one line, apart, under their columns.
TEST_F(SalesPdf, TotalsOfMillionsReadOnOneLine) {
    for (int32_t no = 221; no <= 238; ++no) {
        const std::string n = std::to_string(no);
        reports_fixture::add_invoice({{"InvoiceNo", n}, {"CustomerNo", "C1"}, {"Date", "@2026-03-20"},
                                      {"TAXRATE", "0.0625"}, {"COUNTYTAXRATE", "0.01"}, {"CITYTAXRATE", "0.005"},
                                      {"SHIPPING", "9999.99"}, {"TAXSHIPPING", "1"}},
                                     {{{"ItemNo", "1"}, {"QUANTITY", "1"}, {"PRICE", "899999.99"}, {"COST", "500000"},
                                       {"TAXABLE", "1"}}});
    }
    reports_fixture::expect_checked("the eighteen invoices");
    tax_system("United States (TAX)", false, true);
    const auto pages = to_pdf("PRN:INVOICELISTINGWITHTAX");
    ASSERT_FALSE(pages.empty());
    const std::string& last = pages.back();
    // Every sum apart from the next, the line read as one.
    EXPECT_TRUE(has(last, "Report Totals: +\\$9,000,171\\.50 +\\$16,200,346\\.81 +\\$16,200,341\\.81 +\\$22\\.50 +\\$180,025\\.32 +"
                          "\\$13,952\\.22000 +\\$1,023,774\\.47000 +\\$163,801\\.03000 +\\$81,900\\.52000 +\\$17,649,878\\.53"))
        << last;
}

TEST_F(SalesPdf, TheVoidedInvoicesListingReadsAsItsColumnsAndTotal) {
    const auto pages = to_pdf("PRN:INVOICEVOIDLISTING");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Voided Invoices Listing"));
    EXPECT_TRUE(has(pages[0], "Invoice # +Cust # +Date +Date Voided +Sales Representive +Total"));
    EXPECT_TRUE(has(pages[0], "00000204 +C1 +3/09/2026 +3/12/2026 +Dana Whitfield +\\$190\\.58"));
    EXPECT_TRUE(has(pages[0], "\u00B900000205 +C2 +3/11/2026 +3/20/2026 +\\$9\\.63"));
    EXPECT_TRUE(has(pages[0], "Report Totals: +\\$204\\.53"));
}

}  // namespace
}  // namespace reports_test

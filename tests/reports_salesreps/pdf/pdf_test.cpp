// Over the sales fixture with data/reps.txt added: a purchase order listing and the
// representatives written as PDF by the Qt writer, read back with pdftotext: what a person gets.
#include "tests/support/source_tree.h"
#include <regex>

#include "platform/printout/output.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports_sales/sales_fixture.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class SalesRepsPdf : public SalesFixture {
protected:
    void SetUp() override {
        // The sales fixture without the shipments it dates from today: those are stored with
        // no payment rows, for the shipping listings alone, and this folder passes the check.
        ListingFixture::SetUp();
        reports_fixture::load(kSalesTests / "data/sales.txt");
        GLO.STARTDATE = rt::DATE(3, 1, 2026);
        GLO.ENDDATE = rt::DATE(3, 31, 2026);
        reports_fixture::load(test_support::source_tree() / "tests/reports_salesreps/data/reps.txt");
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

// The annual totals of the tagged representatives, the date prompt answered as a person does.
TEST_F(SalesRepsPdf, TheAnnualTotalsReadAsTheirColumnsAndCommission) {
    set_company([](SetUpRecord& s) { s.DISPLAYTAXTYPE = "United States (TAX)"; });
    for (const char* no : {"A0001", "B0002"}) SETTAGPOS_(tags::TagPosSalesReps, no);
    Capture cap;
    const auto pages = pdf_text::printed_pages(
        *ui,
        [&] {
            const int t = rt::START([] { rt::call_procedure("PRN:SALESPERSONTOTALANNUAL"); });
            auto w = ui->wait_window("Select Dates...");
            ASSERT_TRUE(w);
            EXPECT_TRUE(w.type("?GLO:STARTDATE", "12/20/2025"));
            EXPECT_TRUE(w.type("?GLO:ENDDATE", "02/10/2026"));
            EXPECT_TRUE(w.press("?OK"));
            EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
        },
        "SALESPERSONTOTALANNUAL", "SALESREPS_PDF_KEEP");
    ASSERT_EQ(pages.size(), 1u);
    const std::regex columns("Month +Cost +Price +\u00B9Profit +\u00B9SubTotal +Discount +State +County Tax +City +Labor +Shipping +COD +Total");
    EXPECT_TRUE(std::regex_search(pages[0], columns));
    EXPECT_TRUE(std::regex_search(pages[0], std::regex("December 2025")));
    EXPECT_TRUE(std::regex_search(pages[0], std::regex("Totals: +\\$134.50 +\\$131.14 +\\$-10.48")));
    EXPECT_TRUE(std::regex_search(pages[0], std::regex("Total Commission on All Invoices: +\\$-0.52")));
}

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
    EXPECT_TRUE(has(pages[0], "Report Totals: +\\$7.00 .* +\\$176.38"));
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

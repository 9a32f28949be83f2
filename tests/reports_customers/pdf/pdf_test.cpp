// The aging and a card listing written as PDF by the Qt writer and read back with pdftotext.
#include <regex>

#include "platform/printout/output.h"
#include "tests/reports_customers/support.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class CustomerPdf : public Balances {
protected:
    // Runs the procedure with its pages printed to a PDF file, answering a date prompt with
    // March 2026; returns the text of each page.
    // CUSTOMER_PDF_KEEP=<folder> keeps each PDF to look at.
    std::vector<std::string> to_pdf(const std::string& procedure, bool dates) {
        return aged(dated(pdf_text::printed_pages(*ui, [&] { run_with_dates(procedure, dates); }, procedure.substr(4),
                                                  "CUSTOMER_PDF_KEEP")));
    }
};

bool has(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

TEST_F(CustomerPdf, TheAgingReadsAsItsColumns) {
    const auto pages = to_pdf("PRN:CUSTOMERINVOICEAGING", false);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Customer Invoice Aging Listing"));
    EXPECT_TRUE(has(pages[0], "1-29 Days +30-59 Days +60-89 Days +90 Days>"));
    EXPECT_TRUE(has(pages[0], "00000003 +PO-3 +\\$30.00 +\\$0.00 +\\$30.00 +\\$0.00 +\\$0.00"));
    EXPECT_TRUE(has(pages[0], "Report Totals: +\\$30.00 +\\$70.00 +\\$110.00 +\\$150.13"));
}

TEST_F(CustomerPdf, TheCardListingShowsOnlyTheLastFour) {
    const auto pages = to_pdf("PRN:CREDITCARDPAYMENTLISTINGCREDITCARD", true);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(has(pages[0], "Visa +First Harbor Bank +\\*\\*\\*\\*1111 +12/28 +Abbott, Ruth"));
    EXPECT_FALSE(has(pages[0], "4111111111111111"));
    EXPECT_TRUE(has(pages[0], "Total: +\\$170.61"));
}

// A statement as the customer reads it: its own page, its rows, what is due.
class StatementPdf : public StatementFixture {};

TEST_F(StatementPdf, EachCustomersStatementReadsAsItsOwnPages) {
    const auto pages = dated(pdf_text::printed_pages(*ui, [&] { run_with_dates("PRN:CUSTOMERFINANCESTATEMENTTAGGED", true); },
                                                     "FinanceStatements", "CUSTOMER_PDF_KEEP"));
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(has(pages[0], "Finance Statement"));
    EXPECT_TRUE(has(pages[0], "Archer Bakery +Customer #: +S1"));
    EXPECT_TRUE(has(pages[0], "Previous Balance: +\\$120.00"));
    EXPECT_TRUE(has(pages[0], "3/10/2026 +Check +\\$0.00 +\\$40.00 +\\$40.00 +\\$160.00"));
    EXPECT_TRUE(has(pages[0], "Finance Charge 1.50%: +\\$1.80"));
    EXPECT_TRUE(has(pages[0], "Balance Due: +\\$187.05"));
    EXPECT_TRUE(has(pages[0], "Page +1 +of +1"));
    EXPECT_FALSE(has(pages[0], "Bob Brown"));
    EXPECT_TRUE(has(pages[2], "Credit: +\\$-62.50"));
}

}  // namespace
}  // namespace reports_test

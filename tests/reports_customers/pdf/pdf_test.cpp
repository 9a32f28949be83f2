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
    std::vector<std::string> to_pdf(const std::string& procedure, bool dates) {
        const std::string pdf = (std::filesystem::current_path() / "out.pdf").string();
        rt::print::OutputBackend b;
        b.print = [pdf](const rt::print::PageList& pages, const rt::print::PrinterSettings&, const std::string&) {
            return printout::write_pdf(pages, pdf);
        };
        rt::print::set_output_backend(b);
        GLO.PRINTPREVIEW = 0;
        ui->expect_message("Report Printed", rt::Button::Ok);  // where the file went
        run_with_dates(procedure, dates);
        rt::print::set_output_backend({});
        // CUSTOMER_PDF_KEEP=<folder> keeps each PDF to look at.
        if (const char* keep = std::getenv("CUSTOMER_PDF_KEEP"); keep && *keep) {
            std::error_code ec;
            std::filesystem::copy_file(pdf, std::filesystem::path(keep) / (procedure.substr(4) + ".pdf"),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        return aged(dated(pdf_text::pdf_pages(pdf)));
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

}  // namespace
}  // namespace reports_test

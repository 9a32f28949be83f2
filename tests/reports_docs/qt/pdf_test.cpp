// A credit memo and a purchase order through the Qt output, read back with pdftotext.
#include <QApplication>

#include <filesystem>
#include <regex>

#include "platform/printout/output.h"
#include "tests/reports/qt_pdf.h"
#include "tests/reports_docs/docs_support.h"

void PRN_CREDITMEMO();
void PRN_CREDITMEMOTAGGED();
void PRN_PURCHASEORDER();

namespace docs_test {
namespace {

using reports_test::pdf_text;
// Registered during static initialization, so it is in place before the tests run. The variable
// exists only to make that call, and GoogleTest owns and deletes the environment.
[[maybe_unused]] auto* const env = testing::AddGlobalTestEnvironment(new reports_test::QtEnvironment);

class PdfTest : public DocsFixture {
protected:
    void SetUp() override {
        DocsFixture::SetUp();
        // Sends print output through the real Qt writer, so these tests read actual PDF files
        // rather than captured pages.
        printout::install();
        calls.stand_in("WIN:EMAILCREDITMEMO");
        add_customers({{"C1", "Carter", "Cy", "Carter Tools"}});
        std::vector<CreditLine> many;
        for (int i = 1; i <= 30; ++i) many.push_back({"R" + std::to_string(i), 1, 1, "Return " + std::to_string(i)});
        // Memo 3 credits 20 less a 5% restocking fee, 19, which at the rate of 1.5 gives 28.50.
        // Memo 5 has thirty lines so that it fills two pages.
        add_memos({{3, "C1", {{"SAW", 1, 20, "Saw", 0, "SN-9", 5}}, 1.5}, {5, "C1", many}});
        add_vendors({{"Acme Fasteners", false}});
        add_orders({{12, "Acme Fasteners", {{"B-1", 2, 10, "Bolts"}}, 1.5}});
    }
    // The output backend and preview handler are global, so they are emptied here to keep them
    // from reaching a later test.
    void TearDown() override {
        rt::print::set_output_backend({});
        rt::print::set_preview_handler({});
        DocsFixture::TearDown();
    }
    Calls calls;
};

TEST_F(PdfTest, TheCreditMemoPdfReadsBackWithItsConvertedAmounts) {
    GLO.CREDITMEMONO = 3;
    GLO.SENDEMAIL = 1;
    // Expected before the run starts, because the message appears while the procedure is still
    // running.
    ui->expect_message("Report Printed", rt::Button::Ok);  // no mail takes the PDF: where it went
    PRN_CREDITMEMO();
    const std::string pdf = (std::filesystem::current_path() / "Pdf" / "CM00000003.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = pdf_text(pdf);
    for (const char* want : {"Hollow Oak Supply", "CREDIT MEMO", "00000003", "Serial #: SN-9", "Minus Restocking Fee", "28.50",
                             "Total Credit:"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // The pattern allows any run of white space, since text extracted from a PDF need not keep
    // single spaces.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Page\s+1\s+of\s+1)"))) << text;
    EXPECT_EQ(text.find("?PP?"), std::string::npos);
    EXPECT_EQ(memo_mark(3), "E");
}

TEST_F(PdfTest, TaggedMemosPrintedToAFileNumberTheirPagesPerMemo) {
    // Memo 5 is tagged first, but memo 3 prints first.
    SETTAG_(10, 5);
    SETTAG_(10, 3);
    const std::string pdf = (std::filesystem::current_path() / "tagged.pdf").string();
    rt::print::PRINTER().print_to_file = true;
    rt::print::PRINTER().file_name = pdf;
    ui->expect_message("Report Printed", rt::Button::Ok);  // where the file went
    PRN_CREDITMEMOTAGGED();
    // The printer settings are shared, so the defaults go back before the checks; otherwise later
    // prints would still go to this file.
    rt::print::PRINTER() = rt::print::PrinterSettings{};
    const std::string text = pdf_text(pdf);
    std::vector<std::string> found;
    const std::regex page_of(R"(Page\s+(\d+)\s+of\s+(\d+))");
    for (std::sregex_iterator it(text.begin(), text.end(), page_of), end; it != end; ++it)
        found.push_back((*it)[1].str() + "/" + (*it)[2].str());
    // One page for memo 3, then two for memo 5, whose count starts again at 1.
    EXPECT_EQ(found, (std::vector<std::string>{"1/1", "1/2", "2/2"})) << text;
}

TEST_F(PdfTest, ThePurchaseOrderPdfReadsBack) {
    ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
    // The record buffer is shared: it is cleared, given the key and filled by the fetch. The job
    // number must be set after that, or the fetch would overwrite it.
    PUR = {};
    PUR.POrderNo = 12;
    ASSERT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), abc::Level::Benign);
    PUR.JobOrderNo = "JOB-77";
    ASSERT_EQ(ACCESS_PURORDER->Update(), abc::Level::Benign);
    ACCESS_PURORDER->Close();
    GLO.PURCHASEORDERNO = 12;
    GLO.SENDEMAIL = 1;
    ui->expect_message("Report Printed", rt::Button::Ok);  // no mail takes the PDF: where it went
    PRN_PURCHASEORDER();
    const std::string pdf = (std::filesystem::current_path() / "Pdf" / "PO00000012.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = pdf_text(pdf);
    // The cost of 10 at the rate of 1.5 prints as 15.00, and two of them as 30.00.
    for (const char* want : {"PURCHASE ORDER", "00000012", "Acme Fasteners", "Bolts", "15.00", "30.00"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Caption and number read as two words.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Job Order #:\s+JOB-77)"))) << text;
    // Here the run itself leaves the mark: E for a PDF made to be mailed, where a paper print
    // leaves P.
    EXPECT_EQ(order_mark(12), "E");
}

}  // namespace
}  // namespace docs_test

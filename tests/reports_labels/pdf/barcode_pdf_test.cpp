// Labels written as PDF by the Qt writer: the text reads back with pdftotext, and the Code 39
// bar codes, rendered with pdftoppm, decode with zbarimg as a scanner would read them.
#include <set>
#include <sstream>

#include "platform/printout/output.h"
#include "tests/reports_labels/label_support.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

// Prints label procedures through a backend that writes a PDF, then checks the file with outside
// command-line tools. Each test sets the report setup and tags its records first, because the
// procedure takes its input from that shared state, then calls to_pdf and reads the text back from
// the path it returns. The bar code test also passes that path to decoded, which renders page 1
// and scans the image. All runs write the same labels.pdf in the current folder, so a result must
// be read before the next to_pdf call replaces it.
class LabelPdf : public LabelFixture {
protected:
    // Runs the member with its pages printed to a PDF file in this test's folder.
    std::string to_pdf(const std::string& procedure, const std::string& prompt = {}) {
        const std::string pdf = (std::filesystem::current_path() / "labels.pdf").string();
        // Without this, a run that printed nothing would leave an earlier run's PDF to be read as
        // its own.
        std::filesystem::remove(pdf);
        Capture cap;
        rt::print::OutputBackend b;
        // The path is captured by value, so the stored callback does not depend on this function's
        // local variable.
        b.print = [pdf](const rt::print::PageList& pages, const rt::print::PrinterSettings&, const std::string&) {
            return printout::write_pdf(pages, pdf);
        };
        rt::print::set_output_backend(b);
        // Queued before the call because the message comes up while the procedure is running.
        ui->expect_message("Report Printed", rt::Button::Ok);  // where the file went
        if (prompt.empty())
            rt::call_procedure(procedure);
        else
            run(procedure, prompt, "1", "1");
        // An empty backend replaces the PDF writer, so later printing no longer goes to this file.
        rt::print::set_output_backend({});
        // When the variable names a folder, a copy is kept there under the procedure's name
        // without its four-character prefix: PRN:INVENTORYLABEL becomes INVENTORYLABEL.pdf. A
        // procedure run several times keeps only its last PDF, and a failed copy goes into ec
        // without failing the test.
        if (const char* keep = std::getenv("LABELS_PDF_KEEP"); keep && *keep) {
            std::error_code ec;
            std::filesystem::copy_file(pdf, std::filesystem::path(keep) / (procedure.substr(4) + ".pdf"),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        return pdf;
    }
    // The values zbarimg reads from page 1 rendered at 300 dpi.
    std::set<std::string> decoded(const std::string& pdf) {
        const std::string png = (std::filesystem::current_path() / "page").string();
        print_test::command_output("pdftoppm -r 300 -gray -f 1 -l 1 -png '" + pdf + "' '" + png + "'");
        std::string file;
        // pdftoppm adds a page number to the prefix it is given, so the image is found by its
        // start and extension.
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
            if (e.path().filename().string().rfind("page", 0) == 0 && e.path().extension() == ".png") file = e.path().string();
        // An ASSERT macro cannot be used here, since it returns without a value.
        EXPECT_FALSE(file.empty());
        std::istringstream out(print_test::command_output("zbarimg -q --raw '" + file + "'"));
        // A set makes the order in which the scanner finds the codes irrelevant, and a code read
        // twice counts once.
        std::set<std::string> codes;
        for (std::string line; std::getline(out, line);)
            if (!line.empty()) codes.insert(line);
        return codes;
    }
};

TEST_F(LabelPdf, StockNumbersDecodeFromTheCode39OnEachSize) {
    for (const char* size : {"Avery 4144 Dot Matrix - 2.5\"", "Avery 8160 Laser/InkJet - 2.625\"",
                             "Avery 8161 Laser/InkJet - 4\"", "Avery J8163 Laser/InkJet - 99.1mm"}) {
        SCOPED_TRACE(size);
        set_report_setup([&](SetRepRecord& s) { s.DISPLAYLABELTYPE = size; });
        for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5"}) SETTAGPOS_(tags::TagPosStock, s);
        const std::string pdf = to_pdf("PRN:INVENTORYLABELBARCODE", kStockPrompt);
        // Whole sets are compared, so a missing code and a misread extra one both fail. The
        // asterisks are Code 39's start and stop characters: they show in the printed text below
        // but are not part of the decoded value.
        EXPECT_EQ(decoded(pdf), (std::set<std::string>{"BOLT-10", "NUT-10", "ROPE-5"}));
        const auto pages = pdf_text::pdf_pages(pdf);
        // Stops the test here on a wrong page count, before pages[0] is used.
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NE(pages[0].find("*BOLT-10*"), std::string::npos) << pages[0];
    }
}

// The text label's captioned lines, the description with its price after it, read from the PDF.
TEST_F(LabelPdf, StockTextLabelsReadAsTheirCaptionedLines) {
    set_report_setup([](SetRepRecord& s) {
        s.DISPLAYLABELTYPE = "Avery 8161 Laser/InkJet - 4\"";
        s.ADDPRICETOINVENTORYLABELS = 1;
    });
    // This picture supplies the dollar sign and two decimals expected in "$0.45" below.
    GLO.CURRENCYNAME = "@n$-15.2";
    SETTAGPOS_(tags::TagPosStock, "BOLT-10");
    const auto pages = pdf_text::pdf_pages(to_pdf("PRN:INVENTORYLABEL", kStockPrompt));
    ASSERT_EQ(pages.size(), 1u);
    for (const char* line : {"Category: HARDWARE", "Stock #: BOLT-10", "Part #: B10", "Hex bolt, zinc, 10 mm - Price: $0.45"})
        EXPECT_NE(pages[0].find(line), std::string::npos) << line << "\n" << pages[0];
}

TEST_F(LabelPdf, AddressLabelsReadAsTheirLines) {
    set_report_setup([](SetRepRecord& s) { s.DISPLAYLABELTYPE = "Avery 8160 Laser/InkJet - 2.625\""; });
    for (const char* c : {"C1", "C2", "C3"}) SETTAGPOS_(tags::TagPosCustomers, c);
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    const auto pages = pdf_text::pdf_pages(to_pdf("PRN:CUSTOMERLABEL", kCustomerPrompt));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Abbott Farms"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("12 Mill Road"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Baker & Sons"), std::string::npos) << pages[0];
}

TEST_F(LabelPdf, InvoiceLineLabelsReadAsStockNumberDescriptionAndQuantity) {
    set_report_setup([](SetRepRecord& s) {
        s.DISPLAYLABELTYPE = "Avery 8160 Laser/InkJet - 2.625\"";
        // These captions are printed before the values, so "STOCK #" and ROPE-5 read back as
        // "STOCK # ROPE-5".
        s.STOCKNOSTRING = "STOCK #";
        s.QUANTITYSTRING = "QUANTITY";
    });
    // One tagged invoice yields a label for each of its lines, here ROPE-5 and HOOK-2.
    SETTAG_(tags::TagInvoices, 12);
    const auto pages = pdf_text::pdf_pages(to_pdf("PRN:INVOICELABEL", kStockPrompt));
    ASSERT_EQ(pages.size(), 1u);
    for (const char* line : {"STOCK # ROPE-5", "Nylon rope, 5 m", "QUANTITY 25", "STOCK # HOOK-2", "Cup hook", "QUANTITY 1"})
        EXPECT_NE(pages[0].find(line), std::string::npos) << line << "\n" << pages[0];
}

TEST_F(LabelPdf, AnEnvelopeIsAPageOfItsSize) {
    set_report_setup([](SetRepRecord& s) { s.UPSCSVALUE = 1, s.REMOVERETURNADDRESS = 1; });
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    // With no prompt given, the procedure is called directly. The path is kept because the file is
    // read twice, for its text and for its page size.
    const std::string pdf = to_pdf("PRN:ENVELOPENO10");
    const auto pages = pdf_text::pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Northwind Supply"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Salem OR 97301 USA"), std::string::npos) << pages[0];
    // 9 1/2 by 4 1/8 inches: 684 by 297 points.
    EXPECT_NE(print_test::command_output("pdfinfo '" + pdf + "'").find(" 684 x 297 pts"), std::string::npos);
}

}  // namespace
}  // namespace reports_test

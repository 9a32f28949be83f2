// The invoice documents through the Qt output: the PDF as pdftotext reads it, and the previewer.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "data/tags/tag_files.h"
#include "platform/printout/output.h"
#include "platform/printout/previewer.h"
#include "platform/rt/thread.h"
#include "tests/reports/qt_pdf.h"
#include "tests/reports/support.h"

void PRN_INVOICE();
void PRN_INVOICETAGGED();

namespace reports_test {
namespace {

// Registered during static initialisation, so GoogleTest creates the QApplication before the first
// test needs a font or a widget. GoogleTest owns and deletes the environment.
[[maybe_unused]] auto* const env = testing::AddGlobalTestEnvironment(new QtEnvironment);

// Uses the real Qt output instead of a Capture, so the tests read files on disk and live widgets.
// The backend and the preview handler are process-wide, so TearDown clears both before the next
// test.
class QtOutputTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        printout::install();
        set_company([](SetUpRecord& s) {
            s.COMPANYNAME = "Hollow Oak Supply";
            s.ADDRESS = "12 Mill Lane";
            s.DISPLAYCURRENCYTYPE = "x,xxx.xx";
            s.DISPLAYDATENAME = "mm/dd/yyyy";
        });
        add_customers({{"C1", "Carter", "Cy", "Carter Tools"}});
        std::vector<Line> many;
        // 35 lines do not fit on one page: invoice 1235 takes two, which the page counts below
        // rely on, while 1234 takes one.
        for (int i = 1; i <= 35; ++i) many.push_back({"P" + std::to_string(i), 1, 2, "Part " + std::to_string(i)});
        add_invoices({{1234, "C1", {{"DRILL", 1, 129.99, "Cordless drill", "SN-778"}, {"GLUE", 3, 4.5, "Wood glue"}}},
                      {1235, "C1", many}});
    }
    void TearDown() override {
        rt::print::set_output_backend({});
        rt::print::set_preview_handler({});
        ReportFixture::TearDown();
    }
};

TEST_F(QtOutputTest, TheEmailRunWritesASmallSearchablePdf) {
    GLO.INVOICENO = 1234;
    GLO.SENDEMAIL = 1;
    ui->expect_message("Report Printed", rt::Button::Ok);  // no mail takes the PDF: where it went
    PRN_INVOICE();
    // The name pads the number to eight digits: 1234 gives IN00001234.pdf.
    const std::string pdf = (std::filesystem::current_path() / "Pdf" / "IN00001234.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Fonts go in as subsets (only the glyphs shown, no hinting), the other objects packed: a
    // one-page invoice without a logo stays small to mail, and its fonts are reported embedded
    // and subset.
    EXPECT_LT(std::filesystem::file_size(pdf), 12u * 1024);
    const std::string fonts = command_output("pdffonts '" + pdf + "'");
    // Six capitals and a plus sign prefix the name of a subset font; the two yes columns are
    // embedded and subset.
    EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+LiberationSans-\w+\s+CID TrueType\s+Identity-H\s+yes\s+yes)"))) << fonts;
    // A "no" in any column fails, so this also covers the Unicode map that makes the text
    // searchable.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;
    const std::string text = command_output("pdftotext -layout '" + pdf + "' -");
    // 143.49 is the goods before tax: 129.99 + 3 × 4.50.
    for (const char* want : {"Hollow Oak Supply", "INVOICE", "00001234", "Cordless drill", "Serial #: SN-778", "Wood glue",
                             "Total Due:", "143.49"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(printed_mark(1234), "E");
}

TEST_F(QtOutputTest, TaggedInvoicesPrintedToAFileNumberTheirPagesPerDocument) {
    // Tagged in descending order, yet 1234 must come out first.
    tag_invoice(1235);
    tag_invoice(1234);
    const std::string pdf = (std::filesystem::current_path() / "tagged.pdf").string();
    rt::print::PRINTER().print_to_file = true;
    rt::print::PRINTER().file_name = pdf;
    ui->expect_message("Report Printed", rt::Button::Ok);  // where the file went
    PRN_INVOICETAGGED();
    // PRINTER() is shared state, so it is reset before the first ASSERT, which could leave the
    // test early.
    rt::print::PRINTER() = rt::print::PrinterSettings{};
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = command_output("pdftotext -layout '" + pdf + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    // pdftotext ends each page with a form feed, so "a\fb\f" gives two pages and nothing is lost
    // after the last one.
    for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) pages.push_back(text.substr(start, ff - start));
    ASSERT_EQ(pages.size(), 3u) << text;
    const std::regex page_of(R"(Page\s+(\d+)\s+of\s+(\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pages[0], m, page_of));
    EXPECT_EQ(m[1].str() + "/" + m[2].str(), "1/1");
    ASSERT_TRUE(std::regex_search(pages[1], m, page_of));
    EXPECT_EQ(m[1].str() + "/" + m[2].str(), "1/2");
    ASSERT_TRUE(std::regex_search(pages[2], m, page_of));
    EXPECT_EQ(m[1].str() + "/" + m[2].str(), "2/2");
    EXPECT_EQ(printed_mark(1234), "P");
}

TEST_F(QtOutputTest, ThePreviewerShowsTheInvoiceAndPrintsNothingWhenClosed) {
    printout::install_previewer();
    GLO.INVOICENO = 1235;
    preview_setting(true);
    std::atomic<bool> done{false};
    std::atomic<int> response{0};
    // The report waits on the previewer, whose widgets need the main thread's event loop, so it
    // runs on its own thread. The lambda writes to locals by reference, hence the atomics and the
    // wait_thread below.
    int thread = rt::START([&] {
        PRN_INVOICE();
        response = GLOBALRESPONSE;
        done = true;
    });
    int pages = 0;
    bool inked = false;
    QTimer poll;
    // The timer fires from inside event processing, so it can reach the dialog even if that runs a
    // loop of its own.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<printout::PreviewDialog*>(w); d && d->isVisible()) {
                pages = d->page_count();
                const QImage img = d->current_image();
                // Samples every fourth pixel both ways and stops at the first one darker than
                // mid-grey: enough to tell a drawn page from a blank one.
                for (int y = 0; y < img.height() && !inked; y += 4)
                    for (int x = 0; x < img.width() && !inked; x += 4)
                        if (qGray(img.pixel(x, y)) < 128) inked = true;
                d->findChild<QPushButton*>("close")->click();
            }
    });
    poll.start(20);
    // Turns the event loop until the report ends; 3000 rounds with a 5 ms sleep give it at least
    // 15 seconds.
    for (int i = 0; i < 3000 && !done; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(rt::wait_thread(thread, std::chrono::seconds(10)));
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(inked);
    // 2 is the response of a run that printed nothing, so the invoice stays unmarked.
    EXPECT_EQ(response, 2);
    EXPECT_EQ(printed_mark(1235), "");
}

}  // namespace
}  // namespace reports_test

// The Qt side: PDF files, printing to a PDF printer, the previewer, the demonstration report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "platform/printout/demo.h"
#include "platform/printout/output.h"
#include "platform/printout/previewer.h"
#include "platform/printout/printers.h"
#include "platform/rt/print/page.h"
#include "platform/rt/procedures.h"
#include "tests/rt_print/support.h"

using namespace rt::print;
using print_test::command_output;

namespace {

// One QApplication serves all the tests: the previewer and printer dialog are widgets, which Qt
// refuses to build before an application object exists.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they are static;
        // locals would dangle as soon as SetUp returned.
        static int argc = 1;
        static char name[] = "printout_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        printout::install();
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
// The registration runs during static initialization, before the tests start. GoogleTest takes
// ownership of the environment, so nothing here deletes it, and the pointer is kept only to give
// the call a place to run.
[[maybe_unused]] auto* const env = testing::AddGlobalTestEnvironment(new QtEnvironment);

// pdftotext ends each page with a form feed, so "a\fb\f" gives {"a", "b"}, and a blank page still
// counts as an entry. Text after the last form feed is dropped. Empty output gives no pages, which
// the callers' size checks catch.
std::vector<std::string> pdf_pages_text(const std::string& pdf) {
    std::string all = command_output("pdftotext -layout '" + pdf + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1) pages.push_back(all.substr(start, ff - start));
    return pages;
}
// Answers -1 when pdfinfo prints no page count, a value that matches no expected count.
int pdf_page_count(const std::string& pdf) {
    std::smatch m;
    std::string info = command_output("pdfinfo '" + pdf + "'");
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}
// Empties and remakes a folder under the current directory. Some tests count the files in it, so
// leftovers of an earlier run would fail them, and each test needs a name of its own.
std::string scratch(const std::string& name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directories(name);
    return std::filesystem::absolute(name).string();
}

}  // namespace

TEST(PrintoutPdf, DemonstrationReportReadsBackInOrderWithPageNumbers) {
    auto demo = printout::demo_report();
    ASSERT_GE(demo->pages.size(), 3u);
    std::string pdf = scratch("pdf-demo") + "/sub/demo.pdf";  // the folder is made
    auto r = write_pdf(demo->pages, pdf);
    ASSERT_TRUE(r.ok) << r.error;
    auto pages = pdf_pages_text(pdf);
    ASSERT_EQ(pages.size(), demo->pages.size());
    const std::string total = std::to_string(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_NE(pages[i].find("Demonstration Report"), std::string::npos) << i;
        // The index starts at 0 and printed page numbers at 1, hence i + 1.
        EXPECT_TRUE(std::regex_search(pages[i], std::regex("Page\\s+" + std::to_string(i + 1) + "\\s+of\\s+" + total)))
            << pages[i];
    }
    const std::string& first = pages[0];
    size_t region = first.find("Region: East"), item = first.find("A0001"), wrapped = first.find("mounting kit");
    ASSERT_NE(region, std::string::npos);
    ASSERT_NE(item, std::string::npos);
    ASSERT_NE(wrapped, std::string::npos);
    // "Hardware" needs no check for being found: npos is the largest size_t, so if it were missing
    // the next comparison would fail.
    EXPECT_LT(region, first.find("Hardware"));
    EXPECT_LT(first.find("Hardware"), item);
    EXPECT_LT(item, wrapped);
    std::string all;
    // The pages are joined because a region's heading and its total may stand on different pages.
    for (auto& p : pages) all += p;
    size_t east = all.find("Total for region East"), west = all.find("Region: West");
    ASSERT_NE(east, std::string::npos);
    ASSERT_NE(west, std::string::npos);
    EXPECT_LT(east, west);
    EXPECT_LT(west, all.find("Total for region West"));
    EXPECT_TRUE(std::regex_search(pages.back(), std::regex("Grand total\\s+120")));
    // The logo is embedded (once a page, from one image).
    std::string images = command_output("pdfimages -list '" + pdf + "'");
    // pdfimages prints two heading lines before its rows, so three line ends mean at least one
    // image.
    EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 3);
}

TEST(PrintoutPdf, FailedWriteKeepsTheOldFileAndSaysWhy) {
    std::string dir = scratch("pdf-fail");
    std::string pdf = dir + "/keep.pdf";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before write_pdf runs.
    std::ofstream(pdf) << "old";
    std::ofstream(dir + "/bad.rpg") << "not a page";
    auto r = write_pdf(PageList{dir + "/bad.rpg"}, pdf);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("bad.rpg"), std::string::npos);
    std::ifstream in(pdf);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "old");
    // The two entries are keep.pdf and bad.rpg. The count has to come before the next file is
    // written into the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // no temporary left
    std::ofstream(dir + "/file") << "x";
    EXPECT_FALSE(write_pdf(PageList{dir + "/bad.rpg"}, dir + "/file/under/a/file.pdf").ok);
}

// Pages of a long job are made ready by several threads: they still come out in order, with
// their fonts embedded as subsets, and a damaged page anywhere fails the whole job.
TEST(PrintoutPdf, ALongJobKeepsItsOrderAndADamagedPageFailsIt) {
    Report rep;
    PageList pages;
    rep.set_body(500, 500, 7500, 9000);
    int n = 0;
    // The detail is as tall as the body, so each PRINT takes a page of its own.
    auto& d = rep.detail("D", 9000);
    // The lambda holds n by reference and reads it as the detail prints, so the loop below must
    // count with this same n and not declare its own.
    d.add_string("?N", 0, 0, 3000, 300).use([&n] { return Value("Sheet " + std::to_string(n)); });
    d.add_string("?B", 0, 400, 3000, 300, "Bold line").font("Arial", 10, FONT::bold);
    rep.set_preview(&pages);
    for (n = 1; n <= 60; ++n) rep.PRINT("D");
    rep.ENDPAGE();
    ASSERT_EQ(pages.size(), 60u);
    const std::string dir = scratch("pdf-long");
    auto r = write_pdf(pages, dir + "/long.pdf");
    ASSERT_TRUE(r.ok) << r.error;
    auto text = pdf_pages_text(dir + "/long.pdf");
    ASSERT_EQ(text.size(), 60u);
    // The line end closes the number; without it "Sheet 1" would also be found in "Sheet 12".
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_NE(text[i].find("Sheet " + std::to_string(i + 1) + "\n"), std::string::npos) << i << ": " << text[i];
    // Two fonts, each embedded as a subset (a tag before its name).
    const std::string fonts = command_output("pdffonts '" + dir + "/long.pdf'");
    // The three yes columns of pdffonts stand for embedded, subset and having a Unicode map. The
    // bold line asks for Arial but Liberation Sans is expected, so the test depends on that
    // substitution on the machine it runs on.
    EXPECT_EQ(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+LiberationSans-Regular\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes)")), true)
        << fonts;
    EXPECT_EQ(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+LiberationSans-Bold\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes)")), true)
        << fonts;
    // The limit is 61,440 bytes, or 1,024 a page with both fonts counted in.
    EXPECT_LT(std::filesystem::file_size(dir + "/long.pdf"), 60u * 1024);

    PageList damaged = pages;
    std::ofstream(dir + "/bad.rpg") << "RPG 1\nT 1 2 x\n";
    // Index 41 is the 42nd page, so 41 good pages come before the damaged one and 18 after it.
    damaged[41] = dir + "/bad.rpg";
    auto bad = write_pdf(damaged, dir + "/damaged.pdf");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("bad.rpg"), std::string::npos) << bad.error;
    EXPECT_FALSE(std::filesystem::exists(dir + "/damaged.pdf"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // long.pdf, bad.rpg: no temporary left
}

TEST(PrintoutPrinting, PrintToFileMakesCopiesAndLandscapePages) {
    Report rep;
    PageList pages;
    rep.set_orientation(Landscape);
    // Measures are in thousandths of an inch: 500 + 10000 + 500 makes 11 inches across, and 500 +
    // 7500 + 500 makes 8.5 down.
    rep.set_body(500, 500, 10000, 7500);
    int n = 0;
    rep.detail("D", 7500).add_string("?N", 0, 0, 2000, 300).bind(&n);
    rep.set_preview(&pages);
    for (n = 1; n <= 2; ++n) rep.PRINT("D");
    rep.ENDPAGE();
    ASSERT_EQ(pages.size(), 2u);
    PrinterSettings s;
    s.print_to_file = true;
    s.file_name = scratch("print-file") + "/out.pdf";
    s.copies = 2;
    s.collate = true;
    auto r = printout::print(pages, s, "Copies");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(pdf_page_count(s.file_name), 4);
    auto text = pdf_pages_text(s.file_name);
    ASSERT_EQ(text.size(), 4u);
    std::vector<std::string> order;
    // Removing all white space leaves just the page's number, so the order of the copies can be
    // compared as plain strings.
    for (auto& t : text) order.push_back(std::regex_replace(t, std::regex("\\s+"), ""));
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "1", "2"}));
    s.collate = false;
    // The same file name is used again, so this job also has to replace the PDF of the first.
    ASSERT_TRUE(printout::print(pages, s, "Copies").ok);
    order.clear();
    for (auto& t : pdf_pages_text(s.file_name)) order.push_back(std::regex_replace(t, std::regex("\\s+"), ""));
    EXPECT_EQ(order, (std::vector<std::string>{"1", "1", "2", "2"}));
    // PDF sizes are in points, 72 to the inch: 11 * 72 = 792 and 8.5 * 72 = 612.
    EXPECT_NE(command_output("pdfinfo '" + s.file_name + "'").find("792 x 612"), std::string::npos);  // landscape letter
}

TEST(PrintoutPrinting, WithNoPrinterInstalledPrintsToThePdfFolder) {
    if (!printout::printers().empty()) GTEST_SKIP() << "a printer is installed";
    std::string dir = scratch("pdf-printer");
    setenv("RT_PDF_PRINTER_DIR", dir.c_str(), 1);
    auto demo = printout::demo_report(10);
    // PRINTER() gives access to shared settings, so they are reset first to drop what earlier code
    // may have left there.
    PRINTER() = PrinterSettings{};
    PRINTER().device = "No Such Printer";
    auto r = print_pages(demo->pages, "Demo ../../x");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::filesystem::path(r.output).parent_path(), std::filesystem::path(dir));  // the title cannot escape
    EXPECT_EQ(pdf_page_count(r.output), int(demo->pages.size()));
    EXPECT_EQ(SUPPORTED(PROPPRINT::Copies), 0);
    unsetenv("RT_PDF_PRINTER_DIR");
}

// The printer dialog comes from the print support module: it opens with the choice it is given
// and answers it back (paper by number, both ways), or nothing when it is cancelled.
TEST(PrintoutPrinting, ThePrinterDialogAnswersTheChoiceOrNothing) {
    struct Case {
        bool accept;
        int paper;
    };
    // Two different papers are accepted, so a dialog that always answered the same paper would
    // fail one of the cases.
    for (Case c : {Case{true, 9}, Case{true, 5}, Case{false, 9}}) {
        rt::ui::PrinterChoice current;
        current.copies = 3;
        current.landscape = true;
        current.paper = c.paper;
        // The outer optional tells whether the callback ran at all, the inner one whether a choice
        // was made. A cancelled dialog leaves the outer set and the inner empty.
        std::optional<std::optional<rt::ui::PrinterChoice>> answer;
        QDialog* d = printout::printer_dialog(nullptr, current, "Choose a Printer",
                                              [&](std::optional<rt::ui::PrinterChoice> r) { answer = r; });
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Choose a Printer");
        ASSERT_FALSE(answer.has_value()) << "answered before it was shown";
        // The dialog is never executed: accept and reject are called directly, and the callback
        // must have run by the time they return.
        c.accept ? d->accept() : d->reject();
        ASSERT_TRUE(answer.has_value());
        if (!c.accept) {
            EXPECT_FALSE(answer->has_value());
        } else {
            ASSERT_TRUE(answer->has_value());
            EXPECT_EQ((*answer)->copies, 3);
            EXPECT_TRUE((*answer)->landscape);
            EXPECT_EQ((*answer)->paper, c.paper);
        }
        // The dialog was made without a parent, so no other widget deletes it.
        delete d;
    }
}

TEST(PrintoutPreview, DialogNavigatesZoomsAndAnswersPrint) {
    auto demo = printout::demo_report();
    printout::PreviewDialog d(PreviewRequest{demo->pages, 50, "Demo"});
    EXPECT_EQ(d.page_count(), int(demo->pages.size()));
    QImage small = d.current_image();
    ASSERT_FALSE(small.isNull());
    // Zoom 100 is 96 pixels to the inch, so 50 is 48, and a page 8.5 inches wide comes to 408
    // pixels. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(small.width(), 8.5 * 48, 2);
    // Buttons are looked up by object name; findChild gives null for an unknown one, so renaming a
    // button in the dialog breaks these calls.
    d.findChild<QPushButton*>("last")->click();
    EXPECT_EQ(d.page(), d.page_count() - 1);
    EXPECT_FALSE(d.findChild<QPushButton*>("next")->isEnabled());
    d.findChild<QPushButton*>("previous")->click();
    EXPECT_EQ(d.page(), d.page_count() - 2);
    d.set_zoom(100);
    EXPECT_NEAR(d.current_image().width(), 8.5 * 96, 2);
    // Something was drawn: dark pixels on the white page.
    QImage img = d.current_image();
    int dark = 0;
    // Looking at every third pixel both ways reads about a ninth of the image, enough to find the
    // text.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100);
    // exec() blocks, so the click is queued beforehand and delivered by the dialog's own event
    // loop.
    QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("print")->click(); });
    EXPECT_EQ(d.exec(), 1);
}

TEST(PrintoutPreview, AReportThreadWaitsForTheAnswerFromTheGuiThread) {
    auto demo = printout::demo_report(5);
    printout::install_previewer();
    int answer = -1;
    // Both threads use this flag while running, so it is atomic; answer is a plain int because it
    // is read only after join().
    std::atomic<bool> done{false};
    std::thread report([&] {
        answer = PRINTPREVIEW(demo->pages, 100, "Thread");
        done = true;
    });
    // The person closes the previewer.
    QTimer poll;
    // Until the dialog is visible a tick finds nothing and the next one tries again. The timer
    // also fires inside a nested event loop, so it can close a dialog that is run modally.
    QObject::connect(&poll, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<printout::PreviewDialog*>(w); d && d->isVisible())
                d->findChild<QPushButton*>("close")->click();
    });
    poll.start(20);
    // This thread must keep handling events while the report thread waits for its answer; joining
    // at once would leave both waiting for each other. The loop ends after 500 turns even if no
    // answer has come.
    for (int i = 0; i < 500 && !done; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    report.join();
    EXPECT_EQ(answer, 0);
}


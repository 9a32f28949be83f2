// The engine on a small listing of customers declared here.
#include <atomic>
#include <filesystem>

#include "platform/rt/thread.h"
#include "reports/frame/report_frame.h"
#include "tests/reports/support.h"

namespace reports_test {
namespace {

namespace pr = rt::print;

// Both specs are built on first use and live until the program ends, so the reference passed to
// the ReportFrame base stays valid. docs starts as a copy of plain and differs only in documents.
const reports::ReportSpec& listing_spec(bool documents) {
    static const reports::ReportSpec plain = [] {
        reports::ReportSpec r;
        r.procedure = "Prn:TestListing";
        r.user_text = "Printing Customers";
        r.file_word = "Customer";
        r.files = {"CUSTOMER"};
        return r;
    }();
    static const reports::ReportSpec docs = [] {
        reports::ReportSpec r = plain;
        r.documents = true;
        return r;
    }();
    return documents ? docs : plain;
}

// Customers by number, 40 lines to a page; with documents, a document per first letter of the
// customer number.
class Listing : public reports::ReportFrame {
public:
    explicit Listing(bool documents = false) : ReportFrame(listing_spec(documents)) {}
    std::atomic<int> rows{0};

protected:
    void Layout(pr::Report& r) override {
        // The body is 8000 high and a detail band 200, which gives the 40 rows a page that the
        // page counts below rest on: 90 rows make 3 pages, 400 make 10.
        r.set_body(500, 1000, 7500, 8000);
        auto& h = r.header(500, 500, 7500, 300);
        h.add_string("?TITLE", 0, 0, 7500, 200, "Customer Listing").center();
        auto& d = r.detail("detail", 200);
        d.add_string("?CUS:CUSTOMERNO", 0, 0, 1500, 200).bind(&CUS.CustomerNo);
        d.add_string("?CUS:LNAME", 1600, 0, 3000, 200).bind(&CUS.LName);
        auto& f = r.footer(500, 9500, 7500, 300);
        f.add_string("?PAGESTRING", 5500, 0, 500, 200, "Page");
        f.add_string("?REPORTPAGENO", 6000, 0, 400, 200).use([this] { return int64_t(document_page()); });
        f.add_string("?OFSTRING", 6400, 0, 300, 200, "of");
        // Replaced in the output by the page total, which is known only once the report or
        // document is complete; the tests expect "of | 3", not this text.
        f.add_string("?CPCSPGOFPGSTR", 6700, 0, 400, 200, "?PP?");
    }
    std::unique_ptr<reports::RowSource> Rows() override {
        // Row() compares neighbouring rows only, so the rows must come in number order or one
        // letter would be split over several documents.
        view_.order(CUS_CustomerNo_Key);
        return std::make_unique<reports::ViewRows>(view_);
    }
    void Row() override {
        // Ends the old document before the row is printed, so the row that changes the letter
        // opens the new one: after A0010, B0001 starts a new page. last_ is empty on the first
        // row, when there is nothing to end.
        if (declaration().documents && !last_.empty() && last_[0] != CUS.CustomerNo[0]) end_document();
        last_ = CUS.CustomerNo;
        report().PRINT("detail");
        ++rows;
    }

private:
    std::string last_;
    rt::file::View view_{CUSTOMER};
};

class FrameTest : public ReportFixture {
protected:
    void customers(const std::string& prefix, int n) {
        std::vector<tables_test::Customer> v;
        for (int i = 1; i <= n; ++i) {
            // Four padded digits keep text order and number order the same up to 9999: with prefix
            // A and n 90 the numbers run from A0001 to A0090.
            char no[16];
            std::snprintf(no, sizeof no, "%s%04d", prefix.c_str(), i);
            v.push_back({no, "Name" + std::to_string(i), ""});
        }
        add_customers(v);
    }
    // atoi gives 0 for empty text, so a window that shows no progress yet counts as 0 percent.
    static int percent(const rt::ui::headless::Driven& w) { return std::atoi(w.text("?PROGRESS:PCTTEXT").c_str()); }
    // Searches from the end, where the footer stands. With no newline after it, the length is huge
    // and substr stops at the end of the page; with no "Page" at all the result is empty.
    static std::string footer(const std::string& page) {
        auto at = page.rfind("Page");
        return at == std::string::npos ? std::string() : page.substr(at, page.find('\n', at) - at);
    }
};

TEST_F(FrameTest, AnEmptyViewStillPrintsOnePageWithItsFormHeaderAndFooter) {
    Capture cap;
    Listing r;
    // Run() gives 1 for a finished, printed report; the tests below get 2 for a closed preview, a
    // failed print and a cancelled run.
    EXPECT_EQ(r.Run(), 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    ASSERT_EQ(cap.out.printed[0].pages.size(), 1u);
    EXPECT_NE(cap.out.printed[0].pages[0].find("Customer Listing"), std::string::npos);
    EXPECT_EQ(footer(cap.out.printed[0].pages[0]), "Page | 1 | of | 1");
    EXPECT_EQ(cap.out.printed[0].title, "Customers");  // what its progress says it prints, not its name
}

// Printing that went to a file says where the file is.
TEST_F(FrameTest, PrintingToAFileSaysWhere) {
    Capture cap;
    cap.out.print_to = "/home/clerk/PDF/Prn-TestListing.pdf";
    ui->expect_message("Report Printed", rt::Button::Ok);
    Listing r;
    EXPECT_EQ(r.Run(), 1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].request.text.find("/home/clerk/PDF/Prn-TestListing.pdf"), std::string::npos);
}

TEST_F(FrameTest, PageNumbersFollowTheSetupAndCountTheRun) {
    customers("A", 90);
    Capture cap;
    {
        Listing r;
        r.Run();
    }
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(footer(pages[0]), "Page | 1 | of | 3");
    EXPECT_EQ(footer(pages[2]), "Page | 3 | of | 3");

    // The next run picks up the changed set-up. With page numbers off the word "Page" goes too, so
    // footer() finds nothing and returns an empty string.
    set_report_setup([](SetRepRecord& s) { s.PAGENODISPLAY = 0; });
    Listing r;
    r.Run();
    ASSERT_EQ(cap.out.printed.size(), 2u);
    EXPECT_EQ(footer(cap.out.printed[1].pages[0]), "");
}

TEST_F(FrameTest, DocumentsNumberTheirOwnPagesAlsoWhenPrintingStraight) {
    customers("A", 10);  // one page
    customers("B", 70);  // two pages
    Capture cap;
    Listing r(true);
    r.Run();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    ASSERT_EQ(pages.size(), 3u);
    // The totals count each document's own pages, 1 for A and 2 for B, not the 3 of the whole run.
    EXPECT_EQ(footer(pages[0]), "Page | 1 | of | 1");
    EXPECT_EQ(footer(pages[1]), "Page | 1 | of | 2");
    EXPECT_EQ(footer(pages[2]), "Page | 2 | of | 2");
    // Each document starts on its own page.
    EXPECT_EQ(pages[1].find("A0010"), std::string::npos);
}

TEST_F(FrameTest, PreviewClosedPrintsNothingAndPrintFromPreviewPrintsTheCopies) {
    customers("A", 5);
    set_report_setup([](SetRepRecord& s) { s.PAPERPRINTER = "office"; });
    Capture cap;
    preview_setting(true);
    cap.out.preview_answer = 0;
    {
        Listing r;
        EXPECT_EQ(r.Run(), 2);
        EXPECT_TRUE(r.outcome().previewed);
        EXPECT_FALSE(r.outcome().printed);
    }
    EXPECT_EQ(cap.out.previewed.size(), 1u);
    EXPECT_TRUE(cap.out.printed.empty());

    cap.out.preview_answer = 1;
    Listing r;
    EXPECT_EQ(r.Run(), 1);
    EXPECT_TRUE(r.outcome().printed);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].printer.device, "office");
    // The run puts the printer back as it found it.
    EXPECT_EQ(pr::PRINTER().device, "");
}

// Each run reads the preview setting as it starts (a change made since the login holds at
// once); a caller holding its own choice is obeyed meanwhile and gets the value before back.
TEST_F(FrameTest, EachRunReadsThePreviewSettingUnlessItsCallerChose) {
    customers("A", 5);
    Capture cap;
    cap.out.preview_answer = 0;
    auto run = [&] {
        Listing r;
        r.Run();
        return r.outcome().previewed;
    };
    // Set opposite to the stored setting, so a preview can only come from the run reading that
    // setting; the second run checks the same the other way round.
    GLO.PRINTPREVIEW = 0;  // as the login found the setting
    preview_setting(true);
    EXPECT_TRUE(run());
    GLO.PRINTPREVIEW = 1;
    preview_setting(false);
    ui->expect_message("Report Printed", rt::Button::Ok);
    EXPECT_FALSE(run());
    preview_setting(true);
    {
        reports::PreviewChoice at_once(false);
        ui->expect_message("Report Printed", rt::Button::Ok);
        EXPECT_FALSE(run());
        EXPECT_EQ(GLO.PRINTPREVIEW, 0);
    }
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
    EXPECT_TRUE(run());
    // Four runs: the first and last were previewed and closed, the two between went straight to
    // the printer.
    EXPECT_EQ(cap.out.previewed.size(), 2u);
    EXPECT_EQ(cap.out.printed.size(), 2u);
    GLO.PRINTPREVIEW = 0;
}

TEST_F(FrameTest, AFailedPrintIsNotSuccess) {
    customers("A", 5);
    Capture cap;
    cap.out.print_fails = true;
    ui->expect_message("Whoops...", rt::Button::Ok);
    Listing r;
    EXPECT_EQ(r.Run(), 2);
    EXPECT_FALSE(r.outcome().printed);
    // The pages were all made; the print that failed afterwards shows only in printed and in the
    // response.
    EXPECT_TRUE(r.outcome().completed);
    EXPECT_EQ(GLOBALRESPONSE, 2);
}

TEST_F(FrameTest, AFileOpenBeforeTheRunStaysOpen) {
    rt::file::OPEN(CUSTOMER);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    Capture cap;
    {
        Listing r;
        r.Run();
    }
    EXPECT_TRUE(CUSTOMER.is_open());
    // With the file closed beforehand, the next run opens it itself and so must close it again.
    rt::file::CLOSE(CUSTOMER);
    {
        Listing r;
        r.Run();
    }
    EXPECT_FALSE(CUSTOMER.is_open());
}

TEST_F(FrameTest, AMissingFileIsCreatedEmptyAndAReadErrorIsNamedByTheReportsWord) {
    const auto file = std::filesystem::path("data") / "Customer.tps";
    std::filesystem::remove(file);
    // Compares in upper case since the name on disk may differ in case from the path above, which
    // a case-sensitive file system treats as another file.
    for (const auto& e : std::filesystem::directory_iterator("data"))
        if (rt::UPPER(e.path().filename().string()) == "CUSTOMER.TPS") std::filesystem::remove(e.path());
    Capture cap;
    {
        Listing r;
        EXPECT_EQ(r.Run(), 1);
    }
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].pages.size(), 1u);
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator("data"))
        found |= rt::UPPER(e.path().filename().string()) == "CUSTOMER.TPS";
    EXPECT_TRUE(found);

    ui->expect_message("Record Retrieval Error", rt::Button::Ok);
    rt::file::CLOSE(CUSTOMER);
    rt::file::NEXT(CUSTOMER);  // 37: the file is not open
    // The text reports 37, the error NEXT has just left, and not the 35 passed in.
    reports::ReportFileWarningText(35, "Customer");
    auto shown = ui->messages().back().request.text;
    EXPECT_EQ(shown, "Error: (File Not Open (37)) attempting to access a record from the Customer file.  Returning to previous window.");
}

// Runs a listing on its own thread, as callers start reports.
struct Started {
    // Atomic because the report thread writes these while the test thread may read them.
    std::atomic<int> response{0};
    std::atomic<int> pages{0};
    std::atomic<bool> cancelled{false};
    int thread = 0;
};

TEST_F(FrameTest, CancellingAPreviewCanShowThePagesMadeSoFar) {
    customers("A", 3000);
    Capture cap;
    preview_setting(true);
    cap.out.preview_answer = 0;
    Started s;
    s.thread = rt::START([&s] {
        Listing r;
        s.response = r.Run();
        s.pages = r.outcome().pages;
        s.cancelled = r.outcome().cancelled;
    });
    auto w = ui->wait_window("Generating Report");
    ASSERT_TRUE(w);
    // 2 percent of 3000 rows is 60, more than the 40 of a page, so there is a finished page to
    // preview when Cancel is pressed.
    ASSERT_TRUE(ui->wait_for([&] { return percent(w) >= 2; }));
    // Both answers are queued before the press and used in order: this one confirms the cancel.
    ui->expect_message("Question", rt::Button::Yes);
    ui->expect_message("Question", rt::Button::Yes);  // preview what was made
    w.press("?PROGRESS:CANCEL");
    ASSERT_TRUE(rt::wait_thread(s.thread, std::chrono::seconds(20)));
    ASSERT_EQ(cap.out.previewed.size(), 1u);
    const size_t shown = cap.out.previewed[0].pages.size();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, 75u);  // 3000 rows would make 75 pages
    // Choosing to see the pages turns the cancel into a shortened report, so the outcome is not
    // marked as cancelled.
    EXPECT_FALSE(s.cancelled);
    EXPECT_EQ(s.response, 2);  // closed without printing
}

TEST_F(FrameTest, CancellingAPrintRunPrintsThePagesMadeButIsNoSuccess) {
    customers("A", 3000);
    Capture cap;
    Started s;
    s.thread = rt::START([&s] {
        Listing r;
        s.response = r.Run();
        s.cancelled = r.outcome().cancelled;
    });
    auto w = ui->wait_window("Printing Report");
    ASSERT_TRUE(w);
    ASSERT_TRUE(ui->wait_for([&] { return percent(w) >= 2; }));
    ui->expect_message("Question", rt::Button::Yes);
    w.press("?PROGRESS:CANCEL");
    ASSERT_TRUE(rt::wait_thread(s.thread, std::chrono::seconds(20)));
    // Unlike the preview case, the run still counts as cancelled although its pages go to the
    // printer.
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.response, 2);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_LT(cap.out.printed[0].pages.size(), 75u);
}

TEST_F(FrameTest, AnsweringNoToCancelGoesOn) {
    customers("A", 400);
    Capture cap;
    Started s;
    s.thread = rt::START([&s] {
        Listing r;
        s.response = r.Run();
    });
    auto w = ui->wait_window("Printing Report");
    ASSERT_TRUE(w);
    ui->expect_message("Question", rt::Button::No);
    // No wait for progress here: whenever the cancel arrives, No must leave all 400 rows, so 10
    // full pages.
    w.press("?PROGRESS:CANCEL");
    ASSERT_TRUE(rt::wait_thread(s.thread, std::chrono::seconds(20)));
    EXPECT_EQ(s.response, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].pages.size(), 10u);
}

}  // namespace
}  // namespace reports_test

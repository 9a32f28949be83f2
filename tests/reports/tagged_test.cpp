/*
 * Runs the batch procedures over tagged invoices and checks which pages or PDFs come out, which
 * invoices get marked, what is left in the tag list and which follow-up procedure starts. Tags in
 * list 3 select the invoices; the printing runs empty that list, while the PDF batch keeps it for
 * the mail. The follow-ups are replaced by recorders that add their names to a shared list, which
 * a test reads through recorded().
 */
#include <filesystem>

#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"

void PRN_INVOICETAGGED();
void PRN_INVOICETAGGEDREVERSE();
void WIN_PROCESSTAGGEDINVOICE();

namespace reports_test {
namespace {

// Guards calls, because a recorder may run on a thread the procedure under test started.
std::mutex calls_mutex;
std::vector<std::string> calls;

class TaggedTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        {
            // The list outlives each test, so it starts empty here.
            std::lock_guard lock(calls_mutex);
            calls.clear();
        }
        // Registered under the real names, so a procedure started by name lands in the recorder
        // and no mail or pick list runs.
        for (const char* n : {"WIN:EMAILINVOICETAGGED", "PRN:INVOICEPICKLISTTAGGED", "WIN:EMAILINVOICE"})
            rt::register_procedure({n, "", "", [name = std::string(n)] {
                                        std::lock_guard lock(calls_mutex);
                                        calls.push_back(name);
                                    }});
        add_customers({{"C1", "Carter", "Cy"}, {"C2", "Dale", "Di"}});
        std::vector<Line> many;
        for (int i = 1; i <= 35; ++i) many.push_back({"P" + std::to_string(i), 1, 2, "Part " + std::to_string(i)});
        // Invoice 5 runs to two pages with its 35 lines, and 7 is a quote.
        add_invoices({{3, "C1", {{"BOLT", 10, 0.5, "Bolt"}}},
                      {5, "C2", many},
                      {7, "C1", {{"NUT", 4, 0.25, "Nut"}}, true},
                      {8, "C2", {{"GEAR", 1, 30, "Gear"}}}},
                     0.05, [](InvoiceRecord& i) {
                         // Covers both kinds of discount: invoice 3 takes 10 percent off 5.00,
                         // which is 0.50, and invoice 5 takes a flat 2.00 off 35 × 2 = 70.00.
                         if (i.InvoiceNo == 3) {
                             i.CUSTOMERDISCOUNT = 10;
                             i.USEPERCENTDISCOUNT = 1;
                             i.SHIPPING = 12;
                         }
                         if (i.InvoiceNo == 5) i.CUSTOMERDISCOUNT = 2;  // by amount
                     });
    }
    // Waits for started threads first, since a follow-up may still be on its way when the
    // procedure returns; the copy is made under the lock.
    std::vector<std::string> recorded() {
        rt::wait_all_threads(std::chrono::seconds(5));
        std::lock_guard lock(calls_mutex);
        return calls;
    }
};

TEST_F(TaggedTest, PrintsEachTaggedInvoiceAsItsOwnDocumentInNumberOrderAndMarksThem) {
    for (int32_t n : {7, 3, 5}) tag_invoice(n);
    SETTAG_(4, 8);  // a purchase-order tag of the same number is no invoice tag
    Capture cap;
    PRN_INVOICETAGGED();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    expect_pages("tagged_three_invoices", pages);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(pages[0].find("00000003"), std::string::npos);
    EXPECT_NE(pages[1].find("00000005"), std::string::npos);
    // Invoice 5 fills pages[1] and pages[2], so 7 starts at index 3.
    EXPECT_NE(pages[3].find("00000007"), std::string::npos);
    for (int32_t n : {3, 5, 7}) EXPECT_EQ(printed_mark(n), "P") << n;
    EXPECT_EQ(printed_mark(8), "");
    EXPECT_EQ(CNTTAG_(3), 0);
    EXPECT_EQ(CNTTAG_(4), 1);
}

TEST_F(TaggedTest, ClosedPreviewMarksNothingButStillEmptiesTheList) {
    for (int32_t n : {3, 8}) tag_invoice(n);
    set_report_setup([](SetRepRecord& s) { s.PICKLIST = 1; });
    Capture cap;
    preview_setting(true);
    // 0 stands for a preview closed without printing.
    cap.out.preview_answer = 0;
    PRN_INVOICETAGGED();
    ASSERT_EQ(cap.out.previewed.size(), 1u);
    EXPECT_EQ(cap.out.previewed[0].pages.size(), 2u);
    EXPECT_EQ(printed_mark(3), "");
    EXPECT_EQ(printed_mark(8), "");
    EXPECT_EQ(CNTTAG_(3), 0);
    // The pick lists follow the run by the setup (the last invoice is no quote).
    EXPECT_EQ(recorded(), std::vector<std::string>{"PRN:INVOICEPICKLISTTAGGED"});
}

// Only the invoices whose pages went out are marked: one tagged at another station while the
// preview is open was not printed.
TEST_F(TaggedTest, AnInvoiceTaggedDuringThePreviewIsNotMarked) {
    tag_invoice(3);
    Capture cap;
    preview_setting(true);
    // Replaces the Capture's own preview handler, so nothing is recorded as previewed, while
    // printing still reaches its backend. The new tag arrives when the pages are already made: 8
    // is not marked, but its tag is cleared with the rest.
    rt::print::set_preview_handler([](const rt::print::PreviewRequest&) {
        SETTAG_(3, 8);
        return 1;  // printed from the preview
    });
    PRN_INVOICETAGGED();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(printed_mark(3), "P");
    EXPECT_EQ(printed_mark(8), "");
    EXPECT_EQ(CNTTAG_(3), 0);
}

TEST_F(TaggedTest, NoTagsPrintsNothingAndALastQuoteStartsNoPickList) {
    Capture cap;
    ui->expect_message("NOTE...", rt::Button::Ok);
    PRN_INVOICETAGGED();
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_EQ(GLOBALRESPONSE, 2);

    set_report_setup([](SetRepRecord& s) { s.PICKLIST = 1; });
    // With quote 7 in the batch, PICKLIST being on must not start the pick lists.
    for (int32_t n : {3, 7}) tag_invoice(n);
    PRN_INVOICETAGGEDREVERSE();
    EXPECT_EQ(cap.out.printed.size(), 1u);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(TaggedTest, TheBatchWritesAPdfPerTaggedInvoiceThenStartsTheTaggedMail) {
    for (int32_t n : {8, 3, 99}) tag_invoice(n);  // 99 has no invoice
    Capture cap;
    GLO.PRINTPREVIEW = 1;
    WIN_PROCESSTAGGEDINVOICE();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    EXPECT_TRUE(cap.out.printed.empty());
    // Three tags but two files: 99 is skipped without stopping the batch, and its tag stays in the
    // count below.
    ASSERT_EQ(cap.out.pdfs.size(), 2u);
    EXPECT_EQ(std::filesystem::path(cap.out.pdfs[0].first).filename(), "IN00000003.pdf");
    EXPECT_EQ(std::filesystem::path(cap.out.pdfs[1].first).filename(), "IN00000008.pdf");
    // The tagged mail marks each invoice once it is sent.
    EXPECT_EQ(printed_mark(3), "");
    EXPECT_EQ(printed_mark(8), "");
    // Both globals must be back at 0, or a later PRN_INVOICE would still take itself for an email
    // run.
    EXPECT_EQ(GLO.THREADNO, 0);
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_EQ(CNTTAG_(3), 3);  // the mail walks the same list
    EXPECT_EQ(recorded(), std::vector<std::string>{"WIN:EMAILINVOICETAGGED"});
}

TEST_F(TaggedTest, ACancelledBatchMailsNothing) {
    std::vector<Invoice> more;
    // Sixty invoices keep the batch busy long enough for Cancel to land before the end.
    for (int32_t n = 100; n < 160; ++n) more.push_back({n, "C1", {{"NUT", 1, 1, "Nut"}}});
    add_invoices(more);
    for (int32_t n = 100; n < 160; ++n) tag_invoice(n);
    Capture cap;
    // Runs on its own thread so that this one is free to press Cancel in the progress window.
    int thread = rt::START([] { WIN_PROCESSTAGGEDINVOICE(); });
    auto w = ui->wait_window("Processing Records");
    ASSERT_TRUE(w);
    // Waits for two PDFs so the cancel hits a batch already under way; the lock is needed because
    // the batch thread is still adding to the list.
    ASSERT_TRUE(ui->wait_for([&] { std::lock_guard l(cap.out.m); return cap.out.pdfs.size() >= 2; }));
    w.press("?PROGRESS:CANCEL");
    ASSERT_TRUE(rt::wait_thread(thread, std::chrono::seconds(30)));
    // Read without the lock, which is fine only because the batch thread has ended.
    EXPECT_LT(cap.out.pdfs.size(), 60u);
    EXPECT_EQ(GLO.THREADNO, 0);
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_TRUE(recorded().empty());
}

}  // namespace
}  // namespace reports_test

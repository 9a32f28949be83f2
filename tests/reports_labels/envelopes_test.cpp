// The envelopes: every member's page is its envelope's size, the text lands where the envelope
// is addressed, the postal bar code shows by the setup and the tag list is empty after.
#include "platform/rt/print/paper.h"
#include "reports/labels/envelopes.h"
#include "tests/reports_labels/label_support.h"

namespace reports_test {
namespace {

class EnvelopesTest : public LabelFixture {
protected:
    // Runs the member on this thread over the tagged customers.
    Output::Job print(const std::string& procedure, std::vector<const char*> customers = {"C1", "C3"}) {
        for (const char* c : customers) SETTAGPOS_(tags::TagPosCustomers, c);
        Capture cap;
        EXPECT_TRUE(rt::call_procedure(procedure));
        EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C1"));
        return cap.out.printed.empty() ? Output::Job{} : cap.out.printed[0];
    }
};

TEST_F(EnvelopesTest, EachPageIsItsEnvelopesSize) {
    const std::pair<const char*, std::pair<int, int>> named[] = {
        {"10", {9500, 4125}}, {"09", {8875, 3875}}, {"11", {10375, 4500}}, {"14", {11500, 5000}},
        {"DL", {8661, 4331}}, {"C5", {9016, 6378}}, {"C6", {6378, 4488}},
    };
    ASSERT_EQ(reports::labels::envelopes().size(), 14u);
    for (const auto& e : reports::labels::envelopes()) {
        SCOPED_TRACE(e.procedure);
        std::pair<int, int> size{};
        for (const auto& [suffix, wh] : named)
            if (e.procedure.ends_with(suffix)) size = wh;
        const auto job = print(e.procedure);
        ASSERT_EQ(job.drawn.size(), 2u);  // one envelope per customer
        for (const auto& page : job.drawn) {
            EXPECT_EQ(page.width, size.first);
            EXPECT_EQ(page.height, size.second);
        }
        // The delivery block sits right of the middle-left, under the bar code's place.
        bool addressed = false;
        for (const Placed& p : placed(job.drawn[0]))
            if (p.text == "12 Mill Road") {
                addressed = true;
                EXPECT_EQ(p.x, e.delivery_x);
                EXPECT_GT(p.y, e.barcode_y);
                EXPECT_LT(p.y, size.second);
            }
        EXPECT_TRUE(addressed);
    }
}

TEST_F(EnvelopesTest, ReturnAddressAndBarCodeByTheSetup) {
    set_report_setup([](SetRepRecord& s) {
        s.REMOVERETURNADDRESS = 1;  // its caption: print the return address
        s.UPSCSVALUE = 1;
        s.SETFONTS = 1;
        s.TYPEFACE = "Courier New";
    });
    auto job = print("PRN:ENVELOPENO10");
    golden::expect_pages("tests/reports_labels/expected", "envelope_no10", job.pages);
    EXPECT_EQ(job.title, "Envelopes");  // the print job as a clerk sees it, not the procedure's name
    int bars = 0;
    for (const auto& op : job.drawn.at(0).ops) bars += op.type == rt::print::PageOp::Rect;
    EXPECT_GT(bars, 40);  // 10 digits of tall and short bars, in spite of the set fonts

    set_report_setup([](SetRepRecord& s) { s.UPSCSVALUE = 0; });
    job = print("PRN:ENVELOPEREVERSENODL");
    golden::expect_pages("tests/reports_labels/expected", "envelope_dl_reverse", job.pages);
    bars = 0;
    for (const auto& op : job.drawn.at(0).ops) bars += op.type == rt::print::PageOp::Rect;
    EXPECT_EQ(bars, 0);
}

TEST_F(EnvelopesTest, NoTaggedCustomerPrintsNothing) {
    ui->expect_message("NOTE...", rt::Button::Ok);  // "Nothing to Print."
    const auto job = print("PRN:ENVELOPENOC5", {});
    EXPECT_TRUE(job.drawn.empty());
}

}  // namespace
}  // namespace reports_test

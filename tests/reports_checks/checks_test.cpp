// Company checks run headless against the fixture check book data/checkbook.txt; the text of
// every page is compared with expected/<case>.txt.
#include "tests/support/source_tree.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/checks/company_checks.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {
namespace {

const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_checks";

void expect_case(const std::string& name, const std::vector<std::string>& pages) {
    golden::expect_pages("tests/reports_checks/expected", name, pages);
}

class ChecksTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kHere / "data/checkbook.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME1 = routines::number_pictures("x,xxx.xx", "$", false)->name[1];
        GLO.NOCOPIES = 0;  // no label run since start-up
    }

    // The printed marks of entries 1 to 4.
    std::string marks() {
        std::string out;
        EXPECT_EQ(ACCESS_CHCKBOOK->Open(), abc::Level::Benign);
        for (int32_t r = 1; r <= 4; ++r) {
            CHE = {};
            CHE.RECORDNO = r;
            EXPECT_EQ(ACCESS_CHCKBOOK->Fetch(CHE_RecordNo_Key), abc::Level::Benign);
            out += CHE.Printed.empty() ? "-" : CHE.Printed;
        }
        ACCESS_CHCKBOOK->Close();
        return out;
    }

    // Tags of the check list, walked (the count routine keeps a count per thread).
    static int checks_tagged() {
        EXPECT_EQ(ACCESS_TAGFILE_->Open(), abc::Level::Benign);
        int n = 0;
        for (int32_t p = FSTTAG_(tags::TagChecks); p; p = NXTTAG_(tags::TagChecks)) ++n;
        ACCESS_TAGFILE_->Close();
        return n;
    }

    // Starts the tagged checks and answers the position prompt: a position, or Cancel.
    void run_tagged(int position) {
        // Reached by its exported name, as the reconcile window starts it.
        const rt::ProcedureInfo* p = rt::find_procedure("PRN:COMPANYCHECKTAGGED");
        ASSERT_NE(p, nullptr);
        const int t = rt::START(p->run);
        auto w = ui->wait_window("Starting Check Position...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.value("?GLO:ROW"), "1");
        EXPECT_TRUE(w.hidden("?GLO:NOCOPIES"));
        if (position > 0) {
            ASSERT_TRUE(w.type("?GLO:ROW", std::to_string(position)));
            ASSERT_TRUE(w.press("?OK"));
        } else {
            ASSERT_TRUE(w.press("?CANCEL"));
        }
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(60)));
    }
};

TEST_F(ChecksTest, WordsLineIsTheAmountInWordsCutToItsField) {
    EXPECT_EQ(reports::checks::check_words(1234.56), "ONE THOUSAND TWO HUNDRED THIRTY FOUR and 56/100");
    EXPECT_EQ(reports::checks::check_words(777777.77),
              "SEVEN HUNDRED SEVENTY SEVEN THOUSAND SEVEN HUNDRED SEVENTY SEVEN and 77/100");
    const std::string cut = reports::checks::check_words(7777777.77);
    EXPECT_EQ(cut.size(), 80u);
    EXPECT_EQ(cut, std::string("SEVEN MILLION SEVEN HUNDRED SEVENTY SEVEN THOUSAND SEVEN HUNDRED SEVENTY SEVEN a"));
}

TEST_F(ChecksTest, OneCheckPrintsAndOnlyItIsMarked) {
    Capture cap;
    GLO.CHECKNO = 1001;
    PRN_COMPANYCHECK();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].title, "Company Checks");  // the job a clerk sees in the queue
    expect_case("single_check_1001", cap.out.printed[0].pages);
    EXPECT_EQ(marks(), "P---");
    EXPECT_EQ(GLO.CHECKNO, 1001);
}

TEST_F(ChecksTest, APreviewClosedOrAMissingCheckMarksNothing) {
    Capture cap;
    cap.out.preview_answer = 0;
    preview_setting(true);
    GLO.CHECKNO = 1002;
    PRN_COMPANYCHECK();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_EQ(cap.out.previewed.size(), 1u);
    EXPECT_TRUE(cap.out.printed.empty());

    ui->expect_message("NOTE...", rt::Button::Ok);
    preview_setting(false);
    GLO.CHECKNO = 999;
    PRN_COMPANYCHECK();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_EQ(marks(), "----");
}

TEST_F(ChecksTest, TaggedChecksFromTheSecondPositionInCheckOrder) {
    for (int32_t record : {2, 3, 1}) SETTAG_(tags::TagChecks, record);
    Capture cap;
    GLO.TESTDATA = 0;  // set by the reconcile window; the report asks in check mode anyway
    run_tagged(2);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].title, "Multiple Company Checks");
    // Page 1: position 1 empty, then 1001 and 1002; page 2: 1003 at the top. Each check once,
    // although no label run set a copy count.
    expect_case("tagged_from_position_2", cap.out.printed[0].pages);
    EXPECT_EQ(marks(), "PPP-");
    EXPECT_EQ(checks_tagged(), 0);
    EXPECT_EQ(GLO.TESTDATA, 0);
}

TEST_F(ChecksTest, CancelledPromptKeepsTheTagsAndAClosedPreviewMarksNothing) {
    for (int32_t record : {1, 2}) SETTAG_(tags::TagChecks, record);
    Capture cap;
    run_tagged(0);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_TRUE(cap.out.previewed.empty());
    EXPECT_EQ(checks_tagged(), 2);
    EXPECT_EQ(GLO.TESTDATA, data::LabelKind::Check);

    cap.out.preview_answer = 0;
    preview_setting(true);
    run_tagged(1);
    ASSERT_EQ(cap.out.previewed.size(), 1u);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_EQ(marks(), "----");
    // The run used the list up all the same.
    EXPECT_EQ(checks_tagged(), 0);
    EXPECT_EQ(GLO.TESTDATA, 0);
}

}  // namespace
}  // namespace reports_test

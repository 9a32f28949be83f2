// Reconciling tagged entries, and choosing checks to print: the window's purpose comes from how
// it was opened.
#include "tests/tables_bookkeeping/checkbook_fixture.h"

#include <algorithm>

#include "platform/rt/procedures.h"

using namespace bookkeeping_test;

namespace {

// Opens one tagging window for two purposes and checks which entries it offers and what becomes of
// the tagged ones. Opened from the register, it marks the tagged entries reconciled and stays
// open; opened from the Print Checks menu entry, it hands the tagged record numbers to a print
// procedure and closes. Both paths pass their choice through the tag file, which the tests also
// read or fill directly.
class Reconcile : public CheckBookFixture {};

TEST_F(Reconcile, TaggedEntriesOfEveryKindAreReconciledAndTheTotalsStay) {
    add_entry("Check", 1001, 80, "Acme");
    add_entry("Deposit", 0, 250, "Deposit");
    add_entry("Service Charge", 0, 5, "Bank fee");
    add_entry("Check", 1002, 20, "Left alone");
    add_entry("Check", 1003, 20, "Reconciled before");
    // Marks check 1003 straight on file, before the window opens. The fetch loads the whole record
    // by its number, so the update alters nothing but the mark.
    ASSERT_EQ(ACCESS_CHCKBOOK->Open(), abc::Level::Benign);
    CHE.CheckNo = 1003;
    ASSERT_EQ(ACCESS_CHCKBOOK->Fetch(CHE_CheckNo_Key), abc::Level::Benign);
    CHE.Reconciled = "R";
    ASSERT_EQ(ACCESS_CHCKBOOK->Update(), abc::Level::Benign);
    ACCESS_CHCKBOOK->Close();
    ACCESS_TAGFILE_->Open();
    SETTAG_(tags::TagChecks, 999);  // left over from an earlier run
    ACCESS_TAGFILE_->Close();
    const TotalInvRecord before = totals_record(totals::CheckBook);
    GLO.TESTDATA = 1;               // another window's mode byte: not this window's business

    auto w = open_register();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?RECONCILEBUTTON"));
    auto s = ui->wait_window("Select Checks to Reconcile...");
    ASSERT_TRUE(s);
    // The stale tag 999 must be gone by now, or it would count among the entries to reconcile.
    EXPECT_EQ(checks_tagged(), 0);
    ASSERT_EQ(s.rows("?LIST").size(), 4u);  // the reconciled one is not offered
    EXPECT_TRUE(s.disabled("?PRINTBUTTON"));
    // Tagging moves the highlight down one row, so three presses starting at row 1 tag rows 1 to 3
    // and leave the fourth untouched.
    ASSERT_TRUE(s.select_row("?LIST", 1));
    ASSERT_TRUE(s.press("?TAGONE"));
    EXPECT_EQ(s.selected("?LIST"), 2);  // the highlight moves on
    ASSERT_TRUE(s.press("?TAGONE"));
    ASSERT_TRUE(s.press("?TAGONE"));
    EXPECT_EQ(checks_tagged(), 3);
    EXPECT_FALSE(s.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(s.press("?PRINTBUTTON"));
    // The reconciliation report follows and asks for its dates; cancelled, it prints nothing.
    auto dates = ui->wait_window("Select Dates...");
    ASSERT_TRUE(dates);
    ASSERT_TRUE(dates.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(dates));
    // Cancelling the report's dates does not undo the reconciliation: the three entries leave the
    // list, their tags are cleared and one row remains.
    EXPECT_TRUE(s.is_open());
    EXPECT_EQ(checks_tagged(), 0);
    EXPECT_TRUE(s.disabled("?PRINTBUTTON"));
    EXPECT_EQ(s.rows("?LIST").size(), 1u);
    ASSERT_TRUE(s.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(s));

    int reconciled = 0;
    for (const char* p : {"Acme", "Deposit", "Bank fee", "Left alone"}) {
        ChckBookRecord e = entry(p);
        if (rt::CLIP(e.Reconciled) == "R") {
            ++reconciled;
            EXPECT_EQ(e.RecDate, rt::TODAY()) << p;
        }
    }
    // Three of the four carry the mark and today's date. The next check pins the untagged one as
    // Left alone.
    EXPECT_EQ(reconciled, 3);
    EXPECT_EQ(rt::CLIP(entry("Left alone").Reconciled), "");
    const TotalInvRecord after = totals_record(totals::CheckBook);
    // Compared exactly, without a tolerance, because reconciling must not post anything to the
    // check book's totals.
    EXPECT_EQ(std::vector<double>({after.TOTALCOST, after.LABOR, after.TOTALDUE, after.RETAIL, after.GST}),
              std::vector<double>({before.TOTALCOST, before.LABOR, before.TOTALDUE, before.RETAIL, before.GST}));
    // A reconciled entry is only looked at and cannot be voided.
    w.select_row("?LIST", row_of(w, "Acme"));
    EXPECT_EQ(w.text("?CHANGE"), "View");
    EXPECT_TRUE(w.disabled("?VOIDBUTTON"));
}

TEST_F(Reconcile, PrintModeOffersUnprintedNumberedChecksAndHandsOnlyTheChosenOnes) {
    std::vector<int32_t> handed;
    int mode = -1;
    // Takes the place of the tagged check printing: it notes the mode byte and walks the tags
    // until 0 ends the chain, so the test sees what was handed over without printing.
    rt::register_procedure({"PRN:COMPANYCHECKTAGGED", "", "", [&] {
                                mode = GLO.TESTDATA;
                                ACCESS_TAGFILE_->Open();
                                for (int32_t p = FSTTAG_(tags::TagChecks); p; p = NXTTAG_(tags::TagChecks))
                                    handed.push_back(p);
                                ACCESS_TAGFILE_->Close();
                            }});
    add_entry("Check", 1001, 80, "To print");
    add_entry("Check", 1002, 20, "Also to print");
    add_entry("Check", 1003, 30, "Skipped");
    add_entry("Check", 1004, 40, "Printed", 0, "P");
    add_entry("Check", 1005, 50, "Voided", 1);
    add_entry("Deposit", 0, 250, "Deposit");
    // As a clerk starts it: Check Book > Print Checks...
    const rt::ProcedureInfo* entry_point = nullptr;
    // The procedure is looked up by menu and caption, as a user would find it. The pointer comes
    // from find_procedure, so it does not depend on the loop variable living on.
    for (const auto& p : rt::procedures())
        if (p.menu == "Check Book" && p.caption == "Print Checks...") entry_point = rt::find_procedure(p.name);
    ASSERT_TRUE(entry_point);
    rt::START(entry_point->run);
    auto s = ui->wait_window("Select Checks to Print...");
    ASSERT_TRUE(s);
    EXPECT_EQ(s.text("?PRINTBUTTON"), "Print");
    // Of six entries three qualify: the printed check, the voided one and the deposit without a
    // number are left out.
    ASSERT_EQ(s.rows("?LIST").size(), 3u);
    ASSERT_TRUE(s.press("?TAGALL"));
    EXPECT_EQ(checks_tagged(), 3);
    ASSERT_TRUE(s.select_row("?LIST", 3));
    ASSERT_TRUE(s.press("?UNTAGONE"));
    ASSERT_TRUE(s.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_closed(s));
    // The window can close before the print procedure has read the tags, so the test waits until
    // both numbers are in.
    ASSERT_TRUE(ui->wait_for([&] { return handed.size() == 2; }));
    EXPECT_EQ(mode, 8);
    // Tags hold record numbers, not check numbers. The entries were added in this order, so only
    // the handed list needs sorting.
    std::vector<int32_t> expected = {entry("To print").RECORDNO, entry("Also to print").RECORDNO};
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, expected);
}

}  // namespace

// The credit memo browse and the tagged credit memo selection driven through the headless
// presenter: void and delete take back what the memo posted, the totals follow the tab, the
// documents are started by name, and tags of memos and their customers.
#include "tests/tables_credits/credit_fixture.h"

#include <atomic>
#include <cstdio>

#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tables/credits/credit_windows.h"

using namespace credits_test;
using namespace tables::credits;
using namespace postings::credits;
using rt::ui::headless::Driven;

namespace {

class CreditBrowse : public CreditFixture {
protected:
    // A memo filled from a new invoice of the customer and saved.
    int32_t posted_memo(const std::string& customer, double total) {
        const int32_t inv = invoice(customer, {{"S1", 1}});
        const int32_t no = reserve_memo();
        EXPECT_FALSE(return_invoice_lines(no, inv, rt::TODAY()));
        CreditRecord m = memo(no, customer, total, inv);
        EXPECT_FALSE(save_credit_memo(m));
        return no;
    }
    Driven open_browse() {
        rt::START(BRW_CREDITMEMO);
        return ui->wait_window("Credit Memos...");
    }
    void close(Driven& w, const char* button = "?CLOSE") {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    static std::string number(int32_t n) {
        char text[16];
        std::snprintf(text, sizeof text, "%08d", n);
        return text;
    }
    int row_of(Driven& w, int32_t no) {
        auto col = w.column("?LIST", 2);
        for (size_t i = 0; i < col.size(); ++i)
            if (col[i] == number(no)) return int(i) + 1;
        return 0;
    }
};

TEST_F(CreditBrowse, VoidAndDeleteTakeBackWhatTheMemoPosted) {
    const State start = state();
    const int32_t a = posted_memo("C1", 5);
    const State after_a = state();
    const int32_t b = posted_memo("C2", 7);
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(rt::trim(w.text("?TOT:TOTALDUE")), "12.00");
    EXPECT_EQ(rt::trim(w.text("?TOT:TOTALITEMS")), "2");

    // Void b: it stays listed, its effects go.
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, b)));
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    State s = state();
    EXPECT_EQ(s.customers.at("C2").first, 10.5);  // its invoice's total again
    EXPECT_EQ(s.on_hand.at("S1"), after_a.on_hand.at("S1") - 1);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 5, 1e-9);
    EXPECT_EQ(s.totals.at(3).TOTALITEMS, 2);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, b)));
    EXPECT_TRUE(w.disabled("?VOIDBUTTON"));
    EXPECT_TRUE(w.disabled("?COPYBUTTON"));
    EXPECT_EQ(w.rows("?LIST")[size_t(row_of(w, b) - 1)][1].fg, rt::Color::Blue);

    // Delete a: keeping its goods in stock is refused while its invoice's line holds them (that
    // invoice's void would bring them back again); taken back out, it goes.
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, a)));
    EXPECT_FALSE(w.disabled("?VOIDBUTTON"));
    ui->clear_messages();
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("Excuse me...", rt::Button::No);
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() >= 3; }));
    EXPECT_NE(ui->messages()[2].request.text.find("Delete the credit memo with its goods taken back out of stock"),
              std::string::npos)
        << ui->messages()[2].request.text;
    EXPECT_EQ(state(), (State(s)));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, a)));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    s = state();
    EXPECT_EQ(s.memos, 1);
    EXPECT_EQ(s.customers.at("C1").first, 10.5);
    EXPECT_EQ(s.on_hand.at("S1"), start.on_hand.at("S1") - 2);  // a's goods left with it, b's with its void
    EXPECT_TRUE(s.memo_rows.empty());
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 0, 1e-9);
    EXPECT_EQ(s.totals.at(3).TOTALITEMS, 1);
    close(w);
}

TEST_F(CreditBrowse, TabsTotalsAndDocumentsByName) {
    const int32_t a = posted_memo("C1", 5);
    posted_memo("C2", 7);
    StandIn document("PRN:CREDITMEMO"), receipt("PRN:CREDITMEMORECEIPT"), mail("WIN:EMAILCREDITMEMO");
    auto w = open_browse();
    ASSERT_TRUE(w);
    // The company tab lists only memos with a company, with its own totals record.
    ASSERT_TRUE(w.choose_tab("?TAB9"));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(w.headers("?LIST")[1], "Company");
    EXPECT_EQ(rt::trim(w.text("?TOT:TOTALDUE")), "7.00");
    EXPECT_EQ(w.headers("?LIST")[7], "Shipping");
    ASSERT_TRUE(w.choose_tab("?TAB1"));

    ASSERT_TRUE(w.select_row("?LIST", row_of(w, a)));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return document.runs() == 1; }));
    EXPECT_EQ(document.memo(), a);
    // C1 has an address; without the PDF setting the mail window is started.
    ASSERT_TRUE(w.press("?EMAILBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return mail.runs() == 1; }));
    // C2 has none.
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, a) == 1 ? 2 : 1));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?EMAILBUTTON"));
    EXPECT_EQ(mail.runs(), 1);
    EXPECT_EQ(receipt.runs(), 0);
    close(w);
}

TEST_F(CreditBrowse, ACopyTakesTheLinesWithoutMovingGoods) {
    const int32_t a = posted_memo("C1", 5);
    ACCESS_CREDIT->Open();
    CRE = {};
    CRE.CreditMemoNo = a;
    ASSERT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
    CRE.PRINTED = "P";
    ASSERT_EQ(ACCESS_CREDIT->Update(), abc::Level::Benign);
    ACCESS_CREDIT->Close();
    const State before = state();
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    auto f = ui->wait_window("Add a Credit Memo...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.rows("?LIST").size(), 1u);
    const int32_t copy = int32_t(rt::to_number(f.text("?CRE:CREDITMEMONO")));
    EXPECT_NE(copy, a);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    auto lines = memo_lines(copy);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].ADDITEMTOSTOCK, 0);
    EXPECT_EQ(state().on_hand, before.on_hand);
    EXPECT_EQ(rt::CLIP(stored_memo(copy).PRINTED), "");
    EXPECT_EQ(GLO.COPYFLAG, 0);
    close(w);
}

TEST_F(CreditBrowse, TaggedSelectionKeepsTheCustomerTaggedWhileAnyOfItsMemosIs) {
    const int32_t a = posted_memo("C1", 5), b = posted_memo("C1", 6), c = posted_memo("C2", 7);
    rt::START([] { select_credit_memos(data::Startup::TaggedDocuments); });
    auto w = ui->wait_window("Select Credit Memos for Printing...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST")[1], "P");
    for (int row : {1, 2}) {
        ASSERT_TRUE(w.select_row("?LIST", row));
        ASSERT_TRUE(w.press("?TAGONE"));
    }
    EXPECT_EQ(GETTAG_(tags::TagCreditMemos, a), 1);
    EXPECT_EQ(GETTAG_(tags::TagCreditMemos, b), 1);
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 1);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(GETTAG_(tags::TagCreditMemos, a), 0);
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 1);  // b still holds it
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 0);
    ASSERT_TRUE(w.select_row("?LIST", 3));
    ASSERT_TRUE(w.press("?TAGONE"));
    // Cancel gives the selection up: the memo and customer tags go and no mode is left.
    GLO.STARTUP = data::Startup::TaggedDocuments;
    close(w, "?CANCEL");
    EXPECT_EQ(GETTAG_(tags::TagCreditMemos, c), 0);
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosCustomers), 0);
    EXPECT_EQ(GLO.STARTUP, 0);

    // The e-mail run lists only memos of customers with an address, and Print starts the run.
    StandIn run("WIN:EMAILCREDITMEMOTAGGED");
    rt::START([] { select_credit_memos(data::Startup::EmailCreditMemos); });
    w = ui->wait_window("Select Credit Memos to Email...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PRINTBUTTON"), "Email");
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{number(a), number(b)}));
    close(w, "?PRINTBUTTON");
    ASSERT_TRUE(ui->wait_for([&] { return run.runs() == 1; }));
}

}  // namespace

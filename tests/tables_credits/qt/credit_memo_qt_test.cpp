// A credit memo through the Qt presenter (offscreen): filled from an invoice and saved in the
// form, changed, a second one given up, then voided in the browse; stock, serial number, ledger and balance read back after each.
#include "tests/qtui/support.h"
#include "tests/tables_credits/credit_fixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/globals/globals.h"
#include "tables/credits/credit_windows.h"

using namespace qtui_test;
using namespace credits_test;

namespace {

// Selecting all first makes the typed keys replace whatever the field held. The closing Tab takes
// the focus off the field, which is how the form gets to act on the entry, such as asking about
// the invoice's lines.
void type(qtui::WindowView* v, const std::string& name, const QString& text) {
    auto* e = child<QLineEdit>(v, name);
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

// Waits until the button is enabled, because Qt drops a click on a disabled one and the test would
// then stall on its next wait.
void click(qtui::WindowView* v, const std::string& name) {
    auto* b = child<QPushButton>(v, name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(wait_for([&] { return b->isEnabled(); })) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// A wrong text is recorded but the box is still answered, so a changed message doesn't leave the
// modal box open under the rest of the test.
void answer(const std::string& text, QMessageBox::StandardButton button) {
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr) << text;
    EXPECT_EQ(box->text().toStdString(), text);
    QTest::mouseClick(box->button(button), Qt::LeftButton);
}

class CreditMemoQt : public CreditFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        CreditFixture::SetUp();
        presenter();
    }
    void TearDown() override {
        // Windows are closed first because a procedure started on its own thread ends only when
        // its window does. The fixture is taken down once none is running.
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        CreditFixture::TearDown();
    }
};

TEST_F(CreditMemoQt, FilledSavedChangedGivenUpAndVoided) {
    const int32_t inv = invoice("C1", {{"S1", 2}, {"SER", 1, "A1"}});  // 31.50 owed
    // The sale before any memo: voiding the memo at the end must bring A1 and the invoice back to
    // exactly this.
    const State sold = state();
    // The form runs on a thread of its own, leaving this one free to type and click in it.
    rt::START([] {
        GLO.NEWCREDITMEMO = 1;
        UPD_CREDITMEMO();
    });
    qtui::WindowView* form = wait_view("Add a Credit Memo...");
    ASSERT_NE(form, nullptr);
    type(form, "?CRE:INVOICENO", QString::number(inv));
    answer("Do you wish to use entire PO/Invoice Data?", QMessageBox::Yes);
    QTableView* lines = form->table("?LIST");
    ASSERT_NE(lines, nullptr);
    // One row for each invoice line, not each unit: S1 with quantity 2 and SER with A1.
    ASSERT_TRUE(wait_for([&] { return lines->model()->rowCount() == 2; }));
    click(form, "?OK");
    // No thread left running means the form's procedure has returned, so the state read next
    // includes its save.
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    State s = state();
    EXPECT_EQ(s.on_hand.at("S1"), 5);
    EXPECT_EQ(s.serials.at("A1"), std::make_pair(1, 0));
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 31.5);  // the lines with their tax
    EXPECT_NEAR(s.customers.at("C1").first, 0, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);

    // Changed: shipping credited as well, only the difference posted.
    const int32_t no = GLO.CREDITMEMONO;
    // The memo's record is fetched by its number before the form opens, as the form changes the
    // record already in CRE.
    rt::START([no] {
        ACCESS_CREDIT->Open();
        CRE = {};
        CRE.CreditMemoNo = no;
        ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key);
        GLOBALREQUEST = 2;
        UPD_CREDITMEMO();
        ACCESS_CREDIT->Close();
    });
    form = wait_view("Change a Credit Memo...");
    ASSERT_NE(form, nullptr);
    type(form, "?CRE:SHIPPING", "5");
    click(form, "?OK");
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    s = state();
    ASSERT_EQ(s.memo_rows.size(), 1u);
    // 31.50 for the lines plus 5 shipping, which carries no tax here.
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 36.5);
    // The balance stood at 0, so posting the difference gives -5; posting the whole memo again
    // would give -36.50.
    EXPECT_NEAR(s.customers.at("C1").first, -5, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);
    EXPECT_EQ(s.on_hand.at("S1"), 5);

    // A memo filled from another invoice and given up takes its goods out again.
    const int32_t second = invoice("C1", {{"S1", 1}, {"SER", 1, "B2"}});
    // Taken after the second sale but before its memo, so that cancelling can be compared with it
    // whole.
    s = state();
    rt::START([] {
        GLO.NEWCREDITMEMO = 1;
        UPD_CREDITMEMO();
    });
    form = wait_view("Add a Credit Memo...");
    ASSERT_NE(form, nullptr);
    type(form, "?CRE:INVOICENO", QString::number(second));
    answer("Do you wish to use entire PO/Invoice Data?", QMessageBox::Yes);
    lines = form->table("?LIST");
    ASSERT_TRUE(wait_for([&] { return lines->model()->rowCount() == 2; }));
    // The goods are back in stock as soon as the lines are filled in, before OK: S1 goes from 4 to
    // 5. Cancel therefore has to undo postings already made.
    EXPECT_EQ(state().on_hand.at("S1"), 5);
    EXPECT_EQ(state().serials.at("B2"), std::make_pair(1, 0));
    click(form, "?CANCEL");
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    EXPECT_EQ(state(), s);

    const State before_void = state();
    rt::START(BRW_CREDITMEMO);
    qtui::WindowView* browse = wait_view("Credit Memos...");
    ASSERT_NE(browse, nullptr);
    browse->frame()->resize(1400, 800);
    QTableView* list = browse->table("?LIST");
    ASSERT_NE(list, nullptr);
    // Only the first memo is listed; the one given up left no row.
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 1; }));
    list->setFocus();
    list->selectRow(0);
    auto* void_button = child<QPushButton>(browse, "?VOIDBUTTON");
    ASSERT_NE(void_button, nullptr);
    ASSERT_TRUE(wait_for([&] { return void_button->isEnabled(); }));
    QTest::mouseClick(void_button, Qt::LeftButton);
    answer("Do you wish to Void this Credit Memo?", QMessageBox::Yes);
    // The browse stays open after a void, so there is no thread's end to wait for. The button
    // going disabled shows that the void has gone through.
    EXPECT_TRUE(wait_for([&] { return !void_button->isEnabled(); }));
    s = state();
    // The second invoice still holds one S1, so the void takes stock from 4 to 2.
    EXPECT_EQ(s.on_hand.at("S1"), before_void.on_hand.at("S1") - 2);
    EXPECT_EQ(s.serials.at("A1"), sold.serials.at("A1"));
    EXPECT_EQ(s.invoices.at(inv), sold.invoices.at(inv));
    // The full 36.50 is owed again, the shipping added by the later change included.
    EXPECT_NEAR(s.customers.at("C1").first, before_void.customers.at("C1").first + 36.5, 1e-9);
    EXPECT_TRUE(s.memo_rows.empty());
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 0, 1e-9);
}

}  // namespace

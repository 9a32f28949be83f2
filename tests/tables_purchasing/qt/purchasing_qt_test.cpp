// The purchase order windows shown by the Qt presenter (offscreen) over a real data folder: an
// order received and paid through the browse, then deleted, with the files checked each step.
#include "tests/qtui/support.h"
#include "tests/tables_purchasing/purchasing_fixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "tables/purchasing/windows.h"

using namespace qtui_test;

namespace purchasing_test {
namespace {

// Runs the windows on their own threads against the fixture's data folder, so a test drives them
// as a user would and polls with wait_for until the files or lists show the result.
class PurchasingQt : public PurchasingFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        PurchasingFixture::SetUp();
        presenter();
    }
    // The order matters: windows are closed first so their threads can finish, and the base
    // fixture is torn down only after the wait for the running-thread count to reach zero, as a
    // live window may still be using the data files.
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        PurchasingFixture::TearDown();
    }
    // Selecting everything first makes the typed text replace what the field held, and Tab then
    // moves the focus on, so the entry is completed as it is for a user. A failed ASSERT leaves
    // only this helper, not the test that called it.
    static void type(qtui::WindowView* v, const std::string& name, const QString& text) {
        auto* e = child<QLineEdit>(v, name);
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // Qt ignores mouse clicks on a disabled button, so the click waits until the window has
    // enabled it.
    static void click(qtui::WindowView* v, const char* name) {
        auto* b = child<QPushButton>(v, name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(wait_for([&] { return b->isEnabled(); })) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(PurchasingQt, OrderReceivedPaidAndDeletedThroughTheBrowse) {
    // The line needs the number of a stored order, so the order is saved empty first, then saved
    // again with the line's total, 5 x 2 = 10.
    PurOrderRecord o = new_order(0);
    add_line(o, "BOLT", 5, 2);
    o.COST = o.TOTALDUE = o.TOTALDISCOUNT = 10;
    ASSERT_FALSE(pur::save_order(o));

    rt::START(BRW_PURCHASEORDER);
    qtui::WindowView* v = wait_view("Purchase Orders...");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(1400, 800);
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 1; }));
    list->setFocus();
    list->selectRow(0);

    // Received: all five bolts tagged and posted.
    click(v, "?RECEIVEDBUTTON");
    char caption[80];
    // The caption carries the order number padded to eight digits, so order 1 is looked up as
    // 00000001.
    std::snprintf(caption, sizeof caption, "Select Purchase Order Stock Items Received for PO #: %08d", int(o.POrderNo));
    qtui::WindowView* r = wait_view(caption);
    ASSERT_NE(r, nullptr);
    QTableView* rows = r->table("?LIST");
    ASSERT_TRUE(wait_for([&] { return rows->model()->rowCount() == 1; }));
    rows->setFocus();
    rows->selectRow(0);
    click(r, "?TAGONE");
    click(r, "?PRINTBUTTON");
    // The fixture put 10 bolts on hand, and the 5 received make 15.
    ASSERT_TRUE(wait_for([&] { return item("BOLT").AmountInStock == 15; }));
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    click(r, "?CANCEL");
    ASSERT_TRUE(wait_for([&] { return order(o.POrderNo).DateRecveived != 0; }));

    // Paid in full through the payment list and form.
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 1; }));
    list->setFocus();
    list->selectRow(0);
    click(v, "?PAYMENTBUTTON");
    std::snprintf(caption, sizeof caption, "Browsing Purchase Order Payment History for PO #: %08d", int(o.POrderNo));
    qtui::WindowView* h = wait_view(caption);
    ASSERT_NE(h, nullptr);
    click(h, "?INSERT");
    qtui::WindowView* f = wait_view("Add Finance Information...");
    ASSERT_NE(f, nullptr);
    // Nothing is typed into the form: the amount it offers must already settle the whole 10 owed.
    click(f, "?OK");
    ASSERT_TRUE(wait_for([&] { return order(o.POrderNo).AmountOwed == 0; }));
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountPaid, 10);
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(total(17).TOTALCOST, 10);
    click(h, "?CLOSE");

    // Deleted: a received order goes without the back-order question, its stock stays.
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 1; }));
    list->setFocus();
    list->selectRow(0);
    click(v, "?DELETE");
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 0; }));
    PurOrderRecord gone;
    EXPECT_FALSE(find_order(o.POrderNo, gone));
    // The order's received-stock and ledger rows must go with it, while the 15 bolts stay on hand.
    EXPECT_TRUE(receipts(o.POrderNo).empty());
    EXPECT_TRUE(ledger(o.POrderNo).empty());
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 15);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 0);
}

TEST_F(PurchasingQt, OrderEnteredWithALineAndSaved) {
    // The globals are set on the started thread, right before the form is called there.
    rt::START([] {
        GLO.NEWPURCHASEORDER = 1;
        GLO.VENDORACCOUNTNO = "AC-1";
        UPD_PURCHASEORDER();
    });
    qtui::WindowView* f = wait_view("Add a Purchase Order...");
    ASSERT_NE(f, nullptr);
    click(f, "?INSERT");
    qtui::WindowView* line = wait_view("Add Items to Purchase Order...");
    ASSERT_NE(line, nullptr);
    type(line, "?PUD:STOCKNO", "BOLT");
    type(line, "?PUD:QUANTITY", "6");
    click(line, "?OK");
    // OK stores the line but leaves the line form open, so Cancel is needed to get back to the
    // order.
    click(line, "?CANCEL");
    ASSERT_TRUE(wait_for([&] { return wait_view("Add a Purchase Order...") == f; }));
    click(f, "?OK");
    // Once no thread is running the form's save has ended, and the files can be read without
    // polling.
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    ASSERT_EQ(all(data::FileId::PURORDER, PUR).size(), 1u);
    const PurOrderRecord o = all(data::FileId::PURORDER, PUR)[0];
    EXPECT_DOUBLE_EQ(o.TOTALDUE, 12);  // six bolts at their cost of 2.00
    EXPECT_EQ(pur::order_lines(o.POrderNo).size(), 1u);
    // The six bolts are on order but not received, so they count here and not in the stock on
    // hand.
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 6);
    EXPECT_DOUBLE_EQ(vendor_balance(), 12);
    EXPECT_EQ(ledger(o.POrderNo).size(), 1u);
}

}  // namespace
}  // namespace purchasing_test

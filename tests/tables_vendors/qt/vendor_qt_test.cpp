// A vendor added and paid through the Qt presenter (offscreen), the files checked after each step.
#include "tests/qtui/support.h"
#include "tests/tables_vendors/vendor_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "platform/rt/thread.h"
#include "tables/vendors/vendors.h"

using namespace qtui_test;
using namespace std::chrono_literals;

namespace {

// Drives the vendor windows through real Qt widgets while their procedures run on rt threads. Each
// step starts a procedure or clicks a button, finds the resulting view by its title, and then
// polls with wait_for, because the work finishes on another thread. The fixture reads the outcome
// back from the files, so widgets and stored records are both checked. Windows must be closed and
// the threads gone before the fixture is torn down.
class VendorQt : public vendors_test::VendorFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        VendorFixture::SetUp();
        presenter();
    }
    void TearDown() override {
        presenter().close_all();
        // EXPECT, not ASSERT: the base teardown below must run even when a thread fails to end in
        // time.
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        VendorFixture::TearDown();
    }
    // Typed as a person types, leaving the entry with Tab.
    void type(qtui::WindowView* v, const std::string& name, const std::string& text) {
        auto* e = child<QLineEdit>(v, name);
        ASSERT_NE(e, nullptr) << name;
        ASSERT_TRUE(wait_for([&] { return e->isEnabled() && e->isVisible(); }, 20s)) << name;
        e->setFocus();
        // Selected first so the typed text replaces a default, such as an order number already
        // filled in.
        e->selectAll();
        QTest::keyClicks(e, QString::fromStdString(text));
        QTest::keyClick(e, Qt::Key_Tab);
    }
    void click(qtui::WindowView* v, const std::string& name) {
        auto* b = child<QPushButton>(v, name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(wait_for([&] { return b->isEnabled(); }, 20s)) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(VendorQt, VendorAddedThenPaid) {
    rt::START(BRW_VENDOR);
    qtui::WindowView* v = wait_view("Vendors...");
    ASSERT_NE(v, nullptr);
    click(v, "?INSERT");
    qtui::WindowView* f = wait_view("Add New Vendor...");
    ASSERT_NE(f, nullptr);
    type(f, "?VEN:VENDOR", "Acme Supply");
    type(f, "?VEN:ACCOUNTNO", "AC-1");
    type(f, "?VEN:LNAME", "Smith");
    click(f, "?OK");
    auto* cancel = child<QPushButton>(f, "?CANCEL");
    ASSERT_NE(cancel, nullptr);
    // The form stays open after OK; its Cancel button turning to "&Close" is the sign that the
    // save went through.
    ASSERT_TRUE(wait_for([&] { return cancel->text() == "&Close"; }, 20s)) << cancel->text().toStdString();
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return count(ACCESS_VENDOR) == 1; }));
    // No first name was typed, so the contact is the last name alone, without a comma.
    EXPECT_EQ(vendor("Acme Supply").VendorPOC, "Smith");
    EXPECT_TRUE(wait_for([&] { return total(totals::VendorCount).TOTALITEMS == 1; }));
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 1; }));
    presenter().close_all();
    // The vendor procedures must have ended before the test itself writes to the files through
    // add_order.
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));

    // The vendor owes an order of 80.00; a payment of 30.00 without an order.
    add_order(3, "Acme Supply", 80, 0);
    const double expenses_before = expense_total();

    // The browse takes no argument: its vendor is the current VEN record, fetched on the same
    // thread just before the call.
    rt::START([] {
        ACCESS_VENDOR->Open();
        VEN.Vendor = "Acme Supply";
        ACCESS_VENDOR->Fetch(VEN_Vendor_Key);
        BRW_VENDORFINANCEHISTORY();
        ACCESS_VENDOR->Close();
    });
    qtui::WindowView* h = wait_view("Browsing Finance History of Acme Supply");
    ASSERT_NE(h, nullptr);
    auto* shown = child<QLabel>(h, "?BALANCE");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(wait_for([&] { return shown->text().trimmed() == "80.00"; })) << shown->text().toStdString();
    click(h, "?INSERT");
    qtui::WindowView* p = wait_view("Add Finance Information...");
    ASSERT_NE(p, nullptr);
    type(p, "?VEF:PORDERNO", "0");
    type(p, "?VEF:AMOUNTPAID", "30.00");
    click(p, "?OK");
    // The order's own row and the payment.
    ASSERT_TRUE(wait_for([&] { return rows().size() == 2; }));
    EXPECT_TRUE(wait_for([&] { return balance("Acme Supply") == 50; }));
    // The business-expense box was left unticked, so the 30.00 is posted there too, as one record.
    EXPECT_EQ(expense_total(), expenses_before + 30);
    EXPECT_EQ(expenses().size(), 1u);
    EXPECT_TRUE(wait_for([&] { return shown->text().trimmed() == "50.00"; })) << shown->text().toStdString();
    click(h, "?CLOSE");
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    // Read again because closing the list can rewrite the balance from the rows: 80 - 30 is still
    // 50.
    EXPECT_EQ(balance("Acme Supply"), 50);
}

}  // namespace

// The customer browse and form shown by the Qt presenter over a real data folder.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "platform/rt/procedures.h"
#include "tables/customers/customers.h"

using namespace qtui_test;

namespace {

// Drives the customer browse and form through real Qt widgets, with QTest clicking and typing
// while the procedures run on threads started by rt::START. The fixture switches the headless
// interface off and stores forty customers before each test; afterwards it closes the windows and
// waits for the procedure threads to end. As the windows answer from other threads, the tests poll
// with wait_view and wait_for before they rely on a window, a row or a field.
class CustomerQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        std::vector<tables_test::Customer> list;
        for (int i = 1; i <= 40; ++i) {
            char no[16];
            // Padding to four digits makes text order the same as numeric order: 1 gives C0001 and
            // 40 gives C0040, so C0001 is the first row by number. Adding 100 does the same for
            // the names, Name101 to Name140.
            std::snprintf(no, sizeof no, "C%04d", i);
            list.push_back({no, "Name" + std::to_string(100 + i), "First", "Company " + std::to_string(i), i * 1.5});
        }
        add_customers(list);
    }
    void TearDown() override {
        // Closing the windows lets their procedures return. The base fixture is torn down only
        // after the wait, so that no procedure is still using its data.
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }
};

TEST_F(CustomerQt, BrowseAndFormShowTheCustomers) {
    ASSERT_EQ(ACCESS_REFERER->Open(), abc::Level::Benign);
    REF = {};
    REF.SHORTNAME = "WEB";
    REF.FULLNAME = "Web site";
    ASSERT_EQ(ACCESS_REFERER->Insert(), abc::Level::Benign);
    ACCESS_REFERER->Close();
    rt::START(BRW_CUSTOMER);
    qtui::WindowView* v = wait_view("Customers...");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(900, 600);
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    auto* model = list->model();
    auto cell = [&](int row, int col) { return model->index(row, col).data().toString().trimmed(); };
    ASSERT_TRUE(wait_for([&] { return model->rowCount() > 5 && cell(0, 0) == "C0001"; }));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Customer");
    EXPECT_EQ(cell(1, 1), "Name102, First");
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        v->frame()->grab().save(QString(dir) + "/customer_browse.png");

    list->setFocus();
    // Rows count from 0 here, so row 2 is the third customer, C0003, and the form must come up
    // with Name103.
    list->selectRow(2);
    auto* change = child<QPushButton>(v, "?CHANGE");
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(wait_for([&] { return change->isEnabled(); }));
    QTest::mouseClick(change, Qt::LeftButton);
    qtui::WindowView* f = wait_view("Change Customers Information...");
    ASSERT_NE(f, nullptr);
    auto* last = child<QLineEdit>(f, "?CUS:LNAME");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(wait_for([&] { return last->text().trimmed() == "Name103"; })) << last->text().toStdString();
    // The referer drops down with its name and full name.
    auto* referer = child<QComboBox>(f, "?CUS:SHORTNAME");
    ASSERT_NE(referer, nullptr);
    ASSERT_TRUE(wait_for([&] { return referer->count() == 1 && referer->model()->columnCount() == 2; }));
    EXPECT_EQ(referer->itemText(0), "WEB");
    EXPECT_EQ(referer->model()->index(0, 1).data().toString(), "Web site");
    EXPECT_EQ(referer->model()->headerData(1, Qt::Horizontal).toString(), "Full Name");
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        f->frame()->grab().save(QString(dir) + "/customer_form.png");
    QTest::mouseClick(child<QPushButton>(f, "?CANCEL"), Qt::LeftButton);
    EXPECT_TRUE(wait_for([&] { return list->isEnabled(); }));
}

// The number suggested from the name is replaced by what the clerk types after clicking into
// it (not mixed with it), and typing stops at the field's ten characters.
TEST_F(CustomerQt, ATypedNumberReplacesTheSuggestedOne) {
    rt::START([] {
        ACCESS_CUSTOMER->Open();
        GLOBALREQUEST = abc::Request::Insert;
        UPD_CUSTOMER();
        ACCESS_CUSTOMER->Close();
    });
    qtui::WindowView* f = wait_view("Add a New Customer...");
    ASSERT_NE(f, nullptr);
    auto* last = child<QLineEdit>(f, "?CUS:LNAME");
    auto* no = child<QLineEdit>(f, "?CUS:CUSTOMERNO");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(no, nullptr);
    f->frame()->activateWindow();
    last->setFocus();
    QTest::keyClicks(last, "Baker");
    QTest::keyClick(last, Qt::Key_Tab);
    // The suggestion is the first letter of the name followed by the zero-padded record number, so
    // Baker gives a text starting with B0.
    ASSERT_TRUE(wait_for([&] { return no->text().startsWith("B0"); })) << no->text().toStdString();
    QTest::mouseClick(no, Qt::LeftButton, {}, QPoint(no->width() / 2, no->height() / 2));
    ASSERT_TRUE(wait_for([&] { return no->hasSelectedText(); }));
    QTest::keyClicks(no, "C001");
    EXPECT_EQ(no->text().toStdString(), "C001");
    // C001 already takes four of the ten places, so 234567 still fits and 890 is dropped.
    QTest::keyClicks(no, "234567890");
    EXPECT_EQ(no->text().toStdString(), "C001234567");
    QTest::keyClick(no, Qt::Key_Tab);
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return no->hasFocus(); }));
    EXPECT_FALSE(no->hasSelectedText());  // the clerk's own number is edited in place
    QTest::mouseClick(child<QPushButton>(f, "?OK"), Qt::LeftButton);
    // The form saves on its own thread, so the file is asked again until the record turns up. The
    // key value is set anew before each TryFetch, and a miss just means another round.
    ASSERT_TRUE(wait_for([] {
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = "C001234567";
        const bool found = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == abc::Level::Benign;
        ACCESS_CUSTOMER->Close();
        return found;
    }));
    // After a save the form stays open for the next customer, so Cancel is what ends it and lets
    // its thread finish.
    QTest::mouseClick(child<QPushButton>(f, "?CANCEL"), Qt::LeftButton);
}

}  // namespace

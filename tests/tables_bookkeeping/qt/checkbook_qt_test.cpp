// The check register shown by the Qt presenter over a real data folder: its rows, its totals,
// a voided entry in blue, and an entry added through the form.
#include "checking/check.h"
#include "tests/qtui/support.h"
#include "tests/tables_bookkeeping/checkbook_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace qtui_test;
using namespace std::chrono_literals;

namespace {

// Drives the check register through real Qt widgets over entries posted to a data folder, then
// adds a check through the form and looks at the balance again. The fixture turns the headless
// presenter off and brings up the Qt one after the base setup. Windows run on threads begun with
// rt::START, so results that arrive later are polled with wait_for instead of being read once.
// Teardown closes the windows and waits for those threads to end before the base class tears down.
class CheckBookQt : public bookkeeping_test::CheckBookFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        CheckBookFixture::SetUp();
        presenter();
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        CheckBookFixture::TearDown();
    }
};

TEST_F(CheckBookQt, RegisterShowsTheEntriesAndTheirTotals) {
    add_entry("Initial Balance", 0, 1000, "Initial Balance");
    add_entry("Check", 1001, 80, "Acme Paper");
    add_entry("Deposit", 0, 250, "Deposit");
    add_entry("Check", 1002, 45.5, "Voided supplier", 1);
    for (int i = 0; i < 6; ++i) add_entry("Debit Card", 0, 10 + i, "Shop " + std::to_string(i));
    // Record 18 as the entries' postings left it.
    ASSERT_EQ(checking::describe(checking::check_folder("data")), "");

    rt::START(BRW_CHECKBOOK);
    qtui::WindowView* v = wait_view("Check Book...");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(1000, 640);
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    auto* model = list->model();
    auto cell = [&](int row, int col) { return model->index(row, col).data().toString().trimmed(); };
    // Four single entries and six debit cards make ten rows; the cells are read only once all of
    // them have arrived.
    ASSERT_TRUE(wait_for([&] { return model->rowCount() == 10; }, 20s));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Entry");
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Check #");
    // Rows are found by payee, so the test does not depend on the list's sort order; -1 means not
    // found.
    int acme = -1, voided = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (cell(r, 6) == "Acme Paper") acme = r;
        if (cell(r, 6) == "Voided supplier") voided = r;
    }
    ASSERT_GE(acme, 0);
    EXPECT_EQ(cell(acme, 4), "0000001001");
    EXPECT_EQ(cell(acme, 7), "80.00");
    ASSERT_GE(voided, 0);
    EXPECT_EQ(model->index(voided, 6).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    auto* balance = child<QLabel>(v, "?TOT:TOTALCOST");
    ASSERT_NE(balance, nullptr);
    // 1000 - 80 + 250 - 75 for the six debit cards (10 to 15) gives 1,095.00. The voided 45.50 is
    // left out.
    EXPECT_TRUE(wait_for([&] { return balance->text().trimmed() == "1,095.00"; }, 20s)) << balance->text().toStdString();
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        v->frame()->grab().save(QString(dir) + "/checkbook_register.png");

    // A check added through the form moves the balance the window shows.
    auto* add = child<QPushButton>(v, "?INSERT");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    qtui::WindowView* f = wait_view("Add Check...");
    ASSERT_NE(f, nullptr);
    auto* kind = child<QComboBox>(f, "?CHE:DISPLAYITEM:2");
    ASSERT_NE(kind, nullptr);
    int check = kind->findText("Check");
    ASSERT_GE(check, 0);
    kind->setCurrentIndex(check);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to let the form react to the new kind.
    emit kind->activated(check);
    // Typed as a person types, leaving each entry with Tab.
    for (auto [name, text] : {std::pair{"?CHE:CHECKNO", "1003"}, {"?CHE:AMOUNT", "30.00"}, {"?CHE:PAIDTO", "Stationer"}}) {
        auto* e = child<QLineEdit>(f, name);
        ASSERT_NE(e, nullptr) << name;
        ASSERT_TRUE(wait_for([&] { return e->isEnabled(); }, 20s)) << name;
        e->setFocus();
        // Selecting the old text first makes the typed keys replace it instead of joining it.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        f->frame()->grab().save(QString(dir) + "/checkbook_form.png");
    QTest::mouseClick(child<QPushButton>(f, "?OK"), Qt::LeftButton);
    auto* cancel = child<QPushButton>(f, "?CANCEL");
    // The caption turns to Close once the save is done, so waiting for it keeps the next click
    // from cancelling the check.
    ASSERT_TRUE(wait_for([&] { return cancel->text() == "Close"; }, 20s));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The new check takes 30 off: 1,095.00 - 30.00.
    EXPECT_TRUE(wait_for([&] { return balance->text().trimmed() == "1,065.00"; }, 20s)) << balance->text().toStdString();
    expect_totals_match("added under Qt");
}

}  // namespace

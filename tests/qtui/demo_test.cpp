// The demonstration window and browse shown by the Qt presenter and worked with the mouse and
// keyboard, as a person would.
#include "tests/qtui/support.h"

#include "platform/demo/demo.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <filesystem>

using namespace qtui_test;

namespace {

QString label_text(qtui::WindowView* v, const std::string& name) {
    auto* l = child<QLabel>(v, name);
    return l ? l->text() : QString();
}

// Types into an entry and leaves it, as a person tabbing on would. Only once its window is
// active: before that the tab moves no focus, so the entry is never left and never accepted.
void type(qtui::WindowView* v, const std::string& name, const QString& text) {
    auto* e = child<QLineEdit>(v, name);
    ASSERT_NE(e, nullptr) << name;
    ASSERT_TRUE(QTest::qWaitForWindowActive(e->window())) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

class DemoQt : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder per test: tests of this program may run side by side in one scratch folder.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(name);
        demo::set_path(name + "/Demo.tps");
        rt::wait_thread(rt::START([] { demo::make_sample(40); }), std::chrono::seconds(20));
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    }
    static int open(const char* name) {
        const rt::ProcedureInfo* p = rt::find_procedure(name);
        EXPECT_NE(p, nullptr) << name;
        return p ? rt::START(p->run) : 0;
    }
};

}  // namespace

TEST_F(DemoQt, EveryControlWindowWorksThroughWidgets) {
    int t = open("WIN:DEMO");
    qtui::WindowView* v = wait_view("Every Control");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(label_text(v, "?TOTAL"), "Total: 3,703.50");
    type(v, "?PRICE", "10");
    auto* qty = child<QDoubleSpinBox>(v, "?QTY");
    ASSERT_NE(qty, nullptr);
    qty->setValue(5);
    EXPECT_TRUE(wait_for([&] { return label_text(v, "?TOTAL") == "Total: 50.00"; }));
    EXPECT_TRUE(wait_for([&] { return child<QLineEdit>(v, "?PRICE")->text() == "10.00"; }));  // shown in its picture

    auto* tabs = child<QTabWidget>(v, "?SHEET");
    tabs->setCurrentIndex(1);
    child<QRadioButton>(v, "?KIND:TRADE")->click();
    auto* pay = child<QComboBox>(v, "?PAYMENT");
    pay->setCurrentIndex(2);
    emit pay->activated(2);
    EXPECT_TRUE(wait_for([&] { return pay->currentText() == "Card"; }));
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(wait_for([&] { return list->model()->rowCount() == 2; }));
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Pears");
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    tabs->setCurrentIndex(2);
    auto* progress = child<QProgressBar>(v, "?PROGRESS");
    EXPECT_TRUE(wait_for([&] { return progress->value() > 0; }));  // the window's timer drives it
    QWidget* region = v->widget("?REGION");
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(wait_for([&] { return region->isVisible(); }));
    QTest::mouseClick(region, Qt::LeftButton);
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(wait_for([&] { return label_text(v, "?TOTAL") == "Region clicked"; }));

    child<QPushButton>(v, "?ASK")->click();
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Do you like this window?\nIt has every control.");
    box->button(QMessageBox::Yes)->click();
    EXPECT_TRUE(wait_for([&] { return child<QPushButton>(v, "?ASK")->text() == "&Ask again"; }));

    v->content()->findChild<QAction*>("?EXITITEM")->trigger();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

TEST_F(DemoQt, BrowseSortsByTabPagesAndOpensItsFormModalToItsThread) {
    int t = open("BRW:DEMO");
    qtui::WindowView* v = wait_view("Demonstration Browse");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(700, 480);
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    auto* model = list->model();
    auto cell = [&](int row, int col) { return model->index(row, col).data().toString().trimmed(); };
    ASSERT_TRUE(wait_for([&] { return model->rowCount() > 5 && cell(0, 0) == "C000001"; }));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Code");
    int rows = 0;
    ASSERT_TRUE(wait_for([&] {
        rows = model->rowCount();
        return rows * list->verticalHeader()->defaultSectionSize() <= list->viewport()->height() &&
               (rows + 1) * list->verticalHeader()->defaultSectionSize() > list->viewport()->height();
    }));

    // Paging goes through the file, a page at a time.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_PageDown);
    QString second = QString("C%1").arg(rows + 1, 6, 10, QChar('0'));
    EXPECT_TRUE(wait_for([&] { return cell(0, 0) == second; })) << cell(0, 0).toStdString();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_TRUE(wait_for([&] { return cell(0, 0) == "C000001"; }));

    // The second tab sorts by name, its columns first, keeping the highlighted record.
    child<QTabWidget>(v, "?CURRENTTAB")->setCurrentIndex(1);
    EXPECT_TRUE(wait_for([&] { return model->headerData(0, Qt::Horizontal).toString() == "Name"; }));
    EXPECT_TRUE(wait_for([&] { return cell(0, 0) == "Hughes 1" && cell(0, 1) == "C000001"; }));
    EXPECT_LT(cell(0, 0).toUpper(), cell(1, 0).toUpper());
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_TRUE(wait_for([&] { return cell(0, 0).startsWith("Abbott"); })) << cell(0, 0).toStdString();

    // A search typed on the tab moves to the first match.
    auto* search = child<QLineEdit>(v, "?SNAME");
    search->setFocus();
    QTest::keyClicks(search, "MOO");
    QTest::keyClick(search, Qt::Key_Tab);
    EXPECT_TRUE(wait_for([&] {
        auto sel = list->selectionModel()->selectedRows();
        return !sel.isEmpty() && sel[0].data().toString().startsWith("Moore");
    }));

    // A right click on a row chooses it and offers the update actions there.
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_TRUE(wait_for([&] { return cell(0, 0).startsWith("Abbott"); }));
    QRect third = list->visualRect(model->index(2, 0));
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, third.center());
    QMenu* menu = nullptr;
    ASSERT_TRUE(wait_for([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
        return menu != nullptr;
    }));
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items.mid(0, 3), (QStringList{"&Insert", "&Change", "&Delete"}));
    EXPECT_TRUE(wait_for([&] {
        auto sel = list->selectionModel()->selectedRows();
        return !sel.isEmpty() && sel[0].row() == 2;
    }));
    menu->hide();  // dismissed: nothing happens, the browse goes on
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_TRUE(wait_for([&] { return !cell(0, 0).startsWith("Abbott"); }));

    // Add opens the form on the browse's thread, above it; the browse waits.
    child<QPushButton>(v, "?INSERT")->click();
    qtui::WindowView* form = wait_view("Add a Demonstration Record");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->thread(), t);
    EXPECT_FALSE(v->content()->isEnabled());
    type(form, "?DEM:CODE", "zz1");
    EXPECT_TRUE(wait_for([&] { return child<QLineEdit>(form, "?DEM:CODE")->text() == "ZZ1"; }));  // upper case
    type(form, "?DEM:NAME", "Zeta");
    child<QPushButton>(form, "?OK")->click();
    EXPECT_TRUE(wait_for([&] { return presenter().find("Add a Demonstration Record") == nullptr; }));
    EXPECT_TRUE(wait_for([&] { return v->content()->isEnabled(); }));
    EXPECT_TRUE(wait_for([&] {
        auto sel = list->selectionModel()->selectedRows();
        return !sel.isEmpty() && sel[0].data().toString().trimmed() == "Zeta";
    }));
    child<QPushButton>(v, "?CLOSE")->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

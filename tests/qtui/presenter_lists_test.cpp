// Lists on the Qt presenter: the page shown and paged through, columns as wide as their
// pictures, the list filling its width, navigation buttons.
#include "tests/qtui/presenter_fixture.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace qtui_test;
using rt::ui::ControlKind;
using rt::ui::Window;

TEST(QtPresenter, ListShowsThePageAndPagesThroughTheData) {
    Log log;
    int t = rt::START([&] { paging_browse(log, 100); });
    qtui::WindowView* v = wait_view("Paging Browse");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(500, 400);
    QTableView* table = v->table("?LIST");
    ASSERT_NE(table, nullptr);
    auto* model = table->model();
    // The list reports how many rows it shows; the page is filled to that height.
    int rows = 0;
    ASSERT_TRUE(wait_for([&] {
        rows = model->rowCount();
        return rows > 3 && rows * table->verticalHeader()->defaultSectionSize() <= table->viewport()->height() &&
               (rows + 1) * table->verticalHeader()->defaultSectionSize() > table->viewport()->height();
    }));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "No");
    EXPECT_EQ(model->index(0, 0).data().toString().trimmed(), "1");
    EXPECT_EQ(model->index(0, 1).data().toString(), "Name 1");
    EXPECT_EQ(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(model->index(1, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(model->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    table->setFocus();
    QTest::keyClick(table, Qt::Key_PageDown);
    std::string second_page = std::to_string(rows + 1);
    EXPECT_TRUE(wait_for([&] { return model->index(0, 0).data().toString().trimmed().toStdString() == second_page; }));
    QTest::keyClick(table, Qt::Key_End);
    EXPECT_TRUE(wait_for([&] { return model->index(rows - 1, 0).data().toString().trimmed() == "100"; }));
    EXPECT_TRUE(wait_for([&] { return v->widget("?LIST") && table->parentWidget()->findChild<QScrollBar*>()->value() == 100; }));
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_TRUE(wait_for([&] { return model->index(0, 0).data().toString().trimmed() == "1"; }));

    // Choosing a row and double clicking it reach the procedure.
    table->selectRow(2);
    EXPECT_TRUE(log.wait("selected 3"));
    emit table->doubleClicked(model->index(2, 0));
    EXPECT_TRUE(log.wait("activated 3"));

    // A double click on the first column's divider reaches the procedure, whose width counts.
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) - 1, header->height() / 2));
    EXPECT_TRUE(log.wait("fit 1"));
    int wide = qtui::ListModel::width_px(150, table->fontMetrics());
    EXPECT_TRUE(wait_for([&] { return header->sectionSize(0) == wide; })) << header->sectionSize(0) << " " << wide;

    // The procedure's buttons stand beside the list; Close goes to the bottom bar.
    auto* add = child<QPushButton>(v, "?INSERT");
    auto* close = child<QPushButton>(v, "?CLOSE");
    EXPECT_GT(add->mapTo(v->content(), QPoint()).x(), table->mapTo(v->content(), QPoint()).x() + table->width() - 1);
    EXPECT_GT(close->mapTo(v->content(), QPoint()).y(), table->mapTo(v->content(), QPoint()).y() + table->height() - 1);
    close->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

// Column edges from the header: the last one's right edge is where the spare width ends.
int columns_right(QTableView* table) {
    QHeaderView* h = table->horizontalHeader();
    int last = h->count() - 1;
    return h->sectionViewportPosition(last) + h->sectionSize(last);
}

// A column and an entry are at least as wide as their picture's text, however narrow the
// format or the procedure makes them.
TEST(QtPresenter, ColumnsAndEntriesHoldTheirPicturesText) {
    Log log;
    int t = rt::START([&] {
        Window w("Narrow Columns");
        int list = w.add(ControlKind::List, "?LIST");
        w.set_format(list, "20R(2)|~Invoice #~C(0)@n08@20L(2)|~Customer #~C(0)@s10@24R(2)|~Date~C(0)@d02@40L(2)~Name~@s20@");
        w.add(ControlKind::Prompt, "?NO:PROMPT", "Customer #:");
        std::string no = "G000012345";
        w.use(w.add(ControlKind::Entry, "?NO"), no);
        w.set_picture(w.feq("?NO"), "@s10");
        w.set_role(w.add(ControlKind::Button, "?CLOSE", "Close"), rt::ui::ButtonRole::Close);
        rt::ui::Queue q;
        q.push_back({"00001234", "G000012345", "12/18/2026", "Smith"});
        w.from(list, &q);
        w.open();
        w.refresh_list(list);
        while (w.accept())
            if (w.event() == rt::Event::Accepted && w.field() == w.feq("?CLOSE")) return;
    });
    qtui::WindowView* v = wait_view("Narrow Columns");
    ASSERT_NE(v, nullptr);
    QTableView* table = v->table("?LIST");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(wait_for([&] { return table->model()->rowCount() == 1; }));
    const QFontMetrics fm = table->fontMetrics();
    QHeaderView* header = table->horizontalHeader();
    const char* texts[] = {"00001234", "G000012345", "12/18/2026"};
    for (int col = 0; col < 3; ++col)
        EXPECT_GE(header->sectionSize(col), fm.horizontalAdvance(texts[col]) + 8) << texts[col];
    auto* entry = child<QLineEdit>(v, "?NO");
    ASSERT_NE(entry, nullptr);
    EXPECT_GE(entry->width(), entry->fontMetrics().horizontalAdvance("G000012345") + 8);
    child<QPushButton>(v, "?CLOSE")->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

TEST(QtPresenter, ListsFillTheirWidthAndNavigateWithRealButtons) {
    Log log;
    int t = rt::START([&] { paging_browse(log, 100, true); });
    qtui::WindowView* v = wait_view("Paging Browse With Buttons");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(900, 420);
    QTableView* table = v->table("?LIST");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(wait_for([&] { return table->model()->rowCount() > 3; }));
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) v->frame()->grab().save(QString(dir) + "/vcr_browse.png");

    // The last column takes the room the others leave, also after the format changes.
    EXPECT_TRUE(wait_for([&] { return columns_right(table) == table->viewport()->width(); }))
        << columns_right(table) << " of " << table->viewport()->width();
    child<QPushButton>(v, "?WIDER")->click();
    ASSERT_TRUE(log.wait("wider"));
    ASSERT_TRUE(wait_for([&] { return table->model()->columnCount() == 3; }));
    v->frame()->resize(1000, 420);
    EXPECT_TRUE(wait_for([&] { return columns_right(table) == table->viewport()->width(); }))
        << columns_right(table) << " of " << table->viewport()->width();
    // With room to spare, a column whose names are cut widens to show them; without, it keeps
    // the width the procedure gave it.
    QHeaderView* header = table->horizontalHeader();
    const int least = qtui::ListModel::width_px(20, table->fontMetrics());
    auto needs = [&] { return static_cast<QAbstractItemView*>(table)->sizeHintForColumn(1); };
    EXPECT_GT(needs(), least);
    EXPECT_TRUE(wait_for([&] { return header->sectionSize(1) >= needs(); })) << header->sectionSize(1) << " for " << needs();
    const int widened = header->sectionSize(1);
    EXPECT_GT(widened, least);
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) v->frame()->grab().save(QString(dir) + "/vcr_wider.png");
    // Narrowed again (a new format must not hold the window at the width it had), the columns
    // still end at the list's edge: a widened column keeps only what the room allows.
    v->frame()->resize(200, 420);
    EXPECT_TRUE(wait_for([&] { return v->frame()->width() < 600; })) << v->frame()->width();
    EXPECT_TRUE(wait_for([&] { return columns_right(table) == table->viewport()->width(); }))
        << columns_right(table) << " of " << table->viewport()->width();
    EXPECT_GE(header->sectionSize(1), least);
    EXPECT_LE(header->sectionSize(1), widened);

    // The navigation buttons are raised tool buttons of one size beside the list, not over it.
    QList<QToolButton*> nav;
    for (auto* b : table->parentWidget()->findChildren<QToolButton*>())
        if (b->isVisible() && !b->text().isEmpty()) nav << b;
    QStringList texts;
    for (auto* b : nav) texts << b->text();
    EXPECT_EQ(texts, (QStringList{"|<", "<<", "<", ">", ">>", ">|"}));
    QRect list_rect(table->mapTo(v->content(), QPoint()), table->size());
    for (auto* b : nav) {
        EXPECT_FALSE(b->autoRaise()) << b->text().toStdString();
        EXPECT_EQ(b->size(), nav[0]->size());
        QRect r(b->mapTo(v->content(), QPoint()), b->size());
        EXPECT_FALSE(r.intersects(list_rect)) << b->text().toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(">>") + 8);
    }
    nav[5]->click();
    EXPECT_TRUE(wait_for([&] { return table->model()->index(table->model()->rowCount() - 1, 0).data().toString().trimmed() == "100"; }));
    child<QPushButton>(v, "?CLOSE")->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

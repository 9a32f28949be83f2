// The hands of the clerk's day on the Qt presenter, and the clerk's small screen, set up before
// the application starts.
#include "tests/money_docs/qt/clerks_day_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The clerk's screen is a small laptop's, 1280 by 800. The offscreen platform reads its screens
// from the file QT_QPA_PLATFORM names, as the application starts (after this has run).
const bool small_screen = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) != "offscreen") return false;
    const std::string file = (std::filesystem::current_path() / "clerk_screen.json").string();
    // Written whole and then renamed into place: the test binaries that run beside this one read
    // the same file as they start.
    const std::string part = file + "." + std::to_string(::getpid());
    std::ofstream(part) << R"({"windowFrameMargins": true, "screens": [{"name": "Clerk", "x": 0, "y": 0,)"
                           R"( "width": 1280, "height": 800, "logicalDpi": 96}]})";
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    return ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1) == 0;
}();

}  // namespace

namespace clerks_day_qt {

// What a control shows.
std::string shown(View* v, const std::string& name) {
    QWidget* w = v->widget(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return plain(b->text()).toStdString();
    return {};
}

// Typed as a person types, leaving the entry with Tab.
bool type(View* v, const std::string& name, const std::string& text) {
    QWidget* w = v->widget(name);
    QWidget* e = qobject_cast<QLineEdit*>(w);
    if (!e) e = qobject_cast<QPlainTextEdit*>(w);
    if (!e)
        if (auto* c = qobject_cast<QComboBox*>(w)) e = c->lineEdit();
    if (!e) {
        ADD_FAILURE() << "no entry " << name;
        return false;
    }
    if (!wait_for([&] { return e->isEnabled() && e->isVisible(); })) {
        ADD_FAILURE() << name << " is not enabled";
        return false;
    }
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);  // select what is there
    QTest::keyClicks(e, QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Tab);
    return true;
}

bool click(View* v, const std::string& name) {
    auto* b = qobject_cast<QAbstractButton*>(v->widget(name));
    if (!b) {
        ADD_FAILURE() << "no button " << name;
        return false;
    }
    if (!wait_for([&] { return b->isEnabled() && b->isVisible(); })) {
        ADD_FAILURE() << name << " is not enabled";
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

QAbstractItemModel* list_model(View* v, const std::string& name) {
    QTableView* t = v->table(name);
    return t ? t->model() : nullptr;
}

int row_count(View* v, const std::string& name) {
    auto* m = list_model(v, name);
    return m ? m->rowCount() : -1;
}

// The first row showing this text in some column (0-based), -1 when none.
int row_with(View* v, const std::string& text, const std::string& name) {
    auto* m = list_model(v, name);
    if (!m) return -1;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed().toStdString() == text) return r;
    return -1;
}

// Clicks the row, as a person chooses it.
bool choose_row(View* v, int row, const std::string& name) {
    QTableView* t = v->table(name);
    if (!t || row < 0 || row >= t->model()->rowCount()) {
        ADD_FAILURE() << "no row " << row << " in " << name;
        return false;
    }
    const QRect at = t->visualRect(t->model()->index(row, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at.center());
    return wait_for([&] { return t->selectionModel()->isRowSelected(row, {}); });
}

bool closed(const std::string& caption) {
    return wait_for([&] { return presenter().find(caption) == nullptr; });
}

// Clicks a check box until it shows the state wanted.
bool tick(View* v, const std::string& name, bool on) {
    auto* c = qobject_cast<QCheckBox*>(v->widget(name));
    if (!c || !wait_for([&] { return c->isEnabled() && c->isVisible(); })) {
        ADD_FAILURE() << "no check box " << name << " to click";
        return false;
    }
    if (c->isChecked() != on) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
    return wait_for([&] { return c->isChecked() == on; });
}

// Clicks the tab of a sheet that reads `text`.
bool click_tab(View* v, const std::string& sheet, const QString& text) {
    auto* tabs = child<QTabWidget>(v, sheet);
    if (!tabs) return false;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i) && plain(tabs->tabText(i)) == text) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            return wait_for([&] { return tabs->currentIndex() == i; });
        }
    ADD_FAILURE() << "no tab " << text.toStdString();
    return false;
}

}  // namespace clerks_day_qt

// Every form and list of the system on the clerk's laptop screen (1280 by 800, the main window
// maximized): each opens wholly on the screen, or in the main window's area, with its tabs and
// its buttons in view.
#include "tests/money_docs/qt/clerks_day_qt.h"

#include "data/globals/globals.h"
#include "platform/abc/window/window_manager.h"
#include "platform/qtui/main_frame.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <set>
#include <string>
#include <vector>

using namespace clerks_day_qt;
using namespace std::chrono_literals;

namespace {

// The whole of a widget is in view: no parent up to its window (a scroll area's viewport among
// them) cuts any of it off, and the window lies in its room (the screen, or the main window's
// area for a sub-window).
bool wholly_in_view(QWidget* w, std::string& why) {
    QRect r = w->rect();
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (r.intersected(p->rect()) != r) {
            auto text = [](const QRect& q) {
                return std::to_string(q.x()) + "," + std::to_string(q.y()) + " " + std::to_string(q.width()) + "x" +
                       std::to_string(q.height());
            };
            why = "cut off by " + p->objectName().toStdString() + " (" + text(r) + " in " + text(p->rect()) + ")";
            return false;
        }
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            QWidget* area = sub->mdiArea() ? sub->mdiArea()->viewport() : nullptr;
            if (area && !area->rect().contains(sub->geometry())) {
                why = "its window is not wholly in the main window's area";
                return false;
            }
        }
        if (p->isWindow()) {
            const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
            if (!room.contains(p->frameGeometry())) {
                why = "its window is not wholly on the screen";
                return false;
            }
            return true;
        }
        r.translate(p->pos());
    }
    return false;
}

// A scroll area of the window's own (a form's body, a tab's page) among the widget's parents:
// what lies inside it may be scrolled to.
bool inside_scroll(QWidget* w, QWidget* content) {
    for (QWidget* p = w->parentWidget(); p && p != content; p = p->parentWidget())
        if (qobject_cast<QScrollArea*>(p) && !qobject_cast<QAbstractItemView*>(p)) return true;
    return false;
}

// What is wrong with how a window shows, "" when nothing: its frame in its room, its tabs and
// every button that is not inside a part that scrolls wholly in view.
std::string misfit(View* v) {
    QWidget* content = v->content();
    if (!content || !v->frame()) return "no window";
    std::string why;
    for (auto* tabs : content->findChildren<QTabWidget*>())
        if (tabs->isVisible() && !tabs->tabBar()->rect().isEmpty() && !wholly_in_view(tabs->tabBar(), why))
            return "its tabs: " + why;
    for (auto* b : content->findChildren<QPushButton*>()) {
        if (!b->isVisible() || inside_scroll(b, content)) continue;
        if (!wholly_in_view(b, why)) return "\"" + plain(b->text()).toStdString() + "\": " + why;
    }
    return {};
}

class EveryWindow : public money_docs::ClerksDayFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        DocumentsFixture::SetUp();
        presenter();
        start_the_day();
        // Whatever a window started without its context asks or says is answered as a person
        // who only looks would: no, cancel, or OK.
        answerer_.setInterval(20);
        QObject::connect(&answerer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box) {
                    // A file, font or printer dialog, a preview: closed.
                    said_.insert(dialog->windowTitle().toStdString());
                    dialog->reject();
                    continue;
                }
                QAbstractButton* pick = nullptr;
                for (const char* want : {"No", "Cancel", "OK", "Ok", "Close"})
                    for (QAbstractButton* b : box->buttons())
                        if (!pick && plain(b->text()) == want) pick = b;
                if (!pick && !box->buttons().isEmpty()) pick = box->buttons().last();
                if (pick) {
                    said_.insert(box->windowTitle().toStdString());
                    pick->click();
                }
            }
        });
        answerer_.start();
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; })) << [] {
            std::string open;
            for (View* v : presenter().views()) open += " \"" + v->snapshot().caption + "\"";
            return std::to_string(rt::running_threads()) + " threads; windows:" + open;
        }();
        answerer_.stop();
        DocumentsFixture::TearDown();
    }
    QTimer answerer_;
    std::set<std::string> said_;
};

// Each list, form and window that a procedure name opens: started by its name as the menu or a
// button starts it (a form to add a record), then closed as its close box closes it.
TEST_F(EveryWindow, EveryFormAndListFitsTheLaptopScreenWithItsButtonsInView) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1280, 800));
    qtui::MainFrame main("Quorvix");
    main.showMaximized();
    ASSERT_TRUE(wait_for([&] { return main.isVisible(); }));

    std::vector<std::string> names;
    for (const auto& p : rt::procedures()) {
        const std::string& n = p.name;
        const bool window = n.rfind("BRW:", 0) == 0 || n.rfind("UPD:", 0) == 0 || n.rfind("WIN:", 0) == 0;
        // Those that change records as they open, or open the demonstration windows.
        static const std::set<std::string> not_here = {"WIN:REMOVEINVENTORYRECORD", "WIN:RECURRINGINVOICE",
                                                       "WIN:PROCESSCUSTOMERBACKORDER", "WIN:PROCESSCUSTOMERNEWINVOICE",
                                                       "BRW:DEMO", "UPD:DEMO"};
        if (window && !not_here.count(n) && n.find("DEMO") == std::string::npos) names.push_back(n);
    }
    ASSERT_GT(names.size(), 60u);

    int checked = 0;
    std::vector<std::string> no_window;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::set<View*> before;
        for (View* v : presenter().views()) before.insert(v);
        const int threads_before = rt::running_threads();
        int t = rt::START([name] {
            GLOBALREQUEST = uint8_t(name.rfind("UPD:", 0) == 0 ? abc::Request::Insert : 0);
            rt::call_procedure(name);
        });
        View* shown = nullptr;
        wait_for([&] {
            for (View* v : presenter().views())
                if (!before.count(v) && v->frame() && v->frame()->isVisible()) shown = v;
            return shown != nullptr || !rt::thread_running(t);
        }, 5s);
        if (shown) {
            QTest::qWait(120);  // lists fill and their columns settle
            for (View* v : presenter().views()) {
                if (before.count(v)) continue;
                const std::string wrong = misfit(v);
                EXPECT_EQ(wrong, "") << name << " \"" << v->snapshot().caption << "\"";
                ++checked;
            }
        } else {
            no_window.push_back(name);
        }
        // Closed as a person closes them, the newest first (Cancel, Close, else the close box),
        // until the thread has ended and no window it started is left.
        auto newer = [&] {
            std::vector<View*> out;
            for (View* v : presenter().views())
                if (!before.count(v)) out.push_back(v);
            return out;
        };
        const bool ended = wait_for([&] {
            const auto now = newer();
            // A report the window started runs on a thread of its own: it ends too before the
            // next window opens, or two prompts would share the exchange variables at once.
            if (now.empty()) return !rt::thread_running(t) && rt::running_threads() <= threads_before;
            View* v = now.back();
            auto* cancel = child<QPushButton>(v, "?CANCEL");
            auto* close = child<QPushButton>(v, "?CLOSE");
            if (cancel && cancel->isVisible() && cancel->isEnabled()) cancel->click();
            else if (close && close->isVisible() && close->isEnabled()) close->click();
            else v->request_close();
            QTest::qWait(100);
            return false;
        }, 15s);
        ASSERT_TRUE(ended) << name << " did not close";
    }
    EXPECT_GT(checked, 60);
    for (const auto& n : no_window) std::fprintf(stderr, "no window of its own without a record: %s\n", n.c_str());
}

}  // namespace

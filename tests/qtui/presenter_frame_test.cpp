// The main frame: first windows as its MDI children, forms and what they start or ask above
// them, menus from the procedures' menu paths; file masks as Qt name filters.
#include "tests/qtui/presenter_fixture.h"

#include "platform/qtui/main_frame.h"
#include "platform/qtui/message_box.h"
#include "platform/qtui/window_stack.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace qtui_test;
using rt::ui::ControlKind;
using rt::ui::Window;

// The empty main window says where to begin; the hint gives way to the first window in the
// area and comes back when the last one closes.
TEST(QtPresenter, TheEmptyMainWindowShowsWhereToBegin) {
    Log log;
    auto frame = std::make_unique<qtui::MainFrame>("Host");
    frame->show();
    EXPECT_FALSE(frame->start_hint_shown());
    frame->set_start_hint("Where to begin: Setup > Company Setup...");
    EXPECT_TRUE(frame->start_hint_shown());
    auto* label = frame->mdi_area()->viewport()->findChild<QLabel*>("StartHint");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Where to begin: Setup > Company Setup...");
    int t = rt::START([&] { demo_window(log, "Mdi Hint"); });
    qtui::WindowView* v = wait_view("Mdi Hint");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(wait_for([&] { return !frame->start_hint_shown(); }));
    finish(v, "?CANCEL", t);
    EXPECT_TRUE(wait_for([&] { return frame->start_hint_shown(); }));
    frame->set_start_hint("");
    EXPECT_FALSE(frame->start_hint_shown());
}

TEST(QtPresenter, MainFrameHostsFirstWindowsAsMdiChildrenAndFormsAboveIt) {
    Log a_log, b_log;
    auto frame = std::make_unique<qtui::MainFrame>("Host");
    frame->show();
    int a = rt::START([&] { demo_window(a_log, "Mdi A"); });
    qtui::WindowView* va = wait_view("Mdi A");
    int b = rt::START([&] { demo_window(b_log, "Mdi B"); });
    qtui::WindowView* vb = wait_view("Mdi B");
    ASSERT_TRUE(va && vb);
    auto subs = frame->mdi_area()->subWindowList();
    EXPECT_EQ(subs.size(), 2);
    EXPECT_TRUE(subs.contains(qobject_cast<QMdiSubWindow*>(va->frame())));
    // Titled with their captions; one icon for every sub-window, made once, with the small size
    // a title bar draws.
    EXPECT_EQ(va->frame()->windowTitle(), "Mdi A");
    EXPECT_EQ(vb->frame()->windowTitle(), "Mdi B");
    const QIcon icon = va->frame()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.cacheKey(), vb->frame()->windowIcon().cacheKey());
    EXPECT_FALSE(icon.pixmap(16).isNull());
    EXPECT_TRUE(wait_for([&] { return frame->mdi_area()->activeSubWindow() == vb->frame(); }));

    // A mnemonic acts in the active window only, though both windows have the same one.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame->windowHandle(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(wait_for([&] { return !child<QLineEdit>(vb, "?NAME")->isVisible(); }));
    EXPECT_TRUE(child<QLineEdit>(va, "?NAME")->isVisibleTo(va->content()));

    // The procedure brings its window forward when another thread asks it to.
    ASSERT_TRUE(rt::POST(rt::Event::User, 0, a));
    EXPECT_TRUE(wait_for([&] { return frame->mdi_area()->activeSubWindow() == va->frame(); }));

    // A thread's second window is a window of its own above the frame, not an MDI child.
    child<QPushButton>(va, "?FORM")->click();
    qtui::WindowView* form = wait_view("Demo Form");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->frame()->isWindow());
    EXPECT_EQ(form->frame()->parentWidget(), frame.get());
    EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 2);
    // Activating the covered window brings its form forward instead.
    frame->mdi_area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(va->frame()));
    EXPECT_FALSE(va->content()->isEnabled());
    child<QPushButton>(form, "?F:CLOSE")->click();
    EXPECT_TRUE(a_log.wait("form closed"));
    EXPECT_TRUE(wait_for([&] { return va->content()->isEnabled(); }));
    finish(va, "?CANCEL", a);
    finish(vb, "?CANCEL", b);
    EXPECT_TRUE(wait_for([&] { return frame->mdi_area()->subWindowList().isEmpty(); }));
}

// A list in the main window's area with a form above it; the form's Start opens a window on a
// thread of its own, as a form starts a report or another list.
void list_and_starting_form(Log& log) {
    Window list("Starting List");
    const int close = list.add(ControlKind::Button, "?CLOSE", "Close");
    list.open();
    Window form("Starting Form");
    const int start = form.add(ControlKind::Button, "?START", "Start");
    const int cancel = form.add(ControlKind::Button, "?CANCEL", "Cancel");
    form.open();
    while (form.accept()) {
        if (form.event() != rt::Event::Accepted) continue;
        if (form.field() == start) rt::START([&log] { demo_window(log, "Started Window"); });
        if (form.field() == cancel) break;
    }
    form.close();
    log.add("form closed");
    while (list.accept())
        if (list.event() == rt::Event::Accepted && list.field() == close) break;
}

// A window that a form starts on another thread opens above the form (the form is its parent),
// not behind it in the main window's area; when the form goes first, the window stays open.
TEST(QtPresenter, AWindowAFormStartsOpensAboveItAndOutlivesIt) {
    Log log;
    auto frame = std::make_unique<qtui::MainFrame>("Host");
    frame->show();
    int t = rt::START([&] { list_and_starting_form(log); });
    qtui::WindowView* form = wait_view("Starting Form");
    ASSERT_NE(form, nullptr);
    child<QPushButton>(form, "?START")->click();
    qtui::WindowView* started = wait_view("Started Window");
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->frame()->isWindow());
    EXPECT_EQ(started->frame()->parentWidget(), form->frame());
    child<QPushButton>(form, "?CANCEL")->click();
    EXPECT_TRUE(log.wait("form closed"));
    EXPECT_TRUE(wait_for([] { return presenter().find("Starting Form") == nullptr; }));
    QTest::qWait(50);
    started = presenter().find("Started Window");
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->frame()->isVisible());
    EXPECT_EQ(started->frame()->parentWidget(), frame.get());
    child<QLineEdit>(started, "?NAME")->setText("Jones");  // still a live window
    const int owner = qtui::window_stack().thread_of(started->frame());
    finish(started, "?CANCEL", owner);
    finish(presenter().find("Starting List"), "?CLOSE", t);
}

// A question a form raises belongs to that form: it opens above it, not behind it.
TEST(QtPresenter, AFormsQuestionOpensAboveTheForm) {
    Log log;
    auto frame = std::make_unique<qtui::MainFrame>("Host");
    frame->show();
    int t = rt::START([&] { demo_window(log, "Asking Owner"); });
    qtui::WindowView* owner = wait_view("Asking Owner");
    ASSERT_NE(owner, nullptr);
    child<QPushButton>(owner, "?FORM")->click();
    qtui::WindowView* form = wait_view("Demo Form");
    ASSERT_NE(form, nullptr);
    child<QPushButton>(form, "?F:ASK")->click();
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), form->frame());
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(form->content()->isEnabled());
    box->button(QMessageBox::Yes)->click();
    EXPECT_TRUE(log.wait("form answer=" + std::to_string(rt::Button::Yes)));
    EXPECT_TRUE(wait_for([&] { return form->content()->isEnabled(); }));
    child<QPushButton>(form, "?F:CLOSE")->click();
    EXPECT_TRUE(log.wait("form closed"));
    EXPECT_TRUE(wait_for([&] { return owner->content()->isEnabled(); }));
    finish(owner, "?CANCEL", t);
}

TEST(MainFrame, MenusFollowTheProceduresMenuPathsAndOpenByName) {
    qtui::MainFrame frame("Menus");
    std::vector<std::string> opened;
    auto noop = [] {};
    frame.add_procedure_menus({{"BRW:ONE", "Customers", "Customer &List", noop},
                               {"PRN:TWO", "Reports|Customers", "", noop},
                               {"PRN:THREE", "reports|Stock", "Stock Listing", noop},
                               {"UPD:HIDDEN", "", "Not on a menu", noop}},
                              [&](const std::string& name) { opened.push_back(name); });
    QStringList top;
    for (QAction* a : frame.menuBar()->actions()) top << a->text();
    EXPECT_EQ(top, (QStringList{"&File", "&Customers", "&Reports", "&Window", "&Help"}));
    QAction* two = frame.procedure_action("prn:two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->text(), "&PRN:TWO");  // no caption: the name
    EXPECT_EQ(frame.procedure_action("BRW:ONE")->text(), "Customer &List");  // its own accelerator kept
    auto* reports = frame.menuBar()->actions()[2]->menu();
    ASSERT_NE(reports, nullptr);
    QStringList subs;
    for (QAction* a : reports->actions()) subs << a->text();
    EXPECT_EQ(subs, (QStringList{"&Customers", "&Stock"}));  // one menu per path, whatever its case
    EXPECT_EQ(frame.procedure_action("UPD:HIDDEN"), nullptr);
    two->trigger();
    frame.procedure_action("BRW:ONE")->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"PRN:TWO", "BRW:ONE"}));
}

// Each title takes its first letter not taken before it ("Inventory" then "I&nvoices"); Alt and
// that letter or F10 opens a menu, except where the active window has a button of that letter.
TEST(MainFrame, MenusOpenFromTheKeyboardAndLeaveTheWindowsOwnLettersToIt) {
    qtui::MainFrame frame("Keys");
    auto noop = [] {};
    frame.add_procedure_menus({{"BRW:A", "Customers", "Customer List", noop},
                               {"BRW:B", "Inventory", "Stock & Parts", noop},
                               {"BRW:C", "Invoices", "Invoice List", noop},
                               {"BRW:D", "Check Book", "", noop}},
                              [](const std::string&) {});
    QStringList top;
    for (QAction* a : frame.menuBar()->actions()) top << a->text();
    EXPECT_EQ(top, (QStringList{"&File", "&Customers", "&Inventory", "I&nvoices", "Ch&eck Book", "&Window", "&Help"}));
    EXPECT_EQ(frame.procedure_action("BRW:B")->text(), "&Stock && Parts");
    frame.resize(900, 600);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto open_menu = [&]() -> QString {
        QMenu* shown = nullptr;
        wait_for([&] {
            for (QAction* a : frame.menuBar()->actions())
                if (a->menu() && a->menu()->isVisible()) shown = a->menu();
            return shown != nullptr;
        }, std::chrono::seconds(2));
        if (!shown) return {};
        QString title = shown->title();
        shown->close();
        wait_for([&] { return !shown->isVisible(); });
        return title;
    };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* menu;
    } cases[] = {{Qt::Key_F, Qt::AltModifier, "&File"},
                 {Qt::Key_I, Qt::AltModifier, "&Inventory"},
                 {Qt::Key_N, Qt::AltModifier, "I&nvoices"},
                 {Qt::Key_F10, Qt::NoModifier, "&File"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.menu);
        QTest::keyClick(frame.windowHandle(), c.key, c.mods);
        EXPECT_EQ(open_menu(), c.menu);
    }

    // A list window of its own with an "&Insert" button: Alt+I presses it, Alt+N still opens Invoices.
    Log log;
    int t = rt::START([&] {
        Window w("Keys List");
        int insert = w.add(ControlKind::Button, "?INSERT", "&Insert");
        int close = w.add(ControlKind::Button, "?CLOSE", "Close");
        w.open();
        while (w.accept()) {
            if (w.event() != rt::Event::Accepted) continue;
            if (w.field() == insert) log.add("insert");
            if (w.field() == close) break;
        }
        w.close();
        log.add("closed");
    });
    qtui::WindowView* v = wait_view("Keys List");
    ASSERT_NE(v, nullptr);
    frame.activateWindow();
    ASSERT_TRUE(wait_for([&] { return frame.mdi_area()->activeSubWindow() == v->frame() && QApplication::activeWindow() == &frame; }));
    child<QPushButton>(v, "?CLOSE")->setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(log.wait("insert"));
    EXPECT_EQ(open_menu(), "");
    QTest::keyClick(frame.windowHandle(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(open_menu(), "I&nvoices");
    child<QPushButton>(v, "?CLOSE")->click();
    EXPECT_TRUE(log.wait("closed"));
    EXPECT_TRUE(wait_for([&] { return rt::wait_thread(t, std::chrono::milliseconds(10)); }));
}

// A menu's items are made as it first opens: every entry is reached from a menu never opened
// before, by its keys (Alt and the title's letter, then each item's) and by the mouse, with the
// texts and letters it had when all were made at once.
TEST(MainFrame, MenusMadeOnOpeningReachEveryEntryByKeyAndByMouse) {
    auto noop = [] {};
    const std::vector<rt::ProcedureInfo> procs = {{"BRW:A", "Customers", "Customer List", noop},
                                                  {"PRN:C", "Reports|Customers", "Balances", noop},
                                                  {"BRW:B", "Customers", "Customer Labels", noop},
                                                  {"PRN:D", "Reports|Stock", "On Hand", noop},
                                                  {"PRN:E", "reports", "Daily Sales", noop}};
    struct Frame {
        qtui::MainFrame frame{"Lazy"};
        std::vector<std::string> opened;
        explicit Frame(const std::vector<rt::ProcedureInfo>& procs) {
            frame.add_procedure_menus(procs, [this](const std::string& name) { opened.push_back(name); });
            frame.resize(900, 600);
            frame.show();
            frame.activateWindow();
        }
    };
    auto popup = [] {
        QMenu* m = nullptr;
        wait_for([&] { return (m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                 std::chrono::seconds(2));
        return m;
    };
    auto texts = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions()) t << a->text();
        return t;
    };

    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;  // the first with Alt
    } cases[] = {{"BRW:A", {Qt::Key_C, Qt::Key_C}},
                 {"BRW:B", {Qt::Key_C, Qt::Key_U}},
                 {"PRN:C", {Qt::Key_R, Qt::Key_C, Qt::Key_B}},
                 {"PRN:D", {Qt::Key_R, Qt::Key_S, Qt::Key_O}},
                 {"PRN:E", {Qt::Key_R, Qt::Key_D}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f(procs);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
        QTest::keyClick(f.frame.windowHandle(), c.keys[0], Qt::AltModifier);
        for (size_t i = 1; i < c.keys.size(); ++i) {
            QMenu* m = popup();
            ASSERT_NE(m, nullptr) << "no menu open before key " << i;
            QTest::keyClick(m, c.keys[i]);
        }
        EXPECT_TRUE(wait_for([&] { return !f.opened.empty(); }, std::chrono::seconds(2)));
        EXPECT_EQ(f.opened, std::vector<std::string>{c.name});
    }

    // By the mouse: the title clicked, then the sub-menu, then its item.
    Frame f(procs);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
    QMenuBar* bar = f.frame.menuBar();
    QAction* reports = bar->actions()[2];
    ASSERT_EQ(reports->text(), "&Reports");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports).center());
    QMenu* top = popup();
    ASSERT_EQ(top, reports->menu());
    ASSERT_EQ(texts(top), (QStringList{"&Customers", "&Stock", "&Daily Sales"}));
    QAction* stock = top->actions()[1];
    QTest::mouseClick(top, Qt::LeftButton, {}, top->actionGeometry(stock).center());
    ASSERT_TRUE(wait_for([&] { return stock->menu()->isVisible(); }, std::chrono::seconds(2)));
    EXPECT_EQ(texts(stock->menu()), QStringList{"&On Hand"});
    QTest::mouseClick(stock->menu(), Qt::LeftButton, {}, stock->menu()->actionGeometry(stock->menu()->actions()[0]).center());
    EXPECT_TRUE(wait_for([&] { return !f.opened.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(f.opened, std::vector<std::string>{"PRN:D"});
    // The menu not opened has all its items once the whole bar is asked for, as they were.
    f.frame.build_all_menus();
    EXPECT_EQ(texts(bar->actions()[1]->menu()), (QStringList{"&Customer List", "C&ustomer Labels"}));
    EXPECT_EQ(texts(top), (QStringList{"&Customers", "&Stock", "&Daily Sales"}));  // made once
}

TEST(QtPresenter, FileMasksBecomeQtNameFilters) {
    struct Case {
        const char* mask;
        const char* filter;
    } cases[] = {
        {"Pictures|*.bmp;*.jpg|All files|*.*", "Pictures (*.bmp *.jpg);;All files (*.*)"},
        {"*.bmp; *.jpg; *.gif", "Files (*.bmp *.jpg *.gif)"},
        {"Comma delimited|*.csv", "Comma delimited (*.csv)"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(qtui::qt_file_filter(c.mask), c.filter) << c.mask;
}

// The Qt presenter builds forms from window models: every kind of control, typing that reaches
// the model, sizes kept across tabs, tall forms that scroll, pictures that fill their window.
#include "tests/qtui/presenter_fixture.h"

#include "platform/qtui/main_frame.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QGuiApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <filesystem>

using namespace qtui_test;
using rt::ui::ControlKind;
using rt::ui::Window;

TEST(QtPresenter, BuildsEveryControlKindWithFormRowsTabsAndButtonBar) {
    Log log;
    int t = rt::START([&] { demo_window(log, "Demo Kinds"); });
    qtui::WindowView* v = wait_view("Demo Kinds");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frame()->windowTitle(), "Demo Kinds");
    EXPECT_NE(v->content()->findChild<QMenuBar*>(), nullptr);
    EXPECT_NE(v->content()->findChild<QToolBar*>(), nullptr);
    auto* tabs = child<QTabWidget>(v, "?SHEET");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "&Notes");
    auto* name = child<QLineEdit>(v, "?NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Smith");
    // A prompt labels the entry after it, so its mnemonic reaches the entry.
    auto* prompt = child<QLabel>(v, "?NAME:PROMPT");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->buddy(), name);
    EXPECT_TRUE(child<QCheckBox>(v, "?ACTIVE")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(v, "?CHOICE:A")->isChecked());
    EXPECT_EQ(child<QComboBox>(v, "?PAY")->currentText(), "Cash");
    EXPECT_EQ(child<QDoubleSpinBox>(v, "?QTY")->value(), 3);
    EXPECT_EQ(child<QProgressBar>(v, "?PROGRESS")->value(), 40);
    EXPECT_EQ(child<QGroupBox>(v, "?ADDRESS")->title(), "Address");
    EXPECT_NE(child<QPlainTextEdit>(v, "?NOTES"), nullptr);
    // The string after the spin box sits on the spin box's row, to its right.
    auto* percent = child<QLabel>(v, "?PERCENT");
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->parentWidget(), child<QDoubleSpinBox>(v, "?QTY")->parentWidget());
    // OK and Cancel share the bottom bar, OK left of Cancel and below everything else.
    auto* ok = child<QPushButton>(v, "?OK");
    auto* cancel = child<QPushButton>(v, "?CANCEL");
    ASSERT_TRUE(ok && cancel);
    v->frame()->resize(700, 560);
    QApplication::processEvents();
    EXPECT_LT(ok->x(), cancel->x());
    EXPECT_EQ(ok->y(), cancel->y());
    EXPECT_GT(ok->mapTo(v->content(), QPoint()).y(), tabs->mapTo(v->content(), QPoint()).y() + tabs->height() - 1);
    EXPECT_TRUE(ok->isDefault());
    finish(v, "?CANCEL", t);
}

TEST(QtPresenter, TypedValuesReachTheModelWhenTheFieldIsLeft) {
    Log log;
    int t = rt::START([&] { demo_window(log, "Demo Typing"); });
    qtui::WindowView* v = wait_view("Demo Typing");
    ASSERT_NE(v, nullptr);
    auto* name = child<QLineEdit>(v, "?NAME");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Jones");
    EXPECT_FALSE(log.has("name=Jones"));  // still typing
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_TRUE(log.wait("name=Jones"));

    child<QCheckBox>(v, "?ACTIVE")->click();
    EXPECT_TRUE(log.wait("active=0"));
    child<QRadioButton>(v, "?CHOICE:B")->click();
    EXPECT_TRUE(log.wait("choice=B"));
    auto* pay = child<QComboBox>(v, "?PAY");
    pay->setCurrentIndex(2);
    emit pay->activated(2);
    EXPECT_TRUE(log.wait("pay=Card"));
    auto* qty = child<QDoubleSpinBox>(v, "?QTY");
    qty->setValue(7);
    EXPECT_TRUE(log.wait("qty=7"));

    // A value typed and then a button clicked at once: the value goes in first.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Brown");
    child<QPushButton>(v, "?OK")->click();
    EXPECT_TRUE(log.wait("pressed ?OK"));
    auto lines = log.lines();
    auto brown = std::find(lines.begin(), lines.end(), "name=Brown");
    auto okp = std::find(lines.begin(), lines.end(), "pressed ?OK");
    EXPECT_LT(brown, okp);
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

// A form whose second tab is wider than its first: two groups side by side of wide entries.
void two_tab_form(const std::string& caption) {
    Window w(caption);
    int sheet = w.add(ControlKind::Sheet, "?SHEET");
    int t1 = w.add(ControlKind::Tab, "?TAB1", "&Short", sheet);
    w.add(ControlKind::Prompt, "?CODE:PROMPT", "Code:", t1);
    w.set_picture(w.add(ControlKind::Entry, "?CODE", "", t1), "@s5");
    int t2 = w.add(ControlKind::Tab, "?TAB2", "&Wide", sheet);
    for (const char* side : {"LEFT", "RIGHT"}) {
        int g = w.add(ControlKind::Group, std::string("?") + side, side, t2);
        for (int i = 1; i <= 4; ++i) {
            std::string name = "?" + std::string(side) + std::to_string(i);
            w.add(ControlKind::Prompt, name + ":PROMPT", "Address line " + std::to_string(i) + ":", g);
            w.set_picture(w.add(ControlKind::Entry, name, "", g), "@s40");
        }
    }
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    w.open();
    while (w.accept())
        if (w.event() == rt::Event::Accepted && w.field() == cancel) break;
}

TEST(QtPresenter, AFormKeepsItsSizeWhenItsTabChanges) {
    int t = rt::START([] { two_tab_form("Tab Sizes"); });
    qtui::WindowView* v = wait_view("Tab Sizes");
    ASSERT_NE(v, nullptr);
    auto* tabs = child<QTabWidget>(v, "?SHEET");
    ASSERT_NE(tabs, nullptr);
    QTest::qWait(100);
    const QSize first = v->frame()->size();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_TRUE(wait_for([&] { return tabs->currentIndex() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(v->frame()->size(), first);
    // The wide page's entries show at their full width.
    auto* entry = child<QLineEdit>(v, "?RIGHT1");
    EXPECT_EQ(entry->width(), entry->maximumWidth());
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) v->frame()->grab().save(QString(dir) + "/tab_sizes.png");
    child<QPushButton>(v, "?CANCEL")->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

// A form of many rows, its OK button at the bottom; with tabs, the rows on the first of two.
void tall_form(const std::string& caption, int rows, bool tabs = false) {
    Window w(caption);
    int parent = 0;
    if (tabs) {
        int sheet = w.add(ControlKind::Sheet, "?SHEET");
        parent = w.add(ControlKind::Tab, "?TAB1", "&Many", sheet);
        w.add(ControlKind::Tab, "?TAB2", "&Few", sheet);
    }
    for (int i = 1; i <= rows; ++i) {
        const std::string name = "?LINE" + std::to_string(i);
        w.add(ControlKind::Prompt, name + ":PROMPT", "Line " + std::to_string(i) + ":", parent);
        w.set_picture(w.add(ControlKind::Entry, name, "", parent), "@s20");
    }
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    w.add(ControlKind::Button, "?CANCEL", "Cancel");
    w.open();
    while (w.accept())
        if (w.event() == rt::Event::Accepted && w.field() == ok) break;
}

// The whole of a widget is in view in its window: no parent on the way (a scroll area's
// viewport among them) cuts any of it off.
bool wholly_in_view(QWidget* w) {
    QRect r = w->rect();
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (!p->isVisible() || r.intersected(p->rect()) != r) return false;
        if (p->isWindow()) return true;
        r.translate(p->pos());
    }
    return false;
}

// A window taller than its room stays on the screen; its fields scroll between its tabs and its
// buttons, which stay in view whichever field has the focus. A window that fits scrolls nothing.
TEST(QtPresenter, ATallFormScrollsItsFieldsAndKeepsItsTabsAndButtonsInView) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const int rows = room.height() / 10;  // far more than fit
    for (bool tabs : {false, true}) {
        SCOPED_TRACE(tabs ? "on a tab" : "on the window");
        const std::string caption = tabs ? "Tall Tabs" : "Tall Form";
        int t = rt::START([rows, tabs, caption] { tall_form(caption, rows, tabs); });
        qtui::WindowView* v = wait_view(caption);
        ASSERT_NE(v, nullptr);
        QTest::qWait(50);
        EXPECT_LE(v->frame()->frameGeometry().height(), room.height());
        EXPECT_TRUE(room.contains(v->frame()->geometry().topLeft()));
        auto* last = child<QLineEdit>(v, "?LINE" + std::to_string(rows));
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(wholly_in_view(last));  // below, to be scrolled to
        // Tab from the field above it, as the person goes down the form.
        auto* above = child<QLineEdit>(v, "?LINE" + std::to_string(rows - 1));
        v->frame()->activateWindow();
        above->setFocus();
        QTest::keyClick(above, Qt::Key_Tab);
        EXPECT_TRUE(wait_for([&] { return wholly_in_view(last); }));
        for (const char* b : {"?OK", "?CANCEL"}) EXPECT_TRUE(wholly_in_view(v->widget(b))) << b;
        if (tabs) {
            EXPECT_TRUE(wholly_in_view(child<QTabWidget>(v, "?SHEET")->tabBar()));
        }
        QTest::mouseClick(child<QPushButton>(v, "?OK"), Qt::LeftButton);
        EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
    }

    // In the main window's area, a browse taller than the area scrolls inside its sub-window.
    auto frame = std::make_unique<qtui::MainFrame>("Host");
    frame->resize(700, 450);
    frame->show();
    int t = rt::START([] { tall_form("Tall Browse", 40); });
    qtui::WindowView* v = wait_view("Tall Browse");
    ASSERT_NE(v, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(v->frame());
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(v->content()->findChild<QScrollArea*>("scroll:Tall Browse"), nullptr);
    EXPECT_LE(sub->height(), frame->mdi_area()->viewport()->height());
    EXPECT_TRUE(wholly_in_view(v->widget("?OK")));
    finish(v, "?OK", t);

    t = rt::START([] { two_tab_form("Short Form"); });
    v = wait_view("Short Form");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->content()->findChild<QScrollArea*>("scroll:Short Form"), nullptr);
    finish(v, "?CANCEL", t);
}

// A picture window: the picture takes the window's room, a 20 x 20 grip sits in its corner.
void picture_window(const std::string& caption, const std::string& picture, const std::string& grip) {
    Window w(caption);
    int image = w.add(ControlKind::Image, "?IMAGE");
    w.edit(image)->fills = true;
    w.set_text(image, picture);
    int close = w.add(ControlKind::Button, "?CLOSE", "Close");
    int corner = w.add(ControlKind::Image, "?GRIP");
    auto* c = w.edit(corner);
    c->corner = true;
    c->width = c->height = 20;
    w.set_text(corner, grip);
    w.open();
    while (w.accept())
        if (w.event() == rt::Event::Accepted && w.field() == close) break;
}

// The picture fills the window and follows it as it is made larger; the grip stays in the
// bottom right corner at its 20 x 20 pixels.
TEST(QtPresenter, AFillingPictureFollowsTheWindowAndTheGripKeepsToItsCorner) {
    const std::string picture = (std::filesystem::current_path() / "wide.png").string();
    const std::string grip = (std::filesystem::current_path() / "grip.png").string();
    QImage big(800, 600, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    ASSERT_TRUE(big.save(QString::fromStdString(picture)));
    QImage small(20, 20, QImage::Format_ARGB32);
    small.fill(Qt::gray);
    ASSERT_TRUE(small.save(QString::fromStdString(grip)));
    int t = rt::START([&] { picture_window("Picture Window", picture, grip); });
    qtui::WindowView* v = wait_view("Picture Window");
    ASSERT_NE(v, nullptr);
    auto* image = child<QLabel>(v, "?IMAGE");
    auto* corner = child<QLabel>(v, "?GRIP");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(corner, nullptr);
    for (QSize size : {QSize(700, 560), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        v->frame()->resize(size);
        // The picture (4:3) is as large as the label's room allows, well past a thumbnail.
        ASSERT_TRUE(wait_for([&] {
            const QSize shown = image->pixmap().size(), room = image->contentsRect().size();
            return shown.width() > 240 && (shown.width() >= room.width() - 1 || shown.height() >= room.height() - 1);
        })) << image->pixmap().width() << " x " << image->pixmap().height();
        EXPECT_GT(image->height(), v->content()->height() / 2);
        const QWidget* content = v->content();
        EXPECT_EQ(corner->geometry(), QRect(content->width() - 20, content->height() - 20, 20, 20));
        EXPECT_TRUE(corner->isVisible());
    }
    finish(v, "?CLOSE", t);
}

// Enter after a choice in a drop list presses the default button, as it does in an entry; with
// the list dropped down it only takes the choice.
TEST(QtPresenter, EnterOnADropListPressesTheDefaultButton) {
    Log log;
    int t = rt::START([&] {
        std::string level = "User";
        Window w("Pick a Level");
        w.add(ControlKind::Prompt, "?LEVEL:PROMPT", "Le&vel:");
        int lv = w.add(ControlKind::DropList, "?LEVEL");
        w.from(lv, "User|Supervisor");
        w.use(lv, level);
        int ok = w.add(ControlKind::Button, "?OK", "&OK");
        w.set_default(ok);
        int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
        w.open();
        while (w.accept()) {
            if (w.event() != rt::Event::Accepted) continue;
            if (w.field() == ok) {
                w.update();
                log.add("ok " + level);
                break;
            }
            if (w.field() == cancel) break;
        }
        w.close();
    });
    qtui::WindowView* v = wait_view("Pick a Level");
    ASSERT_NE(v, nullptr);
    auto* combo = child<QComboBox>(v, "?LEVEL");
    ASSERT_NE(combo, nullptr);
    v->frame()->activateWindow();
    combo->setFocus();
    ASSERT_TRUE(wait_for([&] { return combo->hasFocus(); }));
    QTest::keyClick(combo, Qt::Key_Down);  // the person picks "Supervisor"
    ASSERT_TRUE(wait_for([&] { return combo->currentText() == "Supervisor"; }));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(log.wait("ok Supervisor"));
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

TEST(QtPresenter, ButtonsTabsAndModelChangesTravelBothWays) {
    Log log;
    int t = rt::START([&] { demo_window(log, "Demo Tabs"); });
    qtui::WindowView* v = wait_view("Demo Tabs");
    ASSERT_NE(v, nullptr);
    auto* tabs = child<QTabWidget>(v, "?SHEET");
    tabs->tabBar()->setCurrentIndex(1);  // the person picks the second tab
    EXPECT_TRUE(log.wait("tab=2"));

    tabs->setCurrentIndex(0);
    EXPECT_TRUE(log.wait("tab=1"));
    child<QPushButton>(v, "?TABTWO")->click();  // the procedure picks it
    EXPECT_TRUE(wait_for([&] { return tabs->currentIndex() == 1; }));

    auto* name = child<QLineEdit>(v, "?NAME");
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(wait_for([&] { return name->isVisible(); }));
    child<QPushButton>(v, "?HIDE")->click();
    EXPECT_TRUE(wait_for([&] { return !name->isVisible(); }));
    // With its prompt hidden too, the whole form row goes.
    auto* row = name->parentWidget();
    EXPECT_FALSE(child<QLabel>(v, "?NAME:PROMPT")->isVisible());
    EXPECT_FALSE(row->isVisible());

    // An alerted key pressed anywhere in the window reaches the procedure.
    QTest::keyClick(child<QCheckBox>(v, "?ACTIVE"), Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(log.wait("key " + std::to_string(rt::Key::CtrlF8) + " on "));

    QAction* hello = v->content()->findChild<QAction*>("?HELLO");
    ASSERT_NE(hello, nullptr);
    hello->trigger();
    EXPECT_TRUE(log.wait("pressed ?HELLO"));
    QAction* tool = v->content()->findChild<QAction*>("?TOOL");
    ASSERT_NE(tool, nullptr);
    tool->trigger();
    EXPECT_TRUE(log.wait("pressed ?TOOL"));
    finish(v, "?CANCEL", t);
}

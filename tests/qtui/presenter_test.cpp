// The Qt presenter driven as a person would: windows built from models, input reaching the
// procedure thread, message boxes that block only their own thread, lists that page.
#include "tests/qtui/support.h"

#include "platform/qtui/main_frame.h"
#include "platform/qtui/message_box.h"

#include "platform/qtui/window_stack.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QGuiApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <filesystem>

using namespace qtui_test;
using rt::ui::ControlKind;
using rt::ui::Window;

namespace {

// A window with one control of every kind, logging what its procedure sees.
void demo_window(Log& log, const std::string& caption) {
    // The controls are tied to these variables by w.use, and the log entries below read the
    // variables, not the widgets, so an entry shows that a value really reached the procedure.
    // They are declared before the window and therefore destroyed after it.
    std::string name = "Smith", city, notes, pay = "Cash", choice = "A";
    uint8_t active = 1;
    int32_t qty = 3;
    Window w(caption);
    // add returns the control's number, which later calls pass as the parent; without one the
    // control stands directly in the window. The order of the calls counts as well: a prompt
    // labels the entry added after it, and the percent string joins the row of the spin box before
    // it.
    int bar = w.add(ControlKind::MenuBar, "?MENUBAR");
    int file = w.add(ControlKind::Menu, "?FILEMENU", "&File", bar);
    w.add(ControlKind::Item, "?HELLO", "&Hello", file);
    int tools = w.add(ControlKind::Toolbar, "?TOOLBAR");
    w.add(ControlKind::Button, "?TOOL", "Tool", tools);
    int sheet = w.add(ControlKind::Sheet, "?SHEET");
    int t1 = w.add(ControlKind::Tab, "?TAB1", "&General", sheet);
    w.add(ControlKind::Prompt, "?NAME:PROMPT", "&Name:", t1);
    int e = w.add(ControlKind::Entry, "?NAME", "", t1);
    w.set_picture(e, "@s20");
    w.use(e, name);
    w.use(w.add(ControlKind::Check, "?ACTIVE", "Active", t1), active);
    int opt = w.add(ControlKind::Option, "?CHOICE", "Choice", t1);
    w.add(ControlKind::Radio, "?CHOICE:A", "A", opt);
    w.add(ControlKind::Radio, "?CHOICE:B", "B", opt);
    w.use(opt, choice);
    w.add(ControlKind::Prompt, "?PAY:PROMPT", "Payment:", t1);
    int drop = w.add(ControlKind::DropList, "?PAY", "", t1);
    w.from(drop, "Cash|Cheque|Card");
    w.use(drop, pay);
    w.add(ControlKind::Prompt, "?QTY:PROMPT", "Quantity:", t1);
    int spin = w.add(ControlKind::Spin, "?QTY", "", t1);
    w.set_range(spin, 0, 100);
    w.use(spin, qty);
    w.add(ControlKind::String, "?PERCENT", "%", t1);
    int t2 = w.add(ControlKind::Tab, "?TAB2", "&Notes", sheet);
    int group = w.add(ControlKind::Group, "?ADDRESS", "Address", t2);
    w.add(ControlKind::Prompt, "?CITY:PROMPT", "City:", group);
    w.use(w.add(ControlKind::Entry, "?CITY", "", group), city);
    w.add(ControlKind::Prompt, "?NOTES:PROMPT", "Notes:", t2);
    w.use(w.add(ControlKind::Text, "?NOTES", "", t2), notes);
    w.add(ControlKind::String, "?STATUS", "Ready");
    int progress = w.add(ControlKind::Progress, "?PROGRESS");
    w.set_range(progress, 0, 100);
    w.set_progress(progress, 40);
    w.add(ControlKind::Button, "?ASK", "&Ask");
    w.add(ControlKind::Button, "?HIDE", "&Hide Name");
    w.add(ControlKind::Button, "?TABTWO", "&Second Tab");
    w.add(ControlKind::Button, "?FORM", "&Form");
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    w.set_default(ok);
    w.set_role(ok, rt::ui::ButtonRole::Ok);
    w.set_role(w.add(ControlKind::Button, "?CANCEL", "Cancel"), rt::ui::ButtonRole::Cancel);
    w.alert(rt::Key::CtrlF8);
    w.open();
    // Each turn handles one event. The loop ends when accept returns false, as it does after a
    // close request, or by the return below once OK or Cancel is pressed; either way the window
    // goes with the function and the thread ends.
    while (w.accept()) {
        const rt::ui::Control* c = w.control(w.field());
        std::string n = c ? c->name : "";
        switch (w.event()) {
            case rt::Event::Accepted:
                if (n == "?NAME") log.add("name=" + name);
                else if (n == "?ACTIVE") log.add("active=" + std::to_string(active));
                else if (n == "?CHOICE") log.add("choice=" + choice);
                else if (n == "?PAY") log.add("pay=" + pay);
                else if (n == "?QTY") log.add("qty=" + std::to_string(qty));
                else if (n == "?NOTES") log.add("notes=" + notes);
                else if (n == "?ASK")
                    log.add("answer=" + std::to_string(rt::MESSAGE("Go on?", "Question", rt::Icon::Question,
                                                                   rt::Button::Yes | rt::Button::No)));
                else if (n == "?HIDE") w.hide("?NAME"), w.hide("?NAME:PROMPT");
                else if (n == "?TABTWO") w.choose_tab(sheet, t2);
                else if (n == "?FORM") {
                    // The second window runs a loop of its own inside the first window's event
                    // branch. Until that loop ends, this thread takes no events for the first
                    // window, so the form has to finish before its owner can go on.
                    Window form("Demo Form");
                    form.add(ControlKind::Prompt, "?F:PROMPT", "Value:");
                    form.add(ControlKind::Entry, "?F:VALUE");
                    form.add(ControlKind::Button, "?F:ASK", "Ask");
                    form.add(ControlKind::Button, "?F:CLOSE", "Close");
                    form.open();
                    while (form.accept()) {
                        if (form.event() != rt::Event::Accepted) continue;
                        if (form.field() == form.feq("?F:CLOSE")) break;
                        if (form.field() == form.feq("?F:ASK"))
                            log.add("form answer=" + std::to_string(rt::MESSAGE("Use it all?", "Question",
                                                                                rt::Icon::Question,
                                                                                rt::Button::Yes | rt::Button::No)));
                    }
                    // Written while the form object still exists, since it is destroyed at the end
                    // of this block. A test that has seen this entry must still wait for the owner
                    // window to be enabled again.
                    log.add("form closed");
                } else {
                    log.add("pressed " + n);
                }
                if (n == "?OK" || n == "?CANCEL") return;
                break;
            case rt::Event::NewSelection:
                // Tabs are numbered from 1 here and from 0 in Qt, so the person picking Qt's tab 1
                // is logged as tab=2.
                if (w.field() == sheet) log.add("tab=" + std::to_string(w.tab_index(sheet)));
                break;
            case rt::Event::CloseWindow: log.add("close"); break;
            case rt::Event::User: w.activate(); break;  // another thread asks for this window
            case rt::Event::AlertKey: log.add("key " + std::to_string(w.keycode()) + " on " + n); break;
            default: break;
        }
    }
}

// A browse over `total` numbered records: the queue holds one page as tall as the list shows;
// scrolling moves the page. Odd records are drawn in red.
// With vcr, navigation buttons take the scroll bar's place; ?WIDER changes the list's format to
// three columns, the middle one too narrow for its names.
void paging_browse(Log& log, int total, bool vcr = false) {
    Window w(vcr ? "Paging Browse With Buttons" : "Paging Browse");
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "40R(2)|M~No~C(0)@n5@80L(2)|M*~Name~C(0)@s20@");
    if (vcr) w.set_vcr(list, true);
    w.add(ControlKind::Button, "?INSERT", "&Add");
    w.add(ControlKind::Button, "?CHANGE", "&Change");
    w.add(ControlKind::Button, "?DELETE", "&Delete");
    w.add(ControlKind::Button, "?WIDER", "&Wider");
    w.set_role(w.add(ControlKind::Button, "?CLOSE", "Close"), rt::ui::ButtonRole::Close);
    rt::ui::Queue q;
    w.from(list, &q);
    // With the key alerted on the list, a double click on a column divider arrives as AlertKey.
    // One on a row arrives as Accepted with this key code.
    w.alert(rt::Key::MouseLeft2, list);
    int top = 0;
    auto fill = [&] {
        // The queue is cut to the rows the list shows at present, so it holds at most one page of
        // the data. The number is asked anew for every fill, since the window may have been
        // resized.
        int n = w.items(list);
        // The event branches move top freely and rely on this clamp. With 100 records and 15 rows
        // the limit is 85, so ScrollBottom's 100 becomes 85 and shows records 86 to 100; with
        // fewer records than rows the limit is 0.
        top = std::clamp(top, 0, std::max(0, total - n));
        q.clear();
        for (int i = top; i < std::min(top + n, total); ++i) {
            std::string red = (i + 1) % 2 ? std::to_string(rt::Color::Red) : "-1";
            // The name column is marked with a star in the format, and the four fields after the
            // name are its colours. The first is the text colour, and -1 leaves a colour unset, so
            // record 1 comes out red and record 2 has no colour of its own.
            q.push_back({std::to_string(i + 1), "Name " + std::to_string(i + 1), red, "-1", "-1", "-1"});
        }
        w.refresh_list(list);
        // The thumb is a percentage of the way top can travel: 85 * 100 / (100 - 15) is 100 at the
        // end. When everything fits there is nothing to travel, and the condition keeps the
        // division from being by zero.
        w.set_thumb(list, total > n ? top * 100 / (total - n) : 0);
        log.add("page " + std::to_string(top + 1) + " rows " + std::to_string(q.size()));
    };
    w.open();
    // How many rows fit depends on the list as it is shown, so the first page is filled after open
    // and replaced whenever a Sized event arrives.
    fill();
    w.set_selected(list, 1);
    while (w.accept()) {
        int n = w.items(list);
        switch (w.event()) {
            case rt::Event::Sized: fill(); break;
            case rt::Event::ScrollDown: top += 1, fill(); break;
            case rt::Event::ScrollUp: top -= 1, fill(); break;
            case rt::Event::PageDown: top += n, fill(); break;
            case rt::Event::PageUp: top -= n, fill(); break;
            case rt::Event::ScrollTop: top = 0, fill(); break;
            case rt::Event::ScrollBottom: top = total, fill(); break;
            case rt::Event::NewSelection:
                // selected counts from 1 within the page, not within the data, and a value of 0 is
                // passed over as no row. The record's own number is read from the first field of
                // that queue row.
                if (int s = w.selected(list); s > 0) log.add("selected " + q[size_t(s - 1)][0]);
                break;
            case rt::Event::AlertKey:
                // A double click on a column's divider widens that column.
                if (w.mouse_zone() == 1) {
                    w.set_column_width(list, w.mouse_column(), 150);
                    log.add("fit " + std::to_string(w.mouse_column()));
                }
                break;
            case rt::Event::Accepted:
                if (w.field() == w.feq("?CLOSE")) return;
                if (w.field() == w.feq("?WIDER")) {
                    // The middle column is given a width of 20, too little for its names. The page
                    // is filled again before the entry is logged, so a test that sees the entry
                    // knows the procedure has set the new format.
                    w.set_format(list, "30R(2)|M~No~C(0)@n5@20L(2)|M~Name~C(0)40L(2)|M~Tail~C(0)@s20@");
                    fill();
                    log.add("wider");
                }
                if (w.field() == list && w.keycode() == rt::Key::MouseLeft2)
                    log.add("activated " + q[size_t(w.selected(list) - 1)][0]);
                break;
            default: break;
        }
    }
}

// Ends a demo window's procedure through its Cancel button and waits for its thread.
void finish(qtui::WindowView* v, const char* button, int thread) {
    // A button that is not found is not pressed, and the check below then reports the thread as
    // still running. Waiting for the thread matters beyond the check itself, because the procedure
    // writes to a Log on the caller's stack.
    if (auto* b = child<QPushButton>(v, button)) b->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(thread); }));
}

}  // namespace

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
    // A form row is a widget of its own, so having the same parent means being on the same row.
    EXPECT_EQ(percent->parentWidget(), child<QDoubleSpinBox>(v, "?QTY")->parentWidget());
    // OK and Cancel share the bottom bar, OK left of Cancel and below everything else.
    auto* ok = child<QPushButton>(v, "?OK");
    auto* cancel = child<QPushButton>(v, "?CANCEL");
    ASSERT_TRUE(ok && cancel);
    v->frame()->resize(700, 560);
    // The layout follows the resize only when its events are handled; the positions read below
    // could otherwise be the old ones.
    QApplication::processEvents();
    EXPECT_LT(ok->x(), cancel->x());
    EXPECT_EQ(ok->y(), cancel->y());
    // The two widgets have different parents, so both positions are brought into the content's
    // coordinates first. The sum less 1 is the tabs' last pixel row: with tabs at y 40 and 300
    // high it is 339, and OK must start at 340 or lower down.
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
    // Qt emits activated only for a choice made by a person, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit pay->activated(2);
    EXPECT_TRUE(log.wait("pay=Card"));
    auto* qty = child<QDoubleSpinBox>(v, "?QTY");
    qty->setValue(7);
    EXPECT_TRUE(log.wait("qty=7"));

    // A value typed and then a button clicked at once: the value goes in first.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Brown");
    // click() does not move the focus, so the name field is not left in the usual way; the typed
    // text has to be handed over before the button's press all the same.
    child<QPushButton>(v, "?OK")->click();
    EXPECT_TRUE(log.wait("pressed ?OK"));
    auto lines = log.lines();
    auto brown = std::find(lines.begin(), lines.end(), "name=Brown");
    auto okp = std::find(lines.begin(), lines.end(), "pressed ?OK");
    // If the name never arrived, brown is the end of the list and lies behind the press, so this
    // comparison fails in that case too.
    EXPECT_LT(brown, okp);
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

// A form whose second tab is wider than its first: two groups side by side of wide entries.
void two_tab_form(const std::string& caption) {
    // The first page needs one entry of 5 characters, the second two groups with four entries of
    // 40 each. A window sized from the visible page alone would therefore change with the tab.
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
    // Layout may still be settling after the window appears, so the size to compare with is taken
    // a little later. The same pause follows the tab change, to catch a resize that comes late.
    QTest::qWait(100);
    const QSize first = v->frame()->size();
    // A mouse click at the middle of the second tab, in the tab bar's coordinates, takes the same
    // path as a person's.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_TRUE(wait_for([&] { return tabs->currentIndex() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(v->frame()->size(), first);
    // The wide page's entries show at their full width.
    auto* entry = child<QLineEdit>(v, "?RIGHT1");
    // Being as wide as its maximum shows that the entry was not squeezed to fit a window sized for
    // the short page.
    EXPECT_EQ(entry->width(), entry->maximumWidth());
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) v->frame()->grab().save(QString(dir) + "/tab_sizes.png");
    child<QPushButton>(v, "?CANCEL")->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

// A form of many rows, its OK button at the bottom.
void tall_form(const std::string& caption, int rows) {
    Window w(caption);
    for (int i = 1; i <= rows; ++i) {
        const std::string name = "?LINE" + std::to_string(i);
        w.add(ControlKind::Prompt, name + ":PROMPT", "Line " + std::to_string(i) + ":");
        w.set_picture(w.add(ControlKind::Entry, name), "@s20");
    }
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    w.open();
    while (w.accept())
        if (w.event() == rt::Event::Accepted && w.field() == ok) break;
}

// A window taller than its room stays on the screen and scrolls; its last button can be
// reached and pressed. A window that fits has no scroll area.
TEST(QtPresenter, ATallFormStaysOnTheScreenAndScrolls) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // A row takes more than 10 pixels, so one row for each 10 pixels of screen height overflows
    // it: 1000 pixels give 100 rows.
    const int rows = room.height() / 10;  // far more than fit
    int t = rt::START([rows] { tall_form("Tall Form", rows); });
    qtui::WindowView* v = wait_view("Tall Form");
    ASSERT_NE(v, nullptr);
    QTest::qWait(50);
    // With no main frame the window stands alone, and when it is too tall its frame is itself the
    // scroll area.
    auto* scroll = qobject_cast<QScrollArea*>(v->frame());
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(v->frame()->frameGeometry().height(), room.height());
    EXPECT_TRUE(room.contains(v->frame()->geometry().topLeft()));
    auto* ok = child<QPushButton>(v, "?OK");
    ASSERT_NE(ok, nullptr);
    scroll->ensureWidgetVisible(ok);
    // The button's middle is mapped into the viewport's coordinates: inside that rectangle it is
    // really in view, so the mouse click sent next is one that a person could make.
    EXPECT_TRUE(scroll->viewport()->rect().contains(ok->mapTo(scroll->viewport(), ok->rect().center())));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));

    // In the main window's area, a browse taller than the area scrolls inside its sub-window.
    auto frame = std::make_unique<qtui::MainFrame>("Host");
    frame->resize(700, 450);
    frame->show();
    t = rt::START([] { tall_form("Tall Browse", 40); });
    v = wait_view("Tall Browse");
    ASSERT_NE(v, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(v->frame());
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(qobject_cast<QScrollArea*>(sub->widget()), nullptr);
    EXPECT_LE(sub->height(), frame->mdi_area()->viewport()->height());
    finish(v, "?OK", t);

    t = rt::START([] { two_tab_form("Short Form"); });
    v = wait_view("Short Form");
    ASSERT_NE(v, nullptr);
    auto* short_sub = qobject_cast<QMdiSubWindow*>(v->frame());
    ASSERT_NE(short_sub, nullptr);
    EXPECT_EQ(qobject_cast<QScrollArea*>(short_sub->widget()), nullptr);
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
    // The second size is larger than the first, so a picture scaled once and then left alone would
    // fail on the second turn.
    for (QSize size : {QSize(700, 560), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        v->frame()->resize(size);
        // The picture (4:3) is as large as the label's room allows, well past a thumbnail.
        ASSERT_TRUE(wait_for([&] {
            // The shape of the picture is kept, so only one side has to reach the room's edge; a
            // pixel is allowed for rounding. In a room of 680 x 480 the 4:3 picture is 640 x 480
            // and its height decides. The width over 240 rules out a picture still at a small
            // size.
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

// Both directions are covered: what a person does shows up in the log, and what the procedure does
// to its window shows up in the widgets. The procedure works on another thread, so its changes are
// waited for and not read at once.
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
    // The name entry lies on the first page, which ?TABTWO has just left; its hiding would show
    // nothing unless the entry is visible first.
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

    // Menu items and toolbar buttons become actions that carry the control's name, so they are
    // searched for as QAction and triggered, not clicked.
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

// ?ASK makes the procedure call rt::MESSAGE inside its event loop, and the value that call returns
// is written to the log. The test can thus follow the answer from the Qt button back to the
// waiting thread.
TEST(QtPresenter, MessageBoxBlocksOnlyItsOwnThreadAndReturnsTheAnswer) {
    Log a_log, b_log;
    int a = rt::START([&] { demo_window(a_log, "Demo A"); });
    int b = rt::START([&] { demo_window(b_log, "Demo B"); });
    qtui::WindowView* va = wait_view("Demo A");
    qtui::WindowView* vb = wait_view("Demo B");
    ASSERT_TRUE(va && vb);
    child<QPushButton>(va, "?ASK")->click();
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Question");
    EXPECT_EQ(box->text(), "Go on?");
    // A dialog with a title and a close box only: the window manager adds no minimise or
    // maximise buttons.
    Qt::WindowFlags flags = box->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(va->content()->isEnabled());
    EXPECT_TRUE(vb->content()->isEnabled());
    // The other window goes on working while A's thread waits.
    vb->content()->findChild<QAction*>("?HELLO")->trigger();
    EXPECT_TRUE(b_log.wait("pressed ?HELLO"));

    box->button(QMessageBox::No)->click();
    EXPECT_TRUE(a_log.wait("answer=" + std::to_string(rt::Button::No)));
    EXPECT_TRUE(wait_for([&] { return va->content()->isEnabled(); }));
    finish(va, "?CANCEL", a);
    finish(vb, "?CANCEL", b);
}

TEST(QtPresenter, MessageAskedOnTheGuiThreadIsAnsweredWithoutHanging) {
    // MESSAGE is called here on the thread that also runs Qt. If it merely slept until an answer
    // came, this timer would never fire and no one could press Retry.
    QTimer::singleShot(50, [] {
        if (QMessageBox* box = wait_box()) box->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(rt::MESSAGE("Disk full", "Hey!...", rt::Icon::Hand, rt::Button::Retry | rt::Button::Cancel),
              rt::Button::Retry);
    // Texts of its own: the answer is the index of the text.
    rt::MessageRequest r;
    r.text = "Print or mail?";
    r.button_texts = {"&Print", "&Mail", "Cancel"};
    std::unique_ptr<QMessageBox> box(qtui::make_message_box(r, nullptr));
    ASSERT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);  // text never read as markup
    EXPECT_EQ(qtui::fallback_answer(r), 3);          // gone unanswered: the cancel-like last one
    // The button is looked up by its text, since the order in buttons() need not be that of
    // button_texts.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "&Mail") b->click();
    EXPECT_EQ(qtui::message_answer(box.get()), 2);
}

// A thread waiting for another station's lock: its box says so and goes with the wait; Cancel
// makes the thread give up.
TEST(QtPresenter, AWaitForAnotherStationShowsItsBoxUntilOverOrCancelled) {
    auto wait_dialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Waiting for another station")
                return d;
        return static_cast<QDialog*>(nullptr);
    };
    auto label = [&] {
        // The dialog is looked up at each call, as it can vanish between two. With none up the
        // text is empty, and a search in it finds nothing.
        QDialog* d = wait_dialog();
        QLabel* l = d ? d->findChild<QLabel*>() : nullptr;
        return l ? l->text().toStdString() : std::string();
    };
    Log log;
    // go_on and end hold the thread at fixed points so the GUI thread can look at the box before
    // the next step. They are atomic because one thread writes them while the other reads.
    std::atomic<bool> go_on{false}, end{false};
    rt::START([&] {
        log.add(rt::ui::show_waiting("Another station is saving to Customer.Tps. 2 of 60 seconds") ? "waits" : "gave up");
        while (!go_on) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log.add(rt::ui::show_waiting("Another station is saving to Customer.Tps. 3 of 60 seconds") ? "waits" : "gave up");
        rt::ui::end_waiting();
        while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A new wait, cancelled by the person.
        rt::ui::show_waiting("Another station is saving to Stock.Tps.");
        bool cancelled = false;
        for (int i = 0; i < 2000 && !cancelled; ++i) {
            cancelled = !rt::ui::show_waiting("Another station is saving to Stock.Tps.");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        rt::ui::end_waiting();
        log.add(cancelled ? "cancelled" : "not cancelled");
    });
    ASSERT_TRUE(wait_for([&] { return label().find("2 of 60") != std::string::npos; }));
    EXPECT_TRUE(log.wait("waits"));
    go_on = true;
    ASSERT_TRUE(wait_for([&] { return label().find("3 of 60") != std::string::npos || !wait_dialog(); }));
    EXPECT_TRUE(wait_for([&] { return !wait_dialog(); }));  // over: the box is gone
    // Released only after the first box has gone, so that the box found next belongs to the second
    // wait.
    end = true;
    ASSERT_TRUE(wait_for([&] { return label().find("Stock.Tps") != std::string::npos; }));
    QPushButton* cancel = wait_dialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "&Cancel");
    cancel->click();
    EXPECT_TRUE(log.wait("cancelled"));
    EXPECT_TRUE(wait_for([&] { return !wait_dialog(); }));
    EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
}

TEST(QtPresenter, SecondWindowOfAThreadIsModalToThatThreadOnly) {
    Log log, other;
    int t = rt::START([&] { demo_window(log, "Demo Owner"); });
    int o = rt::START([&] { demo_window(other, "Demo Other"); });
    qtui::WindowView* owner = wait_view("Demo Owner");
    qtui::WindowView* free = wait_view("Demo Other");
    ASSERT_TRUE(owner && free);
    child<QPushButton>(owner, "?FORM")->click();
    qtui::WindowView* form = wait_view("Demo Form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->snapshot().depth, 1);
    EXPECT_TRUE(form->content()->isEnabled());
    EXPECT_FALSE(owner->content()->isEnabled());
    EXPECT_TRUE(free->content()->isEnabled());
    EXPECT_EQ(qtui::window_stack().top(t), form->frame());
    child<QPushButton>(form, "?F:CLOSE")->click();
    EXPECT_TRUE(log.wait("form closed"));
    // The form goes away on the procedure's thread after the log entry, and the owner comes back
    // some time later; ?CANCEL pressed before that would have no effect.
    EXPECT_TRUE(wait_for([&] { return owner->content()->isEnabled(); }));
    finish(owner, "?CANCEL", t);
    finish(free, "?CANCEL", o);
}

TEST(QtPresenter, CloseBoxAsksTheModelWhichClosesTheWindow) {
    Log log;
    int t = rt::START([&] { demo_window(log, "Demo Close"); });
    qtui::WindowView* v = wait_view("Demo Close");
    ASSERT_NE(v, nullptr);
    int id = v->id();
    // Closing the frame ends nothing by itself: the request reaches the procedure as a CloseWindow
    // event, and a later accept returns false. The window then goes with the procedure, so no
    // Cancel is pressed here.
    v->frame()->close();
    EXPECT_TRUE(log.wait("close"));
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
    EXPECT_TRUE(wait_for([&] { return presenter().view(id) == nullptr; }));
}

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
        // The right count is the largest that fits whole: with rows 20 high and 310 pixels of room
        // it is 15, as 15 * 20 = 300 fits and 16 * 20 = 320 does not. The wait is needed because
        // the new height has to reach the procedure, which then fills the page again.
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
    // A page down moves top by the rows shown: with 15 rows the second page starts at record 16.
    std::string second_page = std::to_string(rows + 1);
    EXPECT_TRUE(wait_for([&] { return model->index(0, 0).data().toString().trimmed().toStdString() == second_page; }));
    QTest::keyClick(table, Qt::Key_End);
    EXPECT_TRUE(wait_for([&] { return model->index(rows - 1, 0).data().toString().trimmed() == "100"; }));
    // The bar's value is the percentage the procedure sets as its thumb. At the end top is 100
    // less the rows shown, which is the whole way it can travel, hence 100.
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
    // One pixel inside the right edge of the first section is near enough to count as its divider.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) - 1, header->height() / 2));
    EXPECT_TRUE(log.wait("fit 1"));
    // The expected width comes from the list model's own conversion with the table's font, so the
    // check does not depend on which font the machine has.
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
        // The first three columns are given 20 to 24 units for texts of 8 to 10 characters, so the
        // picture and not the given width has to decide.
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
    // The pixels that the procedure's width of 20 amounts to: the middle column may not become
    // narrower than this.
    const int least = qtui::ListModel::width_px(20, table->fontMetrics());
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, hence the
    // cast.
    auto needs = [&] { return static_cast<QAbstractItemView*>(table)->sizeHintForColumn(1); };
    // Makes sure the case is a real one: if the names fitted in the given width, the widening
    // checked next would prove nothing.
    EXPECT_GT(needs(), least);
    EXPECT_TRUE(wait_for([&] { return header->sectionSize(1) >= needs(); })) << header->sectionSize(1) << " for " << needs();
    const int widened = header->sectionSize(1);
    EXPECT_GT(widened, least);
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) v->frame()->grab().save(QString(dir) + "/vcr_wider.png");
    // Narrowed again (a new format must not hold the window at the width it had), the columns
    // still end at the list's edge: a widened column keeps only what the room allows.
    v->frame()->resize(200, 420);
    // The window may stop above 200 because its contents have a least size, so the test asks only
    // for clearly less than the 1000 it had.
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
    // Index 5 is >|, the jump to the end, so the last row has to become record 100.
    nav[5]->click();
    EXPECT_TRUE(wait_for([&] { return table->model()->index(table->model()->rowCount() - 1, 0).data().toString().trimmed() == "100"; }));
    child<QPushButton>(v, "?CLOSE")->click();
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

TEST(QtPresenter, MainFrameHostsFirstWindowsAsMdiChildrenAndFormsAboveIt) {
    Log a_log, b_log;
    // The main frame has to exist before the threads open their windows, or they would stand alone
    // instead of in its area. A is waited for before B starts, so B is the newer window and is
    // expected to be the active one.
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
    EXPECT_TRUE(wait_for([&] { return frame->mdi_area()->activeSubWindow() == vb->frame(); }));

    // A mnemonic acts in the active window only, though both windows have the same one.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Alt+H is sent to the frame's QWindow and not to a widget, so it passes through Qt's shortcut
    // handling as typed keys do; there the ?HIDE buttons of both windows could answer to it.
    QTest::keyClick(frame->windowHandle(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(wait_for([&] { return !child<QLineEdit>(vb, "?NAME")->isVisible(); }));
    EXPECT_TRUE(child<QLineEdit>(va, "?NAME")->isVisibleTo(va->content()));

    // The procedure brings its window forward when another thread asks it to.
    ASSERT_TRUE(rt::POST(rt::Event::User, 0, a));
    // The posted User event is taken up in A's own loop, which calls activate; the switch comes
    // from the procedure, not from the test.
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
    // A sub-window can go a little after its procedure's thread has ended, so the area is given
    // time to empty before the frame is destroyed at the end of the test.
    EXPECT_TRUE(wait_for([&] { return frame->mdi_area()->subWindowList().isEmpty(); }));
}

// A list in the main window's area with a form above it; the form's Start opens a window on a
// thread of its own, as a form starts a report or another list.
void list_and_starting_form(Log& log) {
    // The list is opened first, which makes it the thread's first window and puts it into the main
    // area, with the form above it. Its own loop starts only after the form has closed.
    Window list("Starting List");
    const int close = list.add(ControlKind::Button, "?CLOSE", "Close");
    list.open();
    Window form("Starting Form");
    const int start = form.add(ControlKind::Button, "?START", "Start");
    const int cancel = form.add(ControlKind::Button, "?CANCEL", "Cancel");
    form.open();
    while (form.accept()) {
        if (form.event() != rt::Event::Accepted) continue;
        // Only log is captured: the new thread can outlive the form and this function, and log
        // belongs to the test.
        if (form.field() == start) rt::START([&log] { demo_window(log, "Started Window"); });
        if (form.field() == cancel) break;
    }
    // Closed by an explicit call, since the form object lives on until the function returns while
    // the list is still in use. The log entry is therefore written after the close.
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
    // Looked up again by title rather than through the earlier pointer, so a view lost together
    // with the form would be noticed here.
    started = presenter().find("Started Window");
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->frame()->isVisible());
    // Qt deletes a widget's children with it, so the started window had to be given another
    // parent, the main frame, before the form's frame went.
    EXPECT_EQ(started->frame()->parentWidget(), frame.get());
    child<QLineEdit>(started, "?NAME")->setText("Jones");  // still a live window
    // The form started this thread, so the test was never told its number; the window stack knows
    // it by the frame.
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
    // The form, not the first window, is on top of the thread when it asks, so the box takes the
    // form's frame as its parent.
    EXPECT_EQ(box->parentWidget(), form->frame());
    EXPECT_TRUE(box->isVisible());
    // Three levels are stacked now, and they open up one at a time: the answer frees the form, and
    // closing the form frees the owner.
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
    // No procedure is run here: choosing an action calls the opener with the procedure's name, and
    // the names are collected in the order chosen.
    std::vector<std::string> opened;
    auto noop = [] {};
    // Each entry gives the name, the menu path with bars between its levels, the caption and a
    // function. Reports is spelt in two ways, and both entries have to end up in one menu.
    frame.add_procedure_menus({{"BRW:ONE", "Customers", "Customer &List", noop},
                               {"PRN:TWO", "Reports|Customers", "", noop},
                               {"PRN:THREE", "reports|Stock", "Stock Listing", noop},
                               {"UPD:HIDDEN", "", "Not on a menu", noop}},
                              [&](const std::string& name) { opened.push_back(name); });
    QStringList top;
    for (QAction* a : frame.menuBar()->actions()) top << a->text();
    // The procedures' menus stand between File and Window, in the order in which their first
    // entries came.
    EXPECT_EQ(top, (QStringList{"File", "Customers", "Reports", "Window", "Help"}));
    // The lookup ignores case, while the opener later receives the name as it was registered.
    QAction* two = frame.procedure_action("prn:two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->text(), "PRN:TWO");  // no caption: the name
    auto* reports = frame.menuBar()->actions()[2]->menu();
    ASSERT_NE(reports, nullptr);
    QStringList subs;
    for (QAction* a : reports->actions()) subs << a->text();
    EXPECT_EQ(subs, (QStringList{"Customers", "Stock"}));  // one menu per path, whatever its case
    EXPECT_EQ(frame.procedure_action("UPD:HIDDEN"), nullptr);
    two->trigger();
    frame.procedure_action("BRW:ONE")->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"PRN:TWO", "BRW:ONE"}));
}

TEST(QtPresenter, FileMasksBecomeQtNameFilters) {
    // A mask is a list of label and pattern pairs divided by bars. In the filter the semicolons
    // within a pattern become blanks, and the pairs are joined by two semicolons. The second case
    // has no bar, so it gets the label Files, and the blanks after its semicolons do not count; an
    // empty mask gives an empty filter.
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

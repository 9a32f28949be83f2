// The windows of the presenter tests (one of every kind of control, a paging browse) and finish.
#include "tests/qtui/presenter_fixture.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>

namespace qtui_test {

using rt::ui::ControlKind;
using rt::ui::Window;

// A window with one control of every kind, logging what its procedure sees.
void demo_window(Log& log, const std::string& caption) {
    // These variables are declared before the window, so they outlive it. Each is tied to a
    // control by w.use, and the Accepted branches below read the entered value straight from them.
    std::string name = "Smith", city, notes, pay = "Cash", choice = "A";
    uint8_t active = 1;
    int32_t qty = 3;
    Window w(caption);
    // The number add returns is what later calls take as the parent: the item goes under the menu,
    // and the menu under the bar. A control added without a parent belongs to the window itself.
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
    // The choices are parted by bars and pay starts as the first of them. Picking the third, index
    // 2 in the combo box, logs "pay=Card".
    w.from(drop, "Cash|Cheque|Card");
    w.use(drop, pay);
    w.add(ControlKind::Prompt, "?QTY:PROMPT", "Quantity:", t1);
    int spin = w.add(ControlKind::Spin, "?QTY", "", t1);
    w.set_range(spin, 0, 100);
    w.use(spin, qty);
    // Its place in the order matters: it must come straight after the spin to share that row.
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
    // Only through this call does the key come back as an AlertKey event in the loop below.
    w.alert(rt::Key::CtrlF8);
    w.open();
    while (w.accept()) {
        // An event may belong to no field. The name is then empty, and an alerted key is logged as
        // "key", its code and "on" with nothing after it.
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
                    // This second window runs its own accept loop on the same thread, so the outer
                    // loop handles no event until the form's loop ends.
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
                    // The form is still in scope here: the line is logged once its loop has ended,
                    // but before the Window object is destroyed at the closing brace.
                    log.add("form closed");
                } else {
                    // Whatever has no branch of its own ends up here: the menu item, the toolbar
                    // button, OK and Cancel, and also the city entry.
                    log.add("pressed " + n);
                }
                // The return comes after the logging, so "pressed ?OK" is in the log before the
                // thread ends.
                if (n == "?OK" || n == "?CANCEL") return;
                break;
            case rt::Event::NewSelection:
                // Tabs count from 1 here, while Qt's count from 0: the second page logs "tab=2".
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
void paging_browse(Log& log, int total, bool vcr) {
    Window w(vcr ? "Paging Browse With Buttons" : "Paging Browse");
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "40R(2)|M~No~C(0)@n5@80L(2)|M*~Name~C(0)@s20@");
    if (vcr) w.set_vcr(list, true);
    // These three buttons have no branch in the loop, so pressing them logs nothing.
    w.add(ControlKind::Button, "?INSERT", "&Add");
    w.add(ControlKind::Button, "?CHANGE", "&Change");
    w.add(ControlKind::Button, "?DELETE", "&Delete");
    w.add(ControlKind::Button, "?WIDER", "&Wider");
    w.set_role(w.add(ControlKind::Button, "?CLOSE", "Close"), rt::ui::ButtonRole::Close);
    rt::ui::Queue q;
    // The list is given the queue's address, so fill changes the queue in place and then calls
    // refresh_list.
    w.from(list, &q);
    w.alert(rt::Key::MouseLeft2, list);
    int top = 0;
    auto fill = [&] {
        int n = w.items(list);
        // Callers may move top past either end, as it is brought back here. With 100 records and
        // 10 rows it stays within 0 to 90; with fewer records than rows the inner max keeps the
        // upper bound at 0.
        top = std::clamp(top, 0, std::max(0, total - n));
        q.clear();
        for (int i = top; i < std::min(top + n, total); ++i) {
            // The record's number is i + 1, so i = 0 is record 1, which is odd and gets the red
            // value; even records get -1 in its place.
            std::string red = (i + 1) % 2 ? std::to_string(rt::Color::Red) : "-1";
            q.push_back({std::to_string(i + 1), "Name " + std::to_string(i + 1), red, "-1", "-1", "-1"});
        }
        w.refresh_list(list);
        // The thumb is a percentage of the way top can travel: 100 records, 10 rows and top 45
        // give 4500 / 90 = 50. When everything fits, the test avoids a division by zero.
        w.set_thumb(list, total > n ? top * 100 / (total - n) : 0);
        log.add("page " + std::to_string(top + 1) + " rows " + std::to_string(q.size()));
    };
    w.open();
    // The page size comes from the rows the list shows, so the first page is filled after opening,
    // and again at each Sized event.
    fill();
    w.set_selected(list, 1);
    while (w.accept()) {
        int n = w.items(list);
        switch (w.event()) {
            case rt::Event::Sized: fill(); break;
            // The comma moves top first and then refills; at either end the clamp in fill leaves
            // the page where it was.
            case rt::Event::ScrollDown: top += 1, fill(); break;
            case rt::Event::ScrollUp: top -= 1, fill(); break;
            case rt::Event::PageDown: top += n, fill(); break;
            case rt::Event::PageUp: top -= n, fill(); break;
            case rt::Event::ScrollTop: top = 0, fill(); break;
            // One past the last record is enough, since fill pulls it back to the last full page.
            case rt::Event::ScrollBottom: top = total, fill(); break;
            case rt::Event::NewSelection:
                // The selection counts from 1 within the page, not the whole file. With top at 20,
                // selected row 3 is q[2], record 23.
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
                    w.set_format(list, "30R(2)|M~No~C(0)@n5@20L(2)|M~Name~C(0)40L(2)|M~Tail~C(0)@s20@");
                    // The refill logs its "page" line before "wider" appears.
                    fill();
                    log.add("wider");
                }
                // Accepted on the list counts as opening a record only when a double click caused
                // it.
                if (w.field() == list && w.keycode() == rt::Key::MouseLeft2)
                    log.add("activated " + q[size_t(w.selected(list) - 1)][0]);
                break;
            default: break;
        }
    }
}

// Ends a demo window's procedure through its Cancel button and waits for its thread.
void finish(qtui::WindowView* v, const char* button, int thread) {
    // Any button can be named, not just Cancel. If none is found nothing is clicked, and a thread
    // still running makes the check below fail.
    if (auto* b = child<QPushButton>(v, button)) b->click();
    // Tests pass the procedure a Log on their own stack by reference, so the thread has to end
    // before the test returns.
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(thread); }));
}

}  // namespace qtui_test

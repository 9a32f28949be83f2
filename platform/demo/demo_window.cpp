// The demonstration window: one control of every kind, each doing what it is for.
#include "platform/abc/window/window_manager.h"
#include "platform/demo/demo.h"
#include "platform/rt/numbers.h"
#include "platform/rt/ui/dialogs.h"

namespace demo {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;

// Binds the controls to local variables and puts the behaviour into lambdas that the window
// manager calls back. The variables live as long as the function, so nothing entered here is kept
// once the window closes.
void WIN_DEMO() {
    std::string name = "Sample", notes = "Line one\nLine two", kind = "Retail", payment = "Cash", city = "York";
    std::string picture_file;
    double price = 1234.5;
    int32_t quantity = 3;
    uint8_t taxable = 1;
    // Item and quantity, each followed by its four colours.
    rt::ui::Queue rows{{"Apples", "-1", "-1", "-1", "-1", "3", "-1", "-1", "-1", "-1"},
                       {"Pears", "255", "-1", "-1", "-1", "12", "255", "-1", "-1", "-1"}};

    rt::ui::Window w("Every Control");
    int bar = w.add(ControlKind::MenuBar, "?MENUBAR");
    int file_menu = w.add(ControlKind::Menu, "?FILEMENU", "&File", bar);
    int m_open = w.add(ControlKind::Item, "?OPENITEM", "&Open Picture...", file_menu);
    w.add(ControlKind::Line, "?SEP1", {}, file_menu);
    int m_exit = w.add(ControlKind::Item, "?EXITITEM", "E&xit", file_menu);
    int tools = w.add(ControlKind::Toolbar, "?TOOLBAR");
    int t_ask = w.add(ControlKind::Button, "?TOOLASK", {}, tools);
    w.set_icon(t_ask, "XPHELP2.ICO");
    w.set_tip(t_ask, "Ask a question");
    int sheet = w.add(ControlKind::Sheet, "?SHEET");
    int tab1 = w.add(ControlKind::Tab, "?TAB1", "&Entries", sheet);
    w.add(ControlKind::Prompt, "?NAME:PROMPT", "&Name:", tab1);
    int e_name = w.add(ControlKind::Entry, "?NAME", {}, tab1);
    w.set_picture(e_name, "@s20");
    w.use(e_name, name);
    w.add(ControlKind::Prompt, "?PRICE:PROMPT", "&Price:", tab1);
    int e_price = w.add(ControlKind::Entry, "?PRICE", {}, tab1);
    w.set_picture(e_price, "@n-12.2");
    w.use(e_price, price);
    w.add(ControlKind::Prompt, "?QTY:PROMPT", "&Quantity:", tab1);
    int spin = w.add(ControlKind::Spin, "?QTY", {}, tab1);
    w.set_range(spin, 1, 99);
    w.use(spin, quantity);
    // Has no bound variable; its text is set by show_total and by a click on the region.
    int total = w.add(ControlKind::String, "?TOTAL", {}, tab1);
    w.add(ControlKind::Prompt, "?NOTES:PROMPT", "N&otes:", tab1);
    int text = w.add(ControlKind::Text, "?NOTES", {}, tab1);
    w.use(text, notes);
    int check = w.add(ControlKind::Check, "?TAXABLE", "&Taxable", tab1);
    w.use(check, taxable);
    int tab2 = w.add(ControlKind::Tab, "?TAB2", "&Choices", sheet);
    int opt = w.add(ControlKind::Option, "?KIND", "Kind", tab2);
    w.add(ControlKind::Radio, "?KIND:RETAIL", "Retail", opt);
    w.add(ControlKind::Radio, "?KIND:TRADE", "Trade", opt);
    w.use(opt, kind);
    w.add(ControlKind::Prompt, "?PAYMENT:PROMPT", "Pa&yment:", tab2);
    int drop = w.add(ControlKind::DropList, "?PAYMENT", {}, tab2);
    w.from(drop, "Cash|Cheque|Card");
    w.use(drop, payment);
    w.add(ControlKind::Prompt, "?CITY:PROMPT", "C&ity:", tab2);
    int combo = w.add(ControlKind::DropCombo, "?CITY", {}, tab2);
    w.from(combo, "Bath|Leeds|York");
    w.use(combo, city);
    int group = w.add(ControlKind::Group, "?GROUP", "Stock", tab2);
    int list = w.add(ControlKind::List, "?LIST", {}, group);
    // Quantity is field 6 because the item in field 1 is followed by its four colours, as the rows
    // above are laid out.
    w.set_format(list, "80L(2)|M*~Item~@s20@#1#40R(2)*~Qty~@n5@#6#");
    w.from(list, &rows);
    int tab3 = w.add(ControlKind::Tab, "?TAB3", "&Pictures", sheet);
    w.add(ControlKind::Box, "?BOX", {}, tab3);
    w.add(ControlKind::Panel, "?PANEL", {}, tab3);
    int image = w.add(ControlKind::Image, "?IMAGE", {}, tab3);
    int region = w.add(ControlKind::Region, "?REGION", {}, tab3);
    int progress = w.add(ControlKind::Progress, "?PROGRESS", {}, tab3);
    // The range matches the values that the timer runs through, 0 to 100.
    w.set_range(progress, 0, 100);
    int ask = w.add(ControlKind::Button, "?ASK", "&Ask");
    int close = w.add(ControlKind::Button, "?CLOSE", "Close");
    w.set_role(close, rt::ui::ButtonRole::Close);
    // Makes a left click on the region arrive as an AlertKey event, which TakeFieldEvent passes to
    // region_click.
    w.alert(rt::Key::MouseLeft, region);

    // A local struct cannot use the function's local variables, so its overrides call
    // std::function members that hold capturing lambdas. All three must be assigned before Run,
    // since calling an empty one throws.
    struct ThisWindow : abc::WindowManager {
        std::function<Level()> accepted;
        // The lambda goes first, and any answer but Benign is returned at once without the base
        // class seeing the event.
        Level TakeAccepted() override {
            Level l = accepted();
            return l == Level::Benign ? WindowManager::TakeAccepted() : l;
        }
        std::function<void()> timer;
        // The base class still receives the timer event after the progress bar has moved.
        Level TakeWindowEvent() override {
            if (window().event() == Event::Timer) timer();
            return WindowManager::TakeWindowEvent();
        }
        std::function<void()> region_click;
        Level TakeFieldEvent() override {
            if (window().event() == Event::AlertKey) region_click();
            return WindowManager::TakeFieldEvent();
        }
    } tw;
    double done = 0;
    // With the starting values this is 1234.5 * 3, so 3703.5 is formatted. It reads the bound
    // variables, not the text of the controls.
    auto show_total = [&] {
        w.set_text(total, "Total: " + rt::ui::format_value(rt::number_text(price * quantity), "@n-14.2", true));
    };
    tw.accepted = [&]() -> Level {
        int f = w.field();
        // Price and quantity are the two factors of the total, so accepting either one
        // recalculates it.
        if (f == e_price || f == spin) show_total();
        // The toolbar button and the lower button share this branch, but only the lower one's
        // caption changes with the answer.
        if (f == ask || f == t_ask) {
            int a = rt::MESSAGE("Do you like this window?|It has every control.", "Question", rt::Icon::Question,
                                rt::Button::Yes | rt::Button::No, rt::Button::Yes);
            w.set_text(ask, a == rt::Button::Yes ? "&Ask again" : "&Ask");
        }
        if (f == m_open) {
            // The dialog works on a copy, so picture_file and the image change only when a file
            // was chosen.
            std::string file = picture_file;
            if (rt::FILEDIALOG("Choose a Picture", file, "Pictures|*.bmp;*.jpg;*.gif;*.png|All files|*.*",
                               rt::FileFlag::KeepDir))
                w.set_text(image, picture_file = file);
        }
        if (f == m_exit || f == close) {
            // Sets the window's result first; the Notify that follows keeps the base class from
            // handling the same event.
            tw.SetResponse(abc::Response::Completed);
            return Level::Notify;
        }
        return Level::Benign;
    };
    tw.timer = [&] {
        // Steps by 10 and starts again after the full bar: 90 goes to 100, and the next tick goes
        // to 0.
        done = done >= 100 ? 0 : done + 10;
        w.set_progress(progress, done);
    };
    tw.region_click = [&] {
        // Checks the field so that an alert key from another control is ignored. The text replaces
        // the total until price or quantity is next accepted.
        if (w.field() == region) w.set_text(total, "Region clicked");
    };
    tw.SetWindow(w);
    // The total is otherwise worked out only when an entry is accepted, so it would be blank at
    // the start.
    show_total();
    // Starts the ticks that TakeWindowEvent turns into steps of the progress bar.
    w.set_timer(50);
    tw.Run();
}

}  // namespace demo

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <filesystem>

#include "platform/rt/date.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/window.h"

using namespace rt;
using namespace rt::ui;

namespace {

// What the test procedure saw; read by the test after the thread ended.
struct Seen {
    double amount = 0;
    int32_t active = 0;
    std::string kind;
    std::vector<std::string> events;
    int answer = 0;
};

// A small window run with its own loop: entries, check, option, sheet, list and buttons.
void run_form(Seen* seen) {
    Window w("Demo Form");
    int sheet = w.add(ControlKind::Sheet, "?SHEET");
    int tab1 = w.add(ControlKind::Tab, "?TAB1", "&General", sheet);
    w.add(ControlKind::Prompt, "?AMOUNT:PROMPT", "&Amount:", tab1);
    int amount = w.add(ControlKind::Entry, "?AMOUNT", {}, tab1);
    w.set_picture(amount, "@n-12.2");
    w.use(amount, seen->amount);
    int active = w.add(ControlKind::Check, "?ACTIVE", "Active", tab1);
    w.use(active, seen->active);
    int opt = w.add(ControlKind::Option, "?KIND", "Kind", tab1);
    w.add(ControlKind::Radio, "?KIND:RETAIL", "Retail", opt);
    w.add(ControlKind::Radio, "?KIND:TRADE", "Trade", opt);
    w.use(opt, seen->kind);
    int tab2 = w.add(ControlKind::Tab, "?TAB2", "&Rows", sheet);
    int list = w.add(ControlKind::List, "?LIST", {}, tab2);
    Queue q{{"A1", "First"}, {"B2", "Second"}};
    w.set_format(list, "20L~Code~@s4@80L~Name~@s20@");
    w.from(list, &q);
    int ask = w.add(ControlKind::Button, "?ASK", "&Ask");
    int gone = w.add(ControlKind::Button, "?GONE", "Gone");
    w.disable(gone);
    w.open();
    while (w.accept()) {
        seen->events.push_back(std::to_string(w.event()) + ":" + (w.field() ? w.control(w.field())->name : ""));
        if (w.event() == Event::Accepted && w.field() == ask) {
            seen->answer = MESSAGE("Really?|Sure?", "Question", Icon::Question, Button::Yes | Button::No, Button::No);
            w.set_text(ask, seen->answer == Button::Yes ? "Asked" : "&Ask");
        }
        if (w.event() == Event::NewSelection && w.field() == list) {
            q.push_back({"C3", "Third"});
            w.refresh_list(list);
        }
    }
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ui = headless::install(); }
    void TearDown() override {
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
    std::shared_ptr<headless::Headless> ui;
};

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST_F(WindowTest, EntryTakesValueThroughPictureAndRejectsBadText) {
    Seen seen;
    rt::START([&] { run_form(&seen); });
    auto w = ui->wait_window("Demo Form");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?AMOUNT"), "0.00");
    ASSERT_TRUE(w.type("?AMOUNT", "1234.5"));
    EXPECT_EQ(w.text("?AMOUNT"), "1,234.50");
    ASSERT_TRUE(w.type("?AMOUNT", "12x"));
    auto box = ui->wait_message("Invalid Entry");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Amount: Invalid number");  // named by its prompt
    ASSERT_TRUE(ui->answer("Invalid Entry", Button::Ok));
    EXPECT_EQ(w.text("?AMOUNT"), "12x");  // left as typed for the person to mend
    ASSERT_TRUE(w.check("?ACTIVE", true));
    ASSERT_TRUE(w.type("?KIND", "Trade"));
    EXPECT_EQ(w.selected("?KIND"), 2);
    EXPECT_FALSE(w.press("?GONE"));  // disabled: a person cannot press it
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(seen.amount, 1234.5);
    EXPECT_EQ(seen.active, 1);
    EXPECT_EQ(seen.kind, "Trade");
    EXPECT_TRUE(has(seen.events, "515:"));
    EXPECT_TRUE(has(seen.events, "259:?AMOUNT"));
    EXPECT_TRUE(has(seen.events, "1:?KIND"));
    EXPECT_FALSE(has(seen.events, "1:?GONE"));
    EXPECT_EQ(seen.events.front(), "515:");
    EXPECT_EQ(seen.events.back(), "513:");
}

TEST_F(WindowTest, MessageBlocksUntilAnsweredByCaption) {
    Seen seen;
    rt::START([&] { run_form(&seen); });
    auto w = ui->wait_window("Demo Form");
    ASSERT_TRUE(w.press("?ASK"));  // returns with the box waiting
    auto box = ui->wait_message("Question");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Really?\nSure?");
    EXPECT_EQ(box->default_button, Button::No);
    ASSERT_TRUE(ui->answer("Question", "&Yes"));
    EXPECT_EQ(w.text("?ASK"), "Asked");
    // A rule set beforehand answers the next box at once.
    ui->expect_message("Question", Button::No);
    ASSERT_TRUE(w.press("?ASK"));
    EXPECT_EQ(w.text("?ASK"), "&Ask");
    EXPECT_EQ(ui->messages().size(), 2u);
    w.close();
}

TEST_F(WindowTest, TabsAndListRows) {
    Seen seen;
    rt::START([&] { run_form(&seen); });
    auto w = ui->wait_window("Demo*");
    EXPECT_TRUE(w.hidden("?LIST"));  // its tab is not chosen
    EXPECT_FALSE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.choose_tab("?SHEET", 2));
    EXPECT_FALSE(w.hidden("?LIST"));
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Code", "Name"}));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    EXPECT_EQ(w.selected("?LIST"), 2);
    EXPECT_EQ(w.rows("?LIST").size(), 3u);
    EXPECT_FALSE(w.select_row("?LIST", 9));
    ASSERT_TRUE(w.key(Key::Esc));  // not alerted: Esc closes
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_TRUE(has(seen.events, "2:?SHEET"));
    EXPECT_TRUE(has(seen.events, "2:?LIST"));
}

TEST(WindowModel, TimerAndAlertsWithoutPresenter) {
    // A window runs unseen too: timer events arrive, alerted keys come as AlertKey.
    Window w("Timed");
    int list = w.add(ControlKind::List, "?LIST");
    w.alert(Key::CtrlF8);
    w.set_timer(1);
    w.open();
    int timers = 0;
    while (w.accept()) {
        if (w.event() == Event::Timer && ++timers == 3) {
            Input in;
            in.kind = Input::Kind::Key;
            in.key = Key::CtrlF8;
            in.control = list;
            ASSERT_GT(post_input(w.id(), in), 0u);
        }
        if (w.event() == Event::AlertKey) {
            EXPECT_EQ(w.field(), 0);  // alerted on the window, not the list
            EXPECT_EQ(w.keycode(), 631);
            w.post(Event::CloseWindow);
        }
    }
    EXPECT_EQ(timers, 3);
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(post_input(w.id(), Input{}), 0u);  // gone
}

TEST(WindowModel, MessageWithoutPresenterTakesDefault) {
    set_presenter(nullptr);
    EXPECT_EQ(MESSAGE("x", "y", "", Button::Yes | Button::No, Button::No), Button::No);
    EXPECT_EQ(MESSAGE("x", "y", "", Button::Yes | Button::No), Button::Yes);
    EXPECT_EQ(MESSAGE("x", "y", "", "&Keep|&Drop|Cancel", 2), 2);
    std::string file = "a.txt";
    EXPECT_FALSE(FILEDIALOG("Pick", file));
    EXPECT_EQ(file, "a.txt");
}

TEST_F(WindowTest, FileDialogAnswersAndKeepsFolder) {
    ui->expect_file(std::string("pic/logo.bmp"));
    std::string file;
    auto before = std::filesystem::current_path();
    EXPECT_TRUE(FILEDIALOG("Choose", file, "*.bmp; *.jpg", FileFlag::KeepDir));
    EXPECT_EQ(file, "pic/logo.bmp");
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_FALSE(FILEDIALOG("Choose", file, "*.bmp"));  // nothing queued: cancelled
    EXPECT_EQ(ui->file_dialogs().at(0).filter, "*.bmp; *.jpg");
}

TEST(WindowModel, InputForUnreachableControlsIsDropped) {
    // A presenter may act on a stale snapshot: the model still refuses what a person could not do.
    Window w("Guard");
    int off = w.add(ControlKind::Button, "?OFF", "Off");
    int ro = w.add(ControlKind::Entry, "?RO");
    std::string ro_value = "kept";
    w.use(ro, ro_value);
    int hidden = w.add(ControlKind::Button, "?HIDDEN", "Hidden");
    int done = w.add(ControlKind::Button, "?DONE", "Done");
    w.disable(off);
    w.set_readonly(ro, true);
    w.hide(hidden);
    w.open();
    auto send = [&](Input::Kind k, int c, std::string text = {}) {
        Input in;
        in.kind = k;
        in.control = c;
        in.text = std::move(text);
        EXPECT_GT(post_input(w.id(), in), 0u);
    };
    send(Input::Kind::Press, off);
    send(Input::Kind::SetValue, ro, "changed");
    send(Input::Kind::Press, hidden);
    send(Input::Kind::Press, done);
    std::vector<int> accepted;
    while (w.accept()) {
        if (w.event() == Event::Accepted) {
            accepted.push_back(w.field());
            if (w.field() == done) w.close();
        }
    }
    EXPECT_EQ(accepted, std::vector<int>{done});
    EXPECT_EQ(ro_value, "kept");
    // A malformed list format is refused and the list keeps the one it had.
    Window l("List");
    int list = l.add(ControlKind::List, "?LIST");
    ASSERT_TRUE(l.set_format(list, "40L~A~@s5@"));
    EXPECT_FALSE(l.set_format(list, "40L~A"));
    EXPECT_EQ(l.control(list)->format, "40L~A~@s5@");
    EXPECT_EQ(l.control(list)->columns.columns.size(), 1u);
}

TEST_F(WindowTest, RightClickOnTheTabStripComesToTheWindowWithTheMouseInside) {
    // The twin-tab toggle: a right click alerted on the window, the mouse tested against the sheet.
    std::vector<bool> inside;
    rt::START([&] {
        Window w("Tabs");
        int sheet = w.add(ControlKind::Sheet, "?SHEET");
        w.add(ControlKind::Tab, "?TAB1", "&Code", sheet);
        int tab2 = w.add(ControlKind::Tab, "?TAB2", "&Code \u00ab", sheet);
        w.hide(tab2);
        int list = w.add(ControlKind::List, "?LIST");
        w.alert(Key::MouseRight);
        w.open();
        while (w.accept()) {
            if (w.event() != Event::AlertKey) continue;
            const Control* s = w.control(sheet);
            bool in = w.mouse_x() >= s->x && w.mouse_x() <= s->x + s->width && w.mouse_y() >= s->y &&
                      w.mouse_y() <= s->y + s->height;
            inside.push_back(in);
            if (in) {
                w.unhide(tab2);
                w.choose_tab(sheet, tab2);
            }
            (void)list;
        }
    });
    auto w = ui->wait_window("Tabs");
    EXPECT_FALSE(w.choose_tab("?TAB2"));  // hidden: a person cannot choose it
    ASSERT_TRUE(w.right_click("?LIST"));
    EXPECT_EQ(w.selected("?SHEET"), 1);
    ASSERT_TRUE(w.right_click("?SHEET"));
    EXPECT_EQ(w.selected("?SHEET"), 2);
    EXPECT_FALSE(w.hidden("?TAB2"));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(inside, (std::vector<bool>{false, true}));
}

TEST(WindowModel, UpdateWritesOnlyWhatWasTyped) {
    // Reading a shown value back through its picture would round the variable.
    double amount = 1234.567;
    uint8_t small = 7;
    Window w("Update");
    int e = w.add(ControlKind::Entry, "?AMOUNT");
    w.set_picture(e, "@n-12.2");
    w.use(e, amount);
    int b = w.add(ControlKind::Entry, "?SMALL");
    w.use(b, small);
    w.open();
    EXPECT_EQ(w.contents(e), "1,234.57");
    w.update();
    EXPECT_DOUBLE_EQ(amount, 1234.567);
    w.change(e, "12.5");
    EXPECT_DOUBLE_EQ(amount, 12.5);
    EXPECT_EQ(w.contents(e), "12.50");
    // A number the variable cannot hold is refused, not wrapped round.
    w.change(b, "300");
    EXPECT_EQ(small, 7);
    w.change(b, "-1");
    EXPECT_EQ(small, 7);
    w.change(b, "255");
    EXPECT_EQ(small, 255);
    w.close();
}

TEST_F(WindowTest, AMistypedControlNameFailsUnderTheHeadlessPresenter) {
    // The window's own code: a name it does not have throws and is recorded, and the call does nothing.
    Window w("Names");
    int amount = w.add(ControlKind::Entry, "?AMOUNT");
    EXPECT_THROW(w.hide("?AMOUNTT"), headless::UnknownControl);
    EXPECT_THROW(w.feq("?CUS:LNAM"), headless::UnknownControl);
    EXPECT_THROW(w.add(ControlKind::Radio, "?KIND:A", "A", "?KIND"), headless::UnknownControl);
    EXPECT_FALSE(w.control(amount)->hidden);
    EXPECT_EQ(ui->unknown_controls(), (std::vector<std::string>{"Names: ?AMOUNTT", "Names: ?CUS:LNAM", "Names: ?KIND"}));
    // Asking on purpose is no mistake.
    EXPECT_FALSE(w.has_control("?AMOUNTT"));
    EXPECT_EQ(w.optional_feq("?AMOUNTT"), 0);
    EXPECT_EQ(w.optional_feq("?amount"), amount);
    EXPECT_EQ(ui->unknown_controls().size(), 3u);

    // A test that reads or drives a mistyped name fails too, where it would otherwise read "".
    Seen seen;
    rt::START([&] { run_form(&seen); });
    auto f = ui->wait_window("Demo Form");
    ASSERT_TRUE(f);
    EXPECT_THROW(f.text("?AMOUNTT"), headless::UnknownControl);
    EXPECT_THROW(f.hidden("?LISTT"), headless::UnknownControl);
    EXPECT_THROW(f.type("?AMOUNTT", "1"), headless::UnknownControl);
    EXPECT_THROW(f.press("?ASKK"), headless::UnknownControl);
    EXPECT_FALSE(f.has("?AMOUNTT"));
    EXPECT_TRUE(f.has("?AMOUNT"));
    ASSERT_TRUE(f.close());
}

TEST(WindowModel, AMistypedNameWithoutTheHeadlessPresenterIsLoggedOnceInAReleaseBuild) {
#ifndef NDEBUG
    GTEST_SKIP() << "debug builds stop at the mistake";
#else
    // The person's work goes on: the call does nothing, and the log names the mistake once.
    set_presenter(nullptr);
    Window w("Release");
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    testing::internal::CaptureStderr();
    w.disable("?OKK");
    w.disable("?OKK");
    EXPECT_EQ(w.feq("?OKK"), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "window \"Release\": no control named \"?OKK\"\n");
    EXPECT_FALSE(w.control(ok)->disabled);
#endif
}

TEST(WindowModel, RefusedTextStaysUntilMendedAndIsNeverAccepted) {
    set_presenter(nullptr);
    std::vector<std::string> told;
    set_message_handler([&](const MessageRequest& r) {
        told.push_back(r.caption + ": " + r.text);
        return Button::Ok;
    });
    double amount = 5;
    Window w("Refusals");
    int e = w.add(ControlKind::Entry, "?AMOUNT");
    w.set_picture(e, "@n-7.2");
    w.use(e, amount);
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    w.open();
    auto send = [&](Input::Kind k, int c, std::string text = {}) {
        Input in;
        in.kind = k;
        in.control = c;
        in.text = std::move(text);
        post_input(w.id(), in);
    };
    // The press of OK sent with the typing was meant for a value that was not taken.
    send(Input::Kind::SetValue, e, "abc");
    send(Input::Kind::Press, ok);
    auto next = [&] {
        EXPECT_TRUE(w.accept());
        return std::to_string(w.event()) + ":" + std::to_string(w.field());
    };
    EXPECT_EQ(next(), std::to_string(Event::OpenWindow) + ":0");
    EXPECT_EQ(next(), std::to_string(Event::Rejected) + ":" + std::to_string(e));
    EXPECT_EQ(told, std::vector<std::string>{"Invalid Entry: Invalid number"});
    EXPECT_EQ(w.focus(), e);
    // A redisplay (a form's reset when it regains focus) keeps the typing while the variable is as it was.
    w.display();
    EXPECT_EQ(w.contents(e), "abc");
    EXPECT_EQ(amount, 5);
    // An accept-all pass does not take it either: the person is told again.
    w.post(Event::Accepted, e);
    EXPECT_EQ(next(), std::to_string(Event::Rejected) + ":" + std::to_string(e));
    EXPECT_EQ(told.size(), 2u);
    // The program setting the variable shows the new value; mended typing is accepted.
    amount = 7;
    w.display();
    EXPECT_EQ(w.contents(e), "7.00");
    send(Input::Kind::SetValue, e, "abc");
    send(Input::Kind::SetValue, e, "8");
    EXPECT_EQ(next(), std::to_string(Event::Rejected) + ":" + std::to_string(e));
    EXPECT_EQ(next(), std::to_string(Event::Accepted) + ":" + std::to_string(e));
    EXPECT_EQ(amount, 8);
    w.post(Event::Accepted, e);
    EXPECT_EQ(next(), std::to_string(Event::Accepted) + ":" + std::to_string(e));
    w.close();
    set_message_handler(nullptr);
}

// What each kind of entry takes, and what it tells the person, naming the field, when it refuses.
TEST(WindowModel, EntriesKeepOnlyWhatTheyShowAndNameTheFieldWhenRefusing) {
    set_presenter(nullptr);
    std::vector<std::string> told;
    set_message_handler([&](const MessageRequest& r) {
        told.push_back(r.text);
        return Button::Ok;
    });
    double amount = 1, discount = 0, payment = 0;
    int32_t number = 7, date = 0, open_date = 0, paid_date = 0;
    std::string name, memo;
    Window w("Entries");
    auto entry = [&](const char* prompt, const char* equate, auto& var, const char* picture,
                     ControlKind kind = ControlKind::Entry) {
        w.add(ControlKind::Prompt, std::string(equate) + ":PROMPT", prompt);
        int f = w.add(kind, equate);
        if (*picture) w.set_picture(f, picture);
        w.use(f, var);
        return f;
    };
    const int e_amount = entry("&Amount:", "?AMOUNT", amount, "@n-15.2");
    const int e_number = entry("Check #:", "?NUMBER", number, "@n010b");
    const int e_date = entry("Date:", "?DATE", date, "@d02");
    const int e_open = entry("Due:", "?DUE", open_date, "@d02b");
    const int e_paid = entry("Paid on:", "?PAID", paid_date, "@d02b");
    w.edit(e_paid)->required = true;
    const int e_name = entry("Name:", "?NAME", name, "@s5");
    const int e_memo = entry("Memo:", "?MEMO", memo, "", ControlKind::Text);
    w.edit(e_memo)->max_length = 10;
    const int e_disc = entry("Discount:", "?DISC", discount, "@n6.2");
    w.set_range(e_disc, 0, 100);
    const int e_pay = entry("Payment:", "?PAY", payment, "@n-12.2");
    w.set_range(e_pay, 0, std::numeric_limits<double>::max());
    w.open();
    ASSERT_TRUE(w.accept());
    ASSERT_EQ(w.event(), Event::OpenWindow);
    struct {
        int field;
        std::string typed;
        std::string told;  // "" taken
    } cases[] = {
        {e_amount, "10.005", "Amount: Only 2 decimals can be entered here"},
        {e_amount, "99.995", "Amount: Only 2 decimals can be entered here"},
        {e_amount, "5-5", "Amount: Invalid number"},
        {e_amount, "1.234,56", "Amount: Invalid number"},
        {e_amount, "10.50", ""},
        {e_amount, "1,234.5", ""},
        {e_number, "1.5", "Check #: Only whole numbers can be entered here"},
        {e_number, "12", ""},
        {e_date, "", "Date: A date is needed here"},
        {e_date, "1/5/2024", ""},
        {e_open, "", ""},
        {e_paid, "", "Paid on: A date is needed here"},
        {e_paid, "1/5/2024", ""},
        {e_name, "abcdef", "Name: At most 5 characters can be entered here"},
        {e_name, "a\tb", "Name: Tabs and line breaks cannot be entered in this field"},
        {e_name, "a\nb", "Name: Tabs and line breaks cannot be entered in this field"},
        {e_name, std::string("a\0b", 3), "Name: Tabs and line breaks cannot be entered in this field"},
        {e_name, "abcde", ""},
        {e_memo, "12345678901", "Memo: At most 10 characters can be entered here"},
        {e_memo, "one\ntwo", ""},
        {e_disc, "150", "Discount: The number must be from 0 to 100"},
        {e_disc, "-1", "Discount: The number must be from 0 to 100"},
        {e_disc, "12.5", ""},
        {e_pay, "-5", "Payment: The number cannot be below 0"},
        {e_pay, "5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(w.control(c.field)->name + " '" + c.typed + "'");
        told.clear();
        Input in;
        in.kind = Input::Kind::SetValue;
        in.control = c.field;
        in.text = c.typed;
        post_input(w.id(), in);
        ASSERT_TRUE(w.accept());
        EXPECT_EQ(w.event(), c.told.empty() ? Event::Accepted : Event::Rejected);
        EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
        if (!c.told.empty()) {
            // Told once; an accept-all pass on OK tells it again, still naming the field.
            told.clear();
            w.post(Event::Accepted, c.field);
            ASSERT_TRUE(w.accept());
            EXPECT_EQ(w.event(), Event::Rejected);
            EXPECT_EQ(told, std::vector<std::string>{c.told});
        }
    }
    EXPECT_DOUBLE_EQ(amount, 1234.5);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(date, rt::DATE(1, 5, 2024));
    EXPECT_EQ(name, "abcde");
    EXPECT_EQ(memo, "one\ntwo");
    EXPECT_DOUBLE_EQ(discount, 12.5);
    EXPECT_DOUBLE_EQ(payment, 5);
    w.close();
    set_message_handler(nullptr);
}

TEST(WindowDeathTest, AMistypedNameInAProcedureStopsTheTestProgramWithTheName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto ui = headless::install();
            rt::START([] {
                Window w("Typo");
                w.add(ControlKind::Button, "?OK", "OK");
                w.hide("?OKK");
            });
            rt::wait_all_threads(std::chrono::seconds(5));
        },
        "window \"Typo\" has no control named \"[?]OKK\"");
}

// Unpaced, a window's ticks come as soon as it waits (a second's worth of half-second ticks in
// far less), and input a person gives between them is still taken in its turn: the window sees
// the press before the ticks that follow it, and the press stops them.
TEST_F(WindowTest, UnpacedTimersTickAtOnceAndInputStillComesBetween) {
    ui->timers_wait = false;
    std::atomic<int> ticks{0}, ticks_at_press{-1};
    const auto start = std::chrono::steady_clock::now();
    rt::START([&] {
        Window w("Progress");
        int stop = w.add(ControlKind::Button, "?STOP", "Stop");
        w.set_timer(50);  // half a second a tick, paced
        w.open();
        while (w.accept()) {
            if (w.event() == Event::Timer && ++ticks == 1000) w.post(Event::CloseWindow);
            if (w.event() == Event::Accepted && w.field() == stop) {
                ticks_at_press = ticks.load();
                w.post(Event::CloseWindow);
            }
        }
    });
    auto w = ui->wait_window("Progress");
    ASSERT_TRUE(w);
    ASSERT_TRUE(ui->wait_for([&] { return ticks >= 20; }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(w.press("?STOP"));
    ASSERT_TRUE(ui->wait_closed(w, std::chrono::seconds(5)));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // Either stopped by the press or ended at its last tick; pressed, no tick came after it.
    if (ticks_at_press >= 0) EXPECT_EQ(ticks_at_press.load(), ticks.load());
    else EXPECT_EQ(ticks.load(), 1000);
}

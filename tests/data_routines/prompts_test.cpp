// The date prompt, the label-position prompt and the edit pop-up menu, driven the way a person
// uses them.
#include <gtest/gtest.h>

#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/managers/managers.h"
#include "data/routines/prompts.h"
#include "data/routines/shell.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/date.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/headless/headless.h"
#include "tests/data_routines/scratch.h"

using namespace rt::ui;
using namespace testing_support;

namespace {

// Drives each prompt through a headless presenter: the prompt runs on a thread of its own while
// the test thread plays the clerk. A test fills the shared GLO fields first, then open starts the
// prompt and waits for its window. After the typing and pressing, finish waits for the thread to
// end and hands back the response, and only then are the GLO fields read as the answer. The edit
// menu tests reuse the same path with a small window of their own.
class PromptTest : public ::testing::Test {
protected:
    // Declared first, so the working folder is changed before the other members are built and put
    // back after they are gone.
    ScratchDir dir;
    std::shared_ptr<headless::Headless> ui = headless::install();
    // Written by the prompt's thread and read by the test's, hence atomic; -1 is what it holds
    // until a prompt has answered.
    std::atomic<int> response{-1};
    int thread = 0;

    // Clearing has to come first: it empties the process-wide variables, so a DATENAME set before
    // it would be lost.
    void SetUp() override {
        data::clear_globals();
        GLO.DATENAME = "@d02b";
    }
    // Takes the presenter away again, so that no later test runs against this one's windows.
    void TearDown() override { set_presenter(nullptr); }

    // Runs a prompt on a thread of its own, as a report does.
    headless::Driven open(void (*prompt)(), const std::string& caption) {
        // The response must be copied inside this thread. GLOBALRESPONSE is held per thread, so
        // the test thread would read its own value, not the prompt's.
        thread = rt::START([this, prompt] {
            prompt();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window(caption);
    }
    // Valid only after open, whose thread number it waits for. The wait is an EXPECT because the
    // fatal ASSERT macros need a function returning void, so after a timeout the response held so
    // far is still returned.
    int finish() {
        EXPECT_TRUE(rt::wait_thread(thread, std::chrono::seconds(5)));
        return response;
    }

    // Setup records 1 of the company and report setup files, written on a thread of their own.
    void write_setup(int32_t color, const SetRepRecord& ser) {
        // The lambda takes color and ser by reference, which holds because the wait below keeps
        // this call from returning while the thread still uses them.
        int t = rt::START([&] {
            ACCESS_SETUP->Open();
            // Starts from an empty record, so that nothing but the number and the colour differs
            // from the defaults.
            SET = SetUpRecord{};
            SET.RECORDNO = 1;
            SET.COLOR = color;
            ACCESS_SETUP->Insert();
            ACCESS_SETUP->Close();
            ACCESS_SETREP->Open();
            SER = ser;
            SER.RECORDNO = 1;
            ACCESS_SETREP->Insert();
            ACCESS_SETREP->Close();
        });
        // Both records must be on file before a prompt opens and reads them. A failure here ends
        // this helper, not the test that called it.
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(5)));
    }

    int focus_of(const headless::Driven& w) { return w.snapshot()->focus; }
    int feq_of(const headless::Driven& w, const char* name) { return w.find(name)->feq; }
};

// Pads month and day with zeros, so 7, 4, 2026 gives 07/04/2026: ten characters and the ending
// zero, within the 16 of the buffer.
std::string date_text(int m, int d, int y) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
    return buf;
}

// ---- the date prompt ----

TEST_F(PromptTest, DateRangeOpensOnTodayAndAnswersTheTypedRange) {
    // A colour other than the default 0, so the background compared below can only match if it
    // came from the setup record.
    write_setup(0x00FF00, {});
    GLO.SELECTSTRING = "Annual";
    auto w = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.snapshot()->background, 0x00FF00);
    int today = rt::TODAY();
    EXPECT_EQ(w.value("?GLO:STARTDATE"), date_text(rt::MONTH(today), rt::DAY(today), rt::YEAR(today)));
    EXPECT_EQ(w.text("?GLO:STARTDATE:PROMPT"), " Starting Date:");
    EXPECT_FALSE(w.hidden("?GLO:ENDDATE"));
    EXPECT_EQ(w.find("?CANCEL")->tip, "Cancel Backup...");
    ASSERT_TRUE(w.type("?GLO:STARTDATE", "01/05/2026"));
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "03/31/2026"));
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(GLO.STARTDATE, rt::DATE(1, 5, 2026));
    EXPECT_EQ(GLO.ENDDATE, rt::DATE(3, 31, 2026));
    EXPECT_TRUE(ui->messages().empty());
}

// The range is checked on two paths, when OK gets the focus and when it is pressed, and the window
// stays until the dates are in order.
TEST_F(PromptTest, EndingDateBeforeStartingDateIsRefused) {
    auto w = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:STARTDATE", "06/10/2026"));
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "06/01/2026"));
    // A click on OK gives it the focus, then presses it: the dates are checked when OK gets
    // the focus, with one message for the click, and the window stays.
    ui->expect_message("Excuse me!...", rt::Button::Ok);
    ASSERT_TRUE(w.focus("?OK"));
    ASSERT_TRUE(w.press("?OK"));
    // A copy of the list taken after both steps: had the focus and the press each complained, it
    // would hold two entries.
    auto shown = ui->messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.text, "You must enter a valid Ending Date.");
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(focus_of(w), feq_of(w, "?GLO:ENDDATE"));
    // A blank ending date is refused the same way, also when OK is pressed without the focus.
    ASSERT_TRUE(w.type("?GLO:ENDDATE", ""));
    ui->expect_message("Excuse me!...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    // Messages add up over the test, so 2 means one more than after the first refusal.
    EXPECT_EQ(ui->messages().size(), 2u);
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "06/30/2026"));
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(GLO.ENDDATE, rt::DATE(6, 30, 2026));
}

TEST_F(PromptTest, OneDateModeHidesTheEndingDate) {
    GLO.SELECTSTRING = "MonthandYear";
    // A leftover ending date. With one date asked for it must not reach the caller, so the answer
    // at the end is 0.
    GLO.ENDDATE = 12345;
    auto w = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?GLO:STARTDATE:PROMPT"), "Enter Date:");
    EXPECT_TRUE(w.hidden("?GLO:ENDDATE"));
    EXPECT_TRUE(w.hidden("?GLO:ENDDATE:PROMPT"));
    ASSERT_TRUE(w.type("?GLO:STARTDATE", ""));
    ui->expect_message("Excuse me!...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "You must enter a Date.");
    EXPECT_EQ(focus_of(w), feq_of(w, "?GLO:STARTDATE"));
    ASSERT_TRUE(w.type("?GLO:STARTDATE", "02/01/2026"));
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(GLO.STARTDATE, rt::DATE(2, 1, 2026));
    EXPECT_EQ(GLO.ENDDATE, 0);
}

// Cancel does not restore the old date: what was typed stays in GLO.STARTDATE. A caller has to go
// by the response, 2, and not by the dates.
TEST_F(PromptTest, CancelKeepsWhatIsShownAndAnswersCancelled) {
    auto w = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:STARTDATE", "07/04/2026"));
    ASSERT_TRUE(w.press("?CANCEL"));
    EXPECT_EQ(finish(), 2);
    EXPECT_EQ(GLO.STARTDATE, rt::DATE(7, 4, 2026));

    // Closing the window without any button counts as a cancel too.
    auto again = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(again.close());
    EXPECT_EQ(finish(), 2);
}

TEST_F(PromptTest, HelpSaysItIsNotInstalledAndTheWindowStays) {
    auto w = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(w);
    ui->expect_message("Help", rt::Button::Ok);
    ASSERT_TRUE(w.press("?HELPBUTTON"));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "Help is not installed.");
    EXPECT_TRUE(w.is_open());
    // Nothing was typed, so this also shows that the dates the window opens with pass the range
    // check.
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
}

TEST_F(PromptTest, RightClickPastesIntoTheDate) {
    auto w = open(WIN_ASKFORDAY, "Select Dates...");
    ASSERT_TRUE(w);
    rt::SETCLIPBOARD("01/02/2026");  // before today, so the range is valid
    ASSERT_TRUE(w.focus("?GLO:STARTDATE"));
    // Selects characters 1 to 10, the whole of a date such as 01/02/2026, so that the paste
    // replaces the text shown instead of being put in beside it.
    Input sel;
    sel.kind = Input::Kind::Selection;
    sel.control = feq_of(w, "?GLO:STARTDATE");
    sel.x = 1;
    sel.y = 10;
    ASSERT_TRUE(ui->drive(w.id(), sel));
    // The choice is lined up before the click, since the menu is answered while the click is being
    // handled. It is named without the & that marks the shortcut letter.
    ui->expect_popup("Paste");
    ASSERT_TRUE(w.right_click("?GLO:STARTDATE"));
    ASSERT_EQ(ui->popups().size(), 1u);
    EXPECT_EQ(ui->popups()[0], (std::vector<std::string>{"&Copy", "Cu&t", "&Paste"}));
    EXPECT_EQ(w.value("?GLO:STARTDATE"), "01/02/2026");
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(GLO.STARTDATE, rt::DATE(1, 2, 2026));
}

// ---- the label-position prompt ----

TEST_F(PromptTest, LabelKindsSetCaptionCopiesAndControls) {
    SetRepRecord ser;
    ser.CUSTOMERLABELCOPIES = 3;
    ser.INVENTORYLABELCOPIES = 2;
    ser.USERLABELCOPIES = 4;
    ser.VENDORLABELCOPIES = 300;
    write_setup(0, ser);
    struct Case {
        uint8_t kind;
        const char* caption;
        const char* copies;
        bool on_hand_enabled;
        // Applies to the on-hand box as well; when set, the contents of both controls are not
        // looked at.
        bool copies_hidden;
    } cases[] = {
        {1, "Starting Cutomer Address Label Position...", "3", false, false},
        {2, "Starting Inventory Label Position...", "2", true, false},
        {3, "Starting Company Address Label Position...", "4", false, false},
        {4, "Starting Vendor Address Label Position...", "255", false, false},  // held in a byte
        {8, "Starting Check Position...", "9", false, true},
        {0, "Starting Label Position...", "9", false, false},
    };
    for (const auto& c : cases) {
        GLO.TESTDATA = c.kind;
        // No label count in the record is 9, so a 9 in the window shows that the value was left
        // alone.
        GLO.NOCOPIES = 9;
        // A row of 0 is before the first label, so the prompt is expected to open on 1 instead.
        GLO.ROW = 0;
        auto w = open(WIN_ASKFORCOLUMNROW, c.caption);
        ASSERT_TRUE(w) << c.caption;
        EXPECT_EQ(w.value("?GLO:ROW"), "1") << c.caption;
        EXPECT_EQ(w.hidden("?GLO:NOCOPIES"), c.copies_hidden) << c.caption;
        EXPECT_EQ(w.hidden("?ONHAND"), c.copies_hidden) << c.caption;
        if (!c.copies_hidden) {
            EXPECT_EQ(w.value("?GLO:NOCOPIES"), c.copies) << c.caption;
            EXPECT_EQ(!w.disabled("?ONHAND"), c.on_hand_enabled) << c.caption;
        }
        ASSERT_TRUE(w.type("?GLO:ROW", "5"));
        ASSERT_TRUE(w.press("?OK"));
        EXPECT_EQ(finish(), 1) << c.caption;
        EXPECT_EQ(GLO.ROW, 5) << c.caption;
        EXPECT_EQ(std::to_string(GLO.NOCOPIES), c.copies) << c.caption;
    }
}

// The box wins over a typed number: 6 copies are entered, yet the answer is 0, which stands for
// printing as many as are on hand.
TEST_F(PromptTest, OnHandBoxDisablesCopiesAndAnswersZero) {
    GLO.TESTDATA = data::LabelKind::Stock;
    auto w = open(WIN_ASKFORCOLUMNROW, "Starting Inventory Label Position...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:NOCOPIES", "6"));
    ASSERT_TRUE(w.check("?ONHAND", true));
    EXPECT_TRUE(w.disabled("?GLO:NOCOPIES"));
    EXPECT_TRUE(w.disabled("?GLO:NOCOPIES:PROMPT"));
    // Unticking must give the field back, or a clerk who ticked the box by mistake could no longer
    // enter a number.
    ASSERT_TRUE(w.check("?ONHAND", false));
    EXPECT_FALSE(w.disabled("?GLO:NOCOPIES"));
    ASSERT_TRUE(w.check("?ONHAND", true));
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(GLO.NOCOPIES, 0);
}

// A starting position before the first label or more copies than a byte holds is said, and the
// clerk puts it right: nothing is changed behind the clerk's back.
TEST_F(PromptTest, ALabelPositionOrCopiesOutOfRangeIsSaidNotChanged) {
    GLO.TESTDATA = 0;
    auto w = open(WIN_ASKFORCOLUMNROW, "Starting Label Position...");
    ASSERT_TRUE(w);
    struct Case {
        const char *row, *copies, *focus;
    } refused[] = {{"-1", "1", "?GLO:ROW"}, {"2", "300", "?GLO:NOCOPIES"}, {"2", "-3", "?GLO:NOCOPIES"}};
    // One window takes all the cases in turn. Both fields are typed anew each time, so the -1 of
    // the first case is gone when the copies are tested and just one field is wrong.
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.row) + " / " + c.copies);
        // Emptied for each case, so that the count of 1 below belongs to this press alone.
        ui->clear_messages();
        ui->expect_message("Excuse me!...", rt::Button::Ok);
        ASSERT_TRUE(w.type("?GLO:ROW", c.row));
        ASSERT_TRUE(w.type("?GLO:NOCOPIES", c.copies));
        ASSERT_TRUE(w.press("?OK"));
        EXPECT_TRUE(w.is_open());
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(w.snapshot()->focus, w.find(c.focus)->feq);
    }
    ASSERT_TRUE(w.type("?GLO:ROW", "2"));
    ASSERT_TRUE(w.type("?GLO:NOCOPIES", "12"));
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(GLO.ROW, 2);
    EXPECT_EQ(GLO.NOCOPIES, 12);
}

// As with the dates, a cancelled prompt leaves the typed row and copies in GLO, and just the
// response of 2 tells them from an accepted answer.
TEST_F(PromptTest, LabelCancelKeepsWhatIsShown) {
    GLO.TESTDATA = 0;
    auto w = open(WIN_ASKFORCOLUMNROW, "Starting Label Position...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:ROW", "4"));
    ASSERT_TRUE(w.type("?GLO:NOCOPIES", "12"));
    ASSERT_TRUE(w.press("?CANCEL"));
    EXPECT_EQ(finish(), 2);
    EXPECT_EQ(GLO.ROW, 4);
    EXPECT_EQ(GLO.NOCOPIES, 12);
}

// ---- the edit pop-up menu on a window of its own ----

std::atomic<int> g_popup_result{-2};

// Runs on the thread started by open. Its results leave through shared variables, because its
// locals end with it: the menu's answer in g_popup_result and the entry's text in GLO.VENDORNAME.
void EditWindow() {
    std::string name;
    Window w("Edit Test");
    int entry = w.add(ControlKind::Entry, "?NAME");
    w.set_picture(entry, "@s20");
    // Ties the entry to name, which is declared before the window and so outlives it.
    w.use(entry, name);
    w.add(ControlKind::Button, "?BTN", "Button");
    int close = w.add(ControlKind::Button, "?CLOSE", "Close");
    struct Manager : abc::WindowManager {
        abc::Level TakeWindowEvent() override {
            auto& w = window();
            if (w.event() == rt::Event::AlertKey && w.keycode() == rt::Key::MouseRight) {
                g_popup_result = EditPopupMenu(w, extras);
                // Any answer but -1 means the click has been dealt with and goes no further; -1
                // passes it on to the normal handling below.
                if (g_popup_result != -1) return abc::Level::Notify;
            }
            return WindowManager::TakeWindowEvent();
        }
        std::string extras;
    } m;
    m.extras = GLO.SELECTSTRING;  // the test's extra items
    m.SetWindow(w);
    m.AddItem(close, abc::Response::Completed);
    m.Init();
    m.Open();
    // Without this the right click would not arrive as the AlertKey event that the manager waits
    // for.
    w.alert(rt::Key::MouseRight);
    m.Ask();
    m.Kill();
    GLO.VENDORNAME = name;
}

// Adds the steps of a menu test: open the window, select text, click, then close and read the
// value. The clipboard is emptied in SetUp because text left by an earlier test would make Paste
// available.
class EditPopupTest : public PromptTest {
protected:
    headless::Driven w;
    void SetUp() override {
        PromptTest::SetUp();
        rt::SETCLIPBOARD("");
    }
    void open_edit(const std::string& extras = {}) {
        GLO.SELECTSTRING = extras;
        w = open(EditWindow, "Edit Test");
        ASSERT_TRUE(w);
        // Gives the entry a place, x 10 to 110 and y 10 to 22, so that a click can fall inside or
        // outside it.
        Input g;
        g.kind = Input::Kind::Geometry;
        g.control = feq_of(w, "?NAME");
        g.x = 10;
        g.y = 10;
        g.width = 100;
        g.height = 12;
        ASSERT_TRUE(ui->drive(w.id(), g));
    }
    // Positions count from 1 and the end is included: 1 to 5 in "Hello World" is "Hello". An end
    // before the start selects nothing and leaves just a cursor at start.
    void select(int start, int end) {
        Input s;
        s.kind = Input::Kind::Selection;
        s.control = feq_of(w, "?NAME");
        s.x = start;
        s.y = end;
        ASSERT_TRUE(ui->drive(w.id(), s));
    }
    // The value is readable only after finish, since EditWindow stores it as its last step.
    std::string close_and_value() {
        EXPECT_TRUE(w.press("?CLOSE"));
        finish();
        return GLO.VENDORNAME;
    }
};

// Cutting 1 to 6 takes "Hello " with its blank out of the text, but the clipboard gets "Hello".
// Pasting "Big " at 7 puts the blank in, while the cursor moves by the three letters only, to 10.
TEST_F(EditPopupTest, CutPasteAndCopyChangeTheValue) {
    struct Case {
        const char* text;
        int start, end;
        const char* clipboard;
        const char* item;
        const char* value;
        const char* clipboard_after;
        int cursor;
    } cases[] = {
        {"Hello World", 1, 6, "", "Cut", "World", "Hello", 1},  // the first characters
        {"Hello World", 7, 0, "Big ", "Paste", "Hello Big World", "Big ", 10},
        {"Hello World", 7, 6, "Big ", "Paste", "Hello Big World", "Big ", 10},  // the cursor, no selection
        {"Hello World", 7, 11, "There", "Paste", "Hello There", "There", 12},
        {"Hello World", 1, 5, "", "Copy", "Hello World", "Hello", 1},
    };
    for (const auto& c : cases) {
        open_edit();
        rt::SETCLIPBOARD(c.clipboard);
        ASSERT_TRUE(w.type("?NAME", c.text));
        select(c.start, c.end);
        ui->expect_popup(c.item);
        ASSERT_TRUE(w.right_click("?NAME"));
        EXPECT_EQ(g_popup_result, 0) << c.item;
        // Looked up before the window is closed, while the entry still exists.
        EXPECT_EQ(w.find("?NAME")->sel_start, c.cursor) << c.item;
        EXPECT_EQ(rt::CLIPBOARD(), c.clipboard_after) << c.item;
        EXPECT_EQ(close_and_value(), c.value) << c.item;
    }
}

TEST_F(EditPopupTest, WhenNoMenuIsShown) {
    open_edit();
    ASSERT_TRUE(w.type("?NAME", "Text"));
    // No selection, empty clipboard, no extra items: the click goes on to normal handling.
    for (int end : {0, 2}) {  // nothing selected: end 0, or one before the cursor
        select(3, end);
        // Set back to -2 so that the -1 below can only come from this click.
        g_popup_result = -2;
        ASSERT_TRUE(w.right_click("?NAME"));
        EXPECT_EQ(g_popup_result, -1);
    }
    // Outside the focused entry.
    rt::SETCLIPBOARD("x");
    // Sent as a raw key with its own coordinates, because the click has to land at 500, 500, well
    // outside the entry. The clipboard now holds text, so the position alone keeps the menu away.
    Input k;
    k.kind = Input::Kind::Key;
    k.key = rt::Key::MouseRight;
    k.x = 500;
    k.y = 500;
    ASSERT_TRUE(ui->drive(w.id(), k));
    EXPECT_EQ(g_popup_result, -1);
    // A button has the focus: consumed, no menu.
    ASSERT_TRUE(w.focus("?BTN"));
    ASSERT_TRUE(w.right_click("?BTN"));
    EXPECT_EQ(g_popup_result, 0);
    EXPECT_TRUE(ui->popups().empty());
    EXPECT_EQ(close_and_value(), "Text");
}

// The answer counts the extra items from 1, the greyed one included, but not the edit items or the
// separator: "Look &Up" is 1, "~Greyed" 2 and "Other" 3.
TEST_F(EditPopupTest, ExtraItemsAreNumberedAfterTheEditItems) {
    open_edit("Look &Up|~Greyed|Other");
    ASSERT_TRUE(w.type("?NAME", "Text"));
    // With no selection and an empty clipboard the three edit items are all greyed, shown by the
    // leading ~. The extra items are what makes the menu appear at all.
    select(1, 0);
    ui->expect_popup("Other");
    ASSERT_TRUE(w.right_click("?NAME"));
    EXPECT_EQ(g_popup_result, 3);
    ASSERT_EQ(ui->popups().size(), 1u);
    EXPECT_EQ(ui->popups()[0], (std::vector<std::string>{"~&Copy", "~Cu&t", "~&Paste", "-", "Look &Up", "~Greyed",
                                                         "Other"}));
    // No choice is lined up this time, so the menu closes without one and the answer is -1.
    ASSERT_TRUE(w.right_click("?NAME"));  // dismissed
    EXPECT_EQ(g_popup_result, -1);
    EXPECT_EQ(close_and_value(), "Text");
}

}  // namespace

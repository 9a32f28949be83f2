// The right-button clipboard menu, driven through the headless presenter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/clipboardmenu.h"

namespace {

using namespace rt::ui;

// Opens a window with three entries on a thread of its own and lets a test drive it through the
// headless presenter. A test queues the menu choice with expect_popup, right-clicks an entry, then
// checks the entry, the clipboard and the item texts the menu showed. The window thread stays in
// its accept loop until the window is closed, so a test must close it or the wait in TearDown
// fails after ten seconds.
class ClipboardMenu : public ::testing::Test {
protected:
    std::shared_ptr<headless::Headless> ui;
    void SetUp() override {
        ui = headless::install();
        rt::START([] {
            Window w("Clip");
            w.add(ControlKind::Entry, "?A");
            int p = w.add(ControlKind::Entry, "?P");
            int r = w.add(ControlKind::Entry, "?R");
            w.edit(p)->password = true;
            w.set_readonly(r, true);
            w.change(r, "fixed");
            VSCLIPBOARDCLASS clip;
            clip.INIT(w);
            w.open();
            while (w.accept()) {
                if (clip.TAKEEVENT()) continue;
            }
        });
    }
    void TearDown() override {
        // The window thread uses the presenter, so it has to end before the presenter is taken
        // away.
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
};

TEST_F(ClipboardMenu, CopyPasteCutAndUndo) {
    auto w = ui->wait_window("Clip");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?A", "hello"));
    rt::SETCLIPBOARD("");
    ui->expect_popup("Copy");
    ASSERT_TRUE(w.right_click("?A"));
    EXPECT_EQ(rt::CLIPBOARD(), "hello");
    ASSERT_FALSE(ui->popups().empty());
    EXPECT_EQ(ui->popups().back(), (std::vector<std::string>{"&Copy", "~&Paste ()", "Cu&t", "-", "~&Undo"}));

    rt::SETCLIPBOARD(" {a|very} long ~clipboard text here");
    // The clipboard preview in the label drops the leading blank and the characters { | } and ~,
    // then is cut to 22 characters and three dots.
    ui->expect_popup("&Paste (avery long clipboard t...)");
    ASSERT_TRUE(w.right_click("?A"));
    // Nothing selected: the entry's whole text is the selection, replaced by the whole clipboard.
    EXPECT_EQ(w.value("?A"), " {a|very} long ~clipboard text here");
    EXPECT_EQ(ui->popups().back().back(), "&Undo");

    ui->expect_popup("Undo");
    ASSERT_TRUE(w.right_click("?A"));
    EXPECT_EQ(w.value("?A"), "hello");
    // Undo puts back the entry's text only; the clipboard keeps what it held.
    EXPECT_EQ(rt::CLIPBOARD(), " {a|very} long ~clipboard text here");

    ui->expect_popup("Cut");
    ASSERT_TRUE(w.right_click("?A"));
    EXPECT_EQ(w.value("?A"), "");
    EXPECT_EQ(rt::CLIPBOARD(), "hello");

    ASSERT_TRUE(w.type("?P", "secret"));
    ASSERT_TRUE(w.right_click("?P"));  // dismissed
    // Copy and Cut are both off for a password entry, so the menu cannot put its text on the
    // clipboard.
    EXPECT_EQ(ui->popups().back()[0], "~&Copy");
    EXPECT_EQ(ui->popups().back()[2], "~Cu&t");
    ASSERT_TRUE(w.right_click("?R"));
    EXPECT_EQ(ui->popups().back()[0], "&Copy");
    // The clipboard still holds "hello" from the cut, yet Paste is off because the entry is
    // read-only; Copy changes nothing in it and stays on.
    EXPECT_EQ(ui->popups().back()[1], "~&Paste (hello)");
    EXPECT_EQ(ui->popups().back()[2], "~Cu&t");
    ASSERT_TRUE(w.close());
}

}  // namespace

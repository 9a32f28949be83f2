// Enter moving to the next field and lookup keys, driven through the headless presenter.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/enterkey.h"

namespace {

using namespace rt::ui;

// Runs a window in which Enter moves between fields and a lookup key presses a "..." button, and
// records the buttons accepted. Tests send keys through the presenter; the window thread hands
// alert keys to the lookup object first and then to the Enter object. The list pressed belongs to
// the window thread until that thread has ended, so a test closes the window and waits before
// reading it.
class EnterKey : public ::testing::Test {
protected:
    std::shared_ptr<headless::Headless> ui;
    std::vector<std::string> pressed;  // buttons accepted, in order (read after the window closed)
    // The thread works on this fixture through the captured pointer, so the fixture must not go
    // away before the thread ends; TearDown waits for that.
    void start(uint8_t handle_list) {
        rt::START([this, handle_list] {
            Window w("Enter");
            w.add(ControlKind::Entry, "?A");
            w.add(ControlKind::Prompt, "?P", "B:");
            w.add(ControlKind::Entry, "?B");
            int list = w.add(ControlKind::List, "?L");
            w.add(ControlKind::Button, "?Other", "Other");
            w.add(ControlKind::Button, "?Select", "&Select");
            w.add(ControlKind::Entry, "?Code");
            w.add(ControlKind::Button, "?Lookup", "...");
            (void)list;
            ENTERCOMPLETESFIELDCLASS enter;
            AUTOLOOKUPCLASS lookup;
            w.open();
            enter.INIT(w, 1, handle_list, 1, 10);
            lookup.INIT(w, rt::Key::F1 + 1, 0, "...");
            while (w.accept()) {
                if (w.event() == rt::Event::AlertKey) {
                    lookup.TAKEALERTKEY();
                    // The lookup may have used the key. A key code of 0 after it means there is
                    // nothing left for the Enter object to handle.
                    if (w.keycode()) enter.TAKEALERT();
                }
                // Entries are accepted as well when the focus leaves them, so the kind of control
                // is checked to record buttons only.
                if (w.event() == rt::Event::Accepted && w.control(w.field())->kind == ControlKind::Button)
                    pressed.push_back(w.control(w.field())->name);
            }
        });
    }
    void TearDown() override {
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
    int focus(const headless::Driven& w) { return w.snapshot()->focus; }
};

TEST_F(EnterKey, EnterMovesOnAndFindsTheListsButton) {
    ui = headless::install();
    // With 4, Enter in the list looks for a button by its caption. "Other" comes first after the
    // list but does not qualify, so "&Select" is pressed.
    start(4);
    auto w = ui->wait_window("Enter");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.focus("?A"));
    ASSERT_TRUE(w.key(rt::Key::Enter, "?A"));
    EXPECT_EQ(focus(w), w.find("?B")->feq);  // the prompt is passed over
    ASSERT_TRUE(w.focus("?L"));
    ASSERT_TRUE(w.key(rt::Key::Enter, "?L"));  // the first Select, View or Change button after it
    ASSERT_TRUE(w.focus("?Code"));
    ASSERT_TRUE(w.key(rt::Key::F1 + 1, "?Code"));  // the lookup key in the entry
    ASSERT_TRUE(w.key(rt::Key::F1 + 1, "?Lookup"));  // and on the button itself

    // The reply is queued before the key is sent, because the message appears while the key is
    // being handled.
    ui->expect_message("Preference State", rt::Button::Ok);
    ASSERT_TRUE(w.key(ENTERCOMPLETESFIELDCLASS::kCtrlAltEnter, "?A"));
    ui->expect_message("Preference State", rt::Button::Ok);
    ASSERT_TRUE(w.key(ENTERCOMPLETESFIELDCLASS::kCtrlAltEnter, "?A"));
    auto shown = ui->messages();
    // Guards the indexing from the end just below.
    ASSERT_GE(shown.size(), 2u);
    // rfind with position 0 tests whether the text begins this way. The first press switches Enter
    // to completing the form, and the second switches it back.
    EXPECT_EQ(shown[shown.size() - 2].request.text.rfind("Enter completes form.", 0), 0u);
    EXPECT_EQ(shown.back().request.text.rfind("Enter moves to next field.", 0), 0u);
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    // "?Lookup" is there twice: once for the key in the entry before it, once for the key on the
    // button itself.
    EXPECT_EQ(pressed, (std::vector<std::string>{"?Select", "?Lookup", "?Lookup"}));
}

TEST_F(EnterKey, ListWithoutAButtonToPressIsLeftAlone) {
    ui = headless::install();
    start(2);  // the default-button search: none is default, so the row is activated
    auto w = ui->wait_window("Enter");
    ASSERT_TRUE(w.focus("?L"));
    ASSERT_TRUE(w.key(rt::Key::Enter, "?L"));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    // Neither "Other" nor "Select" is pressed, though both come after the list.
    EXPECT_TRUE(pressed.empty());
}

}  // namespace

// Wheel turns scrolling a window's lists and text boxes.
#include <gtest/gtest.h>

#include "platform/rt/ui/window.h"
#include "routines/utilclasses/mousewheel.h"

using namespace rt::ui;

namespace {

// Sends wheel turns straight to the class and reads the selection or caret afterwards. INIT
// collects the lists and text boxes of the window as targets; a turn goes to the focused target,
// or to the first one when none has the focus.
TEST(MouseWheel, NotchesMoveRowsOfTheFocusedOrFirstList) {
    Window w("Wheel");
    int entry = w.add(ControlKind::Entry, "?E");
    int list = w.add(ControlKind::List, "?L");
    int drop = w.add(ControlKind::DropList, "?D");
    Queue q;
    for (int i = 1; i <= 5; ++i) q.push_back({std::to_string(i)});
    w.from(list, &q);
    w.set_format(list, "20L|M~N~@s5@");
    w.from(drop, "a|b|c");
    w.set_selected(list, 1);
    (void)entry;
    VSMOUSEWHEELCLASS m;
    m.INIT(w);
    // Targets stand in the order they were added, and the entry is not among them.
    ASSERT_EQ(*m.TARGETQ, (std::vector<int32_t>{list, drop}));
    EXPECT_NE(m.HWND, 0);
    m.WHEEL(-120);  // one notch toward the person
    EXPECT_EQ(w.selected(list), 2);
    // One notch is 120, so 360 moves three rows, from 2 to 5.
    m.WHEEL(-360);  // three in one turn
    EXPECT_EQ(w.selected(list), 5);
    m.WHEEL(-120);  // stays on the last row
    EXPECT_EQ(w.selected(list), 5);
    m.WHEEL(240);
    EXPECT_EQ(w.selected(list), 3);
    w.select(drop);
    m.WHEEL(-120);  // the focused one, not the first
    EXPECT_EQ(w.selected(list), 3);
    // The drop list had no row selected, so one notch lands on its first.
    EXPECT_EQ(w.selected(drop), 1);
}

TEST(MouseWheel, TextCaretMovesALineAndAWindowWithoutTargetsIsLeftAlone) {
    Window w("Text");
    int text = w.add(ControlKind::Text, "?T");
    w.change(text, "one\r\ntwo\r\nthree");
    VSMOUSEWHEELCLASS m;
    m.INIT(w);
    w.edit(text)->sel_start = 1;
    m.WHEEL(-120);
    // Caret positions count from 1: "one" and its line break fill 1 to 5, so the next line starts
    // at 6.
    EXPECT_EQ(w.control(text)->sel_start, 6);  // start of "two"
    EXPECT_EQ(w.contents(text), "one\r\ntwo\r\nthree");
    m.WHEEL(120);
    EXPECT_EQ(w.control(text)->sel_start, 1);

    Window plain("Plain");
    plain.add(ControlKind::Entry, "?E");
    VSMOUSEWHEELCLASS none;
    none.INIT(plain);
    // With nothing to scroll, INIT leaves the window handle at 0.
    EXPECT_EQ(none.HWND, 0);
    EXPECT_TRUE(none.TARGETQ->empty());
}

}  // namespace

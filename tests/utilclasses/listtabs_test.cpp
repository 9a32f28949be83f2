// A list scrolled by the program, and coloured tabs.
#include <gtest/gtest.h>

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/listtabs.h"

using namespace rt::ui;

namespace {

// Scrolls a list by program calls, turns a double click into a press of the default button, and
// colours the tabs of a sheet. The scrolling and colouring tests call the methods directly and
// read the controls afterwards. The double click goes through an open window's event loop, where
// TAKEACCEPTED has to see the event before the resulting button press can show up on a later turn.
TEST(QBox, PositionStaysInTheList) {
    Window w("List");
    int list = w.add(ControlKind::List, "?L");
    Queue q;
    for (int i = 1; i <= 7; ++i) q.push_back({"row " + std::to_string(i)});
    w.from(list, &q);
    // Three visible rows set the size of a page for PAGEDOWN and PAGEUP.
    w.set_items(list, 3);
    QBOXCLASS b;
    b.INIT(w, q, list);
    struct Case {
        int32_t row, want;
    } cases[] = {{0, 1}, {-4, 1}, {4, 4}, {99, 7}};
    // Rows outside the list are pulled to its nearest end: 0 and -4 give 1, and 99 gives 7.
    for (const auto& c : cases) {
        b.UPDATEPOSITION(c.row);
        EXPECT_EQ(w.selected(list), c.want) << c.row;
    }
    // Halfway along seven rows is 3.5, and the fraction is dropped.
    b.DRAG(50);
    EXPECT_EQ(w.selected(list), 3);
    b.SCROLLDOWN();
    EXPECT_EQ(w.selected(list), 4);
    b.PAGEDOWN();
    EXPECT_EQ(w.selected(list), 7);
    // A page back from 7 gives 4, and one row up gives 3.
    b.PAGEUP();
    b.SCROLLUP();
    EXPECT_EQ(w.selected(list), 3);
    b.UPDATE();
    EXPECT_EQ(b.CURRENT, QueueRow{"row 3"});
    Queue empty;
    QBOXCLASS e;
    e.INIT(w, empty, list);
    e.UPDATEPOSITION(5);
    // An empty queue has no first row to fall back on, so the selection becomes 0.
    EXPECT_EQ(w.selected(list), 0);
}

TEST(QBox, DoubleClickPressesTheDefaultButton) {
    // The run without a default button shows that the press comes from that setting and not from
    // the click alone.
    for (bool with_default : {true, false}) {
        Window w("List");
        int list = w.add(ControlKind::List, "?L");
        int select = w.add(ControlKind::Button, "?Select", "Select");
        Queue q{{"a"}, {"b"}};
        w.from(list, &q);
        if (with_default) w.set_default(select);
        QBOXCLASS b;
        b.INIT(w, q, list);
        b.UPDATEPOSITION(2);
        w.open();
        Input in;
        in.kind = Input::Kind::Key;
        in.key = rt::Key::MouseLeft2;
        in.control = list;
        post_input(w.id(), in);
        w.set_timer(5);
        bool pressed = false;
        int ticks = 0;
        while (w.accept()) {
            // Called on every turn of the loop, whatever the event, so it has to pick out the
            // double click itself.
            b.TAKEACCEPTED(1);
            if (w.event() == rt::Event::Accepted && w.field() == select) pressed = true;
            if (w.event() == rt::Event::Timer && ++ticks == 2) w.post(rt::Event::CloseWindow);
        }
        EXPECT_EQ(pressed, with_default);
    }
}

TEST(ColourTabs, SelectedAndOtherTabs) {
    Window w("Tabs");
    int sheet = w.add(ControlKind::Sheet, "?Sheet");
    int t1 = w.add(ControlKind::Tab, "?T1", "One", sheet);
    int e1 = w.add(ControlKind::Entry, "?E1", "", t1);
    int t2 = w.add(ControlKind::Tab, "?T2", "Two", sheet);
    int e2 = w.add(ControlKind::Entry, "?E2", "", t2);
    // The second tab is chosen so that the selected colours cannot be mistaken for those of
    // whichever tab comes first.
    w.choose_tab(sheet, t2);
    COLOURTABCLASS c;
    // The first two colours and the 1 for bold belong to the chosen tab, and the next two with 0
    // to the others.
    c.INIT(w, 0x00FF00, 0x0000FF, 1, 0xCCCCCC, 0x000000, 0, 1);
    ASSERT_EQ(c.TABQ->size(), 2u);
    ASSERT_EQ(c.CHILDQ->size(), 2u);
    c.COLOURTABS();
    EXPECT_EQ(w.control(t2)->background, 0x00FF00);
    EXPECT_EQ(w.control(t2)->font_color, 0x0000FF);
    // Masking with the bold weight ignores other style bits that may be set.
    EXPECT_EQ(w.control(t2)->font_style & 700, 700);
    EXPECT_EQ(w.control(t1)->background, 0xCCCCCC);
    EXPECT_EQ(w.control(t1)->font_style & 0x1BC, 0);
    EXPECT_EQ(w.control(e2)->background, 0x00FF00);
    EXPECT_EQ(w.control(e1)->font_color, 0x000000);
    EXPECT_EQ(w.control(e2)->font_style, 0);  // children are never made bold
    c.KILL();
    EXPECT_EQ(c.TABQ, nullptr);
}

}  // namespace

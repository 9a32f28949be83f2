// Drag and drop between lists through a drag id, driven through the headless presenter.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/dragdrop.h"

using namespace rt::ui;

namespace {

// Moves the dragged row of one list to the other.
struct MoveRow : SDD::DRAGANDDROPCLASS {
    // The queues belong to the function that runs the window; this struct only points to them, so
    // it must not be used after that function returns.
    Queue* from = nullptr;
    Queue* to = nullptr;
    int from_list = 0, to_list = 0;
    // Holds the row between DRAG, which takes it out of the source, and DROP, which adds it to the
    // target.
    QueueRow carried;
    // Atomic because the window thread counts while the test thread reads.
    std::atomic<int> drags{0}, drops{0};
    void DRAG() override {
        ++drags;
        const int row = W->selected(from_list);
        // Selected rows count from 1 and the queue from 0, so row 2 is element 1. The check keeps
        // a missing selection, row 0, from reaching the erase.
        if (row < 1 || row > int(from->size())) return;
        // The row is copied before the erase, which would destroy it.
        carried = (*from)[size_t(row - 1)];
        from->erase(from->begin() + (row - 1));
        W->refresh_list(from_list);
    }
    void DROP() override {
        ++drops;
        to->push_back(carried);
        W->refresh_list(to_list);
    }
};

// Installs a headless presenter for each test and shuts its windows down afterwards. The order in
// TearDown matters: closing the windows ends their accept loops, only then can the threads finish,
// and only then may the presenter go.
class DragDrop : public ::testing::Test {
protected:
    void SetUp() override { ui = headless::install(); }
    void TearDown() override {
        for (auto& s : ui->windows()) headless::Driven(ui.get(), s->id).close();
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
    std::shared_ptr<headless::Headless> ui;
};

// Points at the MoveRow on the window thread's stack so that a test can read its counters. It is
// set before the window opens and cleared when its loop ends, so read it only while the window is
// open.
MoveRow* g_move = nullptr;

void lists_window(const std::string& id, bool cursors) {
    Window w("Lists");
    int from = w.add(ControlKind::List, "?FROM");
    int to = w.add(ControlKind::List, "?TO");
    int other = w.add(ControlKind::List, "?OTHER");
    Queue a{{"apple"}, {"pear"}, {"plum"}}, b, c;
    w.from(from, &a);
    w.from(to, &b);
    w.from(other, &c);
    for (int l : {from, to, other}) w.set_format(l, "80L(2)|M~Fruit~@s20@");
    w.set_drop_id(other, 1, "Fruit~");  // takes another id only
    MoveRow move;
    move.from = &a, move.to = &b, move.from_list = from, move.to_list = to;
    if (cursors) move.INIT(w, from, to, id, "drag.cur", "drop.cur");
    else move.INIT(w, from, to, id);
    g_move = &move;
    w.open();
    while (w.accept()) move.TAKEEVENT();
    g_move = nullptr;
}

TEST_F(DragDrop, ARowDraggedOntoTheTargetMovesThere) {
    rt::START([] { lists_window("Fruit  ", true); });
    auto w = ui->wait_window("Lists");
    ASSERT_TRUE(w);
    // The trailing blanks of "Fruit  " are cut off on both the drag and the drop side, so the two
    // ids still match.
    EXPECT_EQ(w.find("?FROM")->drag_ids, std::vector<std::string>{"Fruit"});
    EXPECT_EQ(w.find("?TO")->drop_ids, std::vector<std::string>{"Fruit"});
    ASSERT_TRUE(w.select_row("?FROM", 2));
    ASSERT_TRUE(w.drag("?FROM", w, "?TO"));
    // Row 2, "pear", has left the source and is the target's only row.
    EXPECT_EQ(w.column("?FROM", 1), (std::vector<std::string>{"apple", "plum"}));
    EXPECT_EQ(w.column("?TO", 1), (std::vector<std::string>{"pear"}));
    EXPECT_EQ(w.snapshot()->cursor, "");  // back to the normal cursor after the drop
    // Over a list that takes no such id: the drag cursor, and nothing is dropped.
    EXPECT_FALSE(w.drag("?FROM", w, "?OTHER"));
    EXPECT_EQ(w.snapshot()->cursor, "drag.cur");
    EXPECT_EQ(g_move->drops, 1);
    // Both rows are still there, so DRAG did not run either: a refused drag must not take the row
    // out of the source.
    EXPECT_EQ(w.column("?FROM", 1).size(), 2u);
}

std::string g_dropped;         // what the target window's last Drop carried
// Set by the test thread and read by the source window's thread when a drag arrives.
std::atomic<bool> g_give_text{false};

TEST_F(DragDrop, ADropReachesATargetInAnotherWindow) {
    struct Target : SDD::DRAGANDDROPCLASS {
        std::atomic<int> drops{0};
        void DROP() override { ++drops; }
    };
    // Static, so that the lambda can use it without a capture and it outlives the window thread.
    // Its count would carry over to a repeated run, hence the reset below.
    static Target target;
    target.drops = 0;
    rt::START([] {
        Window w("Target");
        int list = w.add(ControlKind::List, "?LIST");
        // INIT wants a source control as well, but the real drag starts in the other window, so a
        // plain string control fills the place.
        int dummy = w.add(ControlKind::String, "?SOURCE");
        Queue q{{"a"}, {"b"}, {"c"}};
        w.from(list, &q);
        target.INIT(w, dummy, list, "Row");
        // Makes a matching drop move the list's selection to the row dropped on.
        target.SETSELECTED = 1;
        w.open();
        while (w.accept()) {
            if (w.event() == rt::Event::Drop) g_dropped = w.drop_id();
            target.TAKEEVENT();
        }
    });
    auto t = ui->wait_window("Target");
    ASSERT_TRUE(t);
    rt::START([] {
        Window w("Source");
        int list = w.add(ControlKind::List, "?LIST");
        Queue q{{"x"}};
        w.from(list, &q);
        // The source window sets its id directly, without the class; equal ids are enough for the
        // drop to reach the target.
        w.set_drag_id(list, 1, "Row");
        w.open();
        while (w.accept())
            if (w.event() == rt::Event::Drag && g_give_text) w.set_drop_text("x from the source");
    });
    auto s = ui->wait_window("Source");
    ASSERT_TRUE(s);
    // The id itself: DROP runs and the target's selection moves to the row dropped on.
    ASSERT_TRUE(s.drag("?LIST", t, "?LIST", 3));
    EXPECT_EQ(g_dropped, "Row");
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(t.selected("?LIST"), 3);
    // Text the source gave travels in place of the id, which then no longer matches.
    g_give_text = true;
    ASSERT_TRUE(s.drag("?LIST", t, "?LIST", 1));
    EXPECT_EQ(g_dropped, "x from the source");
    EXPECT_EQ(target.drops, 1);
    // The drop was on row 1, but the selection stays at 3 because an id that does not match skips
    // both DROP and the move of the selection.
    EXPECT_EQ(t.selected("?LIST"), 3);
}

TEST_F(DragDrop, ASeventeenthIdIsRefused) {
    rt::START([] {
        Window w("Ids");
        int a = w.add(ControlKind::List, "?A");
        int b = w.add(ControlKind::List, "?B");
        // Fills the sixteen drag ids of the list, so INIT finds no free one.
        for (int i = 1; i <= 16; ++i) w.set_drag_id(a, i, "id" + std::to_string(i));
        SDD::DRAGANDDROPCLASS dd;
        dd.INIT(w, a, b, "one more");
        // Reached only after the message has been answered. The drop id was set all the same, and
        // the sixteenth drag id was not overwritten.
        EXPECT_EQ(w.drop_id(b, 1), "one more");
        EXPECT_EQ(w.drag_id(a, 16), "id16");
    });
    // The message holds up the window thread inside INIT, so the test has to answer it before that
    // thread can end.
    auto box = ui->wait_message("Programmer Error!");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Too many DragIDs!");
    ASSERT_TRUE(ui->answer("Programmer Error!", rt::Button::Ok));
}

}  // namespace

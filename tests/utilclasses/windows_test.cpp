// This program's windows found, listed and closed by caption.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/windows.h"

using namespace rt::ui;
using namespace std::chrono_literals;

namespace {

// A window on a thread of its own, open until asked to close.
int start_window(const std::string& caption, std::atomic<int>& opened) {
    // The caption is copied, but `opened` is a reference, so the caller's counter must outlive the
    // thread's start. The thread's number is returned for waiting on its end.
    return rt::START([caption, &opened] {
        Window w(caption);
        w.add(ControlKind::Entry, "?E");
        w.open();
        // Counted after open(), so the caller does not search before the window can be found.
        ++opened;
        while (w.accept()) {
        }
    });
}

TEST(OwnWindows, FoundByCaptionListedAndClosed) {
    std::atomic<int> opened{0};
    int a = start_window("Customers", opened);
    int b = start_window("Purchase Orders", opened);
    while (opened < 2) std::this_thread::sleep_for(1ms);

    // With 0 the text is matched with the beginning of the caption, in either case. With 1, as
    // below, it is a pattern, and the star then matches "Purchase " before "orders".
    const uint32_t customers = VSWINDOWSCLASS::GETWINDOW("custom", 0);
    ASSERT_NE(customers, 0u);
    EXPECT_EQ(VSWINDOWSCLASS::GETWINDOWCAPTION(customers), "Customers");
    EXPECT_EQ(VSWINDOWSCLASS::ISWINDOW(customers), 1);
    EXPECT_EQ(VSWINDOWSCLASS::GETWINDOW("*orders", 0), 0u);
    const uint32_t orders = VSWINDOWSCLASS::GETWINDOW("*orders", 1);
    EXPECT_EQ(VSWINDOWSCLASS::GETWINDOWCAPTION(orders), "Purchase Orders");
    EXPECT_EQ(VSWINDOWSCLASS::ISWINDOW(0), 0);

    VSWINDOWQCLASS q;
    // Takes a list of the windows as they are now, which later closing does not change.
    q.LOADWINQ(0, 1, 1);
    // At least two, as the list is not limited to the windows of this test.
    ASSERT_GE(q.WINQ->size(), 2u);
    EXPECT_EQ(q.ISNEWWINDOW(customers), 1);
    // Leading blanks are ignored and case does not matter.
    EXPECT_EQ(q.FINDWINDOW("  customers"), customers);
    EXPECT_EQ(q.FINDWINDOW("PURCHASE*"), orders);
    EXPECT_EQ(q.FINDWINDOW("Customers", "anything", 1), 0u);  // windows have no child windows here
    ASSERT_NE(q.WINQ->front().CHILDREN, nullptr);
    EXPECT_TRUE(q.WINQ->front().CHILDREN->WINQ->empty());

    VSWINDOWSCLASS::CLOSEWINDOWSTR("Customers");
    // The window's loop ends on the close request, and the thread with it. Only then is the
    // identifier certain to be out of use.
    EXPECT_TRUE(rt::wait_thread(a, 5s));
    EXPECT_EQ(VSWINDOWSCLASS::ISWINDOW(customers), 0);
    EXPECT_EQ(q.ISNEWWINDOW(customers), 1);  // the list keeps what it loaded
    q.FREEWINQ();
    EXPECT_TRUE(q.WINQ->empty());
    VSWINDOWSCLASS::CLOSEWINDOW(orders);
    EXPECT_TRUE(rt::wait_thread(b, 5s));
}

TEST(OwnWindows, TimersAndFocusOfTheCallingThreadsWindow) {
    Window w("Mine");
    VSWINDOWSCLASS::SETTIMER(uint32_t(w.id()), 1, 500);
    EXPECT_EQ(w.timer(), 0);  // not open: not the thread's current window
    w.open();
    VSWINDOWSCLASS v;
    v.SAVEFOCUS();
    EXPECT_EQ(v.PREVFOCUS, w.id());
    VSWINDOWSCLASS::SETTIMER(uint32_t(w.id()), 1, 500);
    // The 500 passed in is stored as a tenth of that: 500 / 10 = 50.
    EXPECT_EQ(w.timer(), 50);
    EXPECT_EQ(VSWINDOWSCLASS::GETFOCUS(), uint32_t(w.id()));
    VSWINDOWSCLASS::KILLTIMER(uint32_t(w.id()), 1);
    EXPECT_EQ(w.timer(), 0);
    w.close();
}

}  // namespace

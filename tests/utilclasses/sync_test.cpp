// Status messages between threads, the procedure registry and one-at-a-time window opening.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/sync.h"

using namespace std::chrono_literals;

namespace {

TEST(StatusList, FirstInFirstOutAcrossThreads) {
    VSSTATUSCLASS s;
    // The messages are meant for this thread. Its event queue is emptied next, so that the later
    // polls see only what INSERT posts.
    const int reader = rt::THREAD();
    rt::flush_events();
    s.INIT(reader, 0);
    // Each thread is joined before the next one starts, which fixes the order the reader must
    // find.
    std::thread a([&] { s.INSERT("one", "started", "first", 0); });
    a.join();
    std::thread b([&] { s.INSERT("two", "failed", std::string(2000, 'x'), 1); });
    b.join();
    s.INSERT(std::string(30, 's'), "three", "", 0);
    EXPECT_FALSE(rt::poll_event());  // no event without STATUSEVENT

    std::string time, source, event, data;
    // A value no message carries, so the 0 from the first FETCH is seen to be written.
    uint8_t error = 9;
    ASSERT_EQ(s.FETCH(time, source, event, data, error), 0);
    EXPECT_EQ(source, "one");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(time.size(), 11u);  // hh:mm:ss.hh
    EXPECT_EQ(time[8], '.');
    ASSERT_EQ(s.FETCH(time, source, event, data, error), 0);
    EXPECT_EQ(source, "two");
    EXPECT_EQ(error, 1);
    // Long texts are cut rather than refused: data to 1023 characters, and the source below to 20.
    EXPECT_EQ(data.size(), 1023u);
    ASSERT_EQ(s.FETCH(time, source, event, data, error), 0);
    EXPECT_EQ(source, std::string(20, 's'));
    source = "kept";
    // With the list empty FETCH returns nonzero and leaves the arguments untouched.
    EXPECT_NE(s.FETCH(time, source, event, data, error), 0);
    EXPECT_EQ(source, "kept");

    // Given an event number, INSERT also posts that event to the reader's queue.
    s.INIT(reader, rt::Event::User + 5);
    s.INSERT("x", "y", "z", 0);
    auto e = rt::poll_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::Event::User + 5);
}

TEST(ThreadRegistry, OneInstancePerProcedure) {
    VSTHREADCLASS reg;
    // These are written on the started thread and read here, hence atomic. `ready` is set last, so
    // `registered` has its value once the wait ends.
    std::atomic<int> registered{0};
    std::atomic<bool> got_focus{false}, got_user{false};
    std::atomic<bool> ready{false};
    int t = rt::START([&] {
        registered = reg.INIT("BrwCustomer", 0, 0);
        ready = true;
        // Two events are expected, the focus from INIT and the user event from the mask. The
        // timeout ends the thread if one fails to come.
        for (int i = 0; i < 2; ++i) {
            auto e = rt::take_event(5000ms);
            if (!e) break;
            if (e->event == rt::Event::GainFocus) got_focus = true;
            if (e->event == rt::Event::User) got_user = true;
        }
    });
    while (!ready) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(registered.load(), t);
    EXPECT_EQ(reg.INIT("BRWCUSTOMER", 4, 1), 0);    // a select request looks nothing up
    // Names are compared without regard to case. The caller gets -1 and the running thread gets
    // GainFocus.
    EXPECT_EQ(reg.INIT("brwcustomer", 0, 1), -1);   // running: brought to the front
    reg.POSTEVENT(rt::Event::User, "brw*");
    reg.POSTEVENT(rt::Event::User + 1, "UPD*");     // matches nothing
    // Once the thread has ended, both flags have their final values.
    ASSERT_TRUE(rt::wait_thread(t, 5000ms));
    EXPECT_TRUE(got_focus);
    EXPECT_TRUE(got_user);

    // With 0 the entry stays, so the name still counts as running although its thread has ended.
    // Only KILL with 1 frees it, and INIT then registers the calling thread.
    reg.KILL("BrwCustomer", 0);
    EXPECT_EQ(reg.INIT("BrwCustomer", 0, 0), -1);
    reg.KILL("brwCUSTOMER", 1);
    EXPECT_EQ(reg.INIT("BrwCustomer", 0, 0), rt::THREAD());
}

TEST(SyncObject, WaitAndRelease) {
    VSSYNCMDICLASS s;
    s.WAIT();
    s.WAIT();  // the same thread may enter again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        s.WAIT();
        entered = true;
        s.RELEASE();
    });
    // Gives the other thread time to reach WAIT, where it must be held.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entered);
    // Two entries need two releases before the other thread can pass.
    s.RELEASE();
    s.RELEASE();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(MdiSynchronization, OpenIsHandledOnceWhenTheWindowIsReady) {
    std::vector<std::string> handled;
    {
        rt::ui::Window w("Child");
        MDISYNCHRONIZATION sync;
        sync.W = &w;
        // The lock is taken on construction and held until the window is ready.
        EXPECT_EQ(sync.LOCKED, 1);
        w.open();
        int steps = 0;
        while (w.accept()) {
            // A bound on the loop, so a lost event ends the test instead of hanging it.
            if (++steps > 50) break;
            // Events taken by the object are skipped here, which is why "open" is recorded once
            // and only after the lock is let go.
            if (sync.TAKEEVENT()) continue;
            if (w.event() == rt::Event::OpenWindow) {
                handled.push_back("open");
                EXPECT_EQ(sync.LOCKED, 0);  // the next window may go on
                w.post(rt::Event::CloseWindow);
            }
            if (w.event() == rt::Event::CloseWindow) handled.push_back("close");
        }
        EXPECT_EQ(sync.CLOSEFLAG, 1);
    }
    EXPECT_EQ(handled, (std::vector<std::string>{"open", "close"}));
    MDISYNCHRONIZATION next;  // the lock is free again
    EXPECT_EQ(next.LOCKED, 1);
}

}  // namespace

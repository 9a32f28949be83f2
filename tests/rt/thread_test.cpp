/*
 * Checks thread numbering, start and end hooks, event queues between threads, per-thread error
 * state and the procedure registry. The central rule is that waiting for a thread means it has
 * been joined: thread_local destructors count themselves, and the tests compare the counts as soon
 * as a wait returns. Tests that expect no running threads rely on earlier tests having waited for
 * the threads they started.
 */
#include "platform/rt/error.h"
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(Threads, StartNumbersThreadsAndRunsHooks) {
    int main_no = rt::THREAD();
    EXPECT_GE(main_no, 1);
    std::atomic<int> starts{0}, ends{0};
    // The hooks hold references to locals of this test, so they must be removed before it ends;
    // otherwise a thread started by a later test would write to a dead stack frame.
    int hid = rt::add_thread_hooks([&] { ++starts; }, [&] { ++ends; });
    std::atomic<int> seen{0};
    int n = rt::START([&] { seen = rt::THREAD(); }, 25000);
    ASSERT_TRUE(rt::wait_thread(n, 5s));
    EXPECT_EQ(seen.load(), n);
    EXPECT_NE(n, main_no);
    EXPECT_EQ(starts.load(), 1);
    EXPECT_EQ(ends.load(), 1);
    rt::remove_thread_hooks(hid);
}

TEST(Threads, PostReachesTheTargetQueueInOrder) {
    int me = rt::THREAD();
    int n = rt::START([me] {
        auto e = rt::take_event(5000ms);
        ASSERT_TRUE(e);
        // The replies are told apart by number: 1025 comes in, 1026 and 1027 go back on the same
        // control 7.
        rt::POST(e->event + 1, e->control, me);
        rt::POST(e->event + 2, e->control, me);
    });
    // The new thread's queue exists as soon as START returns.
    EXPECT_TRUE(rt::POST(1025, 7, n));
    auto a = rt::take_event(5000ms);
    auto b = rt::take_event(5000ms);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->event, 1026);
    EXPECT_EQ(a->control, 7);
    // The sender was never passed to POST, so the queue records the posting thread by itself.
    EXPECT_EQ(a->from_thread, n);
    EXPECT_EQ(b->event, 1027);
    ASSERT_TRUE(rt::wait_thread(n, 5s));
    EXPECT_FALSE(rt::POST(1, 0, n)) << "a finished thread takes no events";
    // Both replies were taken, so the short wait runs out and yields no event.
    EXPECT_FALSE(rt::take_event(10ms));
}

// "Ended" means joined: a thread's thread_local objects (and the libraries' per-thread clean-up
// after them) are gone when the wait returns, so nothing of it runs while the process exits.
namespace {
std::atomic<int> slow_cleanups{0};
struct SlowCleanup {
    // Set by the thread under test, so that a thread which merely has the object constructed is
    // not counted.
    bool used = false;
    ~SlowCleanup() {
        if (!used) return;
        // Sleeping before the count widens the gap: a wait that returned before the join would
        // find fewer than 4.
        std::this_thread::sleep_for(20ms);
        ++slow_cleanups;
    }
};
thread_local SlowCleanup slow_cleanup;
}  // namespace

TEST(Threads, AThreadHasEndedOnlyOnceItsThreadLocalStateIsGone) {
    for (bool all : {true, false}) {
        // Resetting is sound because the previous round waited for its threads, so none is left to
        // add to the count.
        slow_cleanups = 0;
        std::vector<int> started;
        for (int i = 0; i < 4; ++i) started.push_back(rt::START([] { slow_cleanup.used = true; }));
        if (all) {
            ASSERT_TRUE(rt::wait_all_threads(5s));
            EXPECT_EQ(slow_cleanups.load(), 4);
        } else {
            for (int n : started) ASSERT_TRUE(rt::wait_thread(n, 5s));
            EXPECT_EQ(slow_cleanups.load(), 4);
        }
        EXPECT_EQ(rt::running_threads(), 0);
    }
}

// The wait returns once the thread is joined, not once it has let go of its queue: a waiter
// that sees the thread leave its queue and waits at once finds its thread-local state gone.
namespace {
std::atomic<int> cleanups_done{0};
struct CountedCleanup {
    bool used = false;
    ~CountedCleanup() {
        if (used) ++cleanups_done;
    }
};
thread_local CountedCleanup counted_cleanup;
}  // namespace

TEST(Threads, AWaitRightAfterTheThreadLeftItsQueueReturnsOnlyOnceJoined) {
    int early = 0;
    // No sleep helps here and the gap being tested is short, so many rounds are run to hit it.
    for (int round = 0; round < 300; ++round) {
        const int before = cleanups_done.load();
        const int n = rt::START([] { counted_cleanup.used = true; });
        while (rt::thread_running(n)) std::this_thread::yield();
        ASSERT_TRUE(rt::wait_thread(n, 5s));
        // Each round's thread adds exactly one, so a count still equal to before marks a wait that
        // returned too early.
        early += cleanups_done.load() != before + 1;
    }
    EXPECT_EQ(early, 0) << "rounds whose wait returned before the thread's clean-up ran";
    EXPECT_EQ(rt::running_threads(), 0);
}

TEST(Errors, StateIsPerThread) {
    // Set before the other thread sets its own error; had the state been shared, the code, text
    // and file checked below would be the other thread's.
    rt::SETERROR(rt::err::RecordNotFound, "Customer");
    int n = rt::START([] { rt::SETERROR(rt::err::DuplicateKey, "Invoice"); });
    ASSERT_TRUE(rt::wait_thread(n, 5s));
    EXPECT_EQ(rt::ERRORCODE(), 35);
    EXPECT_EQ(rt::ERROR(), "Record Not Found");
    EXPECT_EQ(rt::ERRORFILE(), "Customer");
    rt::CLEARERROR();
    EXPECT_EQ(rt::ERRORCODE(), 0);
    EXPECT_EQ(rt::ERROR(), "");
}

#include "platform/rt/procedures.h"

TEST(Procedures, FoundByNameWithoutRegardToCaseAndReplaced) {
    int calls = 0;
    rt::register_procedure({"BRW:CUSTOMER", "Customers", "Customers", [&] { calls += 1; }});
    rt::register_procedure({"brw:customer", "Customers", "Customers", [&] { calls += 10; }});
    auto* p = rt::find_procedure("Brw:Customer");
    ASSERT_NE(p, nullptr);
    p->run();
    // Ten means the second registration replaced the first: 1 would mean the old one stayed, 11
    // that both ran.
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(rt::find_procedure("BRW:NOTHING"), nullptr);
}

// The queue process manager on a window's timer, run unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/procmanager.h"

namespace {

using rt::ui::ControlKind;
using rt::ui::Window;

// Runs a queue process on a window's timer and records what it did. Worker notes each item taken
// and each way a run can end, then lets the base class act; Progress owns the window and its
// controls and drives the event loop in go(). Every test builds both, passes a queue to go() and
// compares the lists left in Worker with the progress texts returned.
class Worker : public QUEUEPROCESSMANAGERCLASS<std::string> {
public:
    std::vector<std::string> taken, texts;
    std::vector<std::string> calls;
    std::string skip;
    // Lets a test act in the middle of a run, straight after an item has been noted.
    std::function<void(Worker&)> on_record;
    void TAKERECORD() override {
        taken.push_back(*CURRENT);
        if (on_record) on_record(*this);
    }
    // A result other than 0 skips the item, so TAKERECORD is not called for it.
    uint8_t VALIDATERECORD() override { return *CURRENT == skip ? 1 : 0; }
    void TAKENORECORDS() override {
        calls.push_back("norecords");
        // The base method still runs after the note, since overriding it without this call would
        // drop its own handling of the end of a run.
        QPROCESSMANAGERCLASS::TAKENORECORDS();
    }
    void TAKECOMPLETED() override {
        calls.push_back("completed");
        QPROCESSMANAGERCLASS::TAKECOMPLETED();
    }
    void TAKECANCELLED() override {
        calls.push_back("cancelled");
        QPROCESSMANAGERCLASS::TAKECANCELLED();
    }
};

struct Progress {
    Window w{"Working"};
    int text = w.add(ControlKind::String, "?Text");
    int progress = w.add(ControlKind::Progress, "?Progress");
    int cancel = w.add(ControlKind::Button, "?Cancel", "Cancel");
    int pause = w.add(ControlKind::Button, "?Pause", "Pause");

    // Runs the window until it closes (or after ticks timer events); the text after each tick.
    std::vector<std::string> go(Worker& qp, std::vector<std::string>& queue, int ticks = 100,
                                std::function<void(int tick)> each_tick = {}) {
        std::vector<std::string> shown;
        // The window, queue, controls and limits are set before RUN, and OPEN follows once the
        // window itself is open.
        qp.W = &w;
        qp.INIT(queue);
        qp.SETCONTROLS("Completed", progress, cancel, text, pause);
        // Limits of 1 and 1 give one item per tick, which the per-tick checks in the tests rely
        // on.
        qp.SETPROGRESSLIMITS(1, 1);
        qp.RUN();
        w.open();
        qp.OPEN();
        int seen = 0;
        while (w.accept()) {
            // Handled before the text is read, so shown holds the progress after this tick's work.
            qp.TAKEEVENT();
            if (w.event() == rt::Event::Timer) {
                shown.push_back(w.contents(text));
                // The callback receives the tick number from 0, because seen goes up only on the
                // next line.
                if (each_tick) each_tick(seen);
                // Closes a run that does not end by itself, so a fault cannot hang the test.
                if (++seen == ticks) w.post(rt::Event::CloseWindow);
            }
        }
        return shown;
    }
};

TEST(QueueProcess, ThreeItemsOnePerTick) {
    Progress r;
    Worker qp;
    std::vector<std::string> q{"a", "b", "c"};
    auto shown = r.go(qp, q);
    EXPECT_EQ(qp.taken, q);
    // Three ticks take the items and a fourth finds none left, which is when completion is
    // reported.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], "33% Completed");
    // Two of three is 66.7, shown without rounding up.
    EXPECT_EQ(shown[1], "66% Completed");
    EXPECT_EQ(shown[2], "100% Completed");
    EXPECT_EQ(qp.calls, std::vector<std::string>{"completed"});  // on the fourth tick
}

TEST(QueueProcess, EmptyQueueClosesAtOnce) {
    Progress r;
    Worker qp;
    std::vector<std::string> q;
    r.go(qp, q);
    EXPECT_EQ(qp.calls, std::vector<std::string>{"norecords"});
    EXPECT_TRUE(qp.taken.empty());
}

TEST(QueueProcess, SkippedItemsCountButAreNotTaken) {
    Progress r;
    Worker qp;
    qp.skip = "b";
    std::vector<std::string> q{"a", "b", "c", "d"};
    auto shown = r.go(qp, q);
    EXPECT_EQ(qp.taken, (std::vector<std::string>{"a", "c", "d"}));
    // The skipped b still counts as done, so the second of four items gives 50%.
    EXPECT_EQ(shown[1], "50% Completed");
}

TEST(QueueProcess, CancelStopsAndPauseHolds) {
    Progress r;
    Worker qp;
    std::vector<std::string> q{"a", "b", "c", "d", "e"};
    qp.on_record = [&](Worker& w) {
        // Presses Pause during the first item, so the count stays at 1 until the test resumes it.
        if (w.taken.size() == 1) r.w.post(rt::Event::Accepted, r.pause);
    };
    int resumed_at = -1;
    r.go(qp, q, 100, [&](int tick) {
        if (qp.PROGRESSPAUSED && tick == 4) {
            EXPECT_EQ(qp.taken.size(), 1u);  // nothing while paused
            r.w.post(rt::Event::Accepted, r.pause);  // no effect while paused
            resumed_at = tick;
        }
        if (tick == 5) {
            EXPECT_EQ(qp.taken.size(), 1u);
            // By tick 5 the second press of Pause has changed nothing, so only this call lets the
            // run go on.
            qp.SETPAUSE(0);
        }
        // Cancel is pressed once the third item is taken; the flag check avoids pressing it again.
        if (qp.taken.size() == 3 && !qp.PROGRESSCANCELLED) r.w.post(rt::Event::Accepted, r.cancel);
    });
    EXPECT_EQ(resumed_at, 4);
    EXPECT_EQ(qp.taken.size(), 3u);
    // A cancelled run reports only that and never completion as well.
    EXPECT_EQ(qp.calls, std::vector<std::string>{"cancelled"});
}

}  // namespace

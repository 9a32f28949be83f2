// The tray icon through the headless presenter, and the end of the session.
#include <gtest/gtest.h>

#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/tray.h"

using namespace rt::ui;

namespace {

class Tray : public ::testing::Test {
protected:
    // Installed before each test, so the requests recorded start from none.
    std::shared_ptr<headless::Headless> ui = headless::install();
    void TearDown() override { set_presenter(nullptr); }
};

TEST_F(Tray, IconAndTipShownWhereTheDesktopHasATray) {
    ui->set_tray(true);
    Window w("Main");
    SYSTRAYCLASS t;
    t.W = &w;
    const std::string tip(100, 't');
    t.INIT(1, "App.ico", tip, 1, 0);
    ASSERT_EQ(ui->tray_requests().size(), 1u);
    // A copy, so it stays as it was while later calls add requests.
    auto add = ui->tray_requests()[0];
    EXPECT_EQ(add.op, TrayRequest::Op::Add);
    EXPECT_EQ(add.window_id, w.id());
    // The dot in the file name becomes an underscore.
    EXPECT_EQ(add.icon, "App_ico");
    EXPECT_EQ(add.tip, std::string(63, 't'));  // shown cut
    EXPECT_EQ(t.GETTIP(), tip);                  // kept whole
    EXPECT_EQ(t.CHANGETIP(tip), 1);              // the same tip: the shell is not asked
    EXPECT_EQ(ui->tray_requests().size(), 1u);
    EXPECT_EQ(t.CHANGETIP("Working"), 1);
    EXPECT_EQ(ui->tray_requests().back().op, TrayRequest::Op::Change);
    EXPECT_EQ(ui->tray_requests().back().tip, "Working");
    // With this set, even the icon already shown is sent again: one Add, one changed tip and this
    // one make 3.
    t.ALWAYSREFRESH = 1;
    EXPECT_EQ(t.CHANGEICON("App.ico"), 1);
    EXPECT_EQ(ui->tray_requests().size(), 3u);
    t.KILL();
    EXPECT_EQ(ui->tray_requests().back().op, TrayRequest::Op::Remove);

    // Clears this thread's queue, since the next check compares the full list of events.
    rt::flush_events();
    t.TAKETRAYLEFTCLICK();
    t.TAKETRAYRIGHTCLICK();
    t.TAKETRAYLEFTDOUBLECLICK();
    std::vector<int> events;
    while (auto e = rt::poll_event()) events.push_back(e->event);
    // Each handler posts one event to the calling thread, in the order called: left click, right
    // click, double click.
    EXPECT_EQ(events, (std::vector<int>{1089, 1090, 1091}));
}

TEST_F(Tray, NothingShownWithoutATray) {
    Window w("Main");
    SYSTRAYCLASS t;
    t.W = &w;
    t.INIT(1, "App.ico", "Tip", 0, 0);
    // The presenter has not been given a tray, so adding and deleting both return 0.
    EXPECT_EQ(t.ADDICON("App.ico", "Tip"), 0);
    EXPECT_EQ(t.DELETEICON(), 0);
    t.DISALLOWMINIMIZE();  // already held back: no change
    EXPECT_EQ(t.MINIMIZETOTASKBAR, 0);
    t.ALLOWMINIMIZE();
    EXPECT_EQ(t.MINIMIZETOTASKBAR, 1);
}

TEST(SessionEnd, TheWindowIsToldAndAnswersAsSet) {
    // The whole queue is compared further down, so it has to start empty.
    rt::flush_events();
    EXPECT_TRUE(session_ending(false));  // nobody asks: yes
    SYSSHUTDOWNCLASS first;
    // The first argument is the answer given. With 0 the end of the session is refused, yet
    // session_ending(true) still returns true.
    first.INIT(0, 1);
    EXPECT_FALSE(session_ending(false));
    EXPECT_TRUE(session_ending(true));
    std::vector<int> events;
    while (auto e = rt::poll_event()) events.push_back(e->event);
    // One event for each question: 2065 for the call with false, 2070 for the one with true. The
    // question before INIT left none.
    EXPECT_EQ(events, (std::vector<int>{2065, 2070}));

    SYSSHUTDOWNCLASS second;
    second.INIT(1, 1);  // takes over
    first.KILL();       // leaves the second in place
    EXPECT_TRUE(session_ending(false));
    // The answer above would be yes with nobody listening too. The event proves that the second
    // object is still in place after the first one's KILL.
    EXPECT_TRUE(rt::poll_event());
    second.KILL();
    EXPECT_TRUE(session_ending(false));
    // No event this time, so the yes comes from nobody listening.
    EXPECT_FALSE(rt::poll_event());
}

}  // namespace

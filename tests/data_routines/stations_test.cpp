// This station among the others of ".\data", as the person meets it: the folder taken for a
// whole-folder operation while another station has it open, a station started meanwhile, and
// the word on screen while a save waits for another station's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "data/routines/stations.h"
#include "platform/abc/data/error.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/waits.h"
#include "platform/rt/file/stations.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "tests/data_routines/scratch.h"

using namespace testing_support;
using namespace std::chrono_literals;
namespace st = rt::file::stations;

namespace {

constexpr const char* kCaption = "End of Year File Closeout...";

#define WAIT_FIELDS(F) F(No, Long, 0)
RT_RECORD(WaitRecord, WAIT_FIELDS)

st::Options quick() {
    st::Options o;
    o.heartbeat_ms = 100;
    o.fresh_ms = 800;
    return o;
}

struct Presenter {
    std::shared_ptr<rt::ui::headless::Headless> ui = rt::ui::headless::install();
    Presenter() { ui->message_timeout = 20s; }
    ~Presenter() {
        EXPECT_TRUE(rt::wait_all_threads(10s));
        rt::ui::set_presenter(nullptr);
    }
};

TEST(StationsAtWork, TheFolderIsTakenOnceTheOtherStationHasGone) {
    ScratchDir dir;
    Presenter p;
    st::Register other("data", quick());
    ASSERT_EQ(other.join(), st::State::Joined);

    p.ui->expect_message(kCaption, "&Wait");
    std::atomic<bool> held{false}, done{false};
    std::atomic<int> joined_meanwhile{-1};
    std::string busy_text;
    rt::START([&] {
        auto hold = routines::stations::take_folder("year-end closeout", kCaption);
        held = bool(hold);
        if (hold) {
            // No station opens the folder while it is held, and it is told who holds it.
            st::Register late("data", quick());
            joined_meanwhile = int(late.join());
            busy_text = late.problem();
        }
        done = true;
    });
    // It waits, saying for whom, until that station has gone.
    ASSERT_TRUE(p.ui->wait_for([&] { return p.ui->wait_shown(); }));
    ASSERT_EQ(p.ui->messages().size(), 1u);
    const std::string asked = p.ui->messages()[0].request.text;
    EXPECT_NE(asked.find("needs the data folder to itself"), std::string::npos) << asked;
    EXPECT_NE(asked.find(other.self().describe()), std::string::npos) << asked;
    EXPECT_NE(p.ui->waits().back().find(other.self().describe()), std::string::npos) << p.ui->waits().back();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done);
    other.leave();
    ASSERT_TRUE(rt::wait_all_threads(10s));
    EXPECT_TRUE(held);
    EXPECT_FALSE(p.ui->wait_shown());
    EXPECT_EQ(joined_meanwhile, int(st::State::Busy));
    EXPECT_NE(busy_text.find("year-end closeout"), std::string::npos) << busy_text;
    // Given back, the folder is open to all again.
    st::Register after("data", quick());
    EXPECT_EQ(after.join(), st::State::Joined) << after.problem();
}

TEST(StationsAtWork, StopOrACancelledWaitLeavesTheFolderAsItWas) {
    ScratchDir dir;
    Presenter p;
    st::Register other("data", quick());
    ASSERT_EQ(other.join(), st::State::Joined);
    for (bool stop : {true, false}) {
        std::atomic<bool> held{true};
        p.ui->clear_messages();
        p.ui->cancel_waits(!stop);
        p.ui->expect_message("Restore Data Files...", stop ? "&Stop" : "&Wait");
        rt::START([&] { held = bool(routines::stations::take_folder("restore", "Restore Data Files...")); });
        ASSERT_TRUE(rt::wait_all_threads(10s));
        EXPECT_FALSE(held);
        EXPECT_EQ(p.ui->messages().size(), 1u);
        // Nothing was kept: the other station can have the folder to itself now.
        std::vector<st::Station> present;
        EXPECT_TRUE(other.take_alone("restore", present));
        other.give_back();
    }
}

TEST(StationsAtWork, AStationStartedDuringARestoreWaitsOrQuits) {
    ScratchDir dir;
    Presenter p;
    st::Register restoring("data", quick());
    ASSERT_EQ(restoring.join(), st::State::Joined);
    std::vector<st::Station> present;
    ASSERT_TRUE(restoring.take_alone("restore", present));
    std::atomic<int> halted{-1};
    abc::ErrorClass::SetHalt([&](int id) { halted = id; });

    // Quit ends the program, saying why.
    ::testing::internal::CaptureStderr();
    rt::START([] { routines::stations::join_at_start(); });
    auto box = p.ui->wait_message("Excuse me...");
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("in use for a restore at " + restoring.self().describe()), std::string::npos)
        << box->text;
    ASSERT_TRUE(p.ui->answer("Excuse me...", "&Quit"));
    ASSERT_TRUE(rt::wait_all_threads(10s));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(halted, 0);
    EXPECT_NE(said.find("in use for a restore"), std::string::npos) << said;
    EXPECT_NE(st::station()->state(), st::State::Joined);

    // Retry waits for the restore to end, then joins.
    rt::START([] { routines::stations::join_at_start(); });
    ASSERT_TRUE(p.ui->answer("Excuse me...", "&Retry"));
    ASSERT_TRUE(p.ui->wait_message("Excuse me..."));  // still restoring: asked again
    restoring.give_back();
    ASSERT_TRUE(p.ui->answer("Excuse me...", "&Retry"));
    ASSERT_TRUE(rt::wait_all_threads(10s));
    EXPECT_EQ(st::station()->state(), st::State::Joined);
    EXPECT_EQ(restoring.others().size(), 1u);
    st::set_station(nullptr);
    abc::ErrorClass::SetHalt(nullptr);
}

// Two stations reaching the folder by two paths through a share that keeps each one's locks to
// itself (faked: every other station's lock looks free). The station that starts is told on
// screen which station is in the way and saves nothing, and the other learns it too; one without
// a screen says it on stderr and ends.
TEST(StationsAtWork, AShareThatDoesNotPassLocksIsToldAtStartAndNothingIsSaved) {
    ScratchDir dir;
    Presenter p;
    namespace fs = rt::file;
    fs::FileDecl decl;
    decl.label = "WAITS";
    decl.path = "data/Waits.Tps";
    fs::bind_record<WaitRecord>(decl);
    auto add = [&](int no) {
        std::atomic<int> code{-1};
        rt::START([&] {
            WaitRecord r;
            fs::File f(decl, &r);
            fs::OPEN(f);
            r.No = no;
            if (!rt::ERRORCODE()) fs::ADD(f);
            code = rt::ERRORCODE();
        });
        EXPECT_TRUE(rt::wait_all_threads(10s));
        return int(code);
    };
    ASSERT_EQ(add(1), 0);
    const std::string other_path = dir.path().string() + "-share";
    std::filesystem::remove_all(other_path);
    std::filesystem::create_directory_symlink(dir.path(), other_path);
    st::set_locks_unseen(true);
    st::Register other(other_path + "/data", quick());
    ASSERT_EQ(other.join(), st::State::Joined) << other.problem();

    rt::START([] { routines::stations::join_at_start(); });
    auto box = p.ui->wait_message("Whoops...");
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("does not pass file locks"), std::string::npos) << box->text;
    EXPECT_NE(box->text.find(other.self().describe()), std::string::npos) << box->text;
    ASSERT_TRUE(p.ui->answer("Whoops...", rt::Button::Ok));
    ASSERT_TRUE(rt::wait_all_threads(10s));
    EXPECT_EQ(st::station()->state(), st::State::Unsafe);
    EXPECT_EQ(add(2), 5);
    ASSERT_TRUE(p.ui->wait_for([&] { return other.state() == st::State::Unsafe; }, 5s));
    EXPECT_NE(other.problem().find(st::station()->self().describe()), std::string::npos) << other.problem();

    // Without a screen: the reason on stderr, and the program ends.
    st::set_station(nullptr);
    rt::ui::set_presenter(nullptr);
    std::atomic<int> halted{-1};
    abc::ErrorClass::SetHalt([&](int id) { halted = id; });
    ::testing::internal::CaptureStderr();
    routines::stations::join_at_start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(halted, 0);
    EXPECT_NE(said.find("does not pass file locks"), std::string::npos) << said;
    EXPECT_EQ(st::station()->state(), st::State::Unsafe);
    st::set_station(nullptr);
    other.leave();
    st::set_locks_unseen(false);
    abc::ErrorClass::SetHalt(nullptr);
    rt::ui::set_presenter(p.ui);
    EXPECT_EQ(add(3), 0);
    WaitRecord r;
    fs::File f(decl, &r);
    fs::OPEN(f);
    EXPECT_EQ(fs::RECORDS(f), 2);
    fs::CLOSE(f);
    std::filesystem::remove(other_path);
}

TEST(StationsAtWork, ASaveWaitingForAnotherStationSaysSoOnScreen) {
    ScratchDir dir;
    Presenter p;
    routines::stations::set_up(nullptr);
    rt::file::set_lock_wait(30);
    namespace fs = rt::file;
    fs::FileDecl decl;
    decl.label = "WAITS";
    decl.path = "data/Waits.Tps";
    fs::bind_record<WaitRecord>(decl);
    std::atomic<bool> holding{false};
    std::thread other([&] {
        WaitRecord r;
        fs::File f(decl, &r);
        fs::OPEN(f);
        fs::LOGOUT(1, {&f});
        holding = true;
        std::this_thread::sleep_for(3s);
        fs::COMMIT();
    });
    while (!holding) std::this_thread::sleep_for(10ms);
    std::atomic<int> code{-1};
    rt::START([&] {
        WaitRecord r;
        fs::File f(decl, &r);
        fs::OPEN(f);
        r.No = 1;
        fs::ADD(f);
        code = rt::ERRORCODE();
    });
    ASSERT_TRUE(p.ui->wait_for([&] { return p.ui->wait_shown(); }, 10s));
    EXPECT_NE(p.ui->waits().back().find("Another station is using Waits.Tps"), std::string::npos)
        << p.ui->waits().back();
    ASSERT_TRUE(rt::wait_all_threads(10s));
    other.join();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(p.ui->wait_shown());
    rt::file::set_lock_wait_handler(nullptr);
}

}  // namespace

// Stations sharing a data folder: the register of who has it open, the folder taken by one
// station for a whole-folder operation, a share whose locks do not reach the other stations,
// and the wait for another station's lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/rt/file/stations.h"
#include "platform/rt/file/waits.h"
#include "tests/rt_file/fixture.h"
#include "tests/support/fresh_process.h"

using namespace fixture;
using namespace std::chrono_literals;
using rt::ERRORCODE;
namespace st = rt::file::stations;

namespace {

st::Options quick(std::string host = {}) {
    st::Options o;
    o.heartbeat_ms = 100;
    o.fresh_ms = 800;
    o.host = std::move(host);
    return o;
}

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Item `no`, unique in every key.
ItemRecord item(int no) {
    ItemRecord r;
    r.RecordNo = no;
    r.Code = "C" + std::to_string(no);
    r.Tag = "T" + std::to_string(no);
    return r;
}

// Whether an item can be added to the file at path (and was).
bool adds(const std::string& path, int no) {
    Items t{path};
    OPEN(t.file);
    if (ERRORCODE()) return false;
    t.rec = item(no);
    ADD(t.file);
    return ERRORCODE() == 0;
}

int64_t count(const std::string& path) {
    Items t{path};
    OPEN(t.file);
    return RECORDS(t.file);
}

// Locks of one station are not seen by another, as on a share that keeps them to each client.
struct LocksUnseen {
    LocksUnseen() { st::set_locks_unseen(true); }
    ~LocksUnseen() { st::set_locks_unseen(false); }
};

TEST(Stations, WhoHasTheFolderOpenAndTheFolderTakenByOne) {
    const std::string dir = test_dir();
    st::Register a(dir, quick()), b(dir, quick());
    ASSERT_EQ(a.join(), st::State::Joined) << a.problem();
    ASSERT_EQ(b.join(), st::State::Joined) << b.problem();
    auto others = a.others();
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].id, b.self().id);
    EXPECT_EQ(others[0].pid, ::getpid());
    EXPECT_NE(others[0].describe().find("process " + std::to_string(::getpid())), std::string::npos);

    // While b is in, a cannot have the folder to itself, and learns who is there.
    std::vector<st::Station> present;
    EXPECT_FALSE(a.take_alone("year-end closeout", present));
    ASSERT_EQ(present.size(), 1u);
    EXPECT_EQ(present[0].id, b.self().id);

    b.leave();
    EXPECT_TRUE(a.others().empty());
    ASSERT_TRUE(a.take_alone("year-end closeout", present)) << present.size();
    // No station opens the folder meanwhile, and it is told why.
    st::Register c(dir, quick());
    EXPECT_EQ(c.join(), st::State::Busy);
    EXPECT_NE(c.problem().find("year-end closeout"), std::string::npos) << c.problem();
    EXPECT_NE(c.problem().find(a.self().describe()), std::string::npos) << c.problem();
    EXPECT_TRUE(a.others().empty());  // c left nothing behind

    a.give_back();
    EXPECT_EQ(c.join(), st::State::Joined) << c.problem();
    EXPECT_FALSE(a.take_alone("restore", present));
}

// Anything that can open the folder lock can hold it. The refusal then says that no station of
// this system holds it, names the process where this machine can tell, and says what the
// supervisor can do; once it is let go, stations join again.
TEST(Stations, AFolderLockHeldByNoStationIsToldAsSuch) {
    const std::string dir = test_dir();
    st::Register first(dir, quick());
    ASSERT_EQ(first.join(), st::State::Joined);
    first.leave();
    const std::string gate = first.folder() + "/stations/folder.lock";
    auto held_lock = [](int fd, bool ofd) {
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        return ::fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &fl) == 0;
    };
    {
        // A lock of an open file description (no process to name).
        int fd = ::open(gate.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(held_lock(fd, true));
        st::Register r(dir, quick());
        EXPECT_EQ(r.join(), st::State::Busy);
        EXPECT_NE(r.problem().find("no station of this system"), std::string::npos) << r.problem();
        EXPECT_NE(r.problem().find("fuser -v " + gate), std::string::npos) << r.problem();
        EXPECT_TRUE(r.conflicting().empty());
        ::close(fd);
        EXPECT_EQ(r.join(), st::State::Joined) << r.problem();
    }
    // A process's lock, as the flock tools and older programs take it: that process is named.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::string why;
    const pid_t child = fresh_process::fork_alone(why);
    ASSERT_GE(child, 0) << why;
    if (child == 0) {
        int fd = ::open(gate.c_str(), O_RDWR);
        const char ok = fd >= 0 && held_lock(fd, false) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    st::Register r(dir, quick());
    EXPECT_EQ(r.join(), st::State::Busy);
    EXPECT_NE(r.problem().find("process " + std::to_string(child)), std::string::npos) << r.problem();
    EXPECT_NE(r.problem().find("no station of this system"), std::string::npos) << r.problem();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(r.join(), st::State::Joined) << r.problem();
}

TEST(Stations, TwoPathsWhoseLocksDoNotMeetAreToldAndWriteNothing) {
    const std::string dir = test_dir();
    const std::string other = dir + "-link";  // the same folder by another path
    std::filesystem::remove_all(other);
    std::filesystem::create_directory_symlink(std::filesystem::absolute(dir), other);
    ASSERT_TRUE(adds(dir + "/Items.Tps", 1));
    LocksUnseen unseen;

    st::Register a(dir, quick());
    std::mutex m;
    std::vector<st::State> told;
    a.on_change([&](st::State s, const std::string&) {
        std::lock_guard lk(m);
        told.push_back(s);
    });
    ASSERT_EQ(a.join(), st::State::Joined) << a.problem();
    EXPECT_TRUE(adds(dir + "/Items.Tps", 2));

    st::Register b(other, quick());
    ASSERT_EQ(b.join(), st::State::Unsafe);
    EXPECT_NE(b.problem().find("does not pass file locks"), std::string::npos) << b.problem();
    EXPECT_NE(b.problem().find(a.self().describe()), std::string::npos) << b.problem();
    ASSERT_EQ(b.conflicting().size(), 1u);
    EXPECT_EQ(b.conflicting()[0].id, a.self().id);
    // b writes nothing, whatever the way in.
    EXPECT_FALSE(adds(other + "/Items.Tps", 3));
    EXPECT_EQ(ERRORCODE(), 5);
    EXPECT_NE(rt::FILEERROR().find("does not pass file locks"), std::string::npos) << rt::FILEERROR();
    {
        Items t{other + "/Items.Tps"};
        OPEN(t.file);
        LOGOUT(1, {&t.file});
        EXPECT_EQ(ERRORCODE(), 5);
    }
    // a learns it from b's heartbeat, and stops writing too.
    ASSERT_TRUE(eventually([&] { return a.state() == st::State::Unsafe; }));
    EXPECT_NE(a.problem().find(b.self().describe()), std::string::npos) << a.problem();
    EXPECT_FALSE(adds(dir + "/Items.Tps", 4));
    EXPECT_EQ(count(dir + "/Items.Tps"), 2);
    // Nor can either have the folder to itself.
    std::vector<st::Station> present;
    EXPECT_FALSE(a.take_alone("restore", present));

    // Once b has gone, a writes again and is told so.
    b.leave();
    ASSERT_TRUE(eventually([&] { return a.state() == st::State::Joined; }));
    EXPECT_TRUE(adds(dir + "/Items.Tps", 5));
    std::lock_guard lk(m);
    EXPECT_EQ(told, (std::vector<st::State>{st::State::Unsafe, st::State::Joined}));
}

TEST(Stations, AnotherMachinesStationIsKnownByItsHeartbeat) {
    const std::string dir = test_dir();
    LocksUnseen unseen;
    // Alive: its heartbeat moves while its lock looks free.
    st::Register a(dir, quick("alpha"));
    ASSERT_EQ(a.join(), st::State::Joined);
    st::Register b(dir, quick("beta"));
    EXPECT_EQ(b.join(), st::State::Unsafe);
    EXPECT_NE(b.problem().find("alpha ("), std::string::npos) << b.problem();
    b.leave();
    a.leave();

    // Gone without leaving: an entry whose heartbeat no longer moves does not stop anyone, and
    // is cleared away once the freshness window has passed.
    st::Register dead(dir, quick("gamma"));
    ASSERT_EQ(dead.join(), st::State::Joined);
    const std::string entry = dir + "/stations/" + dead.self().id + ".station";
    const std::string kept = entry + ".kept";
    std::filesystem::copy_file(entry, kept);
    dead.leave();
    std::filesystem::rename(kept, entry);  // as a killed station leaves it

    st::Register c(dir, quick("delta"));
    EXPECT_EQ(c.join(), st::State::Joined) << c.problem();
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(entry); }));
    EXPECT_EQ(c.state(), st::State::Joined);
    EXPECT_TRUE(c.others().empty());
}

TEST(Stations, AnEntryOfThisMachinesEndedProcessIsClearedAtOnce) {
    const std::string dir = test_dir();
    std::string entry;
    std::string why;
    pid_t pid = fresh_process::fork_alone(why);
    ASSERT_GE(pid, 0) << why;
    if (pid == 0) {
        // Killed: its entry stays, its lock goes with the process.
        st::Register r(dir, quick());
        _exit(r.join() == st::State::Joined ? 0 : 3);  // no destructors: no leave
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/stations"))
        entries += e.path().extension() == ".station";
    ASSERT_EQ(entries, 1);

    LocksUnseen unseen;  // even where locks are not seen: its process is gone
    st::Register r(dir, quick());
    EXPECT_EQ(r.join(), st::State::Joined) << r.problem();
    EXPECT_TRUE(r.others().empty());
    entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/stations"))
        entries += e.path().extension() == ".station";
    EXPECT_EQ(entries, 1);  // its own
}

// A station killed and not yet reaped by its parent is a zombie: its process is there, its
// lock is not, and it does nothing more. It is gone, not a station whose lock cannot be seen.
TEST(Stations, AStationWhoseProcessIsAZombieIsGone) {
    const std::string dir = test_dir();
    std::string why;
    pid_t pid = fresh_process::fork_alone(why);
    ASSERT_GE(pid, 0) << why;
    if (pid == 0) {
        st::Register r(dir, quick());
        _exit(r.join() == st::State::Joined ? 0 : 3);
    }
    // Not reaped until the end: the kernel keeps it as a zombie meanwhile. Its first thread is
    // a zombie before its other threads (the register's heartbeat) have ended and let go of its
    // files: the process is a zombie once it has no other thread.
    auto state = [pid] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string s;
        std::getline(in, s);
        const size_t paren = s.rfind(')');
        return paren == std::string::npos || paren + 2 >= s.size() ? '?' : s[paren + 2];
    };
    auto threads = [pid] {
        std::error_code ec;
        size_t n = 0;
        for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end;
             it.increment(ec))
            ++n;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return state() == 'Z' && threads() == 1; })) << state() << " " << threads();
    {
        st::Register r(dir, quick());
        EXPECT_EQ(r.join(), st::State::Joined) << r.problem();
        EXPECT_TRUE(r.others().empty());
        EXPECT_TRUE(r.conflicting().empty());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A wait for another station's lock: heard of past the notice time, told over when it ends,
// and given up when the person cancels.
struct Heard {
    std::mutex m;
    std::vector<rt::file::LockWaitNotice> notices;
    std::atomic<bool> cancel{false};
    Heard() {
        rt::file::set_lock_wait_handler(
            [this](const rt::file::LockWaitNotice& n) {
                std::lock_guard lk(m);
                notices.push_back(n);
                return !cancel.load();
            },
            200);
    }
    ~Heard() { rt::file::set_lock_wait_handler(nullptr); }
    std::vector<rt::file::LockWaitNotice> got() {
        std::lock_guard lk(m);
        return notices;
    }
};

// Holds the file's write lock on a thread of its own for `hold`, adding item `no`.
std::thread holder(const std::string& path, std::chrono::milliseconds hold, std::atomic<bool>& holding, int no) {
    return std::thread([path, hold, &holding, no] {
        Items t{path};
        OPEN(t.file);
        LOGOUT(1, {&t.file});
        t.rec = item(no);
        ADD(t.file);
        holding = true;
        std::this_thread::sleep_for(hold);
        COMMIT();
    });
}

TEST(Stations, ASaveWaitsForAnotherStationsLockAsLongAsThePersonWould) {
    const std::string dir = test_dir();
    const std::string path = dir + "/Items.Tps";
    ASSERT_TRUE(adds(path, 1));
    const int before = rt::file::lock_wait();
    Items t{path};
    OPEN(t.file);
    {
        // A file not given a lock recovery of its own waits as long as the station does.
        rt::file::set_lock_wait(1);
        std::atomic<bool> holding{false};
        std::thread other = holder(path, 2500ms, holding, 100);
        ASSERT_TRUE(eventually([&] { return holding.load(); }));
        const auto start = std::chrono::steady_clock::now();
        t.rec = item(2);
        ADD(t.file);
        EXPECT_EQ(ERRORCODE(), 32);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        other.join();
    }
    rt::file::set_lock_wait(10);
    Heard heard;
    for (bool whole_transaction : {false, true}) {
        std::atomic<bool> holding{false};
        std::thread other = holder(path, 2500ms, holding, whole_transaction ? 102 : 101);
        ASSERT_TRUE(eventually([&] { return holding.load(); }));
        const auto start = std::chrono::steady_clock::now();
        if (whole_transaction) {
            LOGOUT(rt::file::kStationWait, {&t.file});
            ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR() << " " << rt::FILEERROR();
            t.rec = item(3);
            ADD(t.file);
            COMMIT();
        } else {
            t.rec = item(2);
            ADD(t.file);
        }
        EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR() << " " << rt::FILEERROR();
        EXPECT_GT(std::chrono::steady_clock::now() - start, 2s);
        other.join();
        auto n = heard.got();
        ASSERT_GE(n.size(), 2u);
        EXPECT_NE(n.front().file.find("Items.Tps"), std::string::npos) << n.front().file;
        EXPECT_GE(n.front().waited, 0.2);
        EXPECT_EQ(n.front().limit, 10.1);
        EXPECT_FALSE(n.front().over);
        EXPECT_TRUE(n.back().over);
        heard.notices.clear();
    }
    EXPECT_EQ(count(path), 6);

    // Cancelled by the person: it fails at once with "locked", and nothing is written.
    heard.cancel = true;
    std::atomic<bool> holding{false};
    std::thread other = holder(path, 3000ms, holding, 103);
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    const auto start = std::chrono::steady_clock::now();
    t.rec = item(4);
    ADD(t.file);
    EXPECT_EQ(ERRORCODE(), 32);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    other.join();
    EXPECT_TRUE(heard.got().back().over);
    EXPECT_EQ(count(path), 7);
    rt::file::set_lock_wait(before);
}

}  // namespace

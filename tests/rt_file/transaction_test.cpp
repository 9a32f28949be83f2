// Transactions over several files: every read and write of the enrolled files goes through the
// transaction; a commit that fails at any file leaves every file as it was; the limit on files;
// the end of a transaction with its files and its thread.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/rt/file/view.h"
#include "tests/rt_file/fault_vfs.h"
#include "tests/rt_file/fixture.h"
#include "tests/rt_file/payment_path.h"
#include "tests/support/fresh_process.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

// Records of a file as its RecordNo and Name, read by a fresh instance.
std::vector<std::pair<int, std::string>> contents(const std::string& path) {
    Items t{path};
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    std::vector<std::pair<int, std::string>> out;
    SET(t.file);
    for (NEXT(t.file); !ERRORCODE(); NEXT(t.file)) out.emplace_back(t.rec.RecordNo, t.rec.Name);
    return out;
}

TEST(StorageTransaction, ReadsAndWritesInsideSeeTheTransaction) {
    std::string dir = test_dir();
    Items docs{dir + "/Docs.Tps"}, lines{dir + "/Lines.Tps"}, other{dir + "/Lines.Tps"};
    OPEN(docs.file);
    OPEN(lines.file);
    OPEN(other.file);
    lines.add(1, "L1", "first", 7, 1, "1");
    lines.rec.RecordNo = 1;
    GET(lines.file, lines.k(RecordNoKey));
    // Changed by another station after this instance read it and before the transaction.
    other.rec.RecordNo = 1;
    GET(other.file, other.k(RecordNoKey));
    other.rec.Name = "by another";
    PUT(other.file);
    ASSERT_EQ(ERRORCODE(), 0);

    LOGOUT(1, {&docs.file, &lines.file});
    ASSERT_EQ(ERRORCODE(), 0);
    lines.rec.Name = "stale";
    PUT(lines.file);
    EXPECT_EQ(ERRORCODE(), 89);
    docs.add(1, "D7", "doc", 7, 0, "1");
    for (int i = 2; i <= 40; ++i) lines.add(i, "L" + std::to_string(i), "line", 7, i, std::to_string(i));
    lines.rec.Code = "L20";
    GET(lines.file, lines.k(CodeKey));
    EXPECT_EQ(lines.rec.RecordNo, 20);
    EXPECT_FALSE(DUPLICATE(lines.k(CodeKey)));
    lines.rec.Code = "L21";
    EXPECT_TRUE(DUPLICATE(lines.k(CodeKey)));
    lines.rec.Code = "L20";
    lines.rec.Name = "changed";
    PUT(lines.file);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(RECORDS(lines.file), 40);
    EXPECT_EQ(RECORDS(lines.k(DocLineKey)), 40);
    EXPECT_EQ(lines.walk(DocLineKey, false).size(), 40u);

    View v(lines.file);
    v.order(lines.k(DocLineKey)).range(1).join(docs.file, docs.k(DocLineKey), [&] {
        docs.rec.Doc = lines.rec.Doc;
        docs.rec.Line = 0;
    }, true);
    lines.rec.Doc = 7;
    EXPECT_EQ(RECORDS(v), 40);
    SET(v);
    int seen = 0;
    for (NEXT(v); !ERRORCODE(); NEXT(v)) {
        ++seen;
        EXPECT_EQ(docs.rec.Code, "D7");
    }
    EXPECT_EQ(seen, 40);

    // Another station sees none of it before the commit, all of it after.
    EXPECT_EQ(RECORDS(other.file), 1);
    COMMIT();
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(RECORDS(other.file), 40);
    other.rec.Code = "L20";
    GET(other.file, other.k(CodeKey));
    EXPECT_EQ(other.rec.Name, "changed");
    // Back on its own connection, the file works as before the transaction.
    lines.add(41, "L41", "after", 8, 1, "41");
    EXPECT_EQ(RECORDS(other.file), 41);

    // Two instances of one file, its path written two ways, share it in one transaction.
    Items again{"./" + dir + "/Lines.Tps"};
    OPEN(again.file);
    LOGOUT(1, {&lines.file, &again.file});
    ASSERT_EQ(ERRORCODE(), 0);
    lines.add(42, "L42", "one", 9, 1, "42");
    again.add(43, "L43", "two", 9, 2, "43");
    EXPECT_EQ(RECORDS(lines.file), 43);
    COMMIT();
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(RECORDS(other.file), 43);
}

// The second file (by path) fails during the commit: held by a reader past the lock recovery,
// or an I/O error in its journal, its pages, their sync, or in the super-journal. The first
// file may have been written already; both must read as before and a new try must succeed.
TEST(StorageTransaction, ACommitThatFailsAtTheSecondFileLeavesEveryFileAsItWas) {
    struct Case {
        const char* what;
        FaultVfs::Op op;
        const char* target;  // nullptr: a reader holds the second file
        bool anywhere;
    } cases[] = {
        {"reader holds the second file", FaultVfs::Write, nullptr, false},
        {"write of the second journal", FaultVfs::Write, "Lines.Tps-journal", false},
        {"write of the second file", FaultVfs::Write, "Lines.Tps", false},
        {"sync of the second file", FaultVfs::Sync, "Lines.Tps", false},
        {"exclusive lock of the second file", FaultVfs::Lock, "Lines.Tps", false},
        {"write of the super-journal", FaultVfs::Write, "-mj", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultVfs vfs;
        std::string dir = test_dir() + "/" + std::to_string(&c - cases);
        std::string dpath = dir + "/Docs.Tps", lpath = dir + "/Lines.Tps";
        Items docs{dpath}, lines{lpath};
        OPEN(docs.file);
        OPEN(lines.file);
        SEND(docs.file, "Recover=0");
        SEND(lines.file, "Recover=0");
        docs.add(1, "D1", "doc");
        lines.add(1, "L1", "line");
        const auto docs_before = contents(dpath), lines_before = contents(lpath);

        LOGOUT(1, {&lines.file, &docs.file});
        ASSERT_EQ(ERRORCODE(), 0);
        docs.rec.RecordNo = 1;
        GET(docs.file, docs.k(RecordNoKey));
        docs.rec.Name = "changed";
        PUT(docs.file);
        docs.add(2, "D2", "doc 2", 0, 0, "2");
        for (int i = 2; i <= 300; ++i) lines.add(i, "L" + std::to_string(i), std::string(20, 'x'), 0, 0, std::to_string(i));

        sqlite3* reader = nullptr;
        if (!c.target) {
            sqlite3_open(lpath.c_str(), &reader);
            sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM ITEMS;", nullptr, nullptr, nullptr);
        } else {
            vfs.arm(c.op, c.target, c.anywhere);
        }
        COMMIT();
        int code = ERRORCODE();
        vfs.disarm();
        EXPECT_NE(code, 0);
        if (!c.target) {
            EXPECT_EQ(code, 32);
        } else {
            EXPECT_TRUE(vfs.fired());
        }
        EXPECT_FALSE(in_transaction());
        if (reader) sqlite3_close(reader);

        EXPECT_EQ(contents(dpath), docs_before);
        EXPECT_EQ(contents(lpath), lines_before);
        EXPECT_EQ(integrity(dpath), "ok");
        EXPECT_EQ(integrity(lpath), "ok");

        // The same save made again goes through.
        LOGOUT(1, {&docs.file, &lines.file});
        ASSERT_EQ(ERRORCODE(), 0);
        docs.rec.RecordNo = 1;
        GET(docs.file, docs.k(RecordNoKey));
        docs.rec.Name = "changed";
        PUT(docs.file);
        EXPECT_EQ(ERRORCODE(), 0) << "the version read before the failed commit still holds";
        lines.add(2, "L2", "again", 0, 0, "2");
        COMMIT();
        EXPECT_EQ(ERRORCODE(), 0) << rt::FILEERROR();
        EXPECT_EQ(contents(dpath).front().second, "changed");
        EXPECT_EQ(contents(lpath).size(), 2u);
    }
}

TEST(StorageTransaction, ElevenFilesTakePartAndATwelfthIsRefused) {
    std::string dir = test_dir();
    std::vector<std::unique_ptr<Items>> files;
    for (int i = 0; i < 13; ++i) {
        files.push_back(std::make_unique<Items>(dir + "/F" + std::to_string(10 + i) + ".Tps"));
        OPEN(files.back()->file);
        ASSERT_EQ(ERRORCODE(), 0);
    }
    // The thirteenth is opened read-only: it takes no part and is not counted.
    CLOSE(files[12]->file);
    OPEN(files[12]->file, mode::ReadOnly | mode::DenyNone);
    std::vector<File*> all;
    for (auto& f : files) all.push_back(&f->file);

    LOGOUT(1, all);
    EXPECT_EQ(ERRORCODE(), 80);
    EXPECT_NE(rt::FILEERROR().find("at most 11"), std::string::npos) << rt::FILEERROR();
    EXPECT_FALSE(in_transaction());

    all.erase(all.begin());
    LOGOUT(1, all);
    ASSERT_EQ(ERRORCODE(), 0);
    for (size_t i = 1; i < 12; ++i) files[i]->add(1, "C", "in the transaction");
    COMMIT();
    EXPECT_EQ(ERRORCODE(), 0);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(RECORDS(files[i]->file), i == 0 ? 0 : 1) << i;
}

// A process saving payments over three files, killed at random moments (bench/storage's
// storage_kill_loop runs the same for as long as it is asked to).
TEST(StorageTransaction, AProcessKilledDuringSavesLeavesNoHalfPostedSaveAndNoCorruptFile) {
    std::string dir = test_dir() + "/data";
    ASSERT_TRUE(payment_path::setup(dir)) << rt::ERROR();
    // Waits up to a few payments' time, so kills fall before, inside and after commits even
    // on a slow disk.
    int wait_us = std::clamp(4 * payment_path::payment_us(dir), 12000, 50000);
    auto t = payment_path::kill_loop(dir, 100, wait_us, 20240601);
    EXPECT_EQ(t.kills, 100);
    EXPECT_EQ(t.corrupt, 0) << t.first_problem;
    EXPECT_EQ(t.half_posted, 0) << t.first_problem;
    EXPECT_GT(t.rows, 0);
    EXPECT_GT(t.interrupted, 0) << "no kill fell inside a save";
}

// The same, the folder moved to another path after each kill (as a station that reaches it by
// another mount point or share name would find it), and with a second station saving at that
// path while the first is dead: a save cut inside its commit is rolled back whatever the path.
TEST(StorageTransaction, ASaveKilledInItsCommitIsUndoneAtAnotherPathOfTheFolder) {
    std::string dir = test_dir() + "/data";
    ASSERT_TRUE(payment_path::setup(dir)) << rt::ERROR();
    int wait_us = std::clamp(4 * payment_path::payment_us(dir), 12000, 50000);
    for (auto move : {payment_path::Move::Folder, payment_path::Move::Station}) {
        SCOPED_TRACE(move == payment_path::Move::Folder ? "folder moved" : "second station");
        auto t = payment_path::kill_loop(dir, 40, wait_us, 20261218, move);
        EXPECT_EQ(t.kills, 40);
        EXPECT_EQ(t.corrupt, 0) << t.first_problem;
        EXPECT_EQ(t.half_posted, 0) << t.first_problem;
        EXPECT_GT(t.in_commit, 0) << "no kill fell inside a commit";
        EXPECT_EQ(t.leftover, 0);
    }
}

// A commit cut after two of its three files were written, the folder then moved: the next open
// at the new path rolls all three back and the super-journal goes with it.
TEST(StorageTransaction, ACommitCutHalfWayIsRolledBackAtTheFoldersNewPath) {
    std::string base = test_dir(), dir = base + "/data", moved = base + "/elsewhere";
    ASSERT_TRUE(payment_path::setup(dir)) << rt::ERROR();
    std::string why;
    pid_t pid = fresh_process::fork_alone(why);
    ASSERT_GE(pid, 0) << why;
    if (pid == 0) {
        FaultVfs vfs;
        payment_path::Files f(dir);
        if (!f.open()) _exit(3);
        // The files commit in the order of their paths: Customer, Finance, then Invoice.
        vfs.arm_crash(FaultVfs::Write, "/Invoice.Tps");
        payment_path::save_payment(f, 1, 42);
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
    ASSERT_EQ(payment_path::super_journals(dir), 1);
    std::filesystem::rename(dir, moved);
    auto s = payment_path::check(moved);
    EXPECT_EQ(s.problem, "");
    EXPECT_EQ(s.rows, 0);
    EXPECT_EQ(payment_path::super_journals(moved), 0);
    for (const char* name : {"Finance.Tps", "Invoice.Tps", "Customer.Tps"})
        EXPECT_FALSE(std::filesystem::exists(moved + "/" + name + "-journal")) << name;
}

// A super-journal stays while a save that could own it holds its files, and goes once nothing
// can refer to it.
TEST(StorageTransaction, StaleSuperJournalsGoAndThoseOfARunningSaveStay) {
    std::string dir = std::filesystem::absolute(test_dir()).string();
    Items a{dir + "/A.Tps"}, b{dir + "/B.Tps"};
    OPEN(a.file);
    OPEN(b.file);
    std::string super = dir + "/A.Tps-mj0123AB9CD";
    {
        std::ofstream out(super, std::ios::binary);
        out << dir << "/A.Tps-journal" << '\0' << dir << "/B.Tps-journal" << '\0';
    }
    LOGOUT(1, {&a.file, &b.file});
    ASSERT_EQ(ERRORCODE(), 0);
    a.add(1, "A", "running");
    EXPECT_EQ(remove_stale_super_journals(dir), 0);
    EXPECT_TRUE(std::filesystem::exists(super));
    COMMIT();
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(remove_stale_super_journals(dir), 1);
    EXPECT_FALSE(std::filesystem::exists(super));
    EXPECT_EQ(contents(dir + "/A.Tps").size(), 1u);
}

// Another station committing to one of the files when a save starts: the save waits for it
// (reading each file's layout included) instead of failing at once.
TEST(StorageTransaction, ASaveWaitsForAnotherStationsCommitToItsFiles) {
    std::string dir = test_dir();
    Items a{dir + "/A.Tps"}, b{dir + "/B.Tps"};
    OPEN(a.file);
    OPEN(b.file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/B.Tps").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto start = std::chrono::steady_clock::now();
    LOGOUT(5, {&a.file, &b.file});
    auto waited = std::chrono::steady_clock::now() - start;
    commit.join();
    sqlite3_close(other);
    ASSERT_EQ(ERRORCODE(), 0) << rt::FILEERROR();
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    a.add(1, "A", "a");
    b.add(1, "B", "b");
    COMMIT();
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(contents(dir + "/B.Tps").size(), 1u);
}

// Three stations saving to the same invoice and customer at full speed: none fails.
TEST(StorageTransaction, StationsSavingAtOnceAllSucceed) {
    std::string dir = test_dir() + "/data";
    ASSERT_TRUE(payment_path::setup(dir)) << rt::ERROR();
    auto s = payment_path::stations(dir, 3, 2.0, 10);
    EXPECT_EQ(s.failed, 0) << s.first_problem;
    EXPECT_GT(s.saves, 3);
    auto c = payment_path::check(dir);
    EXPECT_EQ(c.problem, "");
    EXPECT_EQ(c.rows, s.saves);
}

// An import under four stations: its batches wait for the others' saves and none gives up.
TEST(StorageTransaction, AnImportAmongStationsSavingStoresEveryBatch) {
    std::string dir = test_dir() + "/data";
    ASSERT_TRUE(payment_path::setup(dir)) << rt::ERROR();
    auto s = payment_path::stations(dir, 4, 3.0, 60, 1, 2000);
    EXPECT_EQ(s.failed + s.batches_failed, 0) << s.first_problem;
    EXPECT_GT(s.batches, 0);
    EXPECT_GT(s.saves, 0);
    EXPECT_EQ(payment_path::imported_customers(dir), s.imported);
    auto c = payment_path::check(dir);
    EXPECT_EQ(c.problem, "");
    EXPECT_EQ(c.rows, s.saves);
}

thread_local std::unique_ptr<Items> t_items;

TEST(StorageTransaction, ItEndsWithAFileClosedInsideAndWithItsThread) {
    std::string dir = test_dir();
    std::string apath = dir + "/A.Tps", bpath = dir + "/B.Tps";
    Items a{apath}, b{bpath};
    OPEN(a.file);
    OPEN(b.file);
    LOGOUT(1, {&a.file, &b.file});
    a.add(1, "A", "a");
    b.add(1, "B", "b");
    CLOSE(b.file);  // takes the whole transaction back, never half of it
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(RECORDS(a.file), 0);
    COMMIT();
    EXPECT_EQ(ERRORCODE(), 91);
    CLOSE(a.file);

    // A thread that ends inside its transaction: rolled back, its files closed and unlocked.
    std::unique_ptr<Items> left_open;  // outlives the thread, open: the transaction still ends
    std::thread t([&] {
        t_items = std::make_unique<Items>(apath);
        OPEN(t_items->file);
        left_open = std::make_unique<Items>(bpath);
        OPEN(left_open->file);
        LOGOUT(1, {&t_items->file, &left_open->file});
        t_items->add(5, "T", "thread");
        left_open->add(5, "T", "thread");
        EXPECT_TRUE(in_transaction());
    });
    t.join();
    EXPECT_FALSE(in_transaction());
    Items check{apath}, other{bpath};
    OPEN(check.file, mode::ReadWrite | mode::DenyAll);  // the thread's instance is closed
    EXPECT_EQ(ERRORCODE(), 0);
    SEND(check.file, "Recover=0");
    EXPECT_EQ(RECORDS(check.file), 0);
    check.add(2, "M", "main", 0, 0, "2");
    OPEN(other.file);
    SEND(other.file, "Recover=0");
    EXPECT_EQ(RECORDS(other.file), 0);
    other.add(2, "M", "main", 0, 0, "2");  // no lock of the thread's transaction is left
}

// Closed files and ended transactions keep their connections for the next use on the thread;
// a file put in the place of one (a restore, a repair) is the one read and written after that.
TEST(StorageTransaction, AFileReplacedOnDiskIsTheOneReadAndWrittenNext) {
    std::string dir = test_dir();
    const std::string apath = dir + "/A.Tps", cpath = dir + "/C.Tps", replacement = dir + "/New.Tps";
    Items a{apath}, c{cpath};
    for (int round = 1; round <= 2; ++round) {
        OPEN(a.file);
        OPEN(c.file);
        LOGOUT(1, {&a.file, &c.file});
        ASSERT_EQ(ERRORCODE(), 0);
        a.add(round, "A" + std::to_string(round), "a", 0, 0, std::to_string(round));
        c.add(round, "C" + std::to_string(round), "c", 0, 0, std::to_string(round));
        COMMIT();
        ASSERT_EQ(ERRORCODE(), 0);
        CLOSE(a.file);
        CLOSE(c.file);
    }
    {
        Items fresh{replacement};
        OPEN(fresh.file);
        for (int i = 1; i <= 5; ++i) fresh.add(i, "N" + std::to_string(i), "new", 0, 0, std::to_string(i));
        CLOSE(fresh.file);
    }
    std::filesystem::rename(replacement, apath);
    OPEN(a.file);
    EXPECT_EQ(RECORDS(a.file), 5);
    OPEN(c.file);
    LOGOUT(1, {&a.file, &c.file});
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(RECORDS(a.file), 5);
    a.add(6, "N6", "into the new file", 0, 0, "6");
    COMMIT();
    ASSERT_EQ(ERRORCODE(), 0);
    CLOSE(a.file);
    CLOSE(c.file);
    EXPECT_EQ(raw_text(apath, "SELECT count(*) FROM ITEMS"), "6");
    EXPECT_EQ(raw_text(cpath, "SELECT count(*) FROM ITEMS"), "2");
}

}  // namespace

namespace {

TEST(StorageTransaction, WritesTheFilesItsInstancesOpenedWhateverTheWorkingFolderBecame) {
    const auto home = std::filesystem::current_path();
    std::string dir = test_dir();
    std::filesystem::create_directories(dir + "/elsewhere/data");
    std::filesystem::current_path(dir);
    {
        Items docs{"data/Docs.Tps"}, lines{"data/Lines.Tps"};
        OPEN(docs.file);
        OPEN(lines.file);
        ASSERT_EQ(ERRORCODE(), 0);
        // Another data folder's files of the same names, under the new working folder.
        std::filesystem::current_path("elsewhere");
        LOGOUT(1, {&docs.file, &lines.file});
        ASSERT_EQ(ERRORCODE(), 0);
        docs.add(1, "D1", "doc", 1, 0, "1");
        lines.add(1, "L1", "line", 1, 1, "1");
        COMMIT();
        EXPECT_EQ(ERRORCODE(), 0);
        std::filesystem::current_path("..");
    }
    EXPECT_EQ(contents("data/Docs.Tps").size(), 1u);
    EXPECT_EQ(contents("data/Lines.Tps").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("elsewhere/data/Docs.Tps"));
    std::filesystem::current_path(home);
}

}  // namespace

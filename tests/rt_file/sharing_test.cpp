// Several instances and processes on one file: change detection, locks, share modes, crashes,
// transactions.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/rt_file/fixture.h"
#include "tests/support/fresh_process.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

// Runs body in a child process; returns its exit status (or -signal).
template <class F>
int in_child(F body) {
    std::string why;
    pid_t pid = fresh_process::fork_alone(why);
    if (pid < 0) {
        ADD_FAILURE() << why;
        return -1000;
    }
    if (pid == 0) {
        int rc = body();
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(StorageSharing, SaveOfARecordChangedByAnotherStationIsRefused) {
    std::string dir = test_dir();
    Items a{dir + "/Items.Tps"}, b{dir + "/Items.Tps"};
    OPEN(a.file);
    OPEN(b.file);
    a.add(1, "C1", "first");
    b.rec.RecordNo = 1;
    GET(b.file, b.k(RecordNoKey));
    a.rec.RecordNo = 1;
    GET(a.file, a.k(RecordNoKey));
    b.rec.Name = "by b";
    PUT(b.file);
    ASSERT_EQ(ERRORCODE(), 0);
    a.rec.Name = "by a";
    PUT(a.file);
    EXPECT_EQ(ERRORCODE(), 89);
    // b's change stands; read again, a can save.
    GET(a.file, a.k(RecordNoKey));
    EXPECT_EQ(a.rec.Name, "by b");
    a.rec.Name = "by a";
    PUT(a.file);
    EXPECT_EQ(ERRORCODE(), 0);
    // Deleted meanwhile: not found.
    GET(b.file, b.k(RecordNoKey));
    DELETE(b.file);
    PUT(a.file);
    EXPECT_EQ(ERRORCODE(), 35);
}

TEST(StorageSharing, TwoProcessesWriteOneFile) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    {
        Items setup{path};
        OPEN(setup.file);  // created before the writers start
        ASSERT_EQ(ERRORCODE(), 0);
    }
    auto writer = [&](int base) {
        return [=] {
            Items w{path};
            // SQLite's lock is not fair: on a loaded machine one writer can wait several
            // seconds for the other, so give the lock recovery the room the data layer gives it.
            SEND(w.file, "Recover=30");
            OPEN(w.file);
            if (ERRORCODE()) return 1;
            for (int i = 0; i < 150; ++i) {
                w.rec = ItemRecord{};
                w.rec.RecordNo = base + i;
                w.rec.Code = "P" + std::to_string(base + i);
                w.rec.Tag = std::to_string(base + i);
                ADD(w.file);
                if (ERRORCODE()) return 2;
            }
            // A batch too.
            STREAM(w.file);
            for (int i = 150; i < 300; ++i) {
                w.rec.RecordNo = base + i;
                w.rec.Code = "P" + std::to_string(base + i);
                w.rec.Tag = std::to_string(base + i);
                ADD(w.file);
                if (ERRORCODE()) return 3;
            }
            FLUSH(w.file);
            return ERRORCODE() ? 4 : 0;
        };
    };
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        std::string why;
        pids[p] = fresh_process::fork_alone(why);
        ASSERT_GE(pids[p], 0) << why;
        if (pids[p] == 0) _exit(writer(10000 * (p + 1))());
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    Items r{path};
    OPEN(r.file);
    EXPECT_EQ(RECORDS(r.file), 600);
    EXPECT_EQ(integrity(path), "ok");
}

TEST(StorageSharing, CrashInTheMiddleOfABatchLosesOnlyTheBatch) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    int status = in_child([&] {
        Items w{path};
        OPEN(w.file);
        for (int i = 1; i <= 10; ++i) w.add(i, "C" + std::to_string(i), "kept", 0, 0, std::to_string(i));
        STREAM(w.file);
        for (int i = 11; i <= 20000; ++i) {
            w.rec.RecordNo = i;
            w.rec.Code = "C" + std::to_string(i);
            w.rec.Name = std::string(20, 'x');
            w.rec.Tag = std::to_string(i);
            ADD(w.file);
            if (i == 15000) kill(getpid(), SIGKILL);
        }
        return 0;
    });
    ASSERT_EQ(status, -SIGKILL);
    Items r{path};
    OPEN(r.file);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    EXPECT_EQ(RECORDS(r.file), 10);
    EXPECT_EQ(integrity(path), "ok");
    r.add(11, "C11", "after", 0, 0, "11");
}

TEST(StorageSharing, LockKeepsOtherWritersOutUntilUnlock) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    Items a{path};
    OPEN(a.file);
    LOCK(a.file, 1);
    ASSERT_EQ(ERRORCODE(), 0);
    int status = in_child([&] {
        Items b{path};
        OPEN(b.file);
        SEND(b.file, "Recover=0");
        b.rec.RecordNo = 1;
        b.rec.Tag = "b";
        ADD(b.file);
        int add = ERRORCODE();
        LOCK(b.file, 0);
        int lock = ERRORCODE();
        RECORDS(b.file);  // reading goes on
        return add == 32 && lock == 32 && ERRORCODE() == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    a.add(2, "A", "own writes pass");
    UNLOCK(a.file);
    status = in_child([&] {
        Items b{path};
        OPEN(b.file);
        b.add(3, "B", "after unlock", 0, 0, "b");
        return ERRORCODE();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RECORDS(a.file), 2);
}

TEST(StorageSharing, ShareModesAndEmptyWhileOthersHaveTheFileOpen) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    Items a{path}, b{path};
    OPEN(a.file, mode::ReadWrite | mode::DenyAll);
    ASSERT_EQ(ERRORCODE(), 0);
    OPEN(b.file);
    EXPECT_EQ(ERRORCODE(), 5);
    OPEN(b.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(ERRORCODE(), 5);
    CLOSE(a.file);

    OPEN(a.file, mode::ReadWrite | mode::DenyWrite);
    OPEN(b.file);
    EXPECT_EQ(ERRORCODE(), 5);  // wants to write
    OPEN(b.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(ERRORCODE(), 0);
    b.rec.Tag = "x";
    ADD(b.file);
    EXPECT_EQ(ERRORCODE(), 5);  // read-only
    OPEN(b.file);
    EXPECT_EQ(ERRORCODE(), 52);
    CLOSE(b.file);
    CLOSE(a.file);

    OPEN(a.file);
    OPEN(b.file);
    a.add(1, "A", "a");
    EMPTY(a.file);
    EXPECT_EQ(ERRORCODE(), 5);
    EXPECT_EQ(RECORDS(a.file), 1);
    CLOSE(b.file);
    EMPTY(a.file);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(RECORDS(a.file), 0);
}

TEST(StorageSharing, AFileThatMayNotBeWrittenRefusesAWriteOpen) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    {
        Items t{path};
        OPEN(t.file);
    }
    chmod(path.c_str(), 0444);
    Items t{path};
    OPEN(t.file);
    EXPECT_EQ(ERRORCODE(), 5);
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(RECORDS(t.file), 0);
    chmod(path.c_str(), 0644);
}

// A folder this account may not write (its files may be written, the journal beside them may
// not be made): a save, a new file and a file of its own that may not be written each say the
// folder is not writable, never that a file is not found, and the file keeps what it held.
// Run by an account without the rights (root may write anything: the child becomes nobody).
TEST(StorageSharing, AFolderThatMayNotBeWrittenSaysSo) {
    char made[] = "/tmp/readonly-folder-XXXXXX";
    ASSERT_TRUE(::mkdtemp(made));
    const std::string dir = made;
    {
        Items t{dir + "/Items.Tps"};
        OPEN(t.file);
        t.add(1, "A", "kept", 0, 0, "T1");
        CLOSE(t.file);
        Items locked{dir + "/Locked.Tps"};
        OPEN(locked.file);
        CLOSE(locked.file);
        Items bare{dir + "/Bare.Tps"};
        OPEN(bare.file);
        CLOSE(bare.file);
    }
    // Copied from elsewhere: no lock file beside it.
    std::filesystem::remove(dir + "/.Bare.Tps.lck");
    ::chmod((dir + "/Bare.Tps").c_str(), 0666);
    for (const char* f : {"/Items.Tps", "/.Items.Tps.lck", "/.Locked.Tps.lck"}) ::chmod((dir + f).c_str(), 0666);
    ::chmod((dir + "/Locked.Tps").c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    const int status = in_child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 90;
        int wrong = 0;
        auto says_not_writable = [&](int bit) {
            const std::string text = rt::ERROR();
            if (ERRORCODE() != rt::err::AccessDenied || text.find("not writable") == std::string::npos ||
                text.find(dir) == std::string::npos) {
                std::fprintf(stderr, "case %d: %d %s\n", bit, ERRORCODE(), text.c_str());
                wrong |= bit;
            }
        };
        Items t{dir + "/Items.Tps"};
        OPEN(t.file);
        if (ERRORCODE()) return 91;
        t.rec = ItemRecord{};
        t.rec.RecordNo = 2;
        t.rec.Code = "B";
        t.rec.Tag = "T2";
        ADD(t.file);
        says_not_writable(1);
        Items fresh{dir + "/New.Tps"};
        CREATE(fresh.file);
        says_not_writable(2);
        fresh.decl.create = true;
        OPEN(fresh.file);
        says_not_writable(32);
        Items locked{dir + "/Locked.Tps"};
        OPEN(locked.file);
        says_not_writable(4);
        Items bare{dir + "/Bare.Tps"};
        OPEN(bare.file);
        says_not_writable(8);
        OPEN(bare.file, mode::ReadOnly | mode::DenyNone);
        if (ERRORCODE()) wrong |= 16;
        return wrong;
    });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(status, 0);
    Items t{dir + "/Items.Tps"};
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(RECORDS(t.file), 1);
    CLOSE(t.file);
    std::filesystem::remove_all(dir);
}

// A process killed while it made a file leaves one without its table: the next open, even one
// that only reads (a report's), makes the table and reads on. A file that holds another
// file's table is not taken for one.
TEST(StorageSharing, AFileWhoseMakingWasCutShortIsMadeAtItsNextOpen) {
    std::string dir = test_dir();
    const std::string empty = dir + "/Empty.Tps", killed = dir + "/Killed.Tps", other = dir + "/Other.Tps";
    std::FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    EXPECT_EQ(in_child([&] {
                  sqlite3* db = nullptr;
                  sqlite3_open(killed.c_str(), &db);
                  sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE ITEMS(x)", nullptr, nullptr, nullptr);
                  ::kill(::getpid(), SIGKILL);
                  return 0;
              }),
              -SIGKILL);
    for (const std::string& path : {empty, killed}) {
        SCOPED_TRACE(path);
        Items t{path};
        OPEN(t.file, mode::ReadOnly | mode::DenyNone);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        EXPECT_EQ(RECORDS(t.file), 0);
        CLOSE(t.file);
        OPEN(t.file);
        t.add(1, "A", "made", 1, 0, "1");
        EXPECT_EQ(ERRORCODE(), 0);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE VENDORS(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Items t{other};
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(ERRORCODE(), rt::err::InvalidDataFile);
}

// A save of a process killed once some of its pages had reached the file: an open that only
// reads rolls it back and reads the file as it was, where a reading connection alone could not
// open it at all.
TEST(StorageSharing, AnOpenThatOnlyReadsRollsBackASaveLeftHalfMade) {
    std::string dir = test_dir();
    const std::string path = dir + "/Items.Tps";
    {
        Items t{path};
        OPEN(t.file);
        t.add(1, "A", "before", 1, 0, "1");
        ASSERT_EQ(ERRORCODE(), 0);
    }
    EXPECT_EQ(in_child([&] {
                  sqlite3* db = nullptr;
                  sqlite3_open(path.c_str(), &db);
                  sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                  for (int i = 0; i < 2000; ++i) {
                      const std::string n = std::to_string(i + 10);
                      sqlite3_exec(db,
                                   ("INSERT INTO ITEMS (RecordNo, Code, Name, Doc, Tag) VALUES (" + n + ", 'K" + n +
                                    "', '" + std::string(200, 'x') + "', " + n + ", 'T" + n + "')")
                                       .c_str(),
                                   nullptr, nullptr, nullptr);
                  }
                  ::kill(::getpid(), SIGKILL);
                  return 0;
              }),
              -SIGKILL);
    struct stat journal {};
    ASSERT_EQ(::stat((path + "-journal").c_str(), &journal), 0);
    ASSERT_GT(journal.st_size, 0);
    Items t{path};
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    EXPECT_EQ(RECORDS(t.file), 1);
    EXPECT_NE(::stat((path + "-journal").c_str(), &journal) == 0 && journal.st_size > 0, true);
}

// A link someone put where a data file's journal belongs is named for what it is, whether it
// leads to a file or to nothing; the data file and whatever the link names are left as they were.
TEST(StorageSharing, AJournalLinkBesideADataFileIsNamedAndTouchesNothing) {
    struct Planted {
        const char* what;
        bool target_exists;
        int mode;
    };
    const Planted cases[] = {
        {"a link to a file, read", true, mode::ReadOnly | mode::DenyNone},
        {"a link to a file, written", true, mode::ReadWrite | mode::DenyNone},
        {"a link to nothing, read", false, mode::ReadOnly | mode::DenyNone},
        {"a link to nothing, written", false, mode::ReadWrite | mode::DenyNone},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = test_dir();
        const std::string path = dir + "/Items.Tps", elsewhere = dir + "/elsewhere";
        {
            Items t{path};
            OPEN(t.file);
            t.add(1, "A", "kept", 0, 0, "T1");
            CLOSE(t.file);
        }
        const std::string before = [&] {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        if (c.target_exists) std::ofstream(elsewhere) << "not a journal";
        std::filesystem::create_symlink(std::filesystem::absolute(elsewhere), path + "-journal");
        Items t{path};
        OPEN(t.file, c.mode);
        EXPECT_NE(ERRORCODE(), 0);
        const std::string said = rt::ERROR();
        EXPECT_NE(said.find("Items.Tps-journal"), std::string::npos) << said;
        EXPECT_NE(said.find("link"), std::string::npos) << said;
        EXPECT_NE(said.find("untouched"), std::string::npos) << said;
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        if (c.target_exists) {
            std::ifstream e(elsewhere);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(e), {}), "not a journal");
        } else {
            EXPECT_FALSE(std::filesystem::exists(elsewhere));
        }
        // Once the link is gone the file opens as ever.
        std::filesystem::remove(path + "-journal");
        OPEN(t.file, c.mode);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        EXPECT_EQ(RECORDS(t.file), 1);
        CLOSE(t.file);
    }
}

TEST(StorageSharing, TransactionOverTwoFilesIsAllOrNothing) {
    std::string dir = test_dir();
    Items docs{dir + "/Docs.Tps"}, lines{dir + "/Lines.Tps"};
    OPEN(docs.file);
    OPEN(lines.file);
    LOGOUT(2, {&docs.file, &lines.file});
    ASSERT_EQ(ERRORCODE(), 0);
    LOGOUT(2, {&docs.file});
    EXPECT_EQ(ERRORCODE(), 56);
    docs.add(1, "D1", "doc");
    lines.add(1, "L1", "line", 1, 1);
    ROLLBACK();
    EXPECT_EQ(RECORDS(docs.file) + RECORDS(lines.file), 0);

    // A text file cannot take part and drops out quietly.
    FileDecl text_decl = item_decl(dir + "/out.csv", Driver::Basic);
    ItemRecord text_rec;
    File text(text_decl, &text_rec);
    OPEN(text);
    LOGOUT(2, {&docs.file, &lines.file, &text});
    ASSERT_EQ(ERRORCODE(), 0);
    docs.add(1, "D1", "doc");
    lines.add(1, "L1", "line", 1, 1);
    Items reader{dir + "/Docs.Tps"};
    OPEN(reader.file);
    EXPECT_EQ(RECORDS(reader.file), 0);  // not before the COMMIT
    COMMIT();
    EXPECT_EQ(RECORDS(reader.file), 1);
    EXPECT_EQ(ERRORCODE(), 0);
    COMMIT();
    EXPECT_EQ(ERRORCODE(), 91);
    Items other{dir + "/Lines.Tps"};
    OPEN(other.file);
    EXPECT_EQ(RECORDS(other.file), 1);

    // Another station's transaction holds the file: a LOGOUT waits its time and fails.
    LOGOUT(1, {&other.file});
    std::thread t([&] {
        Items mine{dir + "/Lines.Tps"};
        OPEN(mine.file);
        LOGOUT(0, {&mine.file});
        EXPECT_EQ(ERRORCODE(), 32);
    });
    t.join();
    COMMIT();
}

}  // namespace

TEST(StorageSharing, ARolledBackSaveCanBeMadeAgain) {
    std::string dir = test_dir();
    Items docs{dir + "/Docs.Tps"};
    OPEN(docs.file);
    docs.add(1, "D1", "doc");
    docs.rec.Code = "D1";
    GET(docs.file, docs.k(CodeKey));
    ASSERT_EQ(ERRORCODE(), 0);
    LOGOUT(2, {&docs.file});
    docs.rec.Name = "first try";
    PUT(docs.file);
    ASSERT_EQ(ERRORCODE(), 0);
    ROLLBACK();
    // The row is back as it was read: saving again is no conflict with another station.
    docs.rec.Name = "second try";
    PUT(docs.file);
    EXPECT_EQ(ERRORCODE(), 0);
    docs.rec.Code = "D1";
    GET(docs.file, docs.k(CodeKey));
    EXPECT_EQ(docs.rec.Name, "second try");
}

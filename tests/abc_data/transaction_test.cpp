/*
 * Checks that a save spanning two files is kept whole or not at all. Each test opens the parent
 * and child files, starts a transaction over them, adds records and then counts the rows that
 * remain. The cases cover commit, leaving the scope, exceptions, explicit rollback, a start that
 * fails, nested transactions and waiting for a lock held by another thread. An uncommitted
 * transaction is undone by its destructor, so the scopes around the transaction objects are part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixture.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"

using abc::Level;
using fixture::Files;
namespace fs = rt::file;

namespace {

// Opens only the parent and child through their managers, without relation managers, so no cascade
// takes part in these tests.
struct Opened : Files {
    explicit Opened(const std::string& name) : Files(name) {
        for (auto* fm : {&fparent, &fchild}) EXPECT_EQ(fm->Open(), Level::Benign);
    }
    ~Opened() {
        for (auto* fm : {&fparent, &fchild}) fm->Close();
    }
    int64_t rows(fs::File& f) { return fs::RECORDS(f); }
    // Uses fs::ADD rather than the managers' Insert and ignores its result; a failed add shows up
    // in the row counts instead.
    void add_both(const char* code) {
        par = {0, code, "parent"};
        fs::ADD(parent);
        chi = {};
        chi.Code = code;
        fs::ADD(child);
    }
};

// What a save does in each case, and what both files hold afterwards.
TEST(Transaction, WritesBothFilesOrNeither) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing and receive all
        // their state through the Opened argument.
        void (*save)(Opened&);
        int64_t expected_rows;
    };
    const Case cases[] = {
        {"committed", [](Opened& o) {
             abc::Transaction tx(&o.errors, {&o.parent, &o.child});
             ASSERT_TRUE(tx);
             o.add_both("A");
             EXPECT_TRUE(tx.commit());
         }, 1},
        {"early return", [](Opened& o) {
             abc::Transaction tx(&o.errors, {&o.parent, &o.child});
             o.add_both("A");
         }, 0},
        {"exception", [](Opened& o) {
             try {
                 abc::Transaction tx(&o.errors, {&o.parent, &o.child});
                 o.add_both("A");
                 // Thrown inside the inner scope, so tx is destroyed during unwinding, before the
                 // handler is entered.
                 throw std::runtime_error("gave up");
             } catch (const std::runtime_error&) {
             }
         }, 0},
        {"explicit rollback", [](Opened& o) {
             abc::Transaction tx(&o.errors, {&o.parent, &o.child});
             o.add_both("A");
             tx.rollback();
             EXPECT_FALSE(tx);
             // After a rollback the object tests false and a later commit is refused, so it cannot
             // report success for work already undone.
             EXPECT_FALSE(tx.commit());
         }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder takes two letters of the case name, giving tx_co, tx_ea and tx_ex twice. The
        // repeat works because o is closed at the end of each pass and Files empties the folder
        // for the next.
        Opened o(std::string("tx_") + c.name[0] + c.name[1]);
        c.save(o);
        EXPECT_FALSE(fs::in_transaction());
        EXPECT_EQ(o.rows(o.parent), c.expected_rows);
        EXPECT_EQ(o.rows(o.child), c.expected_rows);
    }
}

TEST(Transaction, AFailedStartIsReportedAndWritesNothing) {
    fixture::Messages boxes;
    Opened o("tx_start");
    o.fchild.Close();  // a file that is not open cannot be enrolled
    abc::Transaction tx(&o.errors, {&o.parent, &o.child});
    EXPECT_FALSE(tx);
    // The error code must still be readable after the message box was shown.
    EXPECT_EQ(rt::ERRORCODE(), rt::err::FileNotOpen);
    EXPECT_EQ(boxes.captions(), std::vector<std::string>{"Transaction cancelled"});
    EXPECT_FALSE(tx.commit());
    EXPECT_FALSE(fs::in_transaction());
}

TEST(Transaction, AJoinedPartThatGivesUpUndoesTheWholeSave) {
    Opened o("tx_join");
    {
        abc::Transaction outer(&o.errors, {&o.parent, &o.child});
        o.par = {0, "A", "parent"};
        fs::ADD(o.parent);
        {
            abc::Transaction inner(&o.errors, {&o.child});
            EXPECT_TRUE(inner.joined());
            o.chi = {};
            o.chi.Code = "A";
            fs::ADD(o.child);
            // leaves without committing: its part failed
        }
        // The inner transaction joined this one and ended without a commit, so the outer commit
        // must fail and take the parent record with it.
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(o.rows(o.parent), 0);
    EXPECT_EQ(o.rows(o.child), 0);

    {
        abc::Transaction outer(&o.errors, {&o.parent, &o.child});
        abc::Transaction inner(&o.errors, {&o.child});
        o.add_both("B");
        EXPECT_TRUE(inner.commit());
        EXPECT_TRUE(fs::in_transaction());  // the outer one decides
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(o.rows(o.parent), 1);
    EXPECT_EQ(o.rows(o.child), 1);
}

// Another station holds the files a little longer than the two seconds a save once waited:
// the save waits for it, as long as the station waits for any lock.
TEST(Transaction, WaitsForAnotherStationAsLongAsTheStationWaits) {
    Opened o("tx_wait");
    std::atomic<bool> holding{false};
    std::thread other([&] {
        ParentRec rec;
        // The thread has its own file object and buffer and shares only the path on disk, as a
        // separate station would.
        fs::File p(fixture::parent_decl(), &rec);
        p.set_name(o.dir + "/Parent.tps");
        fs::OPEN(p);
        fs::LOGOUT(1, {&p});
        // Set only after LOGOUT, so the main thread cannot start its save before the lock has been
        // requested.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        fs::COMMIT();
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    {
        abc::Transaction tx(&o.errors, {&o.parent, &o.child});
        ASSERT_TRUE(tx) << rt::ERROR();
        o.add_both("A");
        EXPECT_TRUE(tx.commit());
    }
    // The lock is held for 3000 ms, and the main thread notices the flag by polling every 5 ms.
    // The limit of 2500 leaves room for that delay yet still proves that the save waited.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    other.join();
    EXPECT_EQ(o.rows(o.parent), 1);
}

}  // namespace

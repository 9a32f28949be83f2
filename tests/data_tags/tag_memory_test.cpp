/*
 * Checks the tag lists held in memory, one family of calls for text values and one for numbers. A
 * walk begins at the first or last value, and a further step starts from the value last returned,
 * so tags may come and go in between. The lists outlive a test, so the fixture empties them first.
 * The closing tests cover the tag lock, the typed accessors and the user number that threads
 * share.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "data/tags/tag_memory.h"
#include "data/tags/tag_user.h"

namespace {

struct MemoryLists : ::testing::Test {
    void SetUp() override {
        SHUTDOWNTAG_POSM();
        SHUTDOWNTAG_PTRM();
    }
};

TEST_F(MemoryLists, WalkInValueOrderBothWays) {
    for (const char* v : {"B", "A", "C"}) EXPECT_EQ(SETTAG_POSM(1, v), 1);
    EXPECT_EQ(SETTAG_POSM(1, "b  "), 0);  // the same value: no case, no trailing blanks
    std::vector<std::string> fwd, back;
    // An empty answer can serve as the end mark because blank values are refused as tags.
    for (auto v = FSTTAG_POSM(1); !v.empty(); v = NXTTAG_POSM(1)) fwd.push_back(v);
    for (auto v = LSTTAG_POSM(1); !v.empty(); v = PRVTAG_POSM(1)) back.push_back(v);
    EXPECT_EQ(fwd, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(back, (std::vector<std::string>{"C", "B", "A"}));
    // At the end, next keeps answering empty until the walk starts again.
    EXPECT_EQ(NXTTAG_POSM(1), "");
    EXPECT_EQ(NXTTAG_POSM(1), "");
    EXPECT_EQ(FSTTAG_POSM(1), "A");
}

TEST_F(MemoryLists, AWalkGoesOnAfterChangesBetweenSteps) {
    for (const char* v : {"A", "B", "C"}) SETTAG_POSM(2, v);
    EXPECT_EQ(FSTTAG_POSM(2), "A");
    CLRTAG_POSM(2, "B");
    EXPECT_EQ(NXTTAG_POSM(2), "C");

    for (const char* v : {"B"}) SETTAG_POSM(2, v);
    EXPECT_EQ(FSTTAG_POSM(2), "A");
    SETTAG_POSM(2, "AB");
    EXPECT_EQ(NXTTAG_POSM(2), "AB");

    // The value last returned is untagged: next and previous go on from where it stood.
    EXPECT_EQ(NXTTAG_POSM(2), "B");
    CLRTAG_POSM(2, "B");
    EXPECT_EQ(NXTTAG_POSM(2), "C");
    EXPECT_EQ(LSTTAG_POSM(2), "C");
    CLRTAG_POSM(2, "C");
    // B and C are both gone by now, so going back from where C stood lands on AB.
    EXPECT_EQ(PRVTAG_POSM(2), "AB");
}

TEST_F(MemoryLists, TagToggleCountAndClear) {
    EXPECT_EQ(CNTTAG_PTRM(9), 0);
    EXPECT_EQ(SETTAG_PTRM(3, 30), 1);
    EXPECT_EQ(SETTAG_PTRM(3, 10), 1);
    EXPECT_EQ(SETTAG_PTRM(3, 30), 0);
    EXPECT_EQ(SETTAG_PTRM(4, 99), 1);
    RVSTAG_PTRM(3, 20);
    EXPECT_EQ(GETTAG_PTRM(3, 20), 1);
    RVSTAG_PTRM(3, 20);
    EXPECT_EQ(GETTAG_PTRM(3, 20), 0);
    EXPECT_EQ(CNTTAG_PTRM(3), 2);
    EXPECT_EQ(FSTTAG_PTRM(3), 10);
    EXPECT_EQ(FSTTAG_PTRM(4), 99);  // separate values and cursors
    EXPECT_EQ(NXTTAG_PTRM(3), 30);
    // List 4 has a cursor of its own: its one value was already given, so 0 marks the end,
    // whatever steps list 3 took in between.
    EXPECT_EQ(NXTTAG_PTRM(4), 0);
    NEWTAG_PTRM(3);
    EXPECT_EQ(CNTTAG_PTRM(3), 0);
    EXPECT_EQ(NXTTAG_PTRM(3), 0);
    EXPECT_EQ(CNTTAG_PTRM(4), 1);
    SHUTDOWNTAG_PTRM();
    EXPECT_EQ(CNTTAG_PTRM(4), 0);
}

TEST_F(MemoryLists, NoListOrNoValueDoNothingAndLongValuesAreCut) {
    EXPECT_EQ(SETTAG_PTRM(0, 5), 0);
    EXPECT_EQ(SETTAG_PTRM(5, 0), 0);
    EXPECT_EQ(SETTAG_POSM(5, "   "), 0);
    EXPECT_EQ(CNTTAG_POSM(5), 0);
    EXPECT_EQ(FSTTAG_POSM(0), "");
    std::string v(1100, 'z');
    EXPECT_EQ(SETTAG_POSM(6, v), 1);
    EXPECT_EQ(FSTTAG_POSM(6), std::string(1024, 'z'));
    EXPECT_EQ(GETTAG_POSM(6, std::string(1024, 'z')), 1);
}

TEST_F(MemoryLists, EveryOperationWaitsForTheTagLock) {
    ST::TagLock().WAIT();
    ST::TagLock().WAIT();  // recursive
    std::atomic<bool> done{false};
    std::thread t([&] {
        SETTAG_PTRM(7, 1);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The lock was taken twice, so one release must not let the other thread in. The pauses give
    // that thread time to reach the lock and, if it were let through, to set done.
    ST::TagLock().RELEASE();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    ST::TagLock().RELEASE();
    t.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(CNTTAG_PTRM(7), 1);
}

TEST(TagUser, TypedAccessorsAndTheRunUser) {
    ST::CRITICALSECTION cs;
    std::string s;
    cs.SET_HID(s, "ABCDEFGHIJKL", 10, true);
    EXPECT_EQ(s, "ABCDEFGHIJ");
    cs.SET_HID(s, "ABC", 10, false);
    // A short value is padded with blanks to the full 10 characters.
    EXPECT_EQ(s, "ABC       ");
    double d = 0;
    cs.SET_HID(d, 2.5, true);
    EXPECT_EQ(cs.GET_HID(d, true), 2.5);

    USRTAG_(0);
    int32_t mine = ST::GETTAGUSR();
    EXPECT_GE(mine, ST::kRunUserFirst);
    int32_t other = 0;
    // The join ends the thread before its result is read; a second thread must get the number
    // already taken here, not one of its own.
    std::thread([&] { other = ST::GETTAGUSR(); }).join();
    EXPECT_EQ(other, mine);
}

}  // namespace

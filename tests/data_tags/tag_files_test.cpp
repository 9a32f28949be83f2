/*
 * Exercises the tag lists kept in two files, one for numbers and one for text values, where a tag
 * belongs to a user number, a list and a value. The tests tag, untag, toggle, count and walk, and
 * compare the results with the count caches and the records themselves. Later ones bring in other
 * threads, locks, a forked process, stations and logins; station and operator decide the user
 * number, and so whose lists a call sees.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "platform/access/access.h"
#include "tests/data_tags/fixture.h"
#include "tests/support/fresh_process.h"

using abc::Level;
namespace fs = rt::file;

// Sort values are compared as text, so a number is right-aligned in ten characters: padded, 7
// comes before 12, which plain text would put the other way round. A number too long keeps its
// last ten characters, 123456789012 becoming 3456789012, while other text keeps its first ten. 7A
// is no number and stays as it is.
TEST(SortValue, NumbersRightAlignedOthersCut) {
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {
        {"7", "         7"},
        {"12", "        12"},
        {"7A", "7A"},
        {"123456789012", "3456789012"},
        {"-5", "        -5"},
        {"2.5  ", "       2.5"},
        {"abcdefghijkl", "abcdefghij"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tags::sort_value(c.in), c.stored) << c.in;
}

TEST_F(TagsTest, TagUntagTestAndToggleKeepTheCountCache) {
    EXPECT_EQ(SETTAG_(3, 100, "100"), 1);
    EXPECT_EQ(SETTAG_(3, 100, "55"), 0);  // already tagged: the sort value is overwritten
    EXPECT_EQ(GETTAG_(3, 100), 1);
    EXPECT_EQ(TF_.Val, "        55");
    EXPECT_EQ(SETTAG_(3, 200), 1);
    EXPECT_EQ(CNTTAG_(3), 2);
    EXPECT_EQ(tags::tag_count_cache().list, 3);

    RVSTAG_(3, 300);
    // The cache is read directly, without a CNTTAG_ call, so the toggle itself must have moved the
    // count from 2 to 3, and then back.
    EXPECT_EQ(tags::tag_count_cache().count, 3);
    RVSTAG_(3, 300);
    EXPECT_EQ(tags::tag_count_cache().count, 2);
    EXPECT_EQ(GETTAG_(3, 300), 0);

    CLRTAG_(3, 100);
    EXPECT_EQ(GETTAG_(3, 100), 0);
    EXPECT_EQ(CNTTAG_(3), 1);

    // A change on another list makes the next count read the file again.
    EXPECT_EQ(SETTAG_(4, 1), 1);
    // List 0 marks the cache as holding no count at all.
    EXPECT_EQ(tags::tag_count_cache().list, 0);
    EXPECT_EQ(CNTTAG_(3), 1);
    EXPECT_EQ(CNTTAG_(4), 1);
}

TEST_F(TagsTest, ListZeroAndNoValueDoNothing) {
    EXPECT_EQ(SETTAG_(0, 5), 0);
    EXPECT_EQ(SETTAG_(3, 0), 0);
    EXPECT_EQ(SETTAGPOS_(1, "   "), 0);
    RVSTAG_(0, 5);
    CLRTAGPOS_(1, "");
    NEWTAG_(0);
    EXPECT_EQ(FSTTAG_(0), 0);
    EXPECT_EQ(CNTTAG_(0), 0);
    EXPECT_EQ(GETTAGPOS_(0, "C1"), 0);
    // The refusals must come before either file is created, so a stray call with list 0 leaves no
    // trace on disk.
    EXPECT_FALSE(std::filesystem::exists("data/Tagfile_.Tps"));
    EXPECT_FALSE(std::filesystem::exists("data/Tagpos_.Tps"));
}

TEST_F(TagsTest, WalksFollowSortValuesAndStayInTheirListAndUser) {
    int32_t me = ST::GETTAGUSR();
    // These two lie on either side of the key range: a walk or count that missed its user or list
    // boundary would take in 999 or 998.
    foreign_tag(me + 1, 3, 999);  // another process's list 3
    foreign_tag(me, 2, 998);       // another list of mine
    SETTAG_(3, 12, "12");
    SETTAG_(3, 7, "7");
    SETTAG_(3, 40);       // no sort value: walks first
    SETTAG_(3, 300, "300");
    SETTAG_(4, 5, "5");
    EXPECT_EQ(walk(3), (std::vector<int32_t>{40, 7, 12, 300}));
    EXPECT_EQ(walk_back(3), (std::vector<int32_t>{300, 12, 7, 40}));
    EXPECT_EQ(walk(5), std::vector<int32_t>{});
    EXPECT_EQ(walk_back(5), std::vector<int32_t>{});
    EXPECT_EQ(CNTTAG_(3), 4);
}

TEST_F(TagsTest, PositionValuesAreCutAndFoundWithoutRegardToCase) {
    std::string longer(300, 'x');
    // The value is cut to 256 characters and its sort value to 10, so the lookup with 256 finds
    // it.
    EXPECT_EQ(SETTAGPOS_(5, longer, longer), 1);
    EXPECT_EQ(GETTAGPOS_(5, std::string(256, 'x')), 1);
    EXPECT_EQ(TP_.Val, "xxxxxxxxxx");
    EXPECT_EQ(SETTAGPOS_(1, "c200", "C200"), 1);
    EXPECT_EQ(SETTAGPOS_(1, "C100", "C100"), 1);
    // C200 matches the stored c200, so nothing is added and the old spelling stays. The empty sort
    // value replaces the old one, which moves c200 ahead of C100.
    EXPECT_EQ(SETTAGPOS_(1, "C200"), 0);
    EXPECT_EQ(walk_pos(1), (std::vector<std::string>{"c200", "C100"}));  // c200 lost its sort value
    RVSTAGPOS_(1, "C200");
    EXPECT_EQ(walk_pos(1), (std::vector<std::string>{"C100"}));
    EXPECT_EQ(walk_pos(5), (std::vector<std::string>{std::string(256, 'x')}));
    EXPECT_EQ(CNTTAGPOS_(1), 1);
}

TEST_F(TagsTest, ClearEmptiesTheFileOnlyWhenItHoldsNothingElse) {
    for (int i = 1; i <= 30; ++i) SETTAGPOS_(5, "S" + std::to_string(i));
    NEWTAGPOS_(5);
    EXPECT_EQ(tags::tagpos_count_cache().list, 5);
    EXPECT_EQ(CNTTAGPOS_(5), 0);

    for (int i = 1; i <= 30; ++i) SETTAG_(11, i);
    SETTAG_(3, 77);
    foreign_tag(ST::GETTAGUSR() + 1, 11, 5);
    // The other user has a tag in the same list 11, so the clear may remove just this user's 30
    // tags: of 32 records, 2 remain.
    NEWTAG_(11, 1);
    EXPECT_EQ(tags::tag_batch_depth(), 0);
    EXPECT_EQ(CNTTAG_(11), 0);
    EXPECT_EQ(walk(3), std::vector<int32_t>{77});
    RELATE_TAGFILE_->Open();
    EXPECT_EQ(fs::RECORDS(TAGFILE_), 2);  // list 3 and the other user's tag stay
    RELATE_TAGFILE_->Close();

    NEWTAG_(3);  // the file holds another user's tag too: deleted one by one
    EXPECT_EQ(CNTTAG_(3), 0);
}

TEST_F(TagsTest, BatchModeNestsAndHoldsTheLockUntilTheOutermostEnd) {
    // Tries the lock from a second thread and reads the error code straight after the attempt,
    // ahead of the unlock and close. The thread is waited for before the return because it writes
    // to a local variable.
    auto other_can_lock = [] {
        std::atomic<bool> got{false};
        int t = rt::START([&] {
            RELATE_TAGFILE_->Open();
            fs::LOCK(TAGFILE_, 0);
            got = rt::ERRORCODE() == 0;
            fs::UNLOCK(TAGFILE_);
            RELATE_TAGFILE_->Close();
        });
        rt::wait_thread(t, std::chrono::seconds(30));
        return got.load();
    };
    FLUSHTAG_();  // an end without a begin
    EXPECT_EQ(tags::tag_batch_depth(), 0);
    STREAMTAG_();
    STREAMTAG_();
    for (int i = 1; i <= 500; ++i) EXPECT_EQ(SETTAG_(11, i), 1);
    FLUSHTAG_();
    // Two begins and one end leave depth 1, so the lock must still be held; the second end gives
    // it up and closes the file.
    EXPECT_EQ(tags::tag_batch_depth(), 1);
    EXPECT_FALSE(other_can_lock());
    FLUSHTAG_();
    EXPECT_EQ(tags::tag_batch_depth(), 0);
    EXPECT_TRUE(other_can_lock());
    EXPECT_FALSE(TAGFILE_.is_open());
    int32_t n = 0;
    on_thread([&] { n = CNTTAG_(11); });
    EXPECT_EQ(n, 500);
}

TEST_F(TagsTest, AFailedInsertIsReportedAsFailure) {
    RELATE_TAGFILE_->Open();  // held open, so the shorter wait for a locked file stays
    fs::SEND(TAGFILE_, "Recover=1");
    SETTAG_(3, 1);
    EXPECT_EQ(CNTTAG_(3), 1);
    {
        LockedElsewhere lock;
        EXPECT_EQ(SETTAG_(3, 2), 0);
        // Toggling an untagged value is an insert too, so it fails as well and brings the second
        // message.
        RVSTAG_(3, 3);
    }
    expected_messages = 2;  // the file manager reported both inserts
    EXPECT_EQ(GETTAG_(3, 2), 0);
    // Neither failed insert may have raised the cached count.
    EXPECT_EQ(CNTTAG_(3), 1);
    RELATE_TAGFILE_->Close();
}

TEST_F(TagsTest, ThreadsOfOneProcessShareTheirLists) {
    // The selection window tags on one thread, the report it starts walks on another.
    for (int i = 1; i <= 5; ++i) SETTAG_(3, i * 10, std::to_string(i * 10));
    std::vector<int32_t> seen;
    int32_t user = 0;
    on_thread([&] {
        user = ST::GETTAGUSR();
        seen = walk(3);
        CLRTAG_(3, 30);
    });
    EXPECT_EQ(user, ST::GETTAGUSR());
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 30, 40, 50}));
    EXPECT_EQ(walk(3), (std::vector<int32_t>{10, 20, 40, 50}));
}

// A later run on the same station, by the same operator, finds the selection; another station
// neither sees it nor clears it.
TEST_F(TagsTest, ListsBelongToStationAndOperatorAndOutliveTheRun) {
    ST::SETTAGSTATION("FRONT");
    SETTAG_(3, 1, "1");
    SETTAG_(3, 2, "2");
    SETTAGPOS_(1, "C1");
    const int32_t front = ST::GETTAGUSR();
    EXPECT_GE(front, ST::kRunUserFirst);
    data::DataLayerKill();  // nothing open across the fork
    std::string why;
    pid_t pid = fresh_process::fork_alone(why);
    ASSERT_GE(pid, 0) << why;
    // The child reports through its exit code, since a failed expectation in a forked process
    // would not reach the parent's results. A stage counts only if the one before it passed: 1 for
    // finding FRONT's lists, 2 for BACK seeing none of them, 3 for BACK tagging its own, 4 for
    // BACK clearing its list 3.
    if (pid == 0) {
        USRTAG_(0);  // a new run takes its number afresh
        data::DataLayerInit();
        int step = 0;
        if (ST::GETTAGUSR() == front && walk(3) == std::vector<int32_t>{1, 2} && GETTAGPOS_(1, "C1") == 1) step = 1;
        ST::SETTAGSTATION("BACK");
        if (step == 1 && CNTTAG_(3) == 0 && walk(3).empty() && GETTAGPOS_(1, "C1") == 0) step = 2;
        if (step == 2 && SETTAG_(3, 7, "7") == 1 && SETTAGPOS_(1, "C9") == 1) step = 3;
        NEWTAG_(3);
        CLRTAGPOS_(1, "C1");
        if (step == 3 && walk(3).empty()) step = 4;
        // Left in the file, together with the user number written below, so that the parent can
        // find BACK's list again.
        SETTAG_(3, 8, "8");
        fprintf(stderr, "child step %d\n", step);
        std::ofstream("child_user") << ST::GETTAGUSR();
        data::DataLayerKill();
        // Leaves without running the exit handlers inherited from the parent.
        _exit(step == 4 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    data::DataLayerInit();
    int32_t back = 0;
    std::ifstream("child_user") >> back;
    EXPECT_GE(back, ST::kRunUserFirst);
    EXPECT_NE(back, front);
    EXPECT_EQ(ST::GETTAGUSR(), front);
    EXPECT_EQ(walk(3), (std::vector<int32_t>{1, 2}));
    // The child asked to clear C1 as BACK, which must not have touched FRONT's tag.
    EXPECT_EQ(GETTAGPOS_(1, "C1"), 1);

    // A restart of this station keeps both stations' lists.
    USRTAG_(0);
    EXPECT_EQ(ST::GETTAGUSR(), front);
    EXPECT_EQ(walk(3), (std::vector<int32_t>{1, 2}));
    ST::SETTAGSTATION("BACK");
    EXPECT_EQ(ST::GETTAGUSR(), back);
    EXPECT_EQ(walk(3), (std::vector<int32_t>{8}));
    ST::SETTAGSTATION("");
}

// Operators who share a station keep apart selections; each finds its own on logging in again.
TEST_F(TagsTest, EachOperatorOfAStationHasListsOfItsOwn) {
    security::set_hash_cost(1, 8192);
    security::ds_SetPath(".\\data");
    security::set_key_file((std::filesystem::current_path() / "stations.key").string());
    security::ds_Logout(0);
    ASSERT_EQ(security::ds_CreSec(), 0);
    ASSERT_TRUE(security::create_supervisor("boss", "Boss", "boss-password"));
    ASSERT_GT(security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser), 0);
    ST::SETTAGSTATION("FRONT");
    SETTAG_(3, 1, "1");
    // No login as boss comes before this, yet the number must equal the one found after that login
    // further down: creating the supervisor already makes boss the operator.
    const int32_t boss = ST::GETTAGUSR();
    ASSERT_TRUE(security::login("ann", "ann-password"));
    EXPECT_NE(ST::GETTAGUSR(), boss);
    EXPECT_EQ(walk(3), std::vector<int32_t>{});
    SETTAG_(3, 2, "2");
    ASSERT_TRUE(security::login("boss", "boss-password"));
    EXPECT_EQ(ST::GETTAGUSR(), boss);
    EXPECT_EQ(walk(3), std::vector<int32_t>{1});
    ASSERT_TRUE(security::login("ann", "ann-password"));
    EXPECT_EQ(walk(3), std::vector<int32_t>{2});
    security::ds_Logout(0);
    security::ds_SetPath((home / "unused").string());
    ST::SETTAGSTATION("");
}

TEST_F(TagsTest, AnExplicitTagUserFilesEveryTagUnderIt) {
    USRTAG_(5);
    SETTAG_(3, 1);
    SETTAGPOS_(1, "C1");
    int32_t seen = 0;
    on_thread([&] { seen = ST::GETTAGUSR(); });
    EXPECT_EQ(seen, 5);
    RELATE_TAGFILE_->Open();
    fs::SET(TAGFILE_);
    fs::NEXT(TAGFILE_);
    EXPECT_EQ(TF_.Usr, 5);
    RELATE_TAGFILE_->Close();
    USRTAG_(6);
    EXPECT_EQ(GETTAG_(3, 1), 0);
    EXPECT_EQ(GETTAGPOS_(1, "C1"), 0);
}

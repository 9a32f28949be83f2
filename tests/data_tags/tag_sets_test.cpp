/*
 * Covers saved tag sets: a header with a negative number, an owner, a source, a date and a
 * description, whose tags lie in the two tag files with that number as their list. The fixture
 * writes headers and tags directly to stage other owners and older dates; the tests then number,
 * list, rename and delete sets and count the records left. Nobody is logged in, so the owner is 0,
 * and the tests rely on that.
 */
#include "data/tags/tag_sets.h"
#include "platform/rt/date.h"
#include "tests/data_tags/fixture.h"

using abc::Level;
namespace fs = rt::file;

namespace {

class TagSets : public TagsTest {
protected:
    // A set header written directly (another owner's, or an older date).
    static void header(int16_t tbl, int32_t owner, const char* source, int32_t date, const char* description) {
        RELATE_TAGSET_->Open();
        TS_ = TagSetRecord{tbl, owner, source, date, 0, description};
        EXPECT_EQ(ACCESS_TAGSET_->Insert(), Level::Benign);
        RELATE_TAGSET_->Close();
    }
    // Tags written directly under a user and list (a set's tags).
    static void set_tags(int32_t user, int16_t list, std::vector<int32_t> ptrs, std::vector<std::string> pos) {
        // Opening the tag sets' relation is enough for inserting into both tag files as well.
        RELATE_TAGSET_->Open();
        for (int32_t p : ptrs) {
            TF_ = TagFileRecord{user, list, p, ""};
            EXPECT_EQ(ACCESS_TAGFILE_->Insert(), Level::Benign);
        }
        for (auto& p : pos) {
            TP_ = TagFilePosRecord{user, list, p, ""};
            EXPECT_EQ(ACCESS_TAGFILEPOS_->Insert(), Level::Benign);
        }
        RELATE_TAGSET_->Close();
    }
    static int64_t records(fs::File& f) {
        RELATE_TAGSET_->Open();
        int64_t n = fs::RECORDS(f);
        RELATE_TAGSET_->Close();
        return n;
    }
};

TEST_F(TagSets, NumbersCountDownOverEveryOwnersSets) {
    ASSERT_EQ(tags::set_owner(), 0);  // nobody logged in
    EXPECT_EQ(tags::insert_tag_set("Customers", "First"), -1);
    EXPECT_EQ(tags::insert_tag_set("Customers", "Second"), -2);
    header(-3, 77, "Customers", rt::TODAY(), "Someone else's");
    // The new number goes below the lowest in the file, whoever owns it: after the other owner's
    // -3 comes -4, though the source is a different one.
    EXPECT_EQ(tags::insert_tag_set("Stock", "Third"), -4);
    ASSERT_TRUE(tags::fetch_tag_set(-4));
    EXPECT_EQ(TS_.Source, "Stock");
    EXPECT_EQ(TS_.Date, rt::TODAY());
    EXPECT_EQ(TS_.Usr, 0);
    EXPECT_FALSE(tags::fetch_tag_set(-3));  // not the owner's
}

TEST_F(TagSets, ListedNewestFirstThenByDescription) {
    int32_t today = rt::TODAY();
    header(-1, 0, "Customers", today - 5, "old");
    header(-2, 0, "Customers", today, "Zebra");
    header(-3, 0, "Customers", today, "apple");
    header(-4, 0, "Stock", today, "other source");
    header(-5, 9, "Customers", today, "other owner");
    auto rows = tags::list_tag_sets("Customers");
    std::vector<std::string> names;
    for (auto& r : rows) names.push_back(r.description);
    // The date decides first, newest on top, then the description without regard to case; by plain
    // character codes Zebra would come before apple.
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Zebra", "old"}));
    EXPECT_EQ(rows[2].set, -1);
    EXPECT_EQ(rows[2].date, today - 5);

    EXPECT_TRUE(tags::change_tag_set(-1, "renamed"));
    EXPECT_FALSE(tags::change_tag_set(-5, "not mine"));
    EXPECT_EQ(tags::list_tag_sets("Customers")[2].description, "renamed");
}

TEST_F(TagSets, DeletingASetTakesItsTagsInBothFilesAndNothingElse) {
    int32_t set = tags::insert_tag_set("Customers", "Mine");
    int32_t keep = tags::insert_tag_set("Customers", "Kept");
    // A set's number doubles as the list number of its tags, which is a 16-bit field; the -1 and
    // -2 given here fit.
    set_tags(0, static_cast<int16_t>(set), {1, 2, 3}, {"C1", "C2"});
    set_tags(0, static_cast<int16_t>(keep), {1}, {"C1"});
    SETTAG_(3, 1);
    SETTAGPOS_(1, "C1");
    header(-9, 5, "Customers", rt::TODAY(), "another owner's");
    // Owner 5 has a header and a tag of its own, so a delete that overlooked the owner would show
    // in the counts below.
    set_tags(5, -9, {4}, {});

    EXPECT_TRUE(tags::delete_tag_set(set));
    EXPECT_FALSE(tags::fetch_tag_set(set));
    EXPECT_EQ(records(TAGFILE_), 3);     // the kept set's, the working list's, the other owner's
    EXPECT_EQ(records(TAGFILEPOS_), 2);  // the kept set's and the working list's
    EXPECT_EQ(records(TAGSET_), 2);
    EXPECT_EQ(GETTAG_(3, 1), 1);

    EXPECT_FALSE(tags::delete_tag_set(-9));  // not the owner's
    EXPECT_EQ(records(TAGSET_), 2);
}

TEST_F(TagSets, ASetThatCannotBeFramedStaysWhole) {
    int32_t set = tags::insert_tag_set("Customers", "Mine");
    set_tags(0, static_cast<int16_t>(set), {1, 2}, {"C1"});
    {
        LockedElsewhere lock;
        // With the files locked elsewhere the delete must answer false and leave header and tags
        // alike; a set half removed would leave tags that no header names.
        EXPECT_FALSE(tags::delete_tag_set(set));
    }
    expected_messages = 1;
    EXPECT_EQ(shown[0].caption, "Transaction cancelled");
    EXPECT_TRUE(tags::fetch_tag_set(set));
    EXPECT_EQ(records(TAGFILE_), 2);
    EXPECT_EQ(records(TAGFILEPOS_), 1);
}

}  // namespace

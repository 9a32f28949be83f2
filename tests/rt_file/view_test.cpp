// Views: key order, joins, filters, ranges, paging both ways.
#include "platform/rt/file/view.h"
#include "tests/rt_file/fixture.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

struct StorageView : ::testing::Test {
    std::string dir = test_dir();
    Items lines{dir + "/Lines.Tps"};
    Items docs{dir + "/Docs.Tps"};
    void SetUp() override {
        OPEN(lines.file);
        OPEN(docs.file);
        // Documents 1 and 2 exist, 3 does not; lines 1..4 per document.
        docs.add(1, "D1", "First doc", 0, 0, "1");
        docs.add(2, "D2", "Second doc", 0, 0, "2");
        int no = 0;
        for (int doc = 1; doc <= 3; ++doc)
            for (int line = 1; line <= 4; ++line) {
                ++no;
                lines.add(no, "", line % 2 ? "odd" : "even", doc, line, std::to_string(no));
            }
    }
    std::vector<int> read(View& v, bool forward, int limit = 100) {
        std::vector<int> out;
        while (limit-- > 0) {
            forward ? NEXT(v) : PREVIOUS(v);
            if (ERRORCODE()) break;
            out.push_back(lines.rec.RecordNo);
        }
        return out;
    }
};

TEST_F(StorageView, JoinInnerAndOuterWithFilter) {
    View v(lines.file);
    v.order(lines.k(DocLineKey)).join(docs.file, docs.k(RecordNoKey), [&] { docs.rec.RecordNo = lines.rec.Doc; }, true);
    SET(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    NEXT(v);
    EXPECT_EQ(ERRORCODE(), 33);

    View outer(lines.file);
    std::vector<std::string> names;
    outer.order(lines.k(DocLineKey))
        .join(docs.file, docs.k(RecordNoKey), [&] { docs.rec.RecordNo = lines.rec.Doc; })
        .filter([&] { return lines.rec.Name == "even"; });
    SET(outer);
    while (NEXT(outer), !ERRORCODE()) names.push_back(docs.rec.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"First doc", "First doc", "Second doc", "Second doc", "", ""}));
    EXPECT_EQ(RECORDS(outer), 6);
}

TEST_F(StorageView, RangeFromTheBufferAndBetweenTwoValues) {
    View v(lines.file);
    v.order(lines.k(DocLineKey)).range(1);
    lines.rec.Doc = 2;
    SET(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{5, 6, 7, 8}));
    SET(v);  // the buffer now holds line 8 of doc 2: same range
    EXPECT_EQ(read(v, false), (std::vector<int>{8, 7, 6, 5}));
    EXPECT_EQ(RECORDS(v), 4);

    ItemRecord low, high;
    low.Doc = 1;
    low.Line = 3;
    high.Doc = 2;
    high.Line = 2;
    v.range(2, &low, &high);
    SET(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(RECORDS(v), 4);
}

TEST_F(StorageView, PagesByLocatorAndPositionBothWays) {
    View v(lines.file);
    v.order(lines.k(DocLineKey));
    lines.rec = ItemRecord{};
    lines.rec.Doc = 2;
    lines.rec.Line = 3;
    SET_FROM_BUFFER(v);
    EXPECT_EQ(read(v, true, 3), (std::vector<int>{7, 8, 9}));
    Position pos = POSITION(v);
    EXPECT_EQ(read(v, false, 3), (std::vector<int>{8, 7, 6}));
    RESET(v, pos);
    EXPECT_EQ(read(v, true, 2), (std::vector<int>{9, 10}));
    RESET(v, pos);
    EXPECT_EQ(read(v, false, 2), (std::vector<int>{8, 7}));
    // A change through the file while the view reads ahead is seen.
    lines.rec.RecordNo = 6;
    GET(lines.file, lines.k(RecordNoKey));
    lines.rec.Line = 99;
    PUT(lines.file);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(read(v, false, 3), (std::vector<int>{5, 4, 3}));
    // Back to a row deleted since the view showed it: the walk goes on from where it stood.
    RESET(v, pos);
    EXPECT_EQ(read(v, true, 1), std::vector<int>{9});
    DELETE(lines.file);
    RESET(v, pos);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(read(v, true, 2), (std::vector<int>{10, 11}));
    RESET(v, pos);
    EXPECT_EQ(read(v, false, 1), std::vector<int>{6});  // line 99 of document 2, moved above
}

}  // namespace

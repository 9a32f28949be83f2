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

// Within a range from the buffer (one document's lines), walks from a row or a located value
// go on from there both ways and stop at the range's ends; an anchor outside the range (a row
// of another document) still finds the range's rows on its side.
TEST_F(StorageView, RangedWalksFromAnAnchorInsideAndOutsideTheRange) {
    View v(lines.file);
    v.order(lines.k(DocLineKey)).range(1);
    lines.rec = ItemRecord{};
    lines.rec.Doc = 2;
    SET(v);
    EXPECT_EQ(read(v, true, 2), (std::vector<int>{5, 6}));
    const Position sixth = POSITION(v);
    struct Case {
        bool forward;
        std::vector<int> rows;
    } from_row[] = {{true, {6, 7, 8}}, {false, {5}}};
    for (const auto& c : from_row) {
        RESET(v, sixth);
        EXPECT_EQ(read(v, c.forward), c.rows) << c.forward;
    }
    lines.rec = ItemRecord{};
    lines.rec.Doc = 2;
    lines.rec.Line = 3;
    SET_FROM_BUFFER(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{7, 8}));
    lines.rec.Line = 3;
    SET_FROM_BUFFER(v);
    EXPECT_EQ(read(v, false), (std::vector<int>{7, 6, 5}));  // the last row at or before it

    // The range is the buffer's document as the walk starts; a row of document 3 lies after
    // all of document 2's rows.
    View other(lines.file);
    other.order(lines.k(DocLineKey));
    lines.rec = ItemRecord{};
    lines.rec.Doc = 3;
    SET_FROM_BUFFER(other);
    NEXT(other);
    ASSERT_EQ(ERRORCODE(), 0);
    const Position of_three = POSITION(other);
    for (const auto& c : {Case{true, {}}, Case{false, {8, 7, 6, 5}}}) {
        lines.rec = ItemRecord{};
        lines.rec.Doc = 2;
        RESET(v, of_three);
        EXPECT_EQ(read(v, c.forward), c.rows) << c.forward;
    }
}

// Equal to the buffer on the first components and between two values on the next (one
// document's lines 2 and 3): every walk, from either end, a row or a located value, keeps to
// those rows, with rows of the same document and of the next one on both sides.
TEST_F(StorageView, EqualComponentsThenABoundAfterThem) {
    View v(lines.file);
    ItemRecord low, high;
    low.Line = 2;
    high.Line = 3;
    low.Doc = high.Doc = 9;  // the buffer's document counts, not these
    v.order(lines.k(DocLineKey)).range(1, 2, &low, &high);
    lines.rec = ItemRecord{};
    lines.rec.Doc = 2;
    SET(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{6, 7}));
    lines.rec.Doc = 2;
    SET(v);
    EXPECT_EQ(read(v, false), (std::vector<int>{7, 6}));
    lines.rec.Doc = 2;
    EXPECT_EQ(RECORDS(v), 2);
    lines.rec.Doc = 2;
    SET(v);
    NEXT(v);
    const Position sixth = POSITION(v);
    NEXT(v);
    const Position seventh = POSITION(v);
    struct Case {
        Position at;
        bool forward;
        std::vector<int> rows;
    } from_row[] = {{sixth, true, {6, 7}}, {seventh, true, {7}}, {seventh, false, {6}}, {sixth, false, {}}};
    for (const auto& c : from_row) {
        RESET(v, c.at);
        EXPECT_EQ(read(v, c.forward), c.rows) << c.at << " " << c.forward;
    }
    struct Located {
        int line;
        bool forward;
        std::vector<int> rows;
    } located[] = {{3, true, {7}}, {1, true, {6, 7}}, {4, false, {7, 6}}, {2, false, {6}}};
    for (const auto& c : located) {
        lines.rec = ItemRecord{};
        lines.rec.Doc = 2;
        lines.rec.Line = c.line;
        SET_FROM_BUFFER(v);
        EXPECT_EQ(read(v, c.forward), c.rows) << c.line << " " << c.forward;
    }
    // Another document in the buffer: its own lines 2 and 3.
    lines.rec = ItemRecord{};
    lines.rec.Doc = 3;
    SET(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{10, 11}));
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

// A walk that declares the fields it uses reads only those and the order key's; whatever it
// leaves in the buffer can never be written back over the whole record.
TEST_F(StorageView, DeclaredFieldsAreReadAndTheRecordIsNotWrittenBack) {
    lines.rec = ItemRecord{};
    lines.rec.RecordNo = 6;
    GET(lines.file, lines.k(RecordNoKey));  // a whole record in the buffer first
    ASSERT_EQ(lines.rec.Tag, "6");

    View v(lines.file);
    v.order(lines.k(DocLineKey)).fields({"Name"}).filter([&] { return lines.rec.Name == "even"; });
    SET(v);
    std::vector<std::tuple<int, int, std::string, std::string, int>> seen;  // doc, line, name, tag, no
    while (NEXT(v), !ERRORCODE()) {
        seen.emplace_back(lines.rec.Doc, lines.rec.Line, lines.rec.Name, lines.rec.Tag, lines.rec.RecordNo);
        // What the caller leaves in a field not read does not outlive the next row.
        lines.rec.Tag = "stale";
        lines.rec.RecordNo = 99;
    }
    EXPECT_EQ(ERRORCODE(), 33);
    using T = std::tuple<int, int, std::string, std::string, int>;
    EXPECT_EQ(seen, (std::vector<T>{{1, 2, "even", "", 0}, {1, 4, "even", "", 0}, {2, 2, "even", "", 0},
                                    {2, 4, "even", "", 0}, {3, 2, "even", "", 0}, {3, 4, "even", "", 0}}));
    EXPECT_EQ(RECORDS(v), 6);

    // Written back, a row read in part would blank the fields never read: refused, the record
    // stays as it is, and so it does for DELETE; once read whole it can be written again.
    SET(v);
    NEXT(v);
    Position pos = POSITION(v);
    lines.rec.Name = "changed";
    PUT(lines.file);
    EXPECT_EQ(ERRORCODE(), 33);
    DELETE(lines.file);
    EXPECT_EQ(ERRORCODE(), 33);
    GET(lines.file, pos);
    EXPECT_EQ(lines.rec.Name, "even");
    EXPECT_EQ(lines.rec.Tag, "2");
    lines.rec.Name = "changed";
    PUT(lines.file);
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();
    GET(lines.file, pos);
    EXPECT_EQ(lines.rec.Tag, "2");
    EXPECT_EQ(lines.rec.Name, "changed");

    // Counting through the filter leaves the record last read as it was: still whole here.
    EXPECT_EQ(RECORDS(v), 5);
    lines.rec.Name = "even";
    PUT(lines.file);
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();

    // Every field again once the declaration is withdrawn.
    v.fields({});
    SET(v);
    NEXT(v);
    EXPECT_EQ(lines.rec.Tag, "2");
    EXPECT_EQ(lines.rec.RecordNo, 2);
    lines.rec.Name = "even again";
    PUT(lines.file);
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();

    // A field the file does not have is a mistake in the program, not an empty walk.
    View bad(lines.file);
    bad.order(lines.k(DocLineKey)).fields({"Name", "NoSuchField"});
    SET(bad);
    EXPECT_EQ(ERRORCODE(), 47);
    NEXT(bad);
    EXPECT_EQ(ERRORCODE(), 47);
}

// Quick scan changes how the file is read, never what a walk finds: another instance's writes
// are seen, and records read whole are written as ever.
TEST_F(StorageView, QuickScanReadsWhatIsThereAndStillWrites) {
    Items other{dir + "/Lines.Tps"};
    OPEN(other.file);
    EXPECT_EQ(SEND(lines.file, "QUICKSCAN"), "off");
    EXPECT_EQ(SEND(lines.file, "QUICKSCAN=on"), "on");
    EXPECT_EQ(SEND(lines.file, "QUICKSCAN"), "on");
    SEND(lines.file, "QUICKSCAN=maybe");
    EXPECT_EQ(ERRORCODE(), 80);

    View v(lines.file);
    v.order(lines.k(DocLineKey));
    SET(v);
    EXPECT_EQ(read(v, true), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    other.rec = ItemRecord{};
    other.rec.RecordNo = 2;
    GET(other.file, other.k(RecordNoKey));
    other.rec.Line = 9;
    PUT(other.file);
    ASSERT_EQ(ERRORCODE(), 0);
    other.add(13, "", "new", 1, 5);
    SET(v);
    EXPECT_EQ(read(v, true, 6), (std::vector<int>{1, 3, 4, 13, 2, 5}));

    PUT(lines.file);  // the record last read was read whole
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();
    // Kept across a new open of the instance until switched off.
    CLOSE(lines.file);
    OPEN(lines.file);
    EXPECT_EQ(SEND(lines.file, "QUICKSCAN"), "on");
    SET(v);
    EXPECT_EQ(read(v, true).size(), 13u);
    EXPECT_EQ(SEND(lines.file, "QUICKSCAN=off"), "off");
    SET(v);
    EXPECT_EQ(read(v, true).size(), 13u);
}

// The map of a quick scan follows the file: grown by another instance far past what was mapped,
// then shrunk by a pack while this instance's connection waits closed. A page past the end would
// be a crash, a stale one a wrong row.
TEST_F(StorageView, QuickScanFollowsTheFileGrowingAndShrinking) {
    Items other{dir + "/Lines.Tps"};
    OPEN(other.file);
    SEND(lines.file, "QUICKSCAN=on");
    View v(lines.file);
    v.order(lines.k(DocLineKey));
    SET(v);
    EXPECT_EQ(read(v, true).size(), 12u);

    LOGOUT(1, {&other.file});
    for (int no = 13; no <= 3000; ++no) other.add(no, "C" + std::to_string(no), "grown " + std::to_string(no), 4, no, std::to_string(no));
    COMMIT();
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    SET(v);
    const std::vector<int> grown = read(v, true, 5000);
    ASSERT_EQ(grown.size(), 3000u);
    EXPECT_EQ(grown.back(), 3000);

    CLOSE(lines.file);
    LOGOUT(1, {&other.file});
    for (int no = 13; no <= 3000; ++no) {
        other.rec = ItemRecord{};
        other.rec.RecordNo = no;
        GET(other.file, other.k(RecordNoKey));
        DELETE(other.file);
    }
    COMMIT();
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    other.rec = ItemRecord{};
    other.rec.RecordNo = 2;
    GET(other.file, other.k(RecordNoKey));
    other.rec.Name = "kept";
    PUT(other.file);
    PACK(other.file);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    OPEN(lines.file);
    SET(v);
    EXPECT_EQ(read(v, true, 5000), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    lines.rec = ItemRecord{};
    lines.rec.RecordNo = 2;
    GET(lines.file, lines.k(RecordNoKey));
    EXPECT_EQ(lines.rec.Name, "kept");
}

}  // namespace

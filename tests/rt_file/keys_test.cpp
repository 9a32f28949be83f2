// Keys: attributes, directions, positioning, duplicates.
#include <algorithm>
#include <thread>

#include "tests/rt_file/fixture.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

struct StorageKeys : ::testing::Test {
    std::string dir = test_dir();
    Items t{dir + "/Items.Tps"};
    void SetUp() override {
        OPEN(t.file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    }
};

TEST_F(StorageKeys, NocaseFindsAnyCaseAndTrailingSpacesDoNotCount) {
    t.add(1, "ab-1", "Smith");
    t.rec = ItemRecord{};
    t.rec.Code = "AB-1   ";
    GET(t.file, t.k(CodeKey));
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(t.rec.RecordNo, 1);
    EXPECT_EQ(t.rec.Code, "ab-1");
    t.rec.Name = "SMITH";
    GET(t.file, t.k(NameKey));
    EXPECT_EQ(ERRORCODE(), 0);
    // A key without NOCASE compares exactly.
    t.rec.Code = "AB-1";
    GET(t.file, t.k(ExactKey));
    EXPECT_EQ(ERRORCODE(), 35);
    t.rec.Code = "ab-1";
    GET(t.file, t.k(ExactKey));
    EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(StorageKeys, OptKeysLeaveOutBlankRecordsAndUniqueOptAcceptsManyBlanks) {
    t.add(1, "", "Blank code", 0, 0, "t1");
    t.add(2, "", "Also blank", 0, 0, "t2");  // unique OPT key: blanks do not collide
    t.add(3, "C3", "", 0, 0, "t3");
    EXPECT_EQ(RECORDS(t.file), 3);
    EXPECT_EQ(t.walk(CodeKey, true), std::vector<int>{3});
    EXPECT_EQ(RECORDS(t.k(CodeKey)), 1);
    EXPECT_EQ(t.walk(NameKey, true), (std::vector<int>{2, 1}));
    t.rec.Code = "";
    GET(t.file, t.k(CodeKey));
    EXPECT_EQ(ERRORCODE(), 35);  // not in the key
}

TEST_F(StorageKeys, NonOptUniqueKeyHoldsBlankRecordsAndRefusesASecondBlank) {
    t.add(1, "A", "a");  // blank Tag
    EXPECT_EQ(t.walk(TagKey, true), std::vector<int>{1});
    t.rec = ItemRecord{};
    t.rec.RecordNo = 2;
    t.rec.Code = "B";
    ADD(t.file);
    EXPECT_EQ(ERRORCODE(), 40);
    EXPECT_EQ(t.file.duplicate_key_label(), "ITM:Tag_Key");
    EXPECT_EQ(RECORDS(t.file), 1);
}

TEST_F(StorageKeys, DuplicateKeyRefusedOnAddAndPutNamingTheKey) {
    t.add(1, "X1", "One", 5, 1, "a");
    t.add(2, "X2", "Two", 5, 2, "b");
    // ADD: same Code, other keys fine.
    t.rec = ItemRecord{};
    t.rec.RecordNo = 3;
    t.rec.Code = "x1";
    t.rec.Tag = "c";
    EXPECT_TRUE(DUPLICATE(t.file));  // asked before the ADD
    EXPECT_EQ(t.file.duplicate_key_label(), "ITM:Code_Key");
    ADD(t.file);
    EXPECT_EQ(ERRORCODE(), 40);
    EXPECT_EQ(t.file.duplicate_key_label(), "ITM:Code_Key");
    // PUT: line 2 changed to line 1 of the same document.
    t.rec.RecordNo = 2;
    GET(t.file, t.k(RecordNoKey));
    ASSERT_EQ(ERRORCODE(), 0);
    t.rec.Line = 1;
    PUT(t.file);
    EXPECT_EQ(ERRORCODE(), 40);
    EXPECT_EQ(t.file.duplicate_key_label(), "ITM:DocLine_Key");
    // Nothing changed.
    EXPECT_EQ(RECORDS(t.file), 2);
    t.rec.RecordNo = 2;
    GET(t.file, t.k(RecordNoKey));
    EXPECT_EQ(t.rec.Line, 2);
    EXPECT_FALSE(DUPLICATE(t.file));  // its own values are no duplicate
    t.rec.Name = "one";
    EXPECT_TRUE(DUPLICATE(t.k(NameKey)));
    // DUP keys take equal values.
    t.add(4, "X4", "One", 6, 1, "d");
    EXPECT_EQ(t.walk(NameKey, true), (std::vector<int>{1, 4, 2}));
}

TEST_F(StorageKeys, BothDirectionsAscendingDescendingAndMixed) {
    t.add(1, "c", "Beta", 1, 1, "1");
    t.add(2, "a", "alpha", 2, 1, "2");
    t.add(3, "b", "Gamma", 1, 2, "3");
    t.add(4, "d", "Beta", 2, 2, "4");
    EXPECT_EQ(t.walk(CodeKey, true), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(t.walk(CodeKey, false), (std::vector<int>{4, 1, 3, 2}));
    // Equal values keep one order (by when they were added), reversed going back.
    EXPECT_EQ(t.walk(NameKey, true), (std::vector<int>{2, 1, 4, 3}));
    EXPECT_EQ(t.walk(NameKey, false), (std::vector<int>{3, 4, 1, 2}));
    EXPECT_EQ(t.walk(NameRKey, true), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(t.walk(NameRKey, false), (std::vector<int>{2, 4, 1, 3}));
    // Doc ascending, Name descending.
    EXPECT_EQ(t.walk(DocNameRKey, true), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(t.walk(DocNameRKey, false), (std::vector<int>{2, 4, 1, 3}));
    // Turning round in the middle reads the record before the last one read.
    SET(t.file, t.k(CodeKey));
    NEXT(t.file);
    NEXT(t.file);
    NEXT(t.file);
    EXPECT_EQ(t.rec.RecordNo, 1);
    PREVIOUS(t.file);
    EXPECT_EQ(t.rec.RecordNo, 3);
    // Past the end, PREVIOUS reads the last record.
    SET(t.file, t.k(CodeKey));
    for (int i = 0; i < 5; ++i) NEXT(t.file);
    EXPECT_EQ(ERRORCODE(), 33);
    PREVIOUS(t.file);
    EXPECT_EQ(t.rec.RecordNo, 4);
}

// Walks long enough to cross several read-ahead pages, against the order computed here.
TEST_F(StorageKeys, LongWalksMatchTheKeyOrderInBothDirections) {
    const char* names[] = {"delta", "Alpha", "charlie", "BRAVO", "alpha", "echo"};
    for (int i = 1; i <= 90; ++i) t.add(i, "", names[(i * 7) % 6], i % 4, i, std::to_string(i));
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    struct Case {
        ItemKey key;
        bool doc_first, name_desc;
    };
    for (Case c : {Case{NameKey, false, false}, Case{NameRKey, false, true}, Case{DocNameRKey, true, true}}) {
        std::vector<int> expected(90);
        for (int i = 0; i < 90; ++i) expected[static_cast<size_t>(i)] = i + 1;
        auto before = [&](int a, int b) {
            if (c.doc_first && a % 4 != b % 4) return a % 4 < b % 4;
            std::string na = lower(names[(a * 7) % 6]), nb = lower(names[(b * 7) % 6]);
            if (na != nb) return c.name_desc ? na > nb : na < nb;
            return a < b;
        };
        std::sort(expected.begin(), expected.end(), before);
        EXPECT_EQ(t.walk(c.key, true), expected) << c.key;
        EXPECT_EQ(t.walk(c.key, false), std::vector<int>(expected.rbegin(), expected.rend())) << c.key;
        // From the value of the 40th record: forward from its first equal, back from its last.
        int mid = expected[40];
        t.rec.RecordNo = mid;
        GET(t.file, t.k(RecordNoKey));
        SET(t.file, t.k(c.key), t.k(c.key));
        NEXT(t.file);
        auto same_key = [&](int r) {
            return (!c.doc_first || r % 4 == mid % 4) && lower(names[(r * 7) % 6]) == lower(names[(mid * 7) % 6]);
        };
        auto lo = std::find_if(expected.begin(), expected.end(), same_key);
        EXPECT_EQ(t.rec.RecordNo, *lo) << c.key;
        for (int i = 0; i < 30; ++i) NEXT(t.file);
        EXPECT_EQ(t.rec.RecordNo, *(lo + 30)) << c.key;
        for (int i = 0; i < 20; ++i) PREVIOUS(t.file);
        EXPECT_EQ(t.rec.RecordNo, *(lo + 10)) << c.key;
        t.rec.RecordNo = mid;
        GET(t.file, t.k(RecordNoKey));
        SET(t.file, t.k(c.key), t.k(c.key));
        PREVIOUS(t.file);
        auto hi = std::find_if(expected.rbegin(), expected.rend(), same_key);
        EXPECT_EQ(t.rec.RecordNo, *hi) << c.key;
        for (int i = 0; i < 25; ++i) PREVIOUS(t.file);
        EXPECT_EQ(t.rec.RecordNo, *(hi + 25)) << c.key;
    }
}

TEST_F(StorageKeys, PartialKeyThenPreviousNumbersTheNextLine) {
    for (int line = 1; line <= 4; ++line) t.add(100 + line, "", "l", 17, line, "a" + std::to_string(line));
    for (int line = 1; line <= 9; ++line) t.add(200 + line, "", "l", 18, line, "b" + std::to_string(line));
    auto next_line = [&](int doc) {
        t.rec = ItemRecord{};
        t.rec.Doc = doc;
        t.rec.Line = INT32_MAX;  // the highest value of the remaining component
        SET(t.file, t.k(DocLineKey), t.k(DocLineKey));
        PREVIOUS(t.file);
        if (ERRORCODE() || t.rec.Doc != doc) return 1;
        return t.rec.Line + 1;
    };
    EXPECT_EQ(next_line(17), 5);
    EXPECT_EQ(next_line(18), 10);
    EXPECT_EQ(next_line(16), 1);  // runs off the start
    EXPECT_EQ(next_line(19), 1);  // meets invoice 18's last line
    // A partial value with the rest blank, read forward: the first line of the document.
    t.rec = ItemRecord{};
    t.rec.Doc = 18;
    SET(t.file, t.k(DocLineKey), t.k(DocLineKey));
    NEXT(t.file);
    EXPECT_EQ(t.rec.RecordNo, 201);
    // An exact value: NEXT reads it, PREVIOUS from the same value reads it too.
    t.rec = ItemRecord{};
    t.rec.Doc = 17;
    t.rec.Line = 3;
    SET(t.file, t.k(DocLineKey), t.k(DocLineKey));
    PREVIOUS(t.file);
    EXPECT_EQ(t.rec.RecordNo, 103);
    PREVIOUS(t.file);
    EXPECT_EQ(t.rec.RecordNo, 102);
    // Descending first component: "last" in key order is the lowest value.
    t.rec = ItemRecord{};
    t.rec.Name = "m";
    SET(t.file, t.k(NameRKey), t.k(NameRKey));
    NEXT(t.file);
    EXPECT_EQ(t.rec.Name, "l");
}

TEST_F(StorageKeys, PositionsReadAgainAndResumeAWalk) {
    for (int i = 1; i <= 50; ++i) t.add(i, "K" + std::to_string(1000 + i), "n", 0, 0, std::to_string(i));
    SET(t.file, t.k(CodeKey));
    for (int i = 0; i < 20; ++i) NEXT(t.file);
    Position pos = POSITION(t.file);
    EXPECT_EQ(t.rec.RecordNo, 20);
    t.rec = ItemRecord{};
    GET(t.file, pos);
    EXPECT_EQ(t.rec.RecordNo, 20);
    RESET(t.file, t.k(CodeKey), pos);
    NEXT(t.file);
    EXPECT_EQ(t.rec.RecordNo, 20);
    NEXT(t.file);
    EXPECT_EQ(t.rec.RecordNo, 21);
    RESET(t.file, t.k(CodeKey), pos);
    PREVIOUS(t.file);
    EXPECT_EQ(t.rec.RecordNo, 19);
    // File order.
    SET(t.file);
    NEXT(t.file);
    EXPECT_EQ(t.rec.RecordNo, 1);
    RESET(t.file, pos);
    NEXT(t.file);
    EXPECT_EQ(t.rec.RecordNo, 20);
    // A deleted record: gone for GET and RESET.
    GET(t.file, pos);
    DELETE(t.file);
    EXPECT_EQ(ERRORCODE(), 0);
    GET(t.file, pos);
    EXPECT_EQ(ERRORCODE(), 35);
    RESET(t.file, t.k(CodeKey), pos);
    EXPECT_EQ(ERRORCODE(), 35);
}

TEST_F(StorageKeys, WalkWithChangesContinuesFromWhereTheRecordWas) {
    // A cascaded update walks the children from the old value and moves each to a new one.
    for (int i = 1; i <= 30; ++i) t.add(i, "", "old", 1, i, std::to_string(i));
    for (int i = 31; i <= 35; ++i) t.add(i, "", "other", 2, i, std::to_string(i));
    t.rec = ItemRecord{};
    t.rec.Name = "old";
    SET(t.file, t.k(NameKey), t.k(NameKey));
    int changed = 0;
    for (;;) {
        NEXT(t.file);
        if (ERRORCODE() || t.rec.Name != "old") break;
        t.rec.Name = "new";
        PUT(t.file);
        ASSERT_EQ(ERRORCODE(), 0);
        ++changed;
    }
    EXPECT_EQ(changed, 30);
}

// Connections opened while a test watches, to read how much work their statements did.
std::vector<sqlite3*> g_opened;
int note_connection(sqlite3* db, const char**, const void*) {
    g_opened.push_back(db);
    return SQLITE_OK;
}
int64_t vm_steps() {
    int64_t n = 0;
    for (sqlite3* db : g_opened)
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
            n += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
    return n;
}

// A page move deep in a long run of equal keys (a flag that most records share) seeks to its
// record: the work does not grow with the records of the run before it.
TEST(StorageKeysPaging, PagesInALongRunOfEqualKeysSeekToTheRecord) {
    std::string dir = test_dir();
    g_opened.clear();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(note_connection));
    struct Unwatch {
        ~Unwatch() {
            sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(note_connection));
            g_opened.clear();
        }
    } unwatch;
    {
        Items t{dir + "/Items.Tps"};
        OPEN(t.file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        STREAM(t.file);
        for (int i = 1; i <= 3000; ++i) t.add(i, "", i % 500 == 0 ? "other" : "same", 0, 0, std::to_string(i));
        FLUSH(t.file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        struct Case {
            int from;
            bool forward;
            ItemKey key;
            std::vector<int> expected;  // the records read after RESET to `from`
        };
        const Case cases[] = {
            {2800, true, NameKey, {2800, 2801, 2802}},
            {1200, false, NameKey, {1199, 1198, 1197}},
            {2997, true, NameRKey, {2997, 2998, 2999, 500}},  // from the end of the run into the next value
            {1501, true, NameRKey, {1501, 1502, 1503}},  // descending: "same" comes first
            {2001, false, NameKey, {1999, 1998}},            // past a record of another value
        };
        for (const auto& c : cases) {
            t.rec.RecordNo = c.from;
            GET(t.file, t.k(RecordNoKey));
            ASSERT_EQ(ERRORCODE(), 0);
            Position pos = POSITION(t.file);
            vm_steps();
            RESET(t.file, t.k(c.key), pos);
            std::vector<int> got;
            for (size_t i = 0; i < c.expected.size(); ++i) {
                c.forward ? NEXT(t.file) : PREVIOUS(t.file);
                ASSERT_EQ(ERRORCODE(), 0);
                got.push_back(t.rec.RecordNo);
            }
            EXPECT_EQ(got, c.expected) << c.from;
            // Read along the run's order these would be thousands of index entries.
            for (int i = 0; i < 40; ++i) c.forward ? NEXT(t.file) : PREVIOUS(t.file);
            EXPECT_LT(vm_steps(), 3000) << c.from << (c.forward ? " forward" : " back");
        }
        CLOSE(t.file);
    }
}

TEST(StorageKeysLookup, SetByKeyUsesTheCallingThreadsInstance) {
    std::string dir = test_dir();
    Items main{dir + "/Items.Tps"};
    OPEN(main.file);
    main.add(1, "A", "a", 0, 0, "1");
    main.add(2, "B", "b", 0, 0, "2");
    std::thread other([&] {
        ItemRecord rec;
        File mine(main.decl, &rec);
        OPEN(mine);
        SET(Key{&main.decl, CodeKey});
        PREVIOUS(mine);
        EXPECT_EQ(rec.RecordNo, 2);
        CLOSE(mine);
    });
    other.join();
    SET(Key{&main.decl, CodeKey});
    NEXT(main.file);
    EXPECT_EQ(main.rec.RecordNo, 1);
}

}  // namespace

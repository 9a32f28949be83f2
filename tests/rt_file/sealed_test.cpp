// Protected fields: sealed at rest, plain in the buffer, found by key through a keyed hash, never
// overwritten with blank nor stored in the clear when this station cannot open or seal them, and
// files of the earlier layout upgraded so that the standard tool can check them.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "tests/rt_file/fixture.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

using Text = std::optional<std::string>;

// A stand-in for the credentials layer: "sealing" reverses the text under a named key. The key
// can be taken away or changed, as on a station without the key file or with another one.
std::string g_key = "k1";

std::string fold(std::string_view p) {
    std::string s(p);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

Text fake_seal(std::string_view p) {
    if (g_key.empty()) return std::nullopt;
    return "~" + g_key + "~" + std::string(p.rbegin(), p.rend());
}

Text fake_open(std::string_view s) {
    if (s.empty() || s[0] != '~') return std::string(s);  // stored before sealing
    std::string prefix = "~" + g_key + "~";
    if (g_key.empty() || s.substr(0, prefix.size()) != prefix) return std::nullopt;
    s.remove_prefix(prefix.size());
    return std::string(s.rbegin(), s.rend());
}

Text fake_index(std::string_view p) {
    if (g_key.empty()) return std::nullopt;
    std::string f = fold(p);
    return "h" + g_key + ":" + std::string(f.rbegin(), f.rend());
}

class StorageSealed : public ::testing::Test {
protected:
    void SetUp() override {
        g_key = "k1";
        set_codec({fake_seal, fake_open, fake_index});
        dir_ = test_dir();
        path_ = dir_ + "/Items.Tps";
    }
    void TearDown() override { set_codec({}); }
    void add(Items& t, int no, const std::string& card, const std::string& name = {}) {
        t.rec = ItemRecord{};
        t.rec.RecordNo = no;
        t.rec.Tag = std::to_string(no);
        t.rec.Name = name;
        t.rec.Card = card;
        ADD(t.file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR() << " " << rt::FILEERROR();
    }
    std::string stored(int rt_id, const std::string& column = "Card") {
        return raw_text(path_, "SELECT \"" + column + "\" FROM ITEMS WHERE rt_id=" + std::to_string(rt_id));
    }
    std::string dir_, path_;
};

TEST_F(StorageSealed, StoredSealedReadPlainAndFoundByTheHashKey) {
    Items t{path_};
    OPEN(t.file);
    add(t, 1, "4111 2222");
    add(t, 2, "1234 9999");
    add(t, 3, "5555 0000");
    add(t, 4, "4111 2222");  // the same card again: its rows stay together in the key
    EXPECT_EQ(stored(1), "~k1~2222 1114");
    EXPECT_EQ(stored(1, "rt_h_Card"), "hk1:2222 1114");
    EXPECT_EQ(raw_text(path_, "SELECT count(*) FROM ITEMS WHERE Card LIKE '%4111%' OR rt_h_Card LIKE '%4111%'"), "0");

    // Any case of the plain value finds its first record.
    t.rec = ItemRecord{};
    t.rec.Card = "5555 0000";
    GET(t.file, t.k(CardKey));
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(t.rec.RecordNo, 3);
    EXPECT_EQ(t.rec.Card, "5555 0000");
    t.rec.Card = "4111 2222";
    GET(t.file, t.k(CardKey));
    EXPECT_EQ(t.rec.RecordNo, 1);
    t.rec.Card = "0000";
    GET(t.file, t.k(CardKey));
    EXPECT_EQ(ERRORCODE(), 35);

    // A walk from a card's value reads that card's records first, one after the other.
    t.rec = ItemRecord{};
    t.rec.Card = "4111 2222";
    SET(t.file, t.k(CardKey), t.k(CardKey));
    std::vector<int> got;
    for (int i = 0; i < 2; ++i) {
        NEXT(t.file);
        got.push_back(t.rec.RecordNo);
    }
    EXPECT_EQ(got, (std::vector<int>{1, 4}));
    EXPECT_EQ(t.walk(CardKey, true).size(), 4u);

    // A save keeps the hash in step with the new value; blanking the value blanks both.
    t.rec.RecordNo = 2;
    GET(t.file, t.k(RecordNoKey));
    t.rec.Card = "7777";
    PUT(t.file);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(stored(2, "rt_h_Card"), "hk1:7777");
    t.rec.Card = "";
    PUT(t.file);
    EXPECT_EQ(stored(2), "");
    EXPECT_EQ(stored(2, "rt_h_Card"), "");
    EXPECT_EQ(RECORDS(t.k(CardKey)), 3);  // an OPT key leaves the blank one out

    CLOSE(t.file);
    EXPECT_EQ(raw_text(path_, "PRAGMA integrity_check"), "ok");
    std::string tool = tool_integrity(path_);
    if (!tool.empty()) {
        EXPECT_EQ(tool, "ok");
    }
}

// A station without the key, or with another one, reads such values blank, and saving the
// record leaves them as stored; a value it would have to seal fails the write with 5.
TEST_F(StorageSealed, AValueThatCannotBeOpenedOrSealedIsNeverLostNorStoredInTheClear) {
    {
        Items t{path_};
        OPEN(t.file);
        add(t, 1, "4111 2222", "first");
        add(t, 2, "1234 9999", "second");
    }
    const std::string card1 = stored(1), hash1 = stored(1, "rt_h_Card");
    struct Case {
        const char* key;
        bool walk;  // read through a key-order walk (read ahead) rather than GET
    } cases[] = {{"", false}, {"", true}, {"k2", false}, {"k2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("key '") + c.key + (c.walk ? "' walk" : "' get"));
        g_key = c.key;
        Items t{path_};
        OPEN(t.file);
        if (c.walk) {
            SET(t.file, t.k(RecordNoKey));
            NEXT(t.file);
        } else {
            t.rec.RecordNo = 1;
            GET(t.file, t.k(RecordNoKey));
        }
        ASSERT_EQ(ERRORCODE(), 0);
        ASSERT_EQ(t.rec.RecordNo, 1);
        EXPECT_EQ(t.rec.Card, "");
        t.rec.Name = std::string("saved with ") + c.key;
        PUT(t.file);
        EXPECT_EQ(ERRORCODE(), 0) << rt::FILEERROR();
        EXPECT_EQ(stored(1), card1);
        EXPECT_EQ(stored(1, "rt_h_Card"), hash1);
        EXPECT_EQ(stored(1, "Name"), t.rec.Name);

        t.rec.Card = "9999 0000";
        PUT(t.file);
        if (g_key.empty()) {
            EXPECT_EQ(ERRORCODE(), 5);
            EXPECT_EQ(rt::FILEERROR(), "no key to seal payment details");
            EXPECT_EQ(stored(1), card1);
            // ADD likewise: nothing is stored.
            int64_t before = RECORDS(t.file);
            t.rec = ItemRecord{};
            t.rec.RecordNo = 9;
            t.rec.Tag = "9";
            t.rec.Card = "5555";
            ADD(t.file);
            EXPECT_EQ(ERRORCODE(), 5);
            EXPECT_EQ(RECORDS(t.file), before);
            // A record without a protected value is saved as ever.
            t.rec.Card = "";
            ADD(t.file);
            EXPECT_EQ(ERRORCODE(), 0);
            DELETE(t.file);
        } else {
            // Another key seals: the new value replaces the one this station could not read.
            EXPECT_EQ(ERRORCODE(), 0);
            EXPECT_EQ(stored(1), "~k2~0000 9999");
            // Put back as it was for the next case.
            sqlite3* db = nullptr;
            sqlite3_open(path_.c_str(), &db);
            std::string sql = "UPDATE ITEMS SET Card='" + card1 + "', rt_h_Card='" + hash1 + "' WHERE rt_id=1";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
}

// Files of the earlier layout declared the sealed column with a collation of the program's own,
// so the standard tool could not check them. A write open rebuilds the table without it, fills
// the hash column from the values it can open and keeps every record.
TEST_F(StorageSealed, AFileWithTheFormerSealedCollationIsUpgradedInPlace) {
    {
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        sqlite3_create_collation(db, "RT_SEALED", SQLITE_UTF8, nullptr,
                                 [](void*, int n1, const void* a, int n2, const void* b) {
                                     int c = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
                                     return c ? c : n1 - n2;
                                 });
        const char* sql =
            "CREATE TABLE \"ITEMS\"(rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1,"
            "\"RecordNo\" INTEGER NOT NULL DEFAULT 0,\"Code\" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,"
            "\"Name\" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,\"Qty\" REAL NOT NULL DEFAULT 0,"
            "\"Flag\" INTEGER NOT NULL DEFAULT 0,\"Doc\" INTEGER NOT NULL DEFAULT 0,\"Line\" INTEGER NOT NULL DEFAULT 0,"
            "\"Tag\" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,\"Card\" TEXT NOT NULL DEFAULT '' COLLATE RT_SEALED);"
            "CREATE INDEX \"ITM:Card_Key\" ON \"ITEMS\"(\"Card\") WHERE NOT (\"Card\"='');"
            "INSERT INTO ITEMS(rt_id,rt_ver,RecordNo,Tag,Name,Card) VALUES"
            "(1,3,1,'1','sealed','~k1~2222 1114'),(2,1,2,'2','plain before sealing','1234 9999'),"
            "(3,1,3,'3','blank',''),(4,1,4,'4','another key','~k9~0000 5555');"
            "PRAGMA user_version=3;";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    EXPECT_NE(raw_text(path_, "PRAGMA integrity_check"), "ok");  // no standard tool can check it

    Items t{path_};
    OPEN(t.file);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR() << " " << rt::FILEERROR();
    EXPECT_EQ(raw_text(path_, "SELECT instr(sql, 'RT_SEALED') FROM sqlite_master WHERE name='ITEMS'"), "0");
    EXPECT_EQ(raw_text(path_, "PRAGMA integrity_check"), "ok");
    std::string tool = tool_integrity(path_);
    if (!tool.empty()) {
        EXPECT_EQ(tool, "ok");
    }
    EXPECT_EQ(raw_text(path_, "SELECT group_concat(rt_id || ':' || rt_ver || ':' || Name, '|') FROM ITEMS"),
              "1:3:sealed|2:1:plain before sealing|3:1:blank|4:1:another key");
    EXPECT_EQ(stored(1, "rt_h_Card"), "hk1:2222 1114");
    EXPECT_EQ(stored(2, "rt_h_Card"), "hk1:9999 4321");
    EXPECT_EQ(stored(4, "rt_h_Card"), "");  // cannot be opened here: no hash until it is written
    EXPECT_EQ(stored(4), "~k9~0000 5555");

    for (auto [card, no] : {std::pair{"4111 2222", 1}, {"1234 9999", 2}}) {
        t.rec = ItemRecord{};
        t.rec.Card = card;
        GET(t.file, t.k(CardKey));
        EXPECT_EQ(ERRORCODE(), 0) << card;
        EXPECT_EQ(t.rec.RecordNo, no);
    }
    EXPECT_EQ(t.walk(CardKey, true), (std::vector<int>{1, 2}));  // by hash; 4 joins when written
}

}  // namespace

// A station without the key walks a key over sealed values from each row's stored hash: every
// record once, in the order of the hashes, each marked as a value it could not open.
TEST_F(StorageSealed, AWalkOverASealedKeyWithoutTheKeyReadsEveryRecordOnce) {
    Items t{path_};
    OPEN(t.file);
    for (int no = 1; no <= 40; ++no) add(t, no, "4000 " + std::to_string(1000 + no % 13));
    add(t, 41, "");
    const std::vector<int> with_key = t.walk(CardKey, true);
    ASSERT_EQ(with_key.size(), 40u);
    EXPECT_FALSE(UNOPENED(t.file, "Card"));
    g_key.clear();
    std::vector<int> got;
    SET(t.file, t.k(CardKey));
    for (int guard = 0; guard < 200; ++guard) {
        NEXT(t.file);
        if (ERRORCODE()) break;
        got.push_back(t.rec.RecordNo);
        EXPECT_EQ(t.rec.Card, "");
        EXPECT_TRUE(UNOPENED(t.file, "Card"));
        EXPECT_FALSE(UNOPENED(t.file, "Name"));
    }
    EXPECT_EQ(got, with_key);
    CLOSE(t.file);
}

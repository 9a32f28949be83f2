/*
 * Describes one keyed items file and gives tests the means to fill it, walk it and inspect it.
 * item_decl builds the declaration, and Items ties it to one record buffer and one File; a test
 * opens that File before it calls add or walk. Both of those overwrite the shared buffer and
 * report through rt::ERRORCODE(). raw_text and tool_integrity look at the stored file without the
 * engine, while integrity asks the engine itself.
 */
#pragma once
// A small keyed file with every kind of key, and a folder of its own for each test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

#include <filesystem>
#include <string>

#include "platform/rt/error.h"
#include "platform/rt/file/file.h"

namespace fixture {

using namespace rt::file;

#define ITEM_FIELDS(F) \
    F(RecordNo, Long, 0)  \
    F(Code, String, 10)   \
    F(Name, String, 20)   \
    F(Qty, Real, 0)       \
    F(Flag, Byte, 0)      \
    F(Doc, Long, 0)       \
    F(Line, Long, 0)      \
    F(Tag, String, 5)     \
    F(Card, String, 24)
RT_RECORD(ItemRecord, ITEM_FIELDS)

enum ItemKey { RecordNoKey, CodeKey, NameKey, NameRKey, DocLineKey, DocNameRKey, ExactKey, TagKey, CardKey };

// The defaults give a key that leaves out blank records and ignores case; only dup must be chosen
// each time.
inline KeyDecl key(std::string label, std::vector<KeyComponent> comps, bool dup, bool opt = true, bool nocase = true) {
    KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(comps);
    k.dup = dup;
    k.opt = opt;
    k.nocase = nocase;
    return k;
}

inline FileDecl item_decl(const std::string& path, Driver driver = Driver::Native) {
    FileDecl d;
    d.label = "ITEMS";
    d.prefix = "ITM";
    d.path = path;
    d.kit_name = "Items";
    d.version = 3;
    d.driver = driver;
    bind_record<ItemRecord>(d);
    if (driver == Driver::Native) {
        // The order must match ItemKey, because k() passes the enumerator as the index: DocLineKey
        // is 4 and picks ITM:DocLine_Key. A true after a field name makes that component
        // descending.
        d.keys = {
            key("ITM:RecordNo_Key", {{"RecordNo"}}, false),
            key("ITM:Code_Key", {{"Code"}}, false),
            key("ITM:Name_Key", {{"Name"}}, true),
            key("ITM:NameR_Key", {{"Name", true}}, true),
            key("ITM:DocLine_Key", {{"Doc"}, {"Line"}}, false),
            key("ITM:DocNameR_Key", {{"Doc"}, {"Name", true}}, true),
            key("ITM:Exact_Key", {{"Code"}}, true, true, false),
            key("ITM:Tag_Key", {{"Tag"}}, false, false),
            key("ITM:Card_Key", {{"ITM:Card"}}, true),
        };
        d.keys[0].primary = true;
        d.keys[0].auto_component = 1;
        d.protected_fields = {"Card"};
    }
    return d;
}

// A folder named after the running test, emptied first.
inline std::string test_dir() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string("work_") + info->test_suite_name() + "_" + info->name();
    // Parameterized tests have slashes in their names, which would otherwise create nested
    // folders: A/B and C/0 give work_A_B_C_0.
    for (char& c : dir)
        if (c == '/') c = '_';
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// An instance of the items file with its own buffer.
struct Items {
    // Declared before file, which is constructed from it. Keys from k() point here too, so they
    // must not outlive this object.
    FileDecl decl;
    ItemRecord rec;
    File file;
    explicit Items(const std::string& path, Driver driver = Driver::Native)
        : decl(item_decl(path, driver)), file(decl, &rec) {}
    Key k(ItemKey i) const { return Key{&decl, i}; }
    // Tag_Key is unique and holds blanks, so a second add without a tag fails with 40. The
    // assertion ends only this function, not the calling test.
    void add(int no, std::string code, std::string name, int doc = 0, int line = 0, std::string tag = {}) {
        rec = ItemRecord{};
        rec.RecordNo = no;
        rec.Code = std::move(code);
        rec.Name = std::move(name);
        rec.Doc = doc;
        rec.Line = line;
        rec.Tag = std::move(tag);
        ADD(file);
        ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR() << " " << rt::FILEERROR();
    }
    // Record numbers in the order a walk meets them.
    std::vector<int> walk(ItemKey key, bool forward) {
        std::vector<int> out;
        // With no value given, NEXT then starts at the first record and PREVIOUS at the last.
        SET(file, k(key));
        for (;;) {
            forward ? NEXT(file) : PREVIOUS(file);
            if (rt::ERRORCODE()) break;
            out.push_back(rec.RecordNo);
        }
        // 33 means the walk ran off the end, in either direction; another code means it broke off
        // early.
        EXPECT_EQ(rt::ERRORCODE(), 33);
        return out;
    }
};

// The first column of the first row of sql, through a plain connection of its own (no
// collation or function of the engine's).
inline std::string raw_text(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    std::string out;
    // A null value, or a query without rows, gives an empty string; SQL that fails to prepare
    // gives SQLite's message instead.
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0)) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else if (!s) out = sqlite3_errmsg(db);
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// What the standard sqlite3 tool says of the file's integrity ("" when the tool is missing).
inline std::string tool_integrity(const std::string& path) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) return {};
    // Error output is merged in, so a complaint from the tool is returned as text too.
    std::string cmd = "sqlite3 -readonly '" + path + "' 'PRAGMA integrity_check' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Uses an instance of its own, leaving the caller's buffer and position alone; a sound file gives
// "ok".
inline std::string integrity(const std::string& path) {
    Items t{path};
    OPEN(t.file);
    return integrity_check(t.file);
}

}  // namespace fixture

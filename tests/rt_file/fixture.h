#pragma once
// A small keyed file with every kind of key, and a folder of its own for each test.
#include <gtest/gtest.h>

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
    for (char& c : dir)
        if (c == '/') c = '_';
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// An instance of the items file with its own buffer.
struct Items {
    FileDecl decl;
    ItemRecord rec;
    File file;
    explicit Items(const std::string& path, Driver driver = Driver::Native)
        : decl(item_decl(path, driver)), file(decl, &rec) {}
    Key k(ItemKey i) const { return Key{&decl, i}; }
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
        SET(file, k(key));
        for (;;) {
            forward ? NEXT(file) : PREVIOUS(file);
            if (rt::ERRORCODE()) break;
            out.push_back(rec.RecordNo);
        }
        EXPECT_EQ(rt::ERRORCODE(), 33);
        return out;
    }
};

inline std::string integrity(const std::string& path) {
    Items t{path};
    OPEN(t.file);
    return integrity_check(t.file);
}

}  // namespace fixture

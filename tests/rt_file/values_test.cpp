// Values, names, text drivers, upgrades.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "tests/rt_file/fixture.h"
#include "tests/support/fresh_process.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

// Binary mode matters because the text tests compare exact \r\n bytes. A path that cannot be
// opened yields an empty string instead of an error, so a missing file shows up as a mismatch in
// the caller's comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StorageValues, LongTextIsCutToItsWidthAndNamesMatchWithoutCase) {
    std::string dir = test_dir();
    {
        Items t{".\\" + dir + "\\Data\\Items.Tps"};  // the folder is made with the file
        OPEN(t.file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        t.rec.RecordNo = 1;
        t.rec.Code = "ABCDEFGHIJKLMNOP";        // width 10
        // The text is 24 characters but 28 bytes in UTF-8, since four letters take two bytes each.
        // A cut at 20 bytes would drop more than the expected "ount".
        t.rec.Name = "Ünïcödé characters count";  // width 20, in characters
        t.rec.Tag = "t";
        ADD(t.file);
        ASSERT_EQ(ERRORCODE(), 0);
        // The cut shows in the caller's own record buffer after ADD, not just in the stored row,
        // so code that goes on using the buffer sees the stored value.
        EXPECT_EQ(t.rec.Code, "ABCDEFGHIJ");
        EXPECT_EQ(t.rec.Name, "Ünïcödé characters c");
    }
    EXPECT_TRUE(std::filesystem::exists(dir + "/Data/Items.Tps"));
    // Neither the folder nor the file is spelled this way on disk. The path must resolve to the
    // existing Data/Items.Tps before OPEN, or a second, empty file would be made and RECORDS would
    // give 0.
    Items again{dir + "/DATA/items.TPS"};
    EXPECT_EQ(again.file.disk_path(), dir + "/Data/Items.Tps");
    OPEN(again.file);
    EXPECT_EQ(RECORDS(again.file), 1);
    again.rec.Code = "abcdefghijKLM";  // cut the same way for the lookup
    GET(again.file, again.k(CodeKey));
    EXPECT_EQ(ERRORCODE(), 0);
}

TEST(StorageValues, MissingFileWithoutCreateIsError2) {
    std::string dir = test_dir();
    Items t{dir + "/None.Tps"};
    t.decl.create = false;
    OPEN(t.file);
    EXPECT_EQ(ERRORCODE(), 2);
    EXPECT_EQ(rt::ERRORFILE(), dir + "/None.Tps");
    // A failed OPEN leaves the file closed, so the later access reports its own error, 37, instead
    // of repeating 2.
    GET(t.file, t.k(CodeKey));
    EXPECT_EQ(ERRORCODE(), 37);
}

// One list drives the struct, its column names and its widths. Its order is also the column order
// in the text files and the order of the values in the RowRecord{...} initialisers, so moving a
// field changes all of these together.
#define ROW_FIELDS(F) F(Name, String, 12) F(Count, Long, 0) F(Amount, Real, 0) F(Note, String, 30)
RT_RECORD(RowRecord, ROW_FIELDS)

FileDecl text_decl(const std::string& path, Driver driver, bool header) {
    FileDecl d;
    d.label = "MERGE";
    d.path = path;
    d.driver = driver;
    d.header_line = header;
    bind_record<RowRecord>(d);
    return d;
}

TEST(StorageText, CommaDelimitedRoundTripWithQuotesCommasAndLineBreaks) {
    std::string dir = test_dir();
    FileDecl d = text_decl(".\\" + dir + "\\letters\\Merge.Txt", Driver::Basic, true);
    RowRecord r;
    File f(d, &r);
    OPEN(f, mode::ReadWrite | mode::DenyAll);
    ASSERT_EQ(ERRORCODE(), 0);
    std::vector<RowRecord> rows = {
        {"Smith, John", 3, 12.5, "said \"hi\""},
        {"O'Neil", -7, 0.1, "two\nlines"},
        {"", 0, 0, ""},
    };
    for (auto& row : rows) {
        r = row;
        ADD(f);
        ASSERT_EQ(ERRORCODE(), 0);
    }
    // Strings are quoted even when empty, numbers are bare, and a quote inside a string is
    // doubled. The line break inside the second note stays a lone \n, while records end in \r\n,
    // so a reader must follow the quotes to find a record's end.
    EXPECT_EQ(slurp(dir + "/letters/Merge.Txt"),
              "Name,Count,Amount,Note\r\n\"Smith, John\",3,12.5,\"said \"\"hi\"\"\"\r\n"
              "\"O'Neil\",-7,0.1,\"two\nlines\"\r\n\"\",0,0,\"\"\r\n");
    EXPECT_EQ(RECORDS(f), 3);
    SET(f);
    for (auto& row : rows) {
        NEXT(f);
        ASSERT_EQ(ERRORCODE(), 0);
        EXPECT_EQ(r, row);
    }
    NEXT(f);
    EXPECT_EQ(ERRORCODE(), 33);
    EMPTY(f);
    EXPECT_EQ(RECORDS(f), 0);
    EXPECT_EQ(slurp(dir + "/letters/Merge.Txt"), "Name,Count,Amount,Note\r\n");
    PUT(f);
    EXPECT_EQ(ERRORCODE(), 80);
}

TEST(StorageText, ForeignInputIsCutAndNonNumbersReadAsZero) {
    std::string dir = test_dir();
    {
        std::ofstream out(dir + "/in.csv", std::ios::binary);
        // The name keeps its first 12 characters, "A name longe". A number must be numeric as a
        // whole: 7.25x gives 0, not 7.25. Blanks around a quoted value are dropped, 1e3 gives
        // 1000, and both kinds of line end are accepted.
        out << "A name longer than twelve,abc,7.25x,plain note\n"
            << "  \"quoted\" ,42,1e3\r\n"
            << "Short\n";
    }
    FileDecl d = text_decl(dir + "/in.csv", Driver::Basic, false);
    d.create = false;
    RowRecord r;
    File f(d, &r);
    OPEN(f, mode::ReadOnly | mode::DenyNone);
    ASSERT_EQ(ERRORCODE(), 0);
    NEXT(f);
    EXPECT_EQ(r, (RowRecord{"A name longe", 0, 0, "plain note"}));
    NEXT(f);
    EXPECT_EQ(r, (RowRecord{"quoted", 42, 1000, ""}));
    Position third = 0;
    NEXT(f);
    third = POSITION(f);
    EXPECT_EQ(r.Name, "Short");
    // Clearing the buffer first proves that GET by position really reads the row again and does
    // not just leave the old name standing.
    r = RowRecord{};
    GET(f, third);
    EXPECT_EQ(r.Name, "Short");
    ADD(f);
    EXPECT_EQ(ERRORCODE(), 5);
}

TEST(StorageText, AsciiLinesHoldTheTextFieldsAtTheirWidths) {
    std::string dir = test_dir();
    FileDecl d = text_decl(dir + "/out.txt", Driver::Ascii, false);
    RowRecord r;
    File f(d, &r);
    OPEN(f);
    r = {"left", 1, 2, "note"};
    ADD(f);
    r = {"a\"b,c", 0, 0, ""};
    ADD(f);
    // "left" is padded to its width of 12 so that Note starts at a fixed column. Blanks at the
    // line's end are dropped, quotes and commas stay as they are, and Count and Amount are not
    // written, which is why they read back as 0.
    EXPECT_EQ(slurp(dir + "/out.txt"), "left        note\r\na\"b,c\r\n");
    SET(f);
    NEXT(f);
    EXPECT_EQ(r, (RowRecord{"left", 0, 0, "note"}));
    NEXT(f);
    EXPECT_EQ(r.Name, "a\"b,c");
}

// The same file as written by an older version: no Card field, Tag was called "Label".
#define OLD_FIELDS(F) F(RecordNo, Long, 0) F(Code, String, 10) F(Label, String, 5)
RT_RECORD(OldRecord, OLD_FIELDS)

void make_old_file(const std::string& path) {
    FileDecl old;
    old.label = "ITEMS";
    old.path = path;
    old.version = 1;
    bind_record<OldRecord>(old);
    // The old file has this single key, so any other key of the current declaration has to be
    // built by the upgrade.
    old.keys = {key("ITM:Code_Key", {{"Code"}}, false)};
    OldRecord r;
    File f(old, &r);
    OPEN(f);
    r = {7, "OLD", "lbl"};
    ADD(f);
    ASSERT_EQ(ERRORCODE(), 0);
}

TEST(StorageUpgrade, OlderFileGetsNewColumnsRenamedDataAndTheHook) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    make_old_file(path);
    int seen = -1;
    // The hook runs inside OPEN on a file that already has the new layout, which is why it may
    // treat the record as an ItemRecord and fill Name. It captures a local by reference, so it
    // must be removed before the test ends.
    set_upgrade_hook([&](File& f, int version) {
        seen = version;
        SET(f);
        NEXT(f);
        static_cast<ItemRecord*>(f.record())->Name = "by hook";
        PUT(f);
        return ERRORCODE() == 0;
    });
    Items t{path};
    t.decl.renamed = {{"Tag", "ITM:Label"}};
    OPEN(t.file);
    set_upgrade_hook({});
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR() << rt::FILEERROR();
    EXPECT_EQ(seen, 1);
    t.rec.Code = "old";
    GET(t.file, t.k(CodeKey));
    EXPECT_EQ(t.rec.RecordNo, 7);
    EXPECT_EQ(t.rec.Tag, "lbl");
    EXPECT_EQ(t.rec.Name, "by hook");
    EXPECT_EQ(t.walk(TagKey, true), std::vector<int>{7});  // new keys built
    EXPECT_EQ(raw_text(path, "PRAGMA user_version"), "3");
}

TEST(StorageUpgrade, StationsOpeningAnOldFileTogetherUpgradeItOnce) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    make_old_file(path);
    std::vector<pid_t> pids;
    // All four children are started before the first wait, so their upgrades can overlap. Each
    // leaves through _exit with its error code as status, which skips the test framework's own
    // exit work in the copied process.
    for (int i = 0; i < 4; ++i) {
        std::string why;
        pid_t pid = fresh_process::fork_alone(why);
        ASSERT_GE(pid, 0) << why;
        if (pid == 0) {
            Items t{path};
            OPEN(t.file);
            _exit(ERRORCODE());
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(integrity(path), "ok");
}

TEST(StorageUpgrade, AKeyTheRecordsCannotHoldIsReportedAndBuildNamesIt) {
    std::string dir = test_dir();
    std::string path = dir + "/Items.Tps";
    {
        Items dup{path};
        dup.decl.keys[CodeKey].dup = true;  // an older declaration let codes repeat
        OPEN(dup.file);
        dup.add(1, "SAME", "a", 0, 0, "1");
        dup.add(2, "same", "b", 0, 0, "2");
    }
    // "SAME" and "same" are equal without case, so the unique key cannot be built. OPEN answers 46
    // and leaves the file closed; BUILD on the closed file answers 40 and names the key.
    Items t{path};
    OPEN(t.file);
    EXPECT_EQ(ERRORCODE(), 46);
    EXPECT_FALSE(t.file.is_open());
    BUILD(t.file);
    EXPECT_EQ(ERRORCODE(), 40);
    EXPECT_EQ(t.file.duplicate_key_label(), "ITM:Code_Key");
    // The older declaration still reads the file, and once the codes differ the keys build.
    {
        Items dup{path};
        dup.decl.keys[CodeKey].dup = true;
        OPEN(dup.file);
        ASSERT_EQ(ERRORCODE(), 0);
        dup.rec.RecordNo = 2;
        GET(dup.file, dup.k(RecordNoKey));
        dup.rec.Code = "OTHER";
        PUT(dup.file);
        ASSERT_EQ(ERRORCODE(), 0);
    }
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(ERRORCODE(), 46);  // read-only: cannot mend the keys itself
    BUILD(t.file);
    EXPECT_EQ(ERRORCODE(), 0);
    OPEN(t.file, mode::ReadOnly | mode::DenyNone);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(t.walk(CodeKey, true), (std::vector<int>{2, 1}));
}

TEST(StorageMaintenance, PackAndBuildKeepRecordsAndPositions) {
    std::string dir = test_dir();
    Items t{dir + "/Items.Tps"};
    OPEN(t.file);
    for (int i = 1; i <= 20; ++i) t.add(i, "C" + std::to_string(i), "n", 0, 0, std::to_string(i));
    t.rec.RecordNo = 20;
    GET(t.file, t.k(RecordNoKey));
    Position pos = POSITION(t.file);
    for (int i = 1; i <= 10; ++i) {
        t.rec.RecordNo = i;
        GET(t.file, t.k(RecordNoKey));
        DELETE(t.file);
    }
    BUILD(t.file);
    EXPECT_EQ(ERRORCODE(), 0);
    CLOSE(t.file);
    // PACK runs on the closed file, whereas BUILD above ran on the open one. The position taken
    // before both must still find record 20 afterwards.
    PACK(t.file);
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();
    OPEN(t.file);
    EXPECT_EQ(RECORDS(t.file), 10);
    GET(t.file, pos);
    EXPECT_EQ(t.rec.RecordNo, 20);
    EXPECT_EQ(SEND(t.file, "Recover=10"), "10");
}

}  // namespace

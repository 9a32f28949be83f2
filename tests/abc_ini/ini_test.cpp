/*
 * Exercises the settings store against real files in a folder chosen through an environment
 * variable. Most tests write through one object and read through another, so that values have to
 * pass through the disk and not just memory. The rest cover hand-written input, file naming,
 * several writers at once, failed writes and lists of values. The variable must be set before an
 * object is initialised, which the fixture does ahead of each test body.
 */
#include "platform/abc/ini/ini.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test keeps its settings in a folder of its own (tests run in parallel processes).
class Settings : public ::testing::Test {
protected:
    // The folder is removed but not created here: the first successful Update has to create it,
    // and tests that write a file by hand create it themselves.
    void SetUp() override {
        dir_ = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        setenv("APP_CONFIG_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A registry-style name still ends up in a file: the backslash becomes an underscore and .ini
    // is appended, as ValueSurvivesARestart checks.
    static void open_registry(abc::INIClass& ini) { ini.Init("Software\\VazezivOzuzuduz", abc::INIClass::NVD_Registry, 0); }
    fs::path dir_;
};

TEST_F(Settings, ValueSurvivesARestart) {
    {
        abc::INIClass ini;
        open_registry(ini);
        EXPECT_EQ(ini.FileName(), (dir_ / "Software_VazezivOzuzuduz.ini").string());
        ASSERT_TRUE(ini.Update("Quorvix", "CusTabChoice", "3"));
        ini.Kill();
    }
    abc::INIClass again;
    open_registry(again);
    // This object never saw the Update, so the value can only come from the file.
    EXPECT_EQ(again.Fetch("Quorvix", "CusTabChoice"), "3");
    EXPECT_EQ(again.FetchNumber("quorvix", "custabchoice"), 3);  // names without regard to case
}

TEST_F(Settings, SectionsMissingEntriesAndDefaults) {
    abc::INIClass ini;
    open_registry(ini);
    EXPECT_EQ(ini.Fetch("Quorvix", "Nothing"), "");  // before the file exists
    ASSERT_TRUE(ini.Update("Quorvix", "InvoiceTabChoice", 4));
    ASSERT_TRUE(ini.Update("Other", "InvoiceTabChoice", "7"));
    ASSERT_TRUE(ini.Update("Quorvix", "InvoiceTabChoice", 5));  // replaces, not adds
    EXPECT_EQ(ini.Fetch("Quorvix", "InvoiceTabChoice"), "5");
    EXPECT_EQ(ini.Fetch("Other", "InvoiceTabChoice"), "7");
    EXPECT_EQ(ini.Fetch("Quorvix", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.FetchNumber("Quorvix", "Missing"), 0);
    EXPECT_EQ(ini.FetchNumber("Quorvix", "Missing", 2), 2);
    // TryFetch tells an absent entry from a stored one, which Fetch with its default cannot always
    // do.
    EXPECT_FALSE(ini.TryFetch("Nowhere", "InvoiceTabChoice").has_value());
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Quorvix", "Other"}));
    // The lookup ignores case, but the names returned keep the spelling they were written with.
    EXPECT_EQ(ini.Entries("QUORVIX"), (std::vector<std::string>{"InvoiceTabChoice"}));
    ASSERT_TRUE(ini.DeleteEntry("Quorvix", "InvoiceTabChoice"));
    EXPECT_FALSE(ini.TryFetch("Quorvix", "InvoiceTabChoice").has_value());
    ASSERT_TRUE(ini.DeleteSection("other"));
    // Quorvix lost its only entry through DeleteEntry and Other was deleted outright, so a section
    // without entries must not be listed either.
    EXPECT_TRUE(ini.Sections().empty());
}

TEST_F(Settings, AwkwardTextIsKeptExactly) {
    // Each value holds something the file format could misread: equals signs, outer blanks, a line
    // break, a backslash or a bracket at the start of a line.
    const std::string values[] = {"a = b == c  ", "  leading", "line1\nline2", "back\\slash", "[not a section]", ""};
    abc::INIClass ini;
    open_registry(ini);
    int n = 0;
    for (const auto& v : values) ASSERT_TRUE(ini.Update("S", "E" + std::to_string(n++), v));
    ASSERT_TRUE(ini.Update("S", "key=with=equals", "x"));
    ASSERT_TRUE(ini.Update("Odd]section[", "k", "y"));
    ASSERT_TRUE(ini.Update("Ends\\", "k", "z"));
    abc::INIClass again;
    open_registry(again);
    // Restarts the numbering so that the names E0, E1 and so on pair up with the same values as in
    // the writing loop.
    n = 0;
    for (const auto& v : values) EXPECT_EQ(again.Fetch("S", "E" + std::to_string(n++), "missing"), v);
    EXPECT_EQ(again.Fetch("S", "key=with=equals"), "x");
    EXPECT_EQ(again.Fetch("Odd]section[", "k"), "y");
    EXPECT_EQ(again.Fetch("Ends\\", "k"), "z");
}

TEST_F(Settings, ReadsAHandWrittenFile) {
    fs::create_directories(dir_);
    // Mixes Windows line ends, a comment, indented names, blanks around the equals sign, a line
    // without one and an empty section. None of these may hide the valid entry.
    std::ofstream(dir_ / "qvx.ini") << "; comment\r\n[Quorvix]\r\n  CusTabChoice = 2\r\nbroken line\r\n\r\n[Empty]\r\n";
    abc::INIClass ini;
    ini.Init(".\\qvx.ini");
    EXPECT_EQ(ini.FileName(), (dir_ / "qvx.ini").string());
    EXPECT_EQ(ini.FetchNumber("Quorvix", "CusTabChoice"), 2);
}

TEST_F(Settings, NamesNeverLeaveTheFolder) {
    EXPECT_EQ(abc::INIClass::safe_file_name("Software\\VazezivOzuzuduz"), "Software_VazezivOzuzuduz");
    // Leading dots and separators are dropped and inner separators become underscores. A name with
    // nothing left, such as "..", falls back to "settings".
    EXPECT_EQ(abc::INIClass::safe_file_name("../../etc/passwd"), "etc_passwd");
    EXPECT_EQ(abc::INIClass::safe_file_name(".."), "settings");
    abc::INIClass ini;
    ini.Init("../../escape.ini");
    EXPECT_EQ(fs::path(ini.FileName()).parent_path(), dir_);
}

// A second object stands for another process sharing the file.
TEST_F(Settings, ChangesOfAnotherWriterAreSeenAndKept) {
    abc::INIClass a, b;
    open_registry(a);
    open_registry(b);
    ASSERT_TRUE(a.Update("Quorvix", "One", "1"));
    // b was initialised before this write, so it has to notice that the file changed since then.
    EXPECT_EQ(b.Fetch("Quorvix", "One"), "1");
    ASSERT_TRUE(b.Update("Quorvix", "Two", "2"));  // b re-reads before writing: "One" stays
    ASSERT_TRUE(a.Update("Quorvix", "One", "11"));
    EXPECT_EQ(a.Fetch("Quorvix", "Two"), "2");
    EXPECT_EQ(b.Fetch("Quorvix", "One"), "11");
    // Quick rewrites of the same size within one tick of the file clock are still seen.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(a.Update("Quorvix", "Digit", std::to_string(i)));
        EXPECT_EQ(b.Fetch("Quorvix", "Digit"), std::to_string(i));
    }
}

TEST_F(Settings, ConcurrentWritersLoseNothing) {
    abc::INIClass a, b;
    open_registry(a);
    open_registry(b);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Odd threads use a and even ones b, so three threads share each object while the two
            // objects compete for the file. This tests both the locking inside an object and the
            // locking between objects.
            abc::INIClass& ini = t % 2 ? a : b;
            for (int i = 0; i < 20; ++i) ini.Update("Quorvix", "T" + std::to_string(t) + "_" + std::to_string(i), double(i));
        });
    }
    for (auto& th : threads) th.join();
    abc::INIClass check;
    open_registry(check);
    // The 6 threads write 20 distinct names each, so anything below 120 means that one writer
    // overwrote another's entry.
    EXPECT_EQ(check.Entries("Quorvix").size(), 6u * 20u);
    EXPECT_EQ(check.FetchNumber("Quorvix", "T5_19"), 19);
}

TEST_F(Settings, FailedWriteLeavesTheFileAsItWas) {
    abc::INIClass ini;
    open_registry(ini);
    ASSERT_TRUE(ini.Update("Quorvix", "CusTabChoice", "3"));
    // A file size limit makes the write fail whoever runs the test (root included).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process. Ignoring it makes the oversized write return an
    // error that Update can report.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool stored = ini.Update("Quorvix", "Long", std::string(500, 'x'));
    // Restored before any check, because the limit applies to the whole process and would also hit
    // test output sent to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(stored);
    abc::INIClass again;
    open_registry(again);
    EXPECT_EQ(again.Fetch("Quorvix", "CusTabChoice"), "3");
    EXPECT_FALSE(again.TryFetch("Quorvix", "Long").has_value());
    // The object that failed must not keep the rejected value in memory either, or it would
    // disagree with the file.
    EXPECT_FALSE(ini.TryFetch("Quorvix", "Long").has_value());
    for (const auto& f : fs::directory_iterator(dir_))  // no temporary file left behind
        EXPECT_EQ(f.path().string().find(".tmp."), std::string::npos) << f.path();
}

TEST_F(Settings, UnusableFolderReportsFailure) {
    fs::create_directories(dir_.parent_path());
    // A regular file occupies the folder's path, so the folder cannot be created, whatever rights
    // the user has.
    std::ofstream(dir_.string()) << "a file where the folder should be";
    abc::INIClass ini;
    open_registry(ini);
    EXPECT_FALSE(ini.Update("Quorvix", "CusTabChoice", "3"));
    EXPECT_EQ(ini.Fetch("Quorvix", "CusTabChoice"), "");
    fs::remove(dir_);
}

TEST_F(Settings, ListsShrinkCleanly) {
    abc::INIClass ini;
    open_registry(ini);
    ASSERT_TRUE(ini.UpdateQ("App_Proc_QUERIES", "ENTRY", {"first", "second,[x]", "third"}));
    EXPECT_EQ(ini.FetchQ("App_Proc_QUERIES", "ENTRY"), (std::vector<std::string>{"first", "second,[x]", "third"}));
    // Going from three items to one must also remove the leftovers: the stored count becomes 1 and
    // ENTRY_2 disappears.
    ASSERT_TRUE(ini.UpdateQ("App_Proc_QUERIES", "ENTRY", {"only"}));
    EXPECT_EQ(ini.FetchQ("app_proc_queries", "entry"), (std::vector<std::string>{"only"}));
    EXPECT_EQ(ini.Fetch("App_Proc_QUERIES", "Entries"), "1");
    EXPECT_FALSE(ini.TryFetch("App_Proc_QUERIES", "ENTRY_2").has_value());
    EXPECT_TRUE(ini.FetchQ("Nothing", "ENTRY").empty());
}

TEST_F(Settings, UnusedObjectStoresNothing) {
    abc::INIClass ini;
    // Without Init there is no file to write to, so Update has to return false instead of picking
    // a default place.
    EXPECT_FALSE(ini.Update("Quorvix", "X", "1"));
    EXPECT_EQ(ini.Fetch("Quorvix", "X"), "");
    EXPECT_EQ(ini.FileName(), "");
}

}  // namespace

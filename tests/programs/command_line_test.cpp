// What the programs do with their command line: --help prints help and touches nothing; an
// argument they do not know stops them; convert says what it will rewrite and changes nothing
// without a Yes (typed, or --yes for scripts).
#include <sqlite3.h>

#include "platform/access/access.h"
#include "tests/programs/support.h"

namespace programs_test {
namespace {

using CommandLine = Folder;

// Every file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
        const std::string name = e.path().lexically_relative(root).string();
        if (!e.is_regular_file() || name == "run.txt" || name == "typed.txt") continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

TEST_F(CommandLine, HelpAndUnknownArgumentsTouchNothing) {
    // In an empty working folder, then in one with data files.
    for (bool with_data : {false, true}) {
        SCOPED_TRACE(with_data ? "a data folder" : "an empty folder");
        if (with_data) {
            ASSERT_EQ(run("open").code, 0);
        }
        const auto before = snapshot(dir);
        struct Case {
            const char* program;
            const char* args;
            int code;
            const char* says;
        };
        for (const Case& c : {Case{"open", "--help", 0, "Usage: open"}, Case{"open", "-h", 0, "Usage: open"},
                              Case{"convert", "--help", 0, "Usage: convert"},
                              Case{"convert", "--yes --help", 0, "Usage: convert"},
                              Case{"open", "--force", 2, "Unknown argument: --force"},
                              Case{"convert", "--yes now", 2, "Unknown argument: now"}}) {
            Run r = run(c.program, c.args);
            EXPECT_EQ(r.code, c.code) << c.program << " " << c.args << "\n" << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << c.program << " " << c.args << "\n" << r.out;
            EXPECT_EQ(snapshot(dir), before) << c.program << " " << c.args;
        }
    }
}

// convert lists the data files it rewrites and asks; anything but a Yes changes nothing.
TEST_F(CommandLine, ConvertAsksBeforeItRewritesAnything) {
    ASSERT_EQ(run("open").code, 0);
    const auto before = snapshot(dir);
    for (const char* typed : {"", "\n", "n\n", "no\n", "later\n", "yess\n"}) {
        Run r = run("convert", "", typed);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("data/Customer.Tps"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("[y/N]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Nothing was changed."), std::string::npos) << r.out;
        EXPECT_EQ(snapshot(dir), before) << "typed: " << typed;
    }
    for (const char* typed : {"y\n", "YES\n"}) {
        Run r = run("convert", "", typed);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("Your Data Files have been Converted."), std::string::npos) << r.out;
    }
}

// A users store of an earlier version (no signatures) is listed, and signed once agreed to.
TEST_F(CommandLine, ConvertSignsAnEarlierUsersStoreItListed) {
    ASSERT_EQ(run("open").code, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("data/Access.Tps", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE entries(number INTEGER PRIMARY KEY, is_group INTEGER NOT NULL, login TEXT "
                           "UNIQUE COLLATE NOCASE, name TEXT NOT NULL DEFAULT '', surname TEXT NOT NULL DEFAULT '', "
                           "grp INTEGER NOT NULL DEFAULT 0, level INTEGER NOT NULL, hash TEXT, pw_date INTEGER NOT NULL "
                           "DEFAULT 0);"
                           "INSERT INTO entries(is_group, login, name, level, hash) VALUES(0, 'boss', 'Boss', 3, 'h'), "
                           "(0, 'clerk', 'Clerk', 2, 'h');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Run no = run("convert", "", "n\n");
    EXPECT_NE(no.out.find("boss (level 3)"), std::string::npos) << no.out;
    EXPECT_NE(no.out.find("clerk (level 2)"), std::string::npos) << no.out;
    security::ds_SetPath((dir / "data").string());
    EXPECT_EQ(security::unsigned_entries().size(), 2u);
    security::ds_SetPath((home / "unused").string());
    Run yes = run("convert", "--yes");
    EXPECT_EQ(yes.code, 0) << yes.out;
    EXPECT_NE(yes.out.find("The users store is signed."), std::string::npos) << yes.out;
    security::ds_SetPath((dir / "data").string());
    EXPECT_TRUE(security::unsigned_entries().empty());
    EXPECT_EQ(security::login_refusal("boss"), "");
    security::ds_SetPath((home / "unused").string());
}

}  // namespace
}  // namespace programs_test

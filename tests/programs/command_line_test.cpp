// What the programs do with their command line: --help prints help and touches nothing; an
// argument they do not know stops them; convert says what it will rewrite and changes nothing
// without a Yes (typed, or --yes for scripts).
#include <sqlite3.h>

#include <fstream>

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

// A password hash as the library makes it (from a store in a scratch folder).
std::string library_hash(const std::filesystem::path& dir, const std::string& password) {
    security::ds_SetPath((dir / "scratch").string());
    EXPECT_TRUE(security::create_supervisor("someone", "Someone", password));
    security::ds_Logout(0);
    security::ds_SetPath((dir / "unused").string());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir / "scratch" / "Access.Tps").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT hash FROM entries", -1, &st, nullptr);
    std::string hash = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return hash;
}

void sql(const std::filesystem::path& store, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << text;
    sqlite3_free(err);
    sqlite3_close(db);
}

// A users store of an earlier version (no signatures) is listed, and signed only when a
// supervisor listed in it gives their login and password.
TEST_F(CommandLine, ConvertSignsAnEarlierUsersStoreForASupervisorListedInIt) {
    ASSERT_EQ(run("open").code, 0);
    security::set_key_file((dir / "credentials.key").string());
    const std::string hash = library_hash(dir, "boss-password");
    sql(dir / "data" / "Access.Tps",
        "CREATE TABLE entries(number INTEGER PRIMARY KEY, is_group INTEGER NOT NULL, login TEXT "
        "UNIQUE COLLATE NOCASE, name TEXT NOT NULL DEFAULT '', surname TEXT NOT NULL DEFAULT '', "
        "grp INTEGER NOT NULL DEFAULT 0, level INTEGER NOT NULL, hash TEXT, pw_date INTEGER NOT NULL "
        "DEFAULT 0);"
        "INSERT INTO entries(is_group, login, name, level, hash) VALUES(0, 'boss', 'Boss', 3, '" + hash + "'), "
        "(0, 'clerk', 'Clerk', 2, '" + hash + "');");
    Run no = run("convert", "", "n\n");
    EXPECT_NE(no.out.find("boss (level 3)"), std::string::npos) << no.out;
    EXPECT_NE(no.out.find("clerk (level 2)"), std::string::npos) << no.out;
    // A Yes alone, a user who is no supervisor, or a wrong password signs nothing, and nothing
    // is converted.
    const auto before = snapshot(dir);
    for (const char* typed : {"y\n", "y\nclerk\nboss-password\n", "y\nboss\nwrong-password\n"}) {
        Run r = run("convert", "", typed);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("The users store is not signed"), std::string::npos) << typed << r.out;
        EXPECT_EQ(snapshot(dir), before) << typed;
        security::ds_SetPath((dir / "data").string());
        EXPECT_EQ(security::unsigned_entries().size(), 2u) << typed;
        security::ds_SetPath((home / "unused").string());
    }
    Run yes = run("convert", "--yes", "boss\nboss-password\n");
    EXPECT_EQ(yes.code, 0) << yes.out;
    EXPECT_NE(yes.out.find("The users store is signed."), std::string::npos) << yes.out;
    EXPECT_EQ(yes.out.find("boss-password"), std::string::npos) << yes.out;
    security::ds_SetPath((dir / "data").string());
    EXPECT_TRUE(security::unsigned_entries().empty());
    EXPECT_EQ(security::login_refusal("boss"), "");
    EXPECT_TRUE(security::login("clerk", "boss-password"));
    EXPECT_EQ(security::ds_CurrentLevel(0), security::LevelUser);
    security::ds_Logout(0);
    security::ds_SetPath((home / "unused").string());
    security::set_key_file("");
}

// A store of this version whose seal someone took away is never signed again by convert, for
// whoever runs it: the attack below (a level raised, the seal deleted, then "y" to convert)
// leaves the clerk a clerk.
TEST_F(CommandLine, ConvertNeverSignsAStoreThatLostItsSeal) {
    ASSERT_EQ(run("open").code, 0);
    security::set_key_file((dir / "credentials.key").string());
    security::ds_SetPath((dir / "data").string());
    ASSERT_TRUE(security::create_supervisor("boss", "Boss", "boss-password"));
    ASSERT_GT(security::add_user("clerk", "Clerk", "", "clerk-password", security::LevelUser), 0);
    security::ds_Logout(0);
    security::ds_SetPath((home / "unused").string());
    std::string before;
    {
        std::ifstream in(dir / "data" / "Access.Tps", std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const char* attack : {"UPDATE entries SET level=3 WHERE login='clerk'; DELETE FROM seal;",
                               "UPDATE entries SET level=3, mac=NULL, upk=NULL, ubox=NULL, pw_sig=NULL, mbox=NULL "
                               "WHERE login='clerk'; DROP TABLE seal;"}) {
        SCOPED_TRACE(attack);
        { std::ofstream(dir / "data" / "Access.Tps", std::ios::binary | std::ios::trunc) << before; }
        sql(dir / "data" / "Access.Tps", attack);
        Run r = run("convert", "", "y\nclerk\nclerk-password\n");
        EXPECT_NE(r.out.find("never signed again"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("The users store is signed."), std::string::npos) << r.out;
        security::ds_SetPath((dir / "data").string());
        EXPECT_FALSE(security::login("clerk", "clerk-password") &&
                     security::ds_CurrentLevel(0) == security::LevelSupervisor);
        security::ds_Logout(0);
        security::ds_SetPath((home / "unused").string());
    }
    security::set_key_file("");
}

}  // namespace
}  // namespace programs_test

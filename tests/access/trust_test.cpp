// The users store as someone who can write the data folder's files finds it: every row the
// program did not write, or one changed since, counts for nothing and is named; the failure
// counts cannot be reset by deleting them; the store's key must be this station's own.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/access/access.h"
#include "platform/secrets/secrets.h"
#include "platform/rt/ui/message.h"

using namespace security;
namespace stdfs = std::filesystem;

namespace {

constexpr const char* kBossPassword = "first-Boss-pw";

class Trust : public ::testing::Test {
protected:
    stdfs::path home, dir;

    void SetUp() override {
        home = stdfs::current_path();
        dir = home / ("trust_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        stdfs::remove_all(dir);
        stdfs::create_directories(dir / "data");
        stdfs::current_path(dir);
        ASSERT_GE(sodium_init(), 0);
        set_hash_cost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        set_failure_delay(std::chrono::milliseconds(1));
        rt::set_message_handler([](const rt::MessageRequest&) { return rt::Button::Ok; });
        ds_SetPath("data");
        set_key_file((dir / "keys" / "stations.key").string());
        ds_Logout(0);
        ASSERT_EQ(ds_CreSec(), 0);
        ASSERT_TRUE(create_supervisor("boss", "Boss", kBossPassword));
        clerk = add_user("clerk", "Clerk", "Kent", "clerk-password", LevelUser);
        ann = add_user("ann", "Ann", "Archer", "ann-password", LevelUser);
        ASSERT_TRUE(clerk && ann);
        ASSERT_TRUE(ds_SetAccessEx(0, clerk, 0b11, "Brw:Customer"));
        ds_Logout(0);
    }
    void TearDown() override {
        ds_Logout(0);
        set_failure_delay(std::chrono::seconds(2));
        rt::set_message_handler(nullptr);
        ds_SetPath((home / "unused").string());
        stdfs::current_path(home);
    }

    // What someone with the folder's files in hand does: SQL on the store, outside the program.
    void outside(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("data/Access.Tps", &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << sql;
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // The store's file as it is, and put back as it was (a copy taken earlier).
    std::string read_store() {
        std::ifstream in("data/Access.Tps", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    int32_t clerk = 0, ann = 0;

    // The number of "clerk" as the supervisor's list shows it.
    int32_t clerk_number() {
        for (const UserRow& u : users())
            if (u.login == "clerk") return u.number;
        return 0;
    }
};

// Every field of a user's row, changed outside the program, makes the row count for nothing:
// its login cannot log in, its rights grant nothing, and the refusal names it. The others go on.
TEST_F(Trust, AnyFieldOfARowChangedOutsideTheProgramIsRefusedByName) {
    const std::vector<std::pair<const char*, std::string>> changes{
        {"level raised", "UPDATE entries SET level=3 WHERE login='clerk'"},
        {"group given", "UPDATE entries SET grp=99 WHERE login='clerk'"},
        {"hash of another", "UPDATE entries SET hash=(SELECT hash FROM entries WHERE login='boss') WHERE login='clerk'"},
        {"name changed", "UPDATE entries SET name='Someone' WHERE login='clerk'"},
        {"password date", "UPDATE entries SET pw_date=pw_date+1 WHERE login='clerk'"},
        {"code removed", "UPDATE entries SET mac=NULL WHERE login='clerk'"},
        {"code of another row", "UPDATE entries SET mac=(SELECT mac FROM entries WHERE login='ann') WHERE login='clerk'"},
    };
    const std::string before = read_store();
    for (const auto& [what, sql] : changes) {
        SCOPED_TRACE(what);
        ds_Logout(0);
        ds_SetPath((home / "unused").string());
        { std::ofstream("data/Access.Tps", std::ios::binary | std::ios::trunc) << before; }
        ds_SetPath("data");
        ASSERT_TRUE(login("clerk", "clerk-password"));
        EXPECT_TRUE(allowed("Brw:Customer", 1));
        outside(sql);
        // In the running program at once: the operator's rights are gone, and the refusal says why.
        EXPECT_FALSE(allowed("Brw:Customer", 0));
        EXPECT_EQ(ds_CurrentLevel(0), 0);
        std::vector<rt::MessageRequest> seen;
        rt::set_message_handler([&](const rt::MessageRequest& r) {
            seen.push_back(r);
            return rt::Button::Ok;
        });
        EXPECT_FALSE(may_open("Brw:Customer"));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].text.find("\"clerk\" was changed outside this program"), std::string::npos) << seen[0].text;
        rt::set_message_handler([](const rt::MessageRequest&) { return rt::Button::Ok; });
        ds_Logout(0);
        const std::string typed = std::string(what) == "hash of another" ? kBossPassword : "clerk-password";
        EXPECT_FALSE(login("clerk", typed));
        EXPECT_NE(login_refusal("clerk").find("\"clerk\""), std::string::npos);
        EXPECT_TRUE(login("ann", "ann-password"));
        EXPECT_EQ(login_refusal("ann"), "");
    }
}

// A row added outside the program, even with a password hash copied from a real user, lets
// nobody in; the supervisor sees it as untrusted, may remove it, and may not make it good.
TEST_F(Trust, ARowAddedOutsideTheProgramLetsNobodyIn) {
    outside("INSERT INTO entries(is_group, login, name, surname, grp, level, hash, pw_date) "
            "SELECT 0, 'mallory', 'M', '', 0, 3, hash, pw_date FROM entries WHERE login='boss'");
    outside("INSERT INTO entries(is_group, login, name, surname, grp, level, hash, pw_date, mac) "
            "SELECT 0, 'eve', 'E', '', 0, 3, hash, pw_date, mac FROM entries WHERE login='boss'");
    for (const char* who : {"mallory", "eve"}) {
        EXPECT_FALSE(login(who, kBossPassword)) << who;
        EXPECT_NE(login_refusal(who).find(std::string("\"") + who + "\""), std::string::npos) << who;
    }
    ASSERT_TRUE(login("boss", kBossPassword));
    int32_t mallory = 0;
    for (const UserRow& u : users()) {
        EXPECT_EQ(u.trusted, u.login != "mallory" && u.login != "eve") << u.login;
        if (u.login == "mallory") mallory = u.number;
    }
    ASSERT_NE(mallory, 0);
    EXPECT_FALSE(set_password(mallory, "a-new-password"));
    EXPECT_FALSE(set_level(mallory, LevelUser));
    EXPECT_TRUE(remove_entry(mallory));
    EXPECT_TRUE(login("clerk", "clerk-password"));
}

// A grant changed or added outside the program grants nothing; the refusal names the window.
TEST_F(Trust, RightsChangedOutsideTheProgramGrantNothing) {
    outside("UPDATE rights SET mask=-1 WHERE akey='Brw:Customer'");
    outside("INSERT INTO rights(number, akey, mask) SELECT number, 'Brw:Vendor', -1 FROM entries WHERE login='ann'");
    ASSERT_TRUE(login("clerk", "clerk-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0u);
    std::vector<rt::MessageRequest> seen;
    rt::set_message_handler([&](const rt::MessageRequest& r) {
        seen.push_back(r);
        return rt::Button::Ok;
    });
    EXPECT_FALSE(may_open("Brw:Customer"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find("Brw:Customer"), std::string::npos) << seen[0].text;
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Vendor"), 0u);
    // The supervisor's grant, written by the program, counts again.
    ASSERT_TRUE(login("boss", kBossPassword));
    ASSERT_TRUE(ds_SetAccessEx(0, clerk, 0b1, "Brw:Customer"));
    ASSERT_TRUE(login("clerk", "clerk-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 1u);
}

// Deleting or lowering the failure counts outside the program does not start them afresh:
// every try then waits the longest, until a supervisor logs in.
TEST_F(Trust, FailureCountsChangedOutsideTheProgramAreNotBelieved) {
    for (const char* sql : {"DELETE FROM failures", "UPDATE failures SET count=0", "DROP TABLE failures"}) {
        SCOPED_TRACE(sql);
        set_failure_delay(std::chrono::seconds(5));  // long enough to be seen
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(login("ann", "wrong-password"));
        EXPECT_GT(failure_wait("ann").count(), 0);
        EXPECT_EQ(failure_wait("bob").count(), 0);
        set_failure_delay(std::chrono::milliseconds(1));
        ds_SetPath((home / "unused").string());
        outside(sql);
        ds_SetPath("data");
        EXPECT_EQ(failure_wait("ann").count(), 32);  // the longest of a 1 ms base
        EXPECT_EQ(failure_wait("bob").count(), 32);
        EXPECT_NE(login_refusal("ann").find("changed outside this program"), std::string::npos);
        // A user's right password does not make the counts good; the supervisor's does.
        EXPECT_TRUE(login("clerk", "clerk-password"));
        EXPECT_EQ(failure_wait("ann").count(), 32);
        EXPECT_TRUE(login("boss", kBossPassword));
        EXPECT_EQ(failure_wait("ann").count(), 0);
        EXPECT_EQ(login_refusal("ann"), "");
        ds_Logout(0);
    }
}

// The rows are checked with this station's key file: missing, another key, or readable by
// other accounts, nobody logs in and the word names the key file.
TEST_F(Trust, TheStoreIsCheckedOnlyWithTheStationsOwnKeyFile) {
    const stdfs::path key = dir / "keys" / "stations.key";
    const stdfs::path other = dir / "keys" / "other.key";
    const stdfs::path exposed = dir / "keys" / "exposed.key";
    stdfs::copy_file(key, exposed);
    stdfs::permissions(exposed, stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::others_read);
    {
        std::ofstream out(other);
        out << std::string(64, 'a') << "\n";
    }
    stdfs::permissions(other, stdfs::perms::owner_read | stdfs::perms::owner_write);
    const std::vector<std::pair<stdfs::path, std::string>> cases{
        {dir / "keys" / "missing.key", "is not on this station"},
        {other, "holds another key"},
        {exposed, "chmod 600"},
    };
    for (const auto& [path, word] : cases) {
        SCOPED_TRACE(path.filename().string());
        set_key_file(path.string());
        EXPECT_FALSE(login("boss", kBossPassword));
        const std::string why = login_refusal("boss");
        EXPECT_NE(why.find(word), std::string::npos) << why;
        EXPECT_NE(why.find(path.string()), std::string::npos) << why;
        EXPECT_FALSE(stdfs::exists(dir / "keys" / "missing.key"));  // never made over a signed store
    }
    set_key_file(key.string());
    EXPECT_TRUE(login("boss", kBossPassword));
}

// A first start signs nothing with a key file other accounts may read, and says why.
TEST_F(Trust, AFirstStartSignsNothingWithAKeyFileOthersMayRead) {
    stdfs::create_directories(dir / "fresh");
    const stdfs::path exposed = dir / "keys" / "exposed.key";
    stdfs::copy_file(dir / "keys" / "stations.key", exposed);
    stdfs::permissions(exposed, stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    set_key_file(exposed.string());
    ds_SetPath("fresh");
    ASSERT_TRUE(needs_supervisor());
    EXPECT_FALSE(create_supervisor("root", "Root", "root-password"));
    std::string said;
    set_prompts({.ask_login = {}, .ask_supervisor = [&](LoginAnswer& a) {
                     if (!a.message.empty()) said = a.message;
                     a.login = "root";
                     a.password = "root-password";
                     return said.empty();
                 }});
    EXPECT_FALSE(ds_Login(0));
    set_prompts({});
    EXPECT_NE(said.find("chmod 600 " + exposed.string()), std::string::npos) << said;
    EXPECT_TRUE(needs_supervisor());
    set_key_file((dir / "keys" / "stations.key").string());
}

// A row copied from another store signed with the same key does not verify here.
TEST_F(Trust, ARowOfAnotherStoreDoesNotVerify) {
    // There, ann is a supervisor under the same number as here.
    stdfs::create_directories(dir / "other");
    ds_SetPath("other");
    ASSERT_TRUE(create_supervisor("root", "Root", "root-password"));
    ASSERT_GT(add_user("someone", "Some", "One", "someone-password", LevelUser), 0);
    ASSERT_EQ(add_user("ann", "Ann", "Archer", "ann-other-password", LevelSupervisor), ann);
    ds_Logout(0);
    ds_SetPath("data");
    outside("ATTACH 'other/Access.Tps' AS o; DELETE FROM entries WHERE login='ann'; "
            "INSERT INTO entries SELECT * FROM o.entries WHERE login='ann'");
    EXPECT_FALSE(login("ann", "ann-other-password"));
    EXPECT_NE(login_refusal("ann").find("\"ann\""), std::string::npos);
}

// A store of an earlier version carries no codes: nobody logs in until it is signed knowingly,
// with the entries listed first and a supervisor among them logged in to sign it; then everyone
// does, and signing again is refused.
TEST_F(Trust, AStoreOfAnEarlierVersionIsSignedOnlyKnowingly) {
    ds_SetPath((home / "unused").string());
    stdfs::remove("data/Access.Tps");
    // As at a station upgraded from that version: it has seen no store of this folder signed.
    stdfs::remove(dir / "keys" / "stations.key.seen");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("data/Access.Tps", &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE entries(number INTEGER PRIMARY KEY, is_group INTEGER NOT NULL, login TEXT "
                               "UNIQUE COLLATE NOCASE, name TEXT NOT NULL DEFAULT '', surname TEXT NOT NULL DEFAULT '', "
                               "grp INTEGER NOT NULL DEFAULT 0, level INTEGER NOT NULL, hash TEXT, pw_date INTEGER NOT "
                               "NULL DEFAULT 0);"
                               "CREATE TABLE rights(number INTEGER NOT NULL, akey TEXT NOT NULL COLLATE NOCASE, mask "
                               "INTEGER NOT NULL, PRIMARY KEY(number, akey));"
                               "CREATE TABLE failures(login TEXT PRIMARY KEY COLLATE NOCASE, count INTEGER NOT NULL, "
                               "last_ms INTEGER NOT NULL);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The earlier version's rows, as it wrote them (its hashes are this version's too).
    ds_SetPath("data");
    ASSERT_EQ(ds_CreSec(), 0);
    ds_SetPath((home / "unused").string());
    std::string boss_hash;
    {
        // A hash made by the library, taken from a scratch store.
        stdfs::create_directories(dir / "scratch");
        ds_SetPath("scratch");
        ASSERT_TRUE(create_supervisor("boss", "Boss", kBossPassword));
        ds_Logout(0);
        ds_SetPath((home / "unused").string());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("scratch/Access.Tps", &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT hash FROM entries WHERE login='boss'", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        boss_hash = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    outside("INSERT INTO entries(is_group, login, name, level, hash) VALUES(0, 'boss', 'Boss', 3, '" + boss_hash +
            "'), (0, 'clerk', 'Clerk', 2, '" + boss_hash + "')");
    outside("INSERT INTO rights(number, akey, mask) SELECT number, 'Brw:Customer', 1 FROM entries WHERE login='clerk'");
    ds_SetPath("data");
    EXPECT_FALSE(needs_supervisor());
    EXPECT_FALSE(login("boss", kBossPassword));
    EXPECT_NE(login_refusal("boss").find("convert"), std::string::npos) << login_refusal("boss");
    EXPECT_EQ(unsigned_entries(), (std::vector<std::string>{"boss (level 3)", "clerk (level 2)"}));
    // Only a supervisor listed in it, with their password, signs it.
    EXPECT_FALSE(sign_store("clerk", kBossPassword));
    EXPECT_FALSE(sign_store("boss", "not-the-password"));
    EXPECT_FALSE(sign_store("nobody", kBossPassword));
    EXPECT_EQ(unsigned_entries().size(), 2u);
    ASSERT_TRUE(sign_store("boss", kBossPassword));
    EXPECT_TRUE(unsigned_entries().empty());
    EXPECT_FALSE(sign_store("boss", kBossPassword));
    EXPECT_TRUE(login("clerk", kBossPassword));
    EXPECT_TRUE(allowed("Brw:Customer", 0));
    // The clerk's entry has no key of its own to bind a new password until the supervisor sets one.
    EXPECT_FALSE(change_password(kBossPassword, "clerk-own-password"));
    EXPECT_NE(own_password_refusal().find("the supervisor sets your password once"), std::string::npos);
    ASSERT_TRUE(login("boss", kBossPassword));
    ASSERT_TRUE(set_password(clerk_number(), "clerk-set-password"));
    ASSERT_TRUE(login("clerk", "clerk-set-password"));
    EXPECT_EQ(own_password_refusal(), "");
    ASSERT_TRUE(change_password("clerk-set-password", "clerk-own-password"));
    ASSERT_TRUE(login("clerk", "clerk-own-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelUser);
    ASSERT_TRUE(login("boss", kBossPassword));
    // The supervisor signs changes of the adopted store, and another station trusts them.
    ASSERT_TRUE(ds_SetAccessEx(0, clerk_number(), 0b11, "Brw:Customer"));
    ds_Logout(0);
    ds_SetPath((home / "unused").string());
    ds_SetPath("data");
    EXPECT_TRUE(login("clerk", "clerk-own-password"));
    EXPECT_TRUE(allowed("Brw:Customer", 1));
}

// A store of the version before the supervisors' key (its rows coded with the stations' key file
// alone) works as it did; the first supervisor's login makes the key and signs what it holds,
// and a station that has seen it signed never takes the earlier form again.
TEST_F(Trust, AStoreOfTheVersionBeforeTheSupervisorsKeyIsSignedAtTheSupervisorsLogin) {
    ds_SetPath((home / "unused").string());
    outside("UPDATE seal SET pk=NULL, manifest=NULL, sig=NULL; UPDATE entries SET upk=NULL, ubox=NULL, pw_sig=NULL, mbox=NULL");
    stdfs::remove(dir / "keys" / "stations.key.seen");
    const std::string earlier = read_store();
    ds_SetPath("data");
    ASSERT_TRUE(login("clerk", "clerk-password"));
    EXPECT_TRUE(allowed("Brw:Customer", 1));
    ASSERT_TRUE(login("boss", kBossPassword));
    ASSERT_TRUE(ds_SetAccessEx(0, ann, 0b1, "Brw:Vendor"));  // signed with the key just made
    ds_Logout(0);
    ds_SetPath((home / "unused").string());
    ds_SetPath("data");
    ASSERT_TRUE(login("clerk", "clerk-password"));
    EXPECT_TRUE(allowed("Brw:Customer", 1));
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_TRUE(allowed("Brw:Vendor", 0));
    // The earlier form put back: refused by this station, which has seen the store signed.
    ds_Logout(0);
    ds_SetPath((home / "unused").string());
    { std::ofstream("data/Access.Tps", std::ios::binary | std::ios::trunc) << earlier; }
    ds_SetPath("data");
    EXPECT_FALSE(login("clerk", "clerk-password"));
    EXPECT_NE(login_refusal("clerk").find("not signed by the supervisors' key this station knows"), std::string::npos)
        << login_refusal("clerk");
}

// A store of this version whose seal was taken away is never signed again, whatever else was
// removed with it; nobody logs in with it, and the word says to put it back from a backup.
TEST_F(Trust, AStoreThatLostItsSealIsNeverSignedAgain) {
    const std::string before = read_store();
    for (const char* sql : {"UPDATE entries SET level=3 WHERE login='clerk'; DELETE FROM seal",
                            "UPDATE entries SET level=3, mac=NULL, upk=NULL, ubox=NULL, pw_sig=NULL, mbox=NULL; "
                            "UPDATE rights SET mac=NULL; DROP TABLE seal"}) {
        SCOPED_TRACE(sql);
        ds_SetPath((home / "unused").string());
        { std::ofstream("data/Access.Tps", std::ios::binary | std::ios::trunc) << before; }
        outside(sql);
        ds_SetPath("data");
        EXPECT_TRUE(unsigned_entries().empty());
        EXPECT_NE(signing_refusal().find("never signed again"), std::string::npos) << signing_refusal();
        EXPECT_FALSE(sign_store("clerk", "clerk-password"));
        EXPECT_FALSE(sign_store("boss", kBossPassword));
        EXPECT_FALSE(login("clerk", "clerk-password"));
        EXPECT_NE(login_refusal("clerk").find("backup"), std::string::npos) << login_refusal("clerk");
    }
}

// The store holds the password hashes: no account outside the owner and the folder's group
// may read it, whatever the umask it was made under.
TEST_F(Trust, TheStoreIsTheFirmsAccountsAlone) {
    ds_SetPath((home / "unused").string());
    stdfs::remove("data/Access.Tps");
    const mode_t old = ::umask(0);
    ds_SetPath("data");
    EXPECT_EQ(ds_CreSec(), 0);
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat("data/Access.Tps", &st), 0);
    EXPECT_EQ(st.st_mode & 007, 0u);
    // One that an earlier version left readable to all loses that as it is opened.
    ds_SetPath((home / "unused").string());
    ::chmod("data/Access.Tps", 0644);
    ds_SetPath("data");
    EXPECT_EQ(ds_CreSec(), 0);
    ASSERT_EQ(::stat("data/Access.Tps", &st), 0);
    EXPECT_EQ(st.st_mode & 007, 0u);
}

// What a clerk can do who holds the stations' key file (every station's account must read it)
// and writes the store with sqlite3 and a short script: the row codes made anew with that key.
class Forged : public Trust {
protected:
    static std::string part(const std::string& v) { return std::to_string(v.size()) + ":" + v + ";"; }
    // The code of each entry and right as this version makes it, under the key file's key.
    void remake_codes() {
        std::ifstream in(dir / "keys" / "stations.key");
        std::string hex;
        in >> hex;
        auto key = secrets::Key::from_bytes(*secrets::unhex(hex));
        ASSERT_TRUE(key);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("data/Access.Tps", &db), SQLITE_OK);
        auto text = [](sqlite3_stmt* st, int c) {
            auto* t = sqlite3_column_text(st, c);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        std::string id;
        std::vector<std::pair<std::string, std::string>> codes;  // SQL to run, code
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM seal", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        id = text(st, 0);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT number, is_group, login, name, surname, grp, level, hash, pw_date FROM entries", -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto opt = [&](int c) { return sqlite3_column_type(st, c) == SQLITE_NULL ? std::string("-;") : part(text(st, c)); };
            const std::string t = part("entry") + part(id) + part(text(st, 0)) + part(text(st, 1)) + opt(2) +
                                  part(text(st, 3)) + part(text(st, 4)) + part(text(st, 5)) + part(text(st, 6)) + opt(7) +
                                  part(text(st, 8));
            codes.emplace_back("UPDATE entries SET mac=? WHERE number=" + text(st, 0), secrets::keyed_hash(*key, "usrrow01", t));
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT number, akey, mask FROM rights", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string t = part("right") + part(id) + part(text(st, 0)) + part(text(st, 1)) + part(text(st, 2));
            codes.emplace_back("UPDATE rights SET mac=? WHERE number=" + text(st, 0) + " AND akey='" + text(st, 1) + "'",
                               secrets::keyed_hash(*key, "usrrgt01", t));
        }
        sqlite3_finalize(st);
        for (const auto& [sql, code] : codes) {
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    // SQL on columns a store may not have: run where it can be.
    void outside_if_there(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("data/Access.Tps", &db), SQLITE_OK);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // As another station sees the store: nothing of this process's own state carried over.
    void another_station() {
        ds_Logout(0);
        ds_SetPath((home / "unused").string());
        ds_SetPath("data");
    }
};

// Nothing that grants more than a supervisor granted can be made without a supervisor's
// password, not even with the key file in hand.
TEST_F(Forged, TheStationsKeyFileDoesNotLetAClerkGrantHimselfMore) {
    const std::string before = read_store();
    struct Attack {
        const char* what;
        std::function<void()> make;  // outside the program
        std::function<bool()> let_in;  // what the program then lets in
    };
    const std::vector<Attack> attacks{
        {"level 3 on the clerk's row",
         [&] {
             outside("UPDATE entries SET level=3 WHERE login='clerk'");
             remake_codes();
         },
         [&] { return login("clerk", "clerk-password") && ds_CurrentLevel(0) == LevelSupervisor; }},
        {"a right granted to the clerk",
         [&] {
             outside("INSERT INTO rights(number, akey, mask) SELECT number, 'Brw:Vendor', -1 FROM entries WHERE login='clerk'");
             remake_codes();
         },
         [&] { return login("clerk", "clerk-password") && allowed("Brw:Vendor", 0); }},
        {"the clerk's password on the supervisor's row",
         [&] {
             outside("UPDATE entries SET hash=(SELECT hash FROM entries WHERE login='clerk') WHERE login='boss'");
             outside_if_there("UPDATE entries SET pw_sig=(SELECT pw_sig FROM entries WHERE login='clerk') WHERE login='boss'");
             remake_codes();
         },
         [&] { return login("boss", "clerk-password"); }},
        {"a store of the clerk's own making",
         [&] {
             stdfs::create_directories(dir / "own");
             ds_SetPath("own");
             ASSERT_TRUE(create_supervisor("clerk", "Clerk", "clerk-password"));
             ds_Logout(0);
             ds_SetPath((home / "unused").string());
             stdfs::copy_file(dir / "own" / "Access.Tps", dir / "data" / "Access.Tps",
                              stdfs::copy_options::overwrite_existing);
             ds_SetPath("data");
         },
         [&] { return login("clerk", "clerk-password") && ds_CurrentLevel(0) == LevelSupervisor; }},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        // The store has been seen by this station before the attack.
        ds_SetPath((home / "unused").string());
        { std::ofstream("data/Access.Tps", std::ios::binary | std::ios::trunc) << before; }
        ds_SetPath("data");
        ASSERT_TRUE(login("clerk", "clerk-password"));
        ds_SetPath((home / "unused").string());
        a.make();
        another_station();
        EXPECT_FALSE(a.let_in());
    }
}

// A user's own new password is bound to their row at every station, and grants nothing more.
TEST_F(Forged, AUsersOwnPasswordChangeHoldsEverywhereAndRaisesNothing) {
    ASSERT_TRUE(login("clerk", "clerk-password"));
    ASSERT_TRUE(change_password("clerk-password", "clerk-new-password"));
    another_station();
    EXPECT_FALSE(login("clerk", "clerk-password"));
    ASSERT_TRUE(login("clerk", "clerk-new-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelUser);
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0b11u);
    EXPECT_EQ(login_refusal("clerk"), "");
    // The supervisor still signs changes, and the clerk's row still verifies after them.
    ASSERT_TRUE(login("boss", kBossPassword));
    ASSERT_TRUE(ds_SetAccessEx(0, clerk, 0b1, "Brw:Customer"));
    ASSERT_TRUE(change_password(kBossPassword, "boss-new-password"));
    another_station();
    ASSERT_TRUE(login("boss", "boss-new-password"));
    ASSERT_TRUE(set_level(ann, LevelSupervisor));
    another_station();
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelSupervisor);
    EXPECT_TRUE(set_level(clerk, LevelRestricted));  // ann signs as well
    ASSERT_TRUE(login("clerk", "clerk-new-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelRestricted);
}

// Single rows of an earlier copy of the same store, put back with sqlite3, count for nothing.
TEST_F(Forged, RowsPutBackFromAnEarlierCopyCountForNothing) {
    struct Attack {
        const char* what;
        std::function<void()> after_copy;  // what the supervisor did after the copy was taken
        const char* put_back;              // the rows put back from the copy ("a")
        std::function<bool()> let_in;
    };
    int32_t temp = 0;
    const std::vector<Attack> attacks{
        {"a demoted clerk's row",
         [&] { ASSERT_TRUE(set_level(clerk, LevelUser)); },
         "DELETE FROM entries WHERE login='clerk'; INSERT INTO entries SELECT * FROM a.entries WHERE login='clerk'",
         [&] { return login("clerk", "clerk-password") && ds_CurrentLevel(0) == LevelSupervisor; }},
        {"a removed user's row",
         [&] { ASSERT_TRUE(remove_entry(ann)); },
         "INSERT INTO entries SELECT * FROM a.entries WHERE login='ann'",
         [&] { return login("ann", "ann-password"); }},
        {"a revoked right",
         [&] { ASSERT_TRUE(ds_SetAccessEx(0, clerk, 0, "Brw:Customer")); },
         "DELETE FROM rights WHERE akey='Brw:Customer'; INSERT INTO rights SELECT * FROM a.rights WHERE akey='Brw:Customer'",
         [&] { return login("clerk", "clerk-password") && allowed("Brw:Customer", 0); }},
        {"a removed user's rights, for the next user added",
         [&] {
             ASSERT_TRUE(remove_entry(temp));
             ASSERT_GT(add_user("newbie", "New", "Bie", "newbie-password", LevelUser), 0);
         },
         "INSERT OR REPLACE INTO rights SELECT * FROM a.rights WHERE akey='Brw:Vendor'",
         [&] { return login("newbie", "newbie-password") && allowed("Brw:Vendor", 0); }},
        {"an older table of wrong passwords",
         [&] {
             ds_Logout(0);
             set_failure_delay(std::chrono::seconds(5));  // long enough to be seen
             for (int i = 0; i < 3; ++i) EXPECT_FALSE(login("boss", "wrong-password"));
             ASSERT_GT(failure_wait("boss").count(), 0);
         },
         "DELETE FROM failures; INSERT INTO failures SELECT * FROM a.failures; "
         "DELETE FROM seal; INSERT INTO seal SELECT * FROM a.seal",
         [&] { return failure_wait("boss").count() == 0; }},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        ASSERT_TRUE(login("boss", kBossPassword));
        ASSERT_TRUE(set_level(clerk, LevelSupervisor));
        temp = add_user("temp", "Temp", "Orary", "temp-password", LevelUser);
        ASSERT_GT(temp, 0);
        ASSERT_TRUE(ds_SetAccessEx(0, temp, 0xFFFFFFFFu, "Brw:Vendor"));
        ASSERT_TRUE(set_level(clerk, LevelSupervisor));
        ds_SetPath((home / "unused").string());
        stdfs::copy_file("data/Access.Tps", "copy.tps", stdfs::copy_options::overwrite_existing);
        ds_SetPath("data");
        ASSERT_TRUE(login("boss", kBossPassword));
        ASSERT_TRUE(set_level(clerk, LevelUser));  // the demotion every case starts from
        a.after_copy();
        ds_Logout(0);
        ds_SetPath((home / "unused").string());
        outside(std::string("ATTACH 'copy.tps' AS a; ") + a.put_back);
        another_station();
        EXPECT_FALSE(a.let_in());
        set_failure_delay(std::chrono::milliseconds(1));
        // The next case starts from the store as set up.
        ds_SetPath((home / "unused").string());
        stdfs::remove("data/Access.Tps");
        ds_SetPath("data");
        ASSERT_TRUE(create_supervisor("boss", "Boss", kBossPassword));
        clerk = add_user("clerk", "Clerk", "Kent", "clerk-password", LevelUser);
        ann = add_user("ann", "Ann", "Archer", "ann-password", LevelUser);
        ASSERT_TRUE(clerk && ann);
        ASSERT_TRUE(ds_SetAccessEx(0, clerk, 0b11, "Brw:Customer"));
    }
}

}  // namespace

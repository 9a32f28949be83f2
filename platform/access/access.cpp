#include "platform/access/access.h"

#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

namespace security {

namespace {

namespace stdfs = std::filesystem;

struct Operator {
    int32_t number = 0;
    std::string login;
    int32_t level = 0;
};

struct State {
    std::recursive_mutex m;
    std::string folder = "data";
    sqlite3* db = nullptr;
    std::string db_path;
    std::string db_where;                // db_path made absolute when it was opened
    std::pair<dev_t, ino_t> db_file{};  // the file the connection was opened on
    Operator op;
    Prompts prompts;
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    std::string dummy_hash;  // verified against for an unknown login, so both take as long
    std::function<bool()> holds_data;
    std::chrono::milliseconds failure_base{2000};
};

State& state() {
    static State* s = new State;  // threads may still ask while the process ends
    return *s;
}

// A prepared statement with positional binds; finalised when it goes.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return s_ != nullptr; }
    Stmt& bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& bind(int i, std::string_view v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool row() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
    bool done() { return s_ && sqlite3_step(s_) == SQLITE_DONE; }
    int64_t num(int c) const { return sqlite3_column_int64(s_, c); }
    std::string text(int c) const {
        auto* t = sqlite3_column_text(s_, c);
        return t ? reinterpret_cast<const char*>(t) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries("
    " number INTEGER PRIMARY KEY,"
    " is_group INTEGER NOT NULL,"
    " login TEXT UNIQUE COLLATE NOCASE,"
    " name TEXT NOT NULL DEFAULT '',"
    " surname TEXT NOT NULL DEFAULT '',"
    " grp INTEGER NOT NULL DEFAULT 0,"
    " level INTEGER NOT NULL,"
    " hash TEXT,"
    " pw_date INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS rights("
    " number INTEGER NOT NULL,"
    " akey TEXT NOT NULL COLLATE NOCASE,"
    " mask INTEGER NOT NULL,"
    " PRIMARY KEY(number, akey));"
    // Failed logins in a row per typed login name (known or not), and when the last one was.
    "CREATE TABLE IF NOT EXISTS failures("
    " login TEXT PRIMARY KEY COLLATE NOCASE,"
    " count INTEGER NOT NULL,"
    " last_ms INTEGER NOT NULL);";

// The store's path: "Access.Tps" in the folder, matched without regard to case.
std::string store_path(const std::string& folder) {
    std::error_code ec;
    stdfs::create_directories(folder, ec);
    for (const auto& e : stdfs::directory_iterator(folder, ec)) {
        if (rt::equal_nocase(e.path().filename().string(), "Access.Tps")) return e.path().string();
    }
    return (stdfs::path(folder) / "Access.Tps").string();
}

// Opens the store (callers hold the state's lock). nullptr when it cannot be opened.
std::pair<dev_t, ino_t> file_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::pair{st.st_dev, st.st_ino} : std::pair<dev_t, ino_t>{};
}

sqlite3* db() {
    State& s = state();
    // A restore puts another store in place of the one opened: the connection follows it.
    if (s.db && file_of(s.db_where) != s.db_file) {
        sqlite3_close(s.db);
        s.db = nullptr;
    }
    if (s.db) return s.db;
    if (sodium_init() < 0) return nullptr;
    std::string path = store_path(s.folder);
    sqlite3* d = nullptr;
    if (sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(d);
        return nullptr;
    }
    sqlite3_busy_timeout(d, 10000);
    if (sqlite3_exec(d, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(d);
        return nullptr;
    }
    s.db = d;
    s.db_path = path;
    std::error_code ec;
    s.db_where = stdfs::absolute(path, ec).string();
    s.db_file = file_of(s.db_where);
    return d;
}

void wipe(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

std::string hash_password(std::string_view password) {
    State& s = state();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), s.ops, s.mem) != 0) return {};
    return out;
}

bool valid_password(std::string_view password) { return rt::LEN(password) >= kMinPasswordLength; }
bool valid_login(std::string_view login) {
    std::string l = rt::trim(login);
    return !l.empty() && rt::LEN(l) <= 128 && l == std::string(login);
}

// The level and group of an entry as stored now; level 0 when it does not exist.
struct Entry {
    int32_t level = 0;
    int32_t group = 0;
    bool is_group = false;
};
Entry entry(sqlite3* d, int32_t number) {
    Entry e;
    Stmt st(d, "SELECT level, grp, is_group FROM entries WHERE number=?");
    st.bind(1, number);
    if (st.row()) e = {static_cast<int32_t>(st.num(0)), static_cast<int32_t>(st.num(1)), st.num(2) != 0};
    return e;
}

// Whether the operator is a supervisor now (a level lowered meanwhile counts at once).
bool supervisor(sqlite3* d) {
    const Operator& op = state().op;
    return op.number && entry(d, op.number).level == LevelSupervisor;
}

// Keys are stored clipped, so a key given with trailing blanks is the same key.
uint32_t stored_mask(sqlite3* d, int32_t number, std::string_view key) {
    Stmt st(d, "SELECT mask FROM rights WHERE number=? AND akey=?");
    st.bind(1, number).bind(2, rt::CLIP(key));
    return st.row() ? static_cast<uint32_t>(st.num(0)) : 0u;
}

bool exec(sqlite3* d, const char* sql) { return sqlite3_exec(d, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool any_supervisor(sqlite3* d) {
    Stmt st(d, "SELECT 1 FROM entries WHERE is_group=0 AND level=3 LIMIT 1");
    return st.row();
}

int32_t insert_entry(sqlite3* d, bool is_group, std::string_view login, std::string_view name,
                     std::string_view surname, const std::string& hash, int32_t level, int32_t group) {
    Stmt st(d,
            "INSERT INTO entries(is_group, login, name, surname, grp, level, hash, pw_date) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, is_group ? 1 : 0);
    if (!is_group) st.bind(2, login);  // groups have no login (NULL)
    st.bind(3, rt::CLIP(name)).bind(4, rt::CLIP(surname)).bind(5, group).bind(6, level);
    if (!hash.empty()) st.bind(7, hash);
    st.bind(8, hash.empty() ? 0 : rt::TODAY());
    if (!st.done()) return 0;
    return static_cast<int32_t>(sqlite3_last_insert_rowid(d));
}

// ---- Failed logins ----
constexpr int kFreeFailures = 3;
constexpr int kMaxDoublings = 5;
constexpr size_t kLoginWidth = 128;  // a typed name is kept no longer than a login may be

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string failure_name(std::string_view login) { return std::string(login.substr(0, kLoginWidth)); }

std::chrono::milliseconds wait_of(sqlite3* d, std::string_view login) {
    Stmt st(d, "SELECT count, last_ms FROM failures WHERE login=?");
    st.bind(1, failure_name(login));
    if (!st.row() || st.num(0) < kFreeFailures) return std::chrono::milliseconds(0);
    int shift = static_cast<int>(std::min<int64_t>(st.num(0) - kFreeFailures, kMaxDoublings));
    auto delay = state().failure_base * (int64_t{1} << shift);
    // A clock set back does not make the wait longer than its delay.
    int64_t left = std::min<int64_t>(st.num(1) + delay.count() - now_ms(), delay.count());
    return std::chrono::milliseconds(std::max<int64_t>(left, 0));
}

void note_failure(sqlite3* d, std::string_view login) {
    int64_t now = now_ms();
    Stmt(d, "DELETE FROM failures WHERE last_ms < ?").bind(1, now - 24 * 3600 * 1000).done();
    Stmt(d, "INSERT INTO failures(login, count, last_ms) VALUES(?, 1, ?) "
            "ON CONFLICT(login) DO UPDATE SET count=count+1, last_ms=excluded.last_ms")
        .bind(1, failure_name(login))
        .bind(2, now)
        .done();
}

bool holds_keyid(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec))
        if (rt::equal_nocase(e.path().filename().string(), "Credentials.keyid")) return true;
    return false;
}

}  // namespace

void set_prompts(Prompts prompts) {
    std::lock_guard g(state().m);
    state().prompts = std::move(prompts);
}

void set_hash_cost(unsigned long long ops, size_t mem) {
    std::lock_guard g(state().m);
    state().ops = ops;
    state().mem = mem;
    state().dummy_hash.clear();
}

int ds_SetPath(std::string_view folder, std::string_view, std::string_view, int, int, int) {
    std::string f(folder);
    if (f.empty()) return 0;
    for (char& c : f)
        if (c == '\\') c = '/';
    if (f.rfind("./", 0) == 0) f.erase(0, 2);
    if (f.empty()) f = ".";
    State& s = state();
    std::lock_guard g(s.m);
    if (f != s.folder) {
        if (s.db) sqlite3_close(s.db);
        s.db = nullptr;
        s.folder = f;
        s.op = Operator{};  // the operator belongs to the store they logged in to
    }
    return 0;
}

int ds_SetLogo(std::string_view, int) { return 0; }
int ds_SetDefaultFont(std::string_view, int, int, int, int, int, int, int) { return 0; }

int ds_CreSec() {
    std::lock_guard g(state().m);
    return db() ? 0 : -1;
}

bool needs_supervisor() {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d && !any_supervisor(d);
}

void set_company_data_check(std::function<bool()> holds_data) {
    std::lock_guard g(state().m);
    state().holds_data = std::move(holds_data);
}

std::string first_start_refusal() {
    std::function<bool()> check;
    std::string folder;
    {
        std::lock_guard g(state().m);
        sqlite3* d = db();
        if (!d || any_supervisor(d)) return {};
        check = state().holds_data;
        folder = state().folder;
    }
    if (!holds_keyid(folder) && !(check && check())) return {};
    return "This data folder holds a company's data, but its users store (Access.Tps) holds no supervisor: "
           "it was deleted or replaced. No supervisor is set up here, and nobody can log in.|"
           "A supervisor puts the users store back from the newest backup archive: with the program closed, "
           "in the working folder, unzip -o eoy/<archive>.zip data/Access.Tps, then start the program again.";
}

bool create_supervisor(std::string_view login, std::string_view name, std::string_view password) {
    if (!valid_login(login) || !valid_password(password)) return false;
    if (!first_start_refusal().empty()) return false;
    std::string hash = hash_password(password);  // slow: outside the lock
    if (hash.empty()) return false;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !exec(d, "BEGIN IMMEDIATE")) return false;
    int32_t number = 0;
    if (!any_supervisor(d)) number = insert_entry(d, false, login, name, "", hash, LevelSupervisor, 0);
    if (!number || !exec(d, "COMMIT")) {
        exec(d, "ROLLBACK");
        return false;
    }
    state().op = Operator{number, std::string(login), LevelSupervisor};
    return true;
}

bool login(std::string_view login, std::string_view password) {
    State& s = state();
    int32_t number = 0;
    std::string hash, stored_login, check;
    std::chrono::milliseconds wait{0};
    {
        std::lock_guard g(s.m);
        sqlite3* d = db();
        if (!d) return false;
        wait = wait_of(d, login);
    }
    if (wait.count() > 0) {
        if (rt::is_presenter_thread()) return false;  // the GUI never sleeps
        std::this_thread::sleep_for(wait);
    }
    {
        std::lock_guard g(s.m);
        sqlite3* d = db();
        if (!d) return false;
        Stmt st(d, "SELECT number, hash, login FROM entries WHERE is_group=0 AND login=?");
        st.bind(1, login);
        if (st.row()) {
            number = static_cast<int32_t>(st.num(0));
            hash = st.text(1);
            stored_login = st.text(2);
        }
        if (s.dummy_hash.empty()) s.dummy_hash = hash_password("not a password of anyone");
        check = hash.empty() ? s.dummy_hash : hash;
    }
    // The slow check runs outside the lock; an unknown login is checked against a stand-in
    // hash so that it takes as long as a wrong password.
    bool good = crypto_pwhash_str_verify(check.c_str(), password.data(), password.size()) == 0;
    if (!number || hash.empty() || !good) {
        std::lock_guard g(s.m);
        if (sqlite3* d = db()) note_failure(d, login);
        return false;
    }
    bool rehash = crypto_pwhash_str_needs_rehash(hash.c_str(), s.ops, s.mem) != 0;
    std::string fresh = rehash ? hash_password(password) : std::string();
    std::lock_guard g(s.m);
    sqlite3* d = db();
    if (!d) return false;
    Entry e = entry(d, number);
    if (e.level == 0) return false;
    Stmt(d, "DELETE FROM failures WHERE login=?").bind(1, failure_name(login)).done();
    if (!fresh.empty()) Stmt(d, "UPDATE entries SET hash=? WHERE number=?").bind(1, fresh).bind(2, number).done();
    s.op = Operator{number, stored_login, e.level};
    return true;
}

bool ds_Login(int32_t) {
    Prompts p;
    {
        std::lock_guard g(state().m);
        if (!db()) return false;
        p = state().prompts;
    }
    LoginAnswer a;
    if (needs_supervisor()) {
        if (std::string why = first_start_refusal(); !why.empty()) {
            rt::MESSAGE(why, "Users Store Missing", rt::Icon::Hand);
            return false;
        }
        if (!p.ask_supervisor) return false;
        for (int tries = 0; tries < 3; ++tries) {
            if (!p.ask_supervisor(a)) break;
            std::string problem = valid_login(a.login) ? password_problem(a.password)
                                                       : "Enter a login name without leading or trailing blanks.";
            bool ok = problem.empty() && create_supervisor(a.login, a.login, a.password);
            wipe(a.password);
            if (ok) return true;
            a.message = problem.empty() ? "The supervisor could not be set up." : problem;
        }
        return false;
    }
    if (!p.ask_login) return false;
    for (int tries = 0; tries < 3; ++tries) {
        if (!p.ask_login(a)) break;
        bool ok = login(a.login, a.password);
        wipe(a.password);
        if (ok) return true;
        a.message = "The login name or the password is not correct.";
        auto wait = failure_wait(a.login);
        if (wait.count() > 0)
            a.message += " The next try waits " + std::to_string((wait.count() + 999) / 1000) + " seconds.";
    }
    return false;
}

void ds_Logout(int32_t) {
    std::lock_guard g(state().m);
    state().op = Operator{};
}

uint32_t ds_Allowed(int32_t, std::string_view key) {
    std::lock_guard g(state().m);
    const Operator& op = state().op;
    sqlite3* d = op.number ? db() : nullptr;
    if (!d) return 0;
    Entry e = entry(d, op.number);
    if (e.level == 0) return 0;  // removed meanwhile
    if (e.level == LevelSupervisor) return 0xFFFFFFFFu;
    // The rights editor lists no restricted user: rights kept from before a level was lowered
    // would be rights nobody can see or take back.
    if (e.level == LevelRestricted) return 0;
    uint32_t mask = stored_mask(d, op.number, key);
    if (e.group > 0) mask |= stored_mask(d, e.group, key);
    return mask;
}

uint32_t ds_Allowed(int32_t handle, int32_t, std::string_view key) { return ds_Allowed(handle, key); }

int ds_SecwinMessage(std::string_view key) {
    if (key == "AccessRestricted")
        rt::MESSAGE("You do not have the right to use this window.|Ask your supervisor for access.",
                    "Access Restricted", rt::Icon::Exclamation);
    else
        rt::MESSAGE(std::string(key), "Access Control", rt::Icon::Exclamation);
    return 0;
}

int32_t ds_CurrentOperatorNumber(int32_t) {
    std::lock_guard g(state().m);
    return state().op.number;
}

std::string ds_CurrentLogin(int32_t) {
    std::lock_guard g(state().m);
    return state().op.login;
}

int32_t ds_CurrentLevel(int32_t) {
    std::lock_guard g(state().m);
    sqlite3* d = state().op.number ? db() : nullptr;
    return d ? entry(d, state().op.number).level : 0;
}

void ds_UsersEx(int32_t, std::vector<UserEntry>& queue) {
    queue.clear();
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return;
    Stmt st(d, "SELECT number, is_group, login, name, surname, grp, pw_date FROM entries ORDER BY number");
    while (st.row()) {
        UserEntry u;
        u.NUMBER = static_cast<int32_t>(st.num(0));
        bool group = st.num(1) != 0;
        u.LOGIN = st.text(2);
        u.NAME = st.text(3);
        u.SURNAME = st.text(4);
        u.USERGROUP = group ? -1 : static_cast<int32_t>(st.num(5));
        u.LASTPASSWORDCHANGEDATE = static_cast<int32_t>(st.num(6));
        queue.push_back(std::move(u));
    }
}

uint32_t ds_GetAccessEx(int32_t, int32_t number, std::string_view key) {
    std::lock_guard g(state().m);
    sqlite3* d = state().op.number ? db() : nullptr;
    if (!d || (number != state().op.number && !supervisor(d))) return 0;
    if (rt::equal_nocase(key, "Level")) return static_cast<uint32_t>(entry(d, number).level);
    return stored_mask(d, number, key);
}

bool ds_SetAccessEx(int32_t, int32_t number, uint32_t mask, std::string_view key) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d) || entry(d, number).level == 0 || rt::CLIP(key).empty()) return false;
    Stmt st(d, "INSERT INTO rights(number, akey, mask) VALUES(?, ?, ?) "
               "ON CONFLICT(number, akey) DO UPDATE SET mask=excluded.mask");
    st.bind(1, number).bind(2, rt::CLIP(key)).bind(3, static_cast<int64_t>(mask));
    return st.done();
}

bool allowed(std::string_view key, int right) {
    if (right < 0 || right > 31) return false;
    return (ds_Allowed(0, key) >> right) & 1u;
}

bool may_open(std::string_view key) {
    if (allowed(key, 0)) return true;
    ds_SecwinMessage("AccessRestricted");
    return false;
}

int32_t add_user(std::string_view login, std::string_view name, std::string_view surname,
                 std::string_view password, int32_t level, int32_t group) {
    if (!valid_login(login) || !valid_password(password) || level < LevelRestricted || level > LevelSupervisor)
        return 0;
    {
        std::lock_guard g(state().m);
        sqlite3* d = db();
        if (!d || !supervisor(d)) return 0;
        if (group && !entry(d, group).is_group) return 0;
    }
    std::string hash = hash_password(password);
    if (hash.empty()) return 0;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return 0;
    return insert_entry(d, false, login, name, surname, hash, level, group);
}

int32_t add_group(std::string_view name, int32_t level) {
    if (rt::CLIP(name).empty() || level < LevelRestricted || level > LevelUser) return 0;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return 0;
    return insert_entry(d, true, {}, name, "", {}, level, 0);
}

bool remove_entry(int32_t number) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d) || number == state().op.number) return false;
    if (!exec(d, "BEGIN IMMEDIATE")) return false;
    bool ok = Stmt(d, "DELETE FROM rights WHERE number=?").bind(1, number).done() &&
              Stmt(d, "UPDATE entries SET grp=0 WHERE grp=?").bind(1, number).done() &&
              Stmt(d, "DELETE FROM entries WHERE number=?").bind(1, number).done() && sqlite3_changes(d) == 1;
    if (!ok || !exec(d, "COMMIT")) {
        exec(d, "ROLLBACK");
        return false;
    }
    return true;
}

namespace {
bool store_hash(sqlite3* d, int32_t number, const std::string& hash) {
    Stmt st(d, "UPDATE entries SET hash=?, pw_date=? WHERE number=? AND is_group=0");
    return st.bind(1, hash).bind(2, rt::TODAY()).bind(3, number).done() && sqlite3_changes(d) == 1;
}
}  // namespace

bool set_password(int32_t number, std::string_view password) {
    if (!valid_password(password)) return false;
    {
        std::lock_guard g(state().m);
        sqlite3* d = db();
        if (!d || !supervisor(d)) return false;
    }
    std::string hash = hash_password(password);
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d && !hash.empty() && supervisor(d) && store_hash(d, number, hash);
}

bool set_level(int32_t number, int32_t level) {
    if (level < LevelRestricted || level > LevelSupervisor) return false;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d) || number == state().op.number) return false;
    Stmt st(d, "UPDATE entries SET level=? WHERE number=? AND (is_group=0 OR ?<3)");
    return st.bind(1, level).bind(2, number).bind(3, level).done() && sqlite3_changes(d) == 1;
}

bool change_password(std::string_view old_password, std::string_view new_password) {
    if (!valid_password(new_password)) return false;
    std::string login_name;
    int32_t number;
    {
        std::lock_guard g(state().m);
        number = state().op.number;
        login_name = state().op.login;
    }
    if (!number || !login(login_name, old_password)) return false;
    std::string hash = hash_password(new_password);
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d && !hash.empty() && store_hash(d, number, hash);
}

std::string password_problem(std::string_view password) {
    return valid_password(password) ? std::string()
                                    : "The password must have at least " + std::to_string(kMinPasswordLength) +
                                          " characters.";
}

std::vector<UserRow> users() {
    std::vector<UserRow> out;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return out;
    Stmt st(d, "SELECT number, login, name, surname, level FROM entries WHERE is_group=0 ORDER BY login");
    while (st.row())
        out.push_back({static_cast<int32_t>(st.num(0)), st.text(1), st.text(2), st.text(3),
                       static_cast<int32_t>(st.num(4))});
    return out;
}

std::chrono::milliseconds failure_wait(std::string_view login) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d ? wait_of(d, login) : std::chrono::milliseconds(0);
}

void set_failure_delay(std::chrono::milliseconds base) {
    std::lock_guard g(state().m);
    state().failure_base = base;
}

}  // namespace security

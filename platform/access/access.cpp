#include "platform/access/access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/rt/private_file.h"
#include "platform/secrets/secrets.h"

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
    // The stations' shared key file, which signs the store's rows.
    std::string key_file;                       // set_key_file
    std::function<std::string()> key_source;    // set_key_source
    std::optional<secrets::Key> key;
    std::string key_loaded;                     // the path `key` came from
    // What the last refusal of the operator's own rows was about, for the message that follows.
    std::string untrusted_word;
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
    sqlite3_stmt* raw() const { return s_; }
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
    " pw_date INTEGER NOT NULL DEFAULT 0,"
    " mac TEXT);"
    "CREATE TABLE IF NOT EXISTS rights("
    " number INTEGER NOT NULL,"
    " akey TEXT NOT NULL COLLATE NOCASE,"
    " mask INTEGER NOT NULL,"
    " mac TEXT,"
    " PRIMARY KEY(number, akey));"
    // Failed logins in a row per typed login name (known or not), and when the last one was.
    "CREATE TABLE IF NOT EXISTS failures("
    " login TEXT PRIMARY KEY COLLATE NOCASE,"
    " count INTEGER NOT NULL,"
    " last_ms INTEGER NOT NULL);"
    // Which key signs the rows (its fingerprint), the store's own id (a row copied from another
    // store does not verify here) and the code over the whole failures table (a count deleted
    // or lowered outside the program shows).
    "CREATE TABLE IF NOT EXISTS seal("
    " k INTEGER PRIMARY KEY CHECK(k=1),"
    " id TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " failures TEXT NOT NULL DEFAULT '');";

// A store of an earlier version has no codes yet: the columns are added, and its rows stay
// unsigned until someone signs them knowingly (sign_store).
bool add_code_columns(sqlite3* d) {
    for (const char* table : {"entries", "rights"}) {
        std::string sql = std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name='mac'";
        sqlite3_stmt* st = nullptr;
        bool has = false;
        if (sqlite3_prepare_v2(d, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) has = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!has && sqlite3_exec(d, (std::string("ALTER TABLE ") + table + " ADD COLUMN mac TEXT").c_str(), nullptr,
                                 nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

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
    // The store holds the password hashes: made for the firm's accounts alone.
    std::error_code ec;
    if (!stdfs::exists(path, ec)) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        rt::make_private(path, rt::Readers::OwnerAndGroup);
    } else if (struct stat st; ::stat(path.c_str(), &st) == 0 && (st.st_mode & 007) && st.st_uid == ::getuid()) {
        ::chmod(path.c_str(), st.st_mode & 0770);  // an earlier version's store: others lose it
    }
    sqlite3* d = nullptr;
    if (sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(d);
        return nullptr;
    }
    sqlite3_busy_timeout(d, 10000);
    if (sqlite3_exec(d, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !add_code_columns(d)) {
        sqlite3_close(d);
        return nullptr;
    }
    s.db = d;
    s.db_path = path;
    ec.clear();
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

bool exec(sqlite3* d, const char* sql) { return sqlite3_exec(d, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// ---- The rows' codes ----
// Every row of entries and rights carries a keyed code over the store's id and all its fields,
// under the stations' shared key file (outside the data folder); the failures table is covered
// whole by one code in the seal. A row the program did not write does not verify and counts as
// absent, so whoever can write the folder's files cannot make themselves a user or a supervisor.

std::string default_key_path() {
    if (const char* env = std::getenv("APP_CREDENTIALS_KEY_FILE"); env && *env) return env;
    stdfs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = stdfs::path(home) / ".config";
    else
        return {};
    return (base / "VazezivOzuzuduz" / "credentials.key").string();
}

std::string key_path() {
    State& s = state();
    if (!s.key_file.empty()) return s.key_file;
    if (s.key_source) {
        std::string p = s.key_source();
        if (!p.empty()) return p;
    }
    return default_key_path();
}

std::string shown_store() { return state().db_path.empty() ? std::string("Access.Tps") : state().db_path; }

// This station's key (callers hold the lock); with `create`, a key file is made where there is
// none. nullptr, with `problem` in words, when there is no key to use.
const secrets::Key* station_key(bool create, std::string& problem) {
    State& s = state();
    const std::string path = key_path();
    if (s.key && s.key_loaded == path) return &*s.key;
    if (path.empty()) {
        problem = "No key file is configured on this station ([Security] CredentialKeyFile= in the settings).";
        return nullptr;
    }
    std::optional<secrets::Key> k;
    secrets::KeyFile status = secrets::read_key_file(path, k);
    if (status == secrets::KeyFile::Missing && create) {
        secrets::create_key_file(path, secrets::Key::random());  // Exists: another station's is the one
        status = secrets::read_key_file(path, k);
    }
    if (!k) {
        problem = status == secrets::KeyFile::Missing
                      ? "The stations' key file " + path + " is not on this station."
                      : secrets::key_file_problem(path, status);
        return nullptr;
    }
    s.key = k;
    s.key_loaded = path;
    return &*s.key;
}

std::string part(std::string_view v) { return std::to_string(v.size()) + ":" + std::string(v) + ";"; }
std::string part(int64_t v) { return part(std::to_string(v)); }

struct Seal {
    bool present = false;
    std::string id, fingerprint, failures;
};
Seal read_seal(sqlite3* d) {
    Seal out;
    Stmt st(d, "SELECT id, fingerprint, failures FROM seal WHERE k=1");
    if (st.row()) out = {true, st.text(0), st.text(1), st.text(2)};
    return out;
}

// The key and id that sign this store's rows; `problem` says why rows cannot be checked here.
struct Signer {
    const secrets::Key* key = nullptr;
    std::string id;
    std::string problem;
    explicit operator bool() const { return key != nullptr; }
};

std::string unsigned_text() {
    return "The users store " + shown_store() +
           " holds users this program has not signed (a store of an earlier version, or one whose "
           "signatures were removed), so nobody can log in with it.|A supervisor runs convert in the working folder: "
           "it lists the users and asks before it signs them.";
}

void seal_failures(sqlite3* d, const Signer& sg, bool trusted);

// With `create`, an empty store is sealed under this station's key (a key file made if needed).
Signer signer(sqlite3* d, bool create) {
    Signer out;
    Seal seal = read_seal(d);
    std::string problem;
    if (!seal.present) {
        if (!create) {
            out.problem = unsigned_text();
            return out;
        }
        const secrets::Key* k = station_key(true, problem);
        if (!k) {
            out.problem = problem;
            return out;
        }
        std::string id = secrets::random_hex(16);
        if (!Stmt(d, "INSERT INTO seal(k, id, fingerprint, failures) VALUES(1, ?, ?, '')")
                 .bind(1, id)
                 .bind(2, k->fingerprint())
                 .done()) {
            out.problem = "The users store " + shown_store() + " cannot be written.";
            return out;
        }
        Signer made{k, id, {}};
        seal_failures(d, made, true);
        return made;
    }
    const secrets::Key* k = station_key(false, problem);
    if (!k) {
        out.problem = problem + "|The users store " + shown_store() +
                      " is signed with the key file the stations share, so nobody can log in here until it is "
                      "copied from a station that has it.";
        return out;
    }
    if (k->fingerprint() != seal.fingerprint) {
        out.problem = "The key file " + key_path() + " holds another key than the one the users store " + shown_store() +
                      " is signed with, so nobody can log in here.|Copy the key file of the stations that share this "
                      "data folder to " + key_path() + ".";
        return out;
    }
    return {k, seal.id, {}};
}

struct Row {
    int64_t number = 0, is_group = 0, grp = 0, level = 0, pw_date = 0;
    std::optional<std::string> login, hash;
    std::string name, surname, mac;
};
constexpr const char* kRowColumns = "number, is_group, login, name, surname, grp, level, hash, pw_date, mac";
Row read_row(const Stmt& st) {
    Row r;
    r.number = st.num(0);
    r.is_group = st.num(1);
    if (sqlite3_column_type(st.raw(), 2) != SQLITE_NULL) r.login = st.text(2);
    r.name = st.text(3);
    r.surname = st.text(4);
    r.grp = st.num(5);
    r.level = st.num(6);
    if (sqlite3_column_type(st.raw(), 7) != SQLITE_NULL) r.hash = st.text(7);
    r.pw_date = st.num(8);
    r.mac = st.text(9);
    return r;
}
std::string row_code(const Signer& sg, const Row& r) {
    std::string t = part("entry") + part(sg.id) + part(r.number) + part(r.is_group) +
                    (r.login ? part(*r.login) : std::string("-;")) + part(r.name) + part(r.surname) + part(r.grp) +
                    part(r.level) + (r.hash ? part(*r.hash) : std::string("-;")) + part(r.pw_date);
    return secrets::keyed_hash(*sg.key, "usrrow01", t);
}
std::string right_code(const Signer& sg, int64_t number, const std::string& akey, int64_t mask) {
    return secrets::keyed_hash(*sg.key, "usrrgt01", part("right") + part(sg.id) + part(number) + part(akey) + part(mask));
}

bool verifies(const std::string& stored, const std::string& expected) {
    return stored.size() == expected.size() && sodium_memcmp(stored.data(), expected.data(), stored.size()) == 0;
}

// Signs an entry as it is stored now (after the program itself wrote it).
bool sign_entry(sqlite3* d, const Signer& sg, int64_t number) {
    Row r;
    {
        Stmt st(d, (std::string("SELECT ") + kRowColumns + " FROM entries WHERE number=?").c_str());
        st.bind(1, number);
        if (!st.row()) return false;
        r = read_row(st);
    }
    return Stmt(d, "UPDATE entries SET mac=? WHERE number=?").bind(1, row_code(sg, r)).bind(2, number).done();
}

bool sign_right(sqlite3* d, const Signer& sg, int64_t number, std::string_view key) {
    std::string akey;
    int64_t mask = 0;
    {
        Stmt st(d, "SELECT akey, mask FROM rights WHERE number=? AND akey=?");
        st.bind(1, number).bind(2, key);
        if (!st.row()) return false;
        akey = st.text(0);
        mask = st.num(1);
    }
    return Stmt(d, "UPDATE rights SET mac=? WHERE number=? AND akey=?")
        .bind(1, right_code(sg, number, akey, mask))
        .bind(2, number)
        .bind(3, akey)
        .done();
}

// The whole failures table as the program left it.
std::string failures_code(sqlite3* d, const Signer& sg) {
    std::string t = part("failures") + part(sg.id);
    Stmt st(d, "SELECT login, count, last_ms FROM failures ORDER BY login COLLATE BINARY");
    while (st.row()) t += part(st.text(0)) + part(st.num(1)) + part(st.num(2));
    return secrets::keyed_hash(*sg.key, "usrfail1", t);
}
std::string tampered_code(const Signer& sg) {
    return "x" + secrets::keyed_hash(*sg.key, "usrfail1", part("tampered") + part(sg.id));
}

// Whether the failure counts are the program's own. Found changed, the store remembers it (a
// signed mark that later writes keep) until a supervisor logs in.
bool failures_trusted(sqlite3* d, const Signer& sg) {
    const std::string stored = read_seal(d).failures;
    if (verifies(stored, failures_code(d, sg))) return true;
    const std::string mark = tampered_code(sg);
    if (!verifies(stored, mark)) Stmt(d, "UPDATE seal SET failures=? WHERE k=1").bind(1, mark).done();
    return false;
}
void seal_failures(sqlite3* d, const Signer& sg, bool trusted) {
    Stmt(d, "UPDATE seal SET failures=? WHERE k=1").bind(1, trusted ? failures_code(d, sg) : tampered_code(sg)).done();
}

// A transaction of its own unless one is open already.
class Tx {
public:
    explicit Tx(sqlite3* d) : d_(d), own_(sqlite3_get_autocommit(d) != 0) { ok_ = !own_ || exec(d, "BEGIN IMMEDIATE"); }
    ~Tx() {
        if (own_ && ok_ && !done_) exec(d_, "ROLLBACK");
    }
    explicit operator bool() const { return ok_; }
    bool commit() {
        done_ = true;
        if (!own_ || !ok_) return ok_;
        if (exec(d_, "COMMIT")) return true;
        exec(d_, "ROLLBACK");
        return false;
    }

private:
    sqlite3* d_;
    bool own_, ok_ = false, done_ = false;
};

// The level and group of an entry as stored now; level 0 when it does not exist or does not
// verify (`untrusted` then says so).
struct Entry {
    int32_t level = 0;
    int32_t group = 0;
    bool is_group = false;
    bool untrusted = false;
    std::string login;
};
Entry entry(sqlite3* d, int32_t number) {
    Entry e;
    Row r;
    {
        Stmt st(d, (std::string("SELECT ") + kRowColumns + " FROM entries WHERE number=?").c_str());
        st.bind(1, number);
        if (!st.row()) return e;
        r = read_row(st);
    }
    e.login = r.login.value_or(r.name);
    Signer sg = signer(d, false);
    if (!sg || !verifies(r.mac, row_code(sg, r))) {
        e.untrusted = true;
        return e;
    }
    e.level = static_cast<int32_t>(r.level);
    e.group = static_cast<int32_t>(r.grp);
    e.is_group = r.is_group != 0;
    return e;
}

// Why the entry of `login` is not trusted, in words naming it ("" when it is, or is not there).
std::string untrusted_text(sqlite3* d, const std::string& login) {
    Signer sg = signer(d, false);
    if (!sg) return sg.problem;
    return "The users store entry of \"" + login + "\" was changed outside this program, so it is not trusted and " +
           login + " cannot log in or use any right.|The supervisor removes the entry in Setup > Users... and adds " +
           login + " again, or puts the users store back from a backup.";
}

// Whether the operator is a supervisor now (a level lowered meanwhile counts at once).
bool supervisor(sqlite3* d) {
    const Operator& op = state().op;
    return op.number && entry(d, op.number).level == LevelSupervisor;
}

// Keys are stored clipped, so a key given with trailing blanks is the same key. A row that does
// not verify grants nothing.
uint32_t stored_mask(sqlite3* d, int32_t number, std::string_view key, bool* untrusted = nullptr) {
    Stmt st(d, "SELECT akey, mask, mac FROM rights WHERE number=? AND akey=?");
    st.bind(1, number).bind(2, rt::CLIP(key));
    if (!st.row()) return 0u;
    Signer sg = signer(d, false);
    if (!sg || !verifies(st.text(2), right_code(sg, number, st.text(0), st.num(1)))) {
        if (untrusted) *untrusted = true;
        return 0u;
    }
    return static_cast<uint32_t>(st.num(1));
}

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
    Tx tx(d);
    Signer sg = signer(d, true);
    if (!tx || !sg || !st.done()) return 0;
    const int64_t number = sqlite3_last_insert_rowid(d);
    if (!sign_entry(d, sg, number) || !tx.commit()) return 0;
    return static_cast<int32_t>(number);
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

std::chrono::milliseconds longest_wait() { return state().failure_base * (int64_t{1} << kMaxDoublings); }

std::chrono::milliseconds wait_of(sqlite3* d, std::string_view login) {
    // Counts changed outside the program are not believed: every try waits the longest.
    if (Signer sg = signer(d, false); sg && !failures_trusted(d, sg)) return longest_wait();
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
    Tx tx(d);
    Signer sg = signer(d, false);
    const bool trusted = sg && failures_trusted(d, sg);
    Stmt(d, "DELETE FROM failures WHERE last_ms < ?").bind(1, now - 24 * 3600 * 1000).done();
    Stmt(d, "INSERT INTO failures(login, count, last_ms) VALUES(?, 1, ?) "
            "ON CONFLICT(login) DO UPDATE SET count=count+1, last_ms=excluded.last_ms")
        .bind(1, failure_name(login))
        .bind(2, now)
        .done();
    if (sg) seal_failures(d, sg, trusted);
    tx.commit();
}

// A right password clears the name's count; a supervisor's also believes the counts again.
void clear_failures(sqlite3* d, std::string_view login, bool supervisor) {
    Tx tx(d);
    Signer sg = signer(d, false);
    const bool trusted = sg && (supervisor || failures_trusted(d, sg));
    Stmt(d, "DELETE FROM failures WHERE login=?").bind(1, failure_name(login)).done();
    if (sg) seal_failures(d, sg, trusted);
    tx.commit();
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
    // A row the program did not write, or one changed meanwhile, lets nobody in.
    Entry e = entry(d, number);
    if (e.level == 0) return false;
    {
        Stmt again(d, "SELECT hash FROM entries WHERE number=?");
        again.bind(1, number);
        if (!again.row() || again.text(0) != hash) return false;
    }
    clear_failures(d, login, e.level == LevelSupervisor);
    if (!fresh.empty()) {
        Tx tx(d);
        Signer sg = signer(d, false);
        if (tx && sg && Stmt(d, "UPDATE entries SET hash=? WHERE number=?").bind(1, fresh).bind(2, number).done() &&
            sign_entry(d, sg, number))
            tx.commit();
    }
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
            if (problem.empty()) {
                std::lock_guard g(state().m);
                std::string why;
                station_key(true, why);
                problem = "The supervisor could not be set up." + (why.empty() ? std::string() : " " + why);
            }
            a.message = problem;
        }
        return false;
    }
    if (!p.ask_login) return false;
    for (int tries = 0; tries < 3; ++tries) {
        if (!p.ask_login(a)) break;
        bool ok = login(a.login, a.password);
        wipe(a.password);
        if (ok) return true;
        a.message = login_refusal(a.login);
        for (char& c : a.message)
            if (c == '|') c = ' ';
        if (a.message.empty()) a.message = "The login name or the password is not correct.";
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
    state().untrusted_word.clear();  // the word is about this key's answer only
    const Operator& op = state().op;
    sqlite3* d = op.number ? db() : nullptr;
    if (!d) return 0;
    Entry e = entry(d, op.number);
    if (e.untrusted) state().untrusted_word = untrusted_text(d, e.login);
    if (e.level == 0) return 0;  // removed meanwhile, or changed outside the program
    if (e.level == LevelSupervisor) return 0xFFFFFFFFu;
    // The rights editor lists no restricted user: rights kept from before a level was lowered
    // would be rights nobody can see or take back.
    if (e.level == LevelRestricted) return 0;
    bool forged = false;
    uint32_t mask = stored_mask(d, op.number, key, &forged);
    if (e.group > 0) mask |= stored_mask(d, e.group, key, &forged);
    if (forged)
        state().untrusted_word = "The users store's rights of \"" + e.login + "\" for " + rt::CLIP(key) +
                                 " were changed outside this program and count for nothing.|The supervisor sets them "
                                 "again (Ctrl+F8 in the window, or Setup > Access Rights...).";
    return mask;
}

uint32_t ds_Allowed(int32_t handle, int32_t, std::string_view key) { return ds_Allowed(handle, key); }

int ds_SecwinMessage(std::string_view key) {
    std::string word;
    {
        std::lock_guard g(state().m);
        word.swap(state().untrusted_word);
    }
    if (key == "AccessRestricted" && !word.empty())
        rt::MESSAGE(word, "Access Restricted", rt::Icon::Hand);
    else if (key == "AccessRestricted")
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
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    Stmt st(d, "INSERT INTO rights(number, akey, mask) VALUES(?, ?, ?) "
               "ON CONFLICT(number, akey) DO UPDATE SET mask=excluded.mask");
    st.bind(1, number).bind(2, rt::CLIP(key)).bind(3, static_cast<int64_t>(mask));
    return st.done() && sign_right(d, sg, number, rt::CLIP(key)) && tx.commit();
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
    Signer sg = signer(d, false);
    if (!sg || !exec(d, "BEGIN IMMEDIATE")) return false;
    // The members of a group removed stay, in no group; only members that verify are signed again.
    std::vector<int64_t> members;
    {
        Stmt st(d, "SELECT number FROM entries WHERE grp=?");
        st.bind(1, number);
        while (st.row())
            if (!entry(d, static_cast<int32_t>(st.num(0))).untrusted) members.push_back(st.num(0));
    }
    bool ok = Stmt(d, "DELETE FROM rights WHERE number=?").bind(1, number).done() &&
              Stmt(d, "DELETE FROM entries WHERE number=?").bind(1, number).done() && sqlite3_changes(d) == 1;
    for (int64_t m : members)
        ok = ok && Stmt(d, "UPDATE entries SET grp=0 WHERE number=?").bind(1, m).done() && sign_entry(d, sg, m);
    if (!ok || !exec(d, "COMMIT")) {
        exec(d, "ROLLBACK");
        return false;
    }
    return true;
}

namespace {
// Only an entry that verifies is changed and signed again: one changed outside the program is
// removed and added anew, never made good by a change on top.
bool store_hash(sqlite3* d, int32_t number, const std::string& hash) {
    if (entry(d, number).level == 0) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    Stmt st(d, "UPDATE entries SET hash=?, pw_date=? WHERE number=? AND is_group=0");
    return st.bind(1, hash).bind(2, rt::TODAY()).bind(3, number).done() && sqlite3_changes(d) == 1 &&
           sign_entry(d, sg, number) && tx.commit();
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
    if (!d || !supervisor(d) || number == state().op.number || entry(d, number).level == 0) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    Stmt st(d, "UPDATE entries SET level=? WHERE number=? AND (is_group=0 OR ?<3)");
    return st.bind(1, level).bind(2, number).bind(3, level).done() && sqlite3_changes(d) == 1 &&
           sign_entry(d, sg, number) && tx.commit();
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
    std::vector<int32_t> numbers;
    {
        Stmt st(d, "SELECT number, login, name, surname, level FROM entries WHERE is_group=0 ORDER BY login");
        while (st.row())
            out.push_back({static_cast<int32_t>(st.num(0)), st.text(1), st.text(2), st.text(3),
                           static_cast<int32_t>(st.num(4))});
    }
    for (UserRow& u : out) u.trusted = !entry(d, u.number).untrusted;
    return out;
}

std::chrono::milliseconds failure_wait(std::string_view login) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d ? wait_of(d, login) : std::chrono::milliseconds(0);
}

void set_key_file(std::string path) {
    std::lock_guard g(state().m);
    state().key_file = std::move(path);
    state().key.reset();
    state().key_loaded.clear();
}

void set_key_source(std::function<std::string()> source) {
    std::lock_guard g(state().m);
    state().key_source = std::move(source);
    state().key.reset();
    state().key_loaded.clear();
}

std::string key_file() {
    std::lock_guard g(state().m);
    return key_path();
}

std::string login_refusal(std::string_view login) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d) return "The users store " + shown_store() + " cannot be opened.";
    int32_t number = 0;
    std::string stored;
    {
        Stmt st(d, "SELECT number, login FROM entries WHERE is_group=0 AND login=?");
        st.bind(1, login);
        if (st.row()) {
            number = static_cast<int32_t>(st.num(0));
            stored = st.text(1);
        }
    }
    Signer sg = signer(d, false);
    if (!sg && Stmt(d, "SELECT 1 FROM entries LIMIT 1").row()) return sg.problem;
    std::string word;
    if (number && entry(d, number).untrusted) word = untrusted_text(d, stored);
    if (sg && !failures_trusted(d, sg)) {
        if (!word.empty()) word += " ";
        word += "The count of wrong passwords in the users store was changed outside this program: every try waits " +
                std::to_string(longest_wait().count() / 1000) + " seconds until a supervisor logs in.";
    }
    return word;
}

std::vector<std::string> unsigned_entries() {
    std::vector<std::string> out;
    std::lock_guard g(state().m);
    // Read only: asking changes nothing, not even an earlier version's schema.
    sqlite3* d = nullptr;
    const std::string path = store_path(state().folder);
    if (sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(d);
        return out;
    }
    bool sealed = false;
    {
        Stmt has(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='seal'");
        if (has.row()) sealed = read_seal(d).present;
    }
    if (!sealed) {
        Stmt st(d, "SELECT is_group, login, name, level FROM entries ORDER BY number");
        while (st.row())
            out.push_back(st.num(0) ? "group " + st.text(2) + " (level " + std::to_string(st.num(3)) + ")"
                                    : st.text(1) + " (level " + std::to_string(st.num(3)) + ")");
    }
    sqlite3_close(d);
    return out;
}

bool sign_store() {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || read_seal(d).present) return false;
    Tx tx(d);
    Signer sg = signer(d, true);
    if (!tx || !sg) return false;
    bool ok = true;
    std::vector<int64_t> numbers;
    std::vector<std::pair<int64_t, std::string>> rights;
    {
        Stmt st(d, "SELECT number FROM entries");
        while (st.row()) numbers.push_back(st.num(0));
        Stmt r(d, "SELECT number, akey FROM rights");
        while (r.row()) rights.emplace_back(r.num(0), r.text(1));
    }
    for (int64_t n : numbers) ok = ok && sign_entry(d, sg, n);
    for (const auto& [n, k] : rights) ok = ok && sign_right(d, sg, n, k);
    seal_failures(d, sg, true);
    return ok && tx.commit();
}

void set_failure_delay(std::chrono::milliseconds base) {
    std::lock_guard g(state().m);
    state().failure_base = base;
}

}  // namespace security

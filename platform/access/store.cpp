// The users store itself: its connection and schema, the password hashes, the stations' key
// that codes its rows, its seal, and what this station remembers of the folder.
#include "platform/access/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/rt/private_file.h"
#include "platform/secrets/secrets.h"

#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

namespace security::detail {

namespace stdfs = std::filesystem;

State& state() {
    static State* s = new State;  // threads may still ask while the process ends
    return *s;
}

const char* const kSchema =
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
    " mac TEXT,"
    " upk TEXT,"      // the user's public key (listed in the manifest)
    " ubox TEXT,"     // the user's secret key, sealed under their password
    " pw_sig TEXT,"   // the password hash, signed with the user's key
    " mbox TEXT);"    // a supervisor's: the supervisors' secret key, sealed to the user's key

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
    " failures TEXT NOT NULL DEFAULT '',"
    " fcount INTEGER NOT NULL DEFAULT 0,"  // grows with every write of the failures
    " pk TEXT,"                            // the supervisors' public key
    " manifest TEXT,"
    " sig TEXT);";

// A store of an earlier version has no codes yet: the columns are added, and its rows stay
// unsigned until someone signs them knowingly (sign_store). The columns the store has are read
// in one statement: the start opens the store before the log-in window is drawn.
bool add_code_columns(sqlite3* d) {
    const std::pair<const char*, const char*> columns[] = {
        {"entries", "mac TEXT"},  {"rights", "mac TEXT"},  {"entries", "upk TEXT"},
        {"entries", "ubox TEXT"}, {"entries", "pw_sig TEXT"}, {"entries", "mbox TEXT"},
        {"seal", "fcount INTEGER NOT NULL DEFAULT 0"}, {"seal", "pk TEXT"}, {"seal", "manifest TEXT"},
        {"seal", "sig TEXT"},
    };
    std::set<std::pair<std::string, std::string>> has;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d,
                           "SELECT lower(m.name), lower(c.name) FROM sqlite_schema AS m, pragma_table_info(m.name) AS c"
                           " WHERE m.type = 'table' AND m.name IN ('entries', 'rights', 'seal')",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        has.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;
    for (const auto& [table, column] : columns) {
        const std::string name(column, std::string_view(column).find(' '));
        if (!has.count({table, name}) &&
            sqlite3_exec(d, (std::string("ALTER TABLE ") + table + " ADD COLUMN " + column).c_str(), nullptr, nullptr,
                         nullptr) != SQLITE_OK)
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

Seal read_seal(sqlite3* d) {
    Seal out;
    {
        Stmt st(d, "SELECT id, fingerprint, failures FROM seal WHERE k=1");
        if (!st.row()) return out;
        out.present = true;
        out.id = st.text(0);
        out.fingerprint = st.text(1);
        out.failures = st.text(2);
    }
    Stmt more(d, "SELECT fcount, pk, manifest, sig FROM seal WHERE k=1");  // columns of this version
    if (more.row()) {
        out.fcount = more.num(0);
        out.pk = more.text(1);
        out.manifest = more.text(2);
        out.sig = more.text(3);
    }
    return out;
}

std::string pin_file() {
    const std::string k = key_path();
    return k.empty() ? std::string() : k + ".seen";
}

std::string folder_name() {
    std::error_code ec;
    stdfs::path p = stdfs::weakly_canonical(stdfs::absolute(state().folder, ec), ec);
    return p.lexically_normal().string();
}

// Read again only when the file changed (it is asked at every check of a right).
std::map<std::string, Pin> read_pins() {
    static std::string cached_path;
    static struct stat cached_st {};
    static std::map<std::string, Pin> cached;
    const std::string path = pin_file();
    struct stat st {};
    const bool there = ::stat(path.c_str(), &st) == 0;
    if (there && path == cached_path && st.st_ino == cached_st.st_ino && st.st_size == cached_st.st_size &&
        st.st_mtim.tv_sec == cached_st.st_mtim.tv_sec && st.st_mtim.tv_nsec == cached_st.st_mtim.tv_nsec)
        return cached;
    std::map<std::string, Pin> out;
    if (!there) return out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        Pin p{true, line.substr(a + 1, b - a - 1), 0};
        try {
            p.fcount = std::stoll(line.substr(b + 1));
        } catch (...) {
            continue;
        }
        out[line.substr(0, a)] = p;
    }
    cached_path = path;
    cached_st = st;
    cached = out;
    return out;
}

Pin pin_of() {
    auto pins = read_pins();
    auto it = pins.find(folder_name());
    return it == pins.end() ? Pin{} : it->second;
}

void set_pin(const Pin& pin) {
    const std::string path = pin_file();
    if (path.empty()) return;
    auto pins = read_pins();
    pins[folder_name()] = pin;
    std::string text;
    for (const auto& [folder, p] : pins) text += folder + "\t" + p.pk + "\t" + std::to_string(p.fcount) + "\n";
    const std::string tmp = path + ".new" + std::to_string(::getpid());
    const int fd = rt::create_private_file(tmp, rt::Readers::Owner);
    if (fd < 0) return;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
}

}  // namespace security::detail

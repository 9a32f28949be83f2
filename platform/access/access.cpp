#include "platform/access/access.h"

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

namespace security {

namespace {

namespace stdfs = std::filesystem;

struct Operator {
    int32_t number = 0;
    std::string login;
    int32_t level = 0;
};

// What the supervisors signed: the digest of every entry and the mask of every right, the
// number the next entry takes (numbers are never given twice) and a count that grows with each
// signing. Only what it lists counts; the signature is made with the supervisors' secret key,
// which only a supervisor's password opens.
struct Manifest {
    std::string id, pk;  // the store's id, the supervisors' public key (raw)
    int64_t count = 0, next = 1;
    std::map<int64_t, std::string> entries;
    std::map<std::pair<int64_t, std::string>, int64_t> rights;  // (number, key in capitals)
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
    // While someone is logged in: their own secret key (signs their own password) and, for a
    // supervisor, the supervisors' secret key (signs users and rights). Wiped at logout.
    std::string user_sk, master_sk;
    // The manifest last verified, by its text and signature.
    std::string man_text, man_sig, man_pk;
    std::optional<Manifest> man;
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
// unsigned until someone signs them knowingly (sign_store).
bool has_column(sqlite3* d, const char* table, const char* column) {
    std::string sql = std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name='" + column + "'";
    sqlite3_stmt* st = nullptr;
    bool has = false;
    if (sqlite3_prepare_v2(d, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) has = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return has;
}

bool add_code_columns(sqlite3* d) {
    const std::pair<const char*, const char*> columns[] = {
        {"entries", "mac TEXT"},  {"rights", "mac TEXT"},  {"entries", "upk TEXT"},
        {"entries", "ubox TEXT"}, {"entries", "pw_sig TEXT"}, {"entries", "mbox TEXT"},
        {"seal", "fcount INTEGER NOT NULL DEFAULT 0"}, {"seal", "pk TEXT"}, {"seal", "manifest TEXT"},
        {"seal", "sig TEXT"},
    };
    for (const auto& [table, column] : columns) {
        const std::string name(column, std::string_view(column).find(' '));
        if (!has_column(d, table, name.c_str()) &&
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

struct Seal {
    bool present = false;
    std::string id, fingerprint, failures;
    int64_t fcount = 0;
    std::string pk, manifest, sig;  // hex, text, hex ("" in a store made before the supervisors' key)
};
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

// ---- What this station remembers of the folder ----
// Beside the key file, for each data folder the station has seen: the supervisors' public key
// of its users store and the highest count of its failures table. A store signed with another
// key, or failure counts set back, are not believed here.
struct Pin {
    bool present = false;
    std::string pk;  // hex; "" while the store had no supervisors' key yet
    int64_t fcount = 0;
};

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

// ---- The supervisors' manifest ----
std::string capitals(std::string_view key) {
    std::string k = rt::CLIP(key);
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return k;
}

std::string manifest_text(const Manifest& m) {
    std::string t = "users-manifest 1\nid " + m.id + "\npk " + secrets::hex(m.pk) + "\ncount " +
                    std::to_string(m.count) + "\nnext " + std::to_string(m.next) + "\n";
    for (const auto& [n, digest] : m.entries) t += "e " + std::to_string(n) + " " + digest + "\n";
    for (const auto& [k, mask] : m.rights) t += "r " + std::to_string(k.first) + " " + std::to_string(mask) + " " + k.second + "\n";
    return t;
}

// Only ever read after its signature verified.
std::optional<Manifest> parse_manifest(const std::string& text) {
    Manifest m;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "users-manifest 1") return std::nullopt;
    try {
        while (std::getline(in, line)) {
            const std::string tag = line.substr(0, line.find(' '));
            const std::string rest = line.size() > tag.size() ? line.substr(tag.size() + 1) : std::string();
            if (tag == "id") m.id = rest;
            else if (tag == "pk") m.pk = secrets::unhex(rest).value_or("");
            else if (tag == "count") m.count = std::stoll(rest);
            else if (tag == "next") m.next = std::stoll(rest);
            else if (tag == "e") {
                const size_t sp = rest.find(' ');
                m.entries[std::stoll(rest.substr(0, sp))] = rest.substr(sp + 1);
            } else if (tag == "r") {
                const size_t a = rest.find(' '), b = rest.find(' ', a + 1);
                m.rights[{std::stoll(rest.substr(0, a)), rest.substr(b + 1)}] = std::stoll(rest.substr(a + 1, b - a - 1));
            } else {
                return std::nullopt;
            }
        }
    } catch (...) {
        return std::nullopt;
    }
    return m;
}

// The manifest of the seal when its signature verifies under the seal's key (cached by text).
const Manifest* verified_manifest(const Seal& seal) {
    State& s = state();
    if (s.man && s.man_text == seal.manifest && s.man_sig == seal.sig && s.man_pk == seal.pk) return &*s.man;
    const auto pk = secrets::unhex(seal.pk), sig = secrets::unhex(seal.sig);
    if (!pk || !sig || !secrets::signature_valid(*pk, seal.manifest, *sig)) return nullptr;
    auto m = parse_manifest(seal.manifest);
    if (!m || m->id != seal.id || m->pk != *pk) return nullptr;
    s.man = std::move(*m);
    s.man_text = seal.manifest;
    s.man_sig = seal.sig;
    s.man_pk = seal.pk;
    return &*s.man;
}

// The key and id that sign this store's rows, and the manifest the supervisors signed (none in
// a store made before the supervisors' key, until a supervisor logs in); `problem` says why rows
// cannot be checked here.
struct Signer {
    const secrets::Key* key = nullptr;
    std::string id;
    std::string problem;
    const Manifest* man = nullptr;
    explicit operator bool() const { return key != nullptr; }
};

// Whether a store without its seal still carries what this version writes: codes on its rows,
// keys, or the folder a station saw signed (then it is this version's store, tampered with).
bool carries_codes(sqlite3* d);

std::string unsigned_text(sqlite3* d) {
    if (carries_codes(d))
        return "The users store " + shown_store() +
               " lost its seal outside this program (its rows carry the codes of this version), so nobody can log "
               "in with it.|It is never signed again as it stands: the supervisor puts the users store back from a "
               "backup (with the program closed, in the working folder: unzip -o eoy/<archive>.zip data/Access.Tps).";
    return "The users store " + shown_store() +
           " holds users this program has not signed (a store of an earlier version), so nobody can log in with it.|"
           "A supervisor runs convert in the working folder: it lists the users and asks for the login and password "
           "of a supervisor among them before it signs them.";
}

bool holds_keyid(const std::string& folder);

void seal_failures(sqlite3* d, const Signer& sg, bool trusted);

// With `create`, an empty store is sealed under this station's key (a key file made if needed).
bool store_manifest(sqlite3* d, const Manifest& m, const std::string& master_sk);

// With `create`, an empty store is sealed (with `master`, under a new supervisors' key too).
Signer signer(sqlite3* d, bool create, bool master = true) {
    Signer out;
    Seal seal = read_seal(d);
    std::string problem;
    if (!seal.present) {
        if (!create) {
            out.problem = unsigned_text(d);
            return out;
        }
        const secrets::Key* k = station_key(true, problem);
        if (!k) {
            out.problem = problem;
            return out;
        }
        // A new store: the supervisors' key pair is made with it; its secret half stays with
        // this process (the first supervisor's set-up) and is sealed to each supervisor.
        std::string id = secrets::random_hex(16);
        if (!master) {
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
        secrets::SigningPair pair = secrets::signing_pair();
        if (!Stmt(d, "INSERT INTO seal(k, id, fingerprint, failures, pk) VALUES(1, ?, ?, '', ?)")
                 .bind(1, id)
                 .bind(2, k->fingerprint())
                 .bind(3, secrets::hex(pair.public_key))
                 .done()) {
            out.problem = "The users store " + shown_store() + " cannot be written.";
            return out;
        }
        Manifest m;
        m.id = id;
        m.pk = pair.public_key;
        if (!store_manifest(d, m, pair.secret_key)) {
            out.problem = "The users store " + shown_store() + " cannot be written.";
            return out;
        }
        state().master_sk = pair.secret_key;
        set_pin({true, secrets::hex(pair.public_key), 0});
        Signer made{k, id, {}, &*state().man};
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
    Signer sg{k, seal.id, {}};
    const Pin pin = pin_of();
    if (seal.pk.empty()) {
        // A store of the version before the supervisors' key: its codes count until a supervisor
        // logs in, except at a station that has seen this folder's store signed.
        if (pin.present && !pin.pk.empty()) {
            sg.key = nullptr;
            sg.problem = "The users store " + shown_store() +
                         " is not signed by the supervisors' key this station knows for this folder, so nobody can log "
                         "in.|The supervisor puts the users store back from a backup.";
        }
        return sg;
    }
    sg.man = verified_manifest(seal);
    if (!sg.man || (pin.present && !pin.pk.empty() && pin.pk != seal.pk)) {
        const bool verified = sg.man != nullptr;
        sg.key = nullptr;
        sg.man = nullptr;
        sg.problem = "The users store " + shown_store() +
                     (verified ? " is signed with another supervisors' key than the one this station knows for this folder"
                               : " carries a supervisors' signature that does not verify") +
                     ", so nobody can log in.|The supervisor puts the users store back from a backup.";
        return sg;
    }
    if (!pin.present || pin.pk.empty()) set_pin({true, seal.pk, std::max(pin.fcount, seal.fcount)});
    return sg;
}

struct Row {
    int64_t number = 0, is_group = 0, grp = 0, level = 0, pw_date = 0;
    std::optional<std::string> login, hash;
    std::string name, surname, mac;
    std::string upk, ubox, pw_sig, mbox;
};
constexpr const char* kRowColumns =
    "number, is_group, login, name, surname, grp, level, hash, pw_date, mac, upk, ubox, pw_sig, mbox";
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
    r.upk = st.text(10);
    r.ubox = st.text(11);
    r.pw_sig = st.text(12);
    r.mbox = st.text(13);
    return r;
}

std::optional<Row> row_of(sqlite3* d, int64_t number) {
    Stmt st(d, (std::string("SELECT ") + kRowColumns + " FROM entries WHERE number=?").c_str());
    st.bind(1, number);
    if (!st.row()) return std::nullopt;
    return read_row(st);
}

std::string generic_hash(std::string_view t) {
    unsigned char h[32];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(t.data()), t.size(), nullptr, 0);
    return secrets::hex(std::string_view(reinterpret_cast<const char*>(h), sizeof h));
}

// What the supervisors sign of an entry: all it grants and whose key it is. A user with a key
// binds their own password (see below); one without (from an earlier version's store) has the
// password hash the supervisor vouched for in the digest.
std::string entry_digest(const std::string& id, const Row& r) {
    std::string t = part("entry") + part(id) + part(r.number) + part(r.is_group) +
                    (r.login ? part(*r.login) : std::string("-;")) + part(r.name) + part(r.surname) + part(r.grp) +
                    part(r.level) + part(r.upk);
    if (r.upk.empty()) t += (r.hash ? part(*r.hash) : std::string("-;")) + part(r.pw_date);
    return generic_hash(t);
}

std::string password_message(const std::string& id, int64_t number, const std::string& hash, int64_t pw_date) {
    return part("password") + part(id) + part(number) + part(hash) + part(pw_date);
}

// Whether the row's password hash is the one its holder (or a supervisor) set.
bool password_bound(const std::string& id, const Row& r) {
    if (r.upk.empty()) return true;  // the digest holds the hash
    const auto pk = secrets::unhex(r.upk), sig = secrets::unhex(r.pw_sig);
    return r.hash && pk && sig && secrets::signature_valid(*pk, password_message(id, r.number, *r.hash, r.pw_date), *sig);
}

std::string password_signature(const std::string& user_sk, const std::string& id, int64_t number, const std::string& hash,
                               int64_t pw_date) {
    return secrets::hex(secrets::sign(user_sk, password_message(id, number, hash, pw_date)));
}

bool store_manifest(sqlite3* d, const Manifest& m, const std::string& master_sk) {
    const std::string text = manifest_text(m);
    const std::string sig = secrets::sign(master_sk, text);
    if (sig.empty() || !Stmt(d, "UPDATE seal SET manifest=?, sig=? WHERE k=1").bind(1, text).bind(2, secrets::hex(sig)).done())
        return false;
    State& s = state();
    s.man = m;
    s.man_text = text;
    s.man_sig = secrets::hex(sig);
    s.man_pk = secrets::hex(m.pk);
    return true;
}

// Signs the manifest again with `change` made (the caller has written the rows it names). Only
// a supervisor whose login opened the supervisors' key can; a store of the version before that
// key keeps the station key's codes alone until a supervisor logs in.
bool resign(sqlite3* d, const Signer& sg, const std::function<void(Manifest&)>& change) {
    if (!sg.man) return true;
    const std::string& sk = state().master_sk;
    if (sk.empty() || secrets::public_half(sk) != sg.man->pk) return false;
    Manifest m = *sg.man;
    change(m);
    ++m.count;
    return store_manifest(d, m, sk);
}

// The digest of the entry as it is stored now.
std::string digest_now(sqlite3* d, const Signer& sg, int64_t number) {
    auto r = row_of(d, number);
    return r ? entry_digest(sg.id, *r) : std::string();
}

// A user's own key pair, its secret half sealed under their password (slow: outside the lock).
struct UserKeys {
    std::string upk, ubox, sk;  // hex, box, raw
    ~UserKeys() {
        if (!sk.empty()) sodium_memzero(sk.data(), sk.size());
    }
};
std::optional<UserKeys> user_keys(std::string_view password, unsigned long long ops, size_t mem) {
    secrets::SigningPair pair = secrets::signing_pair();
    UserKeys k;
    k.ubox = secrets::seal_with_password(password, pair.secret_key, ops, mem);
    if (k.ubox.empty()) return std::nullopt;
    k.upk = secrets::hex(pair.public_key);
    k.sk = pair.secret_key;
    return k;
}

// A supervisor's copy of the supervisors' secret key, sealed to their own key ("" for anyone else).
std::string master_box(int64_t level, const std::string& upk) {
    const std::string& sk = state().master_sk;
    const auto pk = secrets::unhex(upk);
    if (level != LevelSupervisor || sk.empty() || !pk) return {};
    return secrets::seal_to(*pk, sk);
}

// Gives an entry the user's keys: their public key, the sealed secret, the password signed, and
// for a supervisor the supervisors' key sealed to them.
bool store_keys(sqlite3* d, const std::string& id, int64_t number, const UserKeys& k) {
    auto r = row_of(d, number);
    if (!r || !r->hash) return false;
    const std::string mbox = master_box(r->level, k.upk);
    Stmt st(d, "UPDATE entries SET upk=?, ubox=?, pw_sig=?, mbox=? WHERE number=?");
    st.bind(1, k.upk).bind(2, k.ubox).bind(3, password_signature(k.sk, id, number, *r->hash, r->pw_date));
    if (!mbox.empty()) st.bind(4, mbox);
    return st.bind(5, number).done();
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

// The whole failures table as the program left it, with the count of its writes (a store of
// the version before the count has none).
std::string failures_code(sqlite3* d, const Signer& sg, int64_t fcount) {
    std::string t = part("failures") + part(sg.id) + (fcount ? part("count") + part(fcount) : std::string());
    Stmt st(d, "SELECT login, count, last_ms FROM failures ORDER BY login COLLATE BINARY");
    while (st.row()) t += part(st.text(0)) + part(st.num(1)) + part(st.num(2));
    return secrets::keyed_hash(*sg.key, "usrfail1", t);
}
std::string tampered_code(const Signer& sg) {
    return "x" + secrets::keyed_hash(*sg.key, "usrfail1", part("tampered") + part(sg.id));
}

// Whether the failure counts are the program's own and no older than this station has seen
// them (a table put back from an earlier copy has a lower count). Found changed, the store
// remembers it (a signed mark that later writes keep) until a supervisor logs in.
bool failures_trusted(sqlite3* d, const Signer& sg) {
    const Seal seal = read_seal(d);
    Pin pin = pin_of();
    if (verifies(seal.failures, failures_code(d, sg, seal.fcount)) && seal.fcount >= pin.fcount) {
        if (seal.fcount > pin.fcount) {
            pin.present = true;
            pin.fcount = seal.fcount;
            set_pin(pin);
        }
        return true;
    }
    const std::string mark = tampered_code(sg);
    if (!verifies(seal.failures, mark)) Stmt(d, "UPDATE seal SET failures=? WHERE k=1").bind(1, mark).done();
    return false;
}
void seal_failures(sqlite3* d, const Signer& sg, bool trusted) {
    Pin pin = pin_of();
    const int64_t fcount = std::max(read_seal(d).fcount, pin.fcount) + 1;
    Stmt(d, "UPDATE seal SET failures=?, fcount=? WHERE k=1")
        .bind(1, trusted ? failures_code(d, sg, fcount) : tampered_code(sg))
        .bind(2, fcount)
        .done();
    pin.present = true;
    pin.fcount = fcount;
    set_pin(pin);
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
bool listed(const Signer& sg, const Row& r) {
    if (!sg.man) return true;
    auto it = sg.man->entries.find(r.number);
    return it != sg.man->entries.end() && verifies(it->second, entry_digest(sg.id, r));
}

Entry entry(sqlite3* d, int32_t number) {
    Entry e;
    auto found = row_of(d, number);
    if (!found) return e;
    const Row& r = *found;
    e.login = r.login.value_or(r.name);
    Signer sg = signer(d, false);
    if (!sg || !verifies(r.mac, row_code(sg, r)) || !listed(sg, r) || !password_bound(sg.id, r)) {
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
    bool good = sg && verifies(st.text(2), right_code(sg, number, st.text(0), st.num(1)));
    if (good && sg.man) {
        auto it = sg.man->rights.find({number, capitals(st.text(0))});
        good = it != sg.man->rights.end() && it->second == st.num(1);
    }
    if (!good) {
        if (untrusted) *untrusted = true;
        return 0u;
    }
    return static_cast<uint32_t>(st.num(1));
}

bool any_supervisor(sqlite3* d) {
    Stmt st(d, "SELECT 1 FROM entries WHERE is_group=0 AND level=3 LIMIT 1");
    return st.row();
}

// A number never given before in this store (the manifest keeps the next one), so that nothing
// saved for a removed entry can pass to a new one.
int64_t next_number(sqlite3* d, const Signer& sg) {
    int64_t n = sg.man ? sg.man->next : 1;
    Stmt st(d, "SELECT COALESCE(MAX(number), 0) + 1 FROM entries");
    if (st.row()) n = std::max(n, st.num(0));
    return n;
}

int32_t insert_entry(sqlite3* d, bool is_group, std::string_view login, std::string_view name,
                     std::string_view surname, const std::string& hash, int32_t level, int32_t group,
                     const UserKeys* keys) {
    Tx tx(d);
    Signer sg = signer(d, true);
    if (!tx || !sg) return 0;
    const int64_t number = next_number(d, sg);
    Stmt st(d,
            "INSERT INTO entries(number, is_group, login, name, surname, grp, level, hash, pw_date) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, number).bind(2, is_group ? 1 : 0);
    if (!is_group) st.bind(3, login);  // groups have no login (NULL)
    st.bind(4, rt::CLIP(name)).bind(5, rt::CLIP(surname)).bind(6, group).bind(7, level);
    if (!hash.empty()) st.bind(8, hash);
    st.bind(9, hash.empty() ? 0 : rt::TODAY());
    if (!st.done()) return 0;
    if (keys && !store_keys(d, sg.id, number, *keys)) return 0;
    if (!sign_entry(d, sg, number) || !resign(d, sg, [&](Manifest& m) {
            m.entries[number] = digest_now(d, sg, number);
            m.next = number + 1;
        }))
        return 0;
    if (!tx.commit()) return 0;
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
    const bool was = sg && failures_trusted(d, sg);
    const bool trusted = sg && (supervisor || was);
    Stmt(d, "DELETE FROM failures WHERE login=?").bind(1, failure_name(login)).done();
    // Nothing to write when nothing changed (the count grows only with what is written).
    if (sg && (sqlite3_changes(d) > 0 || trusted != was)) seal_failures(d, sg, trusted);
    tx.commit();
}

bool holds_keyid(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec))
        if (rt::equal_nocase(e.path().filename().string(), "Credentials.keyid")) return true;
    return false;
}

bool carries_codes(sqlite3* d) {
    if (holds_keyid(state().folder) || pin_of().present) return true;
    for (const char* sql : {"SELECT 1 FROM seal", "SELECT 1 FROM entries WHERE COALESCE(mac, '') <> ''",
                            "SELECT 1 FROM rights WHERE COALESCE(mac, '') <> ''",
                            "SELECT 1 FROM entries WHERE COALESCE(upk, '') <> '' OR COALESCE(ubox, '') <> '' OR "
                            "COALESCE(pw_sig, '') <> '' OR COALESCE(mbox, '') <> ''"}) {
        Stmt st(d, sql);
        if (st.row()) return true;
    }
    return false;
}

// Makes the supervisors' key for a store without one (one of the version before it, or an
// earlier version's store being adopted): the supervisor `number`, whose password was just
// checked, gets their keys and a sealed copy; the manifest lists every row whose code verifies.
bool establish(sqlite3* d, int64_t number, std::string_view password) {
    State& s = state();
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg || sg.man) return false;
    auto keys = user_keys(password, s.ops, s.mem);
    if (!keys) return false;
    secrets::SigningPair pair = secrets::signing_pair();
    s.master_sk = pair.secret_key;  // sealed to the supervisor by store_keys
    Manifest m;
    m.id = sg.id;
    m.pk = pair.public_key;
    bool ok = store_keys(d, sg.id, number, *keys) && sign_entry(d, sg, number);
    std::vector<int64_t> numbers;
    {
        Stmt st(d, "SELECT number FROM entries");
        while (st.row()) numbers.push_back(st.num(0));
    }
    for (int64_t n : numbers)
        if (auto r = row_of(d, n); r && verifies(r->mac, row_code(sg, *r))) m.entries[n] = entry_digest(sg.id, *r);
    {
        Stmt st(d, "SELECT number, akey, mask, mac FROM rights");
        while (st.row())
            if (verifies(st.text(3), right_code(sg, st.num(0), st.text(1), st.num(2))))
                m.rights[{st.num(0), capitals(st.text(1))}] = st.num(2);
    }
    m.next = next_number(d, sg);
    ok = ok && Stmt(d, "UPDATE seal SET pk=? WHERE k=1").bind(1, secrets::hex(m.pk)).done() &&
         store_manifest(d, m, pair.secret_key) && tx.commit();
    if (!ok) {
        s.master_sk.clear();
        return false;
    }
    s.user_sk = keys->sk;
    set_pin({true, secrets::hex(m.pk), pin_of().fcount});
    return true;
}

void forget_keys() {
    State& s = state();
    wipe(s.user_sk);
    wipe(s.master_sk);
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
        forget_keys();
        s.man.reset();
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
    auto keys = user_keys(password, state().ops, state().mem);
    if (!keys) return false;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !exec(d, "BEGIN IMMEDIATE")) return false;
    int32_t number = 0;
    if (!any_supervisor(d)) number = insert_entry(d, false, login, name, "", hash, LevelSupervisor, 0, &*keys);
    if (!number || !exec(d, "COMMIT")) {
        exec(d, "ROLLBACK");
        forget_keys();
        state().man.reset();
        return false;
    }
    state().op = Operator{number, std::string(login), LevelSupervisor};
    state().user_sk = keys->sk;
    return true;
}

bool login(std::string_view login, std::string_view password) {
    State& s = state();
    int32_t number = 0;
    std::string hash, stored_login, check, ubox;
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
        Stmt st(d, "SELECT number, hash, login, ubox FROM entries WHERE is_group=0 AND login=?");
        st.bind(1, login);
        if (st.row()) {
            number = static_cast<int32_t>(st.num(0));
            hash = st.text(1);
            stored_login = st.text(2);
            ubox = st.text(3);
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
    // The user's own secret key, sealed under the password (slow: outside the lock too).
    std::string user_sk = ubox.empty() ? std::string() : secrets::open_with_password(password, ubox).value_or("");
    bool rehash = !user_sk.empty() && crypto_pwhash_str_needs_rehash(hash.c_str(), s.ops, s.mem) != 0;
    std::string fresh = rehash ? hash_password(password) : std::string();
    std::lock_guard g(s.m);
    sqlite3* d = db();
    if (!d) {
        wipe(user_sk);
        return false;
    }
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
        auto r = row_of(d, number);
        if (tx && sg && r &&
            Stmt(d, "UPDATE entries SET hash=?, pw_sig=? WHERE number=?")
                .bind(1, fresh)
                .bind(2, password_signature(user_sk, sg.id, number, fresh, r->pw_date))
                .bind(3, number)
                .done() &&
            sign_entry(d, sg, number))
            tx.commit();
    }
    s.op = Operator{number, stored_login, e.level};
    forget_keys();
    s.user_sk = std::move(user_sk);
    if (e.level == LevelSupervisor) {
        // A supervisor's login opens the supervisors' key (or makes it, in a store of the version
        // before it), so that this session can sign changes of users and rights.
        Signer sg = signer(d, false);
        auto r = row_of(d, number);
        if (sg && !sg.man) {
            establish(d, number, password);
        } else if (sg && r && !r->mbox.empty() && !s.user_sk.empty()) {
            if (auto master = secrets::open_sealed(s.user_sk, r->mbox);
                master && secrets::public_half(*master) == sg.man->pk)
                s.master_sk = std::move(*master);
        }
    }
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
    forget_keys();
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
    return st.done() && sign_right(d, sg, number, rt::CLIP(key)) &&
           resign(d, sg, [&](Manifest& m) { m.rights[{number, capitals(key)}] = static_cast<int64_t>(mask); }) &&
           tx.commit();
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
    auto keys = user_keys(password, state().ops, state().mem);
    if (!keys) return 0;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return 0;
    return insert_entry(d, false, login, name, surname, hash, level, group, &*keys);
}

int32_t add_group(std::string_view name, int32_t level) {
    if (rt::CLIP(name).empty() || level < LevelRestricted || level > LevelUser) return 0;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return 0;
    return insert_entry(d, true, {}, name, "", {}, level, 0, nullptr);
}

bool remove_entry(int32_t number) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d) || number == state().op.number || !exec(d, "BEGIN IMMEDIATE")) return false;
    // Read under the lock: another station's signing meanwhile is kept.
    Signer sg = signer(d, false);
    if (!sg) {
        exec(d, "ROLLBACK");
        return false;
    }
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
    ok = ok && resign(d, sg, [&](Manifest& m) {
        m.entries.erase(number);
        for (auto it = m.rights.begin(); it != m.rights.end();) it = it->first.first == number ? m.rights.erase(it) : std::next(it);
        for (int64_t mm : members) m.entries[mm] = digest_now(d, sg, mm);
    });
    if (!ok || !exec(d, "COMMIT")) {
        exec(d, "ROLLBACK");
        return false;
    }
    return true;
}

namespace {
// Only an entry that verifies is changed and signed again: one changed outside the program is
// removed and added anew, never made good by a change on top. A new password set by the
// supervisor comes with new keys of the user's (signed into the manifest).
bool store_password(sqlite3* d, int32_t number, const std::string& hash, const UserKeys& keys) {
    if (entry(d, number).level == 0) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    Stmt st(d, "UPDATE entries SET hash=?, pw_date=? WHERE number=? AND is_group=0");
    if (!st.bind(1, hash).bind(2, rt::TODAY()).bind(3, number).done() || sqlite3_changes(d) != 1) return false;
    if (!store_keys(d, sg.id, number, keys) || !sign_entry(d, sg, number) ||
        !resign(d, sg, [&](Manifest& m) { m.entries[number] = digest_now(d, sg, number); }) || !tx.commit())
        return false;
    if (number == state().op.number) state().user_sk = keys.sk;
    return true;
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
    auto keys = user_keys(password, state().ops, state().mem);
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d && !hash.empty() && keys && supervisor(d) && store_password(d, number, hash, *keys);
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
    if (!st.bind(1, level).bind(2, number).bind(3, level).done() || sqlite3_changes(d) != 1) return false;
    // A supervisor holds a copy of the supervisors' key; anyone else none.
    auto r = row_of(d, number);
    const std::string mbox = r ? master_box(level, r->upk) : std::string();
    Stmt box(d, "UPDATE entries SET mbox=? WHERE number=?");
    if (!mbox.empty()) box.bind(1, mbox);
    return box.bind(2, number).done() && sign_entry(d, sg, number) &&
           resign(d, sg, [&](Manifest& m) { m.entries[number] = digest_now(d, sg, number); }) && tx.commit();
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
    std::string user_sk;
    bool can_sign = false;
    {
        std::lock_guard g(state().m);
        user_sk = state().user_sk;
        can_sign = !state().master_sk.empty();
    }
    if (user_sk.empty()) {
        // An entry without keys (from an earlier version's store): only a supervisor who can sign
        // gives it keys; anyone else asks the supervisor to set the password once.
        if (!can_sign) return false;
        auto keys = user_keys(new_password, state().ops, state().mem);
        std::lock_guard g(state().m);
        sqlite3* d = db();
        return d && keys && !hash.empty() && store_password(d, number, hash, *keys);
    }
    // The user's own key stays; it is sealed under the new password and signs the new hash. What
    // the entry grants is not touched.
    const std::string ubox = secrets::seal_with_password(new_password, user_sk, state().ops, state().mem);
    wipe(user_sk);
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || hash.empty() || ubox.empty() || entry(d, number).level == 0 || state().user_sk.empty()) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    const int64_t today = rt::TODAY();
    Stmt st(d, "UPDATE entries SET hash=?, pw_date=?, ubox=?, pw_sig=? WHERE number=? AND is_group=0");
    st.bind(1, hash).bind(2, today).bind(3, ubox).bind(4, password_signature(state().user_sk, sg.id, number, hash, today));
    return st.bind(5, number).done() && sqlite3_changes(d) == 1 && sign_entry(d, sg, number) && tx.commit();
}

std::string own_password_refusal() {
    std::lock_guard g(state().m);
    sqlite3* d = state().op.number ? db() : nullptr;
    auto r = d ? row_of(d, state().op.number) : std::nullopt;
    if (!r || !r->ubox.empty() || !state().master_sk.empty()) return {};
    return "Your entry came from an earlier version's users store and has no key of its own yet: the supervisor "
           "sets your password once in Setup > Users..., and from then on you change it yourself.";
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

namespace {
// An earlier version's store, read only (asking changes nothing, not even its schema): its
// connection, or nullptr when the store is signed, carries codes, or cannot be read.
sqlite3* earlier_store() {
    sqlite3* d = nullptr;
    const std::string path = store_path(state().folder);
    if (sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(d);
        return nullptr;
    }
    bool earlier = Stmt(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='entries'").row();
    if (earlier && Stmt(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='seal'").row())
        earlier = !read_seal(d).present;
    earlier = earlier && !carries_codes(d);
    if (!earlier) {
        sqlite3_close(d);
        return nullptr;
    }
    return d;
}
}  // namespace

std::vector<std::string> unsigned_entries() {
    std::vector<std::string> out;
    std::lock_guard g(state().m);
    sqlite3* d = earlier_store();
    if (!d) return out;
    {
        Stmt st(d, "SELECT is_group, login, name, level FROM entries ORDER BY number");
        while (st.row())
            out.push_back(st.num(0) ? "group " + st.text(2) + " (level " + std::to_string(st.num(3)) + ")"
                                    : st.text(1) + " (level " + std::to_string(st.num(3)) + ")");
    }
    sqlite3_close(d);
    return out;
}

std::string signing_refusal() {
    std::lock_guard g(state().m);
    sqlite3* d = nullptr;
    const std::string path = store_path(state().folder);
    if (sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(d);
        return {};
    }
    std::string why;
    const bool sealed = Stmt(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='seal'").row() &&
                        read_seal(d).present;
    if (!sealed && Stmt(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='entries'").row() &&
        Stmt(d, "SELECT 1 FROM entries").row() && carries_codes(d))
        why = unsigned_text(d);
    sqlite3_close(d);
    return why;
}

bool sign_store(std::string_view login, std::string_view password) {
    std::lock_guard g(state().m);
    int64_t number = 0;
    std::string hash;
    {
        sqlite3* e = earlier_store();
        if (!e) return false;
        Stmt st(e, "SELECT number, hash FROM entries WHERE is_group=0 AND level=3 AND login=?");
        st.bind(1, login);
        if (st.row()) {
            number = st.num(0);
            hash = st.text(1);
        }
        // Nothing of it is read after the check: the connection goes before the store is written.
        sqlite3_close(e);
    }
    // Whoever signs vouches for the entries listed, as a supervisor among them.
    if (!number || hash.empty() || crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0)
        return false;
    sqlite3* d = db();
    if (!d || read_seal(d).present) return false;
    Tx tx(d);
    Signer sg = signer(d, true, false);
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
    // The store's own manifest, with the signing supervisor's keys; the others keep the hashes
    // they had (vouched for in the manifest) until the supervisor sets their passwords.
    ok = ok && establish(d, number, password) && tx.commit();
    forget_keys();
    return ok;
}

std::string station_code(std::string_view context, std::string_view data) {
    std::lock_guard g(state().m);
    std::string problem;
    const secrets::Key* k = station_key(true, problem);
    return k ? secrets::keyed_hash(*k, context, data) : std::string();
}

namespace {
std::string folder_mark(std::string_view text) { return "folder-mark\n" + std::string(text); }
}  // namespace

std::string supervisor_signature(std::string_view text) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    const std::string& sk = state().master_sk;
    if (!d || sk.empty() || !supervisor(d)) return {};
    Signer sg = signer(d, false);
    if (!sg || !sg.man || secrets::public_half(sk) != sg.man->pk) return {};
    return secrets::hex(secrets::sign(sk, folder_mark(text)));
}

bool supervisor_signed(std::string_view text, std::string_view signature) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d) return false;
    Signer sg = signer(d, false);
    const auto sig = secrets::unhex(signature);
    return sg && sg.man && sig && secrets::signature_valid(sg.man->pk, folder_mark(text), *sig);
}

void users_store_restored() {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return;
    seal_failures(d, sg, true);
    tx.commit();
}

void set_failure_delay(std::chrono::milliseconds base) {
    std::lock_guard g(state().m);
    state().failure_base = base;
}

}  // namespace security

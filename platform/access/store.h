#pragma once
// The users store as the files of `access` share it (not for other libraries): the process's
// state, the store's statements, the rows' codes, the supervisors' manifest and what each file
// of the store's handling calls in the others.
#include <sodium.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/access/access.h"
#include "platform/secrets/secrets.h"

namespace security::detail {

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

State& state();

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

bool add_code_columns(sqlite3* d);
std::string store_path(const std::string& folder);
std::pair<dev_t, ino_t> file_of(const std::string& path);
sqlite3* db();
void wipe(std::string& secret);
std::string hash_password(std::string_view password);
bool valid_password(std::string_view password);
bool valid_login(std::string_view login);
bool exec(sqlite3* d, const char* sql);
std::string default_key_path();
std::string key_path();
std::string shown_store();
const secrets::Key* station_key(bool create, std::string& problem);
std::string part(std::string_view v);
std::string part(int64_t v);

struct Seal {
    bool present = false;
    std::string id, fingerprint, failures;
    int64_t fcount = 0;
    std::string pk, manifest, sig;  // hex, text, hex ("" in a store made before the supervisors' key)
};

Seal read_seal(sqlite3* d);

// ---- What this station remembers of the folder ----
// Beside the key file, for each data folder the station has seen: the supervisors' public key
// of its users store and the highest count of its failures table. A store signed with another
// key, or failure counts set back, are not believed here.
struct Pin {
    bool present = false;
    std::string pk;  // hex; "" while the store had no supervisors' key yet
    int64_t fcount = 0;
};

std::string pin_file();
std::string folder_name();
std::map<std::string, Pin> read_pins();
Pin pin_of();
void set_pin(const Pin& pin);
std::string capitals(std::string_view key);
std::string manifest_text(const Manifest& m);
std::optional<Manifest> parse_manifest(const std::string& text);
const Manifest* verified_manifest(const Seal& seal);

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

std::string unsigned_text(sqlite3* d);
// With `create`, an empty store is sealed (with `master`, under a new supervisors' key too).
Signer signer(sqlite3* d, bool create, bool master = true);

struct Row {
    int64_t number = 0, is_group = 0, grp = 0, level = 0, pw_date = 0;
    std::optional<std::string> login, hash;
    std::string name, surname, mac;
    std::string upk, ubox, pw_sig, mbox;
};

constexpr const char* kRowColumns =
    "number, is_group, login, name, surname, grp, level, hash, pw_date, mac, upk, ubox, pw_sig, mbox";

Row read_row(const Stmt& st);
std::optional<Row> row_of(sqlite3* d, int64_t number);
std::string generic_hash(std::string_view t);
std::string entry_digest(const std::string& id, const Row& r);
std::string password_message(const std::string& id, int64_t number, const std::string& hash, int64_t pw_date);
bool password_bound(const std::string& id, const Row& r);
std::string password_signature(const std::string& user_sk, const std::string& id, int64_t number, const std::string& hash,
                               int64_t pw_date);
bool store_manifest(sqlite3* d, const Manifest& m, const std::string& master_sk);
bool resign(sqlite3* d, const Signer& sg, const std::function<void(Manifest&)>& change);
std::string digest_now(sqlite3* d, const Signer& sg, int64_t number);

// A user's own key pair, its secret half sealed under their password (slow: outside the lock).
struct UserKeys {
    std::string upk, ubox, sk;  // hex, box, raw
    ~UserKeys() {
        if (!sk.empty()) sodium_memzero(sk.data(), sk.size());
    }
};

std::optional<UserKeys> user_keys(std::string_view password, unsigned long long ops, size_t mem);
std::string master_box(int64_t level, const std::string& upk);
bool store_keys(sqlite3* d, const std::string& id, int64_t number, const UserKeys& k);
std::string row_code(const Signer& sg, const Row& r);
std::string right_code(const Signer& sg, int64_t number, const std::string& akey, int64_t mask);
bool verifies(const std::string& stored, const std::string& expected);
bool sign_entry(sqlite3* d, const Signer& sg, int64_t number);
bool sign_right(sqlite3* d, const Signer& sg, int64_t number, std::string_view key);
std::string failures_code(sqlite3* d, const Signer& sg, int64_t fcount);
std::string tampered_code(const Signer& sg);
bool failures_trusted(sqlite3* d, const Signer& sg);
void seal_failures(sqlite3* d, const Signer& sg, bool trusted);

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

bool listed(const Signer& sg, const Row& r);
Entry entry(sqlite3* d, int32_t number);
std::string untrusted_text(sqlite3* d, const std::string& login);
bool supervisor(sqlite3* d);
uint32_t stored_mask(sqlite3* d, int32_t number, std::string_view key, bool* untrusted = nullptr);
bool any_supervisor(sqlite3* d);
int64_t next_number(sqlite3* d, const Signer& sg);
int32_t insert_entry(sqlite3* d, bool is_group, std::string_view login, std::string_view name,
                     std::string_view surname, const std::string& hash, int32_t level, int32_t group,
                     const UserKeys* keys);

// ---- Failed logins ----
constexpr int kFreeFailures = 3;
constexpr int kMaxDoublings = 5;
constexpr size_t kLoginWidth = 128;  // a typed name is kept no longer than a login may be

int64_t now_ms();
std::string failure_name(std::string_view login);
std::chrono::milliseconds longest_wait();
// What is left of the wait before the next try of `login`, or (`whole`) the wait itself.
std::chrono::milliseconds wait_of(sqlite3* d, std::string_view login, bool whole = false);
void note_failure(sqlite3* d, std::string_view login);
void clear_failures(sqlite3* d, std::string_view login, bool supervisor);
bool holds_keyid(const std::string& folder);
// Whether a store without its seal still carries what this version writes: codes on its rows,
// keys, or the folder a station saw signed (then it is this version's store, tampered with).
bool carries_codes(sqlite3* d);
bool establish(sqlite3* d, int64_t number, std::string_view password);
void forget_keys();

}  // namespace security::detail

// What the supervisors sign (the manifest) and each row's code: the signer of a store, its
// entries read and checked, the users' keys, the failed logins and their waits.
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

// With `create`, an empty store is sealed (with `master`, under a new supervisors' key too).
Signer signer(sqlite3* d, bool create, bool master) {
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
uint32_t stored_mask(sqlite3* d, int32_t number, std::string_view key, bool* untrusted) {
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

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string failure_name(std::string_view login) { return std::string(login.substr(0, kLoginWidth)); }

std::chrono::milliseconds longest_wait() { return state().failure_base * (int64_t{1} << kMaxDoublings); }

std::chrono::milliseconds wait_of(sqlite3* d, std::string_view login, bool whole) {
    // Counts changed outside the program are not believed: every try waits the longest.
    if (Signer sg = signer(d, false); sg && !failures_trusted(d, sg)) return longest_wait();
    Stmt st(d, "SELECT count, last_ms FROM failures WHERE login=?");
    st.bind(1, failure_name(login));
    if (!st.row() || st.num(0) < kFreeFailures) return std::chrono::milliseconds(0);
    int shift = static_cast<int>(std::min<int64_t>(st.num(0) - kFreeFailures, kMaxDoublings));
    auto delay = state().failure_base * (int64_t{1} << shift);
    if (whole) return delay;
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

}  // namespace security::detail

// The key file that signs the store, why a login is refused, an earlier version's store signed
// knowingly, and the marks a supervisor leaves in the folder.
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
#include "platform/access/store.h"

namespace security {

using namespace detail;
namespace stdfs = std::filesystem;

// The cached key came from the old path. Dropping it makes the next use read the file again;
// otherwise codes would still be made with the former key.
void set_key_file(std::string path) {
    std::lock_guard g(state().m);
    state().key_file = std::move(path);
    state().key.reset();
    state().key_loaded.clear();
}

// Drops the cached key for the same reason: the new source may name another file.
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

// Looks from the general to the particular: a store that does not open or cannot be checked
// answers at once, while a changed entry and changed counts may both be reported in one text.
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
    // A missing signer matters only when there are entries to check. An empty store is waiting for
    // its first supervisor, so nothing is said about it.
    if (!sg && Stmt(d, "SELECT 1 FROM entries LIMIT 1").row()) return sg.problem;
    std::string word;
    // An unknown login leaves number at 0 and gets no word here; ds_Login then shows the same text
    // as for a wrong password.
    if (number && entry(d, number).untrusted) word = untrusted_text(d, stored);
    if (sg && !failures_trusted(d, sg)) {
        if (!word.empty()) word += " ";
        // With the usual base of two seconds the longest wait is 32 times that, so the text says
        // 64 seconds.
        word += "The count of wrong passwords in the users store was changed outside this program: every try waits " +
                std::to_string(longest_wait().count() / 1000) + " seconds until a supervisor logs in.";
    }
    return word;
}

namespace {
// An earlier version's store, read only (asking changes nothing, not even its schema): its
// connection, or nullptr when the store is signed, carries codes, or cannot be read.
sqlite3* earlier_store() {
    // Opens a connection of its own, since db() would create a missing store. The caller owns the
    // connection returned and must close it.
    sqlite3* d = nullptr;
    const std::string path = store_path(state().folder);
    if (sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close(d);
        return nullptr;
    }
    bool earlier = Stmt(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='entries'").row();
    // An empty seal table still counts as an earlier store; only a seal present in it rules that
    // out. The table is looked for first because read_seal needs it.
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
        // The inner block ends the statement before the close, as sqlite3_close refuses a
        // connection with statements still open. A group is shown by its name, "group Sales (level
        // 2)", a user by login, "anna (level 3)".
        Stmt st(d, "SELECT is_group, login, name, level FROM entries ORDER BY number");
        while (st.row())
            out.push_back(st.num(0) ? "group " + st.text(2) + " (level " + std::to_string(st.num(3)) + ")"
                                    : st.text(1) + " (level " + std::to_string(st.num(3)) + ")");
    }
    sqlite3_close(d);
    return out;
}

// Reads through its own read-only connection, so asking changes nothing. A store that is sealed,
// empty or cannot be opened gives "", which therefore does not mean that the store can be signed.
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

// Checks the supervisor against the unsigned store first and writes only afterwards, in one
// transaction: a store signed in part would lock out whoever's row was missed.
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
    // Looked at again through the writing connection, because another station may have signed the
    // store since the first check.
    if (!d || read_seal(d).present) return false;
    Tx tx(d);
    Signer sg = signer(d, true, false);
    if (!tx || !sg) return false;
    bool ok = true;
    std::vector<int64_t> numbers;
    std::vector<std::pair<int64_t, std::string>> rights;
    {
        // The numbers and keys are collected before any row is signed: SQLite does not define
        // whether a running SELECT sees rows changed under it.
        Stmt st(d, "SELECT number FROM entries");
        while (st.row()) numbers.push_back(st.num(0));
        Stmt r(d, "SELECT number, akey FROM rights");
        while (r.row()) rights.emplace_back(r.num(0), r.text(1));
    }
    for (int64_t n : numbers) ok = ok && sign_entry(d, sg, n);
    for (const auto& [n, k] : rights) ok = ok && sign_right(d, sg, n, k);
    // The counts need their code too: without it they would not verify, and each try would wait
    // the longest.
    seal_failures(d, sg, true);
    // The store's own manifest, with the signing supervisor's keys; the others keep the hashes
    // they had (vouched for in the manifest) until the supervisor sets their passwords.
    ok = ok && establish(d, number, password) && tx.commit();
    // Signing logs nobody in, so the keys used for it are not kept; the supervisor logs in
    // afterwards to get them.
    forget_keys();
    return ok;
}

// The reason for a missing key is dropped here, so a caller must take "" as "no code" and not
// compare it as one.
std::string station_code(std::string_view context, std::string_view data) {
    std::lock_guard g(state().m);
    std::string problem;
    const secrets::Key* k = station_key(true, problem);
    return k ? secrets::keyed_hash(*k, context, data) : std::string();
}

namespace {
// The prefix sets these texts apart from whatever else the supervisors' key signs, such as the
// manifest, so one signature cannot stand for the other. Signing and checking must both use it.
std::string folder_mark(std::string_view text) { return "folder-mark\n" + std::string(text); }
}  // namespace

std::string supervisor_signature(std::string_view text) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    const std::string& sk = state().master_sk;
    // Holding the key is not enough: the level is asked of the store again, as it may have been
    // lowered since the login.
    if (!d || sk.empty() || !supervisor(d)) return {};
    Signer sg = signer(d, false);
    // The manifest may have come under another key since this one was opened. A signature made now
    // would fail in supervisor_signed, so none is given.
    if (!sg || !sg.man || secrets::public_half(sk) != sg.man->pk) return {};
    return secrets::hex(secrets::sign(sk, folder_mark(text)));
}

bool supervisor_signed(std::string_view text, std::string_view signature) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d) return false;
    Signer sg = signer(d, false);
    const auto sig = secrets::unhex(signature);
    // Needs only the public key from the manifest, so it works with nobody logged in. The order
    // matters: the manifest and the decoded signature are tested before they are used, and text
    // that is not hex answers false.
    return sg && sg.man && sig && secrets::signature_valid(sg.man->pk, folder_mark(text), *sig);
}

// Gives no answer: when nobody with supervisor level is logged in or the store cannot be signed,
// the counts simply stay as they are.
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

// The longest wait follows the base: with 10 ms the waits run 10, 20, 40 and so on up to 320 ms.
void set_failure_delay(std::chrono::milliseconds base) {
    std::lock_guard g(state().m);
    state().failure_base = base;
}

}  // namespace security

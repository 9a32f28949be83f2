// The supervisor's work on users and groups, and everyone's own password.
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

// Returns the new entry's number, or 0 on refusal. The work comes in two locked stages with the
// slow part between them: rights and group are checked first, so a refused call costs no hashing,
// then the password hash and key pair are made with the lock released, so other threads can go on
// using the store.
int32_t add_user(std::string_view login, std::string_view name, std::string_view surname,
                 std::string_view password, int32_t level, int32_t group) {
    if (!valid_login(login) || !valid_password(password) || level < LevelRestricted || level > LevelSupervisor)
        return 0;
    {
        std::lock_guard g(state().m);
        sqlite3* d = db();
        if (!d || !supervisor(d)) return 0;
        // Group 0 means no group and is not looked up; another number must name an entry that is a
        // group.
        if (group && !entry(d, group).is_group) return 0;
    }
    std::string hash = hash_password(password);
    if (hash.empty()) return 0;
    auto keys = user_keys(password, state().ops, state().mem);
    if (!keys) return 0;
    // The lock was free during the hashing, so the operator may have logged out or lost the level
    // meanwhile: the connection and the supervisor check are taken afresh.
    std::lock_guard g(state().m);
    sqlite3* d = db();
    if (!d || !supervisor(d)) return 0;
    return insert_entry(d, false, login, name, surname, hash, level, group, &*keys);
}

// A group has no password or keys to derive, so one stretch under the lock is enough. Its level
// stops at LevelUser, while add_user accepts LevelSupervisor too.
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
    // Operators cannot remove their own entry. BEGIN stands last, so a refusal by the earlier
    // tests leaves no transaction open; from here on every way out must commit or roll back.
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
        // Members are checked before their rows change, because an update of grp makes the stored
        // code stale until sign_entry renews it.
        Stmt st(d, "SELECT number FROM entries WHERE grp=?");
        st.bind(1, number);
        while (st.row())
            if (!entry(d, static_cast<int32_t>(st.num(0))).untrusted) members.push_back(st.num(0));
    }
    // The count of changes belongs to the second DELETE: an entry without rights is fine, but a
    // number that is not in entries gives 0 and the whole removal is rolled back.
    bool ok = Stmt(d, "DELETE FROM rights WHERE number=?").bind(1, number).done() &&
              Stmt(d, "DELETE FROM entries WHERE number=?").bind(1, number).done() && sqlite3_changes(d) == 1;
    for (int64_t m : members)
        ok = ok && Stmt(d, "UPDATE entries SET grp=0 WHERE number=?").bind(1, m).done() && sign_entry(d, sg, m);
    // The manifest is changed last, so the members' new digests are taken from rows that already
    // have grp=0.
    ok = ok && resign(d, sg, [&](Manifest& m) {
        m.entries.erase(number);
        // Rights are keyed by (number, key), so one entry may have several; erase returns the
        // following iterator, which keeps the loop valid.
        for (auto it = m.rights.begin(); it != m.rights.end();) it = it->first.first == number ? m.rights.erase(it) : std::next(it);
        for (int64_t mm : members) m.entries[mm] = digest_now(d, sg, mm);
    });
    // A COMMIT that fails can leave the transaction open, so it is rolled back like any earlier
    // failure.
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
    // Callers hold the lock and pass a hash and keys made from the same password.
    if (entry(d, number).level == 0) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    Stmt st(d, "UPDATE entries SET hash=?, pw_date=? WHERE number=? AND is_group=0");
    // A group's number matches no row here, so the count is 0 and the Tx rolls back as it goes out
    // of scope.
    if (!st.bind(1, hash).bind(2, rt::TODAY()).bind(3, number).done() || sqlite3_changes(d) != 1) return false;
    // The order matters: the keys go into the row first, then the row's code covers them, then the
    // manifest takes the digest of the finished row.
    if (!store_keys(d, sg.id, number, keys) || !sign_entry(d, sg, number) ||
        !resign(d, sg, [&](Manifest& m) { m.entries[number] = digest_now(d, sg, number); }) || !tx.commit())
        return false;
    // Only after the commit does the session take the new key; a supervisor resetting their own
    // password would otherwise go on signing with the replaced one.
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
    // A user's row matches at any level, a group's only below 3: level 3 for a group changes 0
    // rows and is refused.
    Stmt st(d, "UPDATE entries SET level=? WHERE number=? AND (is_group=0 OR ?<3)");
    if (!st.bind(1, level).bind(2, number).bind(3, level).done() || sqlite3_changes(d) != 1) return false;
    // A supervisor holds a copy of the supervisors' key; anyone else none.
    auto r = row_of(d, number);
    const std::string mbox = r ? master_box(level, r->upk) : std::string();
    Stmt box(d, "UPDATE entries SET mbox=? WHERE number=?");
    // Left unbound, the parameter is NULL, so a demoted supervisor's box is cleared. The number is
    // parameter 2 in either case.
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
    // Number 0 means nobody is logged in. The old password is checked through login, called
    // without the lock held.
    if (!number || !login(login_name, old_password)) return false;
    std::string hash = hash_password(new_password);
    std::string user_sk;
    bool can_sign = false;
    {
        std::lock_guard g(state().m);
        // A copy is taken so that the slow sealing below can run without the lock; it is wiped
        // straight after.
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
    // A logout during the sealing wipes the session's key, and the change is then refused.
    if (!d || hash.empty() || ubox.empty() || entry(d, number).level == 0 || state().user_sk.empty()) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    const int64_t today = rt::TODAY();
    Stmt st(d, "UPDATE entries SET hash=?, pw_date=?, ubox=?, pw_sig=? WHERE number=? AND is_group=0");
    // One `today` serves both the column and the signature, so a change at midnight cannot store
    // one date and sign another.
    st.bind(1, hash).bind(2, today).bind(3, ubox).bind(4, password_signature(state().user_sk, sg.id, number, hash, today));
    // The manifest is not signed again: that takes the supervisors' secret key, which an ordinary
    // user does not hold.
    return st.bind(5, number).done() && sqlite3_changes(d) == 1 && sign_entry(d, sg, number) && tx.commit();
}

std::string own_password_refusal() {
    std::lock_guard g(state().m);
    sqlite3* d = state().op.number ? db() : nullptr;
    auto r = d ? row_of(d, state().op.number) : std::nullopt;
    // Empty means no objection. The text appears just where change_password would refuse for want
    // of keys: no sealed key in the row and no supervisors' key in the session.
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
        // The login column compares without regard to case, so "bob" sorts between "Anna" and
        // "Carl".
        Stmt st(d, "SELECT number, login, name, surname, level FROM entries WHERE is_group=0 ORDER BY login");
        while (st.row())
            out.push_back({static_cast<int32_t>(st.num(0)), st.text(1), st.text(2), st.text(3),
                           static_cast<int32_t>(st.num(4))});
    }
    // Entries that do not verify stay in the list, marked as not trusted, so the supervisor can
    // see them and remove them.
    for (UserRow& u : out) u.trusted = !entry(d, u.number).untrusted;
    return out;
}

std::chrono::milliseconds failure_wait(std::string_view login) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d ? wait_of(d, login) : std::chrono::milliseconds(0);
}

std::chrono::milliseconds failure_delay(std::string_view login) {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    // `true` asks for the full length of the wait, where failure_wait gives what is left of it;
    // both give 0 when the store cannot be opened.
    return d ? wait_of(d, login, true) : std::chrono::milliseconds(0);
}

}  // namespace security

// Access control as a window or a menu asks for it: the folder's store, the first supervisor,
// login and logout, the operator, and the rights of a window.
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

// The prompts are kept under the lock because ds_Login copies them from whatever thread it runs
// on. Until they are set, ds_Login finds empty functions and answers false.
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

// The folder's spelling is evened out before it is compared, so that naming the same folder
// another way does not log the operator out: ".\data" becomes "./data" and then "data", and "./"
// ends as ".". An empty text returns before anything is touched.
int ds_SetPath(std::string_view folder, std::string_view, std::string_view, int, int, int) {
    std::string f(folder);
    if (f.empty()) return 0;
    for (char& c : f)
        if (c == '\\') c = '/';
    if (f.rfind("./", 0) == 0) f.erase(0, 2);
    if (f.empty()) f = ".";
    State& s = state();
    std::lock_guard g(s.m);
    // Only a real change of folder gets here. The connection, operator, keys and manifest all
    // belong to the old store and go together; one left behind would be used against the new
    // folder's store.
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

// False also when the store cannot be opened, so it does not prove that a supervisor exists.
// ds_Login tests db() first for that reason.
bool needs_supervisor() {
    std::lock_guard g(state().m);
    sqlite3* d = db();
    return d && !any_supervisor(d);
}

void set_company_data_check(std::function<bool()> holds_data) {
    std::lock_guard g(state().m);
    state().holds_data = std::move(holds_data);
}

// Empty means "no objection" and covers a store that cannot be opened as well, so callers must
// still test the store themselves, as create_supervisor does.
std::string first_start_refusal() {
    std::function<bool()> check;
    std::string folder;
    {
        std::lock_guard g(state().m);
        sqlite3* d = db();
        if (!d || any_supervisor(d)) return {};
        // Copied here and called once the lock is gone: the check reads the company's files, which
        // may take long, and it may itself call into this module.
        check = state().holds_data;
        folder = state().folder;
    }
    if (!holds_keyid(folder) && !(check && check())) return {};
    return "This data folder holds a company's data, but its users store (Access.Tps) holds no supervisor: "
           "it was deleted or replaced. No supervisor is set up here, and nobody can log in.|"
           "A supervisor puts the users store back from the newest backup archive: with the program closed, "
           "in the working folder, unzip -o eoy/<archive>.zip data/Access.Tps, then start the program again.";
}

// The cheap refusals come first, then the slow hashing without the lock, then the write. Since
// time passes in between, whether a supervisor exists is asked again inside the transaction.
bool create_supervisor(std::string_view login, std::string_view name, std::string_view password) {
    if (!valid_login(login) || !valid_password(password)) return false;
    if (!first_start_refusal().empty()) return false;
    std::string hash = hash_password(password);  // slow: outside the lock
    if (hash.empty()) return false;
    auto keys = user_keys(password, state().ops, state().mem);
    if (!keys) return false;
    std::lock_guard g(state().m);
    sqlite3* d = db();
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the question and the insert below
    // count as one step: of two stations starting together, the second sees the first one's
    // supervisor.
    if (!d || !exec(d, "BEGIN IMMEDIATE")) return false;
    int32_t number = 0;
    // The number stays 0 when a supervisor has appeared meanwhile, so the test below handles that
    // case, a failed insert and a failed commit alike.
    if (!any_supervisor(d)) number = insert_entry(d, false, login, name, "", hash, LevelSupervisor, 0, &*keys);
    if (!number || !exec(d, "COMMIT")) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection
        // would then fail. The keys and manifest in memory may describe the row just undone, so
        // they go too.
        exec(d, "ROLLBACK");
        forget_keys();
        state().man.reset();
        return false;
    }
    // Set only after the commit, so that nobody is logged in as an entry the store does not hold.
    state().op = Operator{number, std::string(login), LevelSupervisor};
    state().user_sk = keys->sk;
    return true;
}

// Works in stages: read the wait, sleep, read the row, check the password, then read the row again
// before the operator is set. The lock is released for the sleep and the password check, so
// nothing read earlier is relied on afterwards without a second look.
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
        // This answer comes before the password is looked at, and it is not counted as a failure.
        if (rt::is_presenter_thread()) return false;  // the GUI never sleeps
        std::this_thread::sleep_for(wait);
    }
    {
        // The store is asked for again, since ds_SetPath may have closed the connection during the
        // sleep.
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
        // Made whether or not the login was found. If only unknown logins made it, the first of
        // them would take longer and so give itself away.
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
    // Only now is the plain password at hand to hash it again at the present cost. Without the
    // user's own key the new hash could not be signed, so the old one then stays.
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
        // The password may have been changed on another station while the slow check ran. The hash
        // that was checked must still be the stored one, or the old password would get in once
        // more.
        Stmt again(d, "SELECT hash FROM entries WHERE number=?");
        again.bind(1, number);
        if (!again.row() || again.text(0) != hash) return false;
    }
    // The level is passed on because counts that do not verify are believed again only after a
    // supervisor's login.
    clear_failures(d, login, e.level == LevelSupervisor);
    // A failure in here just skips the commit and does not stop the login: the old hash still fits
    // the password.
    if (!fresh.empty()) {
        Tx tx(d);
        Signer sg = signer(d, false);
        auto r = row_of(d, number);
        // The signature covers the hash, so both change in one UPDATE, and the row is then signed
        // again. The password date is carried over as it was, because the password itself has not
        // changed.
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
    // Must come before the new key is stored, or it would drop that one too. It also keeps a user
    // from inheriting the keys of a supervisor who was logged in before.
    forget_keys();
    s.user_sk = std::move(user_sk);
    if (e.level == LevelSupervisor) {
        // A supervisor's login opens the supervisors' key (or makes it, in a store of the version
        // before it), so that this session can sign changes of users and rights.
        Signer sg = signer(d, false);
        auto r = row_of(d, number);
        // No manifest means that the supervisors' key does not exist yet. The password is handed
        // on because the keys made here are sealed under it.
        if (sg && !sg.man) {
            establish(d, number, password);
        } else if (sg && r && !r->mbox.empty() && !s.user_sk.empty()) {
            // The opened key is kept only if its public half is the one in the manifest; anything
            // signed with another key would not verify. If it does not open, the login still
            // stands, but this session cannot sign as a supervisor.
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
        // Copied so that the lock is not held while a window waits for the person.
        p = state().prompts;
    }
    LoginAnswer a;
    // An empty store takes the set-up path and does not fall through to the ordinary login:
    // create_supervisor already logs the new supervisor in.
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
            // The login serves as the name too, as the prompt's answer has no field for one.
            bool ok = problem.empty() && create_supervisor(a.login, a.login, a.password);
            // Wiped after each try, good or bad. The answer itself is used again, so the next
            // prompt still has the login typed before.
            wipe(a.password);
            if (ok) return true;
            // The entries were acceptable but the set-up failed. The station key is asked for here
            // only to learn the reason, which stays empty when the key is not the cause.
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
        // The bars part lines for MESSAGE; the prompt's text gets blanks instead.
        for (char& c : a.message)
            if (c == '|') c = ' ';
        if (a.message.empty()) a.message = "The login name or the password is not correct.";
        // Said just after the failure: the whole wait it set (what is left of it may already be
        // less on a machine slow to commit the count).
        auto wait = failure_delay(a.login);
        // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 2000 ms stays 2.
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

// The entry and masks are looked up at each call, not kept from the login, so a changed right
// counts at the next window without a new login.
uint32_t ds_Allowed(int32_t, std::string_view key) {
    std::lock_guard g(state().m);
    state().untrusted_word.clear();  // the word is about this key's answer only
    const Operator& op = state().op;
    sqlite3* d = op.number ? db() : nullptr;
    if (!d) return 0;
    Entry e = entry(d, op.number);
    // Has to come before the level test: an entry that does not verify reads as level 0 and would
    // leave without its explanation.
    if (e.untrusted) state().untrusted_word = untrusted_text(d, e.login);
    if (e.level == 0) return 0;  // removed meanwhile, or changed outside the program
    if (e.level == LevelSupervisor) return 0xFFFFFFFFu;
    // The rights editor lists no restricted user: rights kept from before a level was lowered
    // would be rights nobody can see or take back.
    if (e.level == LevelRestricted) return 0;
    bool forged = false;
    // Rights only add up: an own mask of 1 and a group mask of 6 give 7, so a user's mask cannot
    // take back what the group grants. Either call may set forged.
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
        // Taking the word also clears it, so it is shown once at most, and the message box opens
        // after the lock is released.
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

// Read from the store and not from the operator's copy, which keeps the level held at login.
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
        // A group's own grp column is ignored: -1 marks it as a group in the queue.
        u.USERGROUP = group ? -1 : static_cast<int32_t>(st.num(5));
        u.LASTPASSWORDCHANGEDATE = static_cast<int32_t>(st.num(6));
        queue.push_back(std::move(u));
    }
}

// Gives the mask stored for this number alone, without the group's share or a supervisor's full
// rights that ds_Allowed adds. As "Level" is answered first, in any case of letters, a mask under
// that key cannot be read here.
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
    // A number without a valid entry reads as level 0 and is refused, so no rights are stored for
    // a user who does not exist.
    if (!d || !supervisor(d) || entry(d, number).level == 0 || rt::CLIP(key).empty()) return false;
    Tx tx(d);
    Signer sg = signer(d, false);
    if (!tx || !sg) return false;
    Stmt st(d, "INSERT INTO rights(number, akey, mask) VALUES(?, ?, ?) "
               "ON CONFLICT(number, akey) DO UPDATE SET mask=excluded.mask");
    // Widened from unsigned, so a full mask is stored as 4294967295 and not as -1.
    st.bind(1, number).bind(2, rt::CLIP(key)).bind(3, static_cast<int64_t>(mask));
    // The row, its code and the manifest must agree, so the first failure skips the commit. The
    // manifest lists the key in capitals, which makes "Brw:Customer" and "BRW:CUSTOMER" one right
    // there.
    return st.done() && sign_right(d, sg, number, rt::CLIP(key)) &&
           resign(d, sg, [&](Manifest& m) { m.rights[{number, capitals(key)}] = static_cast<int64_t>(mask); }) &&
           tx.commit();
}

bool allowed(std::string_view key, int right) {
    // Tested before the shift, which C++ leaves undefined for 32 or more. With a mask of 5, rights
    // 0 and 2 are held and right 1 is not.
    if (right < 0 || right > 31) return false;
    return (ds_Allowed(0, key) >> right) & 1u;
}

// The message must follow the check directly, as it shows the word that ds_Allowed left for this
// key.
bool may_open(std::string_view key) {
    if (allowed(key, 0)) return true;
    ds_SecwinMessage("AccessRestricted");
    return false;
}

}  // namespace security

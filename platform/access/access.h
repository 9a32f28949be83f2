#pragma once
// Access control: who is working (the operator logged in to this process), which level they
// have, and which rights they hold for each window.
//
// The store "Access.Tps" in the data folder keeps users and groups (a number each), their
// levels, the password hash of each user (libsodium's crypto_pwhash_str: never the password)
// and a 32-bit rights mask per user or group and access key ("Brw:Customer"): bit n grants
// right n of the window's rights list, bit 0 ("Access") lets the window open.
//
// Levels: 3 supervisor (every right; edits rights and users), 2 user (rights from the masks,
// listed in the rights editor), 1 restricted user (not listed there, and holds no right: masks
// stored before their level was lowered count again only once it is raised). A user who belongs
// to a group holds the group's rights together with their own. A key that was never set grants
// nothing.
//
// There is no built-in account: on the first start (an empty store) ds_Login asks for the
// supervisor's login and password, unless the folder already holds a company's data (then the
// store was lost, and whoever starts next must not take the folder over: the supervisor puts the
// store back from a backup). Asking is done through prompts that the start-up wires to windows;
// the functions that change the store refuse callers below the supervisor level.
//
// Wrong passwords: after three failures in a row for a login name, each further try of that
// name waits before it is checked, twice as long each time. The count is kept in the store, so
// neither a new login window, nor a restart, nor another station starts it afresh; a successful
// login clears it. The wait is spent on the calling procedure thread, never the GUI thread.
//
// The files of the data folder are no boundary: whoever can write them could edit the store, and
// every station's account reads the stations' shared key file. So what grants power is signed
// with the supervisors' key: a manifest lists the digest of every entry and the mask of every
// right, the next entry number (never given twice) and a count that grows with each signing;
// its secret half is sealed to each supervisor's own key, which is sealed under their password,
// so only a supervisor's login can sign. Each user's own key signs their password hash (their own
// password change binds the new one without touching what the entry grants). Every row also
// carries a keyed code under the stations' key file, bound to the store's own id, and the
// failure counts one code for the whole table with a count of its writes. A station remembers,
// beside its key file, each folder's supervisors' public key and the highest failure count it
// saw. A row that does not verify counts as absent (its login cannot log in, its rights grant
// nothing) and is named in the refusal; counts that do not verify, or are older than seen, make
// every try wait the longest until a supervisor logs in. A store of an earlier version (no
// codes) lets nobody in until a supervisor listed in it signs it (sign_store, which convert
// offers); one of this version whose seal was removed is never signed again. A store of the
// version before the supervisors' key keeps its codes until a supervisor's login makes that key.
// What cannot be told from inside the folder: a whole store put back from an earlier copy of
// itself, and a store seen for the first time by a station.
//
// The handle argument of the ds_ calls is the application's access handle; one operator is
// logged in per process, whatever the handle.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace security {

inline constexpr int32_t LevelRestricted = 1;
inline constexpr int32_t LevelUser = 2;
inline constexpr int32_t LevelSupervisor = 3;

// A row of the users queue (ds_UsersEx).
struct UserEntry {
    std::string NAME;                 // first name, or the group's name
    std::string SURNAME;
    std::string LOGIN;
    int32_t USERGROUP = 0;            // -1 a group, 0 a user in no group, > 0 the user's group
    int32_t NUMBER = 0;
    int32_t LASTPASSWORDCHANGEDATE = 0;  // day number
    int32_t RESERVED1 = 0;
    std::string RESERVED2;
    std::string RESERVED3;
};

// What a prompt is asked for and answers.
struct LoginAnswer {
    std::string message;   // shown above the entries ("" the first time)
    std::string login;
    std::string password;
};
// ask_login: the operator's login and password; ask_supervisor: the first supervisor's login,
// name and password (the window asks for the password twice). Each answers false on Cancel.
struct Prompts {
    std::function<bool(LoginAnswer&)> ask_login;
    std::function<bool(LoginAnswer&)> ask_supervisor;
};
void set_prompts(Prompts prompts);

// ---- The library's calls ----
// The data folder of the store (first text; "" keeps the folder set before). Answers 0.
int ds_SetPath(std::string_view folder, std::string_view = {}, std::string_view = {}, int = 0, int = 0, int = 0);
int ds_SetLogo(std::string_view logo, int = 0);
// Opens (creating when missing) the store. Answers 0, or -1 when it cannot be opened.
int ds_CreSec();
int ds_SetDefaultFont(std::string_view face, int = 0, int = 0, int = 0, int = 0, int = 0, int = 0, int = 0);
// Logs an operator in through the prompts (first start: the supervisor is set up first).
// Three attempts; true when someone is logged in.
bool ds_Login(int32_t handle);
void ds_Logout(int32_t handle);

// The logged-in operator's rights mask for an access key (0 when nobody is logged in).
uint32_t ds_Allowed(int32_t handle, std::string_view key);
uint32_t ds_Allowed(int32_t handle, int32_t, std::string_view key);
// Shows the library's message for a key ("AccessRestricted").
int ds_SecwinMessage(std::string_view key);
int32_t ds_CurrentOperatorNumber(int32_t handle);   // 0 when nobody is logged in
std::string ds_CurrentLogin(int32_t handle);
int32_t ds_CurrentLevel(int32_t handle);            // 0 when nobody is logged in
// Users and groups, for a supervisor (empty for anyone else).
void ds_UsersEx(int32_t handle, std::vector<UserEntry>& queue);
// The mask of a user or group for a key; for the key "Level" its level. A supervisor may ask
// about anyone, others only about themselves (else 0).
uint32_t ds_GetAccessEx(int32_t handle, int32_t number, std::string_view key);
// Stores a mask (supervisors only); false when refused or not stored.
bool ds_SetAccessEx(int32_t handle, int32_t number, uint32_t mask, std::string_view key);

// ---- For windows and procedures ----
// Whether the operator holds right `right` (0-31) of the window `key`.
bool allowed(std::string_view key, int right);
// The check a window makes as it opens: true when the operator may open it; otherwise the
// "AccessRestricted" message is shown and the answer is false.
bool may_open(std::string_view key);

// ---- Users and groups ----
// Logs in directly (false on a wrong login or password, or a locked store).
bool login(std::string_view login, std::string_view password);
// Whether the store holds no supervisor yet (the first start).
bool needs_supervisor();
// Whether the data folder holds a company's data; the data layer tells (records in its files).
// The key fingerprint "Credentials.keyid" in the folder counts as data whatever this says.
void set_company_data_check(std::function<bool()> holds_data);
// Why no supervisor may be set up now ("" when the first-start set-up is allowed): the store
// has no supervisor but the folder holds a company's data.
std::string first_start_refusal();
// Sets up the first supervisor and logs them in; refused once a supervisor exists, and where
// first_start_refusal() says why not.
bool create_supervisor(std::string_view login, std::string_view name, std::string_view password);
// Supervisors only: add a user or a group (number, or 0 when refused), remove one, set a
// user's password or level. A group's level says whether it is listed in the rights editor.
int32_t add_user(std::string_view login, std::string_view name, std::string_view surname,
                 std::string_view password, int32_t level, int32_t group = 0);
int32_t add_group(std::string_view name, int32_t level = LevelUser);
bool remove_entry(int32_t number);
bool set_password(int32_t number, std::string_view password);
bool set_level(int32_t number, int32_t level);
// The operator changes their own password.
bool change_password(std::string_view old_password, std::string_view new_password);
// Why the operator cannot change their own password now, beyond a wrong present one ("" when
// they can): an entry of an earlier version's store has no key of its own to bind it until the
// supervisor sets the password once.
std::string own_password_refusal();
// Passwords shorter than this are refused.
inline constexpr int kMinPasswordLength = 8;
// Why a password is refused ("" when it is acceptable).
std::string password_problem(std::string_view password);

// The logins and levels of the users (not groups), for a supervisor; empty for anyone else.
struct UserRow {
    int32_t number = 0;
    std::string login, name, surname;
    int32_t level = 0;
    bool trusted = true;  // false: the entry was changed outside the program (level reads 0)
};
std::vector<UserRow> users();

// The stations' shared key file that signs the store. set_key_file names it (tests; "" drops
// the name); otherwise the source says (the data layer's key file of the card numbers, with its
// settings entry); otherwise $APP_CREDENTIALS_KEY_FILE, else
// $XDG_CONFIG_HOME/VazezivOzuzuduz/credentials.key (~/.config when unset). A key file that
// other accounts may read is refused. The first supervisor's set-up makes it when missing.
void set_key_file(std::string path);
void set_key_source(std::function<std::string()> source);
std::string key_file();

// Why `login` cannot log in beyond a wrong password, in words for the person: its entry was
// changed outside the program, the store cannot be checked on this station (no key file, another
// key), or it was never signed. "" when nothing of that holds.
std::string login_refusal(std::string_view login);

// A store of an earlier version (no seal, and nothing of this version's codes on it): the
// entries it holds ("login (level n)"), for the person to see before sign_store; empty when the
// store is signed, empty, or carries codes.
std::vector<std::string> unsigned_entries();
// Why a store without its seal is never signed again ("" when that is not the case): its rows
// carry this version's codes or keys, the folder holds "Credentials.keyid", or this station has
// seen the folder's store signed. Such a store was tampered with, not left by an earlier version.
std::string signing_refusal();
// Adopts an earlier version's store: `login` must be a supervisor listed in it and `password`
// theirs. Every row is signed under this station's key (making the key file when missing) and
// listed in the supervisors' manifest under a new supervisors' key, sealed to that supervisor.
// Refused (false) for anything but an earlier version's store, or a wrong login or password.
bool sign_store(std::string_view login, std::string_view password);

// Marks the program leaves in the data folder for a later start to follow. station_code: a
// keyed code of `data` under the stations' key file ("" when this station has no key file),
// `context` eight characters naming the use. supervisor_signature: `text` signed with the
// supervisors' key, which only a supervisor whose login opened it holds ("" for anyone else);
// supervisor_signed checks one against the key of this folder's users store.
std::string station_code(std::string_view context, std::string_view data);
std::string supervisor_signature(std::string_view text);
bool supervisor_signed(std::string_view text, std::string_view signature);
// The supervisor's restore put a users store back: its count of wrong passwords (older than
// this station has seen) is believed again, signed by the supervisor logged in.
void users_store_restored();

// Failed logins: the wait before the next try of `login` is checked (zero while fewer than
// three tries in a row failed). The first wait is `base` (two seconds unless a test shortens
// it), doubling with each further failure, at most 32 times `base`.
std::chrono::milliseconds failure_wait(std::string_view login);
// The whole of that wait, however much of it has passed.
std::chrono::milliseconds failure_delay(std::string_view login);
void set_failure_delay(std::chrono::milliseconds base);

// The hashing cost: interactive strength by default; tests may lower it.
void set_hash_cost(unsigned long long ops, size_t mem);

}  // namespace security

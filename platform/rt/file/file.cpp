/*
 * Carries out the data file verbs (OPEN, GET, NEXT, ADD, COMMIT and so on) on File objects, each
 * of which hands the work to its Impl: a NativeFile for the native driver, a TextFile for the
 * others. Most verbs clear the error state, check that the file is open and the key is its own,
 * then call the Impl; failures are left in the error state, not thrown or returned. Each thread
 * has its own table of instances and at most one transaction, while the codec and hooks are shared
 * by the process. LOGOUT must succeed before COMMIT or ROLLBACK, and closing or destroying a file
 * that takes part rolls the transaction back.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/rt/error.h"
#include "platform/rt/error_saying.h"
#include "platform/rt/file/commit_hook.h"
#include "platform/rt/file/native.h"
#include "platform/rt/file/text.h"

namespace rt::file {

namespace {

// Held while the codec, the upgrade hook or the lookup is replaced, and while instance() copies
// the lookup.
std::mutex hooks_mutex;
Codec g_codec;
bool g_has_codec = false;
UpgradeHook g_upgrade;
std::function<File*(const FileDecl&)> g_lookup;

// Keyed by the address of the declaration, not its label, so two copies of one declaration are two
// entries. The pointers are not owned: File's constructor enters itself and its destructor takes
// itself out.
thread_local std::unordered_map<const FileDecl*, File*> t_instances;

// The thread's transaction. A plain pointer, readable by every destructor that runs when the
// thread ends; the reaper below rolls back a transaction the thread left open.
thread_local detail::MultiTx* t_tx = nullptr;
std::atomic<CommitHook> g_commit_hook{nullptr};
// Transactions are numbered per thread, from 1, so a number tells apart only transactions of the
// same thread.
thread_local uint64_t t_tx_count = 0, t_tx_number = 0;

struct TxReaper {
    bool armed = false;
    ~TxReaper() {
        delete t_tx;  // rolls back
        t_tx = nullptr;
    }
};
thread_local TxReaper t_reaper;

// Ends the transaction whichever way it went: deleting one that was not committed rolls it back.
// The pointer must become null, or LOGOUT would refuse the next one.
void end_transaction() {
    delete t_tx;
    t_tx = nullptr;
}

// A file of the open transaction that is closed takes the whole transaction with it: rolled
// back, never half committed.
void leave_transaction(File& f) {
    // Null for a text file, which takes no part in transactions. Only the calling thread's
    // transaction is looked at.
    auto* n = dynamic_cast<detail::NativeFile*>(&f.impl());
    if (t_tx && n && t_tx->holds(n)) end_transaction();
}

// Common preconditions: clears the error state; false (with 37) when the file is not open.
bool ready(File& f) {
    // Clearing first means that an error seen after a verb comes from that verb and not from an
    // earlier one.
    CLEARERROR();
    if (f.is_open()) return true;
    SETERROR(err::FileNotOpen, f.name());
    return false;
}

// Finds this thread's File for a verb that is given only a key. The error names the declared path,
// as there is no File to ask for its name.
File* of_key(const Key& key) {
    CLEARERROR();
    File* f = key.file ? instance(*key.file) : nullptr;
    if (!f) SETERROR(err::FileNotOpen, key.file ? key.file->path : std::string());
    return f;
}

bool valid_key(File& f, const Key& key) {
    // Another copy of the same declaration (a program's own data layer) names the same keys.
    size_t i = static_cast<size_t>(key.index);
    // The index must be in range in both declarations before the labels are compared, since the
    // Impl then uses it on this file's own keys.
    if (key.file && key.index >= 0 && i < f.decl().keys.size() && i < key.file->keys.size() &&
        (key.file == &f.decl() || key.label() == f.decl().keys[i].label))
        return true;
    SETERROR(err::InvalidKeyFile, f.name(), "the key is not a key of this file");
    return false;
}

}  // namespace

namespace detail {
const Codec& codec() { return g_codec; }
bool has_codec() { return g_has_codec; }
const UpgradeHook& upgrade_hook() { return g_upgrade; }
}  // namespace detail

void File::Impl::fail(int code, std::string detail) const {
    // Refused because its folder may not be written (a journal, a lock file or the file itself
    // is made there): said so, rather than the bare "Access Denied".
    if (code == err::AccessDenied) {
        // The path is made absolute so that a bare file name still has a folder to test. The
        // parameter called detail does not hide the namespace here, as a name before :: is looked
        // up among namespaces and types only.
        const std::filesystem::path path = std::filesystem::absolute(detail::resolve_path(file.name())).lexically_normal();
        const std::string folder = path.parent_path().string();
        // The longer message needs a folder that exists and cannot be written. A missing folder,
        // or a refusal for another reason such as a share conflict, falls through to the plain
        // error below, which keeps the caller's detail.
        if (!folder.empty() && ::access(folder.c_str(), F_OK) == 0 && ::access(folder.c_str(), W_OK) != 0)
            return SETERROR_SAYING(code, file.name(),
                                   "The data folder " + folder + " is not writable by this account, so " +
                                       path.filename().string() +
                                       " cannot be written there (ask for write access to the folder)");
    }
    SETERROR(code, file.name(), std::move(detail));
}

// The record buffer and the declaration are kept as plain pointers, so both must outlive the File.
File::File(const FileDecl& decl, void* record) : decl_(&decl), record_(record), name_(decl.path) {
    if (decl.driver == Driver::Native) impl_ = std::make_unique<detail::NativeFile>(*this);
    else impl_ = std::make_unique<detail::TextFile>(*this);
    // The newest File for a declaration takes the entry over from an older one on the same thread.
    t_instances[decl_] = this;
}

File::~File() {
    // Must come before impl_.reset(): the transaction is searched for this very Impl and has to be
    // rolled back while it still exists.
    leave_transaction(*this);
    impl_.reset();
    auto it = t_instances.find(decl_);
    // A newer File may have taken the entry over; it must stay findable when this older one goes.
    if (it != t_instances.end() && it->second == this) t_instances.erase(it);
}

void File::set_name(std::string path) {
    // Ignored without an error while the file is open, so the name cannot drift away from the file
    // in use.
    if (!is_open()) name_ = std::move(path);
}

std::string File::disk_path() const { return detail::resolve_path(name_); }
// An open native file answers with the path its Impl holds. Otherwise the name is matched against
// the disk afresh, and the answer may change as files come and go.
std::string File::open_path() const {
    if (auto* n = dynamic_cast<detail::NativeFile*>(impl_.get()); n && is_open() && !n->disk().empty()) return n->disk();
    return disk_path();
}
bool File::is_open() const { return impl_->open(); }
int File::open_mode() const { return impl_->mode; }
std::string File::duplicate_key_label() const { return impl_->dup_key; }

// Looks in this thread's table first and asks the lookup only when the declaration is not there.
// The result may be null, which of_key reports as a file that is not open.
File* instance(const FileDecl& decl) {
    auto it = t_instances.find(&decl);
    if (it != t_instances.end()) return it->second;
    std::function<File*(const FileDecl&)> lookup;
    {
        std::lock_guard lock(hooks_mutex);
        // Copied so that it runs with the mutex released. A lookup that sets a hook, or asks for
        // another instance not yet in the table, would otherwise block on a mutex its own thread
        // holds.
        lookup = g_lookup;
    }
    return lookup ? lookup(decl) : nullptr;
}

void set_instance_lookup(std::function<File*(const FileDecl&)> lookup) {
    std::lock_guard lock(hooks_mutex);
    g_lookup = std::move(lookup);
}

void set_codec(Codec codec) {
    std::lock_guard lock(hooks_mutex);
    g_codec = std::move(codec);
    // Counts as a codec only with both halves, so one that could seal but not open is treated as
    // none.
    g_has_codec = static_cast<bool>(g_codec.seal) && static_cast<bool>(g_codec.open);
}

void set_upgrade_hook(UpgradeHook hook) {
    std::lock_guard lock(hooks_mutex);
    g_upgrade = std::move(hook);
}

// ---- Opening and closing ----

void OPEN(File& f, int share_mode) {
    detail::WaitScope wait;
    CLEARERROR();
    if (f.is_open()) return SETERROR(err::FileAlreadyOpen, f.name());
    // Otherwise duplicate_key_label() could still name the key of an earlier failure. ADD and PUT
    // clear it for the same reason.
    f.impl().dup_key.clear();
    f.impl().do_open(share_mode);
}

void CREATE(File& f) {
    detail::WaitScope wait;
    CLEARERROR();
    if (f.is_open()) return SETERROR(err::FileAlreadyOpen, f.name());
    f.impl().do_create();
}

void CLOSE(File& f) {
    CLEARERROR();
    // Closing a file that is not open is no error.
    if (!f.is_open()) return;
    // The rollback needs the file still open, so it comes before do_close.
    leave_transaction(f);
    f.impl().do_close();
}

void REMOVE(File& f) {
    CLEARERROR();
    if (f.is_open()) return SETERROR(err::AccessDenied, f.name(), "the file is open");
    std::string path = f.disk_path();
    if (!detail::path_exists(path)) return SETERROR(err::FileNotFound, f.name());
    // Taken deny-all, so the removal is refused while any other station has the file open, and
    // held until the function returns, after the unlinks.
    detail::ShareLock excl;
    if (int code = excl.acquire(path, mode::ReadWrite | mode::DenyAll)) return SETERROR(code, f.name());
    // The data file goes first. If that fails, the journal and the companion stay with it. Once it
    // is gone the journal must go too, or SQLite could try to play it back into a new file of the
    // same name.
    if (::unlink(path.c_str()) != 0) return SETERROR(err::AccessDenied, f.name());
    ::unlink((path + "-journal").c_str());
    ::unlink(detail::ShareLock::lock_path(path).c_str());
}

bool EXISTS(const File& f) { return detail::path_exists(f.disk_path()); }

// ---- Reading ----

void GET(File& f, const Key& key) {
    detail::WaitScope wait;
    // The checks run left to right and stop at the first failure, so the error reported is the
    // closed file before the wrong key.
    if (ready(f) && valid_key(f, key)) f.impl().get_key(key.index);
}

void GET(File& f, Position pos) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().get_pos(pos);
}

void SET(File& f) {
    if (ready(f)) f.impl().set_file();
}

void SET(File& f, const Key& key) {
    // The false here, against the true in the form with two keys, is what tells the Impl whether
    // to position by the key's values.
    if (ready(f) && valid_key(f, key)) f.impl().set_key(key.index, false);
}

void SET(File& f, const Key& order, const Key& values) {
    detail::WaitScope wait;
    if (!ready(f) || !valid_key(f, order)) return;
    // The second key only says that values are to be used, so it must be the same key of the same
    // declaration. Here another copy of the declaration is not accepted for it.
    if (order.index != values.index || order.file != values.file)
        return SETERROR(err::InvalidKeyFile, f.name(), "SET by a value needs the same key twice");
    f.impl().set_key(order.index, true);
}

void RESET(File& f, const Key& key, Position pos) {
    detail::WaitScope wait;
    if (ready(f) && valid_key(f, key)) f.impl().reset_key(key.index, pos);
}

void SET(const Key& key) {
    // When no File is found, the error set by of_key stands; otherwise the two-argument form
    // clears the state again and makes its own checks.
    if (File* f = of_key(key)) SET(*f, key);
}

void SET(const Key& order, const Key& values) {
    if (File* f = of_key(order)) SET(*f, order, values);
}

void RESET(const Key& key, Position pos) {
    if (File* f = of_key(key)) RESET(*f, key, pos);
}

void RESET(File& f, Position pos) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().reset_file(pos);
}

void NEXT(File& f) {
    detail::WaitScope wait;
    // NEXT and PREVIOUS are one Impl call that differs only in this direction flag.
    if (ready(f)) f.impl().next(true);
}

void PREVIOUS(File& f) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().next(false);
}

// False also when the check could not be made, so a caller that depends on the answer must look at
// the error state as well.
bool DUPLICATE(const Key& key) {
    detail::WaitScope wait;
    File* f = of_key(key);
    return f && ready(*f) && valid_key(*f, key) && f->impl().duplicate(key.index);
}

bool DUPLICATE(File& f) {
    detail::WaitScope wait;
    if (!ready(f)) return false;
    f.impl().dup_key.clear();
    // -1 takes the place of a key index: no single key is picked out, unlike in the form above.
    return f.impl().duplicate(-1);
}

bool UNOPENED(const File& f, std::string_view field) {
    // A closed file and a text file both answer false, and the error state is not cleared.
    const auto* n = f.is_open() ? dynamic_cast<const detail::NativeFile*>(&f.impl()) : nullptr;
    return n && n->unopened(field);
}

// 0 for a closed file, without setting an error.
Position POSITION(const File& f) { return f.is_open() ? f.impl().position() : 0; }

int64_t RECORDS(File& f) {
    detail::WaitScope wait;
    // 0 may mean an empty file or a closed one; the error state tells which.
    return ready(f) ? f.impl().records() : 0;
}

int64_t RECORDS(const Key& key) {
    detail::WaitScope wait;
    File* f = of_key(key);
    if (!f || !ready(*f) || !valid_key(*f, key)) return 0;
    return f->impl().records_key(key.index);
}

// ---- Writing ----

void ADD(File& f) {
    detail::WaitScope wait;
    if (!ready(f)) return;
    f.impl().dup_key.clear();
    f.impl().add();
}

void PUT(File& f) {
    detail::WaitScope wait;
    if (!ready(f)) return;
    f.impl().dup_key.clear();
    f.impl().put();
}

void DELETE(File& f) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().del();
}

void EMPTY(File& f) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().empty();
}

// ---- Batches, locks, transactions ----

void STREAM(File& f) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().stream();
}

void FLUSH(File& f) {
    detail::WaitScope wait;
    if (ready(f)) f.impl().flush();
}

void LOCK(File& f, int seconds) {
    detail::WaitScope wait;
    if (!ready(f)) return;
    // Waits for up to the given seconds within share.lock. A file opened without a companion in a
    // read-only folder gets AccessDenied.
    if (int code = f.impl().share.lock(seconds)) SETERROR(code, f.name());
}

void UNLOCK(File& f) {
    if (ready(f)) f.impl().share.unlock();
}

void LOGOUT(int seconds, const std::vector<File*>& files) {
    detail::WaitScope wait;
    CLEARERROR();
    // Transactions do not nest. The one already open is left as it is.
    if (t_tx) return SETERROR(err::TransactionActive);
    // Files opened read-only and text files take no part.
    std::vector<detail::NativeFile*> part;
    // Null entries are skipped, but one closed file refuses the whole call before anything has
    // begun.
    for (File* f : files) {
        if (!f) continue;
        if (!f->is_open()) return SETERROR(err::FileNotOpen, f->name());
        auto* n = dynamic_cast<detail::NativeFile*>(&f->impl());
        if (n && (n->mode & 0x0f) != 0) part.push_back(n);
    }
    auto tx = std::make_unique<detail::MultiTx>();
    detail::NativeFile* failed = nullptr;
    std::string detail;
    // On failure tx is still owned here, so returning destroys it and the thread is left with no
    // transaction.
    if (int code = tx->begin(std::move(part), seconds, failed, detail))
        return SETERROR(code, failed ? failed->file.name() : std::string(), detail);
    // Touching the reaper makes sure this thread has constructed it, so that its destructor runs
    // when the thread ends. The flag itself is not read.
    t_reaper.armed = true;
    t_tx = tx.release();
    t_tx_number = ++t_tx_count;
}

void LOGOUT(int seconds, std::initializer_list<File*> files) { LOGOUT(seconds, std::vector<File*>(files)); }

void COMMIT() {
    detail::WaitScope wait;
    CLEARERROR();
    if (!t_tx) return SETERROR(err::NoTransaction);
    // Copied now because end_transaction destroys the list it comes from. The list is empty when
    // all the files named were text or read-only.
    std::string name = t_tx->files().empty() ? std::string() : t_tx->files().front()->file.name();
    std::string detail;
    // Loaded once, so the list is filled exactly when the hook will be called, even if another
    // thread changes the hook meanwhile.
    const CommitHook hook = g_commit_hook.load(std::memory_order_relaxed);
    std::vector<const File*> committed;
    if (hook)
        for (const detail::NativeFile* n : t_tx->files()) committed.push_back(&n->file);
    int code = t_tx->commit(detail);
    // The transaction ends even when the commit failed: what was not committed is rolled back, and
    // the caller must start again with LOGOUT. It also ends before the hook runs, so the hook may
    // open a transaction of its own.
    end_transaction();
    if (code) return SETERROR(code, name, detail);
    if (hook) hook(committed);
}

void set_commit_hook(CommitHook hook) { g_commit_hook.store(hook, std::memory_order_relaxed); }

void ROLLBACK() {
    CLEARERROR();
    if (!t_tx) return SETERROR(err::NoTransaction);
    end_transaction();
}

bool in_transaction() { return t_tx != nullptr; }

// 0 means no open transaction, which cannot be mistaken for a real number as those start at 1.
uint64_t transaction_number() { return t_tx ? t_tx_number : 0; }

// ---- Maintenance ----

void PACK(File& f) {
    detail::WaitScope wait;
    CLEARERROR();
    // PACK and BUILD do not ask for an open file as the other verbs do; the Impl is called either
    // way.
    f.impl().pack();
}

void BUILD(File& f) {
    detail::WaitScope wait;
    CLEARERROR();
    f.impl().build(-1);
}

void BUILD(const Key& key) {
    detail::WaitScope wait;
    File* f = of_key(key);
    if (f && valid_key(*f, key)) f->impl().build(key.index);
}

// For a closed file the answer is the error's text, so the result is not always a finding about
// the contents.
std::string integrity_check(File& f) { return ready(f) ? f.impl().check() : rt::ERROR(); }

// Takes "name" or "name=value", the name in any case: "CACHE=2048" sets the value and then answers
// with it, "CACHE" only answers. No option needs an open file at this level.
std::string SEND(File& f, std::string_view option) {
    CLEARERROR();
    std::string opt(option);
    auto eq = opt.find('=');
    std::string name = opt.substr(0, eq);
    if (detail::iequals(name, "Recover")) {
        if (eq != std::string::npos) {
            // A negative value becomes 0, and so does text that is not a number.
            f.impl().recover_seconds = std::max(0, static_cast<int>(detail::parse_number(opt.substr(eq + 1))));
            if (auto* n = dynamic_cast<detail::NativeFile*>(&f.impl())) n->set_busy(f.impl().recover_seconds);
        }
        // Recovery runs on each such call, whether or not a time was given with it.
        return std::to_string(f.impl().recover());
    }
    if (detail::iequals(name, "CACHE")) {
        auto* n = dynamic_cast<detail::NativeFile*>(&f.impl());
        // A text file has no cache: the answer is empty and no error is set.
        if (!n) return {};
        if (eq != std::string::npos) n->set_cache(static_cast<int>(detail::parse_number(opt.substr(eq + 1))));
        return std::to_string(n->cache_kib);
    }
    if (detail::iequals(name, "QUICKSCAN")) {
        if (eq != std::string::npos) {
            std::string v = opt.substr(eq + 1);
            bool on = detail::iequals(v, "on") || v == "1";
            // Anything but on, 1, off or 0 is refused before the setting is touched, so a misspelt
            // value does not switch it off.
            if (!on && !detail::iequals(v, "off") && v != "0") {
                SETERROR(err::NotSupported, f.name(), "QUICKSCAN takes on or off: " + v);
                return {};
            }
            if (auto* n = dynamic_cast<detail::NativeFile*>(&f.impl())) n->set_quick_scan(on);
            else f.impl().quick_scan = on;
        }
        return f.impl().quick_scan ? "on" : "off";
    }
    // Reached only by names that matched none of the options above.
    SETERROR(err::NotSupported, f.name(), "unknown driver option: " + name);
    return {};
}

}  // namespace rt::file

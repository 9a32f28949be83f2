#pragma once
// Shared by the drivers of the storage engine; not part of its interface.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rt/file/file.h"
#include "platform/rt/file/waits.h"

namespace rt::file::detail {

using Val = std::variant<int64_t, double, std::string>;

// ---- Field values ----
bool is_text(FieldType t);
bool is_integer(FieldType t);
// Cuts to at most `chars` UTF-8 characters (never splitting a character).
std::string cut_chars(std::string_view s, size_t chars);
std::string clip(std::string_view s);
// Width a stored text may have: STRING(n) n, CSTRING(n) n-1.
size_t text_width(const FieldDecl& f);
// The field's value as stored: text clipped and cut, numbers as they are.
Val field_value(const FieldDecl& f, const void* record);
// Puts a value into the field: text cut to width, a non-number text into a number gives 0, a
// number past an integer type's range the nearest end of the range.
void set_field(const FieldDecl& f, void* record, const Val& v);
void set_field_int(const FieldDecl& f, void* record, int64_t v);
void set_field_real(const FieldDecl& f, void* record, double v);
void set_field_text(const FieldDecl& f, void* record, std::string_view text);
// Clips and cuts every text field of the buffer in place.
void normalize(const FileDecl& d, void* record);
// Parses a whole text as a number; 0 when it is not one. `too_large`: a number past a double.
double parse_number(std::string_view s, bool* ok = nullptr, bool* too_large = nullptr);
// Whether the field holds the number (an integer type truncates it) without changing it.
bool fits(const FieldDecl& f, double v);
std::string number_text(const FieldDecl& f, const void* record);
bool is_blank(const Val& v);

int field_index(const FileDecl& d, std::string_view name);  // -1 when missing
bool iequals(std::string_view a, std::string_view b);

// ---- Paths and share locks ----
// The path on disk for a declared name: backslashes to slashes, ".\" dropped, each component
// matched without regard to case where the exact one is missing.
std::string resolve_path(const std::string& declared);
bool path_exists(const std::string& path);
// Creates the folders leading to `path`. False on failure.
bool make_parent_dirs(const std::string& path);

class ShareLock;

// ---- Waiting for locks (waits.cpp) ----
// One wait for a lock on the calling thread: pause() sleeps a little, as SQLite's own busy
// timeout does, and tells the lock-wait handler once the wait has lasted; false when the time
// is up or the person cancelled. seconds < 0: the station's lock wait, taken at restart();
// slack_ms is added to the seconds.
class LockWait {
public:
    LockWait(std::string file, int seconds, int slack_ms = 0)
        : file_(std::move(file)), seconds_(seconds), slack_ms_(slack_ms) {
        restart();
    }
    ~LockWait();
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;
    void restart();
    bool pause();
    void set_seconds(int seconds) { seconds_ = seconds; }
    void set_file(std::string file) { file_ = std::move(file); }
    // The files' share locks that show other instances this one waits for them, from its first
    // pause to the end of the operation (WaitScope): a station that ends a transaction while
    // others wait lets them go first.
    void set_marks(std::vector<ShareLock*> marks);
    void unmark();

private:
    std::string file_;
    int seconds_;
    int slack_ms_;
    int limit_ms_ = 0;
    int count_ = 0;
    int64_t started_ns_ = 0;
    std::vector<ShareLock*> marks_;
    bool marked_ = false;
};
// SQLite's busy handler over a LockWait (the argument); a new episode restarts it.
int busy_handler(void* wait, int count);
// Marks an operation of the engine: when the outermost one ends, a wait that was told to the
// handler is told to be over.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};
// seconds, or the station's lock wait for kStationWait (any negative number).
int effective_wait(int seconds);
// Why writes to the data file at `path` are refused (its folder's refusal); empty when not.
std::string refused(const std::string& path);

// Share-mode and whole-file locks between instances (threads and processes), held as OFD locks
// on a hidden companion file, so they never disturb SQLite's own locks on the data file.
class ShareLock {
public:
    ShareLock() = default;
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;
    // Takes the open locks of `mode`; returns 0 or an error code (5 share conflict, 90).
    int acquire(const std::string& data_path, int mode);
    void release();
    bool held() const { return fd_ >= 0; }
    // Whether another instance has the file open.
    bool others_open() const;
    // Whole-file LOCK: waits up to `seconds` (kStationWait: the station's); 0 or 32.
    int lock(int seconds);
    void unlock();
    bool locked() const { return locked_; }
    // Whether another instance holds the whole-file LOCK.
    bool locked_by_other() const;
    // Waits up to `seconds` until no other instance holds the LOCK; 0 or 32.
    int wait_unlocked(int seconds) const;
    // Shows other instances that this one waits for the file (LockWait), and asks whether
    // another instance waits.
    void mark_waiting(bool on);
    bool others_waiting() const;
    static std::string lock_path(const std::string& data_path);
    // Removes the companion file when no instance has the file open (text files in a person's
    // own folders leave nothing of ours beside them).
    static void remove_unused(const std::string& data_path);

private:
    int fd_ = -1;
    bool locked_ = false;
    std::string name_;  // the data file's name, for the wait's notice
};

// ---- Hooks (file.cpp) ----
const Codec& codec();
bool has_codec();
const UpgradeHook& upgrade_hook();

}  // namespace rt::file::detail

namespace rt::file {

// Each driver implements the operations; the free functions check the common preconditions.
struct File::Impl {
    explicit Impl(File& f) : file(f) {}
    virtual ~Impl() = default;
    File& file;
    std::string dup_key;
    int mode = -1;
    int recover_seconds = kStationWait;  // "Recover=n"; until then the station's lock wait
    int recover() const { return detail::effective_wait(recover_seconds); }
    bool quick_scan = false;  // "QUICKSCAN=on": the file is mostly walked, not written
    detail::ShareLock share;

    const FileDecl& decl() const { return file.decl(); }
    bool open() const { return mode >= 0; }
    // Sets the thread's error state for this file.
    void fail(int code, std::string detail = {}) const;

    virtual void do_open(int mode) = 0;
    virtual void do_create() = 0;
    virtual void do_close() = 0;
    virtual void get_key(int key) = 0;
    virtual void get_pos(Position pos) = 0;
    virtual void set_file() = 0;
    virtual void set_key(int key, bool from_values) = 0;
    virtual void reset_key(int key, Position pos) = 0;
    virtual void reset_file(Position pos) = 0;
    virtual void next(bool forward) = 0;
    virtual Position position() const = 0;
    virtual int64_t records() = 0;
    virtual int64_t records_key(int key) = 0;
    virtual void add() = 0;
    virtual void put() = 0;
    virtual void del() = 0;
    virtual void empty() = 0;
    virtual void stream() = 0;
    virtual void flush() = 0;
    virtual void pack() = 0;
    virtual void build(int key) = 0;  // -1: every key
    virtual std::string check() { return "ok"; }
    // Key k's value in the buffer held by another record; k = -1: any unique key.
    virtual bool duplicate(int /*k*/) { return false; }
};

}  // namespace rt::file

#pragma once
// Data files and their operations, in the runtime's style: a per-thread file instance with its
// record buffer, free functions that act on it and leave their outcome in the thread's error
// state (platform/rt/error.h: ERRORCODE(), ERROR(), ERRORFILE()).
//
//   thread_local CustomerRecord CUS;
//   thread_local rt::file::File CUSTOMER(CUSTOMER_DECL, &CUS);
//   inline const rt::file::Key CUS_CustomerNo_Key{&CUSTOMER_DECL, 0};
//
//   OPEN(CUSTOMER);                     // 0x42 read/write deny none
//   CUS.CustomerNo = "C100";
//   GET(CUSTOMER, CUS_CustomerNo_Key);  // ERRORCODE() == 35 when missing
//   SET(CUS_CustomerNo_Key, CUS_CustomerNo_Key);
//   while (NEXT(CUSTOMER), !ERRORCODE()) { ... }
//
// Codes set: 2 file missing (create off), 5 access denied (share mode, read-only), 32 locked by
// another station after the lock recovery time, 33 NEXT/PREVIOUS past the end, 35 not found,
// 37 not open, 40 duplicate key (duplicate_key_label() names the key), 46 keys must be rebuilt,
// 52 already open, 56/91 transaction state, 80 not supported by the driver, 89 changed by another
// station since read, 90 other driver errors (FILEERROR() has the driver's text).
//
// Native files are SQLite databases, one per file, at the declared path (backslashes become
// slashes; each name is matched in its folder without regard to case; a missing folder is created
// with the file, and an empty file, left by a making cut short, is made as a missing one). Every
// instance has its own connection and is used by one thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/file/decl.h"

namespace rt::file {

// Share modes of OPEN (the runtime's access | sharing bits).
namespace mode {
inline constexpr int ReadOnly = 0x00;
inline constexpr int WriteOnly = 0x01;
inline constexpr int ReadWrite = 0x02;
inline constexpr int DenyAll = 0x10;
inline constexpr int DenyWrite = 0x20;
inline constexpr int DenyRead = 0x30;
inline constexpr int DenyNone = 0x40;
inline constexpr int Shared = ReadWrite | DenyNone;  // 0x42, the default
}  // namespace mode

// Where a record stands: its record id (stable for the life of the record, also across PACK).
// 0 is no position.
using Position = int64_t;

class File;

// A key of a declared file: usable with any thread's instance of that file.
struct Key {
    const FileDecl* file = nullptr;
    int index = 0;  // into file->keys
    const KeyDecl& decl() const { return file->keys[static_cast<size_t>(index)]; }
    const std::string& label() const { return decl().label; }
};

// One thread's instance of a data file: open state, position, a pointer to its record buffer.
// Construction is cheap and opens nothing. Not shareable between threads. Destroying an open
// instance closes it (an active STREAM is flushed, an open transaction rolled back).
class File {
public:
    File(const FileDecl& decl, void* record);
    template <class R>
    File(const FileDecl& decl, R* record) : File(decl, static_cast<void*>(record)) {}
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const FileDecl& decl() const { return *decl_; }
    void* record() const { return record_; }
    // The file's name: the declared path, or the one given with set_name (the NAME attribute).
    const std::string& name() const { return name_; }
    // Changes the path used by the next OPEN/CREATE (import/export files chosen at run time).
    // Ignored while the file is open.
    void set_name(std::string path);
    // The path on disk the name resolves to now (case-insensitive match in each folder).
    std::string disk_path() const;
    // The path the open instance reads, fixed when it opened (the working folder may have
    // changed since); disk_path() when it is not open.
    std::string open_path() const;

    bool is_open() const;
    int open_mode() const;  // the mode of the current open, -1 when closed

    // The label of the key that refused the last ADD/PUT of this instance with error 40.
    std::string duplicate_key_label() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    const FileDecl* decl_;
    void* record_;
    std::string name_;
    std::unique_ptr<Impl> impl_;
};

// The calling thread's instance of a declared file: the last one constructed on this thread, or
// the one the lookup hook gives (the data layer creates its instances lazily). nullptr if none.
File* instance(const FileDecl& decl);
void set_instance_lookup(std::function<File*(const FileDecl&)> lookup);

// ---- Opening and closing -------------------------------------------------------------------
// Opens in the share mode; a missing file is created empty when decl.create is set (else 2).
// An older structure version is upgraded on the way (see set_upgrade_hook).
void OPEN(File& f, int share_mode = mode::Shared);
// Creates the file empty (replacing an existing one: its records are lost). Leaves it closed.
void CREATE(File& f);
void CLOSE(File& f);
// Deletes the closed file from disk.
void REMOVE(File& f);
// Whether the file exists on disk (under its case-insensitive name).
bool EXISTS(const File& f);

// ---- Reading -------------------------------------------------------------------------------
// Reads the record whose key components equal the buffer's (first one of equal DUP values).
// GET leaves the NEXT/PREVIOUS sequence where it was; the buffer is untouched on failure.
void GET(File& f, const Key& key);
// Reads the record at a position (35 when it is gone).
void GET(File& f, Position pos);
inline void REGET(File& f, Position pos) { GET(f, pos); }

// Positions for NEXT/PREVIOUS:
//  SET(file): file order (record id), from the start (NEXT) or end (PREVIOUS).
//  SET(key): key order from the start (NEXT) or the end (PREVIOUS).
//  SET(key, key): key order from the key value in the buffer: NEXT reads the first record whose
//    key is >= that value, PREVIOUS the last whose key is <= it. A partial value works: the
//    caller leaves the remaining components blank/zero (or sets them to their highest value).
//  RESET(key, pos): key order from the record at pos: NEXT reads that record, PREVIOUS the one
//    before it (35 when the record is gone).
//  RESET(file, pos): file order from pos: NEXT reads the record at pos or the next one after
//    it, PREVIOUS the one before.
void SET(File& f);
void SET(const Key& key);
void SET(const Key& order, const Key& values);
void RESET(const Key& key, Position pos);
void RESET(File& f, Position pos);
// The same with an explicit instance (when a thread drives several instances of one file).
void SET(File& f, const Key& key);
void SET(File& f, const Key& order, const Key& values);
void RESET(File& f, const Key& key, Position pos);

// Reads the next/previous record in the current order into the buffer; 33 at the end (or
// without a SET). Records read ahead are dropped when this instance writes; a record changed
// by another station since it was read ahead is caught by PUT (89).
void NEXT(File& f);
void PREVIOUS(File& f);
// Whether the buffer's value of the key is held by another record than the one last read
// (for a unique key: whether ADD/PUT would fail with 40).
bool DUPLICATE(const Key& key);
// Whether any unique key of the buffer is held by another record; duplicate_key_label() names it.
bool DUPLICATE(File& f);
// Position of the record last read, added or written (0 when none).
Position POSITION(const File& f);
// Number of records in the file.
int64_t RECORDS(File& f);
// Number of records listed by a key (an OPT key leaves out all-blank ones).
int64_t RECORDS(const Key& key);

// ---- Writing -------------------------------------------------------------------------------
// Adds the buffer as a new record (40 on a duplicate unique key; the buffer's strings are cut
// to their widths as stored). Afterwards the new record is the one last read.
void ADD(File& f);
// Writes the buffer over the record last read (89 when another station changed it since,
// 35 when it was deleted meanwhile, 40 on a duplicate).
void PUT(File& f);
// Deletes the record last read.
void DELETE(File& f);
// Deletes every record; 5 while another instance (thread or station) has the file open.
void EMPTY(File& f);

// ---- Batches, locks, transactions ----------------------------------------------------------
// Batch mode: writes go into one transaction until FLUSH (a crash loses at most the batch).
void STREAM(File& f);
void FLUSH(File& f);
// Whole-file lock between stations/threads: others can read but not write or lock.
// Waits up to `seconds` (32 when still held by another).
void LOCK(File& f, int seconds = 0);
void UNLOCK(File& f);
// A transaction over several open files, taken within `seconds` (32 when another holds one of
// them); files opened read-only and text files take no part. It commits all of its files or
// none, also when the commit fails (a lock, an I/O error: COMMIT sets the error and everything
// is rolled back) or the process dies during it (undone at the next open). Until COMMIT or
// ROLLBACK every read and write of its files by this thread belongs to it. At most 11 files
// take part (80 beyond). Closing one of its files, or the end of the thread, rolls it back.
// COMMIT/ROLLBACK end it (91 without one, 56 when one is active).
void LOGOUT(int seconds, std::initializer_list<File*> files);
void LOGOUT(int seconds, const std::vector<File*>& files);
void COMMIT();
void ROLLBACK();
bool in_transaction();
// This thread's transaction, by a number no other transaction of the thread has had; 0: none.
uint64_t transaction_number();

// ---- Maintenance ---------------------------------------------------------------------------
// Reclaims free space (the file must not be open by this instance; takes it exclusively).
void PACK(File& f);
// Rebuilds every key of the file (or one key), open or closed (a closed file is taken
// exclusively for it). 40 when records hold a value twice that a unique key refuses;
// duplicate_key_label() names that key. After a failed OPEN with 46 this is the repair.
void BUILD(File& f);
void BUILD(const Key& key);
// Removes the super-journals in a data folder that no file's journal refers to any more (left
// by saves killed before their commit, or by a crash recovered elsewhere); those of a save
// still running or still to be rolled back stay. The first OPEN of a file of a folder in a
// process does it for that folder. Returns how many were removed.
int remove_stale_super_journals(const std::string& folder);
// Checks the open file's structure and keys: "ok", or the problems found.
std::string integrity_check(File& f);
// Driver options: "Recover=n" sets the lock recovery in seconds (how long a locked file is
// waited for); "QUICKSCAN=on" / "QUICKSCAN=off" switches quick-scan reading, for a file that
// is walked much and written little: it is read through a memory map and walks read ahead in
// longer pages (it stays set across CLOSE and OPEN of the instance). Returns the option's
// value after the call.
std::string SEND(File& f, std::string_view option);

// ---- Hooks ---------------------------------------------------------------------------------
// Protected fields (FileDecl::protected_fields) are stored through this codec: seal() turns the
// plain text (a number's text for number fields) into the stored text; open() gives the plain
// text of a stored value and must give text that was never sealed unchanged. A key over a
// protected field indexes a hidden column with index() of the plain value, so a key value finds
// its records and one value's records stay together, but they are ordered by the hash, not by
// the plain value. Reading a value that cannot be opened gives blank, and PUT keeps such a
// value as stored while the buffer holds blank; writing a non-blank value that cannot be sealed
// fails with 5 and stores nothing. Without a codec, values are stored as they are. Set once at
// start-up, before any open.
struct Codec {
    // nullopt: no key to seal with on this station
    std::function<std::optional<std::string>(std::string_view plain)> seal;
    // nullopt: the value cannot be opened here (no key, another key, tampered)
    std::function<std::optional<std::string>(std::string_view stored)> open;
    // keyed hash of the plain value, ASCII letters folded to lower case first; nullopt: no key
    std::function<std::optional<std::string>(std::string_view plain)> index;
};
void set_codec(Codec codec);
// Whether the record last read holds the protected field `field` blank because its stored value
// could not be opened on this station (so blank there means unknown, not empty).
bool UNOPENED(const File& f, std::string_view field);

// Runs when a file with an older structure version is opened for writing: after the engine
// has added the missing columns and carried the renamed ones, before it rebuilds changed keys,
// inside the upgrade's transaction (the hook may read and write records of f). A hook
// returning false undoes the upgrade and fails the OPEN with 47. One process-wide hook.
using UpgradeHook = std::function<bool(File& f, int stored_version)>;
void set_upgrade_hook(UpgradeHook hook);

}  // namespace rt::file

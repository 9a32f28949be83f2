#pragma once
// The file manager: one thread's access to one data file. It opens the file (counted), reads,
// adds, changes and deletes records of the thread's record buffer, numbers new records, and
// reports every failure through its error manager. Operations return Level::Benign on success.
//
//   ACCESS_CUSTOMER->Open();
//   CUS.CustomerNo = "C100";
//   if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign) ...
//
// Numbering (PrimeRecord/PrimeAutoInc): every registered key with an auto-numbered component
// gets the highest value in the key plus 1 (within equal leading components for a line number)
// and the record is added at once to reserve it; Insert then writes over the reserved record,
// CancelAutoInc deletes it again. Both act on the reservation only while it is still on file as
// it was made: at its place with the numbers it was given. Stations share the files and a freed
// place is given again, so a reservation gone by other means (a posting's delete, a rollback,
// another station) may be another station's record by now.
#include <memory>
#include <string>
#include <vector>

#include "platform/abc/data/error.h"
#include "platform/abc/data/record.h"
#include "platform/rt/file/file.h"

namespace abc {

class RelationManager;

class FileManager {
public:
    FileManager();
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Binds the manager to the thread's file instance; nothing is opened yet.
    virtual void Init(rt::file::File& file, ErrorClass* errors);
    // Closes what this manager opened and forgets the file.
    virtual void Kill();
    void SetErrors(ErrorClass* errors) { errors_ = errors; }
    ErrorClass* Errors() const { return errors_; }

    // Settings taken at first use.
    bool Create = true;
    int LockRecover = 10;
    int OpenMode = rt::file::mode::Shared;
    bool LazyOpen = false;  // Open only counts; the file is opened when it is first used
    int CacheKib = 0;       // the file's page cache in KiB once open (0: the driver's own)

    // Registers a key (first use registers the declared keys in order when none were added).
    void AddKey(const rt::file::Key& key, int auto_component);

    rt::file::File& file() const { return *file_; }
    void* Buffer() const { return file_->record(); }
    const rt::file::FileDecl& decl() const { return file_->decl(); }
    // The name messages show as %File: the kit name until first use, then the file's name.
    const std::string& GetName() const { return name_; }
    bool Initialised() const { return file_ != nullptr; }

    // Opening: counted per manager (that is, per thread).
    virtual Level Open();
    virtual Level Close();
    // Makes the file ready: opens it on first need (it then stays open until Kill). A lazily
    // opened file (LazyOpen) that was never opened reports "File Usage Error".
    virtual Level UseFile();
    int OpenCount() const { return open_count_; }

    // Reading. Fetch/TryFetch read the record whose key components equal the buffer's and fail
    // without a message; Fetch then clears the buffer, TryFetch leaves it as it was.
    Level Fetch(const rt::file::Key& key);
    Level TryFetch(const rt::file::Key& key);
    // Next/Previous in the order last SET; Notify at the end, read errors are reported.
    Level Next();
    Level Previous();
    Level TryNext();
    Level TryPrevious();

    // Writing.
    Level Insert();
    Level TryInsert();
    // Writes the buffer over the record last read. from_form: on a change by another station the
    // stored record is read back into the buffer after the message.
    Level Update(bool from_form = false);
    Level TryUpdate();
    Level DeleteRecord(bool query = false);
    // Reports a failed write of this file as Update does (the failure's code, text and key).
    Level ReportWriteError(int code, const std::string& text, const std::string& duplicate_key,
                           bool from_form = false);

    // Numbering: clears the buffer (unless suppressed), sets the defaults (PrimeFields), then
    // numbers and reserves the record. The Try forms fail without a message.
    Level PrimeRecord(bool suppress_clear = false);
    Level TryPrimeRecord(bool suppress_clear = false);
    Level PrimeAutoInc();
    Level TryPrimeAutoInc();
    // Deletes a reserved record (through rm when given, so its delete rules apply).
    Level CancelAutoInc(RelationManager* rm = nullptr);
    bool HasAutoInc() const;
    rt::file::Position ReservedPosition() const { return reserved_; }
    // The record at pos was written or deleted by other means: it is no longer a reservation.
    void Written(rt::file::Position pos) {
        if (pos && pos == reserved_) forget_reservation();
    }

    // Buffer save/restore (ids from SaveBuffer; RestoreBuffer frees the slot and zeroes the id).
    int SaveBuffer();
    void RestoreBuffer(int& id, bool restore = true);

    // The buffer with the record last read, and the walk in `order` when given: RestoreFile makes
    // that record the one last read again and, with an order, the next Next reads the one after.
    int SaveFile(const rt::file::Key* order = nullptr);
    void RestoreFile(int& id, bool restore = true);

    // A key's components and the field of component n (1-based; nullptr when out of range).
    static int GetComponents(const rt::file::Key& key);
    static const rt::file::FieldDecl* GetField(const rt::file::Key& key, int n);

    // Error reporting with this file's name.
    Level Throw(int id);
    Level ThrowMessage(int id, const std::string& message);
    Level ThrowFile(int id, const std::string& file);  // %File names another file

protected:
    // Runs once, before the first operation: takes the settings and registers the keys.
    virtual void FirstUse();
    // Defaults of a new record (PrimeRecord).
    virtual void PrimeFields() {}

private:
    void set_cache();
    struct KeyReg {
        rt::file::Key key;
        int auto_component;
    };
    ErrorClass& errors() const;
    Level fail_with(int id);
    Level add_failed(int code, bool quiet);
    void ensure_first_use();
    Level prime(bool quiet);
    Level open_file();
    Level number_and_add(bool quiet, bool for_insert);
    bool number_once(std::string& failed_key, int& code);
    bool is_auto_key(const std::string& label) const;
    Level insert(bool quiet);
    // Whether the record at the reserved place is still the reservation this manager made (read
    // into the buffer when it is); forgets the reservation when it is not.
    bool read_own_reservation();
    void forget_reservation();
    Level update(bool quiet, bool from_form);
    Level read(bool next, bool quiet);

    rt::file::File* file_ = nullptr;
    ErrorClass* errors_ = nullptr;
    std::string name_;
    bool first_use_done_ = false;
    bool owns_ = false;  // this manager opened the file (not someone else on the thread)
    bool cache_set_ = false;  // CacheKib given to the file
    bool used_ = false;  // opened by UseFile, closes at Kill
    int open_count_ = 0;
    rt::file::Position reserved_ = 0;
    // What the reservation was given: each numbered key's components up to its numbered one.
    std::vector<std::pair<const rt::file::FieldDecl*, FieldValue>> reserved_numbers_;
    std::vector<KeyReg> keys_;
    std::vector<std::unique_ptr<RecordCopy>> saved_;
    struct SavedFile {
        RecordCopy buffer;
        rt::file::Position pos = 0;
        const rt::file::Key* order = nullptr;
    };
    std::vector<std::unique_ptr<SavedFile>> saved_files_;
};

}  // namespace abc

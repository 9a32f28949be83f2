/*
 * Opens, reads, numbers and writes one file's records through the file's record buffer, and turns
 * the runtime's error codes into Level results, with or without a message. Init attaches the file
 * before anything else; reads and writes then pass through UseFile, which opens the file on
 * demand. Records with auto-numbered keys can be added early as a reservation by the priming
 * methods; Insert later writes over that record, and CancelAutoInc deletes it. The open count and
 * the ownership flags decide whether Close really closes.
 */
#include "platform/abc/data/file_manager.h"

#include <algorithm>
#include <optional>

#include "platform/abc/data/relation_manager.h"
#include "platform/rt/error.h"
#include "platform/rt/file/numbers.h"

namespace abc {

namespace fs = rt::file;
using rt::ERRORCODE;
namespace err = rt::err;

namespace {

// Stands in when a manager was given no error manager, so failures are still shown.
ErrorClass& fallback_errors() {
    static ErrorClass* e = new ErrorClass;
    return *e;
}

}  // namespace

FileManager::FileManager() = default;

FileManager::~FileManager() {
    // Only a pointer to the file is held: the file must still exist here, because Kill asks
    // whether it is open.
    if (file_) Kill();
}

void FileManager::Init(fs::File& file, ErrorClass* errors) {
    file_ = &file;
    errors_ = errors;
    name_ = file.decl().kit_name.empty() ? file.decl().label : file.decl().kit_name;
    first_use_done_ = false;
    owns_ = false;
    cache_set_ = false;
    used_ = false;
    open_count_ = 0;
    forget_reservation();
    keys_.clear();
    saved_.clear();
}

void FileManager::Kill() {
    if (!file_) return;
    // A file that was already open when this manager came to it is left open for whoever opened
    // it.
    if (owns_ && file_->is_open()) fs::CLOSE(*file_);
    open_count_ = 0;
    owns_ = false;
    used_ = false;
    saved_.clear();
    file_ = nullptr;
}

void FileManager::AddKey(const fs::Key& key, int auto_component) { keys_.push_back(KeyReg{key, auto_component}); }

void FileManager::FirstUse() {
    // Keys registered earlier by AddKey stand; only an empty list is filled from the declaration.
    if (keys_.empty()) {
        const auto& keys = decl().keys;
        for (size_t i = 0; i < keys.size(); ++i) AddKey(fs::Key{&decl(), static_cast<int>(i)}, keys[i].auto_component);
    }
}

void FileManager::ensure_first_use() {
    if (first_use_done_) return;
    first_use_done_ = true;
    FirstUse();
    name_ = file_->name();
}

ErrorClass& FileManager::errors() const { return errors_ ? *errors_ : fallback_errors(); }

Level FileManager::Throw(int id) {
    ErrorClass& e = errors();
    // Overwrites any file name set before, so a message about another file has to go through
    // ThrowFile.
    e.SetFile(name_);
    return e.Throw(id);
}

// Reports the runtime's current error under `id`; a failure stays a failure whatever the
// message's level.
Level FileManager::fail_with(int id) {
    errors().SetErrors();
    Level l = Throw(id);
    // An entry turned Benign by SetFatality, or a User question answered yes, would otherwise read
    // as success.
    return l == Level::Benign ? Level::Notify : l;
}

Level FileManager::ThrowFile(int id, const std::string& file) {
    ErrorClass& e = errors();
    return e.ThrowFile(id, file);
}

Level FileManager::ThrowMessage(int id, const std::string& message) {
    ErrorClass& e = errors();
    e.SetMessage(message);
    return Throw(id);
}

// ---- Opening -------------------------------------------------------------------------------

Level FileManager::open_file() {
    int mode = OpenMode;
    // Each remedy has a flag and is tried once, so the loop ends: at the latest, the same error a
    // second time falls through to OpenFailed.
    bool recovered = false, created = false, rebuilt = false, read_only = false;
    for (;;) {
        fs::OPEN(*file_, mode);
        int code = ERRORCODE();
        if (code == err::NoError || code == err::FileAlreadyOpen) {
            // Ownership comes only with an open made here; FileAlreadyOpen counts as success but
            // leaves closing to the other opener.
            owns_ = code == err::NoError;
            set_cache();
            rt::CLEARERROR();
            return Level::Benign;
        }
        ErrorClass& e = errors();
        if (code == err::FileLocked && !recovered) {
            recovered = true;
            fs::SEND(*file_, "Recover=" + std::to_string(LockRecover));
            continue;
        }
        if ((code == err::FileNotFound || code == err::PathNotFound) && Create && !created) {
            created = true;
            fs::CREATE(*file_);
            if (ERRORCODE()) return fail_with(Msg::CreateFailed);
            continue;
        }
        if (code == err::AccessDenied && !read_only) {
            read_only = true;
            e.SetErrors();
            Throw(Msg::OpenReadOnly);
            // ReadOnly takes the place of the low four bits of OpenMode while bits 4 to 7 are
            // kept; the new mode also holds for any further retry in this call.
            mode = fs::mode::ReadOnly | (OpenMode & 0xF0);
            continue;
        }
        if (code == err::InvalidKeyFile && !rebuilt) {
            rebuilt = true;
            e.SetErrors();
            Throw(Msg::RebuildKey);
            fs::BUILD(*file_);
            if (ERRORCODE()) return fail_with(Msg::RebuildFailed);
            continue;
        }
        return fail_with(Msg::OpenFailed);
    }
}

// Once for the thread's instance: the driver keeps it over a close and the next open.
void FileManager::set_cache() {
    if (CacheKib <= 0 || cache_set_ || !file_->is_open()) return;
    fs::SEND(*file_, "CACHE=" + std::to_string(CacheKib));
    cache_set_ = true;
}

Level FileManager::Open() {
    ensure_first_use();
    if (!LazyOpen && !file_->is_open()) {
        Level l = open_file();
        if (l != Level::Benign) return l;
    }
    set_cache();  // also when found open (opened directly first)
    ++open_count_;
    return Level::Benign;
}

Level FileManager::Close() {
    if (open_count_ == 0) return Level::Benign;
    // Three conditions guard the close: the last Open is undone, this manager opened the file, and
    // used_ does not hold it open.
    if (--open_count_ == 0 && owns_ && !used_ && file_->is_open()) {
        owns_ = false;
        fs::CLOSE(*file_);
        if (ERRORCODE()) return fail_with(Msg::CloseFailed);
    }
    return Level::Benign;
}

Level FileManager::UseFile() {
    ensure_first_use();
    if (file_->is_open()) return Level::Benign;
    if (LazyOpen) {
        // A lazy file still needs a counted Open first; touching it without one is reported as
        // UseClosedFile.
        if (open_count_ == 0) return fail_with(Msg::UseClosedFile);
        return open_file();
    }
    Level l = open_file();
    // Opened by use, without any Open: used_ keeps it open through later pairs of Open and Close,
    // until Kill. Without it, an Open and Close inside a helper would close the file under the
    // code already reading it.
    if (l == Level::Benign && open_count_ == 0) used_ = true;
    return l;
}

// ---- Reading -------------------------------------------------------------------------------

Level FileManager::Fetch(const fs::Key& key) {
    Level l = TryFetch(key);
    // The buffer is cleared on any failure, so a lookup that finds nothing does not leave the
    // previous record's values in view.
    if (l != Level::Benign) decl().clear_record(Buffer());
    return l;
}

Level FileManager::TryFetch(const fs::Key& key) {
    if (Level l = UseFile(); l != Level::Benign) return l;
    // The caller's values are in this buffer, so the copy guards them against whatever a failed
    // GET leaves there.
    RecordCopy before(decl(), Buffer());
    fs::GET(*file_, key);
    if (ERRORCODE() == err::NoError) return Level::Benign;
    int code = ERRORCODE();
    std::string text = rt::ERROR();
    before.restore(Buffer());
    rt::SETERROR(code, file_->name(), text);
    return Level::Notify;
}

Level FileManager::read(bool next, bool quiet) {
    if (Level l = UseFile(); l != Level::Benign) return l;
    next ? fs::NEXT(*file_) : fs::PREVIOUS(*file_);
    int code = ERRORCODE();
    if (code == err::NoError) return Level::Benign;
    // Running off the end is an ordinary result and gets no message; the caller sees Notify either
    // way.
    if (code == err::RecordNotAvailable || quiet) return Level::Notify;
    errors().SetErrors();
    Throw(Msg::AbortReading);
    return Level::Notify;
}

Level FileManager::Next() { return read(true, false); }
Level FileManager::Previous() { return read(false, false); }
Level FileManager::TryNext() { return read(true, true); }
Level FileManager::TryPrevious() { return read(false, true); }

// ---- Numbering -----------------------------------------------------------------------------

bool FileManager::HasAutoInc() const {
    // Before first use keys_ may not be filled yet, so the declaration answers; afterwards the
    // registered keys do, which AddKey may have made different.
    if (!first_use_done_) {
        for (const auto& k : decl().keys)
            if (k.auto_component > 0) return true;
        return false;
    }
    for (const auto& k : keys_)
        if (k.auto_component > 0) return true;
    return false;
}

bool FileManager::is_auto_key(const std::string& label) const {
    for (const auto& k : keys_)
        if (k.auto_component > 0 && k.key.label() == label) return true;
    return false;
}

// One attempt: fills every auto-numbered component, key by key, then adds the record.
bool FileManager::number_once(std::string& failed_key, int& code) {
    // For each key the next number is one above the highest held, or 1 when there is none; all
    // keys are filled before the single ADD.
    void* buf = Buffer();
    // The record as it is, kept only when a key must be walked to find its highest number (the
    // walk reads records into the buffer).
    std::optional<RecordCopy> record;
    std::vector<std::pair<const fs::Key*, int64_t>> resumed;
    for (const auto& k : keys_) {
        if (k.auto_component <= 0) continue;
        const auto& kd = k.key.decl();
        size_t n = static_cast<size_t>(k.auto_component);
        if (n > kd.components.size()) continue;
        const fs::FieldDecl* target = find_field(decl(), kd.components[n - 1].field);
        if (!target) continue;
        double next = 1;
        // Asked of the key's index where the file can: one look-up, no record read.
        double top = 0;
        bool found = false;
        // Zero means the index answered, a positive value is an error code, and a negative one
        // means walking the key. Once one key was walked the buffer no longer holds the caller's
        // record, so the keys after it are walked too.
        const int asked = record ? -1 : fs::highest_number(*file_, k.key, n, top, found);
        if (asked == 0) {
            if (found) next = top + 1;
        } else if (asked > 0) {
            code = asked;
            failed_key = k.key.label();
            return false;
        } else {
            if (!record) record.emplace(decl(), buf);
            // Search from the highest possible value within equal leading components.
            decl().clear_record(buf);
            for (size_t i = 0; i + 1 < n; ++i)
                if (auto* f = find_field(decl(), kd.components[i].field)) set_field(*f, buf, get_field(*f, record->get()));
            set_field_highest(*target, buf);
            fs::SET(*file_, k.key, k.key);
            kd.components[n - 1].descending ? fs::NEXT(*file_) : fs::PREVIOUS(*file_);
            if (ERRORCODE() == err::NoError) {
                // The step can land in the neighbouring group, such as the last line of order 6
                // when order 7 has none; the number then stays 1.
                bool same_group = true;
                for (size_t i = 0; i + 1 < n && same_group; ++i)
                    if (auto* f = find_field(decl(), kd.components[i].field))
                        same_group = same_value(get_field(*f, buf), get_field(*f, record->get()), kd.nocase);
                if (same_group) next = get_field(*target, buf).number + 1;
            } else if (ERRORCODE() != err::RecordNotAvailable && ERRORCODE() != err::RecordNotFound) {
                code = ERRORCODE();
                failed_key = k.key.label();
                record->restore(buf);
                return false;
            }
        }
        // Numbers given before stay given: the file's floor for a key numbered from the top.
        if (n == 1) {
            const int64_t floor = fs::number_floor(*file_, k.key);
            // With 41 the highest held and a floor of 50, the next is max(42, 51) = 51.
            next = std::max(next, double(floor) + 1);
            // Numbered on from a point below the highest number held: the first free number
            // after it, until the numbering has passed every number held.
            if (const int64_t resume = fs::number_resume(*file_, k.key); resume > 0) {
                int64_t free = 0;
                // With 900 the highest held, a resume point of 100 and a lower floor, a free 101
                // is below 901 and is taken. Otherwise 0 is noted, which removes the point once
                // the record is added.
                if (fs::first_free_number(*file_, k.key, std::max(resume, floor), free) == 0 && double(free) < next) {
                    next = double(free);
                    resumed.emplace_back(&k.key, free);
                } else {
                    resumed.emplace_back(&k.key, 0);
                }
            }
        }
        FieldValue v;
        v.number = next;
        // Once the buffer has been walked over, the numbers go into the copy, and the restore
        // below brings them back together with the caller's fields.
        set_field(*target, record ? record->get() : buf, v);
    }
    if (record) record->restore(buf);
    fs::ADD(*file_);
    code = ERRORCODE();
    if (code == err::NoError) {
        // The point moves on with the number given (or goes, the numbering past every number held).
        for (const auto& [key, at] : resumed) fs::set_number_resume(*file_, *key, at);
        rt::CLEARERROR();
        return true;
    }
    failed_key = code == err::DuplicateKey ? file_->duplicate_key_label() : std::string{};
    return false;
}

Level FileManager::number_and_add(bool quiet, bool for_insert) {
    ErrorClass& e = errors();
    for (;;) {
        std::string key;
        int code = 0;
        std::string text;
        // Another station may add the same number between the look-up and the ADD. Each attempt
        // looks up again, so a clash on 42 can give 43 the next time; after three the user is
        // asked, and Yes starts three more.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (number_once(key, code)) {
                rt::CLEARERROR();
                return Level::Benign;
            }
            text = rt::ERROR();
            // A collision on a value the user typed does not go away by numbering again.
            if (for_insert && code == err::DuplicateKey && !is_auto_key(key)) {
                rt::SETERROR(code, file_->name(), text);
                if (quiet) return Level::Notify;
                ThrowMessage(Msg::DuplicateKey, readable_key(key));
                return Level::Notify;
            }
        }
        if (quiet) {
            rt::SETERROR(code, file_->name(), text);
            return Level::Notify;
        }
        e.SetKey(key);
        e.SetErrors(code, text);
        if (Throw(Msg::RetryAutoInc) != Level::Benign) return Level::Cancel;
    }
}

Level FileManager::prime(bool quiet) {
    if (Level l = UseFile(); l != Level::Benign) return l;
    if (!HasAutoInc()) return Level::Benign;
    // Adds the record to the file now, so its number is taken while the rest of the record is
    // still being filled in.
    Level l = number_and_add(quiet, false);
    if (l != Level::Benign) return l;
    forget_reservation();
    reserved_ = fs::POSITION(*file_);
    // Position alone does not prove ownership, so the leading components and the number itself are
    // kept for comparison later.
    for (const auto& k : keys_) {
        const auto& comps = k.key.decl().components;
        for (size_t i = 0; k.auto_component > 0 && i < size_t(k.auto_component) && i < comps.size(); ++i)
            if (const fs::FieldDecl* f = find_field(decl(), comps[i].field))
                reserved_numbers_.emplace_back(f, get_field(*f, Buffer()));
    }
    return l;
}

void FileManager::forget_reservation() {
    reserved_ = 0;
    reserved_numbers_.clear();
}

bool FileManager::read_own_reservation() {
    // A batch form numbers its next record inside the transaction that stores the last one: a
    // reservation outlives the transaction it was numbered in.
    bool ours = reserved_ != 0;
    // Reads over the buffer, so callers save and restore it around this call. On success the
    // reserved record is the current one, which is what the following PUT or DELETE acts on.
    if (ours) {
        fs::GET(*file_, reserved_);
        ours = ERRORCODE() == err::NoError;
    }
    for (size_t i = 0; ours && i < reserved_numbers_.size(); ++i)
        ours = same_value(get_field(*reserved_numbers_[i].first, Buffer()), reserved_numbers_[i].second, false);
    if (!ours) forget_reservation();
    rt::CLEARERROR();
    return ours;
}

Level FileManager::PrimeAutoInc() { return prime(false); }
Level FileManager::TryPrimeAutoInc() { return prime(true); }

Level FileManager::PrimeRecord(bool suppress_clear) {
    // Clearing comes first, then PrimeFields, then numbering, because the fields PrimeFields sets
    // can be leading components that decide the number's group.
    if (!suppress_clear && file_) decl().clear_record(Buffer());
    PrimeFields();
    return prime(false);
}

Level FileManager::TryPrimeRecord(bool suppress_clear) {
    if (!suppress_clear && file_) decl().clear_record(Buffer());
    PrimeFields();
    return prime(true);
}

Level FileManager::CancelAutoInc(RelationManager* rm) {
    if (!reserved_) return Level::Benign;
    if (Level l = UseFile(); l != Level::Benign) return l;
    RecordCopy mine(decl(), Buffer());
    Level l = Level::Benign;
    if (read_own_reservation()) {
        if (rm) {
            l = rm->Delete(false);
        } else {
            fs::DELETE(*file_);
            if (ERRORCODE()) l = fail_with(Msg::DeleteFailed);
        }
    }
    // After a failed delete the reservation is kept, so the cancel can be repeated.
    if (l == Level::Benign) forget_reservation();
    mine.restore(Buffer());
    return l;
}

// ---- Writing -------------------------------------------------------------------------------

Level FileManager::insert(bool quiet) {
    if (Level l = UseFile(); l != Level::Benign) return l;
    if (reserved_) {
        // Write over the record reserved by the numbering, while it is still ours; else the
        // record is numbered and added anew.
        RecordCopy mine(decl(), Buffer());
        const bool ours = read_own_reservation();
        mine.restore(Buffer());
        if (ours) {
            fs::PUT(*file_);
            int code = ERRORCODE();
            if (code == err::NoError) {
                forget_reservation();
                return Level::Benign;
            }
            // The reservation survives a failed PUT, so a corrected record can be inserted again
            // over the same place.
            return add_failed(code, quiet);
        }
    }
    if (HasAutoInc()) return number_and_add(quiet, true);
    fs::ADD(*file_);
    int code = ERRORCODE();
    return code == err::NoError ? Level::Benign : add_failed(code, quiet);
}

Level FileManager::add_failed(int code, bool quiet) {
    if (quiet) return Level::Notify;
    if (code == err::DuplicateKey) {
        errors().SetErrors();
        ThrowMessage(Msg::DuplicateKey, readable_key(file_->duplicate_key_label()));
        return Level::Notify;
    }
    return fail_with(Msg::AddFailed);
}

Level FileManager::Insert() { return insert(false); }
Level FileManager::TryInsert() { return insert(true); }

Level FileManager::update(bool quiet, bool from_form) {
    if (Level l = UseFile(); l != Level::Benign) return l;
    fs::PUT(*file_);
    int code = ERRORCODE();
    if (code == err::NoError) {
        Written(fs::POSITION(*file_));
        return Level::Benign;
    }
    if (quiet) return Level::Notify;
    return ReportWriteError(code, rt::ERROR(), file_->duplicate_key_label(), from_form);
}

Level FileManager::ReportWriteError(int code, const std::string& text, const std::string& duplicate_key,
                                    bool from_form) {
    ErrorClass& e = errors();
    // Code and text come in as arguments, so an error saved earlier can be reported after the
    // runtime's own has moved on.
    e.SetErrors(code, text);
    if (code == err::DuplicateKey) return ThrowMessage(Msg::DuplicateKey, readable_key(duplicate_key));
    if (code == err::RecordChanged) {
        Level l = Throw(from_form ? Msg::ConcurrencyFailedFromForm : Msg::ConcurrencyFailed);
        if (from_form) {
            // Show the other station's version; the form recalls its own values by ditto.
            fs::Position pos = fs::POSITION(*file_);
            if (pos) fs::GET(*file_, pos);
        }
        // The GET above can replace the runtime's error, so the original one is put back.
        rt::SETERROR(code, file_->name(), text);
        return l == Level::Benign ? Level::Notify : l;
    }
    Level l = Throw(Msg::PutFailed);
    rt::SETERROR(code, file_->name(), text);
    return l == Level::Benign ? Level::Notify : l;
}

Level FileManager::Update(bool from_form) { return update(false, from_form); }
Level FileManager::TryUpdate() { return update(true, false); }

Level FileManager::DeleteRecord(bool query) {
    if (Level l = UseFile(); l != Level::Benign) return l;
    if (query && Throw(Msg::ConfirmDelete) != Level::Benign) return Level::Cancel;
    // Taken before the delete, since Written needs the position once the record is gone.
    fs::Position pos = fs::POSITION(*file_);
    fs::DELETE(*file_);
    if (ERRORCODE()) return fail_with(Msg::DeleteFailed);
    Written(pos);
    return Level::Benign;
}

// ---- Buffers -------------------------------------------------------------------------------

int FileManager::SaveBuffer() {
    // Handles are slot numbers from 1, leaving 0 for none, and freed slots are reused: with 1 and
    // 2 saved and 1 released, the next save gets 1 again.
    auto copy = std::make_unique<RecordCopy>(decl(), Buffer());
    for (size_t i = 0; i < saved_.size(); ++i)
        if (!saved_[i]) {
            saved_[i] = std::move(copy);
            return static_cast<int>(i) + 1;
        }
    saved_.push_back(std::move(copy));
    return static_cast<int>(saved_.size());
}

void FileManager::RestoreBuffer(int& id, bool restore) {
    // A handle of 0, one out of range or one already released is ignored; the reset to 0 below
    // makes a second call with the same variable do nothing.
    if (id <= 0 || static_cast<size_t>(id) > saved_.size() || !saved_[static_cast<size_t>(id) - 1]) return;
    auto& slot = saved_[static_cast<size_t>(id) - 1];
    if (restore) slot->restore(Buffer());
    slot.reset();
    id = 0;
}

int FileManager::SaveFile(const fs::Key* order) {
    auto st = std::make_unique<SavedFile>();
    st->buffer = RecordCopy(decl(), Buffer());
    st->pos = fs::POSITION(*file_);
    // Only the pointer is kept, so the key must outlive the matching RestoreFile.
    st->order = order;
    for (size_t i = 0; i < saved_files_.size(); ++i)
        if (!saved_files_[i]) {
            saved_files_[i] = std::move(st);
            return static_cast<int>(i) + 1;
        }
    saved_files_.push_back(std::move(st));
    return static_cast<int>(saved_files_.size());
}

void FileManager::RestoreFile(int& id, bool restore) {
    if (id <= 0 || static_cast<size_t>(id) > saved_files_.size() || !saved_files_[static_cast<size_t>(id) - 1]) return;
    auto st = std::move(saved_files_[static_cast<size_t>(id) - 1]);
    id = 0;
    if (!restore) return;
    if (st->pos) {
        if (st->order) {
            fs::RESET(*file_, *st->order, st->pos);
            fs::NEXT(*file_);  // the saved record again: the walk goes on after it
        } else {
            fs::GET(*file_, st->pos);
        }
    }
    // Last, because the reads above load the record as stored, while the copy may hold changes not
    // yet written.
    st->buffer.restore(Buffer());
}

int FileManager::GetComponents(const fs::Key& key) { return static_cast<int>(key.decl().components.size()); }

const fs::FieldDecl* FileManager::GetField(const fs::Key& key, int n) {
    const auto& comps = key.decl().components;
    if (n < 1 || static_cast<size_t>(n) > comps.size()) return nullptr;
    return find_field(*key.file, comps[static_cast<size_t>(n) - 1].field);
}

}  // namespace abc

/*
 * Runs the opening, checking and closing around a posting's writes. The constructor opens the
 * files, reads the company setup and only then starts the transaction over the written ones; the
 * destructor ends that transaction before closing what it opened. Two free functions judge whether
 * a document held by a form still stands, answering with a refusal instead of writing. A commit
 * hook, when switched on, maps committed files back to their folders and has those folders
 * checked.
 */
#include "postings/posting.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>

#include "checking/check.h"
#include "data/managers/writes.h"
#include "platform/rt/file/commit_hook.h"
#include "platform/rt/file/file.h"

namespace postings {

namespace {
std::atomic<bool> g_checking{false};
}

using abc::Level;
using data::FileId;

SetUpRecord company_setup() {
    thread_local uint64_t read_in = 0;
    thread_local SetUpRecord kept;
    const uint64_t tx = rt::file::transaction_number();
    // A transaction number of 0 never matches, so outside a transaction the record is read afresh
    // on every call. Within one, SET is refilled from the thread's copy, since other code may have
    // changed the buffer.
    if (tx != 0 && tx == read_in) return SET = kept;
    SET = SetUpRecord{};
    SET.RECORDNO = 1;
    if (data::access(FileId::SETUP)->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = SetUpRecord{};
    read_in = tx;
    kept = SET;
    return SET;
}

Failure store_count(int totals_record, FileId counted) {
    auto* totals = data::access(FileId::TOTALINV);
    TOT = TotalInvRecord{};
    TOT.RECORDNO = uint8_t(totals_record);
    if (totals->TryFetch(TOT_RecordNo_Key) != Level::Benign) return std::nullopt;
    TOT.TOTALITEMS = int32_t(rt::file::RECORDS(data::access(counted)->file()));
    return abc::update(totals);
}

std::vector<rt::file::File*> files_of(const std::vector<FileId>& ids) {
    std::vector<rt::file::File*> out;
    for (FileId id : ids) out.push_back(&data::access(id)->file());
    return out;
}

Posting::Posting(const std::vector<FileId>& written, FileId primary, const std::vector<FileId>& read)
    : primary_(primary) {
    auto open = [&](FileId id) {
        abc::FileManager* fm = data::access(id);
        // One failed open leaves open_ false, and run() then returns the primary file's failure
        // without calling the body. Files that did open are still remembered so the destructor
        // closes them.
        if (fm->Open() == Level::Benign) opened_.push_back(fm);
        else open_ = false;
    };
    for (FileId id : written) open(id);
    for (FileId id : read) open(id);
    open(FileId::SETUP);
    if (!open_) return;
    setup_ = company_setup();
    tx_.emplace(nullptr, files_of(written));
}

Failure reservation_stands(const std::string& what, bool found, int32_t stored_record, bool saved, int32_t record_no,
                           const std::string& gone) {
    if (!found) return abc::refusal(what + " was " + gone + " since it was opened here: nothing was saved.");
    if (stored_record != record_no || saved)
        return abc::refusal(what + " was saved at another station since it was opened here: nothing was saved.");
    return std::nullopt;
}

Failure held_document_stands(const HeldDocument& held, const std::string& what, bool found, int32_t stored_record,
                             bool saved, const std::string& gone) {
    // A reserved number should still be unsaved, except where the form's own payments saved it:
    // saved true with saved_by_form true is passed on as not saved, so the form is not refused for
    // its own work.
    if (held.reserved_record != 0)
        return reservation_stands(what, found, stored_record, saved && !held.saved_by_form, held.reserved_record, gone);
    if (!found) return abc::refusal(what + " was deleted at another station since it was opened here: nothing was saved.");
    return std::nullopt;
}

Failure line_of_held(const HeldDocument& held, int32_t line_document) {
    if (line_document == held.number) return std::nullopt;
    return abc::refusal("This line was deleted at another station since it was opened here: nothing was saved.");
}

namespace {

// The folders of the committed files that are data files (a transaction over other files, a
// station's or an export's, is none of the check's business).
void check_committed(const std::vector<const rt::file::File*>& committed) {
    std::set<std::filesystem::path> folders;
    for (const rt::file::File* f : committed)
        for (const data::FileEntry& e : data::all_files())
            if (e.decl == &f->decl()) {
                // The set keeps each folder once, however many of its files were written.
                folders.insert(std::filesystem::path(f->open_path()).parent_path());
                break;
            }
    for (const auto& folder : folders) checking::after_posting(folder);
}

bool on_from_start() {
#ifndef NDEBUG
    return true;
#else
    const char* v = std::getenv("APP_CHECK_AFTER_COMMIT");
    return v && *v && std::string_view(v) != "0";
#endif
}

// Only ever switches it on: a test binary's own switch may run first.
[[maybe_unused]] const bool g_started = [] {
    if (on_from_start()) check_after_commits(true);
    return true;
}();

}  // namespace

void check_after_commits(bool on) {
    rt::file::set_commit_hook(on ? &check_committed : nullptr);
    g_checking = on;
}

bool checking_after_commits() { return g_checking; }

Posting::~Posting() {
    // Members are destroyed only after this body has run, so the transaction is ended explicitly
    // here, ahead of the closes.
    tx_.reset();
    for (auto* f : opened_) f->Close();
}

}  // namespace postings

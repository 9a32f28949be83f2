#pragma once
// One posting: the files it writes opened for its life, the company setup read once, and one
// transaction around its writes (a caller's transaction is joined, so a window that saves a
// document and its payment in one transaction writes both or neither).
//
//   Posting p(kWritten, FileId::INVOICE);
//   return p.run([&]() -> Failure { ...writes, the first failure returned... });
//
// A posting reports nothing: a failure comes back as an abc::WriteFailure, for the caller to
// report once the transaction has ended (no file stays held while a message waits).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "data/managers/writes.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "postings/coverage.h"

namespace postings {

using Failure = abc::Failure;  // nullopt: everything was written

// The company setup (record 1, cleared when there is none), left in SET too. Inside one
// transaction it is read once: a document's lines saved one by one do not read it again each.
SetUpRecord company_setup();

// A running total that counts a file's records (customers, vendors, a list's documents): its
// TOT:TOTALITEMS becomes the number of records in `counted`. A missing totals record is skipped.
Failure store_count(int totals_record, data::FileId counted);

// The rows of `id` read through `key` from where `prime` sets the cleared buffer, while `match`
// holds (the rows whose key's first component equals a value). The file must be open.
template <class R, class Prime, class Match>
std::vector<R> rows_of(data::FileId id, R& buffer, const rt::file::Key& key, Prime prime, Match match) {
    std::vector<R> out;
    buffer = R{};
    prime();
    rt::file::SET(key, key);
    while (data::access(id)->TryNext() == abc::Level::Benign && match()) out.push_back(buffer);
    return out;
}
// The record of `id` that `key` finds where `prime` sets the cleared buffer, into `out`; false when
// none is on file. The file must be open.
template <class R, class Prime>
bool stored_by_key(data::FileId id, R& buffer, const rt::file::Key& key, Prime prime, R& out) {
    buffer = R{};
    prime();
    if (data::access(id)->TryFetch(key) != abc::Level::Benign) return false;
    out = buffer;
    return true;
}
// The same for a caller outside a posting: the file opened for the read, the buffer given back.
template <class R, class Prime, class Match>
std::vector<R> read_rows_of(data::FileId id, R& buffer, const rt::file::Key& key, Prime prime, Match match) {
    const R keep = buffer;
    abc::FileManager* f = data::access(id);
    const bool opened = f->Open() == abc::Level::Benign;
    std::vector<R> out = rows_of(id, buffer, key, prime, match);
    if (opened) f->Close();
    buffer = keep;
    return out;
}

// A save judged against the record as its form read it (`as_read`; nullptr: the caller read none,
// as for a new record or a run), inside the save's transaction: the record as stored now
// (`stored`, nullptr when it is gone) changed since is refused as the file manager refuses a
// record changed by another station ("Record Was Not Updated"), one gone since is refused naming
// `what` ("Invoice 12"). The posting reads the record again before it writes, which would take
// another station's change as its own; this is what keeps it from doing so.
template <class R>
Failure unchanged_since(abc::FileManager* file, const R* stored, const R* as_read, const std::string& what) {
    if (!as_read) return std::nullopt;
    if (!stored)
        return abc::refusal(what + " was deleted at another station since it was opened here: nothing was saved.");
    if (*stored == *as_read) return std::nullopt;
    return abc::WriteFailure{file, rt::err::RecordChanged, {}, {}};
}
template <class R>
Failure unchanged_since(data::FileId id, const R* stored, const R* as_read, const std::string& what) {
    return unchanged_since(data::access(id), stored, as_read, what);
}

// A new document's save or give-up by its form, judged inside the transaction on the record now
// under its number: still the form's own reservation (its place `record_no`, and unsaved unless
// the form's own payments saved it), or refused naming `what` ("Invoice 12"). Another station
// may have taken the number away and given it again to a document of its own. `gone` says how
// the number may have gone.
Failure reservation_stands(const std::string& what, bool found, int32_t stored_record, bool saved, int32_t record_no,
                           const std::string& gone = "deleted at another station");

// The document a line form's lines go to, as that document's form holds it: its `number`, and
// for a new document its reservation (`reserved_record`, the place its number was reserved at;
// `saved_by_form`: the form's own payments saved it), 0 for a saved document. A line posting
// given it writes only while the document still stands so (held_document_stands).
struct HeldDocument {
    int32_t number = 0;
    int32_t reserved_record = 0;
    bool saved_by_form = false;
};

// A line posting's judgement, inside its transaction, of the record now under the held number
// (`found`, its place, whether it is saved): a reservation must still stand (reservation_stands,
// `gone` saying how it may have gone), a saved document must still be on file. Refusals name
// `what` ("Invoice 12"), in the words of the document forms' own refusals.
Failure held_document_stands(const HeldDocument& held, const std::string& what, bool found, int32_t stored_record,
                             bool saved, const std::string& gone = "deleted at another station");
// A stored line a line form changes or deletes must still be a line of the held document: its
// record may since hold a line another station stored.
Failure line_of_held(const HeldDocument& held, int32_t line_document);

// This thread's instances of the files, for a transaction over them.
std::vector<rt::file::File*> files_of(const std::vector<data::FileId>& ids);

// The folder check after every posting: once the outermost transaction over data files commits,
// each folder it wrote is checked (checking::after_posting). On in a debug build, and in any
// build whose environment sets APP_CHECK_AFTER_COMMIT (not empty, not "0"); off otherwise.
// Tests switch it themselves.
void check_after_commits(bool on);
bool checking_after_commits();

class Posting {
public:
    // `written` are opened and enrolled in the transaction, `read` only opened (the setup always
    // is); a failure to open, start or commit is reported on `primary`.
    Posting(const std::vector<data::FileId>& written, data::FileId primary, const std::vector<data::FileId>& read = {});
    ~Posting();
    Posting(const Posting&) = delete;
    Posting& operator=(const Posting&) = delete;

    const SetUpRecord& setup() const { return setup_; }

    // Runs `body` (returning Failure) in the transaction and commits what it wrote; the first
    // failure rolls everything back and comes back as it is.
    template <class F>
    Failure run(F&& body) {
        if (!open_ || !tx_ || !*tx_) return ended(data::failure_of(primary_));
        if (Failure f = body()) return ended(std::move(f));
        if (!tx_->commit()) return ended(data::failure_of(primary_));
        return ended(std::nullopt);
    }

    // `body(setup)`, as run() runs a body.
    template <class F>
    Failure run_with_setup(F&& body) {
        return run([&]() -> Failure { return body(setup_); });
    }

private:
    // Counts the frame's end for the posting running it (postings/coverage.h).
    static Failure ended(Failure f) {
        coverage::frame_ended(!f);
        return f;
    }
    std::vector<abc::FileManager*> opened_;
    bool open_ = true;
    data::FileId primary_;
    SetUpRecord setup_;
    std::optional<abc::Transaction> tx_;  // ends (rolled back unless committed) before the files close
};

}  // namespace postings

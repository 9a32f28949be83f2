/*
 * Makes the PDFs of a kind's tagged documents and then hands over to its mail procedure. The tag
 * list is first reduced to a sorted list of documents that can be fetched, and run_batch then
 * calls the kind's run function for each one. Settings travel through shared globals, so they are
 * set before each document and put back after the walk. Failures are collected on the way, and
 * tags are cleared for them only after a completed batch.
 */
#include "reports/docparts/tagged_batch.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "reports/frame/batch.h"
#include "reports/frame/calls.h"
#include "reports/frame/files.h"
#include "reports/frame/startup.h"

namespace reports::docparts {
namespace {

// The documents of the kind's tag list of this tag user that are there, in number order.
std::vector<int32_t> tagged_documents(const TaggedBatch& b) {
    const data::DocumentKind& kind = b.document.kind;
    reports::FileUse files;
    files.open({"TAGFILE_"});
    // The tags are copied out before the check below, which may clear some of them while it goes
    // through the numbers.
    std::vector<int32_t> tags;
    for (int32_t t = FSTTAG_(kind.tag_list); t != 0; t = NXTTAG_(kind.tag_list)) tags.push_back(t);
    std::vector<int32_t> found;
    abc::FileManager* m = data::access(kind.file);
    if (m->Open() != abc::Level::Benign) return found;
    for (int32_t t : tags) {
        b.document.rows.seek(t);
        if (m->TryFetch(*b.document.rows.document_key) == abc::Level::Benign) found.push_back(t);
        else if (b.mails_written_only) CLRTAG_(kind.tag_list, t);
    }
    m->Close();
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

void run_tagged_batch(const TaggedBatch& b) {
    const data::DocumentKind& kind = b.document.kind;
    reports::errors()->SetProcedureName(procedure_name("Win:ProcessTagged", kind));
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    SER = {};
    SER.RECORDNO = 1;
    if (ACCESS_SETREP->Open() == abc::Level::Benign) {
        // Without a stored setup record the buffer is blanked again, so the letterhead is not
        // reversed.
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != abc::Level::Benign) SER = {}, SER.RECORDNO = 1;
        ACCESS_SETREP->Close();
    }
    const bool reverse = SER.REVERSELOGO != 0;
    // Saved because a document's run may change the preview setting; it is restored after the
    // walk, cancelled or not.
    const uint8_t preview = GLO.PRINTPREVIEW;
    const std::vector<int32_t> numbers = tagged_documents(b);
    std::vector<int32_t> failed;

    // One document a tick, so Cancel is seen between documents.
    const int response = reports::run_batch(b.user_text, numbers.size(), [&](size_t i) {
        GLO.THREADNO = 1;
        GLO.SENDEMAIL = 1;
        GLO.*kind.handed = numbers[i];
        if (!b.run(reverse)) failed.push_back(numbers[i]);
    }, b.timer);
    GLO.THREADNO = 0;
    GLO.SENDEMAIL = 0;
    GLO.PRINTPREVIEW = preview;
    if (b.scratch_file) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::current_path() / b.scratch_file, ec);
    }
    // A cancelled batch mails nothing: its PDFs are not all there.
    if (response == 1) {
        if (b.mails_written_only && !failed.empty()) {
            reports::FileUse files;
            files.open({"TAGFILE_"});
            for (int32_t n : failed) CLRTAG_(kind.tag_list, n);
        }
        // With four documents and one failure, 4 > 3 starts the mail for the remaining three; with
        // four failures it does not start. A kind that keeps its whole list starts its mail
        // regardless of failures.
        if (!b.mails_written_only || numbers.size() > failed.size()) reports::start_by_name(kind.procedures.email_tagged);
    }
    GLOBALRESPONSE = uint8_t(response);
    reports::errors()->SetProcedureName();
}

}  // namespace reports::docparts

// The batch that turns every tagged credit memo into its PDF, then hands the tag list to the
// tagged e-mail procedure.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "reports/creditdocs/credit_document.h"
#include "reports/frame/batch.h"
#include "reports/frame/calls.h"
#include "reports/frame/files.h"
#include "reports/frame/startup.h"

namespace reports::creditdocs {
namespace {


// The memos of tag list 10 of this tag user; those whose memo is gone lose their tag.
std::vector<int32_t> tagged_memos() {
    reports::FileUse files;
    files.open({"TAGFILE_"});
    std::vector<int32_t> tags;
    for (int32_t t = FSTTAG_(kCreditMemoTags); t != 0; t = NXTTAG_(kCreditMemoTags)) tags.push_back(t);
    std::vector<int32_t> found;
    abc::FileManager* cre = ACCESS_CREDIT;
    if (cre->Open() != abc::Level::Benign) return found;
    for (int32_t t : tags) {
        CRE = {};
        CRE.CreditMemoNo = t;
        if (cre->TryFetch(CRE_CreditMemoNo_Key) == abc::Level::Benign) found.push_back(t);
        else CLRTAG_(kCreditMemoTags, t);
    }
    cre->Close();
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace
}  // namespace reports::creditdocs

void WIN_PROCESSTAGGEDCREDITMEMO() {
    using namespace reports::creditdocs;
    reports::errors()->SetProcedureName("Win:ProcessTaggedCreditMemo");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    SER = {};
    SER.RECORDNO = 1;
    if (ACCESS_SETREP->Open() == abc::Level::Benign) {
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != abc::Level::Benign) SER = {}, SER.RECORDNO = 1;
        ACCESS_SETREP->Close();
    }
    const bool reverse = SER.REVERSELOGO != 0;
    const uint8_t preview = GLO.PRINTPREVIEW;
    const std::vector<int32_t> memos = tagged_memos();
    std::vector<int32_t> failed;

    // One document a tick, so Cancel is seen between documents.
    const int response = reports::run_batch("Processing Credit Memo Records", memos.size(), [&](size_t i) {
        GLO.THREADNO = 1;
        GLO.SENDEMAIL = 1;
        GLO.CREDITMEMONO = memos[i];
        if (!run_credit_document({reverse, false}).pdf_written) failed.push_back(memos[i]);
    }, 10);
    GLO.THREADNO = 0;
    GLO.SENDEMAIL = 0;
    GLO.PRINTPREVIEW = preview;
    std::error_code ec;
    std::filesystem::remove(std::filesystem::current_path() / "TempFile.tps", ec);
    // The mail sends the memos still tagged: only those whose PDF this batch wrote. A cancelled
    // batch mails nothing; its list stays for another run.
    if (response == 1) {
        if (!failed.empty()) {
            reports::FileUse files;
            files.open({"TAGFILE_"});
            for (int32_t n : failed) CLRTAG_(kCreditMemoTags, n);
        }
        if (memos.size() > failed.size()) reports::start_by_name("WIN:EMAILCREDITMEMOTAGGED");
    }
    GLOBALRESPONSE = uint8_t(response);
    reports::errors()->SetProcedureName();
}

namespace {
const bool registered = rt::register_procedure({"WIN:PROCESSTAGGEDCREDITMEMO", "", "", WIN_PROCESSTAGGEDCREDITMEMO});
}  // namespace

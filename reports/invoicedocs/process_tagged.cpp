// The batch that turns every tagged invoice into its PDF, then hands the tag list to the
// tagged e-mail procedure.
#include <algorithm>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "reports/frame/batch.h"
#include "reports/frame/calls.h"
#include "reports/frame/files.h"
#include "reports/frame/startup.h"
#include "reports/invoicedocs/invoice_document.h"

namespace reports::invoicedocs {
namespace {


// The invoices of tag list 3 of this tag user that still exist, in invoice-number order.
std::vector<int32_t> tagged_invoices() {
    reports::FileUse files;
    files.open({"TAGFILE_"});
    std::vector<int32_t> tags;
    for (int32_t t = FSTTAG_(3); t != 0; t = NXTTAG_(3)) tags.push_back(t);
    std::vector<int32_t> found;
    abc::FileManager* inv = ACCESS_INVOICE;
    if (inv->Open() != abc::Level::Benign) return found;
    for (int32_t t : tags) {
        INV = {};
        INV.InvoiceNo = t;
        if (inv->TryFetch(INV_InvoiceNo_Key) == abc::Level::Benign) found.push_back(t);
    }
    inv->Close();
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace
}  // namespace reports::invoicedocs

void WIN_PROCESSTAGGEDINVOICE() {
    using namespace reports::invoicedocs;
    reports::errors()->SetProcedureName("Win:ProcessTaggedInvoice");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    SER = {};
    SER.RECORDNO = 1;
    if (ACCESS_SETREP->Open() == abc::Level::Benign) {
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != abc::Level::Benign) SER = {}, SER.RECORDNO = 1;
        ACCESS_SETREP->Close();
    }
    const bool reverse = SER.REVERSELOGO != 0;
    const std::vector<int32_t> invoices = tagged_invoices();

    // One document a tick, so Cancel is seen between documents.
    const int response = reports::run_batch("Processing Invoice Records", invoices.size(), [&](size_t i) {
        GLO.THREADNO = 1;
        GLO.SENDEMAIL = 1;
        GLO.INVOICENO = invoices[i];
        run_invoice_document({reverse, false});
    });
    GLO.THREADNO = 0;
    GLO.SENDEMAIL = 0;
    // A cancelled batch mails nothing: its PDFs are not all there.
    if (response == 1) reports::start_by_name("WIN:EMAILINVOICETAGGED");
    GLOBALRESPONSE = uint8_t(response);
    reports::errors()->SetProcedureName();
}

namespace {
const bool registered = rt::register_procedure({"WIN:PROCESSTAGGEDINVOICE", "", "", WIN_PROCESSTAGGEDINVOICE});
}  // namespace

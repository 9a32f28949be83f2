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
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"
#include "reports/frame/calls.h"
#include "reports/frame/files.h"
#include "reports/frame/startup.h"
#include "reports/invoicedocs/invoice_document.h"

namespace reports::invoicedocs {
namespace {

using rt::Event;
using rt::ui::ControlKind;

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

    rt::ui::Window w("Processing Records");
    const int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
    w.add(ControlKind::String, "?PROGRESS:USERSTRING", "Processing Invoice Records");
    const int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
    const int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_range(bar, 0, 100);
    w.alert(rt::Key::Esc);
    w.open();
    w.set_timer(1);
    size_t next = 0;
    int response = 1;
    while (w.accept()) {
        switch (w.event()) {
        case Event::Timer:
            if (next >= invoices.size()) {
                w.close();
                break;
            }
            // One document a tick, so Cancel is seen between documents.
            GLO.THREADNO = 1;
            GLO.SENDEMAIL = 1;
            GLO.INVOICENO = invoices[next++];
            run_invoice_document({reverse, false});
            w.set_progress(bar, double(next * 100 / invoices.size()));
            w.set_text(pct, std::to_string(next * 100 / invoices.size()) + "% Completed");
            break;
        case Event::AlertKey:
            if (w.keycode() == rt::Key::Esc) w.post(Event::Accepted, cancel);
            break;
        case Event::CloseWindow:
            response = 2;
            break;
        case Event::Accepted:
            if (w.field() == cancel) {
                response = 2;
                w.close();
            }
            break;
        default:
            break;
        }
    }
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

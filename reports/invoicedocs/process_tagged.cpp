// The batch that turns every tagged invoice into its PDF, then starts the tagged mail, which
// walks the list as it was tagged.
#include "platform/rt/procedures.h"
#include "reports/docparts/tagged_batch.h"
#include "reports/invoicedocs/invoice_document.h"

void WIN_PROCESSTAGGEDINVOICE() {
    using namespace reports::invoicedocs;
    reports::docparts::run_tagged_batch(
        {kInvoiceDocument, "Processing Invoice Records", 1,
         [](bool reverse) { return run_invoice_document({reverse, false}).pdf_written; }, false, nullptr});
}
[[maybe_unused]] static const bool registered =
    rt::register_procedure({data::kInvoiceKind.procedures.batch, "", "", WIN_PROCESSTAGGEDINVOICE});

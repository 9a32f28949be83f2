// The batch that turns every tagged credit memo into its PDF, then starts the tagged mail for
// the memos whose PDF it wrote.
#include "platform/rt/procedures.h"
#include "reports/creditdocs/credit_document.h"
#include "reports/docparts/tagged_batch.h"

void WIN_PROCESSTAGGEDCREDITMEMO() {
    using namespace reports::creditdocs;
    reports::docparts::run_tagged_batch(
        {kCreditMemoDocument, "Processing Credit Memo Records", 10,
         [](bool reverse) { return run_credit_document({reverse, false}).pdf_written; }, true, "TempFile.tps"});
}
[[maybe_unused]] static const bool registered =
    rt::register_procedure({data::kCreditMemoKind.procedures.batch, "", "", WIN_PROCESSTAGGEDCREDITMEMO});

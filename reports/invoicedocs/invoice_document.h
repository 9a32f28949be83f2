#pragma once
// The invoice document: one invoice or quote (GLO.INVOICENO), or every invoice of tag list 3 of
// the current tag user, in the normal layout (letterhead left, title and logo right) or the
// reverse one. Each invoice is a document: its pages carry their own page count, its totals
// follow its last line. Amounts and taxes are those the invoice's posting stored.
#include "reports/docparts/document_frame.h"

namespace reports::invoicedocs {

// The invoice as the printed-document frame lays it out and walks it (its receipt and batch use it too).
extern const docparts::DocumentDecl kInvoiceDocument;

// Runs the document on this thread.
Outcome run_invoice_document(const docparts::DocumentOptions& options);

}  // namespace reports::invoicedocs

#pragma once
// The credit memo document: one credit memo (GLO.CREDITMEMONO), or every credit memo of tag
// list 10 of the current tag user, in the normal layout (letterhead left, title and logo right)
// or the reverse one. Each memo is a document: its pages carry their own page count, its own
// customer's captions and title, and its totals follow its last line, in its own currency.
#include "reports/docparts/document_frame.h"

namespace reports::creditdocs {

// The credit memo as the printed-document frame lays it out and walks it (its receipt and batch use it too).
extern const docparts::DocumentDecl kCreditMemoDocument;

// Runs the document on this thread.
Outcome run_credit_document(const docparts::DocumentOptions& options);

}  // namespace reports::creditdocs

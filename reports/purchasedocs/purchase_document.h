#pragma once
// The purchase order document: one order (GLO.PURCHASEORDERNO), or every order of tag list 4 of
// the current tag user, in the normal layout or the reverse one. Each order is a document with
// its own page count, its vendor's captions and title, and its totals in its own currency.
#include "reports/docparts/document_frame.h"

namespace reports::purchasedocs {

// The purchase order as the printed-document frame lays it out and walks it (its receipt and batch use it too).
extern const docparts::DocumentDecl kPurchaseOrderDocument;

// Runs the document on this thread.
Outcome run_purchase_document(const docparts::DocumentOptions& options);

}  // namespace reports::purchasedocs

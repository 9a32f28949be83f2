#pragma once
// The invoice document: one invoice or quote (GLO.INVOICENO), or every invoice of tag list 3 of
// the current tag user, in the normal layout (letterhead left, title and logo right) or the
// reverse one. Each invoice is a document: its pages carry their own page count, its totals
// follow its last line. Amounts and taxes are those the invoice's posting stored.
#include <cstdint>
#include <string>

#include "reports/frame/report_frame.h"

namespace reports::invoicedocs {

struct InvoiceOptions {
    bool reverse = false;  // letterhead right, title and logo left
    bool tagged = false;   // every invoice of tag list 3
};

// Runs the document on this thread; returns the response.
int run_invoice_document(const InvoiceOptions& options);

// "Pdf/IN" + the number in eight digits + ".pdf" under the working folder.
std::string invoice_pdf_path(int32_t invoice_no);

}  // namespace reports::invoicedocs

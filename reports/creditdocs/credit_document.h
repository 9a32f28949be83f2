#pragma once
// The credit memo document: one credit memo (GLO.CREDITMEMONO), or every credit memo of tag
// list 10 of the current tag user, in the normal layout (letterhead left, title and logo right)
// or the reverse one. Each memo is a document: its pages carry their own page count, its own
// customer's captions and title, and its totals follow its last line, in its own currency.
#include <cstdint>
#include <string>

namespace reports::creditdocs {

struct CreditOptions {
    bool reverse = false;  // letterhead right, title and logo left
    bool tagged = false;   // every credit memo of tag list 10
};

struct CreditRun {
    int response = 2;
    bool pdf_written = false;
};

// Runs the document on this thread.
CreditRun run_credit_document(const CreditOptions& options);

constexpr int32_t kCreditMemoTags = 10;

}  // namespace reports::creditdocs

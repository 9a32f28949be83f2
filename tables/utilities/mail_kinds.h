#pragma once
// The e-mailed documents' declaration of each kind: what the mail adds to the kind's own
// (data/documents/kinds.h: files, party, tag list, number handed over, PDF prefix). The message,
// the text form and the runs (email_documents.cpp) are one code path over it; what is a kind's
// own in the text (its title lines) is its own small function.
#include <array>
#include <cstdint>
#include <string>

#include "data/documents/kinds.h"
#include "tables/utilities/email_documents.h"

namespace tables::utilities {

// The text of a message, line by line.
struct MailText {
    std::string body;
    void line(const std::string& text);
};

struct MailKind {
    const data::DocumentKind& kind;
    const char* caption;                // of the boxes that tell the person what went wrong
    std::string SetUpRecord::*subject;  // the setup's subject and message of the kind's mail
    std::string SetUpRecord::*message;
    bool (*fetch)(int32_t no);          // the document numbered `no` into its buffer; false: none
    DocumentData (*data)();             // what the text needs of the document in its buffer
    void (*mark)();                     // the document in its buffer marked e-mailed
    // ---- the text form (without SET.MAKEPDF) ----
    const char* phone_separator;  // between the phone caption and the number
    // The title, date and addressee heading (`date` in the settings' picture).
    void (*title)(MailText& text, const DocumentData& doc, const SetRepRecord& ser, bool tagged,
                  const std::string& date);
    const char* customer_no_separator;   // after the customer # caption on the company line
    std::string SetRepRecord::*ship_to;  // the heading of the ship-to block
    std::array<int, 4> heading_gaps;     // blanks after each caption of the lines' heading
    bool taxes;                          // the taxes among the totals
    // A single document (not a tagged run) calls the first tax by the documents' word ("Tax:")
    // where the others say its caption ("State Tax:").
    bool short_tax_word;
    bool restocking;                     // the restocking amount (not in the tagged runs)
    std::string SetRepRecord::*total;    // the caption of the total
    bool credit_unsigned;                // a negative total is a credit: its caption, no sign
    bool line_after_message;             // the message at the end ends its line
};

const MailKind& mail_kind(data::DocumentKindId id);

}  // namespace tables::utilities

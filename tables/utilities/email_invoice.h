#pragma once
// E-mail of invoices: one (WIN:EMAILINVOICE, started by the invoice form and browse, or by the
// invoice report once it has written the PDF) or every invoice tagged in list 3
// (WIN:EMAILINVOICETAGGED).
//
// With SET.MAKEPDF the message carries the invoice's PDF ("Pdf/IN00000123.pdf" under the working
// folder, offered as "IN00000123.pdf") and the setup's invoice message as its text; without it
// the text is the invoice itself. Each message is fresh: recipient, address blocks and attachment
// are those of its own invoice. The invoice is marked e-mailed ('E') only once its message went
// (sent, or written to the outbox); a failure is told to the person with the invoice's number
// and leaves it as it was, tagged when it came from the tag list.
#include <string>

#include "data/dictionary/records.h"
#include "platform/mail/message.h"

void WIN_EMAILINVOICE();
void WIN_EMAILINVOICETAGGED();

namespace tables::utilities {

// The invoice in INV as plain text, its lines read from DESCRIPTION (open on this thread), in
// the invoice's own currency pictures. customer: the invoice's customer, or null when missing.
std::string invoice_text(const InvoiceRecord& inv, const CustomerRecord* customer, const SetUpRecord& set,
                         const SetRepRecord& ser);

// The message of the invoice in INV to `to`, by SET.MAKEPDF.
mail::Message invoice_message(const InvoiceRecord& inv, const std::string& to, const CustomerRecord* customer,
                              const SetUpRecord& set, const SetRepRecord& ser);

// "IN00000123.pdf" and where the invoice report writes it.
std::string invoice_pdf_name(int32_t invoice_no);
std::string invoice_pdf_path(int32_t invoice_no);

}  // namespace tables::utilities

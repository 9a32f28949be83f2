#pragma once
// Invoices (with quotes), credit memos and purchase orders are three kinds of one document. A
// kind's declaration names what the shared windows, printed documents and mail know of it: its
// files, its party (a customer or a vendor), its tag list, the exchange variable that hands its
// number, its copies setting, the prefix of its PDF files, its procedures, the list whose rights
// guard it, and the fields of its number and of its party. Each layer adds what only it needs in a declaration of its own that starts
// from this one; what truly differs between kinds (postings, a memo's void, an order's
// receiving) is the kind's own code.
#include <cstdint>
#include <string>

#include "data/dictionary/records.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"

namespace data {

enum class DocumentKindId { Invoice, CreditMemo, PurchaseOrder };
enum class Party { Customer, Vendor };

// The procedures of a kind by their exported names; nullptr where a kind has none.
struct DocumentProcedures {
    const char* document;        // one document in the normal layout
    const char* reverse;         // ... in the reverse layout
    const char* tagged;          // every document of the tag list
    const char* tagged_reverse;  // ... in the reverse layout
    const char* email;           // the message window of one document
    const char* email_tagged;    // ... of the tagged documents
    const char* receipt;         // the receipt printer's slip
    const char* batch;           // the batch that prints or mails the tagged documents one by one
    const char* browse;          // the list window
    const char* form;            // the form of one document
    const char* line_form;       // the form of one line
};

struct DocumentKind {
    DocumentKindId id;
    const char* name;             // "Invoice", "Credit Memo", "Purchase Order"
    FileId file;                  // the documents
    FileId lines;                 // their lines
    Party party;
    int32_t tag_list;             // the tag list of the tagged selection and documents
    int32_t GlobalVars::*handed;  // the exchange variable that names the document (GLO.INVOICENO)
    int32_t SetRepRecord::*copies;  // the report setup's number of copies
    const char* pdf_prefix;       // "IN" + eight digits + ".pdf"
    const char* rights_key;       // the list whose Access right its reports and mail need
    DocumentProcedures procedures;
    // Fields of its record as the dictionary spells them: the number, and the link to its party
    // (the party's own key field of the same name: CUS:CustomerNo, VEN:Vendor).
    const char* number_field;  // "InvoiceNo"
    const char* party_field;   // "CustomerNo", "Vendor"
};

extern const DocumentKind kInvoiceKind;
extern const DocumentKind kCreditMemoKind;
extern const DocumentKind kPurchaseOrderKind;

const DocumentKind& document_kind(DocumentKindId id);

// The file name of a document's PDF: the kind's prefix and the number in eight digits
// ("IN00000042.pdf"); the documents write it under "Pdf" in the working folder.
std::string pdf_file_name(const DocumentKind& kind, int32_t number);

}  // namespace data

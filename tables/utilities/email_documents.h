#pragma once
// E-mail of invoices, credit memos and purchase orders: one (WIN:EMAILINVOICE,
// WIN:EMAILCREDITMEMO, WIN:EMAILPURCHASEORDER to the vendor, started by
// the document forms and browses, or by the document report once it has written the PDF) or
// every document tagged in list 3 or 10 (WIN:EMAILINVOICETAGGED, WIN:EMAILCREDITMEMOTAGGED).
//
// With SET.MAKEPDF the message carries the document's PDF ("Pdf/IN00000123.pdf" under the
// working folder, offered as "IN00000123.pdf") and the setup's message as its text; without it
// the text is the document itself. Each message is fresh: recipient, address blocks and
// attachment are those of its own document. A document is marked e-mailed ('E') only once its
// message went (sent, or written to the outbox); a failure is told to the person with the
// document's number and leaves it as it was, tagged when it came from the tag list.
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/records.h"
#include "data/documents/kinds.h"
#include "platform/mail/message.h"

void WIN_EMAILINVOICE();
void WIN_EMAILINVOICETAGGED();
void WIN_EMAILCREDITMEMO();
void WIN_EMAILCREDITMEMOTAGGED();
void WIN_EMAILPURCHASEORDER();

namespace tables::utilities {

// What the text of a document needs of it, taken from its record and its lines.
struct DocumentData {
    data::DocumentKindId kind = data::DocumentKindId::Invoice;
    int32_t number = 0;
    std::string customer_no;
    int32_t date = 0;
    bool quote = false;
    std::string currency_type, currency_symbol;
    bool symbol_after = false;
    double rate = 1;
    std::string sname, scompany, saddress, saddress2, saddress3, scity, sstate, szip, scounty, scountry;
    double retail = 0, discount = 0, labor = 0, shipping = 0, cod = 0, paid = 0;
    double tax = 0, gst = 0, city_tax = 0, county_tax = 0, restocking = 0, balance = 0;
    std::string memos;
    // Purchase orders: the vendor (when found) and the name line of the order.
    std::optional<VendorRecord> vendor;
    std::string vendor_line;
    struct Line {
        int32_t item = 0;
        std::string stock;
        double quantity = 0, amount = 0, amount_with_tax = 0;
        std::string description;
    };
    std::vector<Line> lines;
};

// The invoice in INV / the credit memo in CRE, with its lines (DESCRIPTION / CRSCRIPTION open on
// this thread).
DocumentData invoice_data(const InvoiceRecord& inv);
DocumentData credit_memo_data(const CreditRecord& cre);
// The purchase order in PUR with its lines (PURDESCRIPTION) and its vendor (VENDOR), open on this thread.
DocumentData purchase_order_data(const PurOrderRecord& pur);

// The document as plain text, in its own currency's pictures. customer: its customer (a purchase
// order's ship-to customer), or null when missing (no address block then, never an earlier
// one's). tagged: the layout of the tagged runs (a credit memo there has no title line or
// restocking item, and its state tax is labelled "State Tax: ").
std::string document_text(const DocumentData& doc, const CustomerRecord* customer, const SetUpRecord& set,
                          const SetRepRecord& ser, bool tagged = false);

// Where the document report writes the PDF of a document ("Pdf/IN00000123.pdf" under the working
// folder, data::pdf_file_name).
std::string document_pdf_path(const data::DocumentKind& kind, int32_t number);

}  // namespace tables::utilities

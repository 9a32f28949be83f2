#pragma once
// What the invoice browse's commands do to the files, without the window: the delete and the
// void of an invoice, each in one transaction with the credit memo raised against it, and the
// package-tracking request.
#include <string>

#include "postings/sales.h"

namespace tables::sales {

using postings::sales::Failure;

// Deletes the document with its lines, ledger rows, balance and running totals; an ordinary
// invoice also loses the credit memos raised against it, with everything they posted (see
// delete_credit_memo). `return_stock` false leaves the lines' stock and serial numbers sold, and
// the memos' returned goods in stock. Payments received stay as the customer's credit (see
// delete_document), their sum less the cash the memos refunded in `kept_as_credit`.
Failure delete_invoice(int32_t invoice_no, bool return_stock, double* kept_as_credit = nullptr);

// Voids the invoice (see void_document) after taking back the credit memos raised against it.
Failure void_invoice(int32_t invoice_no, int32_t date, const std::string& salesman, double* kept_as_credit = nullptr);

// What the clerk is told when payments of a voided or deleted invoice stay as the customer's
// credit ("" when there were none).
std::string kept_credit_message(double kept, const std::string& customer_no);

// The tracking request for the postal service's web interface; the values are escaped for the
// XML and the address and nothing is cut off. "" when the server is not an http(s) address.
std::string tracking_request(const std::string& server, const std::string& user, const std::string& password,
                             const std::string& tracking_no);

}  // namespace tables::sales

#pragma once
// What the invoice browse's commands do to the files, without the window: the delete and the
// void of an invoice, each in one transaction with the credit memo raised against it, and the
// package-tracking request.
#include <string>

#include "postings/sales.h"

namespace tables::sales {

using postings::sales::Posted;

// Deletes the document with its lines, ledger rows, balance and running totals; an ordinary
// invoice also loses the first credit memo raised against it (its lines go with it, its ledger
// rows stay). `return_stock` false leaves the lines' stock and serial numbers sold.
Posted delete_invoice(int32_t invoice_no, bool return_stock);

// Voids the invoice (see void_document) and removes the first credit memo raised against it.
Posted void_invoice(int32_t invoice_no, int32_t date, const std::string& salesman);

// The tracking request for the postal service's web interface; the values are escaped for the
// XML and the address and nothing is cut off. "" when the server is not an http(s) address.
std::string tracking_request(const std::string& server, const std::string& user, const std::string& password,
                             const std::string& tracking_no);

}  // namespace tables::sales

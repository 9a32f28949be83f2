#pragma once
// A document started on a thread of its own is handed the number of its document as it is
// started: the exchange variable that names it (GLO.INVOICENO, GLO.CREDITMEMONO,
// GLO.PURCHASEORDERNO) is one per process, and the window that started it may set it again
// (its next selection) before the new thread has read it, so the variable is read only when
// no number came with the start.
//
//   start_by_name("PRN:INVOICE", data::document_arguments(INV.InvoiceNo));   // the caller
//   invoice_no_ = data::handed_document(&data::GlobalVars::INVOICENO);      // the document
#include <cstdint>
#include <string>
#include <vector>

#include "data/globals/globals.h"

namespace data {

// The procedure arguments that hand a started procedure its document's number.
std::vector<std::string> document_arguments(int32_t number);
// The number handed to the procedure this thread runs; GLO.*named (the exchange variable) when
// its caller handed none.
int32_t handed_document(int32_t GlobalVars::*named);

}  // namespace data

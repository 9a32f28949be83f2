#pragma once
// The tagged invoice selection (BRW:GETINVOICEPICKLISTPRINTMULITPLE): invoices tagged in list 3
// (their customers in list 1) for the tagged documents, the pick lists or the e-mail run.
void BRW_GETINVOICEPICKLISTPRINTMULITPLE();

namespace tables::sales {

// Opens the selection for a purpose (a GLO:STARTUP code) kept while it is open.
void select_invoices(int code);

}  // namespace tables::sales

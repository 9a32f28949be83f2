#pragma once
// The payments of one invoice (BRW:INVOICEFINANCEHISTORY, over the invoice in this thread's
// INVOICE buffer) and the form of one payment (UPD:INVOICEFINANCEHISTORY).
#include <cstdint>

void BRW_INVOICEFINANCEHISTORY();
void UPD_INVOICEFINANCEHISTORY();

namespace tables::sales {

// Where the list was opened from, for the list on this thread: the invoice form of a new
// invoice takes one payment, which the list's one button adds and then changes.
enum class PaymentSource { Other, NewInvoice, ChangedInvoice };
extern thread_local PaymentSource payment_source;

// What the invoice still owes, as its payment list shows it: for a posted invoice (not a quote,
// not void) the amount owed its postings keep, read by its key, which is the sum of its rows'
// amounts due except where a credit memo to the account exceeded what was open (the invoice
// owes nothing then; the excess is the customer's credit). Otherwise the rows' sum.
double ending_balance(int32_t invoice_no);

}  // namespace tables::sales

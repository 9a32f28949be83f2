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

// What the invoice's ledger rows leave owing: the sum of their amounts due, to the cent.
double ending_balance(int32_t invoice_no);

}  // namespace tables::sales

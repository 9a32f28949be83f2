#pragma once
// The running totals (TOTALINV): which records a document counts in and the amounts it adds to
// them. The postings of invoices, credit memos and purchase orders and the recount of `convert`
// all go through these, so a document counts the same wherever it is counted.
#include <vector>

#include "data/dictionary/records.h"

namespace domain {

// The amounts a document adds to each running total it is priced in. An invoice's cost goes to
// TOT:COD as well, as the invoice lists keep it; a credit memo adds what it credited with a plus
// sign; a purchase order its cost, discount, taxes, shipping and total.
TotalInvRecord invoice_amounts(const InvoiceRecord& invoice);
TotalInvRecord memo_amounts(const CreditRecord& memo);
TotalInvRecord order_amounts(const PurOrderRecord& order);

// A running total a document counts in, and whether its amounts go in too.
struct Counted {
    int record = 0;
    bool priced = true;
};
// An invoice counts in record 1 and in 4, 5, 7, 8, 9 and 10 by what it holds, without its
// amounts when void; a quote in record 6 only.
std::vector<Counted> invoice_records(const InvoiceRecord& invoice);
// A credit memo counts in 3 and 11 to 14, priced in those whose field it fills (3 always), a
// void one without its amounts.
std::vector<Counted> memo_records(const CreditRecord& memo);
// A purchase order counts in 2, 15, 16 and 22, priced in those whose field it fills (2 always),
// a void one without its amounts.
std::vector<Counted> order_records(const PurOrderRecord& order);

// Adds `amounts` (times `sign`) to the money columns of `total`, each kept in whole cents.
void add_amounts(TotalInvRecord& total, const TotalInvRecord& amounts, double sign = 1);

}  // namespace domain

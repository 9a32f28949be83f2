#pragma once
// What a sales representative earns on an invoice, and the invoice's amounts the representative
// reports show beside it: the discount, the sales after it and the profit.
#include <string>

#include "data/dictionary/records.h"

namespace domain {

// The basis the representative's form names ("Commission Rate Based On:"); letter case counts.
enum class CommissionBasis {
    None,    // no basis text this system knows: no commission
    Gross,   // "Total Gross": the invoice total
    Retail,  // "Total Retail": the subtotal before discounts
    Profit,  // "Total Profit": the sales after discounts less cost
    Sales,   // "Total Sales": the sales after discounts
};
CommissionBasis commission_basis(const std::string& text);

struct Commission {
    double discount = 0;  // every discount of the invoice
    double net = 0;       // the sales after it
    double profit = 0;    // the sales after discounts less cost
    double all = 0;       // commission on the invoice (not rounded: the sums are)
    double paid = 0;      // the same when the invoice is paid in full, else 0
    bool paid_in_full = false;
};
// The commission of `rep` on `invoice`: its basis amount times the rate in percent; none when
// the representative earns no commission or has no basis this system knows.
Commission invoice_commission(const InvoiceRecord& invoice, const SalesmanRecord& rep);

}  // namespace domain

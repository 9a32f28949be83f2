/*
 * Turns a stored invoice into a representative's commission: the basis text on the
 * representative's record is matched to a CommissionBasis, which picks the invoice amount the rate
 * applies to. The discount and net sales come from the readers in domain/fields.
 */
#include "domain/commission.h"

#include "domain/fields.h"
#include "platform/rt/strings.h"

namespace domain {

CommissionBasis commission_basis(const std::string& text) {
    const std::string t = rt::CLIP(text);
    if (t == "Total Gross") return CommissionBasis::Gross;
    if (t == "Total Retail") return CommissionBasis::Retail;
    if (t == "Total Profit") return CommissionBasis::Profit;
    if (t == "Total Sales") return CommissionBasis::Sales;
    return CommissionBasis::None;
}

Commission invoice_commission(const InvoiceRecord& inv, const SalesmanRecord& rep) {
    Commission c;
    c.discount = invoice_discount(inv);
    c.net = net_sales(inv);
    c.profit = c.net - inv.COST;
    c.paid_in_full = paid_in_full(inv);
    // Returning only now leaves the discount, net and profit filled in for a representative
    // without commission.
    if (!rep.ALLOWCOMMISSION) return c;
    double amount = 0;
    switch (commission_basis(rep.DISPLAYGROSSPROFITCOMMISSION)) {
    case CommissionBasis::Gross: amount = inv.TOTALDUE; break;
    case CommissionBasis::Retail: amount = inv.RETAIL; break;
    case CommissionBasis::Profit: amount = c.profit; break;
    case CommissionBasis::Sales: amount = c.net; break;
    case CommissionBasis::None: return c;
    }
    // 250.00 at a rate of 4 gives 10.00; a negative profit gives a negative commission.
    c.all = amount * rep.COMMISSIONRATE / 100.0;
    c.paid = c.paid_in_full ? c.all : 0.0;
    return c;
}

}  // namespace domain

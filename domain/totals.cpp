/*
 * Maps an invoice, credit memo or purchase order onto the running totals in two halves: one set of
 * functions copies its money into a common record layout, the other says which totals it counts in
 * and whether that money goes along. Nothing is stored here. A caller pairs the two results and
 * passes the amounts to add_amounts for each priced total, with a negative sign to take them out
 * again.
 */
#include "domain/totals.h"

#include "data/dictionary/totals.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace domain {

namespace {
// CLIP drops trailing blanks, so a field holding only blanks counts as not filled.
bool filled(const std::string& s) { return !rt::CLIP(s).empty(); }
}  // namespace

TotalInvRecord invoice_amounts(const InvoiceRecord& d) {
    TotalInvRecord t{};
    t.COST = d.COST;
    t.RETAIL = d.RETAIL;
    t.DISCOUNT = d.TOTALDISCOUNT;
    t.COD = d.COST;
    t.SHIPPING = d.SHIPPING;
    t.TAX = d.TAX;
    t.COUNTYTAX = d.COUNTYTAX;
    t.CITYTAX = d.CITYTAX;
    t.LABOR = d.LABOR;
    t.TOTALDUE = d.TOTALDUE;
    t.GST = d.GST;
    return t;
}

TotalInvRecord memo_amounts(const CreditRecord& m) {
    // Columns without a line here, such as COD, keep the value t{} gave them.
    TotalInvRecord t{};
    t.COST = m.COST;
    t.RETAIL = m.RETAIL;
    t.DISCOUNT = m.TOTALDISCOUNT;
    t.SHIPPING = m.SHIPPING;
    t.TAX = m.TAX;
    t.GST = m.GST;
    t.COUNTYTAX = m.COUNTYTAX;
    t.CITYTAX = m.CITYTAX;
    t.LABOR = m.LABOR;
    t.TOTALDUE = m.TotalDue;
    return t;
}

TotalInvRecord order_amounts(const PurOrderRecord& o) {
    TotalInvRecord t{};
    t.COST = o.COST;
    t.DISCOUNT = o.DISCOUNTAMOUNT;
    t.TAX = o.TAX;
    t.COUNTYTAX = o.COUNTYTAX;
    t.CITYTAX = o.CITYTAX;
    t.GST = o.GST;
    t.SHIPPING = o.SHIPPING;
    t.TOTALDUE = o.TOTALDUE;
    return t;
}

std::vector<Counted> invoice_records(const InvoiceRecord& d) {
    if (d.Quotes) return {{totals::Quotes, true}};
    // A void invoice stays listed and counted; its amounts are out of every total.
    const bool priced = !d.VoidInvoice;
    const std::pair<int, bool> subsets[] = {
        {totals::Invoices, true},
        {totals::InvoicesWithCustomerNo, filled(d.CustomerNo)},
        {totals::InvoicesWithOrderNo, filled(d.POnumber)},
        {totals::RecurringInvoices, d.REBILL != 0},
        {totals::InvoicesWithSalesman, filled(d.SalesmanNo)},
        {totals::InvoicesWithCompany, filled(d.Company)},
        {totals::InvoicesWithLastName, filled(d.LName)},
    };
    std::vector<Counted> out;
    // Only the totals that hold are returned, unlike memos and orders: an invoice with a customer
    // number and nothing else gives Invoices and InvoicesWithCustomerNo.
    for (auto [n, holds] : subsets)
        if (holds) out.push_back({n, priced});
    return out;
}

std::vector<Counted> memo_records(const CreditRecord& m) {
    const bool priced = !m.VoidCreditMemo;
    // All five totals come back whatever the memo holds; an empty field or a void memo only turns
    // priced off, so a total can count a memo without its amounts.
    return {{totals::CreditMemos, priced},
            {totals::CreditMemosWithCustomerNo, priced && filled(m.CustomerNo)},
            {totals::CreditMemosWithLastName, priced && filled(m.LName)},
            {totals::CreditMemosWithCompany, priced && filled(m.Company)},
            {totals::CreditMemosWithSalesman, priced && filled(m.SalesmanNo)}};
}

std::vector<Counted> order_records(const PurOrderRecord& o) {
    const bool priced = !o.VoidPurchaseOrder;
    return {{totals::PurchaseOrders, priced},
            {totals::PurchaseOrdersWithCustomer, priced && filled(o.CustomerLName)},
            {totals::PurchaseOrdersWithSalesman, priced && filled(o.SalesmanNo)},
            {totals::PurchaseOrdersWithInvoice, priced && o.InvoiceNo != 0}};
}

void add_amounts(TotalInvRecord& t, const TotalInvRecord& a, double sign) {
    // Rounds after each addition: a column at 10.00 with 2.50 and sign -1 becomes 7.50, with no
    // binary remainder carried into the next posting.
    auto add = [sign](double& to, double v) { to = rt::round_cents(to + sign * v); };
    add(t.COST, a.COST);
    add(t.RETAIL, a.RETAIL);
    add(t.DISCOUNT, a.DISCOUNT);
    add(t.COD, a.COD);
    add(t.SHIPPING, a.SHIPPING);
    add(t.TAX, a.TAX);
    add(t.COUNTYTAX, a.COUNTYTAX);
    add(t.CITYTAX, a.CITYTAX);
    add(t.LABOR, a.LABOR);
    add(t.TOTALDUE, a.TOTALDUE);
    add(t.GST, a.GST);
    add(t.TOTALCOST, a.TOTALCOST);
}

}  // namespace domain

/*
 * Looks through the records of a loaded folder for money figures that are not whole cents and
 * appends one message for each record that has some. The entry point walks the folder's tables in
 * a fixed order and hands each record's label and named figures to a helper, which tests them and
 * words the finding. Nothing is changed in the folder, and messages already in the output list
 * stay there.
 */
#include "checking/cents.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "platform/rt/strings.h"

namespace checking {

namespace {

using Figures = std::initializer_list<std::pair<const char*, double>>;

bool whole_cents(double v) {
    const double c = v * 100;
    return std::fabs(c - std::round(c)) < 1e-4;
}

// The figure as stored, every decimal it has (up to a millionth).
std::string stored(double v) {
    char b[64];
    // Six decimals reach a millionth, which is also the smallest deviation whole_cents turns down,
    // so the digits that made a figure fail stay visible.
    std::snprintf(b, sizeof b, "%.6f", v);
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    // The zeros stop at the point, so 5.000000 has become "5." here.
    if (s.back() == '.') s.pop_back();
    return s;
}

// Gathers a record's failing figures into one message, in the order given: cost 3.001 and total
// 12.345 on invoice 7 give "invoice 7: cost 3.001, total 12.345 are not whole numbers of cents". A
// record with none adds nothing.
void hold(const std::string& record, Figures figures, std::vector<std::string>& out) {
    std::string off;
    int count = 0;
    for (const auto& [name, value] : figures) {
        if (whole_cents(value)) continue;
        off += (count++ ? ", " : "") + std::string(name) + " " + stored(value);
    }
    if (count) out.push_back(record + ": " + off + (count == 1 ? " is not a whole number of cents" : " are not whole numbers of cents"));
}

std::string no(int32_t n) { return std::to_string(n); }

}  // namespace

void check_whole_cents(const Folder& f, std::vector<std::string>& out) {
    for (const auto& d : f.invoices)
        hold((d.Quotes ? "quote " : "invoice ") + no(d.InvoiceNo),
             {{"retail", d.RETAIL}, {"after discount", d.TOTALDISCOUNT}, {"labor", d.LABOR}, {"cost", d.COST},
              {"total", d.TOTALDUE}, {"amount paid", d.AmountPaid}, {"amount owed", d.AmountOwed}},
             out);
    for (const auto& l : f.lines)
        hold("invoice " + no(l.InvoiceNo) + " line " + no(l.RECORDNO),
             {{"amount", l.AMOUNT}, {"cost", l.AMOUNTCOST}, {"labor", l.LABOR}}, out);
    for (const auto& m : f.memos)
        hold("credit memo " + no(m.CreditMemoNo),
             {{"retail", m.RETAIL}, {"after discount", m.TOTALDISCOUNT}, {"labor", m.LABOR}, {"cost", m.COST},
              {"restocking", m.RESTOCKINGAMOUNT}, {"total", m.TotalDue}},
             out);
    for (const auto& l : f.memo_lines)
        hold("credit memo " + no(l.CreditMemoNo) + " line " + no(l.RECORDNO),
             {{"amount", l.AMOUNT}, {"cost", l.AMOUNTCOST}, {"labor", l.LABOR}, {"restocking", l.RESTOCKINGAMOUNT}},
             out);
    for (const auto& o : f.orders)
        hold("purchase order " + no(o.POrderNo),
             {{"cost", o.COST}, {"discount", o.DISCOUNTAMOUNT}, {"after discount", o.TOTALDISCOUNT},
              {"total", o.TOTALDUE}, {"amount paid", o.AmountPaid}, {"amount owed", o.AmountOwed}},
             out);
    for (const auto& l : f.order_lines)
        hold("purchase order " + no(l.PurOrderNo) + " line " + no(l.RECORDNO), {{"cost", l.AMOUNTCOST}}, out);
    for (const auto& r : f.ledger)
        hold("ledger row " + no(r.RECORDNO),
             {{"invoice total", r.INVOICETOTAL}, {"amount due", r.AmountDue}, {"amount paid", r.AmountPaid}}, out);
    for (const auto& r : f.vendor_ledger)
        hold("vendor ledger row " + no(r.RECORDNO),
             {{"total", r.AMOUNTTOTAL}, {"amount due", r.AmountDue}, {"amount paid", r.AmountPaid}}, out);
    for (const auto& c : f.customers)
        hold("customer " + rt::CLIP(c.CustomerNo), {{"balance", c.Balance}, {"credit left", c.CreditLeft}}, out);
    for (const auto& v : f.vendors) hold("vendor " + rt::CLIP(v.Vendor), {{"balance", v.Balance}}, out);
    // The cast makes the record number print as a plain integer whatever the field's numeric type.
    for (const auto& t : f.totals)
        hold("running total " + std::to_string(int(t.RECORDNO)),
             {{"COST", t.COST}, {"RETAIL", t.RETAIL}, {"DISCOUNT", t.DISCOUNT}, {"LABOR", t.LABOR}, {"TOTALDUE", t.TOTALDUE}},
             out);
    for (const auto& e : f.check_book) hold("check book entry " + no(e.RECORDNO), {{"amount", e.Amount}}, out);
}

}  // namespace checking

#pragma once
// Test documents made as a clerk's save makes them: the lines' amounts and the document's totals
// computed by the firm's rules (domain/) under the company's tax system, so no test data holds a
// figure the system never writes.
#include <vector>

#include "domain/amounts.h"

namespace test_posting {

// An invoice or quote: its terms set (customer discount, rates, shipping, COD, payment), its
// lines their quantity, price, cost and flags; afterwards every amount is the invoice form's.
inline void make_invoice(InvoiceRecord& doc, std::vector<DescriptionRecord>& lines, const SetUpRecord& setup,
                         const CustomerRecord& customer = {}) {
    const domain::LineRules rules = domain::line_rules(setup, doc, customer);
    for (DescriptionRecord& l : lines) {
        if (rules.system == domain::TaxSystem::Other) l.AMOUNT = l.AMOUNTWITHTAX = l.QUANTITY * l.PRICE;
        domain::compute_line(l, rules);
    }
    // Not a new document: its payment is the one given, and it owes its total less that.
    domain::compute_totals(doc, domain::sum_lines(lines), domain::document_rules(setup, customer, false));
}

// A credit memo the same way (its discount a percentage, or an invoice's amount carried by the
// lines' shares).
inline void make_memo(CreditRecord& memo, std::vector<CrscriptionRecord>& lines, const SetUpRecord& setup,
                      const CustomerRecord& customer = {}) {
    const domain::CreditLineRules rules = domain::credit_line_rules(setup, memo, customer);
    for (CrscriptionRecord& l : lines) domain::compute_credit_line(l, rules);
    const domain::TaxSystem system = domain::tax_system(setup.DISPLAYTAXTYPE);
    domain::compute_credit_totals(memo, domain::sum_credit_lines(lines),
                                  domain::CreditRules{.system = system, .pst_on_gst = customer.LongDistance != 0,
                                                      .tax_shipping = memo.TAXSHIPPING != 0});
}

// A purchase order the same way.
inline void make_order(PurOrderRecord& order, std::vector<PurDescriptionRecord>& lines, const SetUpRecord& setup,
                       const VendorRecord& vendor = {}) {
    domain::LineSums sums;
    for (PurDescriptionRecord& l : lines) {
        domain::order_line_amounts(l, order, vendor, setup);
        domain::add_line(sums, l);
    }
    domain::order_totals(order, sums, vendor, setup);
}

}  // namespace test_posting

/*
 * Turns the records of a credit memo into money in two stages. The rules are gathered from the
 * setup, the memo and the customer, and each line is computed in place from them. The stored line
 * fields are then added up, and the sums become the memo's totals. The order matters: the memo's
 * rates must be set before a line is computed, and the lines must be computed before they are
 * summed, because the sums read the fields the line stage writes. The arithmetic for taxes and
 * discounts is left to the sales functions, while this code decides which result goes into which
 * field under each tax system.
 */
#include "tables/credits/credit_amounts.h"

#include <cmath>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables::credits {

using rt::round_cents;
using sales::Rates;
using sales::Taxes;

// A memo without an invoice number counts as a percentage whatever its flag holds: flag 0 with
// INVOICENO 0 gives true, flag 0 with INVOICENO 512 gives false.
bool memo_discount_percent(const CreditRecord& memo) { return memo.USEDISCOUNTPERCENT != 0 || memo.INVOICENO == 0; }

CreditLineRules credit_line_rules(const SetUpRecord& setup, const CreditRecord& memo, const CustomerRecord& customer) {
    CreditLineRules r;
    r.system = sales::tax_system(setup.DISPLAYTAXTYPE);
    r.customer_discount = memo.CUSTOMERDISCOUNT;
    r.percent = memo_discount_percent(memo);
    r.tax_rate = memo.TAXRATE;
    r.gst_rate = memo.GSTTAXRATE;
    r.county_rate = memo.COUNTYTAXRATE;
    r.city_rate = memo.CITYTAXRATE;
    // LongDistance is the customer field that holds the PST-on-GST choice, despite its name.
    r.pst_on_gst = customer.LongDistance != 0;
    r.restock_percent = setup.USERESTOCKINGPERCENT != 0;
    return r;
}

namespace {

// Reads the line's AMOUNT, so AMOUNT must be set first. Without the check mark both fee and amount
// are cleared, so that a fee entered earlier cannot stay on the line.
void restocking(CrscriptionRecord& l, const CreditLineRules& r) {
    if (l.RESTOCKINGCHECK) {
        // With AMOUNT 80 and a fee of 10, a percentage fee gives 8.00 and a flat fee gives 10.00.
        l.RESTOCKINGAMOUNT = round_cents(r.restock_percent ? l.AMOUNT * l.RESTOCKINGFEE / 100 : l.RESTOCKINGFEE);
    } else {
        l.RESTOCKINGFEE = 0;
        l.RESTOCKINGAMOUNT = 0;
    }
}

void set_taxes(CrscriptionRecord& l, const Taxes& t) {
    l.TAX = t.tax, l.GST = t.gst, l.COUNTYTAX = t.county, l.CITYTAX = t.city;
}

}  // namespace

double compute_credit_line(CrscriptionRecord& l, const CreditLineRules& r, double* labor_rate) {
    // Under Other nothing on the line is written; its stored discount is simply taken off its
    // stored amount.
    if (r.system == TaxSystem::Other) return l.AMOUNT - l.DISCOUNTAMOUNT;
    const Rates rates{r.system, r.tax_rate, r.gst_rate, r.county_rate, r.city_rate, r.pst_on_gst};
    if (l.LABORBUTTON) {
        l.LABOR = round_cents(l.QUANTITY * l.PRICE);
        // The caller's rate is replaced by the line's price under this one tax system; a null
        // pointer means the caller does not want it.
        if (r.system == TaxSystem::CanadianGstPst && labor_rate) *labor_rate = l.PRICE;
        // Under GST/PST the taxes are worked out even for a line that is not PST taxable, since
        // GST has its own flag.
        if (r.system == TaxSystem::CanadianGstPst || (l.TAXABLE && r.tax_rate > 0))
            set_taxes(l, sales::taxes_on(l.LABOR, l.TAXABLE, l.GSTTAXABLE, rates));
        // LABOR was set afresh from quantity and price above, so adding the tax here does not pile
        // up when the line is computed again.
        if (r.system == TaxSystem::Australia) l.LABOR += l.TAX;
        // Every labor line gets its restocking amount and total, whatever the tax system.
        restocking(l, r);
        l.AMOUNTWITHTAX = l.AMOUNT - l.RESTOCKINGAMOUNT +
                          sales::taxes_in_total({l.TAX, l.GST, l.COUNTYTAX, l.CITYTAX}, r.system);
        return l.AMOUNT - l.DISCOUNTAMOUNT;
    }
    l.AMOUNTCOST = round_cents(l.QUANTITY * l.COST);
    const double percent = sales::line_percent(r.customer_discount, r.percent, l.LINEITEMDISCOUNT);
    const sales::ItemAmounts a = sales::item_amounts(l.QUANTITY, l.PRICE, percent, l.TAXABLE, l.GSTTAXABLE, rates);
    l.AMOUNT = a.amount;
    l.DISCOUNTAMOUNT = a.discount;
    set_taxes(l, a.taxes);
    // Must run before the Australian branch below changes AMOUNT, so that a percentage fee is
    // taken on the amount without tax.
    restocking(l, r);
    if (r.system == TaxSystem::Australia) {
        // The amount includes the tax and is after the discount, as on the invoice.
        l.AMOUNT = a.discounted + l.TAX;
        l.AMOUNTWITHTAX = l.AMOUNT - l.RESTOCKINGAMOUNT;
    } else {
        l.AMOUNTWITHTAX = a.discounted - l.RESTOCKINGAMOUNT + sales::taxes_in_total(a.taxes, r.system);
    }
    // Without tax, even where AMOUNT has just been made to include it.
    return a.discounted;
}

double pending_discount(const CrscriptionRecord& l) {
    const double gross = round_cents(l.QUANTITY * l.PRICE);
    // The half-cent margins absorb floating-point noise. With a gross of 100 and an item discount
    // of 10, a stored AMOUNT of 90 means the discount is already off and 0 is returned; an AMOUNT
    // of 100 returns 10.
    const bool already_off = l.LINEITEMDISCOUNT != 0 && l.DISCOUNTAMOUNT != 0 && std::abs(l.AMOUNT - gross) >= 0.005 &&
                             std::abs(l.AMOUNT - (gross - l.DISCOUNTAMOUNT)) < 0.005;
    return already_off ? 0 : l.DISCOUNTAMOUNT;
}

CreditSums sum_credit_lines(const std::vector<CrscriptionRecord>& lines) {
    CreditSums s;
    for (const auto& l : lines) {
        const double discount = pending_discount(l);
        s.retail += l.AMOUNT;
        s.restocking += l.RESTOCKINGAMOUNT;
        s.cost += l.AMOUNTCOST;
        s.discount += discount;
        s.tax += l.TAX;
        s.county_tax += l.COUNTYTAX;
        s.city_tax += l.CITYTAX;
        s.gst += l.GST;
        // A labor line still adds its amount and taxes to the sums above; it is kept out of the
        // two taxable bases.
        if (!l.LABORBUTTON) {
            if (l.TAXABLE == 1) s.taxable += l.AMOUNT - discount;
            if (l.GSTTAXABLE == 1) s.gst_taxable += l.AMOUNT - discount;
        }
        if (l.TAXABLE == 0) s.non_taxable += l.AMOUNT;
        ++s.items;
    }
    return s;
}

double compute_credit_totals(CreditRecord& m, const CreditSums& s, const CreditRules& r) {
    m.RETAIL = round_cents(s.retail);
    m.RESTOCKINGAMOUNT = round_cents(s.restocking);
    m.COST = round_cents(s.cost);
    // The memo's labor is the invoice's, copied with the header; the lines carry no labor of their own.
    CreditSums sums = s;
    sums.labor = m.LABOR;
    sales::DocumentInput in;
    in.rates = {r.system, m.TAXRATE, m.GSTTAXRATE, m.COUNTYTAXRATE, m.CITYTAXRATE, r.pst_on_gst};
    in.discount = m.CUSTOMERDISCOUNT;
    in.percent = memo_discount_percent(m);
    in.shipping = m.SHIPPING;
    in.tax_shipping = r.tax_shipping;
    in.tax_in_price = r.system == TaxSystem::Australia;
    const sales::DocumentAmounts d = sales::document_amounts(sums, in);
    // Despite its name, TOTALDISCOUNT holds the subtotal after the discount; the discount itself
    // is the return value.
    m.TOTALDISCOUNT = d.after_discount;
    // Under Other the taxes already on the memo are left alone, and the total below is built
    // around them.
    if (r.system != TaxSystem::Other) {
        m.TAX = d.taxes.tax;
        m.GST = d.taxes.gst;
        if (r.system == TaxSystem::UnitedStates) m.COUNTYTAX = d.taxes.county, m.CITYTAX = d.taxes.city;
    }
    // Under Other the computed tax is swapped for the memo's own: a total of 107 with 7 of
    // computed tax and a memo TAX of 5 becomes 105.
    m.TotalDue = r.system == TaxSystem::Other ? round_cents(d.total - d.taxes.tax + m.TAX) : d.total;
    return d.discount;
}

void credit_rates_from_customer(CreditRecord& m, const CustomerRecord& c, const SetUpRecord& set,
                                const std::string& company_number) {
    // The rates follow the invoice's rules; the memo keeps them in its own fields.
    InvoiceRecord rates{};
    // The scratch invoice starts with the memo's rates, so a rate that the invoice rules leave
    // untouched comes back unchanged.
    rates.TAXRATE = m.TAXRATE, rates.GSTTAXRATE = m.GSTTAXRATE;
    rates.COUNTYTAXRATE = m.COUNTYTAXRATE, rates.CITYTAXRATE = m.CITYTAXRATE;
    sales::rates_from_customer(rates, c, set);
    const TaxSystem sys = sales::tax_system(set.DISPLAYTAXTYPE);
    m.TAXRATE = rates.TAXRATE;
    if (sys == TaxSystem::CanadianGstPst) m.GSTTAXRATE = rates.GSTTAXRATE;
    m.COUNTYTAXRATE = rates.COUNTYTAXRATE, m.CITYTAXRATE = rates.CITYTAXRATE;
    // The rates above are refreshed even when the tax-number line is already filled and kept.
    if (!rt::CLIP(m.TAXINFO).empty()) return;
    const std::string cust = rt::CLIP(c.TaxNumber), comp = rt::CLIP(company_number);
    switch (sys) {
    case TaxSystem::CanadianGstPst:
        if (!cust.empty() && !comp.empty()) m.TAXINFO = "PST#: " + cust + "  GST#: " + comp;
        else if (!comp.empty()) m.TAXINFO = "GST#: " + comp;
        else if (!cust.empty()) m.TAXINFO = "PST#: " + cust;
        break;
    case TaxSystem::European:
        if (!cust.empty()) m.TAXINFO = "VAT#: " + cust;
        break;
    case TaxSystem::UnitedStates:
        if (!cust.empty()) m.TAXINFO = "Tax#: " + cust;
        break;
    case TaxSystem::International:
    case TaxSystem::Australia:
        if (!cust.empty()) m.TAXINFO = "GST#: " + cust;
        break;
    case TaxSystem::CanadianHst:
        if (!comp.empty()) m.TAXINFO = "HST#: " + comp;
        break;
    default: break;
    }
}

}  // namespace tables::credits

/*
 * Works out purchase order money in two stages. Each line first gets its amount, discount and
 * taxes; the stored lines are then added up, and the order's totals are built from those sums. The
 * lines must therefore be calculated and saved before they are summed. Both stages take their
 * rates from the order and leave the arithmetic to the shared sales functions, then adjust it for
 * vendor prices, which exclude tax.
 */
#include "tables/purchasing/order_amounts.h"

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "tables/sales/amounts.h"
#include "tables/purchasing/posting.h"

namespace tables::purchasing {

namespace {
sales::Rates order_rates(const PurOrderRecord& o, const VendorRecord& v, const SetUpRecord& set) {
    return {sales::tax_system(set.DISPLAYTAXTYPE), o.TAXRATE, o.GSTTAXRATE, o.COUNTYTAXRATE, o.CITYTAXRATE,
            v.LongDistance != 0};
}
}  // namespace

double line_amounts(PurDescriptionRecord& l, const PurOrderRecord& o, const VendorRecord& v, const SetUpRecord& set) {
    // The line's own discount wins, and 0 means none was given: a line at 0 on an order at 10
    // percent gets 10 percent.
    const double percent = l.LINEITEMDISCOUNT != 0 ? l.LINEITEMDISCOUNT : o.VENDORDISCOUNT;
    const bool discounted = percent != 0;
    sales::Rates rates = order_rates(o, v, set);
    // Without taxes on purchase orders the lines carry none.
    if (!set.TAXPURCHASEORDER) rates.system = data::TaxSystem::Other;
    const sales::ItemAmounts a = sales::item_amounts(l.QUANTITY, l.COST, percent, l.TAXABLE, l.GSTTAXABLE, rates);
    // AMOUNT may be replaced further down, but AMOUNTCOST keeps the value before discount.
    l.AMOUNT = l.AMOUNTCOST = a.amount;
    l.DISCOUNTAMOUNT = a.discount;
    l.TAX = a.taxes.tax, l.GST = a.taxes.gst, l.COUNTYTAX = a.taxes.county, l.CITYTAX = a.taxes.city;
    const double d = discounted ? a.discounted : 0;
    if (rates.system == data::TaxSystem::Other) {
        l.AMOUNTWITHTAX = a.discounted;
        return d;
    }
    // A vendor's prices do not include the tax: the line's total adds it under every system.
    const double taxes = rates.system == data::TaxSystem::Australia ? l.TAX : sales::taxes_in_total(a.taxes, rates.system);
    l.AMOUNTWITHTAX = a.discounted + taxes;
    if (data::one_tax(rates.system)) {
        if (discounted) l.AMOUNT = a.discounted;
        else if (rates.system == data::TaxSystem::Australia) l.AMOUNT = a.amount + l.TAX;
    }
    return d;
}

OrderSums sum_order_lines(int32_t order_no) {
    OrderSums s;
    for (const auto& l : order_lines(order_no)) {
        // Sums AMOUNTCOST, not AMOUNT, so the discount summed beside it is not taken off twice.
        s.cost += l.AMOUNTCOST;
        s.discount += l.DISCOUNTAMOUNT;
        s.tax += l.TAX;
        s.gst += l.GST;
        s.county += l.COUNTYTAX;
        s.city += l.CITYTAX;
        ++s.lines;
    }
    return s;
}

void order_totals(PurOrderRecord& o, const OrderSums& s, const VendorRecord& v, const SetUpRecord& set) {
    o.COST = rt::round_cents(s.cost);
    o.DISCOUNTAMOUNT = rt::round_cents(s.discount);
    o.TOTALITEMS = s.lines;
    sales::LineSums sums;
    // Passes the unrounded sum, not the rounded o.COST, so rounding happens on the result.
    sums.retail = s.cost;
    sums.discount = s.discount;
    sums.tax = s.tax, sums.gst = s.gst, sums.county_tax = s.county, sums.city_tax = s.city;
    sales::DocumentInput in;
    in.rates = order_rates(o, v, set);
    in.shipping = o.SHIPPING;
    in.tax_shipping = o.TAXSHIPPING != 0;
    const sales::DocumentAmounts d = sales::document_amounts(sums, in);
    o.TOTALDISCOUNT = d.after_discount;
    o.TAX = d.taxes.tax;
    if (in.rates.system == data::TaxSystem::UnitedStates) o.COUNTYTAX = d.taxes.county, o.CITYTAX = d.taxes.city;
    else o.GST = d.taxes.gst;
    // A purchase order adds its tax under every system, one-tax systems included.
    o.TOTALDUE = in.rates.system == data::TaxSystem::Other || in.rates.system == data::TaxSystem::Australia
                     ? rt::round_cents(d.after_discount + rt::round_cents(o.SHIPPING) + o.TAX)
                     : d.total;
    // Negative when overpaid: 100.00 due and 120.00 paid gives -20.00, which the order list still
    // counts as open.
    o.AmountOwed = rt::round_cents(o.TOTALDUE - o.AmountPaid);
}

}  // namespace tables::purchasing

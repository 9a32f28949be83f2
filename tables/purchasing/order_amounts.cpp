#include "tables/purchasing/order_amounts.h"

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "tables/purchasing/posting.h"

namespace tables::purchasing {

double line_amounts(PurDescriptionRecord& l, const PurOrderRecord& o, const VendorRecord& v, const SetUpRecord& set) {
    const double a = l.QUANTITY * l.COST;
    l.AMOUNT = l.AMOUNTCOST = a;
    const double percent = l.LINEITEMDISCOUNT != 0 ? l.LINEITEMDISCOUNT : o.VENDORDISCOUNT;
    l.DISCOUNTAMOUNT = percent != 0 ? a * percent / 100 : 0;
    const bool discounted = percent != 0;
    const double d = discounted ? a - l.DISCOUNTAMOUNT : 0;
    const double b = discounted ? d : a;
    l.TAX = l.GST = l.COUNTYTAX = l.CITYTAX = 0;
    if (!set.TAXPURCHASEORDER) {
        l.AMOUNTWITHTAX = a - l.DISCOUNTAMOUNT;
        return d;
    }
    const std::string tax = rt::CLIP(set.DISPLAYTAXTYPE);
    if (tax == "Canadian (GST/PST)") {
        if (l.GSTTAXABLE) l.GST = b * o.GSTTAXRATE;
        if (l.TAXABLE) l.TAX = (l.GSTTAXABLE && v.LongDistance ? b + l.GST : b) * o.TAXRATE;
        l.AMOUNTWITHTAX = b + l.TAX + l.GST;
    } else if (tax == "United States (TAX)") {
        if (l.TAXABLE) {
            l.TAX = b * o.TAXRATE;
            l.COUNTYTAX = b * o.COUNTYTAXRATE;
            l.CITYTAX = b * o.CITYTAXRATE;
        }
        l.AMOUNTWITHTAX = b + l.TAX + l.COUNTYTAX + l.CITYTAX;
    } else if (tax == "European (VAT)" || tax == "International (GST)" || tax == "Canadian (HST)" ||
               tax == "Australia (GST)") {
        if (l.TAXABLE) l.TAX = b * o.TAXRATE;
        if (discounted) {
            l.AMOUNT = d;
            // The discounted amount with its tax, as the other systems show it.
            l.AMOUNTWITHTAX = d + l.TAX;
        } else if (tax == "Australia (GST)") {
            l.AMOUNT = a + l.TAX;
            l.AMOUNTWITHTAX = l.AMOUNT;
        } else {
            l.AMOUNTWITHTAX = a + l.TAX;
        }
    }
    return d;
}

OrderSums sum_order_lines(int32_t order_no) {
    OrderSums s;
    for (const auto& l : order_lines(order_no)) {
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
    o.COST = s.cost;
    o.DISCOUNTAMOUNT = s.discount;
    o.TOTALITEMS = s.lines;
    const std::string tax = rt::CLIP(set.DISPLAYTAXTYPE);
    const double ship = o.SHIPPING;
    if (o.TAXSHIPPING) {
        if (tax == "Canadian (GST/PST)" && v.LongDistance) {
            const double g = ship * o.GSTTAXRATE;
            o.TAX = (ship + g) * o.TAXRATE + s.tax;
            o.GST = g + s.gst;
        } else if (tax == "Canadian (GST/PST)") {
            o.GST = ship * o.GSTTAXRATE + s.gst;
            o.TAX = ship * o.TAXRATE + s.tax;
        } else if (tax == "United States (TAX)") {
            o.TAX = ship * o.TAXRATE + s.tax;
            o.COUNTYTAX = ship * o.COUNTYTAXRATE + s.county;
            o.CITYTAX = ship * o.CITYTAXRATE + s.city;
        } else {
            o.TAX = ship * o.TAXRATE + s.tax;
        }
    } else if (tax == "United States (TAX)") {
        o.TAX = s.tax;
        o.COUNTYTAX = s.county;
        o.CITYTAX = s.city;
    } else {
        o.GST = s.gst;
        o.TAX = s.tax;
    }
    o.TOTALDISCOUNT = o.COST - o.DISCOUNTAMOUNT;
    double total = 0;
    if (tax == "Canadian (GST/PST)") total = o.TOTALDISCOUNT + ship + o.GST + o.TAX;
    else if (tax == "United States (TAX)") total = o.TOTALDISCOUNT + ship + o.TAX + o.COUNTYTAX + o.CITYTAX;
    else total = o.TOTALDISCOUNT + ship + o.TAX;
    o.TOTALDUE = rt::round_cents(total);
    o.AmountOwed = rt::round_cents(o.TOTALDUE - o.AmountPaid);
}

}  // namespace tables::purchasing

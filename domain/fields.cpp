/*
 * Reads stored money fields and turns a stored document into the figures it prints. The
 * document_figures overloads copy an invoice, credit memo or purchase order into one common
 * record, and printed_footer converts that record and the sum of the printed lines into a footer
 * that adds up in the document's currency. The line functions decide whether a line shows its
 * discount itself or leaves it to the footer, so both sides must be given the same document
 * discount and tax system.
 */
#include "domain/fields.h"

#include <algorithm>

#include "platform/rt/numbers.h"

namespace domain {

using rt::round_cents;

double line_net(const DescriptionRecord& l) { return l.AMOUNT - l.DISCOUNTAMOUNT; }

double line_net(const CrscriptionRecord& l) { return l.AMOUNT - l.DISCOUNTAMOUNT; }

double net_sales(const InvoiceRecord& inv) { return inv.TOTALDISCOUNT; }

double invoice_discount(const InvoiceRecord& inv) { return round_cents(inv.RETAIL - inv.TOTALDISCOUNT); }

double memo_discount(const CreditRecord& memo) { return round_cents(memo.RETAIL - memo.TOTALDISCOUNT); }

double amount_discount(const InvoiceRecord& inv, TaxSystem system) {
    if (inv.USEPERCENTDISCOUNT) return 0;
    const double typed = round_cents(inv.CUSTOMERDISCOUNT);
    // With the tax in the price, 110.00 typed at a rate of 0.10 takes 100.00 off. The quotient is
    // not rounded here.
    return data::tax_info(system).tax_in_price && inv.TAXRATE > 0 ? typed / (1 + inv.TAXRATE) : typed;
}

double amount_owed(const InvoiceRecord& inv) { return inv.Quotes || inv.VoidInvoice ? 0.0 : double(inv.AmountOwed); }

bool paid_in_full(const InvoiceRecord& inv) {
    return !inv.Quotes && !inv.VoidInvoice && rt::real_equal(inv.AmountOwed, 0.0);
}

// TOTALDUE must be final before this call: AmountOwed is worked out from it once and does not
// follow a later change.
void set_paid(InvoiceRecord& inv, Money paid) {
    inv.AmountPaid = paid.amount();
    inv.AmountOwed = owed(inv.TOTALDUE, paid).amount();
}

void set_paid(PurOrderRecord& order, Money paid) {
    order.AmountPaid = paid.amount();
    order.AmountOwed = owed(order.TOTALDUE, paid).amount();
}

DiscountSplit split_discount(double discount, double taxable) {
    DiscountSplit s;
    // The bounds are ordered for either sign of the taxable part. A discount of 100 on 80 taxable
    // splits into 80 and 20; on -50 taxable, a discount of 20 goes wholly to the other part.
    s.taxable = std::clamp(discount, std::min(0.0, taxable), std::max(0.0, taxable));
    s.other = discount - s.taxable;
    return s;
}

DocumentFigures document_figures(const InvoiceRecord& inv, TaxSystem system) {
    DocumentFigures d;
    d.retail = inv.RETAIL;
    d.after_discount = inv.TOTALDISCOUNT;
    d.labor = inv.LABOR;
    d.shipping = inv.SHIPPING;
    d.cod = inv.COD;
    d.taxes = {inv.TAX, inv.GST, inv.COUNTYTAX, inv.CITYTAX};
    d.total = inv.TOTALDUE;
    d.paid = inv.AmountPaid;
    d.system = system;
    d.tax_in_price = data::tax_info(system).tax_in_price;
    return d;
}

DocumentFigures document_figures(const CreditRecord& m, TaxSystem system) {
    DocumentFigures d;
    d.retail = m.RETAIL;
    d.after_discount = m.TOTALDISCOUNT;
    d.labor = m.LABOR;
    d.shipping = m.SHIPPING;
    d.cod = m.COD;
    d.restocking = m.RESTOCKINGAMOUNT;
    d.taxes = {m.TAX, m.GST, m.COUNTYTAX, m.CITYTAX};
    d.total = m.TotalDue;
    d.system = system;
    d.tax_in_price = data::tax_info(system).tax_in_price;
    return d;
}

// An order's line subtotal is its COST. Labor, COD, restocking and tax_in_price keep their
// defaults, so printed_footer takes its branch for prices without tax.
DocumentFigures document_figures(const PurOrderRecord& o, TaxSystem system) {
    DocumentFigures d;
    d.retail = o.COST;
    d.after_discount = o.TOTALDISCOUNT;
    d.shipping = o.SHIPPING;
    d.taxes = {o.TAX, o.GST, o.COUNTYTAX, o.CITYTAX};
    d.total = o.TOTALDUE;
    d.paid = o.AmountPaid;
    d.system = system;
    return d;
}

bool line_prints_net(double line_percent, bool document_percent, double document_discount, TaxSystem system) {
    const bool footer_takes_it = document_discount != 0 && document_percent;
    // Here a line without a discount also counts as net, unlike below; printed_line gives the same
    // figure for it either way.
    if (data::tax_info(system).tax_in_price) return !footer_takes_it;
    return line_percent != 0 && !footer_takes_it;
}

double printed_line(double amount, double own_discount, double taxes, bool net, TaxSystem system, double rate) {
    if (data::tax_info(system).tax_in_price) {
        if (net || own_discount == 0) return (amount - own_discount + taxes) * rate;
        // Whole, with the tax the whole amount carries (the stored tax is on the amount after
        // the discount), so the footer's discount shows what the percentage took, tax and all.
        const double after = amount - own_discount;
        // An amount of 100 with 10 off and 9 of stored tax prints as 100 + 9 * 100 / 90 = 110. A
        // line discounted to nothing would divide by zero, so it prints without tax.
        return (amount + (after != 0 ? taxes * amount / after : 0)) * rate;
    }
    return (net ? amount - own_discount : amount) * rate;
}

double shown_line_total(double discounted, const Taxes& t, TaxSystem system) {
    // Rounding each tax before adding them keeps the total equal to the figures shown beside it.
    const Taxes shown{round_cents(t.tax), round_cents(t.gst), round_cents(t.county), round_cents(t.city)};
    return round_cents(round_cents(discounted) + taxes_in_total(shown, system));
}

double printed_order_line(const PurDescriptionRecord& l) { return l.LINEITEMDISCOUNT != 0 ? l.AMOUNT : l.AMOUNTCOST; }

PrintedFooter printed_footer(const DocumentFigures& doc, double lines, double rate) {
    auto conv = [rate](double v) { return round_cents(v * rate); };
    PrintedFooter f;
    f.shipping = conv(doc.shipping);
    f.cod = conv(doc.cod);
    f.restocking = conv(doc.restocking);
    f.taxes = {conv(doc.taxes.tax), conv(doc.taxes.gst), conv(doc.taxes.county), conv(doc.taxes.city)};
    if (doc.tax_in_price) {
        // The subtotal after discount holds the tax: what the total leaves after the other parts.
        f.labor = conv(doc.labor + doc.labor_tax);
        f.total = conv(doc.total);
        // Works back from the total: 110 with 20 labor and 10 shipping leaves 80. Restocking is
        // added back because it had lowered the total. The taxes stay out, being already inside
        // these figures.
        f.after_discount = round_cents(f.total - f.labor - f.shipping - f.cod + f.restocking);
        f.discount = round_cents(conv(lines) - f.after_discount);
    } else {
        f.labor = conv(doc.labor);
        f.after_discount = conv(doc.after_discount);
        // The difference is taken and rounded before conversion: lines of 100 against 90 after
        // discount, at a rate of 1.5, show 15.00.
        f.discount = conv(round_cents(lines - doc.after_discount));
        // Summed from the converted parts instead of converting the stored total, which could
        // differ by a cent at a rate other than 1.
        f.total = round_cents(f.after_discount + f.labor + f.shipping + f.cod - f.restocking +
                              taxes_in_total(f.taxes, doc.system));
    }
    // Built from the two rounded figures, so subtotal less discount gives exactly the printed
    // subtotal after discount.
    f.subtotal = round_cents(f.after_discount + f.discount);
    f.paid = conv(doc.paid);
    f.owed = round_cents(f.total - f.paid);
    return f;
}

}  // namespace domain

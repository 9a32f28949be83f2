#include "programs/convert/tax_in_price.h"

#include <cmath>
#include <optional>

#include "domain/amounts.h"
#include "platform/rt/numbers.h"

namespace convert {
namespace {

using rt::round_cents;

// Figures agree within half a cent: the older forms kept them as computed.
bool near(double a, double b) { return std::fabs(a - b) < 0.005; }

// What the older forms stored on an item line.
struct Older {
    double amount = 0, discount = 0, tax = 0, with_tax = 0, restocking = 0;
    bool discounted = false;  // a discount applied, so the line holds it (else an earlier one's)
};

// An invoice line charging `charged` units.
Older older_item(const DescriptionRecord& l, const InvoiceRecord& doc, double charged) {
    Older o;
    const double gross = charged * l.PRICE;
    const double cd = doc.CUSTOMERDISCOUNT, ld = l.LINEITEMDISCOUNT;
    o.discounted = cd != 0 || ld != 0;
    double after = gross;
    if (o.discounted) {
        // The document's discount, as a percentage; an amount left the line without one.
        if (cd != 0) o.discount = doc.USEPERCENTDISCOUNT ? gross * cd / 100 : 0;
        else o.discount = gross * ld / 100;
        after = cd != 0 && !doc.USEPERCENTDISCOUNT ? 0 : gross - o.discount;
    }
    o.tax = l.TAXABLE == 1 ? after * doc.TAXRATE : 0;
    o.amount = after + o.tax;
    o.with_tax = o.amount;
    return o;
}

// The units an item line charged: back-ordered ones too or not, as the setup said when it was saved.
std::optional<double> older_charged(const DescriptionRecord& l, const InvoiceRecord& doc) {
    for (double charged : {l.QUANTITY, l.QUANTITY - l.AMOUNTBACKORDERED}) {
        const Older o = older_item(l, doc, charged);
        if (near(l.AMOUNT, o.amount) && near(l.TAX, o.tax) && near(l.AMOUNTWITHTAX, o.with_tax) &&
            (!o.discounted || near(l.DISCOUNTAMOUNT, o.discount)))
            return charged;
    }
    return std::nullopt;
}

bool labor_taxed(uint8_t taxable, double rate) { return taxable == 1 && rate > 0; }

// A labor line's charge held its tax; an untaxed one kept whatever tax it held before.
bool older_labor(double quantity, double price, uint8_t taxable, double rate, double labor, double tax) {
    const double base = quantity * price;
    if (!labor_taxed(taxable, rate)) return near(labor, base);
    return near(tax, base * rate) && near(labor, base + base * rate);
}

bool same(const DescriptionRecord& a, const DescriptionRecord& b) {
    return near(a.AMOUNT, b.AMOUNT) && near(a.DISCOUNTAMOUNT, b.DISCOUNTAMOUNT) && near(a.TAX, b.TAX) &&
           near(a.AMOUNTWITHTAX, b.AMOUNTWITHTAX) && near(a.LABOR, b.LABOR);
}
bool same(const CrscriptionRecord& a, const CrscriptionRecord& b) {
    return near(a.AMOUNT, b.AMOUNT) && near(a.DISCOUNTAMOUNT, b.DISCOUNTAMOUNT) && near(a.TAX, b.TAX) &&
           near(a.AMOUNTWITHTAX, b.AMOUNTWITHTAX) && near(a.LABOR, b.LABOR) &&
           near(a.RESTOCKINGAMOUNT, b.RESTOCKINGAMOUNT);
}

StoredBy by(bool older, bool today) {
    if (older && today) return StoredBy::Either;
    if (older) return StoredBy::Older;
    return today ? StoredBy::Today : StoredBy::Neither;
}

// A credit memo line as the older forms stored it.
Older older_credit(const CrscriptionRecord& l, const CreditRecord& memo, bool restock_percent) {
    Older o;
    const double gross = l.QUANTITY * l.PRICE;
    const double cd = memo.CUSTOMERDISCOUNT, ld = l.LINEITEMDISCOUNT;
    o.discounted = cd != 0 || ld != 0;
    double after = gross;
    if (o.discounted) {
        o.discount = gross * (cd != 0 ? cd : ld) / 100;
        after = gross - o.discount;
    }
    o.tax = l.TAXABLE == 1 ? after * memo.TAXRATE : 0;
    // A line's own discount was taken off its amount; the memo's was taken off the subtotal.
    const double kept = ld != 0 ? after : gross;
    o.restocking = l.RESTOCKINGCHECK ? (restock_percent ? kept * l.RESTOCKINGFEE / 100 : l.RESTOCKINGFEE) : 0;
    o.amount = kept + o.tax;
    o.with_tax = o.amount - o.restocking;
    return o;
}

}  // namespace

StoredBy stored_by(const DescriptionRecord& l, const InvoiceRecord& doc, const SetUpRecord& setup) {
    DescriptionRecord today = l;
    domain::compute_line(today, domain::line_rules(setup, doc, {}));
    const bool now = same(today, l);
    if (l.LABORBUTTON)
        return by(older_labor(l.QUANTITY, l.PRICE, l.TAXABLE, doc.TAXRATE, l.LABOR, l.TAX) &&
                      near(l.AMOUNTWITHTAX, l.LABOR + l.TAX),
                  now);
    // A discount by amount left the older forms' lines without their amounts: nothing to work back.
    if (doc.CUSTOMERDISCOUNT != 0 && !doc.USEPERCENTDISCOUNT && l.QUANTITY * l.PRICE != 0 && !now)
        return StoredBy::Neither;
    return by(older_charged(l, doc).has_value(), now);
}

StoredBy stored_by(const CrscriptionRecord& l, const CreditRecord& memo, const SetUpRecord& setup) {
    CrscriptionRecord today = l;
    domain::compute_credit_line(today, domain::credit_line_rules(setup, memo, {}));
    const bool now = same(today, l);
    if (l.LABORBUTTON) {
        const double restocking =
            l.RESTOCKINGCHECK ? (setup.USERESTOCKINGPERCENT ? l.AMOUNT * l.RESTOCKINGFEE / 100 : l.RESTOCKINGFEE) : 0;
        const bool older = older_labor(l.QUANTITY, l.PRICE, l.TAXABLE, memo.TAXRATE, l.LABOR, l.TAX) &&
                           near(l.AMOUNTWITHTAX, l.AMOUNT - restocking + l.TAX);
        return by(older, now);
    }
    const Older o = older_credit(l, memo, setup.USERESTOCKINGPERCENT != 0);
    const bool older = near(l.AMOUNT, o.amount) && near(l.TAX, o.tax) && near(l.AMOUNTWITHTAX, o.with_tax) &&
                       near(l.RESTOCKINGAMOUNT, o.restocking) && (!o.discounted || near(l.DISCOUNTAMOUNT, o.discount));
    return by(older, now);
}

Verdict verdict(const std::vector<StoredBy>& lines) {
    bool older = false, today = false;
    for (StoredBy s : lines) {
        if (s == StoredBy::Neither) return Verdict::Unknown;
        older = older || s == StoredBy::Older;
        today = today || s == StoredBy::Today;
    }
    if (older && today) return Verdict::Unknown;
    return older ? Verdict::Older : Verdict::Today;
}

void to_today(DescriptionRecord& l, const InvoiceRecord& doc) {
    if (l.LABORBUTTON) {
        if (!labor_taxed(l.TAXABLE, doc.TAXRATE)) l.TAX = 0;  // a tax the older form left behind
        l.LABOR = round_cents(l.QUANTITY * l.PRICE);
        l.AMOUNT = 0;
        l.DISCOUNTAMOUNT = 0;
        l.AMOUNTWITHTAX = l.LABOR + l.TAX;
        return;
    }
    const double charged = older_charged(l, doc).value_or(l.QUANTITY);
    if (!older_item(l, doc, charged).discounted) l.DISCOUNTAMOUNT = 0;  // a discount since taken off
    l.AMOUNT = round_cents(charged * l.PRICE);
    l.AMOUNTWITHTAX = l.AMOUNT - l.DISCOUNTAMOUNT + l.TAX;
}

void to_today(CrscriptionRecord& l, const CreditRecord& memo) {
    if (l.LABORBUTTON) {
        if (!labor_taxed(l.TAXABLE, memo.TAXRATE)) l.TAX = 0;
        l.LABOR = round_cents(l.QUANTITY * l.PRICE);
        l.AMOUNTWITHTAX = l.AMOUNT - l.RESTOCKINGAMOUNT + l.TAX;
        return;
    }
    if (memo.CUSTOMERDISCOUNT == 0 && l.LINEITEMDISCOUNT == 0) l.DISCOUNTAMOUNT = 0;
    l.AMOUNT = round_cents(l.QUANTITY * l.PRICE);
    l.AMOUNTWITHTAX = l.AMOUNT - l.DISCOUNTAMOUNT - l.RESTOCKINGAMOUNT + l.TAX;
}

void sums_to_today(InvoiceRecord& doc, const std::vector<DescriptionRecord>& lines) {
    double retail = 0, discount = 0, labor = 0, tax = 0;
    for (const auto& l : lines) {
        retail += l.AMOUNT;
        discount += l.DISCOUNTAMOUNT;
        labor += l.LABOR;
        tax += l.TAX;
    }
    doc.RETAIL = round_cents(retail);
    doc.LABOR = round_cents(labor);
    doc.TOTALDISCOUNT = round_cents(retail - discount);
    // The tax the older total charged: its lines'. A shipping tax it showed was never added.
    doc.TAX = round_cents(tax);
    doc.SHIPPINGTAX = 0;
}

void sums_to_today(CreditRecord& memo, const std::vector<CrscriptionRecord>& older,
                   const std::vector<CrscriptionRecord>& lines) {
    double retail = 0, discount = 0, tax = 0, labor_before = 0, labor = 0;
    bool labor_lines = false;
    for (const auto& l : lines) {
        retail += l.AMOUNT;
        discount += l.DISCOUNTAMOUNT;
        tax += l.TAX;
        labor += l.LABOR;
        labor_lines = labor_lines || l.LABORBUTTON;
    }
    for (const auto& l : older) labor_before += l.LABOR;
    memo.RETAIL = round_cents(retail);
    memo.TOTALDISCOUNT = round_cents(retail - discount);
    memo.TAX = round_cents(tax);
    // The memo's labor, copied from its invoice, held its lines' charges with their tax.
    if (labor_lines && near(memo.LABOR, labor_before)) memo.LABOR = round_cents(labor);
}

}  // namespace convert

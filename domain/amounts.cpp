#include "domain/amounts.h"

#include <algorithm>
#include <cmath>

#include "domain/fields.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace domain {

using rt::round_cents;

Taxes taxes_on(double base, bool taxable, bool gst_taxable, const Rates& r) {
    Taxes t;
    switch (r.system) {
    case TaxSystem::CanadianGstPst:
        if (gst_taxable) t.gst = base * r.gst;
        if (taxable) t.tax = (r.pst_on_gst && gst_taxable ? base + t.gst : base) * r.tax;
        break;
    case TaxSystem::UnitedStates:
        if (taxable) {
            t.tax = base * r.tax;
            t.county = base * r.county;
            t.city = base * r.city;
        }
        break;
    case TaxSystem::Other: break;
    default:
        if (taxable) t.tax = base * r.tax;
        break;
    }
    return t;
}

double taxes_in_total(const Taxes& t, TaxSystem system) {
    switch (system) {
    case TaxSystem::CanadianGstPst: return t.tax + t.gst;
    case TaxSystem::UnitedStates: return t.tax + t.county + t.city;
    default: return t.tax;
    }
}

ItemAmounts item_amounts(double quantity, double price, double percent, bool taxable, bool gst_taxable,
                         const Rates& rates) {
    ItemAmounts a;
    a.amount = round_cents(quantity * price);
    a.discount = a.amount * percent / 100;
    a.discounted = a.amount - a.discount;
    a.taxes = taxes_on(a.discounted, taxable, gst_taxable, rates);
    return a;
}

// ---- invoice and quote lines ----

LineRules line_rules(const SetUpRecord& setup, const InvoiceRecord& doc, const CustomerRecord& customer) {
    LineRules r;
    r.system = tax_system(setup.DISPLAYTAXTYPE);
    r.customer_discount = doc.CUSTOMERDISCOUNT;
    r.percent = doc.USEPERCENTDISCOUNT != 0;
    r.tax_rate = doc.TAXRATE;
    r.gst_rate = doc.GSTTAXRATE;
    r.county_rate = doc.COUNTYTAXRATE;
    r.city_rate = doc.CITYTAXRATE;
    r.pst_on_gst = customer.LongDistance != 0;
    r.charge_backorders = setup.ADDBACKORDERPRICE != 0;
    r.graduated = setup.GRADUATEDTAX != 0;
    r.graduated_base = setup.GRADUATEDTAXBASE;
    r.graduated_over = setup.GRADUATEDTAXAMOUNT;
    return r;
}

double line_percent(double document_discount, bool document_percent, double line_discount) {
    return document_discount != 0 && document_percent ? document_discount : line_discount;
}

namespace {
Rates rates_of(const LineRules& r) { return {r.system, r.tax_rate, r.gst_rate, r.county_rate, r.city_rate, r.pst_on_gst}; }

template <class Line>
void set_taxes(Line& l, const Taxes& t) {
    l.TAX = t.tax, l.GST = t.gst, l.COUNTYTAX = t.county, l.CITYTAX = t.city;
}
}  // namespace

double compute_line(DescriptionRecord& line, const LineRules& r, double* labor_rate) {
    if (r.system == TaxSystem::Other) return line.AMOUNT - line.DISCOUNTAMOUNT;
    const double q = line.QUANTITY, p = line.PRICE;
    const bool labor = line.LABORBUTTON != 0, taxable = line.TAXABLE == 1, gst_taxable = line.GSTTAXABLE == 1;
    const Rates rates = rates_of(r);
    line.AMOUNTCOST = round_cents(q * line.COST);
    const double percent = line_percent(r.customer_discount, r.percent, line.LINEITEMDISCOUNT);

    if (labor) {
        // Labor is charged in LABOR, not in the amount, so the document sums it once.
        line.AMOUNT = 0;
        line.DISCOUNTAMOUNT = 0;
        line.LABOR = round_cents(q * p);
        if (r.system == TaxSystem::CanadianGstPst && labor_rate) *labor_rate = p;
        // Outside "Canadian (GST/PST)" labor is taxed only at a rate above 0.
        const bool charged = r.system == TaxSystem::CanadianGstPst || r.tax_rate > 0;
        const Taxes t = charged ? taxes_on(line.LABOR, taxable, gst_taxable, rates) : Taxes{};
        set_taxes(line, t);
        line.AMOUNTWITHTAX = line.LABOR + taxes_in_total(t, r.system);
        return line.LABOR;
    }

    // A back order left from before a change of quantity never charges below nothing. Units the
    // line charged that a back-order invoice delivered are still charged here; that invoice's
    // line delivering them charges nothing.
    const double charged =
        line.BACKORDERLINE != 0
            ? 0
            : (r.charge_backorders ? q : q - std::min(line.AMOUNTBACKORDERED, std::max(q, 0.0))) + line.BACKORDERDELIVERED;
    ItemAmounts a = item_amounts(charged, p, percent, taxable, gst_taxable, rates);
    if (r.system == TaxSystem::UnitedStates && taxable && r.graduated && p > r.graduated_base) {
        // Each unit pays the base rate on the base price and the overage rate above it.
        const double unit = p - p * percent / 100;
        a.taxes.tax = charged * (r.graduated_base * r.tax_rate + (unit - r.graduated_base) * r.graduated_over);
    }
    line.AMOUNT = a.amount;
    line.LABOR = 0;
    line.DISCOUNTAMOUNT = a.discount;
    set_taxes(line, a.taxes);
    line.AMOUNTWITHTAX = a.discounted + taxes_in_total(a.taxes, r.system);
    return a.discounted;
}

// ---- credit memo lines ----

bool memo_discount_percent(const CreditRecord& memo) { return memo.USEDISCOUNTPERCENT != 0 || memo.INVOICENO == 0; }

CreditLineRules credit_line_rules(const SetUpRecord& setup, const CreditRecord& memo, const CustomerRecord& customer) {
    CreditLineRules r;
    r.system = tax_system(setup.DISPLAYTAXTYPE);
    r.customer_discount = memo.CUSTOMERDISCOUNT;
    r.percent = memo_discount_percent(memo);
    r.tax_rate = memo.TAXRATE;
    r.gst_rate = memo.GSTTAXRATE;
    r.county_rate = memo.COUNTYTAXRATE;
    r.city_rate = memo.CITYTAXRATE;
    r.pst_on_gst = customer.LongDistance != 0;
    r.restock_percent = setup.USERESTOCKINGPERCENT != 0;
    return r;
}

namespace {
void restocking(CrscriptionRecord& l, const CreditLineRules& r) {
    if (l.RESTOCKINGCHECK) {
        l.RESTOCKINGAMOUNT = round_cents(r.restock_percent ? l.AMOUNT * l.RESTOCKINGFEE / 100 : l.RESTOCKINGFEE);
    } else {
        l.RESTOCKINGFEE = 0;
        l.RESTOCKINGAMOUNT = 0;
    }
}
}  // namespace

double compute_credit_line(CrscriptionRecord& l, const CreditLineRules& r, double* labor_rate) {
    if (r.system == TaxSystem::Other) return l.AMOUNT - l.DISCOUNTAMOUNT;
    const Rates rates{r.system, r.tax_rate, r.gst_rate, r.county_rate, r.city_rate, r.pst_on_gst};
    if (l.LABORBUTTON) {
        l.LABOR = round_cents(l.QUANTITY * l.PRICE);
        if (r.system == TaxSystem::CanadianGstPst && labor_rate) *labor_rate = l.PRICE;
        if (r.system == TaxSystem::CanadianGstPst || (l.TAXABLE && r.tax_rate > 0))
            set_taxes(l, taxes_on(l.LABOR, l.TAXABLE, l.GSTTAXABLE, rates));
        // Every labor line gets its restocking amount and total, whatever the tax system.
        restocking(l, r);
        l.AMOUNTWITHTAX =
            l.AMOUNT - l.RESTOCKINGAMOUNT + taxes_in_total({l.TAX, l.GST, l.COUNTYTAX, l.CITYTAX}, r.system);
        return l.AMOUNT - l.DISCOUNTAMOUNT;
    }
    l.AMOUNTCOST = round_cents(l.QUANTITY * l.COST);
    const double percent = line_percent(r.customer_discount, r.percent, l.LINEITEMDISCOUNT);
    const ItemAmounts a = item_amounts(l.QUANTITY, l.PRICE, percent, l.TAXABLE, l.GSTTAXABLE, rates);
    l.AMOUNT = a.amount;
    l.DISCOUNTAMOUNT = a.discount;
    set_taxes(l, a.taxes);
    restocking(l, r);
    l.AMOUNTWITHTAX = a.discounted - l.RESTOCKINGAMOUNT + taxes_in_total(a.taxes, r.system);
    return a.discounted;
}

// ---- purchase order lines ----

namespace {
Rates order_rates(const PurOrderRecord& o, const VendorRecord& v, const SetUpRecord& set) {
    return {tax_system(set.DISPLAYTAXTYPE), o.TAXRATE, o.GSTTAXRATE, o.COUNTYTAXRATE, o.CITYTAXRATE, v.LongDistance != 0};
}
}  // namespace

double order_line_amounts(PurDescriptionRecord& l, const PurOrderRecord& o, const VendorRecord& v,
                          const SetUpRecord& set) {
    const double percent = l.LINEITEMDISCOUNT != 0 ? l.LINEITEMDISCOUNT : o.VENDORDISCOUNT;
    const bool discounted = percent != 0;
    Rates rates = order_rates(o, v, set);
    // Without taxes on purchase orders the lines carry none.
    if (!set.TAXPURCHASEORDER) rates.system = TaxSystem::Other;
    const ItemAmounts a = item_amounts(l.QUANTITY, l.COST, percent, l.TAXABLE, l.GSTTAXABLE, rates);
    // The line's cost before its discount, and what the order pays for it after the discount.
    l.AMOUNTCOST = a.amount;
    l.AMOUNT = a.discounted;
    l.DISCOUNTAMOUNT = a.discount;
    set_taxes(l, a.taxes);
    // A vendor's prices do not include the tax: the line's total adds it under every system.
    l.AMOUNTWITHTAX = a.discounted + (rates.system == TaxSystem::Other ? 0 : taxes_in_total(a.taxes, rates.system));
    return discounted ? a.discounted : 0;
}

// ---- the sums of a document's lines ----

namespace {
// One line's part of the sums: `amount` as stored, `own` its discount still to come off it.
template <class Line>
void add_figures(LineSums& s, const Line& l, double amount, double own, double shared) {
    s.labor += l.LABOR;
    s.cost += l.AMOUNTCOST;
    s.retail += amount;
    s.tax += l.TAX;
    s.county_tax += l.COUNTYTAX;
    s.city_tax += l.CITYTAX;
    s.gst += l.GST;
    s.discount += own;
    ++s.items;
    if (l.LABORBUTTON) return;
    const int t = l.TAXABLE == 1, g = l.GSTTAXABLE == 1;
    s.net[t][g] += amount - own;
    s.shared[t][g] += shared;
}
}  // namespace

void add_line(LineSums& s, const DescriptionRecord& l) {
    add_figures(s, l, l.AMOUNT, l.DISCOUNTAMOUNT, 0);
    s.weight += l.WEIGHT;
}

void add_line(LineSums& s, const CrscriptionRecord& l) {
    add_figures(s, l, l.AMOUNT, l.DISCOUNTAMOUNT, l.SHAREDDISCOUNT);
    s.restocking += l.RESTOCKINGAMOUNT;
}

void add_line(LineSums& s, const PurDescriptionRecord& l) {
    // An order line's cost before its discount is AMOUNTCOST; AMOUNT is what it costs after it.
    s.retail += l.AMOUNTCOST;
    s.cost += l.AMOUNTCOST;
    s.discount += l.DISCOUNTAMOUNT;
    s.tax += l.TAX;
    s.gst += l.GST;
    s.county_tax += l.COUNTYTAX;
    s.city_tax += l.CITYTAX;
    s.weight += l.WEIGHT;
    ++s.items;
    s.net[l.TAXABLE == 1][l.GSTTAXABLE == 1] += l.AMOUNTCOST - l.DISCOUNTAMOUNT;
}

LineSums sum_lines(const std::vector<DescriptionRecord>& lines) {
    LineSums s;
    for (const auto& l : lines) add_line(s, l);
    return s;
}

LineSums sum_credit_lines(const std::vector<CrscriptionRecord>& lines) {
    LineSums s;
    for (const auto& l : lines) add_line(s, l);
    return s;
}

namespace {
// What the taxable and the other item lines take of a discount by amount: the taxable ones
// first, up to their amount, then the others, up to theirs; the rest stays with the taxable.
struct Taken {
    double taxable = 0, other = 0;
};
Taken taken(double discount, const LineSums& s) {
    const double t = s.net[1][0] + s.net[1][1], o = s.net[0][0] + s.net[0][1];
    auto take = [](double& left, double base) {
        const double part = std::clamp(left, std::min(0.0, base), std::max(0.0, base));
        left -= part;
        return part;
    };
    double left = discount;
    Taken k;
    k.taxable = take(left, t);
    k.other = take(left, o);
    return k;
}
}  // namespace

double line_share(double discount, const LineSums& s, double net, bool taxable) {
    if (discount == 0) return 0;
    const Taken k = taken(discount, s);
    const double base = taxable ? s.net[1][0] + s.net[1][1] : s.net[0][0] + s.net[0][1];
    if (base == 0) return 0;
    return (taxable ? k.taxable : k.other) * net / base;
}

// ---- the document ----

DocumentAmounts document_amounts(const LineSums& s, const DocumentInput& in) {
    DocumentAmounts d;
    const Rates& r = in.rates;
    double own = s.discount;
    // A percentage the lines do not carry yet (no lines, or lines entered before it).
    if (in.percent && in.discount != 0 && own == 0) own = s.retail * in.discount / 100;
    // A discount by amount typed with the tax in it comes off the amounts without their tax.
    const double typed = in.percent ? 0 : round_cents(in.discount);
    const double by_amount = in.tax_in_price && r.tax > 0 ? typed / (1 + r.tax) : typed;
    double lines_shared = 0;
    for (const auto& row : s.shared)
        for (double v : row) lines_shared += v;
    d.discount = round_cents(own + by_amount + lines_shared);
    d.after_discount = round_cents(round_cents(s.retail) - d.discount);

    // The shares of every discount by amount: the lines' own (a credit memo's), and the
    // document's taken from its lines.
    double shared[2][2];
    for (int t = 0; t < 2; ++t)
        for (int g = 0; g < 2; ++g) shared[t][g] = s.shared[t][g];
    if (by_amount != 0) {
        const Taken k = taken(by_amount, s);
        const double tb = s.net[1][0] + s.net[1][1], ob = s.net[0][0] + s.net[0][1];
        for (int g = 0; g < 2; ++g) {
            if (tb != 0) shared[1][g] += k.taxable * s.net[1][g] / tb;
            if (ob != 0) shared[0][g] += k.other * s.net[0][g] / ob;
        }
    }
    const double off_taxable = shared[1][0] + shared[1][1], off_gst = shared[0][1] + shared[1][1];
    Taxes t{s.tax, s.gst, s.county_tax, s.city_tax};
    switch (r.system) {
    case TaxSystem::CanadianGstPst:
        t.gst -= off_gst * r.gst;
        t.tax -= (off_taxable + (r.pst_on_gst ? shared[1][1] * r.gst : 0)) * r.tax;
        break;
    case TaxSystem::UnitedStates:
        t.tax -= off_taxable * r.tax;
        t.county -= off_taxable * r.county;
        t.city -= off_taxable * r.city;
        break;
    case TaxSystem::Other: break;
    default: t.tax -= off_taxable * r.tax; break;
    }
    if (in.tax_shipping && in.shipping != 0) {
        Taxes st = taxes_on(in.shipping, true, true, r);
        if (r.system != TaxSystem::CanadianGstPst) st.gst = 0;
        t.tax += st.tax, t.gst += st.gst, t.county += st.county, t.city += st.city;
        d.shipping_tax = round_cents(st.tax + st.gst + st.county + st.city);
    }
    // GST is a tax beside PST only; elsewhere a line's GST field charges nothing.
    if (r.system != TaxSystem::CanadianGstPst) t.gst = 0;
    if (r.system != TaxSystem::UnitedStates) t.county = t.city = 0;
    d.taxes = {round_cents(t.tax), round_cents(t.gst), round_cents(t.county), round_cents(t.city)};
    d.total = round_cents(d.after_discount + round_cents(in.shipping) + round_cents(s.labor) + round_cents(in.cod) -
                          round_cents(s.restocking) + taxes_in_total(d.taxes, r.system));
    return d;
}

DocumentRules document_rules(const SetUpRecord& setup, const CustomerRecord& customer, bool insert) {
    DocumentRules r;
    r.system = tax_system(setup.DISPLAYTAXTYPE);
    r.pst_on_gst = customer.LongDistance != 0;
    r.insert = insert;
    return r;
}

double compute_totals(InvoiceRecord& doc, const LineSums& s, const DocumentRules& r) {
    doc.LABOR = round_cents(s.labor);
    doc.COST = round_cents(s.cost);
    doc.RETAIL = round_cents(s.retail);
    doc.WEIGHT = s.weight;
    doc.TOTALITEMS = s.items;

    DocumentInput in;
    in.rates = {r.system, doc.TAXRATE, doc.GSTTAXRATE, doc.COUNTYTAXRATE, doc.CITYTAXRATE, r.pst_on_gst};
    in.discount = doc.CUSTOMERDISCOUNT;
    in.percent = doc.USEPERCENTDISCOUNT != 0;
    in.shipping = doc.SHIPPING;
    in.tax_shipping = doc.TAXSHIPPING != 0;
    in.cod = doc.COD;
    in.tax_in_price = data::tax_info(r.system).tax_in_price;
    const DocumentAmounts d = document_amounts(s, in);
    doc.TOTALDISCOUNT = d.after_discount;
    doc.SHIPPINGTAX = d.shipping_tax;
    if (r.system != TaxSystem::Other) {
        doc.TAX = d.taxes.tax;
        if (r.system == TaxSystem::CanadianGstPst) doc.GST = d.taxes.gst;
        if (r.system == TaxSystem::UnitedStates) doc.COUNTYTAX = d.taxes.county, doc.CITYTAX = d.taxes.city;
    }
    // Under a system of its own the document keeps the tax it was given.
    doc.TOTALDUE = r.system == TaxSystem::Other ? round_cents(d.total - d.taxes.tax + doc.TAX) : d.total;

    // Payment from an applied customer credit, and what is still owed.
    if (r.insert && doc.USECUSTOMERCREDIT) {
        // A credit larger than the invoice pays it whole; the rest stays on the customer's balance.
        doc.AmountPaid = std::min(doc.TOTALDUE, doc.AMOUNTCUSTOMERCREDIT);
    }
    set_paid(doc, Money::of(doc.AmountPaid));
    return d.discount;
}

double compute_credit_totals(CreditRecord& m, const LineSums& s, const CreditRules& r) {
    m.RETAIL = round_cents(s.retail);
    m.RESTOCKINGAMOUNT = round_cents(s.restocking);
    m.COST = round_cents(s.cost);
    // The memo's labor is the invoice's, copied with the header; the lines carry no labor of their own.
    LineSums sums = s;
    sums.labor = m.LABOR;
    DocumentInput in;
    in.rates = {r.system, m.TAXRATE, m.GSTTAXRATE, m.COUNTYTAXRATE, m.CITYTAXRATE, r.pst_on_gst};
    in.percent = memo_discount_percent(m);
    // A discount by amount copied from an invoice is carried by the lines it was taken from,
    // each with its share: a memo of some of them credits only theirs.
    in.discount = in.percent ? double(m.CUSTOMERDISCOUNT) : 0;
    in.shipping = m.SHIPPING;
    in.tax_shipping = r.tax_shipping;
    in.cod = m.COD;
    in.tax_in_price = data::tax_info(r.system).tax_in_price;
    const DocumentAmounts d = document_amounts(sums, in);
    m.TOTALDISCOUNT = d.after_discount;
    if (r.system != TaxSystem::Other) {
        m.TAX = d.taxes.tax;
        m.GST = d.taxes.gst;
        m.COUNTYTAX = d.taxes.county, m.CITYTAX = d.taxes.city;
    }
    m.TotalDue = r.system == TaxSystem::Other ? round_cents(d.total - d.taxes.tax + m.TAX) : d.total;
    return d.discount;
}

bool credit_total_allowed(const CreditRecord& memo) { return round_cents(memo.TotalDue) >= 0; }

void order_totals(PurOrderRecord& o, const LineSums& s, const VendorRecord& v, const SetUpRecord& set) {
    o.COST = round_cents(s.cost);
    o.DISCOUNTAMOUNT = round_cents(s.discount);
    o.TOTALITEMS = s.items;
    DocumentInput in;
    in.rates = order_rates(o, v, set);
    in.shipping = o.SHIPPING;
    in.tax_shipping = o.TAXSHIPPING != 0;
    const DocumentAmounts d = document_amounts(s, in);
    o.TOTALDISCOUNT = d.after_discount;
    o.TAX = d.taxes.tax;
    if (in.rates.system == TaxSystem::UnitedStates) o.COUNTYTAX = d.taxes.county, o.CITYTAX = d.taxes.city;
    else o.GST = d.taxes.gst;
    // A purchase order adds its tax under every system, one of its own included.
    o.TOTALDUE = in.rates.system == TaxSystem::Other ? round_cents(d.after_discount + round_cents(o.SHIPPING) + o.TAX)
                                                     : d.total;
    set_paid(o, Money::of(o.AmountPaid));
}

namespace {
// The first rate that is not 0, else the value as it was.
void first_rate(double& target, double a, double b) {
    if (a != 0) target = a;
    else if (b != 0) target = b;
}
}  // namespace

void rates_from_customer(InvoiceRecord& doc, const CustomerRecord& cus, const SetUpRecord& set) {
    const bool exempt = cus.NoPSTTax != 0;
    switch (tax_system(set.DISPLAYTAXTYPE)) {
    case TaxSystem::CanadianGstPst:
        if (exempt) doc.TAXRATE = 0;
        else first_rate(doc.TAXRATE, cus.TaxAmount, set.CUSTOMERTAXRATE);
        doc.GSTTAXRATE = cus.NoGSTTax ? 0 : set.GST;
        break;
    case TaxSystem::UnitedStates:
        if (exempt) doc.TAXRATE = 0;
        else if (set.GRADUATEDTAX) doc.TAXRATE = set.CUSTOMERTAXRATE;
        else first_rate(doc.TAXRATE, cus.TaxAmount, set.CUSTOMERTAXRATE);
        if (exempt || set.GRADUATEDTAX) {
            doc.COUNTYTAXRATE = doc.CITYTAXRATE = 0;
        } else {
            first_rate(doc.COUNTYTAXRATE, cus.CountyTax, set.CUSTOMERCOUNTYTAXRATE);
            first_rate(doc.CITYTAXRATE, cus.CityTax, set.CUSTOMERCITYTAXRATE);
        }
        break;
    default:
        if (exempt) doc.TAXRATE = 0;
        else first_rate(doc.TAXRATE, cus.TaxAmount, set.CUSTOMERTAXRATE);
        doc.COUNTYTAXRATE = doc.CITYTAXRATE = 0;
        break;
    }
    doc.LABORRATE = set.LABORRATE;
}

void credit_rates_from_customer(CreditRecord& m, const CustomerRecord& c, const SetUpRecord& set,
                                const std::string& company_number) {
    // The rates follow the invoice's rules; the memo keeps them in its own fields.
    InvoiceRecord rates{};
    rates.TAXRATE = m.TAXRATE, rates.GSTTAXRATE = m.GSTTAXRATE;
    rates.COUNTYTAXRATE = m.COUNTYTAXRATE, rates.CITYTAXRATE = m.CITYTAXRATE;
    rates_from_customer(rates, c, set);
    const TaxSystem sys = tax_system(set.DISPLAYTAXTYPE);
    m.TAXRATE = rates.TAXRATE;
    if (sys == TaxSystem::CanadianGstPst) m.GSTTAXRATE = rates.GSTTAXRATE;
    m.COUNTYTAXRATE = rates.COUNTYTAXRATE, m.CITYTAXRATE = rates.CITYTAXRATE;
    if (!rt::CLIP(m.TAXINFO).empty()) return;
    m.TAXINFO = data::tax_number_line(sys, rt::CLIP(c.TaxNumber), rt::CLIP(company_number));
}

bool lines_current(const std::vector<DescriptionRecord>& lines, const LineRules& rules) {
    if (rules.system == TaxSystem::Other) return true;
    for (const auto& l : lines) {
        DescriptionRecord again = l;
        compute_line(again, rules);
        if (again.AMOUNT != l.AMOUNT || again.DISCOUNTAMOUNT != l.DISCOUNTAMOUNT || again.TAX != l.TAX ||
            again.GST != l.GST || again.COUNTYTAX != l.COUNTYTAX || again.CITYTAX != l.CITYTAX ||
            again.LABOR != l.LABOR || again.AMOUNTWITHTAX != l.AMOUNTWITHTAX)
            return false;
    }
    return true;
}

void recurring_flag(InvoiceRecord& doc) {
    if (doc.REBILL == 2) return;
    std::string cycle = rt::CLIP(doc.DISPLAYREBILLCYCLE);
    doc.REBILL = (cycle.empty() || cycle == "None") ? 0 : 1;
}

}  // namespace domain

/*
 * Works out the money on a document in two stages: compute_line fills in one line, add_line sums
 * the stored lines, and compute_totals turns the sums into the invoice's totals through
 * document_amounts. The functions work on the records passed to them. Rates go from customer and
 * setup to the document in rates_from_customer, and from there into LineRules, so they must be set
 * before a line is computed. Line taxes are summed as stored, so after a change of rate or
 * discount the lines must be computed again before they are summed; lines_current tells when.
 */
#include "tables/sales/amounts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables::sales {

using rt::round_cents;

Taxes taxes_on(double base, bool taxable, bool gst_taxable, const Rates& r) {
    Taxes t;
    switch (r.system) {
    case TaxSystem::CanadianGstPst:
        if (gst_taxable) t.gst = round_cents(base * r.gst);
        // GST has to be worked out first, because PST may be charged on top of it. On a base of
        // 100 with GST 0.05 and PST 0.07, the tax is 7.00 on the base alone and 7.35 on 105.
        if (taxable) t.tax = round_cents((r.pst_on_gst && gst_taxable ? base + t.gst : base) * r.tax);
        break;
    case TaxSystem::UnitedStates:
        if (taxable) {
            t.tax = round_cents(base * r.tax);
            t.county = round_cents(base * r.county);
            t.city = round_cents(base * r.city);
        }
        break;
    case TaxSystem::Other: break;
    // The remaining systems, Australia among them, have a single tax and leave GST, county and
    // city at 0.
    default:
        if (taxable) t.tax = round_cents(base * r.tax);
        break;
    }
    return t;
}

double taxes_in_total(const Taxes& t, TaxSystem system) {
    switch (system) {
    case TaxSystem::CanadianGstPst: return t.tax + t.gst;
    case TaxSystem::UnitedStates: return t.tax + t.county + t.city;
    // Prices already hold the tax here, so adding it to a total would charge it twice.
    case TaxSystem::Australia: return 0;
    default: return t.tax;
    }
}

ItemAmounts item_amounts(double quantity, double price, double percent, bool taxable, bool gst_taxable,
                         const Rates& rates) {
    ItemAmounts a;
    // Each step starts from the rounded result of the one before, so the printed figures agree
    // with each other. 3 at 9.99 less 10 percent gives 29.97, a discount of 3.00 and 26.97 to tax.
    a.amount = round_cents(quantity * price);
    a.discount = round_cents(a.amount * percent / 100);
    a.discounted = round_cents(a.amount - a.discount);
    a.taxes = taxes_on(a.discounted, taxable, gst_taxable, rates);
    return a;
}

// The rates come from the document, not from the customer, so an invoice keeps the rates it was
// given. Only the PST on GST choice is read from the customer, which must therefore be the
// document's own.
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
    // The two percentages are not added together: a document at 10 percent with a line at 5 gives
    // 10. If the document has no discount, or one by amount, the line keeps its 5.
    return document_discount != 0 && document_percent ? document_discount : line_discount;
}

namespace {
// The values fill Rates by position. The four rates are all doubles, so a change in the order of
// its fields would still compile and charge the wrong tax.
Rates rates_of(const LineRules& r) { return {r.system, r.tax_rate, r.gst_rate, r.county_rate, r.city_rate, r.pst_on_gst}; }
}  // namespace

double compute_line(DescriptionRecord& line, const LineRules& r, double* labor_rate) {
    // The stored figures are returned and the line is left untouched, so amounts entered by hand
    // survive.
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
        // Under the other systems the caller's labor rate is left as it was.
        if (r.system == TaxSystem::CanadianGstPst && labor_rate) *labor_rate = p;
        // Outside "Canadian (GST/PST)" labor is taxed only at a rate above 0.
        const bool charged = r.system == TaxSystem::CanadianGstPst || r.tax_rate > 0;
        const Taxes t = charged ? taxes_on(line.LABOR, taxable, gst_taxable, rates) : Taxes{};
        line.TAX = t.tax, line.GST = t.gst, line.COUNTYTAX = t.county, line.CITYTAX = t.city;
        // Prices include the tax in Australia: the labor charge carries it, and the total shows it once.
        if (r.system == TaxSystem::Australia) line.LABOR += line.TAX;
        // For Australia taxes_in_total adds 0, so the tax put into LABOR just above counts once:
        // 100 at 0.1 gives LABOR 110 and a total of 110. LABOR is rebuilt from quantity and price
        // on each call, so computing the line again does not add the tax again.
        line.AMOUNTWITHTAX = line.LABOR + taxes_in_total(t, r.system);
        return line.LABOR;
    }

    // With 10 ordered and 4 back-ordered, 6 are charged unless the document charges back-orders.
    const double charged = r.charge_backorders ? q : q - line.AMOUNTBACKORDERED;
    ItemAmounts a = item_amounts(charged, p, percent, taxable, gst_taxable, rates);
    // The price before discount decides whether the graduated tax applies. One unit at 6000 with
    // no discount, a base of 5000, a base rate of 0.07 and an overage rate of 0.05 pays 350 + 50 =
    // 400, which replaces the flat tax from item_amounts.
    if (r.system == TaxSystem::UnitedStates && taxable && r.graduated && p > r.graduated_base) {
        // Each unit pays the base rate on the base price and the overage rate above it.
        const double unit = p - p * percent / 100;
        a.taxes.gst = round_cents(r.graduated_base * r.tax_rate);
        a.taxes.tax =
            round_cents(charged * (r.graduated_base * r.tax_rate + (unit - r.graduated_base) * r.graduated_over));
    }
    line.AMOUNT = a.amount;
    line.LABOR = 0;
    line.DISCOUNTAMOUNT = a.discount;
    line.TAX = a.taxes.tax, line.GST = a.taxes.gst, line.COUNTYTAX = a.taxes.county, line.CITYTAX = a.taxes.city;
    // An item of 100 less 10 percent at 0.1 stores 90 + 9 = 99 as its amount, while the 90 without
    // tax is returned. DISCOUNTAMOUNT still holds the 10, which is why document_amounts ignores
    // the summed discounts when the tax is in the price.
    if (r.system == TaxSystem::Australia) {
        // The amount shown includes the tax, and is after the discount.
        line.AMOUNT = a.discounted + line.TAX;
        line.AMOUNTWITHTAX = line.AMOUNT;
        return a.discounted;
    }
    // A graduated line's GST holds the base tax for show; it is not charged.
    Taxes charged_taxes = a.taxes;
    if (r.system == TaxSystem::UnitedStates) charged_taxes.gst = 0;
    line.AMOUNTWITHTAX = a.discounted + taxes_in_total(charged_taxes, r.system);
    return a.discounted;
}

// Adds the line as stored and computes nothing. The restocking sum is not touched here.
void add_line(LineSums& s, const DescriptionRecord& l) {
    s.labor += l.LABOR;
    s.cost += l.AMOUNTCOST;
    s.retail += l.AMOUNT;
    s.weight += l.WEIGHT;
    s.tax += l.TAX;
    s.county_tax += l.COUNTYTAX;
    s.city_tax += l.CITYTAX;
    s.gst += l.GST;
    s.discount += l.DISCOUNTAMOUNT;
    if (l.TAXABLE == 0) s.non_taxable += l.AMOUNT;
    // document_amounts uses these two bases to limit how much tax a discount by amount takes off.
    // Labor is kept out because such a discount does not reduce it.
    if (!l.LABORBUTTON) {
        if (l.TAXABLE == 1) s.taxable += l.AMOUNT - l.DISCOUNTAMOUNT;
        if (l.GSTTAXABLE == 1) s.gst_taxable += l.AMOUNT - l.DISCOUNTAMOUNT;
    }
    ++s.items;
}

LineSums sum_lines(const std::vector<DescriptionRecord>& lines) {
    LineSums s;
    for (const auto& l : lines) add_line(s, l);
    return s;
}

DocumentAmounts document_amounts(const LineSums& s, const DocumentInput& in) {
    DocumentAmounts d;
    const Rates& r = in.rates;
    // The lines' own discounts are already out of their amounts when prices include the tax.
    double line_discounts = in.tax_in_price ? 0 : s.discount;
    // A percentage the lines do not carry yet (no lines, or lines entered before it).
    if (in.percent && in.discount != 0 && line_discounts == 0 && !in.tax_in_price)
        line_discounts = round_cents(s.retail * in.discount / 100);
    // A percentage is already counted in the line discounts, so only a discount by amount is added
    // here. Line discounts of 5 and a document amount of 10 make 15.
    const double by_amount = in.percent ? 0 : round_cents(in.discount);
    d.discount = round_cents(line_discounts + by_amount);
    d.after_discount = round_cents(s.retail - d.discount);

    // Taxes is filled by position as tax, GST, county, city, which is not the order in which
    // LineSums declares them.
    d.taxes = {s.tax, s.gst, s.county_tax, s.city_tax};
    if (by_amount != 0) {
        // The discount comes off the taxable part, and off its tax with it.
        auto part = [&](double base) { return std::clamp(by_amount, std::min(0.0, base), std::max(0.0, base)); };
        // The part stays between 0 and the base, so the discount cannot take off more tax than the
        // base bears. A discount of 50 on a taxable 30 counts as 30, and on a base of 0 or below
        // it counts as 0.
        const double t = part(s.taxable), g = part(s.gst_taxable);
        switch (r.system) {
        case TaxSystem::CanadianGstPst: {
            // This mirrors taxes_on. With 20 off, GST 0.05 and PST 0.07 charged on GST, the GST
            // falls by 1.00 and the PST by 21 * 0.07 = 1.47.
            const double off_gst = round_cents(g * r.gst);
            d.taxes.gst -= off_gst;
            d.taxes.tax -= round_cents((r.pst_on_gst ? t + t * r.gst : t) * r.tax);
            break;
        }
        case TaxSystem::UnitedStates:
            d.taxes.tax -= round_cents(t * r.tax);
            d.taxes.county -= round_cents(t * r.county);
            d.taxes.city -= round_cents(t * r.city);
            break;
        case TaxSystem::Other: break;
        // At a rate of 0.1, a discount of 11 gives back 11 * 0.1 / 1.1 = 1.00 when the price
        // includes the tax, and 1.10 when it does not.
        default:
            // A price that includes the tax gives back the tax it held.
            d.taxes.tax -= round_cents(in.tax_in_price ? t * r.tax / (1 + r.tax) : t * r.tax);
            break;
        }
    }
    if (in.tax_shipping && in.shipping != 0) {
        // Shipping has no taxable flags of its own, so it bears every tax of the system. Under
        // Other taxes_on returns zeros.
        const Taxes st = taxes_on(in.shipping, true, true, r);
        d.taxes.tax += st.tax, d.taxes.gst += st.gst, d.taxes.county += st.county, d.taxes.city += st.city;
    }
    // Adding and subtracting doubles can leave tiny remainders, so the taxes are brought back to
    // whole cents before they enter the total.
    d.taxes = {round_cents(d.taxes.tax), round_cents(d.taxes.gst), round_cents(d.taxes.county),
               round_cents(d.taxes.city)};
    const double taxes = in.tax_in_price ? 0 : taxes_in_total(d.taxes, r.system);
    d.total = round_cents(d.after_discount + round_cents(in.shipping) + round_cents(s.labor) + round_cents(in.cod) -
                          round_cents(s.restocking) + taxes);
    return d;
}

namespace {
// The first rate that is not 0, else the value as it was.
void first_rate(double& target, double a, double b) {
    if (a != 0) target = a;
    else if (b != 0) target = b;
}
}  // namespace

// An exemption is written as a plain 0, because first_rate reads 0 as "not set" and would move on
// to the company's rate.
void rates_from_customer(InvoiceRecord& doc, const CustomerRecord& cus, const SetUpRecord& set) {
    const bool exempt = cus.NoPSTTax != 0;
    switch (tax_system(set.DISPLAYTAXTYPE)) {
    case TaxSystem::CanadianGstPst:
        if (exempt) doc.TAXRATE = 0;
        else first_rate(doc.TAXRATE, cus.TaxAmount, set.CUSTOMERTAXRATE);
        // GST has its own exemption flag and always takes the company's rate; NoPSTTax does not
        // affect it.
        doc.GSTTAXRATE = cus.NoGSTTax ? 0 : set.GST;
        break;
    case TaxSystem::UnitedStates:
        if (exempt) doc.TAXRATE = 0;
        else if (set.GRADUATEDTAX) doc.TAXRATE = set.CUSTOMERTAXRATE;
        else first_rate(doc.TAXRATE, cus.TaxAmount, set.CUSTOMERTAXRATE);
        // Graduated tax uses only the company's base and overage rates, so county and city must be
        // 0 or they would be charged on top.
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
    in.tax_in_price = r.system == TaxSystem::Australia;
    const DocumentAmounts d = document_amounts(s, in);
    // TOTALDISCOUNT takes the subtotal after discount; the discount itself is the return value.
    doc.TOTALDISCOUNT = d.after_discount;
    // Under Other the total is moved from the summed tax to the document's own: a total of 105
    // holding 5 of tax, on a document with TAX 8, comes to 108.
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
    // This must follow the credit step, which sets AmountPaid. A total of 80 with a credit of 100
    // is paid 80 and owes 0.
    doc.AmountOwed = round_cents(doc.TOTALDUE - doc.AmountPaid);
    return d.discount;
}

bool lines_current(const std::vector<DescriptionRecord>& lines, const InvoiceRecord&, const LineRules& rules) {
    if (rules.system == TaxSystem::Other) return true;
    for (const auto& l : lines) {
        // The line is computed on a copy, so the check changes nothing. Exact comparison works
        // because the same inputs give the same cents. Cost is not compared, so a new cost alone
        // does not make a line out of date.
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
    // Clipping lets a blank-padded "None" match; the comparison is case-sensitive.
    std::string cycle = rt::CLIP(doc.DISPLAYREBILLCYCLE);
    doc.REBILL = (cycle.empty() || cycle == "None") ? 0 : 1;
}

}  // namespace tables::sales

namespace tables::sales {

std::string amount_picture(const std::string& picture) {
    constexpr int kDigits = 8, kGroups = 2, kSign = 1;
    size_t i = picture.find("@n");
    if (i == std::string::npos) return picture;
    i += 2;
    // Text between tildes, such as a currency sign, is skipped so that digits inside it are not
    // taken for the width. An unclosed tilde leaves the picture unchanged.
    if (i < picture.size() && picture[i] == '~') {
        const size_t end = picture.find('~', i + 1);
        if (end == std::string::npos) return picture;
        i = end + 1;
    }
    while (i < picture.size() && (picture[i] == '-' || picture[i] == '_' || picture[i] == '(')) ++i;
    size_t w = i;
    while (w < picture.size() && std::isdigit(static_cast<unsigned char>(picture[w]))) ++w;
    if (w == i) return picture;
    const int width = std::stoi(picture.substr(i, w - i));
    int places = 0;
    if (w + 1 < picture.size() && (picture[w] == '.' || picture[w] == '`')) {
        size_t p = w + 1;
        while (p < picture.size() && std::isdigit(static_cast<unsigned char>(picture[p]))) ++p;
        if (p > w + 1) places = std::stoi(picture.substr(w + 1, p - w - 1));
    }
    // The decimal point takes a place too: 2 decimals need 8 + 2 + 1 + 3 = 14, so "@n-12.2"
    // becomes "@n-14.2" and "@n~$~-15.2" stays. "@n-13.5" needs 17.
    const int needed = kDigits + kGroups + kSign + (places ? places + 1 : 0);
    if (width >= needed) return picture;
    // Only the width digits are replaced; the prefix before them and the decimals after them are
    // kept.
    return picture.substr(0, i) + std::to_string(needed) + picture.substr(w);
}

}  // namespace tables::sales

#include "tables/sales/amounts.h"

#include <algorithm>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables::sales {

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

double compute_line(DescriptionRecord& line, const LineRules& r, double* labor_rate) {
    if (r.system == TaxSystem::Other) return line.AMOUNT - line.DISCOUNTAMOUNT;
    const double q = line.QUANTITY, p = line.PRICE;
    const bool labor = line.LABORBUTTON != 0, taxable = line.TAXABLE == 1, gst_taxable = line.GSTTAXABLE == 1;
    line.AMOUNTCOST = q * line.COST;

    // The discount in percent that applies to this line: the document's percentage when it has
    // one, else the line's own. A discount by amount is taken off the whole document instead.
    double percent = 0;
    if (r.customer_discount != 0) percent = r.percent ? r.customer_discount : 0;
    else percent = line.LINEITEMDISCOUNT;

    if (labor) {
        // Labor is charged in LABOR, not in the amount, so the document sums it once.
        line.AMOUNT = 0;
        line.DISCOUNTAMOUNT = 0;
        line.LABOR = q * p;
        const double base = line.LABOR;
        line.TAX = line.GST = line.COUNTYTAX = line.CITYTAX = 0;
        switch (r.system) {
        case TaxSystem::CanadianGstPst:
            if (labor_rate) *labor_rate = p;
            if (gst_taxable) line.GST = base * r.gst_rate;
            if (taxable) line.TAX = (r.pst_on_gst && gst_taxable ? base + line.GST : base) * r.tax_rate;
            line.AMOUNTWITHTAX = line.LABOR + line.TAX + line.GST;
            break;
        case TaxSystem::UnitedStates:
            if (taxable && r.tax_rate > 0) {
                line.TAX = base * r.tax_rate;
                line.COUNTYTAX = base * r.county_rate;
                line.CITYTAX = base * r.city_rate;
            }
            line.AMOUNTWITHTAX = line.LABOR + line.TAX + line.COUNTYTAX + line.CITYTAX;
            break;
        default:
            if (taxable && r.tax_rate > 0) line.TAX = base * r.tax_rate;
            if (r.system == TaxSystem::Australia) {
                // Prices include the tax: the labor charge carries it, and the total shows it once.
                line.LABOR = base + line.TAX;
                line.AMOUNTWITHTAX = line.LABOR;
            } else {
                line.AMOUNTWITHTAX = line.LABOR + line.TAX;
            }
            break;
        }
        return line.LABOR;
    }

    const double charged = r.charge_backorders ? q : q - line.AMOUNTBACKORDERED;
    line.AMOUNT = charged * p;
    line.LABOR = 0;
    line.DISCOUNTAMOUNT = line.AMOUNT * percent / 100;
    const double discounted = line.AMOUNT - line.DISCOUNTAMOUNT;
    line.TAX = line.GST = line.COUNTYTAX = line.CITYTAX = 0;
    switch (r.system) {
    case TaxSystem::CanadianGstPst:
        if (gst_taxable) line.GST = discounted * r.gst_rate;
        if (taxable) line.TAX = (r.pst_on_gst && gst_taxable ? discounted + line.GST : discounted) * r.tax_rate;
        line.AMOUNTWITHTAX = discounted + line.TAX + line.GST;
        break;
    case TaxSystem::UnitedStates:
        if (taxable) {
            if (r.graduated && p > r.graduated_base) {
                // Each unit pays the base rate on the base price and the overage rate above it.
                const double unit = p - p * percent / 100;
                line.GST = r.graduated_base * r.tax_rate;
                line.TAX = charged * (r.graduated_base * r.tax_rate + (unit - r.graduated_base) * r.graduated_over);
            } else {
                line.TAX = discounted * r.tax_rate;
            }
            line.COUNTYTAX = discounted * r.county_rate;
            line.CITYTAX = discounted * r.city_rate;
        }
        line.AMOUNTWITHTAX = discounted + line.TAX + line.COUNTYTAX + line.CITYTAX;
        break;
    case TaxSystem::Australia:
        if (taxable) line.TAX = discounted * r.tax_rate;
        // The amount shown includes the tax.
        line.AMOUNT = discounted + line.TAX;
        line.AMOUNTWITHTAX = line.AMOUNT;
        return discounted;
    default:
        if (taxable) line.TAX = discounted * r.tax_rate;
        line.AMOUNTWITHTAX = discounted + line.TAX;
        break;
    }
    return discounted;
}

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
    ++s.items;
}

LineSums sum_lines(const std::vector<DescriptionRecord>& lines) {
    LineSums s;
    for (const auto& l : lines) add_line(s, l);
    return s;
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

DocumentRules document_rules(const SetUpRecord& setup, const CustomerRecord& customer, bool insert) {
    DocumentRules r;
    r.system = tax_system(setup.DISPLAYTAXTYPE);
    r.pst_on_gst = customer.LongDistance != 0;
    r.insert = insert;
    return r;
}

double compute_totals(InvoiceRecord& doc, const LineSums& s, const DocumentRules& r) {
    doc.LABOR = s.labor;
    doc.COST = s.cost;
    doc.RETAIL = s.retail;
    doc.WEIGHT = s.weight;
    doc.TOTALITEMS = s.items;

    // The discount: by percentage from the lines (each line took it off its amount), by amount
    // off the taxable part.
    double shown = 0;
    const bool percent = doc.USEPERCENTDISCOUNT != 0;
    if (percent) {
        shown = s.discount;
        if (r.system == TaxSystem::Australia) {
            // Australian amounts already are after the discount (and include the tax).
            doc.TOTALDISCOUNT = doc.RETAIL;
        } else {
            if (shown == 0 && doc.CUSTOMERDISCOUNT != 0) shown = doc.RETAIL * (doc.CUSTOMERDISCOUNT / 100);
            doc.TOTALDISCOUNT = doc.RETAIL - shown;
        }
    } else {
        shown = doc.CUSTOMERDISCOUNT;
        doc.TOTALDISCOUNT = doc.RETAIL - s.non_taxable - doc.CUSTOMERDISCOUNT;
    }

    // Taxes: the lines' taxes, and shipping's when the document taxes shipping.
    const double ship = doc.TAXSHIPPING ? doc.SHIPPING : 0;
    switch (r.system) {
    case TaxSystem::CanadianGstPst: {
        const double ship_gst = ship * doc.GSTTAXRATE;
        doc.GST = ship_gst + s.gst;
        doc.TAX = (r.pst_on_gst ? ship + ship_gst : ship) * doc.TAXRATE + s.tax;
        break;
    }
    case TaxSystem::UnitedStates:
        doc.TAX = ship * doc.TAXRATE + s.tax;
        doc.COUNTYTAX = ship * doc.COUNTYTAXRATE + s.county_tax;
        doc.CITYTAX = ship * doc.CITYTAXRATE + s.city_tax;
        break;
    case TaxSystem::Other:
        break;
    default:
        doc.TAX = ship * doc.TAXRATE + s.tax;
        break;
    }

    // The invoice total.
    double subtotal = doc.TOTALDISCOUNT;
    if (!percent) {
        if (r.system == TaxSystem::CanadianGstPst || r.system == TaxSystem::UnitedStates) {
            doc.TOTALDISCOUNT += s.non_taxable;
            subtotal = doc.TOTALDISCOUNT;
        } else {
            subtotal = doc.TOTALDISCOUNT + s.non_taxable;
        }
    }
    double terms = 0;
    switch (r.system) {
    case TaxSystem::CanadianGstPst: terms = doc.SHIPPING + doc.LABOR + doc.GST + doc.TAX + doc.COD; break;
    case TaxSystem::UnitedStates:
        terms = doc.SHIPPING + doc.TAX + doc.COUNTYTAX + doc.CITYTAX + doc.COD + doc.LABOR;
        break;
    case TaxSystem::Australia: terms = doc.SHIPPING + doc.LABOR + doc.COD; break;
    default: terms = doc.SHIPPING + doc.TAX + doc.LABOR + doc.COD; break;
    }
    doc.TOTALDUE = rt::ROUND(subtotal + terms, 0.001);

    // Payment from an applied customer credit, and what is still owed.
    if (r.insert && doc.USECUSTOMERCREDIT) {
        // A credit larger than the invoice pays it whole; the rest stays on the customer's balance.
        doc.AmountPaid = std::min(doc.TOTALDUE, doc.AMOUNTCUSTOMERCREDIT);
    }
    doc.AmountOwed = rt::round_cents(doc.TOTALDUE - doc.AmountPaid);
    return shown;
}

void recurring_flag(InvoiceRecord& doc) {
    if (doc.REBILL == 2) return;
    std::string cycle = rt::CLIP(doc.DISPLAYREBILLCYCLE);
    doc.REBILL = (cycle.empty() || cycle == "None") ? 0 : 1;
}

}  // namespace tables::sales

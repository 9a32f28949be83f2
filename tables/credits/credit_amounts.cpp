#include "tables/credits/credit_amounts.h"

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables::credits {

CreditLineRules credit_line_rules(const SetUpRecord& setup, const CreditRecord& memo, const CustomerRecord& customer) {
    CreditLineRules r;
    r.system = sales::tax_system(setup.DISPLAYTAXTYPE);
    r.customer_discount = memo.CUSTOMERDISCOUNT;
    r.tax_rate = memo.TAXRATE;
    r.gst_rate = memo.GSTTAXRATE;
    r.county_rate = memo.COUNTYTAXRATE;
    r.city_rate = memo.CITYTAXRATE;
    r.pst_on_gst = customer.LongDistance != 0;
    r.restock_percent = setup.USERESTOCKINGPERCENT != 0;
    return r;
}

namespace {

// PST and GST of a base under "Canadian (GST/PST)".
void canadian(CrscriptionRecord& l, double base, const CreditLineRules& r) {
    l.GST = l.GSTTAXABLE ? base * r.gst_rate : 0;
    if (!l.TAXABLE) l.TAX = 0;
    else l.TAX = (l.GSTTAXABLE && r.pst_on_gst) ? (base + l.GST) * r.tax_rate : base * r.tax_rate;
}

bool one_tax(TaxSystem s) {
    return s == TaxSystem::European || s == TaxSystem::International || s == TaxSystem::CanadianHst ||
           s == TaxSystem::Australia;
}

double taxes_in_total(const CrscriptionRecord& l, TaxSystem s) {
    switch (s) {
    case TaxSystem::CanadianGstPst: return l.TAX + l.GST;
    case TaxSystem::UnitedStates: return l.TAX + l.COUNTYTAX + l.CITYTAX;
    default: return l.TAX;
    }
}

void restocking(CrscriptionRecord& l, const CreditLineRules& r) {
    if (l.RESTOCKINGCHECK) {
        l.RESTOCKINGAMOUNT = r.restock_percent ? l.AMOUNT * l.RESTOCKINGFEE / 100 : l.RESTOCKINGFEE;
    } else {
        l.RESTOCKINGFEE = 0;
        l.RESTOCKINGAMOUNT = 0;
    }
}

}  // namespace

double compute_credit_line(CrscriptionRecord& l, const CreditLineRules& r, double* labor_rate) {
    if (r.system == TaxSystem::Other) return l.AMOUNT - l.DISCOUNTAMOUNT;
    if (l.LABORBUTTON) {
        l.LABOR = l.QUANTITY * l.PRICE;
        if (r.system == TaxSystem::CanadianGstPst) {
            if (labor_rate) *labor_rate = l.PRICE;
            canadian(l, l.LABOR, r);
        } else if (l.TAXABLE && r.tax_rate > 0) {
            l.TAX = l.LABOR * r.tax_rate;
            if (r.system == TaxSystem::UnitedStates) {
                l.COUNTYTAX = l.LABOR * r.county_rate;
                l.CITYTAX = l.LABOR * r.city_rate;
            }
            if (r.system == TaxSystem::Australia) l.LABOR += l.TAX;
        }
        // Every labor line gets its restocking amount and total, whatever the tax system.
        restocking(l, r);
        l.AMOUNTWITHTAX = l.AMOUNT - l.RESTOCKINGAMOUNT + (r.system == TaxSystem::Australia ? 0 : taxes_in_total(l, r.system));
        return l.AMOUNT - l.DISCOUNTAMOUNT;
    }
    l.AMOUNT = l.QUANTITY * l.PRICE;
    l.AMOUNTCOST = l.QUANTITY * l.COST;
    const bool discount = r.customer_discount != 0 || l.LINEITEMDISCOUNT != 0;
    double discounted = l.AMOUNT;
    if (discount) {
        l.DISCOUNTAMOUNT = l.AMOUNT * (r.customer_discount != 0 ? r.customer_discount : l.LINEITEMDISCOUNT) / 100;
        discounted = l.AMOUNT - l.DISCOUNTAMOUNT;
    } else {
        // A discount taken off the line leaves none behind.
        l.DISCOUNTAMOUNT = 0;
    }
    const double base = discounted;
    switch (r.system) {
    case TaxSystem::CanadianGstPst: canadian(l, base, r); break;
    case TaxSystem::UnitedStates:
        l.TAX = l.TAXABLE ? base * r.tax_rate : 0;
        l.COUNTYTAX = l.TAXABLE ? base * r.county_rate : 0;
        l.CITYTAX = l.TAXABLE ? base * r.city_rate : 0;
        break;
    default:
        if (one_tax(r.system)) l.TAX = l.TAXABLE ? base * r.tax_rate : 0;
        break;
    }
    if (l.LINEITEMDISCOUNT != 0) l.AMOUNT = discounted;
    restocking(l, r);
    if (r.system == TaxSystem::Australia) {
        l.AMOUNT += l.TAX;
        l.AMOUNTWITHTAX = l.AMOUNT - l.RESTOCKINGAMOUNT;
    } else {
        l.AMOUNTWITHTAX = l.AMOUNT - l.RESTOCKINGAMOUNT + taxes_in_total(l, r.system);
    }
    return discounted;
}

CreditSums sum_credit_lines(const std::vector<CrscriptionRecord>& lines) {
    CreditSums s;
    for (const auto& l : lines) {
        s.retail += l.AMOUNT;
        s.restocking += l.RESTOCKINGAMOUNT;
        s.cost += l.AMOUNTCOST;
        s.discount += l.DISCOUNTAMOUNT;
        s.tax += l.TAX;
        s.county_tax += l.COUNTYTAX;
        s.city_tax += l.CITYTAX;
        s.gst += l.GST;
    }
    return s;
}

double compute_credit_totals(CreditRecord& m, const CreditSums& s, TaxSystem system) {
    m.RETAIL = s.retail;
    m.RESTOCKINGAMOUNT = s.restocking;
    m.COST = s.cost;
    double shown = 0;
    if (m.CUSTOMERDISCOUNT != 0) {
        shown = m.RETAIL * m.CUSTOMERDISCOUNT / 100;
        m.TOTALDISCOUNT = m.RETAIL - shown;
    } else {
        m.TOTALDISCOUNT = m.RETAIL;
    }
    const double sub = m.TOTALDISCOUNT - m.RESTOCKINGAMOUNT + m.SHIPPING + m.LABOR;
    double total = sub;
    switch (system) {
    case TaxSystem::CanadianGstPst:
        m.GST = s.gst;
        m.TAX = s.tax;
        total = sub + m.TAX + m.GST;
        break;
    case TaxSystem::UnitedStates:
        m.TAX = s.tax;
        m.COUNTYTAX = s.county_tax;
        m.CITYTAX = s.city_tax;
        total = sub + m.TAX + m.COUNTYTAX + m.CITYTAX;
        break;
    case TaxSystem::Australia:
        m.GST = s.gst;
        m.TAX = s.tax;
        break;
    default:
        m.GST = s.gst;
        m.TAX = s.tax;
        total = sub + m.TAX;
        break;
    }
    m.TotalDue = rt::round_cents(total);
    return shown;
}

void credit_rates_from_customer(CreditRecord& m, const CustomerRecord& c, const SetUpRecord& set,
                                const std::string& company_number) {
    const TaxSystem sys = sales::tax_system(set.DISPLAYTAXTYPE);
    if (sys == TaxSystem::CanadianGstPst) {
        if (c.TaxAmount != 0 && !c.NoPSTTax) m.TAXRATE = c.TaxAmount;
        else if (set.CUSTOMERTAXRATE != 0 && !c.NoPSTTax) m.TAXRATE = set.CUSTOMERTAXRATE;
        else if (c.NoPSTTax) m.TAXRATE = 0;
        m.GSTTAXRATE = c.NoGSTTax ? 0 : set.GST;
    } else if (sys == TaxSystem::UnitedStates) {
        if (c.NoPSTTax) {
            m.TAXRATE = m.COUNTYTAXRATE = m.CITYTAXRATE = 0;
        } else if (set.GRADUATEDTAX) {
            m.TAXRATE = set.CUSTOMERTAXRATE;
            m.COUNTYTAXRATE = m.CITYTAXRATE = 0;
        } else {
            if (c.TaxAmount != 0) m.TAXRATE = c.TaxAmount;
            else if (set.CUSTOMERTAXRATE != 0) m.TAXRATE = set.CUSTOMERTAXRATE;
            if (c.CountyTax != 0) m.COUNTYTAXRATE = c.CountyTax;
            else if (set.CUSTOMERCOUNTYTAXRATE != 0) m.COUNTYTAXRATE = set.CUSTOMERCOUNTYTAXRATE;
            if (c.CityTax != 0) m.CITYTAXRATE = c.CityTax;
            else if (set.CUSTOMERCITYTAXRATE != 0) m.CITYTAXRATE = set.CUSTOMERCITYTAXRATE;
        }
    } else {
        m.COUNTYTAXRATE = m.CITYTAXRATE = 0;
        if (c.NoPSTTax) m.TAXRATE = 0;
        else if (c.TaxAmount != 0) m.TAXRATE = c.TaxAmount;
        else if (set.CUSTOMERTAXRATE != 0) m.TAXRATE = set.CUSTOMERTAXRATE;
    }
    if (!rt::CLIP(m.TAXINFO).empty()) return;
    const std::string cust = rt::CLIP(c.TaxNumber), comp = rt::CLIP(company_number);
    const std::string text = rt::CLIP(set.DISPLAYTAXTYPE);
    if (text == "Canadian (GST/PST)" && !cust.empty() && !comp.empty()) m.TAXINFO = "PST#: " + cust + "  GST#: " + comp;
    else if (text == "Canadian (GST/PST)" && !comp.empty()) m.TAXINFO = "GST#: " + comp;
    else if (text == "Canadian (GST/PST)" && !cust.empty()) m.TAXINFO = "PST#: " + cust;
    else if (text == "European (VAT)" && !cust.empty()) m.TAXINFO = "VAT#: " + cust;
    else if (text == "United States (TAX)" && !cust.empty()) m.TAXINFO = "Tax#: " + cust;
    else if ((text == "International (GST)" || text == "Australia (GST)") && !cust.empty()) m.TAXINFO = "GST#: " + cust;
    else if (text == "Canadian (HST)" && !comp.empty()) m.TAXINFO = "HST#: " + comp;
}

}  // namespace tables::credits

// The customer invoice an order makes: worked out from the order, its lines and the customer,
// stored only when the order is saved with it.
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "domain/amounts.h"
#include "domain/totals.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "tables/frame/document_parts.h"
#include "postings/purchasing.h"
#include "postings/purchasing_parts.h"
#include "tables/purchasing/order_invoice.h"

namespace tables::purchasing {

using namespace postings::purchasing;

InvoiceFromOrder prepare_invoice(const PurOrderRecord& order, const CustomerRecord& customer) {
    // It reads the setup and the items; the caller's buffers stay as they were.
    abc::KeptBuffers keep{STO, SET};
    OrderFiles files;
    const SetUpRecord set = postings::company_setup();
    const CustomerRecord& c = customer;
    InvoiceFromOrder out;
    InvoiceRecord& inv = out.header;
    inv.POORGINAL = 1;
    copy_customer_name(inv, c);
    inv.TERMS30DAYS = c.Terms30Days;
    inv.TERMS60DAYS = c.Terms60Days;
    inv.TERMS90DAYS = c.Terms90Days;
    copy_currency(inv, c);
    inv.Date = order.Date;
    inv.Month = rt::MONTH(order.Date);
    inv.Year = rt::YEAR(order.Date);
    char number[16];
    std::snprintf(number, sizeof number, "%08d", int(order.POrderNo));
    inv.POnumber = number;
    inv.SalesmanNo = rt::CLIP(order.SalesmanNo);
    inv.Salesman = rt::CLIP(order.SALESMAN);
    copy_ship_to(inv, order);
    inv.TOTALITEMS = order.TOTALITEMS;
    inv.SHIPPING = c.ShippingAmount != 0 ? c.ShippingAmount : set.SHIPPINGAMOUNT;
    inv.CURRENCYRATE = inv.CURRENCYRATE == 0 ? 1 : inv.CURRENCYRATE;

    // The invoice's amounts follow the invoice's own rules: the customer's rates, each line
    // computed as the line form computes it, the totals as the invoice form adds them up.
    domain::rates_from_customer(inv, c, set);
    inv.USEPERCENTDISCOUNT = 1;
    const domain::LineRules rules = domain::line_rules(set, inv, c);
    for (const auto& l : order_lines(order.POrderNo)) {
        if (!fetch_item(l.StockNo)) continue;  // an item that no longer exists gives no line
        DescriptionRecord d{};
        d.ItemNo = l.ItemNo;
        d.CustomerNo = rt::CLIP(l.CUSTOMERNO);
        d.VENDORNO = rt::CLIP(l.ACCOUNTNO);
        d.Vendor = rt::CLIP(l.Vendor);
        d.CATAGORY = rt::CLIP(l.CATAGORY);
        d.SUBCATAGORY = rt::CLIP(l.SUBCATAGORY);
        d.DESCRIPTION = rt::CLIP(l.DESCRIPTION);
        d.PACKAGESIZE = rt::CLIP(l.PACKAGESIZE);
        d.QUANTITY = l.QUANTITY;
        d.TAXABLE = l.TAXABLE;
        d.GSTTAXABLE = l.GSTTAXABLE;
        d.Date = inv.Date;
        d.Month = inv.Month;
        d.YEAR = inv.Year;
        d.StockNo = rt::CLIP(STO.StockNo);
        d.COST = STO.Cost;
        d.LOCATION = rt::CLIP(STO.Location);
        const double retail[] = {STO.Retail, STO.Retail2, STO.Retail3, STO.Retail4, STO.Retail5, STO.Retail6};
        const std::string names[] = {STO.Price1, STO.Price2, STO.Price3, STO.Price4, STO.Price5, STO.Price6};
        d.PRICE = STO.Retail;
        for (int i = 0; i < 6; ++i)
            if (rt::CLIP(c.DefaultPriceLabel) == rt::CLIP(names[i])) {
                d.PRICE = retail[i];
                break;
            }
        d.PRICE1 = STO.Retail;
        d.PRICE2 = STO.Retail2;
        d.PRICE3 = STO.Retail3;
        d.PRICE4 = STO.Retail4;
        d.PRICE5 = STO.Retail5;
        d.PRICE6 = STO.Retail6;
        d.WEIGHT = d.QUANTITY * STO.Weight;
        // A tax system of the company's own computes nothing: the line is charged as it stands.
        d.AMOUNT = d.AMOUNTWITHTAX = rt::round_cents(d.QUANTITY * d.PRICE);
        d.AMOUNTCOST = rt::round_cents(d.QUANTITY * d.COST);
        domain::compute_line(d, rules);
        out.lines.push_back(d);
    }
    // The shipping charge is the customer's to pay as well (untaxed, as the order carried it).
    domain::compute_totals(inv, domain::sum_lines(out.lines), domain::document_rules(set, c, true));
    inv.TOTALITEMS = order.TOTALITEMS;
    out.over_credit_limit = c.CreditLimit > 0 && c.CreditLeft - inv.AmountOwed <= 0;
    return out;
}

}  // namespace tables::purchasing

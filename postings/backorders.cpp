// The back-order run's posting: a customer's back-ordered lines that the stock now covers moved
// onto one new invoice; and the back-order form's change of one line.
#include <algorithm>
#include "postings/coverage.h"
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/serials.h"
#include "data/managers/managers.h"
#include "domain/amounts.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "postings/sales.h"
#include "postings/sales_change.h"

namespace postings::sales {

using namespace domain;

namespace {

namespace fs = rt::file;
using abc::Level;

// The customer's back-ordered lines, read before anything moves.
std::vector<DescriptionRecord> back_ordered(const std::string& customer) {
    std::vector<DescriptionRecord> out;
    DEC = DescriptionRecord{};
    DEC.CustomerNo = customer;
    DEC.BACKORDER = 1;
    fs::SET(DEC_CustomerNoBackOrder_Key, DEC_CustomerNoBackOrder_Key);
    while (ACCESS_DESCRIPTION->TryNext() == Level::Benign) {
        if (!rt::equal_nocase(rt::CLIP(DEC.CustomerNo), customer) || DEC.BACKORDER != 1) break;
        if (DEC.AMOUNTBACKORDERED > 0) out.push_back(DEC);
    }
    return out;
}

// What the back-ordered lines of every customer still owe of the item (lines moved by this
// run no longer count).
double owed_by_lines(const std::string& stock_no) {
    double sum = 0;
    DEC = DescriptionRecord{};
    DEC.StockNo = rt::CLIP(stock_no);
    fs::SET(DEC_StockNoDate_Key, DEC_StockNoDate_Key);
    while (ACCESS_DESCRIPTION->TryNext() == Level::Benign) {
        if (!rt::equal_nocase(rt::CLIP(DEC.StockNo), rt::CLIP(stock_no))) break;
        if (DEC.BACKORDER == 1 && DEC.AMOUNTBACKORDERED > 0) sum += DEC.AMOUNTBACKORDERED;
    }
    return sum;
}

InvoiceRecord new_invoice(const CustomerRecord& cus, const SetUpRecord& setup, int32_t no, int32_t record_no,
                          int32_t today, const std::string& rep_no, const std::string& rep_name) {
    InvoiceRecord d{};
    d.InvoiceNo = no;
    d.RECORDNO = record_no;
    d.POORGINAL = 0;
    d.CustomerNo = rt::CLIP(cus.CustomerNo);
    d.LName = cus.LName;
    d.FName = cus.FName;
    d.Customer = cus.Customer;
    d.Company = cus.Company;
    d.TERMS30DAYS = cus.Terms30Days;
    d.TERMS60DAYS = cus.Terms60Days;
    d.TERMS90DAYS = cus.Terms90Days;
    d.CURRENCYSYMBOL = cus.CurrencySymbol;
    d.DISPLAYCURRENCYTYPE = cus.DisplayCurrencyType;
    d.CURRENCYRATE = cus.CurrencyRate;
    d.CUSTOMERDISCOUNT = cus.CustomerDiscount;
    d.USEPERCENTDISCOUNT = 1;
    d.Date = today;
    d.Month = rt::MONTH(today);
    d.Year = rt::YEAR(today);
    d.SalesmanNo = rep_no;
    d.Salesman = rep_name;
    d.SCompany = cus.SCompany;
    d.SADDRESS = cus.SADDRESS;
    d.SADDRESS2 = cus.SADDRESS2;
    d.SADDRESS3 = cus.SAddress3;
    d.SCity = cus.SCity;
    d.SCounty = cus.SCounty;
    d.SState = cus.SState;
    d.SCountry = cus.SCountry;
    d.SZipCode = cus.SZipCode;
    d.SPHONENO = cus.SPHONENO;
    d.SUPSCSVALUE = cus.SUPSCSVALUE;
    d.SATTN = cus.SATTN;
    d.BACKORDERINVOICE = 1;
    d.ShippingDate = today;
    rates_from_customer(d, cus, setup);
    return d;
}

}  // namespace

Failure invoice_back_orders(const CustomerRecord& cus, const std::string& rep_no, const std::string& rep_name,
                           int32_t today, int32_t& made) {
    POSTING_REACHED();
    made = 0;
    const SetUpRecord setup = company_setup();

    // The lines the stock now covers, by the invoice they come from, and their units.
    std::map<int32_t, std::map<int32_t, double>> covered;
    std::map<std::string, double> taken;  // per item, the units this run covered already
    for (const DescriptionRecord& old : back_ordered(rt::CLIP(cus.CustomerNo))) {
        // Only a posted invoice's line owes its units: a form still open may change it yet.
        InvoiceRecord origin{};
        if (!stored_document(old.InvoiceNo, origin) || !posted_invoice(origin)) continue;
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(old.StockNo);
        if (STO.StockNo.empty() || ACCESS_STOCK->TryFetch(STO_StockNo_Key) != Level::Benign) continue;
        const std::string key = rt::UPPER(STO.StockNo);
        const double owed = old.AMOUNTBACKORDERED;
        // The back-ordered units are already off the stock on hand: what is on the shelf is
        // the on-hand amount plus what the lines still owe, less what this run covered. The
        // item's own back-ordered figure cannot say it, as putting the item on order lowers it.
        const double shelf =
            tracked(STO, setup) ? STO.AmountInStock + owed_by_lines(STO.StockNo) - taken[key] : STO.AmountInStock;
        if (owed > shelf) continue;
        taken[key] += owed;
        covered[old.InvoiceNo][old.RECORDNO] = owed;
    }
    if (covered.empty()) return std::nullopt;

    INV = InvoiceRecord{};
    if (ACCESS_INVOICE->TryPrimeAutoInc() != Level::Benign) return abc::failure_of(ACCESS_INVOICE);
    made = INV.InvoiceNo;
    InvoiceRecord doc = new_invoice(cus, setup, INV.InvoiceNo, INV.RECORDNO, today, rep_no, rep_name);

    // Each invoice the units come from, as a change of its lines posted through its effects: the
    // covered lines keep what was delivered and its cost, and owe nothing (the item neither);
    // charged there already, they count the units delivered and keep charging them. The
    // deliveries, one line each, for the new invoice.
    std::vector<DescriptionRecord> deliveries;
    for (const auto& [no, lines] : covered) {
        const DocumentState before = stored_state(no, false);
        if (!before.doc) continue;
        DocumentState after = before;
        const CustomerRecord origin_customer = customer_of(*before.doc);
        for (auto& l : after.lines) {
            auto it = lines.find(l.RECORDNO);
            if (it == lines.end()) continue;
            const double owed = it->second;
            DescriptionRecord copy = l;
            l.QUANTITY -= owed;
            l.BACKORDER = 0;
            l.AMOUNTBACKORDERED = 0;
            if (setup.ADDBACKORDERPRICE) l.BACKORDERDELIVERED += owed;
            compute_line(l, line_rules(setup, *before.doc, origin_customer));

            copy.RECORDNO = 0;
            copy.ItemNo = 0;
            copy.InvoiceNo = made;
            copy.QUANTITY = owed;
            copy.AMOUNTBACKORDERED = 0;
            copy.BACKORDER = 0;
            copy.BACKORDERDELIVERED = 0;
            // The line whose back order it fills: charged there already, or here.
            copy.BACKORDERLINE = setup.ADDBACKORDERPRICE ? l.RECORDNO : 0;
            copy.BACKORDERFROM = setup.ADDBACKORDERPRICE ? 0 : l.RECORDNO;
            data::serials::hold(copy, {});  // a serial number was sold once, on the first invoice
            copy.Date = today;
            copy.Month = rt::MONTH(today);
            copy.YEAR = rt::YEAR(today);
            // A delivery of units the first invoice charged charges nothing.
            compute_line(copy, line_rules(setup, doc, cus));
            if (setup.ADDBACKORDERPRICE) copy.DELIVERYDATE = today;
            deliveries.push_back(copy);
        }
        if (auto f = post_change(before, after, setup)) return f;
        // It totals its lines again (their cost went with the units).
        InvoiceRecord totalled = *before.doc;
        if (auto f = save_document(totalled, true).failure) return f;
    }

    // The deliveries join the new invoice through its effects (their stock taken), then the
    // invoice is saved with them.
    DocumentState none;
    DocumentState joined;
    joined.lines = deliveries;
    if (auto f = post_change(none, joined, setup)) return f;
    for (auto& l : deliveries) {
        DEC = l;
        if (auto f = abc::insert(ACCESS_DESCRIPTION)) return f;
        l = DEC;
    }
    if (setup.ADDBACKORDERPRICE) {
        LineSums s = sum_lines(deliveries);
        doc.COST = s.cost;
        doc.WEIGHT = s.weight;
        doc.TOTALITEMS = s.items;
    } else {
        compute_totals(doc, sum_lines(deliveries), document_rules(setup, cus, true));
    }
    if (auto f = save_document(doc).failure) return f;
    // The account row says where the invoice came from.
    return mark_charge_row(made, "BACKORDER");
}

namespace {

std::string invoice_text(const InvoiceRecord& d) {
    return (d.Quotes ? "Quote " : "Invoice ") + std::to_string(d.InvoiceNo);
}

// Why a line of `quantity` cannot owe `owed` (empty: it can): a line owes from 0 to its quantity.
std::string owed_refusal(double quantity, double owed) {
    if (owed >= 0 && owed <= quantity) return {};
    if (!(quantity > 0))
        return "This line's quantity is " + rt::number_text(quantity) + ": the Amount Back Ordered can only be 0.";
    return "The Amount Back Ordered must be from 0 to " + rt::number_text(quantity) + ", the quantity of this line.";
}

}  // namespace

Failure change_back_order(int32_t record_no, double amount_back_ordered, bool delivered, int32_t delivery_date,
                         const DescriptionRecord* as_read) {
    POSTING_REACHED();
    // The caller's line may be this thread's buffer, which the posting works in.
    const std::optional<DescriptionRecord> read = as_read ? std::optional<DescriptionRecord>(*as_read) : std::nullopt;
    auto keep = abc::KeptBuffers{INV, DEC, STO, SEN, FIN, CUS, TOT, SET};
    Posting posting(written_files(), data::FileId::INVOICE);
    return posting.run_with_setup([&](const SetUpRecord& setup) -> Failure {
        DEC = DescriptionRecord{};
        DEC.RECORDNO = record_no;
        if (record_no == 0 || ACCESS_DESCRIPTION->TryFetch(DEC_RecordNo_Key) != Level::Benign)
            return abc::refusal("This line is no longer on file.");
        DescriptionRecord line = DEC;
        if (read && !(line == *read))
            return abc::WriteFailure{ACCESS_DESCRIPTION, rt::err::RecordChanged, "", {}};
        const double owed = delivered ? 0 : amount_back_ordered;
        if (std::string why = owed_refusal(line.QUANTITY, owed); !why.empty()) return abc::refusal(why);

        INV = InvoiceRecord{};
        INV.InvoiceNo = line.InvoiceNo;
        if (line.InvoiceNo == 0 || ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) != Level::Benign)
            return abc::refusal("Invoice " + std::to_string(line.InvoiceNo) + " of this line is no longer on file.");
        const InvoiceRecord doc = INV;
        // Its form owns a document only reserved: that form stores its lines and totals them.
        if (doc.Date == 0)
            return abc::refusal(invoice_text(doc) + " is still being entered: change the line there.");
        // Only an invoice's lines hold stock, and so back orders.
        const bool holds_stock = !doc.Quotes && !doc.VoidInvoice;
        if (!holds_stock && owed > 0)
            return abc::refusal(invoice_text(doc) + (doc.VoidInvoice ? " is void" : "") + ": its lines hold no back order.");

        const double was = line.AMOUNTBACKORDERED;
        line.AMOUNTBACKORDERED = owed;
        line.BACKORDER = owed > 0 ? 1 : 0;
        line.DELIVERYDATE = delivery_date;
        // The line charges what its new back order leaves under the setting now: what it was
        // priced for may be the other setting's charge of the old one.
        const bool reprice = holds_stock && !line.LABORBUTTON && owed != was;
        if (reprice) compute_line(line, line_rules(setup, doc, customer_of(doc)));
        if (holds_stock)
            if (auto f = move_back_order(line.StockNo, owed - was)) return f;

        DEC = DescriptionRecord{};
        DEC.RECORDNO = record_no;
        if (ACCESS_DESCRIPTION->TryFetch(DEC_RecordNo_Key) != Level::Benign) return abc::failure_of(ACCESS_DESCRIPTION);
        DEC = line;
        if (auto f = abc::update(ACCESS_DESCRIPTION)) return f;
        if (!reprice) return std::nullopt;
        InvoiceRecord totalled = doc;
        return save_document(totalled, /*total_lines=*/true).failure;
    });
}

}  // namespace postings::sales

#include "postings/sales.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "data/dictionary/totals.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "domain/totals.h"
#include "data/managers/writes.h"
#include "postings/inventory.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace postings::sales {

using abc::Level;
using domain::Money;
using data::FileId;
using rt::blank;
namespace fs = rt::file;

namespace {

const FileId kWritten[] = {FileId::INVOICE, FileId::DESCRIPTION, FileId::STOCK,   FileId::SERIALNO,
                           FileId::FINANCE, FileId::CUSTOMER,    FileId::TOTALINV};

// The buffers a posting works in, given back to the caller as they were.
auto kept_buffers() { return abc::KeptBuffers{INV, DEC, STO, SEN, FIN, CUS, TOT, SET}; }

// A line that sells stock when its document is an invoice.
bool sells_stock(const DescriptionRecord& l, const SetUpRecord& set) {
    return !l.LABORBUTTON && !blank(l.StockNo) && !rt::equal_nocase(rt::CLIP(l.StockNo), rt::CLIP(set.LABORCHARGESTRING));
}

using Numbers = std::set<std::string>;

// The serial numbers of `l` not in `keep` are marked sold to its document, or come back.
Posted mark_serials(const DescriptionRecord& l, bool sold, const Numbers& keep = {}) {
    int32_t moved = 0;
    for (const auto& no : data::serials::held(l)) {
        if (keep.count(no)) continue;
        SEN = SerialNoRecord{};
        SEN.STOCKNO = rt::CLIP(l.StockNo);
        SEN.SERIALNO = no;
        if (access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) != Level::Benign) continue;
        if (sold) {
            SEN.COUNTER = 0;
            SEN.DATESOLD = l.Date;
            SEN.INVOICENO = l.InvoiceNo;
        } else {
            // Only what this document still holds comes back: a number a credit memo returned
            // is free already, or sold on another document since, and stays so.
            if (SEN.INVOICENO != l.InvoiceNo || SEN.COUNTER != 0) continue;
            SEN.COUNTER = 1;
            SEN.DATESOLD = 0;
            SEN.INVOICENO = 0;
        }
        if (auto f = update(FileId::SERIALNO)) return f;
        ++moved;
    }
    return inventory::move_serial_counts(l.StockNo, 0, sold ? -moved : moved);
}

// An auction item sold out and deleted, made again from what its line kept of it.
Posted remake_auction_item(const DescriptionRecord& l) {
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(l.StockNo);
    STO.Vendor = l.Vendor;
    STO.AccountNo = l.VENDORNO;
    STO.Description = l.DESCRIPTION;
    STO.Catagory = l.CATAGORY;
    STO.DateAdded = l.Date;
    STO.PackageSize = l.PACKAGESIZE;
    STO.AmountInStock = l.QUANTITY;
    STO.Location = l.LOCATION;
    STO.Cost = l.COST;
    STO.Retail = l.PRICE1;
    STO.Retail2 = l.PRICE2;
    STO.Retail3 = l.PRICE3;
    STO.Retail4 = l.PRICE4;
    STO.Retail5 = l.PRICE5;
    STO.Retail6 = l.PRICE6;
    STO.Taxable = l.TAXABLE;
    STO.GST = l.GSTTAXABLE;
    STO.Weight = l.WEIGHT;
    STO.SPECIALITEM = l.SPECIALITEM;  // the item's own mark, which the line copied
    STO.AuctionItem = l.AUCTIONITEM;
    STO.Comments = rt::CLIP(l.COMMENTS);
    return insert(FileId::STOCK);
}

Posted return_delivery(const DescriptionRecord& l, const SetUpRecord& set, bool owed_again);
Posted refuse_delivered(const DescriptionRecord& l);

// Takes the line's effect off the files (the line as stored on an invoice); the numbers in
// `keep` stay as they are.
Posted give_back(const DescriptionRecord& l, const SetUpRecord& set, const Numbers& keep = {}) {
    if (l.BACKORDERLINE != 0) return return_delivery(l, set, true);
    if (!sells_stock(l, set)) return std::nullopt;
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(l.StockNo);
    if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) == Level::Benign) {
        if (tracked(STO, set)) {
            STO.AmountInStock += l.QUANTITY;
            STO.AmountBackOrdered = std::max(0.0, STO.AmountBackOrdered - l.AMOUNTBACKORDERED);
            if (auto f = update(FileId::STOCK)) return f;
        }
    } else if (l.AUCTIONITEM && !set.DONOTTRACKSTOCK) {
        // Its last unit took the item away; the unit coming back makes it again.
        if (auto f = remake_auction_item(l)) return f;
    }
    return mark_serials(l, false, keep);
}

// The terms a save prices its lines on (none: the lines keep their amounts), and how many lines
// it priced again. Unless back-ordered units are charged, a line charges what the stock served,
// so a line whose back order moved is priced again once the posting knows it.
struct Pricing {
    std::optional<domain::LineRules> rules;
    int repriced = 0;

    static Pricing on(const InvoiceRecord& doc, const SetUpRecord& set) {
        Pricing p;
        p.rules = domain::line_rules(set, doc, customer_of(doc));
        return p;
    }
    void follow(DescriptionRecord& l, double priced_with) {
        if (!rules || rules->charge_backorders || l.LABORBUTTON || l.AMOUNTBACKORDERED == priced_with) return;
        domain::compute_line(l, *rules);
        ++repriced;
    }
};

// Puts the line's effect on the files; the line gets its back-order fields. The numbers in
// `keep` stay as they are.
Posted take_stock(DescriptionRecord& l, const SetUpRecord& set, const Numbers& keep) {
    l.BACKORDER = 0;
    l.AMOUNTBACKORDERED = 0;
    if (!sells_stock(l, set)) return std::nullopt;
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(l.StockNo);
    if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) == Level::Benign) {
        if (l.AUCTIONITEM && tracked(STO, set)) {
            // A one-off lot: it has no back orders, and selling what is left takes the item away.
            STO.AmountInStock -= l.QUANTITY;
            if (std::abs(STO.AmountInStock) < 1e-9) {
                if (auto f = remove_current(FileId::STOCK)) return f;
            } else if (auto f = update(FileId::STOCK)) {
                return f;
            }
            return mark_serials(l, true, keep);
        }
        if (tracked(STO, set)) {
            const double before = STO.AmountInStock;
            STO.AmountInStock -= l.QUANTITY;
            double short_by = std::clamp(l.QUANTITY - std::max(before, 0.0), 0.0, std::max(l.QUANTITY, 0.0));
            if (short_by > 0) {
                l.BACKORDER = 1;
                l.AMOUNTBACKORDERED = short_by;
                STO.AmountBackOrdered += short_by;
            }
        }
        STO.SoldCustomerHistory = 1;
        if (auto f = update(FileId::STOCK)) return f;
    }
    return mark_serials(l, true, keep);
}

// The same, and the line priced by its new back order.
Posted take(DescriptionRecord& l, const SetUpRecord& set, const Numbers& keep = {}, Pricing* pricing = nullptr) {
    const double priced_with = l.AMOUNTBACKORDERED;
    if (auto f = take_stock(l, set, keep)) return f;
    if (pricing) pricing->follow(l, priced_with);
    return std::nullopt;
}

// Reads the stored document; false when there is none.
bool stored_document(int32_t no, InvoiceRecord& out) {
    INV = InvoiceRecord{};
    INV.InvoiceNo = no;
    if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return false;
    out = INV;
    return true;
}

// A document whose lines hold their stock: an invoice that is neither a quote nor void.
bool holds_stock(const InvoiceRecord& d) { return !d.Quotes && !d.VoidInvoice; }

bool stored_line(int32_t record_no, DescriptionRecord& out) {
    if (record_no == 0) return false;
    DEC = DescriptionRecord{};
    DEC.RECORDNO = record_no;
    if (access(FileId::DESCRIPTION)->TryFetch(DEC_RecordNo_Key) != Level::Benign) return false;
    out = DEC;
    return true;
}

// Rewrites a line's back-order fields as stored.
Posted write_line(const DescriptionRecord& l) {
    DescriptionRecord stored;
    if (!stored_line(l.RECORDNO, stored)) return std::nullopt;
    if (stored == l) return std::nullopt;
    DEC = l;
    return update(FileId::DESCRIPTION);
}

// The document's lines follow a change of its status between quote and invoice, priced by
// their back orders (a void invoice keeps its lines' amounts: no pricing).
Posted restatus_lines(int32_t no, bool from_quote, bool to_quote, const SetUpRecord& set, int32_t except = 0,
                      Pricing* pricing = nullptr) {
    if (from_quote == to_quote) return std::nullopt;
    for (auto l : document_lines(no)) {
        if (l.RECORDNO == except) continue;
        if (!from_quote) {
            if (auto f = refuse_delivered(l)) return f;
            if (auto f = give_back(l, set)) return f;
            const double priced_with = l.AMOUNTBACKORDERED;
            l.BACKORDER = 0;
            l.AMOUNTBACKORDERED = 0;
            if (pricing) pricing->follow(l, priced_with);
        } else if (auto f = take(l, set, {}, pricing)) {
            return f;
        }
        if (auto f = write_line(l)) return f;
    }
    return std::nullopt;
}

// Running totals: the change of each record.
using TotalsChange = std::map<int, TotalInvRecord>;

void add_share(TotalsChange& c, const InvoiceRecord& d, double sign) {
    const TotalInvRecord amounts = domain::invoice_amounts(d);
    for (const domain::Counted& n : domain::invoice_records(d)) {
        TotalInvRecord& t = c[n.record];
        t.TOTALITEMS += static_cast<int32_t>(sign);
        if (n.priced) domain::add_amounts(t, amounts, sign);
    }
}

Posted apply_totals(const TotalsChange& c) {
    for (const auto& [n, d] : c) {
        if (d == TotalInvRecord{}) continue;
        TOT = TotalInvRecord{};
        TOT.RECORDNO = static_cast<uint8_t>(n);
        if (access(FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key) != Level::Benign) continue;
        domain::add_amounts(TOT, d);
        TOT.TOTALITEMS += d.TOTALITEMS;
        if (auto f = update(FileId::TOTALINV)) return f;
    }
    return std::nullopt;
}

// Balance changes by customer number.
using BalanceChange = std::map<std::string, double>;

Posted apply_balances(const BalanceChange& c, const std::string& doc_customer, bool* over_limit) {
    for (const auto& [no, change] : c) {
        if (no.empty()) continue;
        CUS = CustomerRecord{};
        CUS.CustomerNo = no;
        if (access(FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign) continue;
        const CustomerRecord before = CUS;
        domain::move_balance(CUS, domain::to_cents(change));
        if (no == doc_customer) {
            CUS.FinancePresent = 1;
            CUS.InventoryPresent = 1;
        }
        if (over_limit && no == doc_customer && CUS.CreditLimit > 0 && CUS.CreditLeft <= 0) *over_limit = true;
        if (CUS == before) continue;
        if (auto f = update(FileId::CUSTOMER)) return f;
    }
    return std::nullopt;
}

struct LedgerRows {
    std::vector<FinanceRecord> rows;
    const FinanceRecord* charge() const {
        for (const auto& r : rows)
            if (r.CheckInvoice && rt::CLIP(r.DisplayPaymentTerms) != "CREDIT" && r.CreditMemoNo == 0) return &r;
        return nullptr;
    }
    const FinanceRecord* credit() const {
        for (const auto& r : rows)
            if (r.CheckInvoice && rt::CLIP(r.DisplayPaymentTerms) == "CREDIT") return &r;
        return nullptr;
    }
};

LedgerRows ledger_rows(int32_t no) {
    LedgerRows out;
    out.rows = rows_of(FileId::FINANCE, FIN, FIN_InvoiceNo_Key, [&] { FIN.InvoiceNo = no; },
                       [&] { return FIN.InvoiceNo == no; });
    return out;
}

bool fetch_row(int32_t record_no) {
    FIN = FinanceRecord{};
    FIN.RECORDNO = record_no;
    return access(FileId::FINANCE)->TryFetch(FIN_RecordNo_Key) == Level::Benign;
}

// Makes the row `wanted` stored: written over `current` (nullptr: added); with wanted nullptr,
// `current` goes.
Posted put_row(const FinanceRecord* current, const FinanceRecord* wanted) {
    if (current && !fetch_row(current->RECORDNO)) current = nullptr;
    if (!wanted) return current ? remove_current(FileId::FINANCE) : std::nullopt;
    if (current) {
        FinanceRecord w = *wanted;
        w.RECORDNO = current->RECORDNO;
        if (w == *current) return std::nullopt;
        FIN = w;
        return update(FileId::FINANCE);
    }
    FIN = *wanted;
    FIN.RECORDNO = 0;
    return insert(FileId::FINANCE);
}

FinanceRecord charge_row(const InvoiceRecord& d) {
    FinanceRecord r{};
    r.InvoiceNo = d.InvoiceNo;
    r.CustomerNo = rt::CLIP(d.CustomerNo);
    r.Date = d.Date;
    r.MONTH = rt::MONTH(d.Date);
    r.Year = rt::YEAR(d.Date);
    r.ThirtyDays = d.THIRTYDAYS;
    r.SixtyDays = d.SIXTYDAYS;
    r.NinetyDays = d.NINETYDAYS;
    r.INVOICETOTAL = d.TOTALDUE;
    r.AmountDue = d.TOTALDUE;
    r.Tax = d.TAX;
    r.GST = d.GST;
    r.CountyTax = d.COUNTYTAX;
    r.CityTax = d.CITYTAX;
    r.Salesman = rt::CLIP(d.Salesman).substr(0, 15);
    r.CheckInvoice = 1;
    return r;
}

double credit_used(const InvoiceRecord& d) {
    if (!d.USECUSTOMERCREDIT || d.AMOUNTCUSTOMERCREDIT <= 0) return 0;
    return std::min(d.TOTALDUE, d.AMOUNTCUSTOMERCREDIT);
}

FinanceRecord credit_row(const InvoiceRecord& d, double amount) {
    FinanceRecord r{};
    r.InvoiceNo = d.InvoiceNo;
    r.CustomerNo = rt::CLIP(d.CustomerNo);
    r.Date = d.Date;
    r.MONTH = rt::MONTH(d.Date);
    r.Year = rt::YEAR(d.Date);
    r.DisplayPaymentTerms = "CREDIT";
    r.AmountDue = -amount;
    r.AmountPaid = amount;
    r.CheckInvoice = 1;
    return r;
}

bool posted(const InvoiceRecord& d) { return d.Date != 0; }
bool posted_invoice(const InvoiceRecord& d) { return posted(d) && holds_stock(d); }

// ---- back-order deliveries ----
// A firm that charges back-ordered units on the invoice that records them has the back-order
// run deliver them on a new invoice at no money: the new line names the line that charged them
// (BACKORDERLINE; kChargedClosedOut once that line is gone from the folder), and that line counts
// them in BACKORDERDELIVERED and keeps charging them. Taking back the delivery puts its units back
// on the line that charged them; that line cannot go while a delivery of its units stands.

std::string stock_words(const DescriptionRecord& l) {
    const std::string stock = rt::CLIP(l.StockNo);
    return stock.empty() ? std::string() : " of Stock # " + stock;
}

// The back-order invoices' lines that delivered units `origin` charged (voided ones too).
std::vector<DescriptionRecord> deliveries_of(const DescriptionRecord& origin) {
    const std::string stock = rt::CLIP(origin.StockNo);
    std::vector<DescriptionRecord> out;
    for (const auto& l : rows_of(
             FileId::DESCRIPTION, DEC, DEC_StockNoDate_Key, [&] { DEC.StockNo = stock; },
             [&] { return rt::equal_nocase(rt::CLIP(DEC.StockNo), stock); }))
        if (l.BACKORDERLINE == origin.RECORDNO && l.RECORDNO != origin.RECORDNO) out.push_back(l);
    return out;
}

// Refuses to take away, or move to another item or document, a line whose charged units
// back-order invoices delivered: they would be delivered and charged nowhere.
Posted refuse_delivered(const DescriptionRecord& l) {
    if (l.BACKORDERDELIVERED <= 0) return std::nullopt;
    std::set<int32_t> docs;
    InvoiceRecord doc{};
    for (const auto& d : deliveries_of(l))
        if (d.InvoiceNo != l.InvoiceNo && stored_document(d.InvoiceNo, doc) && posted_invoice(doc))
            docs.insert(d.InvoiceNo);
    std::string names;
    for (int32_t no : docs) names += (names.empty() ? "" : ", ") + std::to_string(no);
    if (names.empty()) names = "a back-order invoice";
    else names = (docs.size() > 1 ? "invoices " : "invoice ") + names;
    return abc::refusal("Back-ordered units" + stock_words(l) + " charged on invoice " + std::to_string(l.InvoiceNo) +
                        " were delivered since on " + names + ". Void or delete " + names + " first.");
}

// The units a back-order invoice's line delivered go back to the line that charged them: owed
// again (on its back order and its item's) when the goods come back, else sold on it. Stock on
// hand does not move: the units leave one line for the other. That line is priced again and its
// invoice totals its lines, so that it charges by the firm's setting as it now stands.
Posted return_delivery(const DescriptionRecord& l, const SetUpRecord& set, bool owed_again) {
    DescriptionRecord origin{};
    InvoiceRecord doc{};
    const bool found = l.BACKORDERLINE > 0 && stored_line(l.BACKORDERLINE, origin) &&
                       rt::equal_nocase(rt::CLIP(origin.StockNo), rt::CLIP(l.StockNo)) &&
                       rt::equal_nocase(rt::CLIP(origin.CustomerNo), rt::CLIP(l.CustomerNo)) &&
                       origin.BACKORDERDELIVERED >= l.QUANTITY - 1e-9 && stored_document(origin.InvoiceNo, doc) &&
                       posted_invoice(doc);
    if (!found) {
        if (!owed_again) return std::nullopt;  // the goods are gone, and so is the invoice that charged them
        return abc::refusal("The back-ordered units" + stock_words(l) + " that invoice " + std::to_string(l.InvoiceNo) +
                            " delivered were charged on an invoice no longer on file. They cannot come back to "
                            "inventory: delete the invoice without returning its items.");
    }
    const double q = l.QUANTITY;
    origin.QUANTITY += q;
    origin.BACKORDERDELIVERED = origin.BACKORDERDELIVERED - q < 1e-9 ? 0 : origin.BACKORDERDELIVERED - q;
    if (owed_again && sells_stock(origin, set)) {
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(origin.StockNo);
        if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) == Level::Benign && tracked(STO, set)) {
            origin.BACKORDER = 1;
            origin.AMOUNTBACKORDERED += q;
            STO.AmountBackOrdered += q;
            if (auto f = update(FileId::STOCK)) return f;
        }
    }
    domain::compute_line(origin, domain::line_rules(set, doc, customer_of(doc)));
    if (auto f = write_line(origin)) return f;
    return save_document(doc, true).failure;
}

// A posting of this folder: its files, the setup, one transaction.
struct SalesPosting : Posting {
    SalesPosting() : Posting(written_files(), FileId::INVOICE) {}
};

}  // namespace

CustomerRecord customer_of(const InvoiceRecord& d) {
    CUS = CustomerRecord{};
    CUS.CustomerNo = rt::CLIP(d.CustomerNo);
    if (blank(CUS.CustomerNo) || access(FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign)
        return CustomerRecord{};
    return CUS;
}

PostingFiles::PostingFiles() {
    for (FileId id : kWritten) {
        if (access(id)->Open() != Level::Benign) {
            ok_ = false;
            continue;
        }
        opened_.push_back(access(id));
    }
    if (access(FileId::SETUP)->Open() == Level::Benign) opened_.push_back(access(FileId::SETUP));
    else ok_ = false;
}

PostingFiles::~PostingFiles() {
    for (auto* f : opened_) f->Close();
}

const std::vector<FileId>& written_files() {
    static const std::vector<FileId> ids(std::begin(kWritten), std::end(kWritten));
    return ids;
}

std::vector<fs::File*> posting_files() { return files_of(written_files()); }

bool tracked(const StockRecord& item, const SetUpRecord& setup) { return !item.DoNotTrackStock && !setup.DONOTTRACKSTOCK; }

std::vector<std::string> listed_serials(const std::string& description) {
    return data::serials::listed_in_description(description);
}

Posted move_back_order(const std::string& stock_no, double change) {
    if (change == 0 || blank(stock_no)) return std::nullopt;
    auto keep = abc::KeptBuffers{STO};
    auto* sto = access(FileId::STOCK);
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(stock_no);
    if (sto->TryFetch(STO_StockNo_Key) != Level::Benign) return std::nullopt;
    STO.AmountBackOrdered = std::max(0.0, STO.AmountBackOrdered + change);
    return abc::update(sto);
}

std::vector<DescriptionRecord> document_lines(int32_t invoice_no) {
    return read_rows_of(
        FileId::DESCRIPTION, DEC, DEC_InvoiceNo_Key, [&] { DEC.InvoiceNo = invoice_no; },
        [&] { return DEC.InvoiceNo == invoice_no; });
}

namespace {

// The status the document's lines follow (see move_line); a reserved document takes `quote`.
Posted line_status(int32_t invoice_no, bool quote, int32_t except, const SetUpRecord& set, bool& out,
                   Pricing* pricing) {
    out = quote;
    InvoiceRecord stored;
    if (!stored_document(invoice_no, stored)) return std::nullopt;
    if (posted(stored)) {
        out = !holds_stock(stored);
        return std::nullopt;
    }
    if ((stored.Quotes != 0) == quote) return std::nullopt;
    if (auto f = restatus_lines(invoice_no, stored.Quotes != 0, quote, set, except, pricing)) return f;
    if (!stored_document(invoice_no, stored)) return std::nullopt;
    INV.Quotes = quote;
    return update(FileId::INVOICE);
}

// The links of a back-order delivery are the posting's: a stored line keeps its own, a new line
// (a copy) has none and charges its own quantity. A delivery's units and item stay as delivered;
// the line that charged them keeps its item and document while they stand.
Posted keep_links(bool had, const DescriptionRecord& before, DescriptionRecord* after, Pricing* pricing) {
    if (!had) {
        if (!after || (after->BACKORDERLINE == 0 && after->BACKORDERDELIVERED == 0)) return std::nullopt;
        after->BACKORDERLINE = 0;
        after->BACKORDERDELIVERED = 0;
        if (pricing && pricing->rules) {
            domain::compute_line(*after, *pricing->rules);
            ++pricing->repriced;
        }
        return std::nullopt;
    }
    if (!after) return refuse_delivered(before);
    after->BACKORDERLINE = before.BACKORDERLINE;
    after->BACKORDERDELIVERED = before.BACKORDERDELIVERED;
    const bool same_item = rt::equal_nocase(rt::CLIP(before.StockNo), rt::CLIP(after->StockNo));
    if (before.BACKORDERLINE != 0 && (!same_item || std::fabs(before.QUANTITY - after->QUANTITY) > 1e-9))
        return abc::refusal("This line delivered back-ordered units" + stock_words(before) +
                            " that another invoice charged: its item and quantity cannot change. Delete the line, "
                            "or void the invoice, to put them back on back order.");
    if (!same_item || before.InvoiceNo != after->InvoiceNo) return refuse_delivered(before);
    return std::nullopt;
}

Posted move(int32_t record_no, DescriptionRecord* after, bool quote, const SetUpRecord& set, Pricing* pricing) {
    DescriptionRecord before{};
    bool had = stored_line(record_no, before);
    if (auto f = keep_links(had, before, after, pricing)) return f;
    if (had && after && before.BACKORDERLINE != 0) {
        // A delivery changed in its words only: its units stay delivered, charged where they were.
        after->BACKORDER = before.BACKORDER;
        after->AMOUNTBACKORDERED = before.AMOUNTBACKORDERED;
        return std::nullopt;
    }
    int32_t doc = after ? after->InvoiceNo : before.InvoiceNo;
    // Whether the stored line holds its stock and numbers now (its document an invoice).
    InvoiceRecord was{};
    const bool before_on = had && before.InvoiceNo != 0 && stored_document(before.InvoiceNo, was) && holds_stock(was);
    bool doc_quote = quote;
    if (auto f = line_status(doc, quote, record_no, set, doc_quote, pricing)) return f;
    if (doc_quote) {
        if (after) {
            const double priced_with = after->AMOUNTBACKORDERED;
            after->BACKORDER = 0, after->AMOUNTBACKORDERED = 0;
            if (pricing) pricing->follow(*after, priced_with);
        }
        return std::nullopt;
    }
    // A number the line holds before and after does not move: a credit memo may have returned
    // it since, and another document sold it again.
    Numbers kept;
    if (before_on && after && before.InvoiceNo == after->InvoiceNo && sells_stock(before, set) && sells_stock(*after, set) &&
        rt::equal_nocase(rt::CLIP(before.StockNo), rt::CLIP(after->StockNo))) {
        const auto now = data::serials::held(*after);
        for (const auto& no : data::serials::held(before))
            if (std::find(now.begin(), now.end(), no) != now.end()) kept.insert(no);
    }
    if (had && before.InvoiceNo != 0)
        if (auto f = give_back(before, set, kept)) return f;
    if (after)
        if (auto f = take(*after, set, kept, pricing)) return f;
    return std::nullopt;
}

// The terms a line of document `no` is priced on: the caller's document when given, else the
// document as stored once posted (a number only reserved has no terms yet).
Pricing pricing_for(int32_t no, const std::optional<InvoiceRecord>& priced_on, const SetUpRecord& set) {
    if (priced_on) return Pricing::on(*priced_on, set);
    InvoiceRecord stored{};
    if (no != 0 && stored_document(no, stored) && posted(stored)) return Pricing::on(stored, set);
    return {};
}

}  // namespace

Posted move_line(int32_t record_no, DescriptionRecord* after, bool quote, const InvoiceRecord* priced_on) {
    // The caller's line and document may be this thread's buffers: the line is given back after
    // the buffers are.
    DescriptionRecord line = after ? *after : DescriptionRecord{};
    const std::optional<InvoiceRecord> doc = priced_on ? std::optional<InvoiceRecord>(*priced_on) : std::nullopt;
    Posted f;
    {
        auto keep = kept_buffers();
        SalesPosting posting;
        const SetUpRecord set = posting.setup();
        f = posting.run([&]() -> Posted {
            Pricing pricing = pricing_for(after ? line.InvoiceNo : 0, doc, set);
            return move(record_no, after ? &line : nullptr, quote, set, &pricing);
        });
    }
    if (!f && after) *after = line;
    return f;
}

Posted store_line(DescriptionRecord& line, bool quote, const InvoiceRecord* priced_on, bool* repriced) {
    DescriptionRecord result = line;
    const std::optional<InvoiceRecord> doc = priced_on ? std::optional<InvoiceRecord>(*priced_on) : std::nullopt;
    Pricing pricing;
    Posted f;
    {
        auto keep = kept_buffers();
        SalesPosting posting;
        const SetUpRecord set = posting.setup();
        DescriptionRecord stored{};
        const bool exists = stored_line(line.RECORDNO, stored);
        f = posting.run([&]() -> Posted {
            pricing = pricing_for(result.InvoiceNo, doc, set);
            if (auto f = move(exists ? result.RECORDNO : 0, &result, quote, set, &pricing)) return f;
            auto* dec = access(FileId::DESCRIPTION);
            if (exists) {
                if (!stored_line(result.RECORDNO, stored)) return failure_of(dec);
                DEC = result;
                return update(FileId::DESCRIPTION);
            }
            DEC = result;
            DEC.RECORDNO = 0;
            DEC.ItemNo = 0;
            if (auto f = insert(dec)) return f;
            result = DEC;
            return std::nullopt;
        });
    }
    if (!f) line = result;
    if (repriced) *repriced = !f && pricing.repriced > 0;
    return f;
}

Posted delete_line(int32_t record_no, bool quote) {
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Posted {
        if (auto f = move(record_no, nullptr, quote, set, nullptr)) return f;
        DescriptionRecord stored;
        if (!stored_line(record_no, stored)) return std::nullopt;
        return remove_current(FileId::DESCRIPTION);
    });
}

SaveResult save_document(InvoiceRecord& doc, bool total_lines) {
    SaveResult result;
    InvoiceRecord out = doc;
    {
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    result.failure = posting.run([&]() -> Posted {
        InvoiceRecord stored{};
        const bool exists = stored_document(out.InvoiceNo, stored);
        const bool was_posted = exists && posted(stored);
        LedgerRows rows = ledger_rows(out.InvoiceNo);

        // The lines follow the document from quote to invoice, priced by their back orders; then
        // the document totals its lines as they now stand (the line count is the caller's).
        Pricing pricing = out.VoidInvoice ? Pricing{} : Pricing::on(out, set);
        if (exists)
            if (auto f = restatus_lines(out.InvoiceNo, !holds_stock(stored), !holds_stock(out), set, 0, &pricing))
                return f;
        if (total_lines || pricing.repriced) {
            const int32_t items = out.TOTALITEMS;
            domain::compute_totals(out, domain::sum_lines(document_lines(out.InvoiceNo)),
                                   domain::document_rules(set, customer_of(out), false));
            out.TOTALITEMS = items;
        }

        // Payments recorded against a stored document stay; an applied credit pays its part; the
        // credit memos raised against it pay what it still owes, at most their credit, whatever
        // its total has become.
        const double credit_now = posted_invoice(out) ? credit_used(out) : 0;
        if (was_posted && posted_invoice(out)) {
            domain::InvoicePaid paid;
            for (const auto& r : rows.rows)
                if (&r != rows.credit()) paid.add(r);
            paid.add_payment(Money::of(credit_now));
            domain::set_paid(out, paid.paid(out.TOTALDUE));
        } else if (was_posted) {
            const FinanceRecord* c = rows.credit();
            const Money payments = Money::of(stored.AmountPaid) - Money::of(c ? c->AmountPaid : 0);
            domain::set_paid(out, payments + Money::of(credit_now));
        } else if (posted_invoice(out) && credit_now > 0) {
            domain::set_paid(out, Money::of(credit_now));
        }
        if (!out.Quotes && rt::CLIP(out.PRINTED) == "Q") out.PRINTED.clear();
        if (out.Quotes && posted(out)) out.PRINTED = "Q";

        // Ledger rows.
        FinanceRecord charge = charge_row(out), credit = credit_row(out, credit_now);
        if (auto f = put_row(rows.charge(), posted_invoice(out) ? &charge : nullptr)) return f;
        if (auto f = put_row(rows.credit(), credit_now > 0 ? &credit : nullptr)) return f;

        // Balances: an invoice adds its total to its customer's.
        BalanceChange balances;
        if (posted_invoice(stored)) balances[rt::CLIP(stored.CustomerNo)] -= stored.TOTALDUE;
        if (posted_invoice(out)) balances[rt::CLIP(out.CustomerNo)] += out.TOTALDUE;
        if (auto f = apply_balances(balances, posted_invoice(out) ? rt::CLIP(out.CustomerNo) : std::string(),
                                    &result.over_credit_limit))
            return f;

        // Running totals.
        TotalsChange change;
        if (was_posted) add_share(change, stored, -1);
        if (posted(out)) add_share(change, out, +1);
        if (auto f = apply_totals(change)) return f;

        // The document itself.
        if (exists) {
            if (!stored_document(out.InvoiceNo, stored)) return failure_of(FileId::INVOICE);
            INV = out;
            return update(FileId::INVOICE);
        }
        INV = out;
        fs::ADD(access(FileId::INVOICE)->file());
        if (rt::ERRORCODE()) return failure_of(FileId::INVOICE);
        return std::nullopt;
    });
    }
    if (!result.failure) doc = out;
    else result.over_credit_limit = false;
    return result;
}

namespace {

// A payment received on the invoice (not its charge, a credit it took, an initial balance or a
// credit memo's row).
bool payment_row(const FinanceRecord& r) {
    return r.CreditMemoNo == 0 && !r.CheckInvoice && !r.InitialBalance && !domain::is_credit_row(r) &&
           !domain::is_finance_charge(r);
}

// The invoice's own ledger rows go and its total leaves the customer's balance (rows of credit
// memos stay). A payment received stays on the books: its row moves off the invoice onto the
// customer's account, where it is the customer's credit, adding to the balance what it added
// before; the payment of a number only reserved (a new form given up) goes with it. `kept` gets
// the payments so kept.
Posted take_off_ledger(const InvoiceRecord& stored, double* kept, bool keep_payments = true) {
    BalanceChange balances;
    domain::Cents kept_cents = 0;
    for (const auto& r : ledger_rows(stored.InvoiceNo).rows) {
        if (r.CreditMemoNo != 0) continue;
        // A new document given up in its form takes the payment made in that form back with it.
        const bool kept_row = keep_payments && posted(stored);
        if (payment_row(r) && !kept_row) balances[rt::CLIP(r.CustomerNo)] -= domain::from_cents(domain::ledger_cents(r));
        if (payment_row(r) && kept_row) {
            FinanceRecord moved = r;
            moved.InvoiceNo = 0;
            moved.INVOICETOTAL = 0;
            moved.AmountDue = -r.AmountDue;  // a payment on account takes its amount due off
            balances[rt::CLIP(r.CustomerNo)] += domain::from_cents(domain::ledger_change(&r, &moved));
            kept_cents += domain::to_cents(r.AmountPaid);
            if (auto f = put_row(&r, &moved)) return f;
            continue;
        }
        if (auto f = put_row(&r, nullptr)) return f;
    }
    if (posted_invoice(stored)) balances[rt::CLIP(stored.CustomerNo)] -= stored.TOTALDUE;
    if (kept) *kept = domain::from_cents(kept_cents);
    return apply_balances(balances, {}, nullptr);
}

}  // namespace

Posted mark_charge_row(int32_t invoice_no, const std::string& kind) {
    auto* fin = access(FileId::FINANCE);
    FIN = FinanceRecord{};
    FIN.InvoiceNo = invoice_no;
    fs::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
    while (fin->TryNext() == Level::Benign && FIN.InvoiceNo == invoice_no) {
        if (!FIN.CheckInvoice || FIN.CreditMemoNo != 0 || !blank(FIN.DisplayPaymentTerms)) continue;
        FIN.DisplayPaymentTerms = kind;
        return update(FileId::FINANCE);
    }
    return std::nullopt;
}

Posted void_document(int32_t invoice_no, int32_t date, const std::string& salesman, double* kept_as_credit) {
    if (kept_as_credit) *kept_as_credit = 0;
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Posted {
        InvoiceRecord stored{};
        if (!stored_document(invoice_no, stored) || !posted_invoice(stored)) return std::nullopt;
        InvoiceRecord voided = stored;
        voided.VoidInvoice = 1;
        voided.VOIDDATE = date;
        voided.VOIDSALESMAN = rt::CLIP(salesman);
        if (auto f = restatus_lines(invoice_no, false, true, set)) return f;
        double kept = 0;
        if (auto f = take_off_ledger(stored, &kept)) return f;
        // What it still holds as paid is what credit memos paid of it; its payments went to the account.
        voided.AmountPaid = (Money::of(stored.AmountPaid) - Money::of(kept) - Money::of(credit_used(stored))).amount();
        if (kept_as_credit) *kept_as_credit = kept;
        TotalsChange change;
        add_share(change, stored, -1);
        add_share(change, voided, +1);
        if (auto f = apply_totals(change)) return f;
        if (!stored_document(invoice_no, stored)) return failure_of(FileId::INVOICE);
        INV = voided;
        return update(FileId::INVOICE);
    });
}

namespace {
MemoTakeBack memo_take_back = nullptr;
}  // namespace

void set_memo_take_back(MemoTakeBack take_back) { memo_take_back = take_back; }

Posted take_back_memos(int32_t invoice_no, bool goods_back) {
    if (!memo_take_back) return std::nullopt;
    std::vector<int32_t> memos;
    auto keep = abc::KeptBuffers{CRE};
    auto* credit = access(FileId::CREDIT);
    const bool opened = credit->Open() == Level::Benign;
    CRE = CreditRecord{};
    CRE.INVOICENO = invoice_no;
    fs::SET(CRE_Invoice_Key, CRE_Invoice_Key);
    while (credit->TryNext() == Level::Benign && CRE.INVOICENO == invoice_no) memos.push_back(CRE.CreditMemoNo);
    if (opened) credit->Close();
    for (int32_t no : memos)
        if (auto f = memo_take_back(no, goods_back)) return f;
    return std::nullopt;
}

Posted delete_document(int32_t invoice_no, bool return_stock, double* kept_as_credit, bool keep_payments) {
    if (kept_as_credit) *kept_as_credit = 0;
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Posted {
        InvoiceRecord stored{};
        if (!stored_document(invoice_no, stored)) return std::nullopt;
        for (const auto& l : document_lines(invoice_no)) {
            if (holds_stock(stored))
                if (auto f = refuse_delivered(l)) return f;
            if (holds_stock(stored) && return_stock)
                if (auto f = give_back(l, set)) return f;
            // The goods are gone: a delivery's units stay sold, on the line that charged them.
            if (holds_stock(stored) && !return_stock && l.BACKORDERLINE != 0)
                if (auto f = return_delivery(l, set, false)) return f;
            DescriptionRecord s;
            if (!stored_line(l.RECORDNO, s)) continue;
            if (auto f = remove_current(FileId::DESCRIPTION)) return f;
        }
        if (auto f = take_off_ledger(stored, kept_as_credit, keep_payments)) return f;
        TotalsChange change;
        if (posted(stored)) add_share(change, stored, -1);
        if (auto f = apply_totals(change)) return f;
        if (!stored_document(invoice_no, stored)) return std::nullopt;
        return remove_current(FileId::INVOICE);
    });
}

}  // namespace postings::sales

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
#include "postings/sales_effects.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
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

// Reads the stored document; false when there is none.
bool stored_document(int32_t no, InvoiceRecord& out) {
    INV = InvoiceRecord{};
    INV.InvoiceNo = no;
    if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return false;
    out = INV;
    return true;
}


bool stored_line(int32_t record_no, DescriptionRecord& out) {
    if (record_no == 0) return false;
    DEC = DescriptionRecord{};
    DEC.RECORDNO = record_no;
    if (access(FileId::DESCRIPTION)->TryFetch(DEC_RecordNo_Key) != Level::Benign) return false;
    out = DEC;
    return true;
}

// Rewrites a line's back-order fields as stored.
Failure write_line(const DescriptionRecord& l) {
    DescriptionRecord stored;
    if (!stored_line(l.RECORDNO, stored)) return std::nullopt;
    if (stored == l) return std::nullopt;
    DEC = l;
    return update(FileId::DESCRIPTION);
}


Failure return_delivery(const DescriptionRecord& l, const SetUpRecord& set, bool owed_again);
Failure refuse_delivered(const DescriptionRecord& l);


using Numbers = std::set<std::string>;

// A payment received on the invoice (not its charge, a credit it took, an initial balance or a
// credit memo's row).
bool payment_row(const FinanceRecord& r) {
    return r.CreditMemoNo == 0 && !r.CheckInvoice && !r.InitialBalance && !domain::is_credit_row(r) &&
           !domain::is_finance_charge(r);
}

// The document as stored with its lines; the lines of a number not on file hold stock as `quote`
// says. Document 0 is no document: it has no lines of its own.
DocumentState stored_state(int32_t no, bool quote) {
    DocumentState s;
    s.quote_if_none = quote;
    if (no == 0) return s;
    InvoiceRecord d{};
    if (stored_document(no, d)) s.doc = d;
    s.lines = document_lines(no);
    return s;
}

std::string upper(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }

// The lines of `after` get their back-order fields: a line that holds no stock owes nothing; a
// line that newly holds it (`fresh`, a new line, or one that held none before) owes what the stock
// left for it does not cover, the stock left being what is on hand with the document's effects
// before taken back, less what its other lines hold; the others keep theirs. A line whose back
// order moved is priced again by `pricing`.
void assign_back_orders(const DocumentState& before, DocumentState& after, int32_t fresh, const SetUpRecord& set,
                        Pricing* pricing) {
    std::set<int32_t> held_before;
    if (holds(before))
        for (const auto& l : before.lines) held_before.insert(l.RECORDNO);
    auto is_fresh = [&](const DescriptionRecord& l) {
        return l.RECORDNO == 0 || l.RECORDNO == fresh || !held_before.count(l.RECORDNO);
    };
    const bool now = holds(after);
    const Effects taken = effects_of(before, set);
    std::map<std::string, std::optional<double>> left;  // none: the item's stock is not counted
    for (auto& l : after.lines) {
        if (l.BACKORDERLINE != 0) continue;
        if (now && !is_fresh(l)) continue;
        const double priced_with = l.AMOUNTBACKORDERED;
        l.BACKORDER = 0;
        l.AMOUNTBACKORDERED = 0;
        if (now && sells_stock(l, set)) {
            const std::string key = upper(l.StockNo);
            auto it = left.find(key);
            if (it == left.end()) {
                std::optional<double> units;
                STO = StockRecord{};
                STO.StockNo = rt::CLIP(l.StockNo);
                if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) == Level::Benign && tracked(STO, set) &&
                    !l.AUCTIONITEM) {
                    auto t = taken.items.find(key);
                    double v = STO.AmountInStock + (t == taken.items.end() ? 0 : t->second.sold);
                    for (const auto& o : after.lines)
                        if (o.BACKORDERLINE == 0 && sells_stock(o, set) && upper(o.StockNo) == key && !is_fresh(o))
                            v -= o.QUANTITY;
                    units = v;
                }
                it = left.emplace(key, units).first;
            }
            if (it->second) {
                const double on_hand = *it->second;
                *it->second -= l.QUANTITY;
                const double short_by =
                    std::clamp(l.QUANTITY - std::max(on_hand, 0.0), 0.0, std::max(l.QUANTITY, 0.0));
                if (short_by > 0) {
                    l.BACKORDER = 1;
                    l.AMOUNTBACKORDERED = short_by;
                }
            }
        }
        if (pricing) pricing->follow(l, priced_with);
    }
}

// Posts the change from `before` (the document as stored) to `after` (as the operation leaves it):
// a line that stops holding stock while a delivery of its charged units stands is refused, a
// payment on what would become a quote is refused, the folder judges the effects after, and only
// then are the deliveries no longer held handed back, the difference of the effects written and
// the lines whose fields changed rewritten. With `goods_back` false the document's stock and serial
// numbers stay as they are (the goods are gone). The line `caller_writes` is the caller's to write.
Failure post_change(const DocumentState& before, const DocumentState& after, const SetUpRecord& set,
                   bool goods_back = true, bool* over_limit = nullptr, int32_t caller_writes = 0) {
    const int32_t no = before.doc ? before.doc->InvoiceNo : after.doc ? after.doc->InvoiceNo : 0;
    std::set<int32_t> held_after;
    if (holds(after))
        for (const auto& l : after.lines) held_after.insert(l.RECORDNO);
    if (holds(before))
        for (const auto& l : before.lines)
            if (!held_after.count(l.RECORDNO))
                if (auto f = refuse_delivered(l)) return f;
    if (no != 0 && after.doc && after.doc->Quotes && !(before.doc && before.doc->Quotes)) {
        Money paid;
        bool any = false;
        for (const auto& r : ledger_rows(no).rows)
            if (payment_row(r)) any = true, paid += Money::of(r.AmountPaid);
        if (any)
            return abc::refusal("Invoice " + std::to_string(no) + " has payments of " + rt::CLIP(rt::FORMAT(paid.amount(), "@n-15.2")) +
                                " recorded against it, and a quote holds no payment: it cannot become a quote.");
    }
    const Effects was = effects_of(before, set);
    Effects now = effects_of(after, set);
    if (!goods_back) {
        now.items = was.items;
        now.serials = was.serials;
    }
    if (auto f = refuse_effects(was, now, after, set)) return f;
    if (holds(before))
        for (const auto& l : before.lines)
            if (l.BACKORDERLINE != 0 && !held_after.count(l.RECORDNO))
                if (auto f = return_delivery(l, set, goods_back)) return f;
    const std::string customer = after.doc && posted_invoice(*after.doc) ? rt::CLIP(after.doc->CustomerNo) : "";
    if (auto f = post_effects(no, was, now, set, customer, over_limit)) return f;
    for (const auto& l : after.lines)
        if (l.RECORDNO != 0 && l.RECORDNO != caller_writes)
            if (auto f = write_line(l)) return f;
    return std::nullopt;
}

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
Failure refuse_delivered(const DescriptionRecord& l) {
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
Failure return_delivery(const DescriptionRecord& l, const SetUpRecord& set, bool owed_again) {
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

Failure move_back_order(const std::string& stock_no, double change) {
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

// The links of a back-order delivery are the posting's: a stored line keeps its own, a new line
// (a copy) has none and charges its own quantity. A delivery's units and item stay as delivered;
// the line that charged them keeps its item and document while they stand.
Failure keep_links(bool had, const DescriptionRecord& before, DescriptionRecord* after, Pricing* pricing) {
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


Failure move(int32_t record_no, DescriptionRecord* after, bool quote, const SetUpRecord& set, Pricing* pricing) {
    DescriptionRecord before{};
    bool had = stored_line(record_no, before);
    if (auto f = keep_links(had, before, after, pricing)) return f;
    if (had && after && before.BACKORDERLINE != 0) {
        // A delivery changed in its words only: its units stay delivered, charged where they were.
        after->BACKORDER = before.BACKORDER;
        after->AMOUNTBACKORDERED = before.AMOUNTBACKORDERED;
        return std::nullopt;
    }
    // The document the line leaves and the one it joins (mostly one), each posted as a whole.
    std::vector<int32_t> docs;
    if (had) docs.push_back(before.InvoiceNo);
    if (after && (!had || after->InvoiceNo != before.InvoiceNo)) docs.push_back(after->InvoiceNo);
    for (int32_t no : docs) {
        DocumentState was = stored_state(no, quote);
        if (no == 0 && had && before.InvoiceNo == 0) was.lines = {before};
        DocumentState now = was;
        // A number only reserved takes the status its form shows; a posted one keeps its own
        // until it is saved again.
        if (now.doc && !posted(*now.doc)) now.doc->Quotes = quote;
        const bool here = after && after->InvoiceNo == no;
        // A posted document's lines are its customer's.
        if (here && now.doc && posted(*now.doc) && rt::CLIP(after->CustomerNo) != rt::CLIP(now.doc->CustomerNo))
            after->CustomerNo = rt::CLIP(now.doc->CustomerNo);
        // The line as stored (a new one's number may be reserved on file by its form already).
        const int32_t key = had ? record_no : after ? after->RECORDNO : 0;
        auto it = std::find_if(now.lines.begin(), now.lines.end(),
                               [&](const DescriptionRecord& l) { return key != 0 && l.RECORDNO == key; });
        size_t at = now.lines.size();
        if (it != now.lines.end()) {
            at = size_t(it - now.lines.begin());
            if (here) *it = *after;
            else now.lines.erase(it);
        } else if (here) {
            now.lines.push_back(*after);
        }
        assign_back_orders(was, now, key, set, here ? pricing : nullptr);
        if (auto f = post_change(was, now, set, true, nullptr, key)) return f;
        if (here) *after = now.lines.at(at);
        if (was.doc && now.doc && (was.doc->Quotes != 0) != (now.doc->Quotes != 0)) {
            InvoiceRecord stored{};
            if (!stored_document(no, stored)) return failure_of(FileId::INVOICE);
            INV.Quotes = now.doc->Quotes;
            if (auto f = update(FileId::INVOICE)) return f;
        }
    }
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

Failure move_line(int32_t record_no, DescriptionRecord* after, bool quote, const InvoiceRecord* priced_on) {
    // The caller's line and document may be this thread's buffers: the line is given back after
    // the buffers are.
    DescriptionRecord line = after ? *after : DescriptionRecord{};
    const std::optional<InvoiceRecord> doc = priced_on ? std::optional<InvoiceRecord>(*priced_on) : std::nullopt;
    Failure f;
    {
        auto keep = kept_buffers();
        SalesPosting posting;
        const SetUpRecord set = posting.setup();
        // The caller writes its line over the record it last read: that stays the one last read.
        auto* lines = access(FileId::DESCRIPTION);
        int last_read = lines->SaveFile();
        f = posting.run([&]() -> Failure {
            Pricing pricing = pricing_for(after ? line.InvoiceNo : 0, doc, set);
            return move(record_no, after ? &line : nullptr, quote, set, &pricing);
        });
        lines->RestoreFile(last_read);
    }
    if (!f && after) *after = line;
    return f;
}

Failure store_line(DescriptionRecord& line, bool quote, const InvoiceRecord* priced_on, bool* repriced) {
    DescriptionRecord result = line;
    const std::optional<InvoiceRecord> doc = priced_on ? std::optional<InvoiceRecord>(*priced_on) : std::nullopt;
    Pricing pricing;
    Failure f;
    {
        auto keep = kept_buffers();
        SalesPosting posting;
        const SetUpRecord set = posting.setup();
        DescriptionRecord stored{};
        const bool exists = stored_line(line.RECORDNO, stored);
        f = posting.run([&]() -> Failure {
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

Failure delete_line(int32_t record_no, bool quote) {
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Failure {
        if (auto f = move(record_no, nullptr, quote, set, nullptr)) return f;
        DescriptionRecord stored;
        if (!stored_line(record_no, stored)) return std::nullopt;
        return remove_current(FileId::DESCRIPTION);
    });
}


SaveResult save_document(InvoiceRecord& doc, bool total_lines, const InvoiceRecord* as_read) {
    SaveResult result;
    InvoiceRecord out = doc;
    const std::optional<InvoiceRecord> read = as_read ? std::optional<InvoiceRecord>(*as_read) : std::nullopt;
    {
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    result.failure = posting.run([&]() -> Failure {
        const DocumentState was = stored_state(out.InvoiceNo, out.Quotes != 0);
        const bool exists = was.doc.has_value();
        if (auto f = unchanged_since(FileId::INVOICE, exists ? &*was.doc : nullptr, read ? &*read : nullptr,
                                     (out.Quotes ? "Quote " : "Invoice ") + std::to_string(out.InvoiceNo)))
            return f;
        const InvoiceRecord stored = exists ? *was.doc : InvoiceRecord{};
        const bool was_posted = exists && posted(stored);
        LedgerRows rows = ledger_rows(out.InvoiceNo);

        // The document as it will stand: its lines are its customer's and hold stock as it now
        // does, priced by their back orders; then it totals its lines (the line count is the
        // caller's).
        DocumentState now = was;
        now.doc = out;
        for (auto& l : now.lines)
            if (rt::CLIP(l.CustomerNo) != rt::CLIP(out.CustomerNo)) l.CustomerNo = rt::CLIP(out.CustomerNo);
        Pricing pricing = out.VoidInvoice ? Pricing{} : Pricing::on(out, set);
        assign_back_orders(was, now, 0, set, &pricing);
        if (total_lines || pricing.repriced) {
            const int32_t items = out.TOTALITEMS;
            domain::compute_totals(out, domain::sum_lines(now.lines),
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

        now.doc = out;
        if (auto f = post_change(was, now, set, true, &result.over_credit_limit)) return f;

        // The document itself.
        InvoiceRecord current{};
        if (exists) {
            if (!stored_document(out.InvoiceNo, current)) return failure_of(FileId::INVOICE);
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

// The invoice's ledger rows other than its own charge and credit (those follow its effects) go,
// rows of credit memos staying. A payment received stays on the books: its row moves off the
// invoice onto the customer's account, where it is the customer's credit, adding to the balance
// what it added before; the payment of a number only reserved (a new form given up) goes with it.
// `kept` gets the payments so kept.
Failure take_payments_off(const InvoiceRecord& stored, double* kept, bool keep_payments = true) {
    std::map<std::string, double> balances;
    domain::Cents kept_cents = 0;
    const LedgerRows rows = ledger_rows(stored.InvoiceNo);
    for (const auto& r : rows.rows) {
        if (r.CreditMemoNo != 0 || &r == rows.charge() || &r == rows.credit()) continue;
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
    if (kept) *kept = domain::from_cents(kept_cents);
    return apply_balances(balances, {}, nullptr);
}

}  // namespace

Failure mark_charge_row(int32_t invoice_no, const std::string& kind) {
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



Failure void_document(int32_t invoice_no, int32_t date, const std::string& salesman, double* kept_as_credit) {
    if (kept_as_credit) *kept_as_credit = 0;
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Failure {
        const DocumentState was = stored_state(invoice_no, false);
        if (!was.doc || !posted_invoice(*was.doc)) return std::nullopt;
        const InvoiceRecord stored = *was.doc;
        InvoiceRecord voided = stored;
        voided.VoidInvoice = 1;
        voided.VOIDDATE = date;
        voided.VOIDSALESMAN = rt::CLIP(salesman);
        DocumentState now = was;
        now.doc = voided;
        assign_back_orders(was, now, 0, set, nullptr);
        double kept = 0;
        if (auto f = take_payments_off(stored, &kept)) return f;
        // What it still holds as paid is what credit memos paid of it; its payments went to the
        // account. It owes by the one rule, its total less that.
        domain::set_paid(voided, Money::of(stored.AmountPaid) - Money::of(kept) - Money::of(credit_used(stored)));
        if (kept_as_credit) *kept_as_credit = kept;
        now.doc = voided;
        if (auto f = post_change(was, now, set)) return f;
        InvoiceRecord current{};
        if (!stored_document(invoice_no, current)) return failure_of(FileId::INVOICE);
        INV = voided;
        return update(FileId::INVOICE);
    });
}

namespace {
MemoTakeBack memo_take_back = nullptr;
}  // namespace

void set_memo_take_back(MemoTakeBack take_back) { memo_take_back = take_back; }

Failure take_back_memos(int32_t invoice_no, bool goods_back, double* refunded) {
    if (refunded) *refunded = 0;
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
        if (auto f = memo_take_back(no, goods_back, refunded)) return f;
    return std::nullopt;
}


Failure delete_document(int32_t invoice_no, bool return_stock, double* kept_as_credit, bool keep_payments) {
    if (kept_as_credit) *kept_as_credit = 0;
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Failure {
        const DocumentState was = stored_state(invoice_no, false);
        if (!was.doc) return std::nullopt;
        DocumentState gone;
        gone.quote_if_none = true;  // nothing left to hold stock
        if (auto f = post_change(was, gone, set, return_stock)) return f;
        for (const auto& l : was.lines) {
            DescriptionRecord s;
            if (!stored_line(l.RECORDNO, s)) continue;
            if (auto f = remove_current(FileId::DESCRIPTION)) return f;
        }
        if (auto f = take_payments_off(*was.doc, kept_as_credit, keep_payments)) return f;
        InvoiceRecord current{};
        if (!stored_document(invoice_no, current)) return std::nullopt;
        return remove_current(FileId::INVOICE);
    });
}

}  // namespace postings::sales

#include "postings/credits.h"
#include "postings/coverage.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/dictionary/serials.h"
#include "data/dictionary/totals.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/ledger.h"
#include "domain/totals.h"
#include "data/managers/writes.h"
#include "postings/inventory.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace postings::credits {

using abc::Level;
using domain::Money;
using data::FileId;
using rt::blank;
namespace fs = rt::file;

namespace {

// The buffers a posting works in, given back to the caller as they were.
auto kept_buffers() { return abc::KeptBuffers{CRE, CRS, INV, DEC, STO, SEN, FIN, CUS, TOT, SET}; }

// The sales posting's files and the memos'.
std::vector<FileId> written() {
    std::vector<FileId> out = sales::written_files();
    out.push_back(FileId::CREDIT);
    out.push_back(FileId::CRSCRIPTION);
    return out;
}

// One memo posting: its files open, the setup read once, `body(setup)` in one transaction.
template <class F>
Failure in_transaction(F body) {
    Posting posting(written(), FileId::CREDIT);
    return posting.run_with_setup(body);
}

bool stored_memo(int32_t no, CreditRecord& out) {
    if (no == 0) return false;
    CRE = CreditRecord{};
    CRE.CreditMemoNo = no;
    if (access(FileId::CREDIT)->TryFetch(CRE_CreditMemoNo_Key) != Level::Benign) return false;
    out = CRE;
    return true;
}

bool stored_line(int32_t record_no, CrscriptionRecord& out) {
    if (record_no == 0) return false;
    CRS = CrscriptionRecord{};
    CRS.RECORDNO = record_no;
    if (access(FileId::CRSCRIPTION)->TryFetch(CRS_RecordNo_Key) != Level::Benign) return false;
    out = CRS;
    return true;
}

std::vector<std::string> line_serials(const CrscriptionRecord& l) { return data::serials::held(l); }

// Where a serial number freed by a memo was sold: its invoice, on the invoice's date. The
// invoice is read only when a number is sold again, and then once per posting.
class Sale {
public:
    explicit Sale(const CreditRecord& memo)
        : invoice(memo.INVOICENO), memo(memo.CreditMemoNo), date_(memo.Date), known_(memo.INVOICENO == 0) {}
    Sale(int32_t invoice_no, int32_t invoice_date) : invoice(invoice_no), date_(invoice_date), known_(true) {}
    // The invoice's date read when it is wanted.
    static Sale of_invoice(int32_t invoice_no) {
        Sale s(invoice_no, 0);
        s.known_ = false;
        return s;
    }
    int32_t date() const {
        if (!known_) {
            known_ = true;
            INV = InvoiceRecord{};
            INV.InvoiceNo = invoice;
            if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign) date_ = INV.Date;
        }
        return date_;
    }
    const int32_t invoice;
    int32_t memo = 0;

private:
    mutable int32_t date_;
    mutable bool known_;
};

// A memo's posting taken back because its invoice is voided or deleted: a number it returned
// and another invoice sold since stays there, as its invoice no longer holds it either.
thread_local bool invoice_going = false;

// The live invoices (neither a quote nor void) whose lines hold the serial number.
std::vector<int32_t> live_holders(const std::string& stock, const std::string& serial) {
    std::set<int32_t> invoices;
    const DescriptionRecord kept_line = DEC;
    for (const auto& l : rows_of(
             FileId::DESCRIPTION, DEC, DEC_StockNoDate_Key, [&] { DEC.StockNo = stock; },
             [&] { return rt::equal_nocase(rt::CLIP(DEC.StockNo), stock); })) {
        const auto held = data::serials::held(l);
        if (std::any_of(held.begin(), held.end(), [&](const std::string& n) { return rt::equal_nocase(n, serial); }))
            invoices.insert(l.InvoiceNo);
    }
    DEC = kept_line;
    std::vector<int32_t> out;
    const InvoiceRecord kept = INV;
    for (int32_t no : invoices) {
        INV = InvoiceRecord{};
        INV.InvoiceNo = no;
        if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign && !INV.Quotes && !INV.VoidInvoice)
            out.push_back(no);
    }
    INV = kept;
    return out;
}

std::string serial_words(const std::string& stock, const std::string& serial) {
    return "Serial number " + serial + " of Stock # " + rt::CLIP(stock);
}

// The serial numbers of `l` not in `keep` become available (free), or are given back to the
// invoice whose line holds them: the memo's invoice, or for a memo of no invoice the live invoice
// that holds the number. A number sold again since to another invoice cannot be given back (it
// would be sold twice): the memo's posting is refused.
Failure mark_serials(const CrscriptionRecord& l, bool free, const Sale& sale, const std::set<std::string>& keep = {}) {
    int32_t moved = 0;
    for (const auto& no : line_serials(l)) {
        if (keep.count(no)) continue;
        SEN = SerialNoRecord{};
        SEN.STOCKNO = rt::CLIP(l.STOCKNO);
        SEN.SERIALNO = no;
        if (access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) != Level::Benign) continue;
        if (free) {
            if (SEN.COUNTER == 1 && SEN.DATESOLD == 0 && SEN.INVOICENO == 0) continue;
            // A memo of an invoice brings back only what that invoice sold.
            if (sale.invoice != 0 && SEN.INVOICENO != sale.invoice) continue;
            SEN.COUNTER = 1;
            SEN.DATESOLD = 0;
            SEN.INVOICENO = 0;
        } else {
            const SerialNoRecord number = SEN;
            const std::vector<int32_t> holders = live_holders(rt::CLIP(l.STOCKNO), no);
            int32_t holder = 0;
            if (sale.invoice != 0) {
                if (std::find(holders.begin(), holders.end(), sale.invoice) != holders.end()) holder = sale.invoice;
            } else if (!holders.empty()) {
                holder = holders.front();
            }
            SEN = number;
            if (holder == 0) continue;  // no invoice holds it: it stays as it is
            if (SEN.COUNTER != 1) {
                if (SEN.INVOICENO == holder || invoice_going) continue;
                return abc::refusal(serial_words(l.STOCKNO, no) + " was sold again on invoice " +
                                    std::to_string(SEN.INVOICENO) + " since credit memo " + std::to_string(sale.memo) +
                                    " returned it from invoice " + std::to_string(holder) +
                                    ": its return cannot be taken back.");
            }
            const int32_t date = holder == sale.invoice ? sale.date() : Sale::of_invoice(holder).date();
            SEN = number;
            SEN.COUNTER = 0;
            SEN.DATESOLD = date;
            SEN.INVOICENO = holder;
        }
        if (auto f = update(FileId::SERIALNO)) return f;
        ++moved;
    }
    return inventory::move_serial_counts(l.STOCKNO, 0, free ? moved : -moved);
}

// The line's goods change stock by `delta` (positive: returned). A return of an auction item
// that has left stock makes it again; an auction item with nothing left on hand goes.
// `lower_backorder`: a return also lowers the back-ordered amount (floored at 0), by `*lowered`.
// `raise`: what a taking back owes again of what an earlier return lowered.
Failure move_stock(const CrscriptionRecord& l, double delta, bool lower_backorder, const SetUpRecord& set,
                  double raise = 0, double* lowered = nullptr) {
    if ((delta == 0 && raise == 0) || blank(l.STOCKNO) || set.DONOTTRACKSTOCK) return std::nullopt;
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(l.STOCKNO);
    if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) != Level::Benign) {
        if (!(l.AUCTIONITEM && delta > 0)) return std::nullopt;
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(l.STOCKNO);
        STO.Description = l.DESCRIPTION;
        STO.Catagory = l.CATAGORY;
        STO.DateAdded = l.DATE;
        STO.PackageSize = l.PACKAGESIZE;
        STO.AmountInStock = delta;
        STO.Cost = l.COST;
        STO.Retail = l.PRICE;
        STO.Taxable = l.TAXABLE;
        STO.GST = l.GSTTAXABLE;
        STO.AuctionItem = l.AUCTIONITEM;
        STO.Comments = l.COMMENTS;
        return insert(FileId::STOCK);
    }
    if (STO.DoNotTrackStock) return std::nullopt;
    STO.AmountInStock += delta;
    if (delta > 0 && lower_backorder && STO.AmountBackOrdered != 0) {
        const double was = STO.AmountBackOrdered;
        STO.AmountBackOrdered = std::max(0.0, was - delta);
        if (lowered) *lowered = was - STO.AmountBackOrdered;
    }
    STO.AmountBackOrdered += raise;
    if (delta < 0 && l.AUCTIONITEM && STO.AmountInStock <= 0) return remove_current(FileId::STOCK);
    return update(FileId::STOCK);
}

// Whether a stored line's goods are back in stock (its memo not void).
bool holds_goods(const CrscriptionRecord& l, bool memo_void) { return l.ADDITEMTOSTOCK && !memo_void && !blank(l.STOCKNO); }

bool same_item(const CrscriptionRecord& a, const CrscriptionRecord& b) {
    return rt::equal_nocase(rt::CLIP(a.STOCKNO), rt::CLIP(b.STOCKNO));
}

std::set<std::string> serial_set(const CrscriptionRecord& l) {
    auto v = line_serials(l);
    return {v.begin(), v.end()};
}

// The stock of line `before` (held or not) becomes that of `after` (nullptr: none), which
// notes what its return took off the back-ordered amount (`before` may be `after`).
Failure restock(const CrscriptionRecord* before, bool before_holds, CrscriptionRecord* after, bool after_holds,
               bool lower_backorder, const SetUpRecord& set, const Sale& sale) {
    const double settled = before_holds ? before->BACKORDERLOWERED : 0;
    if (before_holds && after_holds && same_item(*before, *after)) {
        // A smaller return owes again what it no longer covers.
        const double kept = settled > after->QUANTITY ? std::max(0.0, double(after->QUANTITY)) : settled;
        double lowered = 0;
        if (auto f = move_stock(*after, after->QUANTITY - before->QUANTITY, lower_backorder, set, settled - kept,
                                &lowered))
            return f;
        // Only the numbers that changed move: one the line returned before may be sold since.
        if (auto f = mark_serials(*before, false, sale, serial_set(*after))) return f;
        after->BACKORDERLOWERED = kept + lowered;
        return mark_serials(*after, true, sale, serial_set(*before));
    }
    if (before_holds) {
        if (auto f = move_stock(*before, -before->QUANTITY, false, set, settled)) return f;
        if (auto f = mark_serials(*before, false, sale)) return f;
    }
    if (after) after->BACKORDERLOWERED = 0;
    if (after_holds) {
        double lowered = 0;
        if (auto f = move_stock(*after, after->QUANTITY, lower_backorder, set, 0, &lowered)) return f;
        after->BACKORDERLOWERED = lowered;
        if (auto f = mark_serials(*after, true, sale)) return f;
    }
    return std::nullopt;
}

Failure insert_line(CrscriptionRecord& l) {
    CRS = l;
    CRS.RECORDNO = 0;
    CRS.ItemNo = 0;
    if (auto f = insert(FileId::CRSCRIPTION)) return f;
    l = CRS;
    return std::nullopt;
}

// Adds lines to one memo within a transaction: the file numbers the first (a search for the
// highest record and item numbers), the rest follow it, as the transaction's write lock keeps
// every other writer out. A clash all the same falls back to the file's numbering.
class LineAdder {
public:
    Failure add(CrscriptionRecord& l) {
        if (next_record_ != 0) {
            CRS = l;
            CRS.RECORDNO = next_record_;
            CRS.ItemNo = next_item_;
            fs::ADD(access(FileId::CRSCRIPTION)->file());
            if (!rt::ERRORCODE()) {
                l = CRS;
                ++next_record_;
                ++next_item_;
                return std::nullopt;
            }
            if (rt::ERRORCODE() != rt::err::DuplicateKey) return failure_of(FileId::CRSCRIPTION);
        }
        if (auto f = insert_line(l)) return f;
        next_record_ = l.RECORDNO + 1;
        next_item_ = l.ItemNo + 1;
        return std::nullopt;
    }

private:
    int32_t next_record_ = 0, next_item_ = 0;
};

// The stock of the stored line `before` (nullptr: a new line) becomes that of `after`.
Failure move(const CrscriptionRecord* before, CrscriptionRecord* after, const SetUpRecord& set) {
    const int32_t memo_no = after ? after->CreditMemoNo : before ? before->CreditMemoNo : 0;
    CreditRecord memo{};
    stored_memo(memo_no, memo);
    const bool is_void = memo.VoidCreditMemo != 0;
    const bool before_holds = before && holds_goods(*before, is_void);
    const bool after_holds = after && holds_goods(*after, is_void);
    if (!before_holds && !after_holds) {
        if (after) after->BACKORDERLOWERED = 0;
        return std::nullopt;
    }
    // Goods go back to stock once: a line already returned moves only by its difference.
    return restock(before, before_holds, after, after_holds, !before_holds, set, Sale(memo));
}

// ---- the memo ----

bool posted(const CreditRecord& m) { return m.Date != 0 && !m.VoidCreditMemo; }
bool to_account(const CreditRecord& m) { return !domain::is_cash(m.DISPLAYPAYMENTTERMS); }

FinanceRecord ledger_row(const CreditRecord& m, const std::string& salesman) {
    FinanceRecord r{};
    r.Date = m.Date;
    r.MONTH = rt::MONTH(m.Date);
    r.Year = rt::YEAR(m.Date);
    r.CreditMemoNo = m.CreditMemoNo;
    r.InvoiceNo = m.INVOICENO;
    r.CustomerNo = rt::CLIP(m.CustomerNo);
    r.Salesman = rt::CLIP(salesman).substr(0, 15);
    r.DisplayPaymentTerms = to_account(m) ? "" : kCash;
    r.AmountPaid = m.TotalDue;
    r.AmountDue = to_account(m) ? -m.TotalDue : 0;
    return r;
}

std::vector<FinanceRecord> memo_rows(int32_t memo_no) {
    std::vector<FinanceRecord> out;
    FIN = FinanceRecord{};
    FIN.CreditMemoNo = memo_no;
    fs::SET(FIN_CreditMemoNo_Key, FIN_CreditMemoNo_Key);
    while (access(FileId::FINANCE)->TryNext() == Level::Benign && FIN.CreditMemoNo == memo_no) out.push_back(FIN);
    return out;
}

bool fetch_row(int32_t record_no) {
    FIN = FinanceRecord{};
    FIN.RECORDNO = record_no;
    return access(FileId::FINANCE)->TryFetch(FIN_RecordNo_Key) == Level::Benign;
}

// The memo's ledger rows become `wanted` (nullptr: none).
Failure put_ledger(int32_t memo_no, const FinanceRecord* wanted) {
    auto rows = memo_rows(memo_no);
    size_t keep = 0;
    if (wanted && !rows.empty()) {
        FinanceRecord w = *wanted;
        w.RECORDNO = rows[0].RECORDNO;
        if (blank(w.Salesman)) w.Salesman = rows[0].Salesman;
        keep = 1;
        if (!(w == rows[0])) {
            if (!fetch_row(w.RECORDNO)) return failure_of(FileId::FINANCE);
            FIN = w;
            if (auto f = update(FileId::FINANCE)) return f;
        }
    } else if (wanted) {
        FIN = *wanted;
        FIN.RECORDNO = 0;
        if (auto f = insert(FileId::FINANCE)) return f;
    }
    for (size_t i = keep; i < rows.size(); ++i) {
        if (!fetch_row(rows[i].RECORDNO)) continue;
        if (auto f = remove_current(FileId::FINANCE)) return f;
    }
    return std::nullopt;
}

// The credit to account the memo puts on its invoice (before any cap).
double invoice_credit(const CreditRecord& m, int32_t invoice_no) {
    return posted(m) && to_account(m) && m.INVOICENO == invoice_no && invoice_no != 0 ? m.TotalDue : 0;
}

// The credit memos of the invoice pay what it owes besides its own payments, at most their
// sum: the memo's share changes from `before` to `after`.
Failure settle_invoice(int32_t invoice_no, int32_t memo_no, double before, double after) {
    if (invoice_no == 0 || before == after) return std::nullopt;
    domain::InvoicePaid rows;
    FIN = FinanceRecord{};
    FIN.InvoiceNo = invoice_no;
    fs::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
    while (access(FileId::FINANCE)->TryNext() == Level::Benign && FIN.InvoiceNo == invoice_no)
        if (FIN.CreditMemoNo != memo_no || memo_no == 0) rows.add(FIN);
    const Money others = rows.memo_credit(), paid = rows.payments();
    INV = InvoiceRecord{};
    INV.InvoiceNo = invoice_no;
    if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return std::nullopt;
    // A quote or a void invoice owes nothing to pay.
    if (INV.Quotes || INV.VoidInvoice) return std::nullopt;
    const Money none, stored_paid = Money::of(INV.AmountPaid);
    const Money open = std::max(none, domain::owed(INV.TOTALDUE, paid));
    const Money applied = std::clamp(stored_paid - paid, none, std::max(none, others + Money::of(before)));
    const Money target = std::clamp(others + Money::of(after), none, open);
    Money change = target - applied;
    // Never beyond what the invoice owes, whatever its amounts say.
    if (change > none) change = std::min(change, std::max(none, Money::of(INV.AmountOwed)));
    if (change.zero()) return std::nullopt;
    domain::set_paid(INV, stored_paid + change);
    return update(FileId::INVOICE);
}

Failure customer_balance(const std::string& no, double change) {
    if (no.empty() || change == 0) return std::nullopt;
    CUS = CustomerRecord{};
    CUS.CustomerNo = no;
    if (access(FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return std::nullopt;
    domain::move_balance(CUS, domain::to_cents(change));
    CUS.FinancePresent = 1;
    return update(FileId::CUSTOMER);
}

double account_credit(const CreditRecord& m) { return posted(m) && to_account(m) ? m.TotalDue : 0; }

using TotalsChange = std::map<int, TotalInvRecord>;

void add_share(TotalsChange& c, const CreditRecord& m, double sign) {
    if (!posted(m)) return;
    const TotalInvRecord amounts = domain::memo_amounts(m);
    for (const domain::Counted& n : domain::memo_records(m))
        if (n.priced) domain::add_amounts(c[n.record], amounts, sign);
}

// `counted` is the change in the number of memos saved (a reserved number is not one yet).
Failure apply_totals(const TotalsChange& c, int32_t counted) {
    for (int n : {totals::CreditMemos, totals::CreditMemosWithCustomerNo, totals::CreditMemosWithLastName,
                  totals::CreditMemosWithCompany, totals::CreditMemosWithSalesman}) {
        if (counted == 0 && !c.count(n)) continue;
        TOT = TotalInvRecord{};
        TOT.RECORDNO = uint8_t(n);
        if (access(FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key) != Level::Benign) continue;
        const TotalInvRecord before = TOT;
        if (auto it = c.find(n); it != c.end()) domain::add_amounts(TOT, it->second);
        TOT.TOTALITEMS += counted;
        if (TOT == before) continue;
        if (auto f = update(FileId::TOTALINV)) return f;
    }
    return std::nullopt;
}

// Everything but stock and lines moves from what `stored` posted to what `wanted` posts.
Failure repost(const CreditRecord& stored, const CreditRecord& wanted, const std::string& operator_name) {
    const int32_t no = wanted.CreditMemoNo ? wanted.CreditMemoNo : stored.CreditMemoNo;
    FinanceRecord row = ledger_row(wanted, operator_name);
    if (auto f = put_ledger(no, posted(wanted) ? &row : nullptr)) return f;
    std::set<int32_t> invoices{stored.INVOICENO, wanted.INVOICENO};
    for (int32_t inv : invoices)
        if (auto f = settle_invoice(inv, no, invoice_credit(stored, inv), invoice_credit(wanted, inv))) return f;
    const std::string was = rt::CLIP(stored.CustomerNo), now = rt::CLIP(wanted.CustomerNo);
    if (was == now) {
        if (auto f = customer_balance(now, account_credit(stored) - account_credit(wanted))) return f;
    } else {
        if (auto f = customer_balance(was, account_credit(stored))) return f;
        if (auto f = customer_balance(now, -account_credit(wanted))) return f;
    }
    return std::nullopt;
}

bool saved(const CreditRecord* m) { return m && m->Date != 0; }

Failure totals_of(const CreditRecord* stored, const CreditRecord* wanted) {
    TotalsChange change;
    if (stored) add_share(change, *stored, -1);
    if (wanted) add_share(change, *wanted, +1);
    return apply_totals(change, int32_t(saved(wanted)) - int32_t(saved(stored)));
}

}  // namespace

CreditFiles::CreditFiles() {
    for (FileId id : {FileId::CREDIT, FileId::CRSCRIPTION}) {
        if (access(id)->Open() != Level::Benign) {
            ok_ = false;
            continue;
        }
        opened_.push_back(access(id));
    }
}

CreditFiles::~CreditFiles() {
    for (auto* f : opened_) f->Close();
}

std::vector<fs::File*> credit_files() { return files_of(written()); }

std::vector<CrscriptionRecord> memo_lines(int32_t memo_no) {
    return read_rows_of(
        FileId::CRSCRIPTION, CRS, CRS_CreditMemoNo_Key, [&] { CRS.CreditMemoNo = memo_no; },
        [&] { return CRS.CreditMemoNo == memo_no; });
}

Failure move_credit_line(int32_t record_no, CrscriptionRecord* after) {
    POSTING_REACHED();
    CrscriptionRecord line = after ? *after : CrscriptionRecord{};
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) {
            CrscriptionRecord before{};
            const bool had = stored_line(record_no, before);
            return move(had ? &before : nullptr, after ? &line : nullptr, set);
        });
    }
    if (!f && after) *after = line;
    return f;
}

Failure store_credit_line(CrscriptionRecord& line) {
    POSTING_REACHED();
    CrscriptionRecord result = line;
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            CrscriptionRecord stored{};
            const bool exists = stored_line(result.RECORDNO, stored);
            if (auto f = move(exists ? &stored : nullptr, &result, set)) return f;
            if (!exists) return insert_line(result);
            // The line is still the file's current record: the stock moves read other files.
            CRS = result;
            return update(FileId::CRSCRIPTION);
        });
    }
    if (!f) line = result;
    return f;
}

Failure delete_credit_line(int32_t record_no, bool take_out) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        CrscriptionRecord stored{};
        if (!stored_line(record_no, stored)) return std::nullopt;
        if (take_out)
            if (auto f = move(&stored, nullptr, set)) return f;
        return remove_current(FileId::CRSCRIPTION);
    });
}

bool creditable_invoice(int32_t invoice_no) {
    if (invoice_no == 0) return false;
    auto keep = kept_buffers();
    auto* f = access(FileId::INVOICE);
    const bool opened = f->Open() == Level::Benign;
    INV = InvoiceRecord{};
    INV.InvoiceNo = invoice_no;
    bool ok = f->TryFetch(INV_InvoiceNo_Key) == Level::Benign && !INV.Quotes && !INV.VoidInvoice && INV.Date != 0;
    if (opened) f->Close();
    return ok;
}

Failure return_invoice_lines(int32_t memo_no, int32_t invoice_no, int32_t date, int* added) {
    POSTING_REACHED();
    if (added) *added = 0;
    if (invoice_no == 0) return std::nullopt;
    auto keep = kept_buffers();
    int count = 0;
    Failure f = in_transaction([&](const SetUpRecord& set) -> Failure {
        // The invoice is read once, for whether it can be credited and for its date.
        INV = InvoiceRecord{};
        INV.InvoiceNo = invoice_no;
        if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign || INV.Quotes || INV.VoidInvoice ||
            INV.Date == 0)
            return std::nullopt;
        const Sale sale(invoice_no, INV.Date);
        const double by_amount = domain::amount_discount(INV, data::tax_system(set.DISPLAYTAXTYPE));
        const InvoiceRecord invoice = INV;
        const CustomerRecord customer = sales::customer_of(invoice);
        std::vector<DescriptionRecord> lines = sales::document_lines(invoice_no);
        // A line whose charged units a back-order invoice delivered charged them too, and that
        // delivery's line charged nothing: each comes back at what its own units were charged.
        for (auto& d : lines) {
            if (d.BACKORDERDELIVERED == 0 && d.BACKORDERLINE == 0) continue;
            d.BACKORDERDELIVERED = 0;
            d.BACKORDERLINE = 0;
            domain::compute_line(d, domain::line_rules(set, invoice, customer));
        }
        CreditRecord memo{};
        // A reserved memo notes its invoice now, so that giving it up sells the serial numbers
        // it freed to that invoice again.
        if (stored_memo(memo_no, memo) && memo.Date == 0 && memo.INVOICENO != invoice_no) {
            CRE.INVOICENO = invoice_no;
            if (auto f = update(FileId::CREDIT)) return f;
        }
        const std::string labor = rt::CLIP(set.LABORCHARGESTRING);
        // The invoice's discount by amount comes back with the lines it was taken from, each
        // with its share, so a memo of some of them credits only theirs.
        const domain::LineSums taken_from = domain::sum_lines(lines);
        LineAdder adder;
        for (const auto& d : lines) {
            CrscriptionRecord l{};
            l.CreditMemoNo = memo_no;
            l.ItemNo = d.ItemNo;
            l.LABORBUTTON = d.LABORBUTTON;
            l.CATAGORY = d.CATAGORY;
            l.PONUMBER = d.PONUMBER;
            l.PACKAGESIZE = d.PACKAGESIZE;
            l.DESCRIPTION = d.DESCRIPTION;
            l.QUANTITY = d.QUANTITY;
            l.COST = d.COST;
            l.AMOUNTCOST = d.AMOUNTCOST;
            l.PRICE = d.PRICE;
            l.DISCOUNTAMOUNT = d.DISCOUNTAMOUNT;
            l.LINEITEMDISCOUNT = d.LINEITEMDISCOUNT;
            l.AMOUNT = d.AMOUNT;
            l.TAX = d.TAX;
            l.GST = d.GST;
            l.COUNTYTAX = d.COUNTYTAX;
            l.CITYTAX = d.CITYTAX;
            l.STOCKNO = d.StockNo;
            l.SERIALNO = d.SERIALNO;
            l.SERIALNOS = d.SERIALNOS;
            l.TAXABLE = d.TAXABLE;
            l.GSTTAXABLE = d.GSTTAXABLE;
            l.AUCTIONITEM = d.AUCTIONITEM;
            l.CUSTOMERNO = d.CustomerNo;
            l.DATE = date;
            if (!d.LABORBUTTON)
                l.SHAREDDISCOUNT = domain::line_share(by_amount, taken_from, domain::line_net(d), d.TAXABLE == 1);
            // Only goods the invoice sold come back: a labor line returns nothing.
            const bool goods =
                !d.LABORBUTTON && !blank(d.StockNo) && !rt::equal_nocase(rt::CLIP(d.StockNo), labor);
            l.ADDITEMTOSTOCK = goods;
            if (set.ALWAYSRESTOCKFEE) {
                l.RESTOCKINGCHECK = 1;
                l.RESTOCKINGFEE = set.RESTOCKINGFEE;
                l.RESTOCKINGAMOUNT = set.USERESTOCKINGPERCENT ? l.AMOUNT * set.RESTOCKINGFEE / 100 : set.RESTOCKINGFEE;
            }
            // Restocked first, so that the line is written with what its return settled.
            if (goods && !memo.VoidCreditMemo)
                if (auto f = restock(nullptr, false, &l, true, d.BACKORDER != 0, set, sale)) return f;
            if (auto f = adder.add(l)) return f;
            ++count;
        }
        return std::nullopt;
    });
    if (!f && added) *added = count;
    return f;
}

Failure copy_memo_lines(int32_t from, int32_t to, int32_t date) {
    POSTING_REACHED();
    const std::vector<CrscriptionRecord> lines = memo_lines(from);
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord&) -> Failure {
        LineAdder adder;
        for (auto l : lines) {
            l.CreditMemoNo = to;
            l.DATE = date;
            l.ADDITEMTOSTOCK = 0;
            l.BACKORDERLOWERED = 0;
            if (auto f = adder.add(l)) return f;
        }
        return std::nullopt;
    });
}

namespace {

// A memo turned to another invoice returns the goods of its lines from that one: a serial number
// it brought back that the new invoice does not hold (another invoice sold it) is refused, as the
// new invoice would be credited for it and the one that sold it would hold it again.
Failure refuse_moved_serials(const CreditRecord& stored, const CreditRecord& out) {
    if (stored.INVOICENO == out.INVOICENO || out.INVOICENO == 0 || stored.VoidCreditMemo || out.VoidCreditMemo)
        return std::nullopt;
    for (const auto& l : memo_lines(out.CreditMemoNo)) {
        if (!holds_goods(l, false)) continue;
        for (const auto& no : line_serials(l)) {
            const auto holders = live_holders(rt::CLIP(l.STOCKNO), no);
            if (std::find(holders.begin(), holders.end(), out.INVOICENO) != holders.end()) continue;
            SEN = SerialNoRecord{};
            SEN.STOCKNO = rt::CLIP(l.STOCKNO);
            SEN.SERIALNO = no;
            if (access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) != Level::Benign || SEN.COUNTER != 1) continue;
            std::string from;
            if (!holders.empty()) from = " from invoice " + std::to_string(holders.front());
            return abc::refusal("Credit memo " + std::to_string(out.CreditMemoNo) + " returned " +
                                serial_words(l.STOCKNO, no) + from + ", which invoice " +
                                std::to_string(out.INVOICENO) +
                                " did not sell: delete that line before crediting invoice " +
                                std::to_string(out.INVOICENO) + ".");
        }
    }
    return std::nullopt;
}

// The body of a save, inside its transaction: `out` becomes the stored memo.
Failure save_memo(CreditRecord& out, const std::string& operator_name, const SetUpRecord& set) {
    CreditRecord stored{};
    const bool exists = stored_memo(out.CreditMemoNo, stored);
    if (exists)
        if (auto f = refuse_moved_serials(stored, out)) return f;
    if (exists && stored.VoidCreditMemo != out.VoidCreditMemo) {
        // Voiding (or its undoing) moves the lines' stock too.
        const Sale sale(out);
        for (auto l : memo_lines(out.CreditMemoNo)) {
            const bool was = holds_goods(l, stored.VoidCreditMemo), is = holds_goods(l, out.VoidCreditMemo);
            if (was == is) continue;
            const double settled = l.BACKORDERLOWERED;
            if (auto f = restock(&l, was, &l, is, false, set, sale)) return f;
            if (l.BACKORDERLOWERED == settled) continue;
            CrscriptionRecord stored_l{};
            if (!stored_line(l.RECORDNO, stored_l)) return failure_of(FileId::CRSCRIPTION);
            CRS = l;
            if (auto f = update(FileId::CRSCRIPTION)) return f;
        }
    }
    if (auto f = repost(exists ? stored : CreditRecord{}, out, operator_name)) return f;
    if (exists) {
        // Still the file's current record: nothing since has read the memo file.
        if (!(out == stored)) {
            CRE = out;
            if (auto f = update(FileId::CREDIT)) return f;
        }
    } else {
        CRE = out;
        if (auto f = insert(FileId::CREDIT)) return f;
        out = CRE;
    }
    return totals_of(exists ? &stored : nullptr, &out);
}

}  // namespace

Failure save_credit_memo(CreditRecord& memo, const std::string& operator_name, const CreditRecord* as_read) {
    POSTING_REACHED();
    CreditRecord out = memo;
    out.TotalDue = rt::round_cents(out.TotalDue);
    const std::optional<CreditRecord> read = as_read ? std::optional<CreditRecord>(*as_read) : std::nullopt;
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            CreditRecord stored{};
            const bool found = read && stored_memo(out.CreditMemoNo, stored);
            if (auto f = unchanged_since(FileId::CREDIT, found ? &stored : nullptr, read ? &*read : nullptr,
                                         "Credit Memo " + std::to_string(out.CreditMemoNo)))
                return f;
            return save_memo(out, operator_name, set);
        });
    }
    if (!f) memo = out;
    return f;
}

namespace {

// Goods a memo returned from a live invoice that its delete would keep in stock: that invoice's
// lines still hold them, and its void or delete would bring them back a second time.
Failure refuse_kept_goods(const CreditRecord& memo, const SetUpRecord& set) {
    if (memo.VoidCreditMemo || memo.INVOICENO == 0 || invoice_going || set.DONOTTRACKSTOCK) return std::nullopt;
    INV = InvoiceRecord{};
    INV.InvoiceNo = memo.INVOICENO;
    if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign || INV.Quotes || INV.VoidInvoice)
        return std::nullopt;
    for (const auto& l : memo_lines(memo.CreditMemoNo)) {
        if (!holds_goods(l, false)) continue;
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(l.STOCKNO);
        if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) != Level::Benign || STO.DoNotTrackStock) continue;
        return abc::refusal("Credit memo " + std::to_string(memo.CreditMemoNo) + " returned Stock # " +
                            rt::CLIP(l.STOCKNO) + " of invoice " + std::to_string(memo.INVOICENO) +
                            ": kept in stock, it would come back again when that invoice is voided or deleted. "
                            "Delete the credit memo with its goods taken back out of stock.");
    }
    return std::nullopt;
}

}  // namespace

Failure delete_credit_memo(int32_t memo_no, bool take_out_stock) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        CreditRecord stored{};
        if (!stored_memo(memo_no, stored)) return std::nullopt;
        if (!take_out_stock)
            if (auto f = refuse_kept_goods(stored, set)) return f;
        // Read again: the check above read other files, and the memo is deleted as the current record.
        if (!stored_memo(memo_no, stored)) return std::nullopt;
        const Sale sale(stored);
        // Each line is deleted as the walk reads it: the stock moves between read other files,
        // so the line stays the file's current record.
        auto* lines = access(FileId::CRSCRIPTION);
        CRS = CrscriptionRecord{};
        CRS.CreditMemoNo = memo_no;
        fs::SET(CRS_CreditMemoNo_Key, CRS_CreditMemoNo_Key);
        while (lines->TryNext() == Level::Benign && CRS.CreditMemoNo == memo_no) {
            const CrscriptionRecord l = CRS;
            // Goods kept in stock stay there, but the serial numbers the memo brought back go
            // back to the invoice whose line holds them, as nothing returns them any more.
            if (holds_goods(l, stored.VoidCreditMemo)) {
                if (take_out_stock) {
                    if (auto f = restock(&l, true, nullptr, false, false, set, sale)) return f;
                } else if (auto f = mark_serials(l, false, sale)) {
                    return f;
                }
            }
            if (auto f = remove_current(FileId::CRSCRIPTION)) return f;
        }
        if (auto f = repost(stored, CreditRecord{}, {})) return f;
        // Still the memo file's current record: nothing since has read that file.
        if (auto f = remove_current(FileId::CREDIT)) return f;
        return totals_of(&stored, nullptr);
    });
}

Failure void_credit_memo(int32_t memo_no, int32_t date, const std::string& salesman) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    // Read and saved in the one transaction, the files opened once.
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        CreditRecord memo{};
        if (!stored_memo(memo_no, memo) || memo.VoidCreditMemo) return std::nullopt;
        memo.TotalDue = rt::round_cents(memo.TotalDue);
        memo.VoidCreditMemo = 1;
        memo.VOIDDATE = date;
        memo.VOIDSALESMAN = rt::CLIP(salesman);
        return save_memo(memo, {}, set);
    });
}

namespace {
// The invoice commands take a voided or deleted invoice's memos back through this posting.
Failure take_back(int32_t memo_no, bool take_out_stock) {
    const bool was = invoice_going;
    invoice_going = true;
    Failure f = delete_credit_memo(memo_no, take_out_stock);
    invoice_going = was;
    return f;
}
const bool take_back_registered = (sales::set_memo_take_back(&take_back), true);
}  // namespace

}  // namespace postings::credits

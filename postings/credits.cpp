#include "postings/credits.h"
#include "postings/coverage.h"
#include "postings/credits_frame.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "data/dictionary/serials.h"
#include "data/dictionary/totals.h"
#include "data/managers/writes.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/ledger.h"
#include "domain/totals.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "postings/closeout.h"
#include "postings/customers.h"
#include "postings/inventory.h"
#include "postings/sales_effects.h"

namespace postings::credits {

using abc::Level;
using domain::Money;
using data::FileId;
using rt::blank;
namespace fs = rt::file;
using namespace frame;

namespace frame {

// The sales posting's files and the memos'.
std::vector<FileId> written() {
    std::vector<FileId> out = sales::written_files();
    out.push_back(FileId::CREDIT);
    out.push_back(FileId::CRSCRIPTION);
    return out;
}

bool stored_memo(int32_t no, CreditRecord& out) {
    return no != 0 && stored_by_key(FileId::CREDIT, CRE, CRE_CreditMemoNo_Key, [&] { CRE.CreditMemoNo = no; }, out);
}

bool stored_line(int32_t record_no, CrscriptionRecord& out) {
    return record_no != 0 &&
           stored_by_key(FileId::CRSCRIPTION, CRS, CRS_RecordNo_Key, [&] { CRS.RECORDNO = record_no; }, out);
}

std::string upper(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }

// A memo's invoice is voided or deleted and takes the memo with it: a number the memo returned
// and another invoice sold since stays there, as its invoice no longer holds it either.
thread_local bool invoice_going = false;

// ---- the memo as stored, and its effects ----

bool saved(const CreditRecord& m) { return m.Date != 0; }
bool posted(const CreditRecord& m) { return saved(m) && !m.VoidCreditMemo; }
bool to_account(const CreditRecord& m) { return !domain::is_cash(m.DISPLAYPAYMENTTERMS); }

// Whether a stored line's goods are back in stock (its memo not void).
bool holds_goods(const CrscriptionRecord& l, bool memo_void) { return l.ADDITEMTOSTOCK && !memo_void && !blank(l.STOCKNO); }

bool same_item(const CrscriptionRecord& a, const CrscriptionRecord& b) { return upper(a.STOCKNO) == upper(b.STOCKNO); }


// What a memo accounts for. The shape it shares with invoices (`sales::Effects`): per stock item
// the units back in stock (as negative units sold; an auction lot's line makes its item again)
// and what a return of an earlier version took off its back order (as negative units back
// ordered, owed again when the goods leave stock); what it takes off its customer's balance; its
// share of the running totals. Its own: the serial numbers back in stock and the invoice they
// came from, its ledger row, and the credit it puts on its invoice.
struct MemoEffects {
    struct Returned {
        std::string stock_no, serial;
        int32_t invoice = 0;
    };
    sales::Effects common;
    std::map<std::pair<std::string, std::string>, Returned> serials;  // by stock number (upper case), number
    std::optional<FinanceRecord> row;
    std::map<int32_t, double> invoice_credit;
};

// An auction lot's memo line as the invoice line that makes its item again.
DescriptionRecord as_sale_line(const CrscriptionRecord& l) {
    DescriptionRecord d{};
    d.StockNo = rt::CLIP(l.STOCKNO);
    d.DESCRIPTION = l.DESCRIPTION;
    d.CATAGORY = l.CATAGORY;
    d.Date = l.DATE;
    d.PACKAGESIZE = l.PACKAGESIZE;
    d.COST = l.COST;
    d.PRICE1 = l.PRICE;
    d.TAXABLE = l.TAXABLE;
    d.GSTTAXABLE = l.GSTTAXABLE;
    d.AUCTIONITEM = l.AUCTIONITEM;
    d.COMMENTS = l.COMMENTS;
    return d;
}

FinanceRecord ledger_row(const CreditRecord& m) {
    FinanceRecord r{};
    r.Date = m.Date;
    r.MONTH = rt::MONTH(m.Date);
    r.Year = rt::YEAR(m.Date);
    r.CreditMemoNo = m.CreditMemoNo;
    r.InvoiceNo = m.INVOICENO;
    r.CustomerNo = rt::CLIP(m.CustomerNo);
    r.DisplayPaymentTerms = to_account(m) ? "" : kCash;
    r.AmountPaid = m.TotalDue;
    r.AmountDue = to_account(m) ? -m.TotalDue : 0;
    return r;
}

constexpr int kMemoTotals[] = {totals::CreditMemos, totals::CreditMemosWithCustomerNo, totals::CreditMemosWithLastName,
                               totals::CreditMemosWithCompany, totals::CreditMemosWithSalesman};

MemoEffects effects_of(const MemoState& s) {
    MemoEffects e;
    const bool is_void = s.is_void();
    auto goods = [&](const CrscriptionRecord& l, bool serials) {
        if (!holds_goods(l, is_void)) return;
        const std::string key = upper(l.STOCKNO);
        sales::Effects::Item& item = e.common.items[key];
        if (item.stock_no.empty()) item.stock_no = rt::CLIP(l.STOCKNO);
        item.sold -= l.QUANTITY;
        item.back_ordered -= l.BACKORDERLOWERED;
        if (l.AUCTIONITEM) item.auction = as_sale_line(l);
        if (!serials) return;
        for (const auto& no : data::serials::held(l))
            e.serials[{key, no}] = MemoEffects::Returned{rt::CLIP(l.STOCKNO), no, s.invoice()};
    };
    for (const auto& l : s.lines) goods(l, true);
    // While its invoice goes the kept goods keep their numbers in stock: that invoice will hold
    // them on no live line, and the units stay on hand.
    for (const auto& l : s.kept_goods) goods(l, invoice_going);
    if (!s.memo || !saved(*s.memo)) return e;
    const CreditRecord& m = *s.memo;
    // Every memo saved counts, a void one too; a posted one adds its amounts where it is priced.
    for (int n : kMemoTotals) e.common.totals[n].TOTALITEMS += 1;
    if (!posted(m)) return e;
    const TotalInvRecord amounts = domain::memo_amounts(m);
    for (const domain::Counted& n : domain::memo_records(m))
        if (n.priced) domain::add_amounts(e.common.totals[n.record], amounts, +1);
    e.row = ledger_row(m);
    if (to_account(m)) {
        e.common.balance[rt::CLIP(m.CustomerNo)] -= domain::to_cents(m.TotalDue);
        if (m.INVOICENO != 0) e.invoice_credit[m.INVOICENO] += m.TotalDue;
    }
    return e;
}

// The lines of a memo as the posting reads them (its files open).
std::vector<CrscriptionRecord> lines_of(int32_t memo_no) {
    if (memo_no == 0) return {};
    return rows_of(FileId::CRSCRIPTION, CRS, CRS_CreditMemoNo_Key, [&] { CRS.CreditMemoNo = memo_no; },
                   [&] { return CRS.CreditMemoNo == memo_no; });
}

MemoState stored_state(int32_t memo_no) {
    MemoState s;
    CreditRecord m{};
    if (stored_memo(memo_no, m)) s.memo = m;
    s.lines = lines_of(memo_no);
    return s;
}

// What an earlier version's return took off a back order is owed again by what the line no
// longer returns; a return made now takes nothing off (the back order stays what the invoice
// lines owe).
void carry_back_orders(const MemoState& was, MemoState& now) {
    std::map<int32_t, const CrscriptionRecord*> before;
    for (const auto& l : was.lines)
        if (l.RECORDNO != 0) before[l.RECORDNO] = &l;
    for (auto& l : now.lines) {
        auto it = l.RECORDNO ? before.find(l.RECORDNO) : before.end();
        const CrscriptionRecord* b = it == before.end() ? nullptr : it->second;
        const bool kept = b && holds_goods(*b, was.is_void()) && holds_goods(l, now.is_void()) && same_item(*b, l);
        l.BACKORDERLOWERED = kept ? std::min<double>(b->BACKORDERLOWERED, std::max(0.0, double(l.QUANTITY))) : 0;
    }
}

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

// The invoice a number the memo no longer returns goes back to: the one it came from while that
// invoice's lines hold it, or for a memo of no invoice the live invoice that holds it (0: none).
int32_t holder_of(const MemoEffects::Returned& r) {
    const std::vector<int32_t> holders = live_holders(r.stock_no, r.serial);
    if (r.invoice != 0) return std::find(holders.begin(), holders.end(), r.invoice) != holders.end() ? r.invoice : 0;
    return holders.empty() ? 0 : holders.front();
}

bool fetch_serial(const std::string& stock_no, const std::string& serial) {
    SEN = SerialNoRecord{};
    SEN.STOCKNO = stock_no;
    SEN.SERIALNO = serial;
    return access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) == Level::Benign;
}

std::string serial_words(const std::string& stock, const std::string& serial) {
    return "Serial number " + serial + " of Stock # " + rt::CLIP(stock);
}

// What the folder must allow of the effects after, judged before anything is written.
Failure refuse_effects(const MemoState& was, const MemoState& now, const MemoEffects& before, const MemoEffects& after,
                       const SetUpRecord& set) {
    const std::string memo = "Credit memo " + std::to_string(now.memo_no() ? now.memo_no() : was.memo_no());
    // A line that newly returns goods of an item counted by its serial numbers returns a number
    // with each unit, as an invoice's line sells one.
    for (const auto& l : now.lines) {
        if (!holds_goods(l, now.is_void())) continue;
        const auto numbers = data::serials::held(l);
        const auto b = std::find_if(was.lines.begin(), was.lines.end(),
                                    [&](const CrscriptionRecord& w) { return l.RECORDNO != 0 && w.RECORDNO == l.RECORDNO; });
        if (b != was.lines.end() && holds_goods(*b, was.is_void()) && same_item(*b, l) && b->QUANTITY == l.QUANTITY &&
            data::serials::held(*b) == numbers)
            continue;
        const std::string line = (l.ItemNo != 0 ? "Line " + std::to_string(l.ItemNo) + " of c" : std::string("A line of c")) +
                                 memo.substr(1);
        if (auto f = sales::refuse_unnumbered(line, rt::CLIP(l.STOCKNO), l.QUANTITY, numbers.size(), set)) return f;
    }
    // A number it returned from one invoice, the memo turned to another that did not sell it:
    // that invoice would be credited for it, and the one that sold it would hold it again (beside
    // the invoice that sold it since, when it was sold again).
    for (const auto& [key, r] : after.serials) {
        auto b = before.serials.find(key);
        if (b == before.serials.end() || b->second.invoice == r.invoice || r.invoice == 0) continue;
        const auto holders = live_holders(r.stock_no, r.serial);
        if (std::find(holders.begin(), holders.end(), r.invoice) != holders.end()) continue;
        if (!fetch_serial(r.stock_no, r.serial)) continue;
        // Where it came from: the memo's invoice, or for a memo of none while the number is in
        // stock, the invoice whose line holds it (sold again, a holder may be the later sale).
        int32_t from_no = b->second.invoice;
        if (from_no == 0 && SEN.COUNTER == 1 && !holders.empty()) from_no = holders.front();
        const std::string from = from_no == 0 ? "" : " from invoice " + std::to_string(from_no);
        return abc::refusal(memo + " returned " + serial_words(r.stock_no, r.serial) + from + ", which invoice " +
                            std::to_string(r.invoice) + " did not sell: delete that line before crediting invoice " +
                            std::to_string(r.invoice) + ".");
    }
    // A number two of its lines return (the same invoice filled in twice): one unit would come back
    // for each line, the number once.
    auto returning = [](const MemoState& m) {
        std::map<std::pair<std::string, std::string>, int> n;
        for (const auto& l : m.lines)
            if (holds_goods(l, m.is_void()))
                for (const auto& no : data::serials::held(l)) ++n[{upper(l.STOCKNO), no}];
        return n;
    };
    const auto returned_before = returning(was);
    for (const auto& [key, n] : returning(now)) {
        auto b = returned_before.find(key);
        if (n > 1 && (b == returned_before.end() || n > b->second))
            return abc::refusal(memo + " returns " + serial_words(key.first, key.second) + " already.");
    }
    // A number it returns now that is in stock already (another memo returned it, or it was never
    // sold), or that another invoice sold since: it would come back twice, the item's on hand
    // beyond its numbers in stock, or be taken from the invoice that holds it.
    for (const auto& [key, r] : after.serials) {
        if (before.serials.count(key) || !fetch_serial(r.stock_no, r.serial)) continue;
        if (SEN.COUNTER == 1)
            return abc::refusal(memo + " cannot return " + serial_words(r.stock_no, r.serial) +
                                ": it is in stock already.");
        if (r.invoice != 0 && SEN.INVOICENO != 0 && SEN.INVOICENO != r.invoice)
            return abc::refusal(memo + " cannot return " + serial_words(r.stock_no, r.serial) + " from invoice " +
                                std::to_string(r.invoice) + ": invoice " + std::to_string(SEN.INVOICENO) +
                                " sold it since.");
        // Out of stock sold to none: the invoice's sale of it was returned already and the number
        // left since with goods that went (another invoice deleted without them). Its unit would
        // come back with no number in stock to count it.
        if (r.invoice != 0 && SEN.INVOICENO == 0)
            return abc::refusal(memo + " cannot return " + serial_words(r.stock_no, r.serial) + " from invoice " +
                                std::to_string(r.invoice) + ": the number is no longer sold on it.");
    }
    // A number it no longer returns goes back to the invoice that holds it: sold again since to
    // another, it would be sold twice. Out of stock at all, its unit left with the sale or the
    // delete that took it since (whichever invoice holds it now, or none): the memo's goods would
    // leave a second time, the item's on hand below its numbers in stock.
    std::set<std::pair<std::string, std::string>> kept;
    for (const auto& l : now.kept_goods)
        if (holds_goods(l, was.is_void()))
            for (const auto& n : data::serials::held(l)) kept.insert({upper(l.STOCKNO), n});
    for (const auto& [key, r] : before.serials) {
        if (after.serials.count(key) || kept.count(key) || invoice_going) continue;
        if (!fetch_serial(r.stock_no, r.serial) || SEN.COUNTER == 1) continue;
        const int32_t holder = holder_of(r);
        if (SEN.INVOICENO != 0 && holder != 0 && SEN.INVOICENO != holder)
            return abc::refusal(serial_words(r.stock_no, r.serial) + " was sold again on invoice " +
                                std::to_string(SEN.INVOICENO) + " since c" + memo.substr(1) +
                                " returned it from invoice " + std::to_string(holder) +
                                ": its return cannot be taken back.");
        return abc::refusal(serial_words(r.stock_no, r.serial) + " has left stock " +
                            (SEN.INVOICENO != 0 ? "on invoice " + std::to_string(SEN.INVOICENO) + " " : "") +
                            "since c" + memo.substr(1) + " returned it: its return cannot be taken back.");
    }
    // A serial number kept in stock that a live invoice's line holds (a memo of no invoice's
    // return): that invoice would hold a number in stock, and its void or delete bring it back again.
    if (!invoice_going)
        for (const auto& l : now.kept_goods) {
            if (!holds_goods(l, was.is_void())) continue;
            for (const auto& no : data::serials::held(l)) {
                const auto holders = live_holders(rt::CLIP(l.STOCKNO), no);
                if (holders.empty()) continue;
                return abc::refusal(memo + " returned " + serial_words(l.STOCKNO, no) + ", which invoice " +
                                    std::to_string(holders.front()) +
                                    " sold: kept in stock, it would come back again when that invoice is voided or "
                                    "deleted. " +
                                    (now.memo ? "Delete the line with its goods taken back out of stock."
                                              : "Delete the credit memo with its goods taken back out of stock."));
            }
        }
    // Goods kept in stock of a live invoice: its lines still hold them, and its void or delete
    // would bring them back a second time.
    if (!now.kept_goods.empty() && was.invoice() != 0 && !was.is_void() && !invoice_going && !set.DONOTTRACKSTOCK) {
        INV = InvoiceRecord{};
        INV.InvoiceNo = was.invoice();
        const bool live = access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign && !INV.Quotes &&
                          !INV.VoidInvoice;
        for (const auto& l : now.kept_goods) {
            if (!live || !holds_goods(l, false)) continue;
            STO = StockRecord{};
            STO.StockNo = rt::CLIP(l.STOCKNO);
            if (access(FileId::STOCK)->TryFetch(STO_StockNo_Key) != Level::Benign || STO.DoNotTrackStock) continue;
            return abc::refusal(memo + " returned Stock # " + rt::CLIP(l.STOCKNO) + " of invoice " +
                                std::to_string(was.invoice()) +
                                ": kept in stock, it would come back again when that invoice is voided or deleted. " +
                                (now.memo ? "Delete the line with its goods taken back out of stock."
                                          : "Delete the credit memo with its goods taken back out of stock."));
        }
    }
    return std::nullopt;
}

// The serial numbers the memo newly returns become available (one its invoice sold: a memo of an
// invoice brings back only what that invoice sold); those it no longer returns are sold again
// to the invoice that holds them, on that invoice's date. One no live invoice holds leaves stock
// with the memo's goods, sold to none as the number of an invoice deleted without its goods is;
// kept in stock (`kept`) with them, it stays.
Failure post_serials(const MemoEffects& before, const MemoEffects& after,
                     const std::set<std::pair<std::string, std::string>>& kept) {
    std::map<std::string, int32_t> in_stock;  // change of each item's count in stock
    for (const auto& [key, r] : after.serials) {
        if (before.serials.count(key)) continue;
        if (!fetch_serial(r.stock_no, r.serial)) continue;
        if (SEN.COUNTER == 1 && SEN.DATESOLD == 0 && SEN.INVOICENO == 0) continue;
        if (r.invoice != 0 && SEN.INVOICENO != r.invoice) continue;
        SEN.COUNTER = 1;
        SEN.DATESOLD = 0;
        SEN.INVOICENO = 0;
        if (auto f = update(FileId::SERIALNO)) return f;
        ++in_stock[r.stock_no];
    }
    for (const auto& [key, r] : before.serials) {
        if (after.serials.count(key)) continue;
        const int32_t holder = holder_of(r);
        if (holder == 0) {
            if (kept.count(key) || !fetch_serial(r.stock_no, r.serial) || SEN.COUNTER != 1) continue;
            SEN.COUNTER = 0;
            SEN.DATESOLD = 0;
            SEN.INVOICENO = 0;
            if (auto f = update(FileId::SERIALNO)) return f;
            --in_stock[r.stock_no];
            continue;
        }
        INV = InvoiceRecord{};
        INV.InvoiceNo = holder;
        const int32_t date = access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign ? INV.Date : 0;
        if (!fetch_serial(r.stock_no, r.serial) || SEN.COUNTER != 1) continue;
        SEN.COUNTER = 0;
        SEN.DATESOLD = date;
        SEN.INVOICENO = holder;
        if (auto f = update(FileId::SERIALNO)) return f;
        --in_stock[r.stock_no];
    }
    // A number it still returns, now from another invoice that sold it since: that sale is the one
    // returned, so the number is sold to the sale that stands again (the invoice it came from, or
    // for a memo of none the other invoice holding it).
    for (const auto& [key, r] : after.serials) {
        auto b = before.serials.find(key);
        if (b == before.serials.end() || b->second.invoice == r.invoice || r.invoice == 0) continue;
        if (!fetch_serial(r.stock_no, r.serial) || SEN.COUNTER != 0 || SEN.INVOICENO != r.invoice) continue;
        const std::vector<int32_t> holders = live_holders(r.stock_no, r.serial);
        int32_t holder = 0;
        if (b->second.invoice != 0) {
            if (std::find(holders.begin(), holders.end(), b->second.invoice) != holders.end()) holder = b->second.invoice;
        } else {
            for (int32_t no : holders)
                if (no != r.invoice) {
                    holder = no;
                    break;
                }
        }
        if (holder == 0) continue;
        INV = InvoiceRecord{};
        INV.InvoiceNo = holder;
        const int32_t date = access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign ? INV.Date : 0;
        if (!fetch_serial(r.stock_no, r.serial)) continue;
        SEN.DATESOLD = date;
        SEN.INVOICENO = holder;
        if (auto f = update(FileId::SERIALNO)) return f;
    }
    for (const auto& [stock_no, change] : in_stock)
        if (change != 0)
            if (auto f = inventory::move_serial_counts(stock_no, 0, change)) return f;
    return std::nullopt;
}

std::vector<FinanceRecord> memo_rows(int32_t memo_no) {
    return rows_of(FileId::FINANCE, FIN, FIN_CreditMemoNo_Key, [&] { FIN.CreditMemoNo = memo_no; },
                   [&] { return FIN.CreditMemoNo == memo_no; });
}

// The memo's ledger rows become `wanted` (nullptr: none); a row kept keeps its salesman, a new
// one names `operator_name`.
Failure put_ledger(int32_t memo_no, const FinanceRecord* wanted, const std::string& operator_name) {
    const std::vector<FinanceRecord> rows = memo_rows(memo_no);
    std::optional<FinanceRecord> row;
    if (wanted) {
        row = *wanted;
        row->Salesman = rows.empty() ? rt::CLIP(operator_name).substr(0, 15) : rows.front().Salesman;
    }
    if (auto f = sales::put_row(rows.empty() ? nullptr : &rows.front(), row ? &*row : nullptr)) return f;
    for (size_t i = 1; i < rows.size(); ++i)
        if (auto f = sales::put_row(&rows[i], nullptr)) return f;
    return std::nullopt;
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

double credit_of(const std::map<int32_t, double>& m, int32_t invoice) {
    auto it = m.find(invoice);
    return it == m.end() ? 0 : it->second;
}

// The one way a memo posts: the effects of the memo as stored (`was`) and as the operation leaves
// it (`now`, its lines noting what earlier returns still settle), the folder's refusal judged on
// the effects after, then their difference written. The caller writes the memo and its lines.
Failure post_change(const MemoState& was, MemoState& now, const SetUpRecord& set, const std::string& operator_name) {
    carry_back_orders(was, now);
    const MemoEffects before = effects_of(was), after = effects_of(now);
    if (auto f = refuse_effects(was, now, before, after, set)) return f;
    const std::string customer = now.memo ? rt::CLIP(now.memo->CustomerNo) : std::string();
    if (auto f = sales::post_effects(0, before.common, after.common, set, customer)) return f;
    // Returned goods kept in stock by lines no longer stored: no movement accounts for them any more.
    for (const auto& l : now.kept_goods) {
        if (!holds_goods(l, now.is_void())) continue;
        if (auto f = inventory::change_stored_item(l.STOCKNO, [&](StockRecord& s) {
                if (!sales::tracked(s, set)) return false;
                s.OpeningAmount += l.QUANTITY;
                return true;
            }))
            return f;
    }
    std::set<std::pair<std::string, std::string>> kept;
    for (const auto& l : now.kept_goods)
        if (holds_goods(l, was.is_void()))
            for (const auto& n : data::serials::held(l)) kept.insert({upper(l.STOCKNO), n});
    if (auto f = post_serials(before, after, kept)) return f;
    const int32_t no = now.memo_no() ? now.memo_no() : was.memo_no();
    if (before.row || after.row)
        if (auto f = put_ledger(no, after.row ? &*after.row : nullptr, operator_name)) return f;
    std::set<int32_t> invoices;
    for (const auto& [inv, _] : before.invoice_credit) invoices.insert(inv);
    for (const auto& [inv, _] : after.invoice_credit) invoices.insert(inv);
    for (int32_t inv : invoices)
        if (auto f = settle_invoice(inv, no, credit_of(before.invoice_credit, inv), credit_of(after.invoice_credit, inv)))
            return f;
    return std::nullopt;
}

// The lines of `now` whose stored record differs (what an earlier return settles) written again.
Failure write_changed_lines(const MemoState& was, const MemoState& now) {
    std::map<int32_t, const CrscriptionRecord*> before;
    for (const auto& l : was.lines) before[l.RECORDNO] = &l;
    for (const auto& l : now.lines) {
        auto it = before.find(l.RECORDNO);
        if (it == before.end() || *it->second == l) continue;
        CrscriptionRecord stored{};
        if (!stored_line(l.RECORDNO, stored)) return failure_of(FileId::CRSCRIPTION);
        CRS = l;
        if (auto f = update(FileId::CRSCRIPTION)) return f;
    }
    return std::nullopt;
}

}  // namespace frame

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

namespace {

// The body of a save, inside its transaction: `out` becomes the stored memo.
Failure save_memo(CreditRecord& out, const std::string& operator_name, const SetUpRecord& set) {
    const MemoState was = stored_state(out.CreditMemoNo);
    MemoState now = was;
    now.memo = out;
    const bool exists = was.memo.has_value();
    if (!exists) {
        // Numbered first, so that its ledger row names it.
        CRE = out;
        if (auto f = insert(FileId::CREDIT)) return f;
        out = CRE;
        now.memo = out;
        for (auto& l : now.lines) l.CreditMemoNo = out.CreditMemoNo;
    }
    // The lines follow the memo's customer.
    if (saved(out))
        for (auto& l : now.lines)
            if (!rt::equal_nocase(rt::CLIP(l.CUSTOMERNO), rt::CLIP(out.CustomerNo))) l.CUSTOMERNO = rt::CLIP(out.CustomerNo);
    if (auto f = post_change(was, now, set, operator_name)) return f;
    if (auto f = write_changed_lines(was, now)) return f;
    if (exists && !(out == *was.memo)) {
        CreditRecord stored{};
        if (!stored_memo(out.CreditMemoNo, stored)) return failure_of(FileId::CREDIT);
        CRE = out;
        if (auto f = update(FileId::CREDIT)) return f;
    }
    return std::nullopt;
}

// Cash a memo refunded has left the till: when the memo goes with its invoice, the refund stays on
// the customer's account as money paid out (a payment on account of minus the refund), so the
// payments the invoice leaves as credit are lowered by it.
// A memo saved with a new invoice number credits a live invoice of its own customer on file: one
// of another customer's would be paid by this customer's credit, and a number of none would
// name nothing.
Failure invoice_of_own_customer(const CreditRecord& memo) {
    if (!saved(memo) || memo.INVOICENO == 0) return std::nullopt;
    CreditRecord stored{};
    if (stored_memo(memo.CreditMemoNo, stored) && saved(stored) && stored.INVOICENO == memo.INVOICENO)
        return std::nullopt;
    const InvoiceRecord kept = INV;
    INV = InvoiceRecord{};
    INV.InvoiceNo = memo.INVOICENO;
    const bool found = access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign;
    const std::string customer = rt::CLIP(INV.CustomerNo);
    const bool quote = INV.Quotes != 0, voided = INV.VoidInvoice != 0;
    INV = kept;
    const std::string invoice = "Invoice " + std::to_string(memo.INVOICENO);
    if (!found) return abc::refusal(invoice + " is not on file: the Credit Memo cannot credit it.");
    // A quote sold nothing and a void invoice gave its sale back; neither takes its memos along
    // when deleted, so the memo would be left naming a number no longer on file.
    if (quote || voided)
        return abc::refusal(invoice + " is " + (quote ? "a Quote" : "a Void Invoice") +
                            ": only an Invoice can be credited.");
    if (!rt::equal_nocase(customer, rt::CLIP(memo.CustomerNo)))
        return abc::refusal(invoice + " is Customer " + customer + "'s: the Credit Memo of Customer " +
                            rt::CLIP(memo.CustomerNo) + " cannot credit it.");
    return std::nullopt;
}

Failure keep_refund(const CreditRecord& memo, const std::string& salesman, double* refunded) {
    if (!posted(memo) || to_account(memo) || rt::round_cents(memo.TotalDue) == 0) return std::nullopt;
    FinanceRecord r{};
    r.CustomerNo = rt::CLIP(memo.CustomerNo);
    r.Date = memo.Date;
    r.MONTH = rt::MONTH(memo.Date);
    r.Year = rt::YEAR(memo.Date);
    r.Salesman = salesman;
    r.DisplayPaymentTerms = kCash;
    r.AmountPaid = -rt::round_cents(memo.TotalDue);
    customers::complete_row(r);
    FIN = r;
    if (auto f = insert(FileId::FINANCE)) return f;
    r = FIN;
    if (auto f = customers::post_row_change(nullptr, &r)) return f;
    if (refunded) *refunded = rt::round_cents(*refunded + memo.TotalDue);
    return std::nullopt;
}

Failure delete_memo(int32_t memo_no, bool take_out_stock, double* refunded) {
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        const MemoState was = stored_state(memo_no);
        if (!was.memo) return std::nullopt;
        MemoState now;
        now.invoice_if_none = was.invoice();
        if (!take_out_stock)
            for (const auto& l : was.lines)
                if (holds_goods(l, was.is_void())) now.kept_goods.push_back(l);
        const auto rows = memo_rows(memo_no);
        const std::string salesman = rows.empty() ? std::string() : rt::CLIP(rows.front().Salesman);
        if (auto f = post_change(was, now, set)) return f;
        for (const auto& l : was.lines) {
            CrscriptionRecord stored{};
            if (!stored_line(l.RECORDNO, stored)) continue;
            if (auto f = remove_current(FileId::CRSCRIPTION)) return f;
        }
        CreditRecord stored{};
        if (!stored_memo(memo_no, stored)) return failure_of(FileId::CREDIT);
        if (auto f = remove_current(FileId::CREDIT)) return f;
        if (invoice_going)
            if (auto f = keep_refund(stored, salesman, refunded)) return f;
        return std::nullopt;
    });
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
            if (auto f = invoice_of_own_customer(out)) return f;
            return save_memo(out, operator_name, set);
        });
    }
    if (!f) memo = out;
    return f;
}

namespace {
Failure reservation_stands(int32_t memo_no, int32_t record_no) {
    CreditRecord stored{};
    const bool found = stored_memo(memo_no, stored);
    return postings::reservation_stands("Credit Memo " + std::to_string(memo_no), found, stored.RECORDNO, saved(stored),
                                        record_no, kMemoNumberGone);
}
}  // namespace

Failure save_reserved_credit_memo(CreditRecord& memo, const std::string& operator_name) {
    POSTING_REACHED();
    CreditRecord out = memo;
    out.TotalDue = rt::round_cents(out.TotalDue);
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            if (auto f = reservation_stands(out.CreditMemoNo, out.RECORDNO)) return f;
            if (auto f = invoice_of_own_customer(out)) return f;
            return save_memo(out, operator_name, set);
        });
    }
    if (!f) memo = out;
    return f;
}

Failure give_up_credit_memo(int32_t memo_no, int32_t record_no) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord&) -> Failure {
        if (reservation_stands(memo_no, record_no)) return std::nullopt;  // not this form's to give up
        return delete_memo(memo_no, true, nullptr);
    });
}

Failure delete_credit_memo(int32_t memo_no, bool take_out_stock) {
    POSTING_REACHED();
    return delete_memo(memo_no, take_out_stock, nullptr);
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
Failure take_back(int32_t memo_no, bool take_out_stock, double* refunded) {
    const bool was = invoice_going;
    invoice_going = true;
    Failure f = delete_memo(memo_no, take_out_stock, refunded);
    invoice_going = was;
    return f;
}
const bool take_back_registered = (sales::set_memo_take_back(&take_back), true);

// The invoice postings ask which standing memo returns a serial number they would give up. The
// memo files are opened for the reading where the caller's posting has not.
int32_t memo_returning(const std::string& stock_no, const std::string& serial) {
    auto keep = abc::KeptBuffers{CRE, CRS};
    auto* lines = access(FileId::CRSCRIPTION);
    auto* memos = access(FileId::CREDIT);
    const bool lines_opened = lines->Open() == Level::Benign, memos_opened = memos->Open() == Level::Benign;
    int32_t found = 0;
    fs::SET(lines->file());
    while (found == 0 && lines->TryNext() == Level::Benign) {
        if (!CRS.ADDITEMTOSTOCK || !rt::equal_nocase(rt::CLIP(CRS.STOCKNO), rt::CLIP(stock_no))) continue;
        const auto held = data::serials::held(CRS);
        if (std::none_of(held.begin(), held.end(), [&](const std::string& n) { return rt::equal_nocase(n, serial); }))
            continue;
        const int32_t memo_no = CRS.CreditMemoNo;
        CreditRecord m{};
        if (stored_memo(memo_no, m) && !m.VoidCreditMemo) found = memo_no;
    }
    if (lines_opened) lines->Close();
    if (memos_opened) memos->Close();
    return found;
}
const bool returning_registered = (sales::set_memo_returning(&memo_returning), true);
}  // namespace

}  // namespace postings::credits

namespace postings::closeout {

// Beside the memo's effects, which only this file knows.
Failure remove_memo(const CreditRecord& memo) {
    POSTING_REACHED();
    credits::MemoState was;
    was.memo = memo;
    const credits::MemoEffects effects = credits::effects_of(was);
    sales::Effects before;
    before.totals = effects.common.totals;
    if (auto f = sales::post_effects(0, before, {}, company_setup())) return f;
    // Its credit no longer pays the invoice it names: that credit goes into the opening balance
    // with the memo's row, and an invoice the closeout keeps owes that part again.
    for (const auto& [invoice, credit] : effects.invoice_credit)
        if (auto f = credits::settle_invoice(invoice, memo.CreditMemoNo, credit, 0)) return f;
    return std::nullopt;
}

}  // namespace postings::closeout

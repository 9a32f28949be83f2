// A credit memo's lines: stored, moved, deleted with or without their goods, filled from an
// invoice and copied from another memo, each posted through the memo's effects (credits.cpp).
#include "postings/credits.h"
#include "postings/coverage.h"
#include "postings/credits_frame.h"

#include <algorithm>

#include "data/managers/writes.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "platform/abc/data/write.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "postings/sales.h"

namespace postings::credits {

using abc::Level;
using data::FileId;
using rt::blank;
namespace fs = rt::file;
using namespace frame;

namespace {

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

// The memo's state with the stored line `record_no` (0 or gone: none) become `after` (nullptr:
// the line goes; with `keep_goods` its returned goods stay in stock).
MemoState with_line(const MemoState& was, int32_t record_no, const CrscriptionRecord* after, bool keep_goods = false) {
    MemoState now = was;
    auto it = std::find_if(now.lines.begin(), now.lines.end(),
                           [&](const CrscriptionRecord& l) { return record_no != 0 && l.RECORDNO == record_no; });
    if (it != now.lines.end()) {
        if (!after && keep_goods) now.kept_goods.push_back(*it);
        if (after) *it = *after;
        else now.lines.erase(it);
    } else if (after) {
        now.lines.push_back(*after);
    }
    return now;
}

const CrscriptionRecord* line_in(const MemoState& s, int32_t record_no) {
    for (const auto& l : s.lines)
        if (record_no != 0 && l.RECORDNO == record_no) return &l;
    return nullptr;
}

// The stock the line `record_no` (0: new) posts becomes that of `after` (nullptr: none), which is
// left as it is to be stored.
Failure move(int32_t record_no, CrscriptionRecord* after, const SetUpRecord& set) {
    CrscriptionRecord stored{};
    const bool had = stored_line(record_no, stored);
    const int32_t memo_no = after ? after->CreditMemoNo : had ? stored.CreditMemoNo : 0;
    const MemoState was = stored_state(memo_no);
    MemoState now = with_line(was, had ? record_no : 0, after);
    if (auto f = post_change(was, now, set)) return f;
    if (after)
        if (const CrscriptionRecord* l = line_in(now, record_no); l && had) *after = *l;
    if (after && !had) *after = now.lines.back();
    return std::nullopt;
}

// The memo as its form holds it still stands, and the stored line `record_no` (0: none) is still
// one of its lines.
Failure held_stands(const HeldDocument* held, int32_t record_no) {
    if (!held) return std::nullopt;
    CreditRecord stored{};
    const bool found = stored_memo(held->number, stored);
    if (auto f = held_document_stands(*held, "Credit Memo " + std::to_string(held->number), found, stored.RECORDNO,
                                      saved(stored), kMemoNumberGone))
        return f;
    CrscriptionRecord line{};
    if (record_no != 0 && stored_line(record_no, line)) return line_of_held(*held, line.CreditMemoNo);
    return std::nullopt;
}

}  // namespace

Failure move_credit_line(int32_t record_no, CrscriptionRecord* after, const HeldDocument* held) {
    POSTING_REACHED();
    CrscriptionRecord line = after ? *after : CrscriptionRecord{};
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            if (auto f = held_stands(held, record_no)) return f;
            return move(record_no, after ? &line : nullptr, set);
        });
    }
    if (!f && after) *after = line;
    return f;
}

Failure delete_credit_line(int32_t record_no, bool take_out, const HeldDocument* held) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        if (auto f = held_stands(held, record_no)) return f;
        CrscriptionRecord stored{};
        if (!stored_line(record_no, stored)) return std::nullopt;
        const MemoState was = stored_state(stored.CreditMemoNo);
        MemoState now = with_line(was, record_no, nullptr, !take_out);
        if (auto f = post_change(was, now, set)) return f;
        if (!stored_line(record_no, stored)) return failure_of(FileId::CRSCRIPTION);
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
        const MemoState was = stored_state(memo_no);
        MemoState now = was;
        now.invoice_if_none = invoice_no;
        // A reserved memo notes its invoice now, so that giving it up sells the serial numbers
        // it freed to that invoice again.
        const bool note_invoice = now.memo && !saved(*now.memo) && now.memo->INVOICENO != invoice_no;
        if (note_invoice) now.memo->INVOICENO = invoice_no;
        const std::string labor = rt::CLIP(set.LABORCHARGESTRING);
        // The invoice's discount by amount comes back with the lines it was taken from, each
        // with its share, so a memo of some of them credits only theirs.
        const domain::LineSums taken_from = domain::sum_lines(lines);
        const size_t first_new = now.lines.size();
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
            // Only goods the invoice sold come back (to a void memo, once it is no longer
            // void): a labor line returns nothing.
            l.ADDITEMTOSTOCK = !d.LABORBUTTON && !blank(d.StockNo) && !rt::equal_nocase(rt::CLIP(d.StockNo), labor);
            if (set.ALWAYSRESTOCKFEE) {
                l.RESTOCKINGCHECK = 1;
                l.RESTOCKINGFEE = set.RESTOCKINGFEE;
                l.RESTOCKINGAMOUNT = set.USERESTOCKINGPERCENT ? l.AMOUNT * set.RESTOCKINGFEE / 100 : set.RESTOCKINGFEE;
            }
            now.lines.push_back(l);
        }
        if (auto f = post_change(was, now, set)) return f;
        if (note_invoice) {
            CreditRecord stored{};
            if (!stored_memo(memo_no, stored)) return failure_of(FileId::CREDIT);
            CRE.INVOICENO = invoice_no;
            if (auto f = update(FileId::CREDIT)) return f;
        }
        LineAdder adder;
        for (size_t i = first_new; i < now.lines.size(); ++i) {
            if (auto f = adder.add(now.lines[i])) return f;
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
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        const MemoState was = stored_state(to);
        MemoState now = was;
        const size_t first_new = now.lines.size();
        for (auto l : lines) {
            l.RECORDNO = 0;
            l.CreditMemoNo = to;
            l.DATE = date;
            // No goods moved for a copy.
            l.ADDITEMTOSTOCK = 0;
            l.BACKORDERLOWERED = 0;
            now.lines.push_back(l);
        }
        if (auto f = post_change(was, now, set)) return f;
        LineAdder adder;
        for (size_t i = first_new; i < now.lines.size(); ++i)
            if (auto f = adder.add(now.lines[i])) return f;
        return std::nullopt;
    });
}

}  // namespace postings::credits

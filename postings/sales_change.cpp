// A document's change from one state to another, posted as the difference of its effects.
#include "postings/sales_change.h"
#include "postings/coverage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "data/dictionary/serials.h"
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
std::string upper(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }
}  // namespace

bool stored_document(int32_t no, InvoiceRecord& out) {
    return stored_by_key(FileId::INVOICE, INV, INV_InvoiceNo_Key, [&] { INV.InvoiceNo = no; }, out);
}

bool stored_line(int32_t record_no, DescriptionRecord& out) {
    return record_no != 0 &&
           stored_by_key(FileId::DESCRIPTION, DEC, DEC_RecordNo_Key, [&] { DEC.RECORDNO = record_no; }, out);
}

Failure write_line(const DescriptionRecord& l) {
    POSTING_REACHED();
    DescriptionRecord stored;
    if (!stored_line(l.RECORDNO, stored)) return std::nullopt;
    if (stored == l) return std::nullopt;
    DEC = l;
    return update(FileId::DESCRIPTION);
}

bool payment_row(const FinanceRecord& r) {
    return r.CreditMemoNo == 0 && !r.CheckInvoice && !r.InitialBalance && !domain::is_credit_row(r) &&
           !domain::is_finance_charge(r);
}

namespace {
// The payments recorded against an invoice are its customer's, whichever form wrote them (its own
// payment list or the customer's ledger): they follow it to another customer, balances with them.
Failure move_payments(int32_t invoice_no, const std::string& to) {
    std::map<std::string, double> balances;
    for (const auto& r : ledger_rows(invoice_no).rows) {
        if (!payment_row(r) || upper(r.CustomerNo) == upper(to)) continue;
        FinanceRecord moved = r;
        moved.CustomerNo = to;
        const double share = domain::from_cents(domain::ledger_cents(r));
        balances[rt::CLIP(r.CustomerNo)] -= share;
        balances[to] += share;
        if (auto f = put_row(&r, &moved)) return f;
    }
    return apply_balances(balances, {}, nullptr);
}
}  // namespace

DocumentState stored_state(int32_t no, bool quote) {
    DocumentState s;
    s.quote_if_none = quote;
    if (no == 0) return s;
    InvoiceRecord d{};
    if (stored_document(no, d)) s.doc = d;
    s.lines = document_lines(no);
    return s;
}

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
                            v -= o.QUANTITY + o.BACKORDERDELIVERED;
                    units = v;
                }
                it = left.emplace(key, units).first;
            }
            if (it->second) {
                // It takes its quantity and the units deliveries took on its account.
                const double on_hand = *it->second, takes = l.QUANTITY + l.BACKORDERDELIVERED;
                *it->second -= takes;
                const double short_by =
                    std::clamp(takes - std::max(on_hand, 0.0), 0.0, std::max(l.QUANTITY, 0.0));
                if (short_by > 0) {
                    l.BACKORDER = 1;
                    l.AMOUNTBACKORDERED = short_by;
                }
            }
        }
        if (pricing) pricing->follow(l, priced_with, now);
    }
}

Failure post_change(const DocumentState& before, const DocumentState& after, const SetUpRecord& set,
                   bool goods_back, bool* over_limit, int32_t caller_writes) {
    POSTING_REACHED();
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
    // A memo credits what its invoice sold: a quote sells nothing, and deleted it takes no memo
    // along, so the memo would be left naming a number no longer on file.
    if (no != 0 && after.doc && after.doc->Quotes && !(before.doc && before.doc->Quotes))
        if (const auto memos = memos_against(no); !memos.empty())
            return abc::refusal("Credit memo " + std::to_string(memos.front()) + " was written against invoice " +
                                std::to_string(no) + ": the invoice cannot become a quote while a credit memo names it.");
    // A memo's credit and its returned goods are its invoice customer's: moving the invoice alone
    // would leave the memo crediting someone who no longer holds what it credits.
    if (no != 0 && before.doc && after.doc && upper(before.doc->CustomerNo) != upper(after.doc->CustomerNo))
        if (const auto memos = memos_against(no); !memos.empty())
            return abc::refusal("Credit memo " + std::to_string(memos.front()) + " was written against invoice " +
                                std::to_string(no) + " for customer " + rt::CLIP(before.doc->CustomerNo) +
                                ": the invoice's customer cannot be changed while a credit memo names it.");
    // The invoice a purchase order made ships that order's goods to the order's customer.
    if (no != 0 && before.doc && after.doc && upper(before.doc->CustomerNo) != upper(after.doc->CustomerNo))
        if (const int32_t order = order_naming(no))
            return abc::refusal("Purchase order " + std::to_string(order) + " made invoice " + std::to_string(no) +
                                " for customer " + rt::CLIP(before.doc->CustomerNo) +
                                ": the invoice's customer cannot be changed while the order names it.");
    // A back-order delivery and the line that charged its units are one customer's: moving either
    // invoice alone would leave the delivery naming a line of someone else. (A delivery the run
    // is making takes its customer as it is saved the first time.)
    if (no != 0 && before.doc && posted(*before.doc) && after.doc &&
        upper(before.doc->CustomerNo) != upper(after.doc->CustomerNo))
        for (const auto& l : before.lines)
            if (l.BACKORDERLINE != 0 || l.BACKORDERDELIVERED != 0)
                return abc::refusal("Invoice " + std::to_string(no) + (l.BACKORDERLINE != 0 ? " delivers" : " charged") +
                                    " back-ordered units" + stock_words(l) +
                                    (l.BACKORDERLINE != 0 ? " another invoice of customer " : " that another invoice of customer ") +
                                    rt::CLIP(before.doc->CustomerNo) + (l.BACKORDERLINE != 0 ? " charged" : " delivered") +
                                    ": the invoice's customer cannot be changed while the delivery stands.");
    // A line that newly holds stock of an item counted by its serial numbers holds a number for
    // each unit it takes; one stored so before (an older folder) is left to its next change.
    if (holds(after))
        for (const auto& l : after.lines) {
            if (l.BACKORDERLINE != 0 || !sells_stock(l, set)) continue;
            const double units = l.QUANTITY + l.BACKORDERDELIVERED;
            const auto numbers = data::serials::held(l);
            const auto was_line = std::find_if(before.lines.begin(), before.lines.end(), [&](const DescriptionRecord& b) {
                return l.RECORDNO != 0 && b.RECORDNO == l.RECORDNO;
            });
            if (holds(before) && was_line != before.lines.end() && upper(was_line->StockNo) == upper(l.StockNo) &&
                was_line->QUANTITY + was_line->BACKORDERDELIVERED == units && data::serials::held(*was_line) == numbers)
                continue;
            const std::string line = (l.ItemNo != 0 ? "Line " + std::to_string(l.ItemNo) : std::string("A line")) +
                                     " of invoice " + std::to_string(no);
            if (auto f = refuse_unnumbered(line, rt::CLIP(l.StockNo), units, numbers.size(), set)) return f;
        }
    const Effects was = effects_of(before, set);
    Effects now = effects_of(after, set);
    const Effects lines_after = now;
    if (!goods_back) {
        now.items = was.items;
        now.serials = was.serials;
        // The units its lines still owed were never delivered, and no line owes them now.
        for (auto& [key, item] : now.items) {
            const auto a = lines_after.items.find(key);
            item.back_ordered = a == lines_after.items.end() ? 0.0 : a->second.back_ordered;
        }
    }
    if (auto f = refuse_effects(was, now, after, set)) return f;
    // A number the document gives up whose sale a standing memo returned (the number is no longer
    // sold to it: in stock on that memo, or sold again since): giving it back would count its unit
    // twice, and with the goods gone the number would stay sold to the invoice that sold it again,
    // which the memo's return no longer answers for. The memo goes first.
    for (const auto& [key, h] : was.serials) {
        if (lines_after.serials.count(key)) continue;
        SEN = SerialNoRecord{};
        SEN.STOCKNO = h.stock_no;
        SEN.SERIALNO = h.serial;
        if (access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) != Level::Benign) continue;
        if (SEN.COUNTER == 0 && SEN.INVOICENO == no) continue;  // its own sale stands
        if (!goods_back && SEN.COUNTER == 1) continue;  // no unit comes back; the memo keeps the number
        const int32_t memo = memo_returning_serial(h.stock_no, h.serial);
        if (memo == 0) continue;
        return abc::refusal("Credit memo " + std::to_string(memo) + " returned Serial # " + h.serial + " of Stock # " +
                            h.stock_no + ", which invoice " + std::to_string(no) +
                            " sold: void or delete the memo before the invoice gives the number up.");
    }
    if (holds(before))
        for (const auto& l : before.lines)
            if ((l.BACKORDERLINE != 0 || l.BACKORDERFROM != 0) && !held_after.count(l.RECORDNO))
                if (auto f = return_delivery(l, set, goods_back)) return f;
    const std::string customer = after.doc && posted_invoice(*after.doc) ? rt::CLIP(after.doc->CustomerNo) : "";
    if (auto f = post_effects(no, was, now, set, customer, over_limit)) return f;
    // The goods gone with lines no longer stored: no movement accounts for them any more.
    if (!goods_back)
        for (const auto& [key, item] : was.items) {
            auto a = lines_after.items.find(key);
            const double gone = item.sold - (a == lines_after.items.end() ? 0.0 : a->second.sold);
            if (gone == 0) continue;
            if (auto f = inventory::change_stored_item(item.stock_no, [&](StockRecord& s) {
                    if (!tracked(s, set)) return false;
                    s.OpeningAmount -= gone;
                    return true;
                }))
                return f;
        }
    if (no != 0 && before.doc && after.doc && upper(before.doc->CustomerNo) != upper(after.doc->CustomerNo))
        if (auto f = move_payments(no, rt::CLIP(after.doc->CustomerNo))) return f;
    for (const auto& l : after.lines)
        if (l.RECORDNO != 0 && l.RECORDNO != caller_writes)
            if (auto f = write_line(l)) return f;
    return std::nullopt;
}

}  // namespace postings::sales

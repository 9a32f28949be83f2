/*
 * Posts purchase orders: storing, deleting, copying and voiding them and their lines, with the
 * effects on items, vendor ledger, vendor balances and running totals. The main path reads an
 * order with its lines and receipt rows into an OrderState, lets effects_of work out what that
 * state should have posted, and has post_effects write the difference between the states before
 * and after. The steps share the global record buffers (PUR, PUD, STO, STS, VEF, TOT), so a walk
 * over a file moves its buffer, and a record is fetched again before it is updated or removed.
 * Receipt rows must be adjusted before the after state is built, because it reads them again.
 */
#include "postings/purchasing.h"
#include "postings/inventory.h"
#include "postings/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "data/managers/writes.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "domain/amounts.h"
#include "domain/fields.h"
#include "domain/totals.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "postings/purchasing_frame.h"
#include "postings/purchasing_parts.h"
#include "postings/vendors.h"

namespace postings::purchasing {

using abc::Level;
using domain::Money;
using data::FileId;
using rt::blank;
namespace fs = rt::file;
using namespace frame;

namespace {

// A save that makes the customer's invoice: the order's share and the sales posting's.
const std::vector<FileId> kWithInvoice = {FileId::PURORDER, FileId::VENFIN,      FileId::VENDOR,
                                          FileId::TOTALINV, FileId::INVOICE,     FileId::DESCRIPTION,
                                          FileId::STOCK,    FileId::SERIALNO,    FileId::FINANCE,
                                          FileId::CUSTOMER};

bool tracked(const StockRecord& item, const SetUpRecord& set) { return !item.DoNotTrackStock && !set.DONOTTRACKSTOCK; }

// The item's units on order moved by `change`; a receipt clears the order's mark on it, units
// put on order set it. An item not tracked keeps none.
Failure move_on_order(const std::string& stock_no, double change, int32_t order_no, const PostOptions& o,
                     const SetUpRecord& set) {
    if (!fetch_item(stock_no) || !tracked(STO, set)) return std::nullopt;
    const StockRecord was = STO;
    // Never falls below zero: 5 on order with a change of -8 leaves 0, and the block further down
    // then clears the marks as well.
    STO.BackOrderAmount = std::max(0.0, STO.BackOrderAmount + change);
    if (change > 0) {
        STO.BackOrdered = 1;
        STO.BackOrderDate = o.date;
        STO.POrderNo = order_no;
        STO.SoldVendorHistory = 1;
    }
    if (o.received) {
        STO.BackOrderDate = 0;
        STO.POrderNo = 0;
    }
    if (STO.BackOrderAmount <= 0) {
        STO.BackOrdered = 0;
        STO.BackOrderDate = 0;
        STO.POrderNo = 0;
    }
    // An item the change leaves as it was is not written.
    if (STO == was) return std::nullopt;
    return update(FileId::STOCK);
}

// An order deleted with its units left on order: no open order holds them now, so each item
// keeps what the order still had on order as its own.
Failure keep_on_order(const OrderEffects& was, const SetUpRecord& set) {
    for (const auto& [key, item] : was.items) {
        // A void order has no items in its effects, so nothing is kept for it. post_effects has
        // left BackOrderAmount alone in this case, since the caller gave it the same items before
        // and after.
        if (item.on_order <= 0 || !fetch_item(item.stock_no) || !tracked(STO, set)) continue;
        STO.OnOrderKept += item.on_order;
        if (auto f = update(FileId::STOCK)) return f;
    }
    return std::nullopt;
}

// The items the lines made for the order ("new item") and named in `drop_items` go with them.
Failure drop_new_items(const std::vector<PurDescriptionRecord>& lines, const std::set<std::string>& drop_items) {
    // Only a line marked NEWITEM can take its item along. When two lines name the same item, the
    // first removes it and the fetch for the second finds nothing.
    for (const auto& l : lines)
        if (l.NEWITEM && drop_items.count(rt::CLIP(l.StockNo)) && fetch_item(l.StockNo))
            if (auto f = remove_current(FileId::STOCK)) return f;
    return std::nullopt;
}

// Besides filling `out`, a successful call leaves PUD and its file on the record, which is what
// update and remove_current work on. Callers therefore call it a second time after walking the
// file. Record number 0 stands for no stored line: the buffer is cleared and nothing is read.
bool stored_line(int32_t record_no, PurDescriptionRecord& out) {
    if (record_no == 0) {
        PUD = PurDescriptionRecord{};
        return false;
    }
    return stored_by_key(FileId::PURDESCRIPTION, PUD, PUD_RecordNo_Key, [&] { PUD.RECORDNO = record_no; }, out);
}

// Gives both the order's own row (CheckPurchaseOrder set) and its payment rows, and leaves VEF
// past the last of them.
std::vector<VenFinRecord> ledger_rows(int32_t order_no) {
    return rows_of(FileId::VENFIN, VEF, VEF_POrderNo_Key, [&] { VEF.POrderNo = order_no; },
                   [&] { return VEF.POrderNo == order_no; });
}

// Decides whether an order has a ledger row and a share in the totals. line_state relies on the
// Date test to hold back an order that is only reserved.
bool posted(const PurOrderRecord& o) { return o.POrderNo != 0 && o.Date != 0 && !o.VoidPurchaseOrder; }

using TotalsChange = std::map<int, TotalInvRecord>;

void add_share(TotalsChange& change, const PurOrderRecord& o, int sign) {
    const TotalInvRecord amounts = domain::order_amounts(o);
    // Records that are not priced take no amounts; they get only their count, in apply_totals.
    for (const domain::Counted& n : domain::order_records(o))
        if (n.priced) domain::add_amounts(change[n.record], amounts, sign);
}

// Applies the change to the purchase order records and refreshes their counts; a missing
// record is passed over.
Failure apply_totals(const TotalsChange& change) {
    // The count is taken from the file as it stands now, so callers insert or remove the order
    // before they post its effects.
    const int64_t count = fs::RECORDS(access(FileId::PURORDER)->file());
    for (const domain::Counted& n : domain::order_records(PurOrderRecord{})) {
        TOT = TotalInvRecord{};
        TOT.RECORDNO = uint8_t(n.record);
        if (access(FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key) != Level::Benign) continue;
        // A record without an entry in the change still gets its new count.
        if (auto it = change.find(n.record); it != change.end()) domain::add_amounts(TOT, it->second);
        TOT.TOTALITEMS = int32_t(count);
        if (auto f = update(FileId::TOTALINV)) return f;
    }
    return std::nullopt;
}

// The order's own ledger row made what `wanted` says (nullptr: none), what it owes its total less
// what the row was paid.
Failure put_own_row(int32_t order_no, const VenFinRecord* wanted) {
    std::vector<VenFinRecord> rows = ledger_rows(order_no);
    const VenFinRecord* own = nullptr;
    for (const auto& r : rows)
        if (r.CheckPurchaseOrder) own = &r;
    if (!wanted) {
        // Nothing wanted and nothing stored is already the right state, for example for a reserved
        // order.
        if (!own) return std::nullopt;
        VEF = VenFinRecord{};
        VEF.RECORDNO = own->RECORDNO;
        if (access(FileId::VENFIN)->TryFetch(VEF_RecordNo_Key) != Level::Benign) return failure_of(FileId::VENFIN);
        return remove_current(FileId::VENFIN);
    }
    VenFinRecord w = *wanted;
    // What was paid on the row belongs to the stored row, not to the order, so it is carried over
    // before the amount due is worked out: a total of 100 with 30 paid leaves 70 due.
    if (own) {
        w.RECORDNO = own->RECORDNO;
        w.AmountPaid = own->AmountPaid;
    }
    w.AmountDue = domain::owed(w.AMOUNTTOTAL, Money::of(w.AmountPaid)).amount();
    if (own) {
        // The walk over the order's rows left the file on the row after it: read it again.
        VEF = VenFinRecord{};
        VEF.RECORDNO = own->RECORDNO;
        if (access(FileId::VENFIN)->TryFetch(VEF_RecordNo_Key) != Level::Benign) return failure_of(FileId::VENFIN);
        // Only the fields that come from the order are laid over the stored row; its other fields
        // keep their values, and a row that ends up equal is not written.
        VenFinRecord merged = VEF;
        merged.POrderNo = w.POrderNo;
        merged.Vendor = w.Vendor;
        merged.AccountNo = w.AccountNo;
        merged.Date = w.Date;
        merged.Month = w.Month;
        merged.Year = w.Year;
        merged.AMOUNTTOTAL = w.AMOUNTTOTAL;
        merged.AmountDue = w.AmountDue;
        merged.DISPLAYPAYMENTTERMS = w.DISPLAYPAYMENTTERMS;
        merged.CheckPurchaseOrder = 1;
        if (VEF == merged) return std::nullopt;
        VEF = merged;
        return update(FileId::VENFIN);
    }
    VEF = w;
    VEF.RECORDNO = 0;
    return insert(FileId::VENFIN);
}

Money paid_on(const std::vector<VenFinRecord>& rows) {
    Money paid;
    // The order's own row counts too, since it can carry an amount paid just as the payment rows
    // do.
    for (const auto& r : rows) paid += Money::of(r.AmountPaid);
    return paid;
}

// Payment rows' side effects taken back: their business-expense records and total 17.
Failure undo_expenses(const std::vector<VenFinRecord>& rows) {
    for (const auto& r : rows) {
        // The order's own row is not a payment and is skipped here.
        if (r.CheckPurchaseOrder) continue;
        // The share is worked out before the expense record is deleted, then posted against an
        // empty one, which takes it out of the total.
        const auto was = vendors::expense_share(r);
        if (auto f = vendors::delete_expense(r)) return f;
        if (auto f = bookkeeping::post_expense_share(was, {})) return f;
    }
    return std::nullopt;
}

// Works from record numbers gathered beforehand, so the removals do not disturb a walk over the
// same file. `prime` must clear the file's buffer and set the number that `key` looks up; a row
// already gone is passed over.
Failure delete_rows_of(FileId id, const std::vector<int32_t>& record_nos, const fs::Key& key,
                      const std::function<void(int32_t)>& prime) {
    for (int32_t no : record_nos) {
        prime(no);
        if (access(id)->TryFetch(key) != Level::Benign) continue;
        // What a received-stock row brought stays on hand without it: its item's opening figure keeps it.
        const StstrendRecord row = STS;
        if (auto f = remove_current(id)) return f;
        if (id == FileId::STSTREND && row.RECEIVEDTOTAL != 0)
            if (auto f = inventory::move_opening(row.StockNo, row.RECEIVEDTOTAL)) return f;
    }
    return std::nullopt;
}

}  // namespace

namespace frame {

// On success PUR and the file stand on the order, so callers can update or remove it straight
// away. Order number 0 is answered with false without a read, and `out` is left untouched whenever
// the result is false.
bool fetch_order(int32_t order_no, PurOrderRecord& out) {
    PUR = PurOrderRecord{};
    PUR.POrderNo = order_no;
    if (order_no == 0 || access(FileId::PURORDER)->TryFetch(PUR_POrderNo_Key) != Level::Benign) return false;
    out = PUR;
    return true;
}

std::vector<StstrendRecord> receipt_rows(int32_t order_no) {
    return rows_of(FileId::STSTREND, STS, STS_PurOrderNo_Key, [&] { STS.PORDERNO = order_no; },
                   [&] { return STS.PORDERNO == order_no; });
}

StstrendRecord receipt_row_of(const PurDescriptionRecord& l, int32_t order_no, double units) {
    StstrendRecord r{};
    r.PORDERNO = order_no;
    r.PODATE = l.Date;
    r.Vendor = rt::CLIP(l.Vendor);
    r.ACCOUNTNO = rt::CLIP(l.ACCOUNTNO);
    r.StockNo = rt::CLIP(l.StockNo);
    r.PARTNO = rt::CLIP(l.PARTNO);
    r.COST = l.COST;
    // Due and received start out equal, which is how follow_receipts later recognises a row whose
    // offered amount nobody has changed.
    r.AMOUNTRECEIVED = units;
    r.AMOUNTDUE = units;
    r.DESCRIPTION = rt::CLIP(l.DESCRIPTION).substr(0, 250);
    return r;
}

}  // namespace frame

OrderFiles::OrderFiles() {
    // Only files that opened are remembered, so the destructor closes exactly as many as were
    // opened here.
    for (FileId id : kWritten)
        if (access(id)->Open() == Level::Benign) opened_.push_back(access(id));
    if (access(FileId::SETUP)->Open() == Level::Benign) opened_.push_back(access(FileId::SETUP));
}

OrderFiles::~OrderFiles() {
    for (auto* f : opened_) f->Close();
}

// Can be called outside a posting: read_rows_of opens the file for the read and puts PUD back
// afterwards.
std::vector<PurDescriptionRecord> order_lines(int32_t order_no) {
    return read_rows_of(
        FileId::PURDESCRIPTION, PUD, PUD_PurOrderItem_Key, [&] { PUD.PurOrderNo = order_no; },
        [&] { return PUD.PurOrderNo == order_no; });
}

// Works out, without reading or writing a file, what an order in this state should have posted.
// Units on order come from the lines until an item has receipt rows, and from what is due on those
// rows after that. Lines of 10 and 5 for one item give 15; once it has rows with 4 and -2 due,
// they give 4, because a negative amount due counts as 0.
OrderEffects effects_of(const OrderState& s) {
    OrderEffects e;
    const PurOrderRecord* o = s.order ? &*s.order : nullptr;
    // A void order holds no units on order. A missing order still counts its lines, so save_order
    // sees the same units before and after a first save and does not post them again.
    if (!o || !o->VoidPurchaseOrder) {
        std::map<std::string, double> due;
        std::set<std::string> with_rows;
        for (const auto& r : s.receipts) {
            const std::string key = rt::UPPER(rt::CLIP(r.StockNo));
            due[key] += std::max(0.0, r.AMOUNTDUE);
            with_rows.insert(key);
        }
        for (const auto& l : s.lines) {
            if (blank(l.StockNo)) continue;
            // Upper case makes lines that spell an item differently share one entry; the first
            // spelling met is kept in stock_no for the fetch.
            const std::string key = rt::UPPER(rt::CLIP(l.StockNo));
            OrderEffects::Item& item = e.items[key];
            if (item.stock_no.empty()) item.stock_no = rt::CLIP(l.StockNo);
            if (!with_rows.count(key)) item.on_order += l.QUANTITY;
        }
        for (auto& [key, item] : e.items)
            if (with_rows.count(key)) item.on_order = due[key];
    }
    if (!o) return e;
    // Named before the posted() test, so that the vendor's balance is worked out again for a void
    // order too.
    if (!blank(o->Vendor)) e.vendors.insert(rt::CLIP(o->Vendor));
    if (!posted(*o)) return e;
    VenFinRecord r{};
    r.POrderNo = o->POrderNo;
    r.Vendor = rt::CLIP(o->Vendor);
    r.AccountNo = rt::CLIP(o->AccountNo);
    r.Date = o->Date;
    r.Month = rt::MONTH(o->Date);
    r.Year = rt::YEAR(o->Date);
    r.AMOUNTTOTAL = o->TOTALDUE;
    // Provisional: put_own_row works out the amount due again from what the stored row was paid.
    r.AmountDue = o->TOTALDUE;
    r.DISPLAYPAYMENTTERMS = rt::CLIP(o->PAYMENTTERMS);
    r.CheckPurchaseOrder = 1;
    e.own_row = r;
    add_share(e.totals, *o, +1);
    return e;
}

OrderState order_state(int32_t order_no, const PurOrderRecord* order) {
    OrderState s;
    PurOrderRecord stored;
    // A given order stands in for the stored one, so a form's unsaved values can be judged against
    // the lines and rows on file.
    if (order) s.order = *order;
    else if (fetch_order(order_no, stored)) s.order = stored;
    // A zero number would match rows that belong to no order, so neither lines nor receipts are
    // read for it.
    if (order_no == 0) return s;
    s.lines = rows_of(FileId::PURDESCRIPTION, PUD, PUD_PurOrderItem_Key, [&] { PUD.PurOrderNo = order_no; },
                      [&] { return PUD.PurOrderNo == order_no; });
    s.receipts = receipt_rows(order_no);
    return s;
}

// Writes the difference between two sets of effects: items first, then the order's own ledger row,
// vendor balances and totals. Posting the same effects twice changes no units and no amounts. The
// ledger row has to come before the balances, because a balance is the sum of its rows.
Failure post_effects(int32_t order_no, const OrderEffects& before, const OrderEffects& after, const SetUpRecord& set,
                    const PostOptions& o) {
    POSTING_REACHED();
    std::set<std::string> keys;
    // Items from both sides are needed: one found only before has lost its units, one found only
    // after has gained them.
    for (const auto& [k, _] : before.items) keys.insert(k);
    for (const auto& [k, _] : after.items) keys.insert(k);
    for (const auto& key : keys) {
        auto b = before.items.find(key), a = after.items.find(key);
        // With 10 on order before and 6 after the change is -4; an item missing on one side counts
        // as 0 there.
        const double change = (a == after.items.end() ? 0 : a->second.on_order) -
                              (b == before.items.end() ? 0 : b->second.on_order);
        // Quantities are doubles, and sums such as 0.1 + 0.2 differ from 0.3 by a tiny remainder
        // that must not count as a movement.
        if (std::abs(change) < 1e-9) continue;
        const std::string& stock_no = a != after.items.end() ? a->second.stock_no : b->second.stock_no;
        if (auto f = move_on_order(stock_no, change, order_no, o, set)) return f;
    }
    // No row wanted after means the stored one is removed, as when an order is voided.
    if (before.own_row || after.own_row)
        if (auto f = put_own_row(order_no, after.own_row ? &*after.own_row : nullptr)) return f;
    // Each vendor's balance is what its rows now add up to: a void order's payments stay on the
    // ledger, and on the balance, until they are deleted.
    std::set<std::string> vendors = before.vendors;
    vendors.insert(after.vendors.begin(), after.vendors.end());
    for (const auto& vendor : vendors) {
        if (auto f = vendors::store_vendor_balance(vendor)) return f;
        if (after.own_row && vendor == rt::CLIP(after.own_row->Vendor))
            if (auto f = vendors::post_vendor(vendor, {.finance_present = true, .inventory_present = true})) return f;
    }
    TotalsChange change;
    // Taking the old share off and adding the new one nets out per record: 100 before and 120
    // after adds 20. A totals record that the order moved away from gets only the negative part.
    for (const auto& [n, t] : before.totals) domain::add_amounts(change[n], t, -1);
    for (const auto& [n, t] : after.totals) domain::add_amounts(change[n], t, +1);
    // Saving or deleting an order can change the number of orders even when the amounts are equal;
    // `recount` makes the counts be written then.
    if (!o.recount && before.totals == after.totals) return std::nullopt;
    return apply_totals(change);
}

namespace {

// The item side of storing a line beside its units on order (the effects'): an item the line
// makes for the order, with nothing on hand or on order yet, and the line's part number on its
// item.
Failure line_item(const PurDescriptionRecord* stored, PurDescriptionRecord& result, const PurOrderRecord& order,
                 bool create_item, const SetUpRecord& set) {
    // Creating comes before post_effects, because move_on_order passes over an item it cannot
    // fetch and the new item would miss its units on order. An existing line never creates an
    // item.
    if (!stored && create_item && !fetch_item(result.StockNo) && !blank(result.StockNo)) {
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(result.StockNo);
        STO.Vendor = rt::CLIP(result.Vendor);
        STO.AccountNo = rt::CLIP(order.AccountNo);
        STO.Catagory = rt::CLIP(result.CATAGORY);
        STO.PartNo = rt::CLIP(result.PARTNO);
        STO.PackageSize = rt::CLIP(result.PACKAGESIZE);
        STO.Cost = result.COST;
        STO.Description = rt::CLIP(result.DESCRIPTION);
        STO.DateAdded = rt::TODAY();
        // Nothing is on hand until the order is received.
        STO.AmountInStock = 0;
        inventory::open_item(STO, 0);
        STO.SoldVendorHistory = 1;
        if (auto f = insert(FileId::STOCK)) return f;
        // The mark lets drop_new_items remove the item again if the line or its order goes.
        result.NEWITEM = 1;
        return std::nullopt;
    }
    if (fetch_item(result.StockNo) && tracked(STO, set) && rt::CLIP(STO.PartNo) != rt::CLIP(result.PARTNO)) {
        STO.PartNo = rt::CLIP(result.PARTNO);
        if (auto f = update(FileId::STOCK)) return f;
    }
    return std::nullopt;
}

// The state with the line `record_no` (0: none) as `line` leaves it (nullptr: gone); the rows
// read again.
OrderState with_line(OrderState s, int32_t record_no, const PurDescriptionRecord* line) {
    std::vector<PurDescriptionRecord> lines;
    for (const auto& l : s.lines)
        if (record_no == 0 || l.RECORDNO != record_no) lines.push_back(l);
    if (line) lines.push_back(*line);
    s.lines = std::move(lines);
    const int32_t no = s.order ? s.order->POrderNo : line ? line->PurOrderNo : 0;
    // Read again rather than copied from the state, since follow_receipts has just changed them.
    s.receipts = receipt_rows(no);
    return s;
}

// The order's received-stock rows follow its lines once receiving has made them: a line's change
// of quantity moves what is due on its item's row (a row is added for an item the order had none
// of), a line gone takes its quantity off, and a row not received yet that is then due nothing
// goes. A row not received yet still offers what is due as its amount.
Failure follow_receipts(int32_t order_no, const PurDescriptionRecord* before, const PurDescriptionRecord* after) {
    const std::vector<StstrendRecord> rows = receipt_rows(order_no);
    // Without receipt rows the units on order are counted from the lines, so there is nothing to
    // move.
    if (rows.empty()) return std::nullopt;
    auto move = [&](const PurDescriptionRecord& l, double delta) -> Failure {
        if (delta == 0) return std::nullopt;
        const StstrendRecord* row = nullptr;
        for (const auto& r : rows)
            if (rt::equal_nocase(rt::CLIP(r.StockNo), rt::CLIP(l.StockNo)) &&
                (!blank(l.StockNo) || rt::equal_nocase(rt::CLIP(r.PARTNO), rt::CLIP(l.PARTNO)))) {
                row = &r;
                break;
            }
        if (!row) {
            // With no row there is nothing to take a reduction from.
            if (delta < 0) return std::nullopt;
            STS = receipt_row_of(l, order_no, delta);
            return insert(FileId::STSTREND);
        }
        // The walk that gathered the rows has moved on, so the row is fetched again by its record
        // number before it is changed.
        STS = StstrendRecord{};
        STS.RECORDNO = row->RECORDNO;
        if (access(FileId::STSTREND)->TryFetch(STS_RecordNo_Key) != Level::Benign) return failure_of(FileId::STSTREND);
        const bool untouched = awaits_posting(STS) && STS.DATERECEIVED == 0;
        // Compared before the amount due moves. With 10 due and 10 offered, a change of -3 makes
        // both 7; had the clerk entered 4 as received, the 4 stays and only the due becomes 7.
        const bool offered = STS.AMOUNTRECEIVED == STS.AMOUNTDUE;
        STS.AMOUNTDUE += delta;
        if (untouched && STS.AMOUNTDUE <= 0) return remove_current(FileId::STSTREND);
        if (untouched && offered) STS.AMOUNTRECEIVED = STS.AMOUNTDUE;
        return update(FileId::STSTREND);
    };
    const bool same = before && after && rt::equal_nocase(rt::CLIP(before->StockNo), rt::CLIP(after->StockNo)) &&
                      rt::equal_nocase(rt::CLIP(before->PARTNO), rt::CLIP(after->PARTNO));
    // The same item and part on both sides needs one move by the difference: a quantity going from
    // 10 to 7 moves -3.
    if (same) return move(*after, after->QUANTITY - before->QUANTITY);
    if (before)
        if (auto f = move(*before, -before->QUANTITY)) return f;
    if (after) return move(*after, after->QUANTITY);
    return std::nullopt;
}

}  // namespace

std::vector<rt::file::File*> order_files() { return files_of(kOrder); }

namespace {
// The order a line is stored on, the form's record in place of the stored one; a new order whose
// number is only reserved posts nothing but its lines' units until it is saved (no ledger row,
// no balance: giving it up has nothing else to take back).
OrderState line_state(const PurOrderRecord& order) {
    PurOrderRecord stored{};
    // A stored order without a date is only a reserved number.
    if (fetch_order(order.POrderNo, stored) && stored.Date != 0) return order_state(order.POrderNo, &order);
    PurOrderRecord reserved = order;
    // With Date 0 posted() is false, so effects_of gives the units and the vendor's name but no
    // ledger row and no totals share. with_line copies the order, so the state after is held back
    // in the same way.
    reserved.Date = 0;
    return order_state(order.POrderNo, &reserved);
}

// The order as its form holds it still stands, and the stored line `record_no` (0: none) is
// still one of its lines.
Failure held_stands(const HeldDocument* held, int32_t record_no) {
    // A null `held` means that the caller holds no document to judge.
    if (!held) return std::nullopt;
    PurOrderRecord stored{};
    const bool found = fetch_order(held->number, stored);
    if (auto f = held_document_stands(*held, "Purchase Order " + std::to_string(held->number), found, stored.RECORDNO,
                                      stored.Date != 0))
        return f;
    PurDescriptionRecord line{};
    if (record_no != 0 && stored_line(record_no, line)) return line_of_held(*held, line.PurOrderNo);
    return std::nullopt;
}
}  // namespace

// Posts everything that storing a line moves but leaves the line itself for the caller to write;
// store_order_line does the same work and writes it too. `line` is changed only on success, when
// it may come back marked NEWITEM.
Failure post_line_stock(int32_t stored_record_no, PurDescriptionRecord& line, const PurOrderRecord& order,
                       bool create_item, const HeldDocument* held) {
    POSTING_REACHED();
    // A copy is worked on because the body reads other lines into PUD, and `line` may be that very
    // buffer.
    PurDescriptionRecord result = line;
    Failure f;
    {
        // The block ends before `line` is assigned, so handing back the kept buffers cannot
        // overwrite the result.
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            if (auto f = held_stands(held, stored_record_no)) return f;
            PurDescriptionRecord stored{};
            const bool exists = stored_line(stored_record_no, stored);
            // The state before has to be read ahead of line_item and follow_receipts, as the
            // latter changes the receipt rows that effects_of counts from.
            const OrderState before = line_state(order);
            if (auto f = line_item(exists ? &stored : nullptr, result, order, create_item, set)) return f;
            if (auto f = follow_receipts(order.POrderNo, exists ? &stored : nullptr, &result)) return f;
            const OrderState after = with_line(before, exists ? stored_record_no : 0, &result);
            if (auto f = post_effects(order.POrderNo, effects_of(before), effects_of(after), set, {.date = result.Date}))
                return f;
            // The caller writes the line over the record where the file stands: back on it.
            if (exists && !stored_line(stored_record_no, stored)) return failure_of(FileId::PURDESCRIPTION);
            return std::nullopt;
        });
    }
    if (!f) line = result;
    return f;
}

// Stores a line together with its effects. A RECORDNO that is on file updates that record,
// anything else inserts a new one, and on success `line` comes back with the values stored, the
// new line's number included.
Failure store_order_line(PurDescriptionRecord& line, const PurOrderRecord& order, bool create_item) {
    POSTING_REACHED();
    PurDescriptionRecord result = line;
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            PurDescriptionRecord stored{};
            const bool exists = stored_line(result.RECORDNO, stored);
            // The order passed in decides where the line belongs, whatever number the line
            // carried.
            result.PurOrderNo = order.POrderNo;
            const OrderState before = line_state(order);
            if (auto f = line_item(exists ? &stored : nullptr, result, order, create_item, set)) return f;
            if (auto f = follow_receipts(order.POrderNo, exists ? &stored : nullptr, &result)) return f;
            const OrderState after = with_line(before, exists ? result.RECORDNO : 0, &result);
            if (auto f = post_effects(order.POrderNo, effects_of(before), effects_of(after), set, {.date = result.Date}))
                return f;
            auto* pud = access(FileId::PURDESCRIPTION);
            if (exists) {
                // line_state walked the order's lines and left the file elsewhere, so the record
                // is fetched again before it is overwritten.
                if (!stored_line(result.RECORDNO, stored)) return failure_of(pud);
                PUD = result;
                return update(FileId::PURDESCRIPTION);
            }
            PUD = result;
            PUD.RECORDNO = 0;
            if (PUD.ItemNo == 0) {
                // Numbered after the order's last line.
                const auto lines = order_lines(order.POrderNo);
                PUD = result;
                PUD.RECORDNO = 0;
                // The lines come in key order, so the last has the highest number: a last line
                // numbered 5 gives 6, an order without lines gives 1.
                PUD.ItemNo = lines.empty() ? 1 : lines.back().ItemNo + 1;
            }
            if (auto f = insert(pud)) return f;
            result = PUD;
            return std::nullopt;
        });
    }
    if (!f) line = result;
    return f;
}

// Tells whether an item can go along with the line that made it: none on hand, no other purchase
// line, no row in DESCRIPTION and no receipt row marked "U". An item not on file answers false, as
// there is nothing to drop.
bool new_item_unused(const std::string& stock_no, int32_t line_record_no) {
    auto keep = kept_buffers();
    OrderFiles files;
    if (!fetch_item(stock_no)) return false;
    if (STO.AmountInStock != 0) return false;
    const std::string no = rt::CLIP(stock_no);
    auto others = rows_of(FileId::PURDESCRIPTION, PUD, PUD_StockNo_Key, [&] { PUD.StockNo = no; },
                          [&] { return rt::equal_nocase(rt::CLIP(PUD.StockNo), no); });
    for (const auto& l : others)
        if (l.RECORDNO != line_record_no) return false;
    DEC = DescriptionRecord{};
    DEC.StockNo = no;
    // The walk starts at the item with a cleared date, ahead of its dated rows, so a single read
    // shows whether it has one.
    fs::SET(DEC_StockNoDate_Key, DEC_StockNoDate_Key);
    if (access(FileId::DESCRIPTION)->TryNext() == Level::Benign && rt::equal_nocase(rt::CLIP(DEC.StockNo), no)) return false;
    STS = StstrendRecord{};
    STS.StockNo = no;
    fs::SET(STS_StockNo_Key, STS_StockNo_Key);
    while (access(FileId::STSTREND)->TryNext() == Level::Benign && rt::equal_nocase(rt::CLIP(STS.StockNo), no))
        if (rt::CLIP(STS.UPDATED) == "U") return false;
    return true;
}

Failure delete_order_line(int32_t record_no, const std::set<std::string>& drop_items, const HeldDocument* held) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        if (auto f = held_stands(held, record_no)) return f;
        PurDescriptionRecord stored;
        // A line already gone counts as deleted, not as a failure.
        if (!stored_line(record_no, stored)) return std::nullopt;
        const OrderState before = order_state(stored.PurOrderNo);
        const bool void_order = before.order && before.order->VoidPurchaseOrder;
        // A void order has no units on order and its receipts no longer follow its lines, so the
        // line is simply removed.
        if (!void_order) {
            if (auto f = follow_receipts(stored.PurOrderNo, &stored, nullptr)) return f;
            const OrderState after = with_line(before, record_no, nullptr);
            if (auto f = post_effects(stored.PurOrderNo, effects_of(before), effects_of(after), set, {.date = stored.Date}))
                return f;
            // Dropped only after the effects are posted, because taking the units off still needs
            // the item on file.
            if (auto f = drop_new_items({stored}, drop_items)) return f;
        }
        if (!stored_line(record_no, stored)) return failure_of(FileId::PURDESCRIPTION);
        return remove_current(FileId::PURDESCRIPTION);
    });
}

// Takes the source's contents under the number and record place of `fresh`, without its history of
// payment, printing, shipping, receipt and voiding. Clearing InvoiceNo matters to save_order,
// which makes an invoice only for an order that names none. Nothing is written here.
PurOrderRecord copied_order(const PurOrderRecord& source, const PurOrderRecord& fresh) {
    PurOrderRecord copy = source;
    copy.RECORDNO = fresh.RECORDNO;
    copy.POrderNo = fresh.POrderNo;
    copy.DATEPAID = 0;
    copy.PRINTED.clear();
    copy.InvoiceNo = 0;
    copy.SHIPPINGTRACKINGNO.clear();
    copy.DateRecveived = 0;
    copy.VoidPurchaseOrder = 0;
    copy.VOIDDATE = 0;
    copy.VOIDSALESMAN.clear();
    domain::set_paid(copy, Money{});
    return copy;
}

// Proposes the whole amount still owed as the payment; only the row in memory is changed.
void offer_payment(VenFinRecord& row, const PurOrderRecord& order) { row.AmountPaid = order.AmountOwed; }

Failure copy_order_lines(int32_t from, const PurOrderRecord& order) {
    POSTING_REACHED();
    for (auto l : order_lines(from)) {
        // Zero makes store_order_line insert a new record instead of overwriting the source
        // order's line.
        l.RECORDNO = 0;
        l.PurOrderNo = order.POrderNo;
        l.Date = order.Date;
        l.MONTH = rt::MONTH(order.Date);
        // The item was made for the source order, so dropping the copy must not take it along.
        l.NEWITEM = 0;
        if (auto f = store_order_line(l, order, false)) return f;
    }
    return std::nullopt;
}

// Saves an order's header, makes the customer's invoice first if asked to, and posts the effects.
// The order is judged against `as_read` before anything is written. `order` is replaced by the
// stored values only on success.
Failure save_order(PurOrderRecord& order, InvoiceFromOrder* invoice, const PurOrderRecord* as_read) {
    POSTING_REACHED();
    PurOrderRecord out = order;
    // Copied at once, since the pointer may lead to a buffer that the body overwrites.
    const std::optional<PurOrderRecord> read = as_read ? std::optional<PurOrderRecord>(*as_read) : std::nullopt;
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord& set) -> Failure {
            PurOrderRecord stored{};
            const bool exists = fetch_order(out.POrderNo, stored);
            if (auto f = unchanged_since(FileId::PURORDER, exists ? &stored : nullptr, read ? &*read : nullptr,
                                         "Purchase Order " + std::to_string(out.POrderNo)))
                return f;
            // The invoice it made ships its goods to its customer.
            if (exists && stored.InvoiceNo != 0 &&
                rt::UPPER(rt::CLIP(stored.CustomerNo)) != rt::UPPER(rt::CLIP(out.CustomerNo)))
                return abc::refusal("Purchase order " + std::to_string(out.POrderNo) + " made invoice " +
                                    std::to_string(stored.InvoiceNo) + " for customer " + rt::CLIP(stored.CustomerNo) +
                                    ": the order's customer cannot be changed while it names the invoice.");
            // An order that already names an invoice does not get a second one when it is saved
            // again.
            if (invoice && out.InvoiceNo == 0) {
                // The customer's invoice, posted by the sales posting inside this transaction.
                INV = InvoiceRecord{};
                // This puts a record on file under the next invoice number; it is fetched again
                // below so that the header takes over its place.
                if (access(FileId::INVOICE)->TryPrimeAutoInc() != Level::Benign) return failure_of(FileId::INVOICE);
                const int32_t no = INV.InvoiceNo;
                invoice->header.InvoiceNo = no;
                bool repriced = false;
                for (auto d : invoice->lines) {
                    d.InvoiceNo = no;
                    bool priced = false;
                    if (auto f = sales::store_line(d, false, &invoice->header, &priced)) return f;
                    // One line with a changed price is enough for the whole document to be saved
                    // as repriced.
                    repriced = repriced || priced;
                }
                InvoiceRecord header = invoice->header;
                INV = InvoiceRecord{};
                INV.InvoiceNo = no;
                if (access(FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return failure_of(FileId::INVOICE);
                header.RECORDNO = INV.RECORDNO;
                auto r = sales::save_document(header, repriced);
                if (r.failure) return r.failure;
                invoice->header = header;
                out.InvoiceNo = no;
            }
            // Payments recorded against the stored order stay with it.
            const std::vector<VenFinRecord> rows = ledger_rows(out.POrderNo);
            // The paid amount is worked out from the ledger, not taken from the form: rows of 30
            // and 20 give 50. A payment date already set is kept.
            domain::set_paid(out, paid_on(rows));
            if (out.DATEPAID == 0 && out.AmountPaid > 0) out.DATEPAID = rt::TODAY();
            // The effects before and after, the order's lines and rows as they stand.
            OrderState before = order_state(out.POrderNo);
            // With no order before, its whole ledger row and totals share count as new.
            if (!exists) before.order.reset();
            // Lines and receipts are the same on both sides, so units on order move only when the
            // order's void mark changes.
            OrderState after = before;
            after.order = out;
            // The order itself, then what its effects moved, the totals counting it.
            auto* pur = access(FileId::PURORDER);
            if (exists) {
                if (!fetch_order(out.POrderNo, stored)) return failure_of(pur);
                // The stored record's own place is kept, whatever number the caller's copy
                // carries.
                const int32_t rec = PUR.RECORDNO;
                PUR = out;
                PUR.RECORDNO = rec;
                if (auto f = update(FileId::PURORDER)) return f;
            } else {
                PUR = out;
                if (auto f = insert(pur)) return f;
            }
            out = PUR;
            after.order = out;
            return post_effects(out.POrderNo, effects_of(before), effects_of(after), set,
                                {.date = out.Date, .recount = true});
        }, invoice ? kWithInvoice : kOrder);
    }
    if (!f) order = out;
    return f;
}

namespace {
Failure reservation_stands(int32_t order_no, int32_t record_no, bool posted_by_form) {
    PurOrderRecord stored{};
    const bool found = fetch_order(order_no, stored);
    // A stored date counts as saved, unless the form itself posted the order.
    return postings::reservation_stands("Purchase Order " + std::to_string(order_no), found, stored.RECORDNO,
                                        !posted_by_form && stored.Date != 0, record_no);
}
}  // namespace

Failure save_reserved_order(PurOrderRecord& order, int32_t record_no, InvoiceFromOrder* invoice,
                            const PurOrderRecord* as_read) {
    POSTING_REACHED();
    PurOrderRecord out = order;
    Failure f;
    {
        auto keep = kept_buffers();
        f = in_transaction([&](const SetUpRecord&) -> Failure {
            // The check and the save share one transaction, so no other station can take the
            // number between them. A non-null `as_read` tells that the form has already posted its
            // order.
            if (auto f = reservation_stands(out.POrderNo, record_no, as_read != nullptr)) return f;
            out.RECORDNO = record_no;
            return save_order(out, invoice, as_read);
        }, invoice ? kWithInvoice : kOrder);
    }
    if (!f) order = out;
    return f;
}

Failure give_up_order(int32_t order_no, int32_t record_no, bool posted_by_form, const std::set<std::string>& drop_items) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord&) -> Failure {
        // The record number alone is no proof: a number deleted and given again may get it again.
        if (reservation_stands(order_no, record_no, posted_by_form)) return std::nullopt;  // not this form's
        // Giving up takes everything back: the units on order, the payments' expenses and the
        // items made for the order that are named in `drop_items`.
        return delete_order(order_no, true, drop_items, true);
    });
}

// Removes an order with its lines, receipt rows and ledger rows, then posts the difference to an
// empty state. An order not on file is a success with nothing done. With `undo_payments` false the
// payment rows still go, but their expense records are left alone.
Failure delete_order(int32_t order_no, bool return_stock, const std::set<std::string>& drop_items,
                    bool undo_payments) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        PurOrderRecord stored;
        if (!fetch_order(order_no, stored)) return std::nullopt;
        // Taken before the first removal, as the effects to undo can no longer be read from the
        // files afterwards.
        const OrderState before = order_state(order_no);
        // A received order, or one whose clerk keeps its units on order, leaves the stock alone.
        const bool keep_stock = stored.VoidPurchaseOrder || stored.DateRecveived != 0 || !return_stock;
        for (const auto& l : before.lines) {
            PurDescriptionRecord line;
            if (!stored_line(l.RECORDNO, line)) continue;
            if (auto f = remove_current(FileId::PURDESCRIPTION)) return f;
        }
        std::vector<int32_t> nos;
        for (const auto& r : receipt_rows(order_no)) nos.push_back(r.RECORDNO);
        if (auto f = delete_rows_of(FileId::STSTREND, nos, STS_RecordNo_Key, [](int32_t n) {
                STS = StstrendRecord{};
                STS.RECORDNO = n;
            }))
            return f;
        const std::vector<VenFinRecord> rows = ledger_rows(order_no);
        if (undo_payments)
            if (auto f = undo_expenses(rows)) return f;
        nos.clear();
        for (const auto& r : rows) nos.push_back(r.RECORDNO);
        if (auto f = delete_rows_of(FileId::VENFIN, nos, VEF_RecordNo_Key, [](int32_t n) {
                VEF = VenFinRecord{};
                VEF.RECORDNO = n;
            }))
            return f;
        if (!fetch_order(order_no, stored)) return failure_of(FileId::PURORDER);
        if (auto f = remove_current(FileId::PURORDER)) return f;
        const OrderEffects was = effects_of(before);
        OrderEffects none;
        none.vendors = was.vendors;  // their balances follow the rows left
        // A payment row may name another vendor than the order does, and that balance has to
        // follow as well.
        for (const auto& r : rows)
            if (!blank(r.Vendor)) none.vendors.insert(rt::CLIP(r.Vendor));
        // Equal items before and after make every change 0, so post_effects leaves the units where
        // they are.
        if (keep_stock) none.items = was.items;
        if (auto f = post_effects(order_no, was, none, set, {.recount = true})) return f;
        if (keep_stock)
            if (auto f = keep_on_order(was, set)) return f;
        // Items made for the order go only when its units were taken back; otherwise they still
        // hold stock figures.
        return keep_stock ? std::nullopt : drop_new_items(before.lines, drop_items);
    });
}

bool can_void(const PurOrderRecord& o) {
    // A received order can be voided once it owes nothing: with 25 still owed it is refused, with
    // 0 it is allowed. An order not yet received can be voided whatever it owes.
    return !o.VoidPurchaseOrder && !(o.DateRecveived != 0 && o.AmountOwed > 0);
}

Failure void_order(int32_t order_no, int32_t date, const std::string& salesman,
                  const std::set<std::string>& drop_items) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord& set) -> Failure {
        PurOrderRecord stored;
        // An order that is missing or cannot be voided is left alone and reported as no failure,
        // so callers who need to tell the clerk ask can_void first.
        if (!fetch_order(order_no, stored) || !can_void(stored)) return std::nullopt;
        const OrderState before = order_state(order_no);
        std::vector<int32_t> nos;
        // Rows marked "U" stay on file with the void order; the others go.
        for (const auto& r : receipt_rows(order_no))
            if (rt::CLIP(r.UPDATED) != "U") nos.push_back(r.RECORDNO);
        if (auto f = delete_rows_of(FileId::STSTREND, nos, STS_RecordNo_Key, [](int32_t n) {
                STS = StstrendRecord{};
                STS.RECORDNO = n;
            }))
            return f;
        OrderState after = before;
        // The mark alone makes effects_of give no units, no ledger row and no totals share, so
        // post_effects takes all three back while the lines and payment rows remain.
        after.order->VoidPurchaseOrder = 1;
        after.order->VOIDDATE = date;
        after.order->VOIDSALESMAN = salesman;
        after.receipts = receipt_rows(order_no);
        if (!fetch_order(order_no, stored)) return failure_of(FileId::PURORDER);
        const int32_t rec = PUR.RECORDNO;
        PUR = *after.order;
        PUR.RECORDNO = rec;
        if (auto f = update(FileId::PURORDER)) return f;
        if (auto f = post_effects(order_no, effects_of(before), effects_of(after), set, {.recount = true})) return f;
        // Comes last, since post_effects still has to fetch these items to take their units off.
        return drop_new_items(before.lines, drop_items);
    });
}

}  // namespace postings::purchasing

/*
 * Keeps an item's on hand, opening figure, serial counts, kit components and place in the stock
 * total in step as items, kit rows, receipts and serial numbers change. The figures rest on one
 * relation: on hand is the opening amount plus the movements the stored rows make, so a change
 * backed by a stored row moves on hand alone, and a change by hand moves both. Item changes are
 * posted as the difference between two effects_of values through post_item, while smaller ones
 * edit the record inside change_stored_item. Records pass through shared file buffers such as STO
 * and SPE, which the read helpers save and put back. An empty Failure means success or nothing to
 * do, and callers stop at the first real one.
 */
#include "postings/inventory.h"
#include "postings/coverage.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/view.h"
#include "platform/rt/strings.h"
#include "postings/posting.h"
#include "postings/sales.h"
#include "postings/sales_change.h"
#include "postings/sales_effects.h"

namespace postings::inventory {

namespace fs = rt::file;
using abc::failure_of;
using abc::Level;
using rt::CLIP;

namespace {
std::string clip(const std::string& s) { return CLIP(s); }
}  // namespace

namespace {

// Runs `fn` with the item fetched into the buffer; the buffer is put back afterwards.
template <class Fn>
auto with_stored_item(const std::string& stock_no, Fn fn) -> decltype(fn(true)) {
    auto* sto = data::access(data::FileId::STOCK);
    // With the stock file unusable, `fn` still runs, told that nothing was found, so its result
    // type covers that case too.
    if (sto->UseFile() != Level::Benign) return fn(false);
    int saved = sto->SaveBuffer();
    STO.StockNo = rt::CLIP(stock_no);
    // A blank number is not looked up and counts as not found.
    bool found = !rt::CLIP(stock_no).empty() && sto->TryFetch(STO_StockNo_Key) == Level::Benign;
    // `fn` sees the item in STO only until the restore below, so what it returns must be a copy
    // and not a reference into the buffer.
    auto result = fn(found);
    sto->RestoreBuffer(saved);
    return result;
}

}  // namespace

// Gives 0 both for an item with nothing on hand and for one not on file; a caller that must tell
// them apart needs stored_item.
double stored_on_hand(const std::string& stock_no) {
    return with_stored_item(stock_no, [](bool found) { return found ? STO.AmountInStock : 0.0; });
}

// Hands the freshly fetched record to `change` and writes it when that returns true. An item not
// on file is no failure, so a posting over a free-text or deleted number passes quietly. The
// caller's own STO is put back afterwards and does not show the new figures.
Failure change_stored_item(const std::string& stock_no, const std::function<bool(StockRecord&)>& change) {
    POSTING_REACHED();
    return with_stored_item(stock_no, [&](bool found) -> Failure {
        if (!found || !change(STO)) return std::nullopt;
        return abc::update(data::access(data::FileId::STOCK));
    });
}

// Moves the opening figure and leaves on hand alone. This is for movements that appear or vanish
// while the units on the shelf stay as they are.
Failure move_opening(const std::string& stock_no, double units) {
    POSTING_REACHED();
    if (units == 0) return std::nullopt;
    return change_stored_item(stock_no, [units](StockRecord& s) {
        s.OpeningAmount += units;
        return true;
    });
}

// Takes what `units` of the kit held out of its components' opening figures, with their on hand
// unchanged. A component with opening 16 and 6 units held in 3 kits of 2 has 10 on hand; once
// those kits no longer count as a movement, its opening must become 10 for the relation to hold.
Failure components_leave(const std::string& kit, double units) {
    POSTING_REACHED();
    if (units == 0 || clip(kit).empty()) return std::nullopt;
    // A folder that never had a kit has no file of kit rows; none is made for reading.
    auto* special = data::access(data::FileId::SPECIAL);
    // `opened` remembers that this call did the opening, so the close below pairs with it; a file
    // already open in the caller is read all the same.
    const bool opened = fs::EXISTS(special->file()) && special->Open() == Level::Benign;
    const std::vector<SpecialRecord> rows = opened || special->file().is_open() ? kit_rows(kit) : std::vector<SpecialRecord>{};
    if (opened) special->Close();
    for (const auto& r : rows) {
        // The same rows are passed over as in effects_of. A row naming the kit itself would
        // otherwise move the kit's own opening figure.
        if (clip(r.STOCKNO1).empty() || rt::equal_nocase(clip(r.STOCKNO1), clip(kit))) continue;
        if (auto f = move_opening(r.STOCKNO1, -units * r.AMOUNT)) return f;
    }
    return std::nullopt;
}

// Derives the opening figure from on hand: with 10 on hand and movements of 4, the opening is 6.
// The OpeningKept mark makes keep_openings pass the item by later.
void open_item(StockRecord& item, double moved) {
    item.OpeningKept = 1;
    item.OpeningAmount = item.AmountInStock - moved;
    item.OnOrderKept = 0;
}

// Fits an imported item to the figures already stored. The result is true when the imported on
// hand was set aside for the stored one, so that the caller can tell.
bool import_figures(StockRecord& item, const StockRecord* before, double moved) {
    if (!before) {
        open_item(item, moved);
        return false;
    }
    // An item tracked by serial numbers before and after the import has its on hand from those
    // numbers, so a different imported figure gives way.
    const bool kept = counted_by_serials(*before) && counted_by_serials(item) && item.AmountInStock != before->AmountInStock;
    if (kept) item.AmountInStock = before->AmountInStock;
    item.OpeningKept = before->OpeningKept;
    // The import brings no movement rows for the change, so the opening takes all of it: from 10
    // on hand with opening 4, an imported 12 gives opening 6. Where the stored on hand was kept
    // above, the difference is 0.
    item.OpeningAmount = before->OpeningAmount + (item.AmountInStock - before->AmountInStock);
    item.OnOrderKept = before->OnOrderKept;
    return kept;
}

namespace {

// Reads a whole file into memory through its own record buffer, `buffer`. Callers can then write
// to that file, or read others, while they loop over the copies. A file that is not open gives an
// empty list, so the caller must open what it wants counted.
template <class R>
std::vector<R> every(data::FileId id, R& buffer) {
    std::vector<R> out;
    auto* fm = data::access(id);
    if (!fm->file().is_open()) return out;
    int saved = fm->SaveFile();
    fs::SET(fm->file());
    while (fs::NEXT(fm->file()), rt::ERRORCODE() == 0) out.push_back(buffer);
    // Running past the last row leaves an error code behind, which later ERRORCODE checks would
    // take for their own.
    rt::CLEARERROR();
    fm->RestoreFile(saved);
    return out;
}

// The form of a stock number used as a map key here, so that "ab1 " and "AB1" meet in one entry.
std::string upper(const std::string& s) { return rt::UPPER(clip(s)); }

// The company setup as stored (SETUP open), the thread's buffer kept.
SetUpRecord stored_setup() {
    const SetUpRecord kept = SET;
    SET = SetUpRecord{};
    SET.RECORDNO = 1;
    // With SETUP closed the fetch is skipped, and the result is a blank setup carrying record
    // number 1.
    if (data::access(data::FileId::SETUP)->file().is_open()) data::access(data::FileId::SETUP)->TryFetch(SET_RecordNo_Key);
    const SetUpRecord set = SET;
    SET = kept;
    return set;
}

}  // namespace

// Sums by upper-case stock number what the stored rows moved: receipts and returned memo lines
// add, sold units and units held in kits subtract. Received 20, sold 5, returned 1 and 4 held in
// kits make 12. SPECIAL is opened here when it exists; the other files must be open already, as a
// closed one adds nothing. The rules must stay equal to those of stored_movements_of.
std::map<std::string, double> stored_movements() {
    auto* special = data::access(data::FileId::SPECIAL);
    const bool opened = fs::EXISTS(special->file()) && special->Open() == Level::Benign;
    const SetUpRecord set = stored_setup();
    std::map<std::string, double> moved;
    for (const auto& r : every(data::FileId::STSTREND, STS))
        moved[upper(r.StockNo)] += r.PORDERNO == 0 ? r.AMOUNTRECEIVED : r.RECEIVEDTOTAL;
    // Lines are gathered under their invoice first because sales::effects_of works on a whole
    // document. A line whose invoice is not on file finds no entry and is left out.
    std::map<int32_t, sales::DocumentState> docs;
    for (const auto& d : every(data::FileId::INVOICE, INV)) docs[d.InvoiceNo].doc = d;
    for (const auto& l : every(data::FileId::DESCRIPTION, DEC)) {
        auto it = docs.find(l.InvoiceNo);
        if (it != docs.end()) it->second.lines.push_back(l);
    }
    for (const auto& [no, state] : docs)
        for (const auto& [key, item] : sales::effects_of(state, set).items) moved[key] -= item.sold;
    // Looking up a memo that is not on file yields false, so its lines count as those of a memo
    // that is not void.
    std::map<int32_t, bool> void_memo;
    for (const auto& m : every(data::FileId::CREDIT, CRE)) void_memo[m.CreditMemoNo] = m.VoidCreditMemo != 0;
    for (const auto& l : every(data::FileId::CRSCRIPTION, CRS))
        if (l.ADDITEMTOSTOCK && !clip(l.STOCKNO).empty() && !void_memo[l.CreditMemoNo]) moved[upper(l.STOCKNO)] += l.QUANTITY;
    // Grouped by kit once, which spares a keyed read of SPECIAL for every stock item in the last
    // loop.
    std::map<std::string, std::vector<SpecialRecord>> rows;
    if (special->file().is_open())
        for (const auto& r : every(data::FileId::SPECIAL, SPE)) rows[upper(r.STOCKNO)].push_back(r);
    if (opened) special->Close();
    for (const auto& k : every(data::FileId::STOCK, STO))
        for (const auto& [component, units] : effects_of(k, rows[upper(k.StockNo)]).components) moved[upper(component)] -= units;
    return moved;
}

// Opens the files stored_movements needs for an import that has not opened them itself, and closes
// just those it opened. SPECIAL is not in the list because stored_movements sees to it, and STOCK
// is not either: the caller must have it open, or no kit holds any component.
std::map<std::string, double> movements_for_import() {
    std::vector<std::pair<abc::FileManager*, bool>> opened;
    for (auto id : {data::FileId::STSTREND, data::FileId::INVOICE, data::FileId::DESCRIPTION, data::FileId::CREDIT,
                    data::FileId::CRSCRIPTION, data::FileId::SETUP}) {
        auto* fm = data::access(id);
        opened.push_back({fm, fs::EXISTS(fm->file()) && fm->Open() == Level::Benign});
    }
    // A file that is not there holds no movement: none is made for reading.
    const std::map<std::string, double> moved = stored_movements();
    for (auto& [fm, was_opened] : opened)
        if (was_opened) fm->Close();
    return moved;
}

// The sum of stored_movements for a single item. Receipts and invoice lines are read by the item's
// key, while memo lines and kit rows are read through in full. A change to what counts as a
// movement must be made in both functions, or an item's opening would depend on which one worked
// it out.
double stored_movements_of(const std::string& stock_no) {
    const std::string key = upper(stock_no), no = clip(stock_no);
    if (key.empty()) return 0;
    std::vector<std::pair<abc::FileManager*, bool>> opened;
    for (auto id : {data::FileId::STSTREND, data::FileId::INVOICE, data::FileId::DESCRIPTION, data::FileId::CREDIT,
                    data::FileId::CRSCRIPTION, data::FileId::SPECIAL, data::FileId::SETUP}) {
        auto* fm = data::access(id);
        opened.push_back({fm, fs::EXISTS(fm->file()) && fm->Open() == Level::Benign});
    }
    const SetUpRecord set = stored_setup();
    // The rows of `id` from the first whose key field (set by `start`) is the item's, while `same` holds.
    auto by_key = [](data::FileId id, const fs::Key& k, const std::function<void()>& start,
                     const std::function<bool()>& same, const std::function<void()>& each) {
        auto* fm = data::access(id);
        if (!fm->file().is_open()) return;
        // Saved before `start` runs, because that overwrites the buffer with the key values the
        // SET below positions on.
        int saved = fm->SaveFile();
        start();
        fs::SET(k, k);
        while (fm->TryNext() == Level::Benign && same()) each();
        fm->RestoreFile(saved);
        rt::CLEARERROR();
    };
    double moved = 0;
    by_key(
        data::FileId::STSTREND, STS_StockNo_Key, [&] { STS = {}, STS.StockNo = no; },
        [&] { return upper(STS.StockNo) == key; },
        [&] { moved += STS.PORDERNO == 0 ? STS.AMOUNTRECEIVED : STS.RECEIVEDTOTAL; });
    // A set, since one invoice can hold several lines of the item. The document's effects already
    // total them: lines of 2 and 3 give 5 sold, which would be subtracted twice if the invoice
    // were visited once per line.
    std::set<int32_t> documents;
    by_key(
        data::FileId::DESCRIPTION, DEC_StockNo_Key, [&] { DEC = {}, DEC.StockNo = no; },
        [&] { return upper(DEC.StockNo) == key; }, [&] { documents.insert(DEC.InvoiceNo); });
    for (int32_t d : documents) {
        sales::DocumentState state;
        InvoiceRecord doc{};
        if (sales::stored_document(d, doc)) state.doc = doc;
        state.lines = sales::document_lines(d);
        const auto effects = sales::effects_of(state, set);
        // The map of sold units is keyed by upper-case number, which is why `key` and not `no` is
        // looked up.
        if (auto it = effects.items.find(key); it != effects.items.end()) moved -= it->second.sold;
    }
    if (data::access(data::FileId::CRSCRIPTION)->file().is_open()) {
        std::map<int32_t, bool> void_memo;
        if (data::access(data::FileId::CREDIT)->file().is_open())
            for (const auto& m : every(data::FileId::CREDIT, CRE)) void_memo[m.CreditMemoNo] = m.VoidCreditMemo != 0;
        for (const auto& l : every(data::FileId::CRSCRIPTION, CRS))
            if (l.ADDITEMTOSTOCK && upper(l.STOCKNO) == key && !void_memo[l.CreditMemoNo]) moved += l.QUANTITY;
    }
    if (data::access(data::FileId::SPECIAL)->file().is_open()) {
        // Also a set: a kit with two rows for this component has both summed by effects_of, so it
        // must be taken once. The names are collected first, and each kit's record and rows are
        // then fetched by key.
        std::set<std::string> kits;
        for (const auto& r : every(data::FileId::SPECIAL, SPE))
            if (upper(r.STOCKNO1) == key) kits.insert(clip(r.STOCKNO));
        for (const auto& kit : kits)
            if (auto k = with_stored_item(kit, [](bool found) { return found ? std::optional<StockRecord>(STO) : std::nullopt; }))
                for (const auto& [component, units] : effects_of(*k, kit_rows(kit)).components)
                    if (upper(component) == key) moved -= units;
    }
    for (auto& [fm, was_opened] : opened)
        if (was_opened) fm->Close();
    return moved;
}

namespace {

// Each item's units its open orders hold: an order line's quantity, or what its received-stock
// rows still owe once it has any (a void order holds none).
std::map<std::string, double> on_open_orders() {
    // True when the file exists and was opened here, which is what decides the matching close
    // below.
    auto open_if_there = [](data::FileId id) {
        auto* fm = data::access(id);
        return fs::EXISTS(fm->file()) && fm->Open() == Level::Benign;
    };
    const bool orders = open_if_there(data::FileId::PURORDER), lines = open_if_there(data::FileId::PURDESCRIPTION);
    std::set<int32_t> open;
    // Both maps are keyed by order and item, so that receipts against one order do not lessen what
    // another order of the same item holds.
    std::map<std::pair<int32_t, std::string>, double> ordered, due;
    std::set<std::pair<int32_t, std::string>> with_rows;
    if (data::access(data::FileId::PURORDER)->file().is_open())
        for (const auto& o : every(data::FileId::PURORDER, PUR))
            if (!o.VoidPurchaseOrder) open.insert(o.POrderNo);
    if (data::access(data::FileId::PURDESCRIPTION)->file().is_open())
        for (const auto& l : every(data::FileId::PURDESCRIPTION, PUD))
            if (!clip(l.StockNo).empty()) ordered[{l.PurOrderNo, upper(l.StockNo)}] += l.QUANTITY;
    // STSTREND is not opened here. If the caller leaves it closed, no line has received-stock rows
    // and each open order counts in full.
    for (const auto& r : every(data::FileId::STSTREND, STS)) {
        if (r.PORDERNO == 0) continue;
        // A row that received more than was due counts as 0, so it cannot hide what another row
        // still owes: rows due 5 and -2 hold 5 units.
        due[{r.PORDERNO, upper(r.StockNo)}] += std::max(0.0, r.AMOUNTDUE);
        with_rows.insert({r.PORDERNO, upper(r.StockNo)});
    }
    if (orders) data::access(data::FileId::PURORDER)->Close();
    if (lines) data::access(data::FileId::PURDESCRIPTION)->Close();
    std::map<std::string, double> held;
    // A line of 10 with no received-stock rows holds 10; once it has rows with 4 still due, it
    // holds 4. Orders that are void or not on file are missing from `open` and hold nothing.
    for (const auto& [k, qty] : ordered)
        if (open.count(k.first)) held[k.second] += with_rows.count(k) ? due[k] : qty;
    return held;
}

}  // namespace

// Gives an opening figure to the items that keep none yet. Items already marked are passed over,
// so a second run changes nothing for them. `kept` counts the items done, up to the failure if
// there is one. The files that stored_movements reads, and STOCK, must be open.
Failure keep_openings(int* kept) {
    POSTING_REACHED();
    if (kept) *kept = 0;
    std::map<std::string, double> moved = stored_movements();
    std::map<std::string, double> held = on_open_orders();
    for (const auto& item : every(data::FileId::STOCK, STO)) {
        if (item.OpeningKept == 1 || clip(item.StockNo).empty()) continue;
        // The opening is whatever the stored rows do not explain: 15 on hand with movements of 12
        // leaves 3.
        const double opening = item.AmountInStock - moved[upper(item.StockNo)];
        // Units on order that no open order holds: an order deleted with its units kept.
        const double on_order = std::max(0.0, item.BackOrderAmount - std::max(0.0, held[upper(item.StockNo)]));
        // The kept on-order figure is worked out in the same way: 12 on back order with 10 held by
        // open orders keeps 2, and with 15 held it keeps 0, not a negative.
        if (auto f = change_stored_item(item.StockNo, [opening, on_order](StockRecord& s) {
                s.OpeningKept = 1;
                s.OpeningAmount = opening;
                s.OnOrderKept = on_order;
                return true;
            }))
            return f;
        if (kept) ++*kept;
    }
    return std::nullopt;
}

// Keeps each item's on hand true after rows were replaced without posting them. `before` is the
// movements taken earlier, and the opening absorbs the difference: movements that fall from 12 to
// 9 raise the opening by 3.
Failure carry_movements(const std::map<std::string, double>& before) {
    POSTING_REACHED();
    std::map<std::string, double> now = stored_movements();
    for (const auto& item : every(data::FileId::STOCK, STO)) {
        const std::string key = upper(item.StockNo);
        auto b = before.find(key);
        // An item missing from either map has no movement there and counts as 0.
        const double gone = (b == before.end() ? 0.0 : b->second) - now[key];
        if (gone == 0 || key.empty()) continue;
        if (auto f = move_opening(item.StockNo, gone)) return f;
    }
    return std::nullopt;
}

namespace {

// Takes `used` units from a component's on hand; a negative figure gives units back. The opening
// stays, because units held by kits are themselves counted as a movement.
Failure move(const std::string& component, double used) {
    if (used == 0 || rt::CLIP(component).empty()) return std::nullopt;
    return change_stored_item(component, [used](StockRecord& s) {
        s.AmountInStock -= used;
        return true;
    });
}

}  // namespace

// Posts a kit row's insert, change or delete to the components of the kits on hand. With 5 kits on
// hand, raising a row from 2 to 3 takes 5 more of its component. Both rows are taken to belong to
// the same kit, whose number is read from `after` when there is one.
Failure move_row_stock(const SpecialRecord* before, const SpecialRecord* after) {
    POSTING_REACHED();
    const SpecialRecord* any = after ? after : before;
    if (!any) return std::nullopt;
    double kits = stored_on_hand(any->STOCKNO);
    // Kits that are not on hand hold no components, so there is nothing to move; a kit not on file
    // reads as 0 as well.
    if (kits == 0) return std::nullopt;
    if (before && after && rt::UPPER(rt::CLIP(before->STOCKNO1)) == rt::UPPER(rt::CLIP(after->STOCKNO1)))
        return move(after->STOCKNO1, kits * (after->AMOUNT - before->AMOUNT));
    // The component itself was changed, or the row is new or gone: the old component gets back all
    // it gave, then the new one gives its full share.
    if (before)
        if (auto f = move(before->STOCKNO1, -kits * before->AMOUNT)) return f;
    if (after) return move(after->STOCKNO1, kits * after->AMOUNT);
    return std::nullopt;
}

// For such an item on hand follows its serial numbers, so a counted or imported figure does not
// replace it (count_item, import_figures).
bool counted_by_serials(const StockRecord& s) { return s.SerialNoHistory == 1 && !s.DoNotTrackStock; }

// Works out, without touching any file, what an item with these kit rows stands for: its on hand,
// whether it counts in the stock total, and the units its kits hold of each component.
ItemEffects effects_of(const StockRecord& item, const std::vector<SpecialRecord>& rows) {
    ItemEffects e;
    e.on_hand = item.AmountInStock;
    e.counted = clip(item.StockNo).empty() ? 0 : 1;
    // An ordinary item, or a kit with none on hand, holds no components whatever rows it has.
    if (clip(item.SPECIALITEM).empty() || item.AmountInStock == 0) return e;
    for (const auto& r : rows) {
        // A row of no component, or of the kit itself, holds nothing.
        if (clip(r.STOCKNO1).empty() || rt::equal_nocase(clip(r.STOCKNO1), clip(item.StockNo))) continue;
        // 5 kits with a row of 2 hold 10, and several rows of one component add up. The key keeps
        // the row's spelling; post_item joins spellings that differ in case.
        e.components[clip(r.STOCKNO1)] += item.AmountInStock * r.AMOUNT;
    }
    return e;
}

// Returns copies of a kit's rows, read by key until another number turns up. SPECIAL must be open.
// File position and buffer are put back, so a caller in the middle of reading SPECIAL can use it.
std::vector<SpecialRecord> kit_rows(const std::string& stock_no) {
    std::vector<SpecialRecord> rows;
    const std::string no = clip(stock_no);
    if (no.empty()) return rows;
    auto* special = data::access(data::FileId::SPECIAL);
    int saved = special->SaveFile();
    SPE = {};
    SPE.STOCKNO = no;
    rt::file::SET(SPE_StockNo_Key, SPE_StockNo_Key);
    while (special->TryNext() == Level::Benign && rt::equal_nocase(clip(SPE.STOCKNO), no)) rows.push_back(SPE);
    special->RestoreFile(saved);
    rt::CLEARERROR();
    return rows;
}

// Overwrites the figures in a form's record with the stored ones before it is written. Sales,
// receipts or serial numbers posted while the form was open would otherwise be undone by the older
// values it still holds.
void keep_figures(StockRecord& typed, const StockRecord& stored) {
    typed.AmountInStock = stored.AmountInStock;
    typed.AmountBackOrdered = stored.AmountBackOrdered;
    typed.BackOrderAmount = stored.BackOrderAmount;
    typed.SerialNoCounted = stored.SerialNoCounted;
    typed.SerialNoCount = stored.SerialNoCount;
    typed.SerialNoInStock = stored.SerialNoInStock;
    typed.OpeningAmount = stored.OpeningAmount;
    typed.OpeningKept = stored.OpeningKept;
    typed.OnOrderKept = stored.OnOrderKept;
}

// A copied item takes the description but none of the quantities, order details or history marks.
// With OpeningKept at 0 its opening is still to be worked out, which save_item does when the copy
// is stored as a new item.
void start_copy(StockRecord& copy) {
    copy.AmountInStock = 0;
    copy.BackOrdered = 0;
    copy.AmountBackOrdered = 0;
    copy.BackOrderAmount = 0;
    copy.BackOrderDate = 0;
    copy.POrderNo = 0;
    copy.SoldCustomerHistory = 0;
    copy.SoldVendorHistory = 0;
    copy.SerialNoHistory = 0;
    // Counted when it first needs them.
    copy.SerialNoCounted = 0;
    copy.SerialNoCount = 0;
    copy.SerialNoInStock = 0;
    copy.OpeningAmount = 0;
    copy.OpeningKept = 0;
    copy.OnOrderKept = 0;
}

// COUNTER 1 means in stock; count_serials and refuse_sold_serial_change both go by it.
void new_serial_number(SerialNoRecord& number, const std::string& stock_no) {
    number.COUNTER = 1;
    number.STOCKNO = stock_no;
    number.DATESOLD = 0;
    number.INVOICENO = 0;
}

namespace {

// The difference of an item's effects posted: its own on hand (the item fetched again and
// written), each component's on hand by what the kits hold more or less (its back order is its
// lines'), record 21. `received` of the change came by received-stock rows; the rest moves the
// opening figure.
Failure post_item(const std::string& stock_no, const ItemEffects& before, const ItemEffects& after, double received = 0) {
    // Receipts alone are reason enough to write: with on hand unchanged and 5 received, the
    // opening must fall by 5, since the stored receipt now explains those units.
    if (after.on_hand != before.on_hand || received != 0)
        if (auto f = change_stored_item(stock_no, [d = after.on_hand - before.on_hand, received](StockRecord& s) {
                s.AmountInStock += d;
                // With on hand up 8, of which 5 came by receipts, the opening rises by 3. Moving
                // it by all 8 would count the received units twice.
                s.OpeningAmount += d - received;
                return true;
            }))
            return f;
    // After adds and before subtracts under one key, so each component is written at most once,
    // with its net change: 10 held after and 6 before take 4 more from its on hand.
    std::map<std::string, std::pair<std::string, double>> moved;  // by upper stock number
    for (const auto& [no, units] : after.components) {
        auto& m = moved[rt::UPPER(no)];
        m.first = no;
        m.second += units;
    }
    for (const auto& [no, units] : before.components) {
        auto& m = moved[rt::UPPER(no)];
        if (m.first.empty()) m.first = no;
        m.second -= units;
    }
    for (const auto& [key, m] : moved) {
        if (m.second == 0) continue;
        if (auto f = change_stored_item(m.first, [used = m.second](StockRecord& s) {
                s.AmountInStock -= used;
                return true;
            }))
            return f;
    }
    // The item appeared or disappeared as a counted one, so the stock total is taken again.
    if (after.counted != before.counted) return count_stock();
    return std::nullopt;
}

// The item as stored, nullopt when it is not on file.
std::optional<StockRecord> stored_item(const std::string& stock_no) {
    return with_stored_item(stock_no, [](bool found) { return found ? std::optional<StockRecord>(STO) : std::nullopt; });
}

}  // namespace

// Posts the figures of an item whose record has already been written; an item not on file posts
// nothing. `stored` is the record before the save (nullopt for a new item), and `added` is the
// change in on hand, which `receipts` may explain in part or in full.
Failure save_item(const std::optional<StockRecord>& stored, const std::string& stock_no, double added,
                  const std::vector<Receipt>& receipts) {
    POSTING_REACHED();
    auto now = stored_item(stock_no);
    if (!now) return std::nullopt;
    // The same rows serve both sides, so the difference comes from the item's own change; edits to
    // the rows are posted by move_row_stock.
    const std::vector<SpecialRecord> rows = kit_rows(stock_no);
    const ItemEffects before = stored ? effects_of(*stored, rows) : ItemEffects{};
    StockRecord after_item = *now;
    // Built from the earlier on hand plus `added`. post_item then adds the difference to whatever
    // figure the record holds at that time.
    after_item.AmountInStock = (stored ? stored->AmountInStock : 0) + added;
    if (!stored) {
        // A new item's figure starts from nothing: what it is given moves it below. Lines, memos
        // or rows stored while stock did not know its number hold units of it already; its own
        // receipts, stored next, are what it is given.
        const double opening = -stored_movements_of(stock_no);
        // If 3 units were sold before the item existed, its movements are -3 and its opening is 3.
        // Receiving 10 now brings on hand to 10, which is 3 - 3 + 10. The write is skipped when
        // the record already says so.
        if (auto f = change_stored_item(stock_no, [opening](StockRecord& s) {
                const bool changed = s.OpeningKept != 1 || s.OpeningAmount != opening;
                s.OpeningKept = 1;
                s.OpeningAmount = opening;
                return changed;
            }))
            return f;
    }
    // Stored after the opening was worked out: had stored_movements_of seen these rows, they would
    // be taken off the opening there and again as `received` below.
    if (auto f = store_receipts(*now, receipts)) return f;
    double received = 0;
    for (const auto& r : receipts) received += r.quantity;
    return post_item(stock_no, before, effects_of(after_item, rows), received);
}

// Posts what an imported item changes in its components; the item's own figures are written by the
// import. A kit going from 5 to 8 on hand with a row of 2 takes 6 from that component.
Failure import_components(const StockRecord* before, const StockRecord& after,
                          std::map<std::string, double>* movements) {
    POSTING_REACHED();
    const bool kit_before = before && !clip(before->SPECIALITEM).empty() && before->AmountInStock != 0;
    const bool kit_after = !clip(after.SPECIALITEM).empty() && after.AmountInStock != 0;
    if (!kit_before && !kit_after) return std::nullopt;
    // A folder that never had a kit has no file of kit rows; none is made for reading.
    auto* special = data::access(data::FileId::SPECIAL);
    const bool opened = !special->file().is_open() && fs::EXISTS(special->file()) && special->Open() == Level::Benign;
    const std::vector<SpecialRecord> rows =
        special->file().is_open() ? kit_rows(after.StockNo) : std::vector<SpecialRecord>{};
    if (opened) special->Close();
    ItemEffects was = before ? effects_of(*before, rows) : ItemEffects{};
    ItemEffects now = effects_of(after, rows);
    // Its own on hand and place in record 21 are the import's.
    was.on_hand = now.on_hand;
    was.counted = now.counted;
    // The caller's movement sums are kept current, so a component imported later in the same run
    // gets an opening that allows for these units.
    if (movements) {
        for (const auto& [no, units] : now.components) (*movements)[rt::UPPER(no)] -= units;
        for (const auto& [no, units] : was.components) (*movements)[rt::UPPER(no)] += units;
    }
    return post_item(after.StockNo, was, now);
}

// Sets on hand to a counted figure. No stored row explains the difference, so the opening moves
// with it: counting 8 where 10 were recorded lowers both by 2. For a kit, the components of the 2
// missing kits come back to stock. Items tracked by serial numbers are left alone.
Failure count_item(const std::string& stock_no, double on_hand) {
    POSTING_REACHED();
    auto now = stored_item(stock_no);
    if (!now || counted_by_serials(*now)) return std::nullopt;
    const std::vector<SpecialRecord> rows = kit_rows(stock_no);
    StockRecord after = *now;
    after.AmountInStock = on_hand;
    return post_item(stock_no, effects_of(*now, rows), effects_of(after, rows));
}

namespace {

// The serial mark and on hand the list's close gives an item whose numbers count `c`; false when
// nothing changes.
bool settled(StockRecord& s, const SerialCounts& c) {
    // The first number found in stock turns tracking on, and on hand becomes the count of numbers.
    // With 3 on hand and 5 numbers in stock, the opening rises by 2 to match.
    if (c.in_stock > 0) {
        // Once tracked, its numbers' own postings keep its on hand.
        if (s.SerialNoHistory == 1) return false;
        s.SerialNoHistory = 1;
        s.OpeningAmount += c.in_stock - s.AmountInStock;
        s.AmountInStock = c.in_stock;
        return true;
    }
    if (c.all > 0 || s.SerialNoHistory == 0) return false;  // every number sold: it keeps what it has
    // Reached when the item is marked but has no numbers at all: the mark goes, and on hand stays
    // as it was.
    s.SerialNoHistory = 0;
    return true;
}

}  // namespace

// Runs in a posting of its own, so it is not a step for use inside a caller's transaction. `shown`
// is the record a form displays; it gets the same change as the stored one, but only once the
// posting has succeeded.
Failure settle_serial_item(const std::string& stock_no, StockRecord* shown) {
    POSTING_REACHED();
    // Declared outside the block because the counts are needed again for `shown` after the posting
    // has ended.
    SerialCounts counted;
    Failure f;
    {
        // The posting gives the thread's buffers back as it ends: the shown item follows after.
        Posting p({data::FileId::STOCK}, data::FileId::STOCK, {data::FileId::SERIALNO});
        f = p.run([&]() -> Failure {
            auto c = count_serials(stock_no);
            if (!c) return failure_of(data::FileId::SERIALNO);
            counted = *c;
            return change_stored_item(stock_no, [&](StockRecord& s) { return settled(s, counted); });
        });
    }
    if (!f && shown && rt::equal_nocase(clip(shown->StockNo), clip(stock_no))) settled(*shown, counted);
    return f;
}

// Stores one received-stock row per receipt and leaves the item's on hand to post_item. STS is not
// put back, and rows inserted before a failure stay until the caller's transaction is rolled back.
Failure store_receipts(const StockRecord& item, const std::vector<Receipt>& receipts) {
    POSTING_REACHED();
    auto* fm = data::access(data::FileId::STSTREND);
    for (const auto& r : receipts) {
        // Cleared for each row, so nothing from an earlier one, such as an order number, is
        // carried into it. Rows without an order count by AMOUNTRECEIVED in the movement sums.
        fm->decl().clear_record(fm->Buffer());
        STS.StockNo = clip(item.StockNo);
        STS.PARTNO = clip(item.PartNo);
        STS.DATERECEIVED = r.date;
        STS.MONTH = rt::MONTH(r.date);
        STS.AMOUNTRECEIVED = r.quantity;
        if (fm->TryInsert() != Level::Benign) return failure_of(fm);
    }
    return std::nullopt;
}

// Counts an item's serial numbers, all and in stock. nullopt means the read failed, which is not
// the same as an item with no numbers: that gives two zeros.
std::optional<SerialCounts> count_serials(const std::string& stock_no) {
    auto* fm = data::access(data::FileId::SERIALNO);
    int saved = fm->SaveBuffer();
    fs::View v(fm->file());
    v.order(SEN_StockNo_Key).range(1);
    SEN = {};
    // The stock number must be in the buffer before the view is set, as it is what limits the
    // range.
    SEN.STOCKNO = clip(stock_no);
    SerialCounts c;
    bool read = true;
    fs::SET(v);
    for (;;) {
        fs::NEXT(v);
        if (int e = rt::ERRORCODE()) {
            // Running out of rows is the normal end; another error code means the counts are
            // incomplete.
            read = e == rt::err::RecordNotAvailable;
            break;
        }
        ++c.all;
        c.in_stock += SEN.COUNTER == 1;
    }
    // After a failed read the error is left standing, so that the caller's failure_of can report
    // it.
    if (read) rt::CLEARERROR();
    fm->RestoreBuffer(saved);
    if (!read) return std::nullopt;
    return c;
}

namespace {

// Sets the stored item's count from its serial numbers when it keeps none; false when a read failed.
bool keep_counted(StockRecord& s) {
    // A count already kept is trusted as it is, with no read of the numbers. The record is changed
    // in memory, and the caller writes it.
    if (s.SerialNoCounted == 1) return true;
    auto c = count_serials(s.StockNo);
    if (!c) return false;
    s.SerialNoCounted = 1;
    s.SerialNoCount = c->all;
    s.SerialNoInStock = c->in_stock;
    return true;
}

}  // namespace

// Moves an item's kept counts by the given differences. The serial rows must be written first,
// because an item without a kept count is counted from the file instead.
Failure move_serial_counts(const std::string& stock_no, int32_t all, int32_t in_stock) {
    POSTING_REACHED();
    if (all == 0 && in_stock == 0) return std::nullopt;
    return with_stored_item(stock_no, [&](bool found) -> Failure {
        if (!found) return std::nullopt;
        if (STO.SerialNoCounted == 1) {
            STO.SerialNoCount += all;
            STO.SerialNoInStock += in_stock;
        } else if (!keep_counted(STO)) {
            return failure_of(data::FileId::SERIALNO);
        }
        return abc::update(data::access(data::FileId::STOCK));
    });
}

// Recounts even when a count is already kept, unlike keep_counted. The caller writes the item; on
// a failed read it is left unchanged.
bool keep_serial_counts(StockRecord& item) {
    auto c = count_serials(item.StockNo);
    if (!c) return false;
    item.SerialNoCounted = 1;
    item.SerialNoCount = c->all;
    item.SerialNoInStock = c->in_stock;
    return true;
}

// Answers from the kept count when there is one. Otherwise it counts the numbers and stores the
// result, so that a later call needs no counting. nullopt means that the count or its storing
// failed.
std::optional<SerialCounts> serial_counts(const std::string& stock_no) {
    auto* serials = data::access(data::FileId::SERIALNO);
    const bool opened = serials->Open() == Level::Benign;
    std::optional<SerialCounts> out;
    bool on_file = false;
    with_stored_item(stock_no, [&](bool found) {
        on_file = found;
        if (found && STO.SerialNoCounted == 1) out = SerialCounts{STO.SerialNoCount, STO.SerialNoInStock};
        return 0;
    });
    // There is no record to keep the count in, so it is just returned.
    if (!on_file) {
        out = count_serials(stock_no);
    } else if (!out) {
        // Counted and kept under the write lock: no posting comes between the count and its keeping.
        Posting p({data::FileId::STOCK, data::FileId::SERIALNO}, data::FileId::STOCK);
        SerialCounts c;
        Failure failure = p.run([&]() -> Failure {
            return with_stored_item(stock_no, [&](bool found) -> Failure {
                // Looked at again inside the posting: since the first look, another posting may
                // have kept a count or removed the item, and then there is nothing to write.
                if (!found || STO.SerialNoCounted == 1) {
                    auto counted = found ? std::optional<SerialCounts>({STO.SerialNoCount, STO.SerialNoInStock})
                                         : count_serials(stock_no);
                    if (!counted) return failure_of(data::FileId::SERIALNO);
                    c = *counted;
                    return std::nullopt;
                }
                if (!keep_counted(STO)) return failure_of(data::FileId::SERIALNO);
                c = {STO.SerialNoCount, STO.SerialNoInStock};
                return abc::update(data::access(data::FileId::STOCK));
            });
        });
        if (!failure) out = c;
    }
    if (opened) serials->Close();
    return out;
}

namespace {

// A serial number added to or taken from a tracked item on its form: its on hand is its numbers
// in stock, so it moves with them (a sale's and a return's numbers move with their lines' units).
Failure move_serial_stock(const std::string& stock_no, int32_t all, int32_t in_stock) {
    // The counts are moved first and for every item on file; on hand follows below for tracked
    // items alone.
    if (auto f = move_serial_counts(stock_no, all, in_stock)) return f;
    if (in_stock == 0) return std::nullopt;
    return change_stored_item(stock_no, [in_stock](StockRecord& s) {
        if (!counted_by_serials(s)) return false;
        s.AmountInStock += in_stock;
        // No movement row stands behind a number typed on the form, so the opening takes the same
        // change as on hand.
        s.OpeningAmount += in_stock;
        return true;
    });
}

}  // namespace

// Posts a serial number added, changed or deleted on its own. An in-stock number moved from one
// item to another takes 1 from both counts of the first and adds 1 to both of the second.
Failure move_serial_row(const SerialNoRecord* before, const SerialNoRecord* after) {
    POSTING_REACHED();
    auto in_stock = [](const SerialNoRecord* r) { return r && r->COUNTER == 1 ? 1 : 0; };
    // The item keeps the same number of serials, so just the in-stock count can change, by 1, 0 or
    // -1.
    if (before && after && rt::equal_nocase(clip(before->STOCKNO), clip(after->STOCKNO)))
        return move_serial_stock(after->STOCKNO, 0, in_stock(after) - in_stock(before));
    if (before)
        if (auto f = move_serial_stock(before->STOCKNO, -1, -in_stock(before))) return f;
    if (after) return move_serial_stock(after->STOCKNO, 1, in_stock(after));
    return std::nullopt;
}

// `after` is nullptr for a delete. A sold number may have its other fields changed, but its text
// and its item must stay.
Failure refuse_sold_serial_change(const SerialNoRecord& before, const SerialNoRecord* after) {
    POSTING_REACHED();
    // Out of stock is sold, whether or not the number still names its invoice: the line that
    // sold it names it by its text.
    if (before.COUNTER != 0) return std::nullopt;
    // The serial text is compared with its case and the stock number without, so changing a
    // letter's case in a sold number counts as renaming it.
    if (after && clip(after->SERIALNO) == clip(before.SERIALNO) &&
        rt::equal_nocase(clip(after->STOCKNO), clip(before.STOCKNO)))
        return std::nullopt;
    const std::string head = "Serial # " + clip(before.SERIALNO) + " of Stock # " + clip(before.STOCKNO);
    if (before.INVOICENO == 0)
        return abc::refusal(head + " is sold: it cannot be renamed or deleted while it is out of stock.");
    return abc::refusal(head + " is sold on invoice " + std::to_string(before.INVOICENO) +
                        ": it cannot be renamed or deleted while that invoice holds it.");
}

// Takes the number of items from the stock key itself and not by adding 1, so it must run after
// the item's record is written. A missing totals record is not created and is no failure.
Failure count_stock() {
    POSTING_REACHED();
    auto* totals = data::access(data::FileId::TOTALINV);
    int saved = totals->SaveBuffer();
    Failure failure;
    TOT.RECORDNO = totals::StockCount;
    if (totals->TryFetch(TOT_RecordNo_Key) == Level::Benign) {
        TOT.TOTALITEMS = int32_t(rt::file::RECORDS(STO_StockNo_Key));
        if (totals->TryUpdate() != Level::Benign) failure = failure_of(totals);
    }
    totals->RestoreBuffer(saved);
    return failure;
}

// Lowers the stored total by one instead of recounting, and stops at 0. It returns true when there
// is no totals record; false means the update failed. TOT is left on the record.
bool count_removed_stock() {
    TOT.RECORDNO = totals::StockCount;
    if (ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key) != Level::Benign) return true;
    if (TOT.TOTALITEMS > 0) --TOT.TOTALITEMS;
    return ACCESS_TOTALINV->TryUpdate() == Level::Benign;
}

namespace {

// The positions of the rows of `file` whose stock number (`field` of its buffer, `key` its first
// component) is `no`, read first so that each can then be written on its own; false with the
// error set when the read failed.
bool positions_of(fs::File& file, std::string& field, const fs::Key& key, const std::string& no,
                  std::vector<fs::Position>& out) {
    // `field` must be part of the file's own buffer: it supplies the key value for SET, then shows
    // the number of each row read. The caller clears the buffer first, so no other key part holds
    // an old value.
    field = no;
    fs::SET(file, key, key);
    while (fs::NEXT(file), !rt::ERRORCODE()) {
        if (!rt::equal_nocase(rt::CLIP(field), no)) break;
        out.push_back(fs::POSITION(file));
    }
    // Leaving at another item's row, or at the end of the file, is success. In the second case the
    // error code is still set, so callers go by the returned value.
    return !rt::ERRORCODE() || rt::ERRORCODE() == rt::err::RecordNotAvailable;
}

// The row at `pos` read again and deleted; false with the error set when either failed.
bool delete_at(fs::File& file, fs::Position pos) {
    // DELETE removes the row read last, so the row has to be made current again first.
    fs::GET(file, pos);
    if (rt::ERRORCODE()) return false;
    fs::DELETE(file);
    return !rt::ERRORCODE();
}

}  // namespace

// Gives the components of a removed item's kits back to stock, then deletes its component rows and
// its serial numbers. It stops at the first failure with false and takes nothing back itself, so
// it needs a transaction around it. STO, SPE and SEN are left changed.
bool remove_stock_dependants(const StockRecord& item) {
    // The number and, below, the kits on hand are copied out before the loops clear STO, in case
    // `item` is that very buffer.
    const std::string no = rt::CLIP(item.StockNo);
    if (no.empty()) return true;
    // What the kits on hand held of each component comes back with them (effects_of).
    const double kits = clip(item.SPECIALITEM).empty() ? 0 : item.AmountInStock;

    // The item's component rows.
    std::vector<fs::Position> rows;
    SPE = {};
    if (!positions_of(SPECIAL, SPE.STOCKNO, SPE_StockNo_Key, no, rows)) return false;
    for (fs::Position pos : rows) {
        fs::GET(SPECIAL, pos);
        if (rt::ERRORCODE()) return false;
        // With 5 kits on hand and a row of 2, the component gets 10 back. Its opening is not
        // touched, because the holding that ends was a movement.
        const double amount = kits * SPE.AMOUNT;
        STO = {};
        STO.StockNo = SPE.STOCKNO1;
        if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) != Level::Benign) continue;  // no component: the row stays
        // On hand only: a component's back order is what its invoices' lines owe.
        STO.AmountInStock += amount;
        if (ACCESS_STOCK->TryUpdate() != Level::Benign || !delete_at(SPECIAL, pos)) return false;
    }

    // Serial numbers of an item that is gone belong to nothing: all of them go, sold or not.
    std::vector<fs::Position> serials;
    // Cleared so that the search begins at the item's first serial number, not at one left in the
    // buffer.
    SEN = {};
    if (!positions_of(SERIALNO, SEN.STOCKNO, SEN_StockNo_Key, no, serials)) return false;
    for (fs::Position pos : serials)
        if (!delete_at(SERIALNO, pos)) return false;
    return true;
}

}  // namespace postings::inventory

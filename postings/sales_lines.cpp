// The postings of an invoice's lines: a line stored, moved or deleted, and a back order's change.
#include "postings/sales_change.h"
#include "postings/coverage.h"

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

Failure move_back_order(const std::string& stock_no, double change) {
    POSTING_REACHED();
    if (change == 0 || blank(stock_no)) return std::nullopt;
    auto keep = abc::KeptBuffers{STO};
    auto* sto = access(FileId::STOCK);
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(stock_no);
    if (sto->TryFetch(STO_StockNo_Key) != Level::Benign) return std::nullopt;
    STO.AmountBackOrdered = std::max(0.0, STO.AmountBackOrdered + change);
    return abc::update(sto);
}

Failure add_item_of_line(const DescriptionRecord& line) {
    POSTING_REACHED();
    const DescriptionRecord l = line;  // the form's buffer: the movements read below pass through it
    // Lines stored while stock did not know the number (the clerk said No) hold units of it
    // already: what it had before them is its first figure (nothing on hand) less what they make.
    const double moved = inventory::stored_movements_of(l.StockNo);
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(l.StockNo);
    STO.Catagory = l.CATAGORY;
    STO.PackageSize = l.PACKAGESIZE;
    STO.Cost = l.COST;
    STO.Description = l.DESCRIPTION;
    STO.SoldCustomerHistory = 1;
    inventory::open_item(STO, 0);  // nothing on hand: the line's save moves it
    STO.OpeningAmount -= moved;
    if (auto f = insert(FileId::STOCK)) return f;
    return inventory::count_stock();  // counted among the stock items, as every item added is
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
        if (after) after->BACKORDERFROM = 0;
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
    // A delivery charged on its own invoice, once its item or quantity changes, is a sale of its own.
    const bool same_units = same_item && std::fabs(before.QUANTITY - after->QUANTITY) <= 1e-9;
    after->BACKORDERFROM = same_units && before.InvoiceNo == after->InvoiceNo ? before.BACKORDERFROM : 0;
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

// The document as its form holds it still stands, and the stored line `record_no` (0: none) is
// still one of its lines.
Failure held_stands(const HeldDocument* held, int32_t record_no) {
    if (!held) return std::nullopt;
    InvoiceRecord stored{};
    const bool found = stored_document(held->number, stored);
    if (auto f = held_document_stands(*held, "Invoice " + std::to_string(held->number), found, stored.RECORDNO,
                                      posted(stored)))
        return f;
    DescriptionRecord line{};
    if (record_no != 0 && stored_line(record_no, line)) return line_of_held(*held, line.InvoiceNo);
    return std::nullopt;
}

}  // namespace

Failure move_line(int32_t record_no, DescriptionRecord* after, bool quote, const InvoiceRecord* priced_on,
                  const HeldDocument* held) {
    POSTING_REACHED();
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
            if (auto f = held_stands(held, record_no)) return f;
            Pricing pricing = pricing_for(after ? line.InvoiceNo : 0, doc, set);
            return move(record_no, after ? &line : nullptr, quote, set, &pricing);
        });
        lines->RestoreFile(last_read);
    }
    if (!f && after) *after = line;
    return f;
}

Failure store_line(DescriptionRecord& line, bool quote, const InvoiceRecord* priced_on, bool* repriced,
                  const HeldDocument* held) {
    POSTING_REACHED();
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
            if (auto f = held_stands(held, exists ? result.RECORDNO : 0)) return f;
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

Failure delete_line(int32_t record_no, bool quote, const HeldDocument* held) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    SalesPosting posting;
    const SetUpRecord set = posting.setup();
    return posting.run([&]() -> Failure {
        if (auto f = held_stands(held, record_no)) return f;
        if (auto f = move(record_no, nullptr, quote, set, nullptr)) return f;
        DescriptionRecord stored;
        if (!stored_line(record_no, stored)) return std::nullopt;
        return remove_current(FileId::DESCRIPTION);
    });
}

}  // namespace postings::sales

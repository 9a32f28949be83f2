// Receiving an order: its received-stock rows made from its lines, and the rows tagged as
// received posted into stock, off order by the difference of the order's effects.
#include "postings/purchasing.h"
#include "postings/coverage.h"

#include <map>

#include "data/managers/managers.h"
#include "data/managers/writes.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "postings/purchasing_frame.h"
#include "postings/purchasing_parts.h"

namespace postings::purchasing {

using abc::Level;
using data::FileId;
using rt::blank;
namespace fs = rt::file;
using namespace frame;

int make_receipt_rows(int32_t order_no) {
    auto keep = kept_buffers();
    int made = 0;
    Failure f = in_transaction([&](const SetUpRecord&) -> Failure {
        if (!receipt_rows(order_no).empty()) return std::nullopt;
        for (const auto& l : order_lines(order_no)) {
            STS = receipt_row_of(l, l.PurOrderNo, l.QUANTITY);
            if (auto f = insert(FileId::STSTREND)) return f;
            ++made;
        }
        return std::nullopt;
    });
    if (f) {
        f->report();
        return 0;
    }
    return made;
}

bool still_due(const StstrendRecord& row) { return rt::CLIP(row.UPDATED) != "U" || row.AMOUNTDUE != 0; }
bool awaits_posting(const StstrendRecord& row) { return rt::CLIP(row.UPDATED) != "U"; }
void enter_receipt(StstrendRecord& row) { row.UPDATED.clear(); }

ReceiptResult receive_rows(const std::vector<int32_t>& record_nos, int32_t order_no, int32_t today,
                           int32_t untagged_date) {
    POSTING_REACHED();
    ReceiptResult result;
    auto keep = kept_buffers();
    int posted_rows = 0;
    result.failure = in_transaction([&](const SetUpRecord& set) -> Failure {
        // The orders whose rows are received, as they stand: their units come off order by the
        // difference of their effects.
        std::map<int32_t, OrderState> before;
        for (int32_t no : record_nos) {
            STS = StstrendRecord{};
            STS.RECORDNO = no;
            if (access(FileId::STSTREND)->TryFetch(STS_RecordNo_Key) != Level::Benign || STS.PORDERNO == 0) continue;
            const int32_t order = STS.PORDERNO;
            if (!before.count(order)) before.emplace(order, order_state(order));
        }
        for (int32_t no : record_nos) {
            STS = StstrendRecord{};
            STS.RECORDNO = no;
            if (access(FileId::STSTREND)->TryFetch(STS_RecordNo_Key) != Level::Benign) continue;
            // A row posted since its amount was last entered has brought that amount in already.
            if (!awaits_posting(STS)) continue;
            StstrendRecord row = STS;
            const double r = row.AMOUNTRECEIVED;
            // A stock number finds its own item or none: the part number stands in only for a
            // blank stock number.
            bool found = fetch_item(row.StockNo);
            if (blank(row.StockNo) && !blank(row.PARTNO)) {
                STO = StockRecord{};
                STO.PartNo = rt::CLIP(row.PARTNO);
                fs::SET(STO_PartNo_Key, STO_PartNo_Key);
                found = access(FileId::STOCK)->TryNext() == Level::Benign && rt::equal_nocase(rt::CLIP(STO.PartNo), rt::CLIP(row.PARTNO));
            }
            if (found) {
                const double h = STO.AmountInStock, c = STO.Cost, n = row.COST;
                if (set.USEAVERAGECOST) {
                    // With nothing on hand after the receipt there is no average to take.
                    if (h + r != 0) STO.Cost = (h * c + r * n) / (h + r);
                    else if (n != 0) STO.Cost = n;
                } else if (n != 0) {
                    STO.Cost = n;
                }
                STO.AmountInStock = h + r;
                // Found by its part number, the row does not name the item: its opening figure keeps it.
                if (blank(row.StockNo)) STO.OpeningAmount += r;
                if (auto f = update(FileId::STOCK)) return f;
            }
            STS = row;
            if (found && !blank(row.StockNo)) STS.RECEIVEDTOTAL = row.RECEIVEDTOTAL + r;
            STS.UPDATED.assign(1, 'U');  // assign: GCC 12 sees a false overlap in = "U" here
            STS.DATERECEIVED = today;
            STS.MONTH = rt::MONTH(today);
            STS.AMOUNTDUE = row.AMOUNTDUE - r;
            if (auto f = update(FileId::STSTREND)) return f;
            ++posted_rows;
        }
        // What came beyond a row's amount due was never on order: its rows' due stops at 0.
        for (const auto& [order, was] : before) {
            OrderState now = was;
            now.receipts = receipt_rows(order);
            if (auto f = post_effects(order, effects_of(was), effects_of(now), set, {.date = today, .received = true}))
                return f;
        }
        const int32_t date = posted_rows ? today : untagged_date;
        if (date == 0) return std::nullopt;
        PurOrderRecord order;
        if (!fetch_order(order_no, order)) return std::nullopt;
        PUR.DateRecveived = date;
        return update(FileId::PURORDER);
    });
    if (!result.failure) result.posted = posted_rows;
    return result;
}

}  // namespace postings::purchasing

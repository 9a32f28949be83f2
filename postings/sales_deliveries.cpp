// Back-order deliveries: the units a back-order invoice delivered, and the line they came from.
#include "postings/sales_change.h"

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

// A firm that charges back-ordered units on the invoice that records them has the back-order
// run deliver them on a new invoice at no money: the new line names the line that charged them
// (BACKORDERLINE; kChargedClosedOut once that line is gone from the folder), and that line counts
// them in BACKORDERDELIVERED and keeps charging them. Taking back the delivery puts its units back
// on the line that charged them; that line cannot go while a delivery of its units stands.

std::string stock_words(const DescriptionRecord& l) {
    const std::string stock = rt::CLIP(l.StockNo);
    return stock.empty() ? std::string() : " of Stock # " + stock;
}

namespace {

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

}  // namespace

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

// The units a back-order invoice's line delivered go back to the line whose back order they
// filled, as a change of that line's document posted through its effects. Charged there already
// (DEC.BACKORDERLINE), they are that line's again: owed again (on its back order and its item's)
// when the goods come back, else sold on it; on hand does not move. Charged on the delivery
// (DEC.BACKORDERFROM), they are owed again on that line when the goods come back (on hand as
// before the delivery, its charge as it was); gone with the goods, that line stays as it is. That
// line is priced again and its invoice totals its lines.
Failure return_delivery(const DescriptionRecord& l, const SetUpRecord& set, bool owed_again) {
    const bool charged = l.BACKORDERLINE != 0;
    const int32_t from = charged ? l.BACKORDERLINE : l.BACKORDERFROM;
    const double q = l.QUANTITY;
    DescriptionRecord origin{};
    InvoiceRecord doc{};
    const bool found = from > 0 && stored_line(from, origin) &&
                       rt::equal_nocase(rt::CLIP(origin.StockNo), rt::CLIP(l.StockNo)) &&
                       rt::equal_nocase(rt::CLIP(origin.CustomerNo), rt::CLIP(l.CustomerNo)) &&
                       (!charged || origin.BACKORDERDELIVERED >= q - 1e-9) && stored_document(origin.InvoiceNo, doc) &&
                       posted_invoice(doc);
    if (!found) {
        // A delivery charged on its own invoice was a sale of its own: its goods simply come back.
        if (!charged || !owed_again) return std::nullopt;
        return abc::refusal("The back-ordered units" + stock_words(l) + " that invoice " + std::to_string(l.InvoiceNo) +
                            " delivered were charged on an invoice no longer on file. They cannot come back to "
                            "inventory: delete the invoice without returning its items.");
    }
    const bool owes = owed_again && sells_stock(origin, set) && [&] {
        STO = StockRecord{};
        STO.StockNo = rt::CLIP(origin.StockNo);
        return access(FileId::STOCK)->TryFetch(STO_StockNo_Key) == Level::Benign && tracked(STO, set);
    }();
    if (!charged && !owes) return std::nullopt;

    const DocumentState before = stored_state(doc.InvoiceNo, false);
    DocumentState after = before;
    for (auto& o : after.lines) {
        if (o.RECORDNO != origin.RECORDNO) continue;
        o.QUANTITY += q;
        if (charged) o.BACKORDERDELIVERED = o.BACKORDERDELIVERED - q < 1e-9 ? 0 : o.BACKORDERDELIVERED - q;
        if (owes) {
            o.BACKORDER = 1;
            o.AMOUNTBACKORDERED += q;
        }
        domain::compute_line(o, domain::line_rules(set, doc, customer_of(doc)));
    }
    if (auto f = post_change(before, after, set)) return f;
    return save_document(doc, true).failure;
}

}  // namespace postings::sales

// An order's payments: a row of the vendor's ledger stored or deleted against the order, posted
// through the vendor ledger's row effects.
#include "postings/purchasing.h"
#include "postings/coverage.h"

#include "data/managers/managers.h"
#include "data/managers/writes.h"
#include "platform/rt/numbers.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "postings/purchasing_frame.h"
#include "postings/purchasing_parts.h"
#include "postings/vendors.h"

namespace postings::purchasing {

using abc::Level;
using data::FileId;
using namespace frame;

PaymentOutcome store_payment(VenFinRecord& row, double stored_amount, const VenFinRecord* as_read) {
    POSTING_REACHED();
    PaymentOutcome out;
    VenFinRecord result = row;
    auto keep = kept_buffers();
    OrderFiles files;
    PurOrderRecord order;
    if (!fetch_order(row.POrderNo, order)) {
        out.result = PaymentResult::NoOrder;
        return out;
    }
    // An order that owes nothing apart from this payment takes no further payment.
    if (rt::round_cents(order.AmountOwed + stored_amount) <= 0) {
        out.result = PaymentResult::PaidOff;
        return out;
    }
    out.failure = in_transaction([&](const SetUpRecord&) -> Failure {
        VenFinRecord before{};
        bool had = false;
        if (result.RECORDNO != 0) {
            VEF = VenFinRecord{};
            VEF.RECORDNO = result.RECORDNO;
            had = access(FileId::VENFIN)->TryFetch(VEF_RecordNo_Key) == Level::Benign;
            before = VEF;
        }
        if (auto f = unchanged_since(FileId::VENFIN, had ? &before : nullptr, as_read, "This payment")) return f;
        // A row the form reserved (numbered, nothing in it yet) is a new payment.
        const bool reserved = had && before.POrderNo == 0 && before.AmountPaid == 0 && before.Date == 0;
        result.CheckPurchaseOrder = 0;
        postings::vendors::PaymentOptions how;
        how.expense_on_change = postings::vendors::ExpenseWrite::RefreshOrInsert;
        if (auto f = postings::vendors::apply_payment(result, had && !reserved ? &before : nullptr, how))
            return f;
        if (had) {
            VEF = VenFinRecord{};
            VEF.RECORDNO = result.RECORDNO;
            if (access(FileId::VENFIN)->TryFetch(VEF_RecordNo_Key) != Level::Benign) return failure_of(FileId::VENFIN);
            VEF = result;
            if (auto f = update(FileId::VENFIN)) return f;
        } else {
            VEF = result;
            VEF.RECORDNO = 0;
            if (auto f = insert(FileId::VENFIN)) return f;
        }
        result = VEF;
        return std::nullopt;
    });
    if (!out.failure) {
        out.result = PaymentResult::Stored;
        row = result;
    }
    return out;
}

Failure delete_payment(int32_t record_no) {
    POSTING_REACHED();
    auto keep = kept_buffers();
    return in_transaction([&](const SetUpRecord&) -> Failure {
        VEF = VenFinRecord{};
        VEF.RECORDNO = record_no;
        if (access(FileId::VENFIN)->TryFetch(VEF_RecordNo_Key) != Level::Benign) return std::nullopt;
        const VenFinRecord row = VEF;
        // The order's own row is its charge, which goes only with the order.
        if (row.CheckPurchaseOrder) return std::nullopt;
        if (auto f = postings::vendors::reverse_payment(row)) return f;
        VEF = VenFinRecord{};
        VEF.RECORDNO = record_no;
        if (access(FileId::VENFIN)->TryFetch(VEF_RecordNo_Key) != Level::Benign) return failure_of(FileId::VENFIN);
        return remove_current(FileId::VENFIN);
    });
}

}  // namespace postings::purchasing

/*
 * Renumbers the lines of one purchase order, to move a line or to close the gap a deleted one
 * leaves. Both entry points read the order's current item numbers, let the sales line-order code
 * plan the from/to steps, and hand that plan to one routine that writes it in a single
 * transaction. The routine works through the global PUD buffer and restores it before returning.
 */
#include "tables/purchasing/order_lines.h"

#include <map>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/ui/message.h"
#include "postings/purchasing.h"

namespace tables::purchasing {

using namespace postings::purchasing;

using abc::Level;

namespace {

abc::FileManager* lines() { return data::access(data::FileId::PURDESCRIPTION); }

// Applies the steps in one transaction; a failure is shown once it has ended.
bool apply(int32_t order_no, const std::vector<sales::Renumber>& plan, const char* stage) {
    // Nothing to renumber counts as success here, while move_order_line reports an empty plan as
    // 0.
    if (plan.empty()) return true;
    const bool opened = lines()->Open() == Level::Benign;
    std::map<int32_t, int32_t> record_of;  // line number -> record
    for (const auto& l : order_lines(order_no)) record_of[l.ItemNo] = l.RECORDNO;
    PurDescriptionRecord keep = PUD;
    std::string text;
    int32_t failed_item = 0;
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&lines()->file()});
        ok = bool(tx);
        for (const auto& step : plan) {
            if (!ok) break;
            PUD = PurDescriptionRecord{};
            PUD.RECORDNO = record_of[step.from];
            ok = lines()->TryFetch(PUD_RecordNo_Key) == Level::Benign;
            if (ok) {
                PUD.ItemNo = step.to;
                ok = lines()->TryUpdate() == Level::Benign;
            }
            if (!ok) failed_item = step.from;
            record_of[step.to] = record_of[step.from];
        }
        if (ok) ok = tx.commit();
        // Read before the transaction object ends, because the message is shown only afterwards.
        if (!ok) text = rt::ERROR();
    }
    PUD = keep;
    if (opened) lines()->Close();
    if (!ok)
        rt::MESSAGE("Record swap error: \r" + text + "\rPurDescription, PUD:PurOrderItem_Key\rKey Field PUD:PurOrderNo = " +
                        std::to_string(order_no) + "\rKey Field PUD:ItemNo = " + std::to_string(failed_item) +
                        "\rSection = " + stage + "\r",
                    "Error!");
    return ok;
}

std::vector<int32_t> numbers(int32_t order_no) {
    std::vector<int32_t> out;
    for (const auto& l : order_lines(order_no)) out.push_back(l.ItemNo);
    return out;
}

}  // namespace

int32_t move_order_line(int32_t order_no, int32_t item_no, sales::LineMove direction) {
    const auto plan = sales::move_plan(numbers(order_no), item_no, direction);
    if (plan.empty() || !apply(order_no, plan, "Shift Stage")) return 0;
    return plan.back().to;
}

bool close_order_gap(int32_t order_no, int32_t deleted_item) {
    return apply(order_no, sales::gap_plan(numbers(order_no), deleted_item), "Put Upd Seq");
}

}  // namespace tables::purchasing

#include "tables/sales/line_order.h"

#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/ui/message.h"
#include "tables/sales/posting.h"

namespace tables::sales {

using abc::Level;

namespace {

abc::FileManager* lines() { return data::access(data::FileId::DESCRIPTION); }

struct SwapFailure {
    std::string stage, text;
    int32_t invoice_no = 0, item_no = 0;
    void report() const {
        rt::MESSAGE("Record swap error: \r" + text + "\rDescription, DEC:InvoiceNo_Key\rKey Field DEC:InvoiceNo = " +
                        std::to_string(invoice_no) + "\rKey Field DEC:ItemNo = " + std::to_string(item_no) +
                        "\rSection = " + stage + "\r",
                    "Error!");
    }
};

// Gives the stored line its new number; false leaves the failure in `out`.
bool renumber(const DescriptionRecord& line, int32_t number, const char* stage, SwapFailure& out) {
    DEC = DescriptionRecord{};
    DEC.RECORDNO = line.RECORDNO;
    if (lines()->TryFetch(DEC_RecordNo_Key) == Level::Benign) {
        DEC.ItemNo = number;
        if (lines()->TryUpdate() == Level::Benign) return true;
    }
    out = {stage, rt::ERROR(), line.InvoiceNo, line.ItemNo};
    return false;
}

// Runs the renumbering in one transaction on DESCRIPTION; the failure is shown once it ended.
template <class F>
bool grouped(F body) {
    SwapFailure failure;
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&lines()->file()}, 1);
        if (!tx) {
            failure = {"Begin", rt::ERROR(), 0, 0};
        } else if (body(failure)) {
            ok = tx.commit();
            if (!ok) failure = {"Commit", rt::ERROR(), 0, 0};
        }
    }
    if (!ok) failure.report();
    return ok;
}

}  // namespace

int32_t move_document_line(int32_t invoice_no, int32_t item_no, LineMove direction) {
    const bool opened = lines()->Open() == Level::Benign;
    std::vector<DescriptionRecord> all = document_lines(invoice_no);
    int32_t moved_to = 0;
    size_t from = all.size();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].ItemNo == item_no) from = i;
    size_t to = from;
    if (from < all.size()) {
        switch (direction) {
        case LineMove::Up: to = from > 0 ? from - 1 : from; break;
        case LineMove::Top: to = 0; break;
        case LineMove::Down: to = from + 1 < all.size() ? from + 1 : from; break;
        case LineMove::Bottom: to = all.size() - 1; break;
        }
    }
    if (from < all.size() && to != from) {
        // The moved line is parked after the last line while the others shift into its place.
        const int32_t park = all.back().ItemNo + 1;
        bool ok = grouped([&](SwapFailure& f) {
            if (!renumber(all[from], park, "Put Swap Out", f)) return false;
            if (to < from) {
                for (size_t k = from; k-- > to;)
                    if (!renumber(all[k], all[k + 1].ItemNo, "Shift Stage", f)) return false;
            } else {
                for (size_t k = from + 1; k <= to; ++k)
                    if (!renumber(all[k], all[k - 1].ItemNo, "Shift Stage", f)) return false;
            }
            DescriptionRecord parked = all[from];
            parked.ItemNo = park;
            return renumber(parked, all[to].ItemNo, "Final Move", f);
        });
        if (ok) moved_to = all[to].ItemNo;
    }
    // The buffer holds the moved line (or the line as it was).
    if (from < all.size()) {
        DEC = DescriptionRecord{};
        DEC.RECORDNO = all[from].RECORDNO;
        lines()->TryFetch(DEC_RecordNo_Key);
    }
    if (opened) lines()->Close();
    return moved_to;
}

bool close_line_gap(int32_t invoice_no, int32_t deleted_item) {
    const bool opened = lines()->Open() == Level::Benign;
    std::vector<DescriptionRecord> all = document_lines(invoice_no);
    bool ok = grouped([&](SwapFailure& f) {
        int32_t next = deleted_item;
        for (const auto& l : all) {
            if (l.ItemNo <= deleted_item) continue;
            if (l.ItemNo != next && !renumber(l, next, "Put Upd Seq", f)) return false;
            ++next;
        }
        return true;
    });
    if (opened) lines()->Close();
    return ok;
}

}  // namespace tables::sales

namespace tables::sales {

std::vector<Renumber> move_plan(const std::vector<int32_t>& numbers, int32_t item_no, LineMove direction) {
    std::vector<Renumber> plan;
    size_t from = numbers.size();
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == item_no) from = i;
    if (from == numbers.size()) return plan;
    size_t to = from;
    switch (direction) {
    case LineMove::Up: to = from > 0 ? from - 1 : from; break;
    case LineMove::Top: to = 0; break;
    case LineMove::Down: to = from + 1 < numbers.size() ? from + 1 : from; break;
    case LineMove::Bottom: to = numbers.size() - 1; break;
    }
    if (to == from) return plan;
    const int32_t park = numbers.back() + 1;
    plan.push_back({numbers[from], park});
    if (to < from) {
        for (size_t k = from; k-- > to;) plan.push_back({numbers[k], numbers[k + 1]});
    } else {
        for (size_t k = from + 1; k <= to; ++k) plan.push_back({numbers[k], numbers[k - 1]});
    }
    plan.push_back({park, numbers[to]});
    return plan;
}

std::vector<Renumber> gap_plan(const std::vector<int32_t>& numbers, int32_t deleted_item) {
    std::vector<Renumber> plan;
    int32_t next = deleted_item;
    for (int32_t n : numbers) {
        if (n <= deleted_item) continue;
        if (n != next) plan.push_back({n, next});
        ++next;
    }
    return plan;
}

}  // namespace tables::sales

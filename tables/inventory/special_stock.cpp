/*
 * Works out how a component row moves stock and stores the result. move_row_stock multiplies the
 * row's amount by the kits on hand, and move applies that to the component's stock record through
 * change_stored_item and move_component. Records are read through the shared STO buffer, which is
 * put back afterwards.
 */
#include "tables/inventory/special_stock.h"

#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace tables::inventory {

using abc::Level;

// A positive `used` takes stock out, a negative one gives it back. Giving back 6 with -3 on hand
// and 4 back-ordered leaves 3 on hand and 0 back-ordered, not -2.
void move_component(ComponentStock& c, double used) {
    if (used == 0) return;
    c.on_hand -= used;
    if (used > 0) {
        if (c.back_ordered != 0) c.back_ordered += used;
        else if (c.on_hand < 0) c.back_ordered = used;
    } else if (c.back_ordered != 0) {
        c.back_ordered += used;
        if (c.back_ordered <= 0) c.back_ordered = 0;
    }
}

namespace {

// Runs `fn` with the item fetched into the buffer; the buffer is put back afterwards.
template <class Fn>
auto with_stored_item(const std::string& stock_no, Fn fn) -> decltype(fn(true)) {
    auto* sto = data::access(data::FileId::STOCK);
    if (sto->UseFile() != Level::Benign) return fn(false);
    int saved = sto->SaveBuffer();
    STO.StockNo = rt::CLIP(stock_no);
    bool found = !rt::CLIP(stock_no).empty() && sto->TryFetch(STO_StockNo_Key) == Level::Benign;
    // `fn` must finish with STO here; the next line replaces its contents.
    auto result = fn(found);
    sto->RestoreBuffer(saved);
    return result;
}

}  // namespace

double stored_on_hand(const std::string& stock_no) {
    return with_stored_item(stock_no, [](bool found) { return found ? STO.AmountInStock : 0.0; });
}

// An empty result also covers an item not found and a `change` that returned false.
abc::Failure change_stored_item(const std::string& stock_no,
                                                    const std::function<bool(StockRecord&)>& change) {
    return with_stored_item(stock_no, [&](bool found) -> abc::Failure {
        if (!found || !change(STO)) return std::nullopt;
        return abc::update(data::access(data::FileId::STOCK));
    });
}

namespace {

abc::Failure move(const std::string& component, double used) {
    if (used == 0 || rt::CLIP(component).empty()) return std::nullopt;
    return change_stored_item(component, [used](StockRecord& s) {
        ComponentStock c{s.AmountInStock, s.AmountBackOrdered};
        move_component(c, used);
        s.AmountInStock = c.on_hand;
        s.AmountBackOrdered = c.back_ordered;
        return true;
    });
}

}  // namespace

abc::Failure move_row_stock(const SpecialRecord* before, const SpecialRecord* after) {
    const SpecialRecord* any = after ? after : before;
    if (!any) return std::nullopt;
    double kits = stored_on_hand(any->STOCKNO);
    if (kits == 0) return std::nullopt;
    // One net move, since two would meet the zero limit in move_component. With 4 kits, an amount
    // going from 2 to 3 and 5 back-ordered at -5 on hand, the net move gives 9 back-ordered;
    // giving back 8 and taking 12 would give 12.
    if (before && after && rt::UPPER(rt::CLIP(before->STOCKNO1)) == rt::UPPER(rt::CLIP(after->STOCKNO1)))
        return move(after->STOCKNO1, kits * (after->AMOUNT - before->AMOUNT));
    if (before)
        if (auto f = move(before->STOCKNO1, -kits * before->AMOUNT)) return f;
    if (after) return move(after->STOCKNO1, kits * after->AMOUNT);
    return std::nullopt;
}

}  // namespace tables::inventory

#include "checking/stock.h"

#include "data/dictionary/totals.h"
#include "platform/rt/strings.h"

namespace checking {

void check_stock_items(const Folder& f, std::vector<std::string>& out) {
    int32_t items = 0;
    for (const auto& s : f.stock) items += !rt::CLIP(s.StockNo).empty();
    for (const auto& t : f.totals)
        if (t.RECORDNO == totals::StockCount && t.TOTALITEMS != items)
            out.push_back("running total " + std::to_string(totals::StockCount) + ": counts " +
                          std::to_string(t.TOTALITEMS) + " stock items, the stock file holds " + std::to_string(items));
}

}  // namespace checking

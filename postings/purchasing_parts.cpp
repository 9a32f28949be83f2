/*
 * Looks up a stock item by key through the shared STO buffer.
 */
#include "postings/purchasing_parts.h"

#include "data/managers/managers.h"
#include "platform/rt/strings.h"

namespace postings::purchasing {

bool fetch_item(const std::string& stock_no) {
    // A blank number leaves STO as it was.
    if (rt::blank(stock_no)) return false;
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(stock_no);
    return data::access(data::FileId::STOCK)->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
}

}  // namespace postings::purchasing

#pragma once
// The price sheets: the tagged stock under the company's letterhead, one block per item with
// its stock number, description, picture (landscape members) and up to six prices named by the
// item. Eight members in one table; any of them writes the catalog PDF instead of printing when
// the run is for e-mail, and only then is the catalog mail started.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports::pricesheets {

struct PriceSheet {
    std::string procedure, title, progress;
    std::string key;        // the order
    enum class By { StockNo, Manufacturer, Description, Category } by;
    bool landscape;         // with the item's picture
};
const std::vector<PriceSheet>& price_sheets();

// The declaration a member runs (exposed for the tests and the benchmark).
listing::Listing price_sheet(const PriceSheet& sheet);

// The catalog a PDF run writes: "Pdf/Catalog.pdf" under the current folder, where the mail
// looks for it.
std::string catalog_path();

}  // namespace reports::pricesheets

#pragma once
// What the stock lists share: the tab filters, the row colours, the price names and values.
#include <string>
#include <vector>

#include "tables/frame/browse_frame.h"

namespace tables::inventory {

// Filters of the category, sub-category and manufacturer tabs: items with a value there.
bool has_category();
bool has_sub_category();
bool has_manufacturer();

// Red text, black on aqua when selected, for an item at or below its minimum (SET.REDLINEINVENTORY
// on, the item tracks its stock); otherwise the default colours. `columns`: the queue fields of the
// shown columns; `plain`: a field that keeps the default colours whatever the item (0: none).
void set_stock_colors(abc::BrowseClass& brw, const std::vector<int>& columns, int plain = 0);

// Price k (1 to 6) of the item in the STO buffer, and the names of price k.
double& retail(int k);
std::string setup_price_name(int k);  // SET.PRICE1..6, clipped
// The caption of price k for the item in the buffer: its own name, else the setup's; "" when the
// setup names no price k (the price is not shown at all).
std::string price_caption(int k);

// A picture from the exchange variables, or `fallback` while they hold none.
std::string picture_or(const std::string& picture, const std::string& fallback);

}  // namespace tables::inventory

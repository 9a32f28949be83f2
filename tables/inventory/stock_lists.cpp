/*
 * Answers the stock lists' questions about one item: whether it belongs on a tab, how its row is
 * coloured, what its prices are called and worth. Apart from picture_or, the functions read the
 * shared STO and SET buffers, so the caller must load the item and the setup first.
 */
#include "tables/inventory/stock_lists.h"

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "tables/inventory/inventory.h"

namespace tables::inventory {

bool has_category() { return !rt::CLIP(STO.Catagory).empty(); }
bool has_sub_category() { return !rt::CLIP(STO.SubCatagory).empty(); }
bool has_manufacturer() { return !rt::CLIP(STO.Manufactur).empty(); }

void set_stock_colors(abc::BrowseClass& brw, const std::vector<int>& columns, int plain) {
    // The comparison includes equality: minimum 5 with 5 on hand is red, and so is 0 with 0.
    const bool red = red_line(SET.REDLINEINVENTORY, STO.DoNotTrackStock != 0, STO.MinAmount, STO.AmountInStock);
    for (int field : columns) {
        if (red && field != plain) brw.SetColors(field, rt::Color::Red, -1, rt::Color::Black, rt::Color::Aqua);
        else brw.SetColors(field, -1, -1, -1, -1);
    }
}

// The reference points into STO itself, so assigning through it changes the buffered item, and
// loading another record changes the value seen.
double& retail(int k) {
    switch (k) {
    case 2: return STO.Retail2;
    case 3: return STO.Retail3;
    case 4: return STO.Retail4;
    case 5: return STO.Retail5;
    case 6: return STO.Retail6;
    default: return STO.Retail;
    }
}

namespace {
const std::string& item_price_name(int k) {
    switch (k) {
    case 2: return STO.Price2;
    case 3: return STO.Price3;
    case 4: return STO.Price4;
    case 5: return STO.Price5;
    case 6: return STO.Price6;
    default: return STO.Price1;
    }
}
}  // namespace

std::string setup_price_name(int k) {
    switch (k) {
    case 2: return rt::CLIP(SET.PRICE2);
    case 3: return rt::CLIP(SET.PRICE3);
    case 4: return rt::CLIP(SET.PRICE4);
    case 5: return rt::CLIP(SET.PRICE5);
    case 6: return rt::CLIP(SET.PRICE6);
    default: return rt::CLIP(SET.PRICE1);
    }
}

std::string price_caption(int k) {
    std::string setup = setup_price_name(k);
    // The setup name decides alone: an item's own name cannot bring back a price the setup leaves
    // blank.
    if (setup.empty()) return {};
    std::string own = rt::CLIP(item_price_name(k));
    return own.empty() ? setup : own;
}

std::string picture_or(const std::string& picture, const std::string& fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

}  // namespace tables::inventory

/*
 * Gives customer lists their shared filters, headings and row colours. The filters and colours
 * read the customer now in the CUS buffer, so they hold for one row at a time, while the headings
 * come from the tax system's window words.
 */
#include "tables/customers/lists.h"

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"

namespace tables::customers {

bool has_county() { return !rt::CLIP(CUS.County).empty(); }
bool has_state() { return !rt::CLIP(CUS.State).empty(); }
bool has_country() { return !rt::CLIP(CUS.Country).empty(); }

ListFormatSpec with_state_header(ListFormatSpec format, const std::string& header) {
    // The format came by value, so the caller's own copy keeps the placeholder.
    for (auto& c : format.columns)
        if (c.header == kStateHeader) c.header = header;
    return format;
}

void city_tabs(BrowseFrame& frame, int tab, int reverse, const std::string& subject) {
    const data::WindowWords& words = window_words();
    // With no wording for the city tab, the tabs keep the captions and tips of their spec.
    if (words.city_tab.empty()) return;
    const std::string region(words.region), caption(words.city_tab);
    frame.RelabelTab(tab, caption, "Sort " + subject + " by City and " + region + "...");
    if (reverse) frame.RelabelTab(reverse, caption + " \xC2\xAB", "Sort " + subject + " by Reverse City and " + region + "...");
}

void set_balance_colors(abc::BrowseClass& brw, const std::vector<int>& columns) {
    int32_t fg = -1, sel_fg = -1, sel_bg = -1;
    // The one-cent threshold keeps rounding residue uncoloured: a balance of 0.004 leaves the
    // colours at -1, the default.
    if (SET.REDLINECUSTOMER == 1 && (CUS.Balance >= 0.01 || CUS.Balance <= -0.01)) {
        fg = CUS.Balance >= 0.01 ? rt::Color::Red : rt::Color::Blue;
        sel_fg = rt::Color::Black;
        sel_bg = rt::Color::Aqua;
    }
    for (int field : columns) brw.SetColors(field, fg, -1, sel_fg, sel_bg);
}

}  // namespace tables::customers

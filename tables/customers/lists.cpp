#include "tables/customers/lists.h"

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"

namespace tables::customers {

void add_tab_pair(std::vector<SortTabSpec>& tabs, const std::string& caption, const std::string& tip,
                  const std::string& reverse_tip, const rt::file::Key& key, const rt::file::Key& reverse_key,
                  const std::string& entry, const std::string& reverse_entry, const std::string& prompt, bool step,
                  std::function<bool()> filter) {
    tabs.push_back({caption, tip, key, entry, prompt, step, filter});
    tabs.push_back({caption + " \xC2\xAB", reverse_tip, reverse_key, reverse_entry, prompt, step, filter});
}

bool has_county() { return !rt::CLIP(CUS.County).empty(); }
bool has_state() { return !rt::CLIP(CUS.State).empty(); }
bool has_country() { return !rt::CLIP(CUS.Country).empty(); }

ListFormatSpec with_state_header(ListFormatSpec format, const std::string& header) {
    for (auto& c : format.columns)
        if (c.header == kStateHeader) c.header = header;
    return format;
}

bool us_tax() { return rt::CLIP(SET.DISPLAYTAXTYPE) == "United States (TAX)"; }
bool canadian_gst_pst() { return rt::CLIP(SET.DISPLAYTAXTYPE) == "Canadian (GST/PST)"; }

void add_customer_columns(abc::BrowseClass& brw, const std::vector<std::string*>& fields) {
    for (std::string* f : fields) {
        brw.AddField(*f);
        brw.AddColors();
    }
}

void set_balance_colors(abc::BrowseClass& brw, int columns, int first_field) {
    int32_t fg = -1, sel_fg = -1, sel_bg = -1;
    if (SET.REDLINECUSTOMER == 1 && (CUS.Balance >= 0.01 || CUS.Balance <= -0.01)) {
        fg = CUS.Balance >= 0.01 ? rt::Color::Red : rt::Color::Blue;
        sel_fg = rt::Color::Black;
        sel_bg = rt::Color::Aqua;
    }
    for (int i = 0; i < columns; ++i) brw.SetColors(first_field + 5 * i, fg, -1, sel_fg, sel_bg);
}

}  // namespace tables::customers

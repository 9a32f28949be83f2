#pragma once
// What the customer browse and the customer picker share: tab pairs, the state column, the
// balance colours of a row.
#include <string>
#include <vector>

#include "tables/frame/browse_frame.h"

namespace tables::customers {

// The header that stands for the state column in a format until the tax system names it.
inline constexpr const char* kStateHeader = "{state}";

// A forward tab and its reverse twin (caption + " «"); the reverse tab locates through its own
// entry. Step objects only when `step`.
void add_tab_pair(std::vector<SortTabSpec>& tabs, const std::string& caption, const std::string& tip,
                  const std::string& reverse_tip, const rt::file::Key& key, const rt::file::Key& reverse_key,
                  const std::string& entry, const std::string& reverse_entry, const std::string& prompt, bool step,
                  std::function<bool()> filter = nullptr);

// Filters of the county, state and country tabs: customers with a value there.
bool has_county();
bool has_state();
bool has_country();

// A format with the state column headed `header`.
ListFormatSpec with_state_header(ListFormatSpec format, const std::string& header);
// Whether the company's tax system is the United States one / the Canadian GST/PST one.
bool us_tax();
bool canadian_gst_pst();

// Displayed fields, each followed by its four colours.
void add_customer_columns(abc::BrowseClass& brw, const std::vector<std::string*>& fields);
// With SET.REDLINECUSTOMER 1: red text for a balance of 0.01 or more, blue for -0.01 or less,
// black on aqua when selected; otherwise the default colours.
void set_balance_colors(abc::BrowseClass& brw, int columns, int first_field = 1);

}  // namespace tables::customers

#pragma once
// What the customer lists share: the state column, the tab filters, the balance colours of a row.
#include <string>
#include <vector>

#include "tables/frame/browse_frame.h"
#include "tables/frame/tax.h"

namespace tables::customers {

// The header that stands for the state column in a format until the tax system names it.
inline constexpr const char* kStateHeader = "{state}";

// Filters of the county, state and country tabs: customers with a value there.
bool has_county();
bool has_state();
bool has_country();

// A format with the state column headed `header`.
ListFormatSpec with_state_header(ListFormatSpec format, const std::string& header);
// The city tab `tab` (and its reverse twin `reverse`, 0 none) worded by the tax system: "&City
// and Prov" where addresses hold a province; `subject` names what the tab sorts ("Customers").
void city_tabs(BrowseFrame& frame, int tab, int reverse, const std::string& subject);

// With SET.REDLINECUSTOMER 1: red text for a balance of 0.01 or more, blue for -0.01 or less,
// black on aqua when selected; otherwise the default colours. `columns`: the queue fields of the
// shown columns (BrowseFrame::ColumnFields).
void set_balance_colors(abc::BrowseClass& brw, const std::vector<int>& columns);

}  // namespace tables::customers

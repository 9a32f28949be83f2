#pragma once
// Rights that windows and reports of several folders ask alike.
//
// A window guarded by an access key of its own (a utility, an export, a setup form) checks it as
// it opens with may_use: the supervisor holds every key; others only the keys granted to them.
//
// A sales representative's personal ID number is shown whole only to whoever may change
// representatives (the right "Change" of the list "Brw:SalesPerson"); the form and the reports
// show everyone else all but its last four characters masked.
#include <string>
#include <string_view>

namespace data {

// Whether the operator holds `key`; otherwise the access-control message shows, GLOBALRESPONSE
// is "cancelled" and the answer is false.
bool may_use(std::string_view key);

// Whether the data folder holds a company's data: a record in any data file but those the
// first-run program fills (company and report setup, shipping methods, running totals) and the
// tag and scratch files. A file that cannot be read counts as holding data. The access control
// asks before it sets up a first supervisor.
bool holds_company_data();

// Whether the operator logged in may see personal ID numbers whole.
bool may_see_personal_id();
// The number as shown: whole when `may_see`, else masked but for its last four characters
// (blanks and dashes are kept).
std::string shown_personal_id(const std::string& id, bool may_see);

}  // namespace data

#pragma once
// The sales-representative listings: the period and invoice totals of the tagged
// representatives with their commission, the items they sold, and the representatives with
// their customers and vendors. One table of listing declarations (reports/listing).
#include <string>
#include <vector>

#include "data/routines/rights.h"
#include "reports/listing/listing.h"

namespace reports {

// The personal ID number as the person running the report may see it.
using data::shown_personal_id;

const std::vector<listing::Listing>& rep_listings();
const listing::Listing* rep_listing(const std::string& name);

void PRN_SALESPERSONTOTALANNUAL();
void PRN_SALESPERSONTOTALDAILYWEEKLY();
void PRN_SALESPERSONTOTALMONTHLY();
void PRN_SALESPERSONTOTALINVOICE();
void PRN_SALESPERSONTOTALPAIDINVOICE();
void PRN_SALESPERSONTOTALSTOCKNO();
void PRN_SALESPERSONNAME();
void PRN_SALESPERSONCUSTOMERNAME();
void PRN_SALESPERSONVENDORNAME();

}  // namespace reports

#pragma once
// The invoice listings: one table of listing declarations (reports/listing) over INVOICE,
// with their tax columns chosen by the company's tax system.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

// The members, in the order of the table (for tests and the menu).
const std::vector<listing::Listing>& invoice_listings();
// A member by its exported name ("PRN:INVOICELISTINGWITHTAX"); nullptr when none.
const listing::Listing* invoice_listing(const std::string& name);

void PRN_INVOICELISTINGWITHTAX();
void PRN_INVOICELISTINGWITHOUTTAX();
void PRN_INVOICELISTINGINVOICENO();
void PRN_INVOICELISTINGUNPAIDINVOICENO();

}  // namespace reports

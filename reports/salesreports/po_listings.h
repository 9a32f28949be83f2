#pragma once
// The purchase order listings, the payment histories of invoices and purchase orders, and the
// status of recurring invoices: one table of listing declarations (reports/listing).
#include <cstdint>
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

const std::vector<listing::Listing>& po_listings();
const listing::Listing* po_listing(const std::string& name);

void PRN_PURORDERLISTINGPURORDERNO();
void PRN_PURORDERLISTINGUNPAIDPURORDERNO();
void PRN_PURORDERLISTINGJOBORDERNO();
void PRN_INVOICEPAYMENTHISTORY();
void PRN_PURCHASEORDERPAYMENTHISTORY();
void PRN_INVOICERECURRINGSTATUS();

}  // namespace reports

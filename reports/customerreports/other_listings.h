#pragma once
// Customers by number, back-ordered lines, the invoices of tagged customers, shipping methods
// and referers: listing declarations (reports/listing).
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

const std::vector<listing::Listing>& other_listings();

void PRN_CUSTOMERNOLISTING();
void PRN_CUSTOMERBACKORDERLISTING();
void PRN_CUSTOMERINVOICENOLISTING();
void PRN_CUSTOMERINVOICENOPAIDINFULLLISTING();
void PRN_SHIPPINGMETHODLISTING();
void PRN_REFERERLISTING();

}  // namespace reports

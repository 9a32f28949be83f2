#pragma once
// The sales listings besides the invoice listings, each family a table of listing declarations
// (reports/listing): paid and payment-type invoices, quotes, voided documents, referer sales,
// credit memos, and the shipping of invoices and purchase orders.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

// Every member of these families, in the order of their tables (for tests and the menu).
const std::vector<listing::Listing>& document_listings();
const std::vector<listing::Listing>& shipping_listings();
// A member of either table by its exported name ("PRN:INVOICEVOIDLISTING"); nullptr when none.
const listing::Listing* sales_listing(const std::string& name);

void PRN_INVOICELISTINGPAIDINVOICENO();
void PRN_INVOICELISTINGPAYMENTTYPE();
void PRN_INVOICEQUOTELISTINGINVOICENO();
void PRN_INVOICEQUOTELISTINGSHORTINVOICENO();
void PRN_INVOICEVOIDLISTING();
void PRN_CREDITMEMONOVOIDLISTING();
void PRN_PURORDERVOIDLISTING();
void PRN_REFERLISTINGTOTALSALE();
void PRN_CREDITMEMONOLISTING();
void PRN_INVOICESHIPPINGDATE();
void PRN_INVOICESHIPPINGCUSTOMERNO();
void PRN_INVOICESHIPPINGTRACKINGNO();
void PRN_PURORDERSHIPPINGTRACKINGNO();
void PRN_PURORDERSHIPPINGVENDORNO();

}  // namespace reports

#pragma once
// The tax consolidations: daily, monthly and annual, by the customer's state, country, county
// or company and by total sale, one table of listing declarations over the shared computation
// of tax_figures.h.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

// The exported names of the members, in the order of the table.
const std::vector<std::string>& tax_consolidation_names();

void PRN_TAXDAILYSTATE();
void PRN_TAXMONTHLYSTATE();
void PRN_TAXANNUALSTATE();
void PRN_TAXDAILYCOUNTRY();
void PRN_TAXMONTHLYCOUNTRY();
void PRN_TAXANNUALCOUNTRY();
void PRN_TAXDAILYCOUNTY();
void PRN_TAXMONTHLYCOUNTY();
void PRN_TAXANNUALCOUNTY();
void PRN_TAXDAILYCOMPANY();
void PRN_TAXMONTHLYCOMPANY();
void PRN_TAXANNUALCOMPANY();
void PRN_TAXDAILYTOTALSALE();
void PRN_TAXMONTHLYTOTALSALE();
void PRN_TAXANNUALTOTALSALE();
void PRN_TAXDAILYTOTALSALEONPAIDINVOICE();

}  // namespace reports

#pragma once
// What customers owe and what they paid by card, each a listing declaration (reports/listing):
// outstanding invoices, outstanding balances, invoice aging, initial balances and the three card
// payment listings.
#include <cstdint>
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports {

// The members of both tables (for tests and the menu).
const std::vector<listing::Listing>& balance_listings();
const std::vector<listing::Listing>& card_listings();

// The age column of an invoice dated `date` on day `today`: 0 for 1-29 days, 1 for 30-59, 2 for
// 60-89, 3 for 90 and more; -1 for an invoice dated after today.
int aging_bucket(int32_t date, int32_t today);

// A card number as a listing prints it: a mask and the last four characters. `opened` is false
// when this station could not open the stored number: it prints as unknown, never as no number.
std::string masked_card(const std::string& number, bool opened);

void PRN_CUSTOMEROUTSTANDINGINVOICE();
void PRN_CUSTOMEROUTSTANDINGBALANCE();
void PRN_CUSTOMERINVOICEAGING();
void PRN_CUSTOMERINITIALBALANCELISTING();
void PRN_CREDITCARDPAYMENTLISTINGCREDITCARD();
void PRN_CREDITCARDPAYMENTLISTINGBANK();
void PRN_CREDITCARDPAYMENTLISTINGORDERID();

}  // namespace reports

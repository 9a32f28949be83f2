#pragma once
// The default records of a data folder, kept here once for both programs: the company setup
// and report setup (record 1 each), the shipping methods and the empty running totals.
#include <array>
#include <string>

#include "data/dictionary/records.h"
#include "platform/rt/strings.h"

namespace defaults {

// The shipping methods, record numbers 1 to 10 in this order.
inline constexpr std::array<const char*, 10> kShippingMethods{
    "Airmail", "Customer", "Datapost", "Fedx", "Insured", "Royal Mail", "Special Delivery", "UPS Air", "UPS Grd", "USPS",
};

// A text is blank when nothing but blanks is in it (the runtime's rule); clipped, without its
// trailing blanks.
using rt::blank;
std::string clip(const std::string& s);
// The company's name of price level n (1 to 6).
std::string SetUpRecord::*setup_price(int n);

// A new company setup record 1 with every default.
SetUpRecord new_setup();
// Fills the blank defaults of an existing company setup; a value the user set is kept.
void complete_setup(SetUpRecord& r);

// A new report setup record 1 with every default, both caption sets included.
SetRepRecord new_setrep();
// Fills the blank or zero defaults of an existing report setup. A caption set is looked at when
// its date caption is blank; its other captions are filled only where blank.
void complete_setrep(SetRepRecord& r);

// A running total, all columns zero.
TotalInvRecord new_total(int record_no);

}  // namespace defaults

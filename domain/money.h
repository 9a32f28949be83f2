#pragma once
// Money in whole cents. A stored amount is a REAL; whatever a ledger, a balance or a running
// total adds up is added in cents, so no binary remainder builds up over a year of postings.
#include <cstdint>

namespace domain {

using Cents = int64_t;

// An amount in cents, halves away from zero (on the value a person sees, as rt::round_cents).
Cents to_cents(double amount);
// The amount of a number of cents.
double from_cents(Cents cents);

}  // namespace domain

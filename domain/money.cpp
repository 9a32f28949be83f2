/*
 * Turns stored amounts into whole cents and back, rounding to the cent before scaling by a
 * hundred.
 */
#include "domain/money.h"

#include <cmath>

#include "platform/rt/numbers.h"

namespace domain {

Cents to_cents(double amount) { return std::llround(rt::round_cents(amount) * 100); }

double from_cents(Cents cents) { return double(cents) / 100; }

Money Money::times(double rate) const { return of(double(cents_) / 100 * rate); }

}  // namespace domain

#include "domain/money.h"

#include <cmath>

#include "platform/rt/numbers.h"

namespace domain {

Cents to_cents(double amount) { return std::llround(rt::round_cents(amount) * 100); }

double from_cents(Cents cents) { return double(cents) / 100; }

}  // namespace domain

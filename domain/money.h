#pragma once
// Money in whole cents. A stored amount is a REAL; whatever a document, a ledger, a balance or a
// running total adds up is added in cents, so no binary remainder builds up over a year of
// postings and two amounts that print alike compare equal.
#include <compare>
#include <cstdint>

namespace domain {

using Cents = int64_t;

// An amount in cents, halves away from zero (on the value a person sees, as rt::round_cents).
Cents to_cents(double amount);
// The amount of a number of cents.
double from_cents(Cents cents);

// An amount of money: whole cents inside, added, subtracted and compared exactly. A stored REAL
// comes in through `of` (to the cent) and goes back out through `amount`.
class Money {
public:
    constexpr Money() = default;
    static Money of(double amount) { return in_cents(to_cents(amount)); }
    static constexpr Money in_cents(Cents cents) {
        Money m;
        m.cents_ = cents;
        return m;
    }

    constexpr Cents cents() const { return cents_; }
    double amount() const { return from_cents(cents_); }
    constexpr bool zero() const { return cents_ == 0; }

    // Where a rate meets an amount, the one rounding rule: the product, to the cent, halves
    // away from zero. `times(0.0825)` is 8.25 %, `percent(8.25)` the same.
    Money times(double rate) const;
    Money percent(double percent) const { return times(percent / 100); }

    constexpr Money operator-() const { return in_cents(-cents_); }
    constexpr Money& operator+=(Money m) {
        cents_ += m.cents_;
        return *this;
    }
    constexpr Money& operator-=(Money m) {
        cents_ -= m.cents_;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    Cents cents_ = 0;
};

// The sum of stored amounts, each to the cent.
template <class... Amounts>
Money sum_of(Amounts... amounts) {
    return (Money{} + ... + Money::of(amounts));
}

// What is owed of `total` once `paid` is paid, in cents: the one rule of every document's
// amount owed (an invoice's, an order's).
inline Money owed(double total, Money paid) { return Money::of(total) - paid; }

}  // namespace domain

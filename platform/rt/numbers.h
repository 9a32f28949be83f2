#pragma once
// Number helpers with the runtime's rules: rounding halves away from zero on the decimal value
// a person sees (2.675 rounds to 2.68 although the double is a hair below), text to number
// conversion that never fails, and the tolerant equality of REAL values.
#include <string>
#include <string_view>

namespace rt {

// value rounded to a multiple of step (0.01, 0.001, 1, 5, ...), halves away from zero; the
// value is first taken to 15 significant digits so binary noise never decides a half.
// A step of 0 or less returns the value unchanged.
double ROUND(double value, double step);
// Money: ROUND(value, 0.01).
double round_cents(double value);
// Whole part, toward zero.
double INT(double value);
double ABS(double value);

// Text to number as the runtime converts it: leading blanks skipped, then an optional sign,
// digits, a decimal point and an exponent are read up to the first character that does not fit;
// text with no digits there gives 0 ("12abc" is 12, "abc" and "" are 0).
double to_number(std::string_view text);
// Whether the whole text (blanks around it allowed) is one number: "-12.5", "3", "1e5".
// "", "1,234" and "12abc" are not.
bool NUMERIC(std::string_view text);

// A number as plain text without a picture: up to 15 significant digits, no grouping, point
// as decimal separator, no trailing zeros ("3", "2.5", "-0.125").
std::string number_text(double value);

// Equality of REAL values: equal when the binary exponent of the difference lies more than 50
// below the larger binary exponent of the two (a zero value counting as 1.0). Against 0 this
// means a magnitude below 2^-50.
bool real_equal(double a, double b);

}  // namespace rt

#pragma once
// A money amount written out the way a check states it:
// 1234.56 -> "ONE THOUSAND TWO HUNDRED THIRTY FOUR and 56/100".
// Private to the reports library; touches no file, window or exchange variable.
#include <string>
#include <string_view>

namespace reports {

// Integer digits the wording takes (a decimal of 23 digits with 2 places).
inline constexpr int kAmountWordsMaxDigits = 21;

// The word of one digit, with its leading blank (" ONE"); empty for 0 and for 10 and up.
std::string DigitWord(int value);

// One group of three digit characters (hundreds, tens, units) with the scale word of its
// group number (1 units, 2 thousands, ... 7 quintillions), left-justified: the leading blank
// moves to the end, so groups put side by side are one blank apart. "000" gives "".
std::string GroupInWords(int group, std::string_view three_digits);

// The amount given as decimal text ("1234.56", "-5", "0.7"; places past the second are cut,
// as a decimal of 2 places holds them). Beyond 21 integer digits the result is the error text
// "Too Many Digits (n) The limit is Decimal(23,2).". With dollars the result ends " DOLLARS".
// A negative amount is worded as its magnitude after "MINUS ".
// Text that is not a decimal number is worded as 0.
std::string AmountInWords(std::string_view amount, bool dollars);

// A REAL amount taken to the nearest cent first, as a decimal of 15 digits with 2 places.
std::string AmountInWords(double amount, bool dollars);

}  // namespace reports

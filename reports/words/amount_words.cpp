/*
 * Turns decimal text into check wording by taking it apart as characters, so amounts of up to 21
 * integer digits lose no precision. Both AmountInWords overloads meet in the text one: parse
 * yields sign, integer digits and cents, the digits are padded to whole groups of three, and
 * GroupInWords words each group from the right. The word tables carry a leading blank, which lets
 * pieces be joined without separators until GroupInWords moves that blank to the end.
 */
#include "reports/words/amount_words.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "platform/rt/numbers.h"

namespace reports {

namespace {

constexpr std::array<const char*, 10> kTeens = {" TEN",     " ELEVEN",  " TWELVE",    " THIRTEEN",
                                                " FOURTEEN", " FIFTEEN", " SIXTEEN",   " SEVENTEEN",
                                                " EIGHTEEN", " NINETEEN"};
constexpr std::array<const char*, 10> kTens = {"",        "",        " TWENTY", " THIRTY",
                                               " FORTY",  " FIFTY",  " SIXTY",  " SEVENTY",
                                               " EIGHTY", " NINETY"};

std::string scale_word(int group) {
    switch (group) {
        case 1: return "";
        case 2: return " THOUSAND";
        case 3: return " MILLION";
        case 4: return " BILLION";
        case 5: return " TRILLION";
        case 6: return " QUADRILLION";
        default: return " QUINTILLION";
    }
}

// A position past the end, or a character that is no digit, counts as 0, so a short group is still
// worded.
int digit_at(std::string_view text, std::size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : 0;
}

struct Parsed {
    bool negative = false;
    std::string digits;  // integer part, no leading zeros ("" for 0)
    int cents = 0;
};

// Surrounding blanks and one sign are accepted; ".5" and "5." both parse, "." alone does not.
Parsed parse(std::string_view text) {
    Parsed p;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) p.negative = text[i++] == '-';
    std::string digits;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i++];
    int cents = 0;
    std::size_t places = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Later places are counted but dropped without rounding: "1.239" gives 23 cents.
            if (places < 2) cents = cents * 10 + (text[i] - '0');
            ++places;
            ++i;
        }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    // Anything left over rejects the whole text, sign included, so "-12x" becomes plain zero.
    if (i != text.size() || (digits.empty() && places == 0)) return {};
    // A single place means tenths: "0.7" is 70 cents, not 7.
    if (places == 1) cents *= 10;
    const auto first = digits.find_first_not_of('0');
    p.digits = first == std::string::npos ? std::string() : digits.substr(first);
    p.cents = cents;
    // Keeps "MINUS" off an amount that comes to zero, such as "-0.001".
    if (p.digits.empty() && p.cents == 0) p.negative = false;
    return p;
}

}  // namespace

std::string DigitWord(int value) {
    static constexpr std::array<const char*, 10> kDigits = {"",       " ONE", " TWO",   " THREE", " FOUR",
                                                            " FIVE",  " SIX", " SEVEN", " EIGHT", " NINE"};
    return value >= 1 && value <= 9 ? kDigits[static_cast<std::size_t>(value)] : "";
}

std::string GroupInWords(int group, std::string_view three_digits) {
    const int hundreds = digit_at(three_digits, 0);
    const int tens = digit_at(three_digits, 1);
    const int units = digit_at(three_digits, 2);
    const int tens_units = tens * 10 + units;
    std::string words;
    if (tens_units < 10)
        words = DigitWord(tens_units);
    else if (tens_units < 20)
        words = kTeens[static_cast<std::size_t>(units)];
    else
        words = std::string(kTens[static_cast<std::size_t>(tens)]) + DigitWord(units);
    if (hundreds != 0) words = DigitWord(hundreds) + " HUNDRED" + words;
    // Must come before the scale word, or 1000005 would gain a stray "THOUSAND" from its "000"
    // group.
    if (words.empty()) return words;
    words += scale_word(group);
    // Every word brings a leading blank; moved to the end it separates this group from the next.
    return words.substr(1) + " ";
}

std::string AmountInWords(std::string_view amount, bool dollars) {
    const Parsed p = parse(amount);
    const std::size_t length = p.digits.empty() ? 1 : p.digits.size();
    // Leading zeros are already gone and do not count. The test must precede the padding, whose
    // unsigned subtraction would wrap on a longer number.
    if (length > static_cast<std::size_t>(kAmountWordsMaxDigits))
        return "Too Many Digits (" + std::to_string(length) + ") The limit is Decimal(23,2).";
    const std::string padded = std::string(kAmountWordsMaxDigits - p.digits.size(), '0') + p.digits;

    std::string words;
    int group = 1;
    // Only the groups that hold a significant digit (at least the units) are worded.
    const int first = std::max(3, kAmountWordsMaxDigits - static_cast<int>(length));
    // Works from the right, putting each group before the earlier ones. For 1234, first is 17: end
    // 21 words "234", end 18 words "001" as "ONE THOUSAND ", and 15 stops the loop.
    for (int end = kAmountWordsMaxDigits; end >= first; end -= 3, ++group)
        words = GroupInWords(group, std::string_view(padded).substr(static_cast<std::size_t>(end - 3), 3)) + words;

    std::string result = p.negative ? "MINUS " + words : words;
    // With no whole dollars there is nothing to join: 0.50 gives "50/100" and 0 gives "NO/100".
    if (!words.empty()) result += "and ";
    if (p.cents != 0) {
        char cents[4];
        // Cents below 10 are padded with a blank, not a zero: 5 gives " 5/100".
        std::snprintf(cents, sizeof cents, "%2d", p.cents);
        result += cents;
    } else {
        result += "NO";
    }
    result += "/100";
    if (dollars) result += " DOLLARS";
    return result;
}

std::string AmountInWords(double amount, bool dollars) {
    char text[400];  // the largest double has 309 integer digits
    std::snprintf(text, sizeof text, "%.2f", rt::round_cents(amount));
    return AmountInWords(std::string_view(text), dollars);
}

}  // namespace reports

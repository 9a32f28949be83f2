/*
 * Pins the English wording of money amounts at three levels: a whole amount, one group of three
 * digits with its scale word, and a single digit. Blanks count in each comparison, and they differ
 * by level: a digit word carries its blank in front, a group carries it behind, and a whole amount
 * starts with a blank only when it is cents alone below ten.
 */
#include "reports/words/amount_words.h"

#include <gtest/gtest.h>

namespace {

// The amount stays text so that 21-digit values, leading zeros and non-numbers reach the function
// without passing through a double.
struct Case {
    const char* amount;
    bool dollars;
    const char* words;
};

// Expected texts are exact, blanks included.
const Case kCases[] = {
    {"0", false, "NO/100"},
    {"0.00", false, "NO/100"},
    {"1", false, "ONE and NO/100"},
    {"11", false, "ELEVEN and NO/100"},
    {"15.00", false, "FIFTEEN and NO/100"},
    {"20", false, "TWENTY and NO/100"},
    {"40.00", false, "FORTY and NO/100"},
    {"99.99", false, "NINETY NINE and 99/100"},
    {"100.00", false, "ONE HUNDRED and NO/100"},
    {"101", false, "ONE HUNDRED ONE and NO/100"},
    {"110", false, "ONE HUNDRED TEN and NO/100"},
    {"1000", false, "ONE THOUSAND and NO/100"},
    {"1000.05", false, "ONE THOUSAND and  5/100"},
    {"1234.56", false, "ONE THOUSAND TWO HUNDRED THIRTY FOUR and 56/100"},
    {"1000000.00", false, "ONE MILLION and NO/100"},
    {"1000001.00", false, "ONE MILLION ONE and NO/100"},
    {"0.75", false, "75/100"},
    {"0.05", false, " 5/100"},
    {"0.5", false, "50/100"},
    {"12.50", true, "TWELVE and 50/100 DOLLARS"},
    {"0", true, "NO/100 DOLLARS"},
    {"1234.5678", false, "ONE THOUSAND TWO HUNDRED THIRTY FOUR and 56/100"},
    {"-12.50", false, "MINUS TWELVE and 50/100"},
    {"-0.00", false, "NO/100"},
    {"abc", false, "NO/100"},
    // The largest amount a check's decimal of 15 digits with 2 places holds.
    {"9999999999999.99", false,
     "NINE TRILLION NINE HUNDRED NINETY NINE BILLION NINE HUNDRED NINETY NINE MILLION "
     "NINE HUNDRED NINETY NINE THOUSAND NINE HUNDRED NINETY NINE and 99/100"},
    {"100000000000000000000", false, "ONE HUNDRED QUINTILLION and NO/100"},
    {"999999999999999999999.99", false,
     "NINE HUNDRED NINETY NINE QUINTILLION NINE HUNDRED NINETY NINE QUADRILLION "
     "NINE HUNDRED NINETY NINE TRILLION NINE HUNDRED NINETY NINE BILLION "
     "NINE HUNDRED NINETY NINE MILLION NINE HUNDRED NINETY NINE THOUSAND "
     "NINE HUNDRED NINETY NINE and 99/100"},
    {"000000000000000000000012", false, "TWELVE and NO/100"},
    {"1000000000000000000000", false, "Too Many Digits (22) The limit is Decimal(23,2)."},
};

// Digits past the cents are cut here, not rounded: 1234.5678 ends in 56/100. Leading zeros do not
// count toward the limit of 21 whole digits, and a zero amount drops its minus.
TEST(AmountInWords, WordsEachAmountOfTheTable) {
    for (const Case& c : kCases)
        EXPECT_EQ(reports::AmountInWords(std::string_view(c.amount), c.dollars), c.words)
            << "amount " << c.amount;
}

TEST(AmountInWords, RealAmountsAreTakenToTheNearestCentFirst) {
    EXPECT_EQ(reports::AmountInWords(1234.56, false), "ONE THOUSAND TWO HUNDRED THIRTY FOUR and 56/100");
    // 2.675 is a hair below as a double; the cent still rounds up as a person sees it.
    EXPECT_EQ(reports::AmountInWords(2.675, false), "TWO and 68/100");
    // Rounding must come before the split into dollars and cents; otherwise the carry from 99.9
    // cents would never reach the dollars.
    EXPECT_EQ(reports::AmountInWords(0.999, false), "ONE and NO/100");
    EXPECT_EQ(reports::AmountInWords(777777.77, false),
              "SEVEN HUNDRED SEVENTY SEVEN THOUSAND SEVEN HUNDRED SEVENTY SEVEN and 77/100");
    // An amount too large for the words returns the message with its count of whole digits, 301
    // for 1e300.
    EXPECT_EQ(reports::AmountInWords(1e300, false), "Too Many Digits (301) The limit is Decimal(23,2).");
}

// Groups are numbered from the right: 1 has no scale word, 2 is thousands, 3 millions. An empty
// group loses its scale too, which is why 1000001 reads ONE MILLION ONE without a THOUSAND.
TEST(GroupInWords, WordsOneGroupWithItsScaleLeftJustified) {
    EXPECT_EQ(reports::GroupInWords(1, "000"), "");
    EXPECT_EQ(reports::GroupInWords(4, "000"), "");
    EXPECT_EQ(reports::GroupInWords(1, "007"), "SEVEN ");
    EXPECT_EQ(reports::GroupInWords(2, "019"), "NINETEEN THOUSAND ");
    EXPECT_EQ(reports::GroupInWords(3, "230"), "TWO HUNDRED THIRTY MILLION ");
    EXPECT_EQ(reports::GroupInWords(6, "905"), "NINE HUNDRED FIVE QUADRILLION ");
    // Quintillion belongs to group 7; a higher group number still gets that word.
    EXPECT_EQ(reports::GroupInWords(9, "001"), "ONE QUINTILLION ");
}

TEST(DigitWord, OnlyOneToNineHaveWords) {
    EXPECT_EQ(reports::DigitWord(0), "");
    EXPECT_EQ(reports::DigitWord(1), " ONE");
    EXPECT_EQ(reports::DigitWord(9), " NINE");
    EXPECT_EQ(reports::DigitWord(10), "");
    EXPECT_EQ(reports::DigitWord(255), "");
}

}  // namespace

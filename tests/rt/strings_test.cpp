/*
 * Checks the number and string helpers against small tables of inputs and exact results. The
 * number tests cover decimal rounding, lenient and strict reading, plain printing and tolerant
 * comparison, and one of them switches the whole process to a German locale to prove that reading
 * and printing ignore it. The string tests cover blanks, positions, letter case, searching and
 * wildcards on UTF-8 text, where lengths and positions count characters and not bytes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"

namespace {

TEST(Numbers, RoundHalvesAwayFromZeroOnTheDecimalValue) {
    struct {
        double value, step, expected;
    } cases[] = {
        {2.675, 0.01, 2.68},  // the double is 2.67499999...
        {1.005, 0.01, 1.01},
        {-2.675, 0.01, -2.68},
        {1.15 * 10 / 100.0, 0.01, 0.12},  // 0.11499999... as a double
        {0.125, 0.01, 0.13},
        {-0.125, 0.01, -0.13},
        {2.5, 1, 3},
        {-2.5, 1, -3},
        {1234.5678, 0.001, 1234.568},
        {12.5, 5, 15},
        {-12.4, 5, -10},
        {123456.785, 0.01, 123456.79},
        {3.3, 0, 3.3},
    };
    // The comparison is exact, so the result must be the very double that the literal names, not
    // one a bit away from it.
    for (const auto& c : cases) EXPECT_EQ(rt::ROUND(c.value, c.step), c.expected) << c.value << " by " << c.step;
    // Negative zero equals zero, so an equality check could not see it; the sign bit can.
    EXPECT_FALSE(std::signbit(rt::ROUND(-0.004, 0.01)));
    EXPECT_EQ(rt::round_cents(0.615), 0.62);
    EXPECT_EQ(rt::INT(-2.7), -2);
    EXPECT_EQ(rt::INT(2.7), 2);
    EXPECT_EQ(rt::ABS(-3.5), 3.5);
}

// Reading stops at the first character that cannot continue the number and keeps what it has:
// "1,234" gives 1 and "1e" gives 1. With no digits at all the result is 0.
TEST(Numbers, TextToNumberNeverFails) {
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12}, {"abc", 0},  {"", 0},     {"  -12.5", -12.5}, {"1e3", 1000}, {"1,234", 1},
        {".5", 0.5},   {"5.", 5},   {"+7", 7},   {"-", 0},           {"1e", 1},     {"0012", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::to_number(c.text), c.value) << "'" << c.text << "'";
}

// Stricter than to_number: the text as a whole must be a number. Blanks around it are allowed, but
// "12abc" and "1,234" fail here although to_number reads 12 and 1 from them.
TEST(Numbers, NumericTest) {
    for (const char* yes : {"12", " -12.5 ", "1e5", "0", ".5"}) EXPECT_TRUE(rt::NUMERIC(yes)) << yes;
    for (const char* no : {"", "  ", "1,234", "12abc", "-", ".", "$5"}) EXPECT_FALSE(rt::NUMERIC(no)) << no;
}

TEST(Numbers, PlainText) {
    EXPECT_EQ(rt::number_text(3), "3");
    EXPECT_EQ(rt::number_text(2.5), "2.5");
    EXPECT_EQ(rt::number_text(-0.125), "-0.125");
    // The sum is 0.30000000000000004 as a double, so the text must carry fewer than the 17 digits
    // that would reveal it.
    EXPECT_EQ(rt::number_text(0.1 + 0.2), "0.3");
    EXPECT_EQ(rt::number_text(-0.0), "0");
    EXPECT_EQ(rt::number_text(123456789012.0), "123456789012");
    // Checks the round trip alone and leaves open how so large a number is written.
    EXPECT_EQ(rt::to_number(rt::number_text(1e20)), 1e20);
}

TEST(Numbers, TolerantEquality) {
    // Next to zero the limit is absolute: 2^-51 still counts as equal and 2^-50, twice as much,
    // does not.
    EXPECT_TRUE(rt::real_equal(0, std::ldexp(1.0, -51)));
    EXPECT_FALSE(rt::real_equal(0, std::ldexp(1.0, -50)));
    EXPECT_TRUE(rt::real_equal(0.1 + 0.2, 0.3));
    EXPECT_TRUE(rt::real_equal(1, 1 + std::ldexp(1.0, -52)));
    EXPECT_FALSE(rt::real_equal(1, 1 + 1e-10));
    EXPECT_FALSE(rt::real_equal(-5, 5));
}

// A GUI program takes the user's locale; numbers must still read and print with a point.
TEST(Numbers, IgnoreTheProcessLocale) {
    const std::string dir = (std::filesystem::current_path() / "locales").string();
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::filesystem::create_directories(dir);
    // The locale is built in the working directory, so the test does not rely on one being
    // installed. Where the tool is absent or fails, the test is skipped, not failed.
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no localedef";
    // Must come before setlocale, which looks in this directory for the locale just built.
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale not usable";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Results are gathered while the German locale is in force and judged after it is reset. An
    // ASSERT that failed in between would return early and leave the locale set for the tests that
    // follow.
    const double read = rt::to_number("12.5");
    const std::string plain = rt::number_text(2.5), shown = rt::FORMAT(1234.5, "@n12.2"),
                      sci = rt::FORMAT(1234.56, "@e10.2");
    std::setlocale(LC_ALL, "C");
    ASSERT_STREQ(probe, "1,5");  // the locale was really in force
    EXPECT_EQ(read, 12.5);
    EXPECT_EQ(plain, "2.5");
    EXPECT_EQ(shown, "    1,234.50");
    EXPECT_EQ(sci, "  1.23e+03");
}

TEST(Strings, ClipLenSub) {
    EXPECT_EQ(rt::CLIP("ab  "), "ab");
    EXPECT_EQ(rt::CLIP("  "), "");
    EXPECT_EQ(rt::CLIP(" a"), " a");
    EXPECT_EQ(rt::LEN("\xC2\xA3\xC3\xA9"), 2);  // £é
    // Positions start at 1 and negative ones count from the end. The window may begin before the
    // text: start 0 with length 3 covers 0 to 2 and gives "AB", and -20 with length 12 on nine
    // characters covers -10 to 1 and gives "A".
    struct {
        const char* s;
        int start, len;
        const char* expected;
    } cases[] = {
        {"ABCDEFGHI", 3, 2, "CD"}, {"ABCDEFGHI", -3, 3, "GHI"}, {"ABCDEFGHI", 0, 3, "AB"},
        {"ABCDEFGHI", 8, 5, "HI"}, {"ABCDEFGHI", 20, 2, ""},    {"ABCDEFGHI", 3, 0, ""},
        {"ABCDEFGHI", -20, 12, "A"}, {"", 1, 1, ""},
        {"\xC2\xA3\xC3\xA9x\xE2\x82\xAC", 2, 2, "\xC3\xA9x"},  // by characters
    };
    for (const auto& c : cases) EXPECT_EQ(rt::SUB(c.s, c.start, c.len), c.expected) << c.s << " " << c.start << "," << c.len;
    EXPECT_EQ(rt::SUB("ABCDEF", 4), "DEF");
}

TEST(Strings, Justify) {
    // Leading blanks are removed before padding. Without a width the original length is kept, so "
    // ab" becomes "ab  ".
    EXPECT_EQ(rt::LEFT("  ab", 5), "ab   ");
    EXPECT_EQ(rt::LEFT("  ab"), "ab  ");
    EXPECT_EQ(rt::LEFT("abcdef", 3), "abc");
    EXPECT_EQ(rt::RIGHT("ab  ", 5), "   ab");
    EXPECT_EQ(rt::RIGHT("ab  "), "  ab");
    EXPECT_EQ(rt::CENTER("ab", 6), "  ab  ");
    // Three spare blanks cannot be split evenly, so the odd one goes to the right.
    EXPECT_EQ(rt::CENTER(" ab ", 5), " ab  ");
    EXPECT_EQ(rt::fit("\xC3\xA9", 3), "\xC3\xA9  ");
    EXPECT_EQ(rt::trim("  a b  "), "a b");
}

TEST(Strings, Case) {
    // The last letter moves from C3 BF to C5 B8, outside the Latin-1 range, and the sharp s has no
    // single capital and stays.
    EXPECT_EQ(rt::UPPER("abc \xC3\xA9 \xC3\x9F \xC3\xBF 1"), "ABC \xC3\x89 \xC3\x9F \xC5\xB8 1");  // é ß ÿ
    // The literals are split because B and b are hex digits and would otherwise be taken into the
    // escape.
    EXPECT_EQ(rt::LOWER("\xC3\x80" "B"), "\xC3\xA0" "b");
    EXPECT_EQ(rt::compare_nocase("abc  ", "ABC"), 0);
    EXPECT_LT(rt::compare_nocase("abc", "abd"), 0);
    EXPECT_LT(rt::compare_nocase("ab", "abc"), 0);
    EXPECT_GT(rt::compare_nocase("b", "A"), 0);
    EXPECT_TRUE(rt::equal_nocase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89   "));
    EXPECT_TRUE(rt::equal_nocase("", "   "));
}

// The step sets both where matches may start and what is counted. DEF starts at character 4: step
// 1 returns 4, step 3 returns block (4 - 1) / 3 + 1 = 2, and step 2 tries 1, 3, 5 and 7 and finds
// nothing. Step 0 gives the same as a step of the substring's length.
TEST(Strings, Instring) {
    struct {
        const char* sub;
        const char* s;
        int step, start, expected;
    } cases[] = {
        {"DEF", "ABCDEFGHIJ", 1, 1, 4}, {"DEF", "ABCDEFGHIJ", 3, 1, 2}, {"DEF", "ABCDEFGHIJ", 0, 1, 2},
        {"DEF", "ABCDEFGHIJ", 2, 1, 0}, {"A", "ABA", 1, 2, 3},          {"X", "ABC", 1, 1, 0},
        {"", "ABC", 1, 1, 0},           {"D", "ABCD", 1, 10, 0},        {"ABCDE", "ABC", 1, 1, 0},
        {"\xC3\xA9", "a\xC3\xA9" "b", 1, 1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::INSTRING(c.sub, c.s, c.step, c.start), c.expected) << c.sub << " in " << c.s << " step " << c.step;
}

TEST(Strings, AllValChrMatch) {
    EXPECT_EQ(rt::ALL("ab", 5), "ababa");
    EXPECT_EQ(rt::ALL("-", 3), "---");
    EXPECT_EQ(rt::ALL("", 5), "");
    EXPECT_EQ(rt::VAL("A"), 65);
    // The result is the code point, 233, and not the first byte, which is 195.
    EXPECT_EQ(rt::VAL("\xC3\xA9"), 233);
    EXPECT_EQ(rt::VAL(""), 0);
    EXPECT_EQ(rt::CHR(233), "\xC3\xA9");
    EXPECT_EQ(rt::CHR(65), "A");
    EXPECT_TRUE(rt::match_wild("Hello", "h*o", true));
    EXPECT_FALSE(rt::match_wild("Hello", "h*o", false));
    EXPECT_TRUE(rt::match_wild("abc", "a?c"));
    // Trailing blanks of the text do not count, so a padded field still matches.
    EXPECT_TRUE(rt::match_wild("abc  ", "*c"));
    EXPECT_TRUE(rt::match_wild("aXbXc", "*b*c"));
    EXPECT_FALSE(rt::match_wild("abc", "*d"));
    EXPECT_FALSE(rt::match_wild("abc", "ab"));
}

}  // namespace

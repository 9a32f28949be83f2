/*
 * Pins down how numbers, dates, times and text become display text through picture strings, and
 * how such text reads back into a value. Four tables feed one shared checker, which formats a
 * value, compares the text exactly, then reads the expected text back through both value readers.
 * The later tests cover what the tables leave out: text as the input, loosely typed entries that
 * may be refused, the reader that returns text, and the fields a parsed picture holds. The tables
 * are constant, so no test depends on another having run first.
 */
#include "platform/rt/picture.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"

namespace {

// Month and day are different single digits, so a row shows both padding and order: d2 gives "
// 1/05/2024" where d6 gives " 5/01/2024".
const int32_t kJan5 = rt::DATE(1, 5, 2024);
// Two-digit month and day leave nothing to pad, and the year tests the century: d1 shows 10/31/59,
// and 59 must read back as 1959 while the 24 of the January rows reads back as 2024.
const int32_t kOct31 = rt::DATE(10, 31, 1959);
// The 45 seconds lie past the half minute, so a picture without seconds proves that it cuts and
// does not round: t1 gives 17:30, not 17:31.
const int32_t kPm = rt::TIME(17, 30, 45);
// Single digits in each part show the padding: t1 puts a blank before the hour, t01 a zero, and
// the minutes keep their zero in both.
const int32_t kAm = rt::TIME(5, 7, 9);

// One table row. The value read back comes from the text, so it carries the rounding: 2.675 under
// @n12.2 shows 2.68 and must read back as 2.68, not 2.675.
struct Case {
    // Dates and times share this double with plain numbers. Their rows spell out double(...)
    // because a braced initialiser rejects an implicit conversion from an integer variable to
    // double unless the value is a constant expression.
    double value;
    const char* picture;
    // Padding is part of the expectation: 42 under n3 is " 42", and a value that does not fit,
    // such as 1000 under n3, is "###".
    const char* text;
    std::optional<double> back;  // what DEFORMAT of the text gives; nullopt: not checked
};

// Every picture form the application uses, with the text it shows and the value read back.
const Case kNumbers[] = {
    {1234.5, "n12.2", "    1,234.50", 1234.5},
    {-1234.5, "n12.2", "   -1,234.50", -1234.5},  // no sign in the picture: still a minus
    {-1234.567, "n-12.2", "   -1,234.57", -1234.57},
    {0, "n-12.2", "        0.00", 0},
    {-0.004, "n-12.2", "        0.00", 0},  // no negative zero
    {0, "n12.2b", "            ", 0},
    {0.004, "n-12.2b", "            ", 0},
    {2.675, "@n12.2", "        2.68", 2.68},
    {2.0005, "n13.3", "        2.001", 2.001},
    {0.0725, "n13.5", "      0.07250", 0.0725},
    {1.23456, "n12.4", "      1.2346", 1.2346},
    {99.999, "n8.2", "  100.00", 100},
    {0, "n8.2b", "        ", 0},
    {0, "n6.2b", "      ", 0},
    {1.2345678, "n12.6", "    1.234568", 1.234568},
    {1.5, "n9.4", "   1.5000", 1.5},
    {12.5, "n6.2", " 12.50", 12.5},
    {1234.5, "n6.2", "######", std::nullopt},
    {0.0725, "@n6.5", ".07250", 0.0725},  // the leading zero goes when it would not fit
    {0, "@n6.5", ".00000", 0},
    {0.05, "@n_6.5", ".05000", 0.05},
    {1.5, "@n_6.3", " 1.500", 1.5},
    {1.23456, "@n6.3", " 1.235", 1.235},
    {42, "n3", " 42", 42},
    {1000, "n3", "###", std::nullopt},
    {100, "N3", "100", 100},
    {1, "@n1", "1", 1},
    {12, "@n1", "#", std::nullopt},
    {12, "n2", "12", 12},
    {123, "n08", "00000123", 123},
    {123, "@n08", "00000123", 123},
    {5, "N08", "00000005", 5},
    {0, "n08b", "        ", 0},
    {5, "n08b", "00000005", 5},
    {42, "n06", "000042", 42},
    {0, "n06b", "      ", 0},
    {1234, "@n010", "0000001234", 1234},
    {0, "n010b", "          ", 0},
    {1234, "n010b", "0000001234", 1234},
    {2024, "@n04", "2024", 2024},
    {7, "@n02", "07", 7},
    {12, "N_4", "  12", 12},
    {1234567, "n_10b", "   1234567", 1234567},
    {0, "n_10b", "          ", 0},
    {0, "n_10", "         0", 0},
    {0, "n_8b", "        ", 0},
    {1234567, "n12", "   1,234,567", 1234567},
    {0, "N12B", "            ", 0},
    {-1234.5, "N12.2-", "   1,234.50-", -1234.5},
    {5, "N12.2-", "       5.00 ", 5},
    {0, "N12.2-B", "            ", 0},
    {1e9, "n13.2", "#############", std::nullopt},
    {1e300, "n13.9", "#############", std::nullopt},
    {1234.5, "n13.2", "     1,234.50", 1234.5},
    {-1234567.891, "@n-15.2", "  -1,234,567.89", -1234567.89},
    {1234567.891, "@n-15`2", "   1.234.567,89", 1234567.89},
    {-0.5, "@n-15`5", "       -0,50000", -0.5},
    {1234.5, "@n-15.3", "      1,234.500", 1234.5},
    {-0.5, "@n-15.5", "       -0.50000", -0.5},
    {1234567, "@n-15_", "        1234567", 1234567},
    {-1234567.6, "@n-15_", "       -1234568", -1234568},
    {12.345678, "@n-13.5", "     12.34568", 12.34568},
    {-5.0005, "@n-13.3", "       -5.001", -5.001},
    {42.5, "@n-13_", "           43", 43},
    {12.4, "@n6_", "    12", 12},
    {1234.5, "@n_13.2", "      1234.50", 1234.5},
    {1234.5, "@n_13_", "         1235", 1235},
    {7, "@n_6_", "     7", 7},
    {1234567.4, "@n12_", "     1234567", 1234567},
    {-123456, "@n-14", "      -123,456", -123456},
    {1234, "@N7", "  1,234", 1234},
    {3.14159, "@N30.9", "                   3.141590000", 3.14159},
    {1234.5, "@n", "1,235", 1235},
    {-1234.5, "@n~\xE2\x82\xAC~-15.2", "     \xE2\x82\xAC-1,234.50", -1234.5},  // euro sign counts once
    {1234.5, "@n-15.2~ kr~", "    1,234.50 kr", 1234.5},
    {-1234.5, "@n-15`2~\xE2\x82\xAC~", "     -1.234,50\xE2\x82\xAC", -1234.5},
    {99, "@n-15_~$~", "            99$", 99},
    {-1.5, "@n~$~-15.3", "        $-1.500", -1.5},
    {1234.5, "@n~kr~-15`2", "     kr1.234,50", 1234.5},
    {1234, "@n~$~-15_", "          $1234", 1234},
    {1.5, "@n-15.3~\xE2\x82\xAC~", "         1.500\xE2\x82\xAC", 1.5},
    {-0.5, "@n-15.5~$~", "      -0.50000$", -0.5},
    {-0.5, "@n~$~-15`5", "      $-0,50000", -0.5},
    {-5, "n-12.2b", "       -5.00", -5},
    {1234.5, "@n$10.2", " $1,234.50", 1234.5},
    {-1234.5, "@n(12.2)", "  (1,234.50)", -1234.5},
    {1234.5, "@n(12.2)", "   1,234.50 ", 1234.5},
    {12.5, "@n*12.2", "*******12.50", 12.5},
    {-5, "@n-08", "-0000005", -5},
    {1234.56, "@e12.3", "   1.235e+03", 1235},
    {42, "@n3@#1#10C", " 42", 42},  // list-format text after the picture
    {1234.5, "  @n12.2  ", "    1,234.50", 1234.5},
};

// Date 0 means no date and shows as blanks with or without the trailing b, as the d2 and d2b rows
// prove. A character after the number replaces the slash: a hyphen or period stands for itself, a
// backquote gives a comma and an underscore a space. Pictures d13 to d16 show no day, so January 5
// comes back as January 1.
const Case kDates[] = {
    {double(kJan5), "@d1", " 1/05/24", kJan5},
    {double(kOct31), "d1", "10/31/59", kOct31},
    {double(kJan5), "d2", " 1/05/2024", kJan5},
    {double(kJan5), "@D2", " 1/05/2024", kJan5},
    {double(kJan5), "@d02", "01/05/2024", kJan5},
    {double(kJan5), "@d02b", "01/05/2024", kJan5},
    {0, "@d02b", "          ", 0},
    {0, "d2b", "          ", 0},
    {0, "d2", "          ", 0},
    {double(kJan5), "@d02-b", "01-05-2024", kJan5},
    {double(kJan5), "@d02`b", "01,05,2024", kJan5},
    {double(kJan5), "@d02.b", "01.05.2024", kJan5},
    {double(kJan5), "@d2_", " 1 05 2024", kJan5},
    {double(kOct31), "@d3", "OCT 31,1959", kOct31},
    {double(kJan5), "D3", "JAN 5,2024", kJan5},
    {double(kOct31), "D4", "October 31, 1959", kOct31},
    {double(kJan5), "D4", "January 5, 2024", kJan5},
    {double(kJan5), "@d5", " 5/01/24", kJan5},
    {double(kJan5), "d6", " 5/01/2024", kJan5},
    {double(kJan5), "@d06", "05/01/2024", kJan5},
    {double(kJan5), "@d06b", "05/01/2024", kJan5},
    {0, "@d06b", "          ", 0},
    {double(kJan5), "@d06-b", "05-01-2024", kJan5},
    {double(kJan5), "@d06`b", "05,01,2024", kJan5},
    {double(kJan5), "@d06.b", "05.01.2024", kJan5},
    {double(kJan5), "@d7", " 5 JAN 24", kJan5},
    {double(kJan5), "@d8", " 5 JAN 2024", kJan5},
    {double(kJan5), "@d9", "24/01/05", kJan5},
    {double(kJan5), "@d10", "2024/01/05", kJan5},
    {double(kJan5), "@d010", "2024/01/05", kJan5},
    {double(kJan5), "@d010b", "2024/01/05", kJan5},
    {0, "@d010b", "          ", 0},
    {double(kJan5), "@d010-b", "2024-01-05", kJan5},
    {double(kJan5), "@d010`b", "2024,01,05", kJan5},
    {double(kJan5), "@d010.b", "2024.01.05", kJan5},
    {double(kJan5), "@d11", "240105", kJan5},
    {double(kJan5), "@d12", "20240105", kJan5},
    {double(kJan5), "@d13", " 1/24", rt::DATE(1, 1, 2024)},
    {double(kJan5), "@d14", " 1/2024", rt::DATE(1, 1, 2024)},
    {double(kJan5), "@d15", "24/01", rt::DATE(1, 1, 2024)},
    {double(kJan5), "@d16", "2024/01", rt::DATE(1, 1, 2024)},
    {double(kJan5), "@D17", "01/05/2024", kJan5},
    {double(kJan5), "d17", "01/05/2024", kJan5},
    {double(kJan5), "d18", "January 5, 2024", kJan5},
};

// Zero is no time and shows blanks, while midnight is the separate value TIME(0, 0) and shows "
// 0:00" or "12:00AM". Pictures without seconds lose them, so 17:30:45 shown as 17:30 comes back as
// TIME(17, 30). With t3 the hour 17 becomes 5 and PM, and noon stays 12.
const Case kTimes[] = {
    {double(kPm), "t1", "17:30", rt::TIME(17, 30)},
    {double(kAm), "t1", " 5:07", rt::TIME(5, 7)},
    {double(kAm), "@t01", "05:07", rt::TIME(5, 7)},
    {double(kAm), "@t2", "0507", rt::TIME(5, 7)},
    {double(kPm), "@t3", " 5:30PM", rt::TIME(17, 30)},
    {double(kAm), "@t3", " 5:07AM", rt::TIME(5, 7)},
    {double(rt::TIME(0, 0)), "@t3", "12:00AM", rt::TIME(0, 0)},
    {double(rt::TIME(12, 0)), "@t3", "12:00PM", rt::TIME(12, 0)},
    {double(rt::TIME(0, 0)), "t1", " 0:00", rt::TIME(0, 0)},
    {double(kPm), "t4", "17:30:45", kPm},
    {double(kAm), "@t04", "05:07:09", kAm},
    {double(kAm), "@t5", "050709", kAm},
    {double(kPm), "@t6", " 5:30:45PM", kPm},
    {double(kAm), "t7", "05:07", rt::TIME(5, 7)},
    {double(kAm), "t8", "05:07:09", kAm},
    {double(kPm), "@t4.", "17.30.45", kPm},
    {0, "@t4b", "        ", 0},
    {0, "t4", "        ", 0},
};

// Digits fill the places from the right: 1225 in ##/## gives 12/25. An unused # shows a zero and
// an unused < a blank, which also blanks the comma between unused places, so 5 in <<<,<<# is six
// blanks and a 5. The ten-digit 5551234567 is above the 32-bit limit of 2147483647, so a reader
// that went through a 32-bit int would fail here.
const Case kPatterns[] = {
    {123, "p########p", "00000123", 123},
    {123456789, "p########p", "123456789", 123456789},  // more digits than places: none lost
    {1225, "p##/##pb", "12/25", 1225},
    {0, "p##/##pb", "     ", 0},
    {42, "p####p", "0042", 42},
    {7, "p###p", "007", 7},
    {0, "p########pb", "        ", 0},
    {1234, "p<<<<<<<<<#pb", "      1234", 1234},
    {0, "p<<<<<<<<<#pb", "          ", 0},
    {0, "p<<<<<<<<<#p", "         0", 0},
    {5551234567, "@p###-###-####p", "555-123-4567", 5551234567},
    {5551234567, "@P(###)###-####P", "(555)123-4567", 5551234567},
    {5, "@p<<<,<<#p", "      5", 5},
    {12.5, "@s6", "12.5  ", std::nullopt},
};

// Runs one row in both directions. Reading starts from the expected text, not from what FORMAT
// returned, so a formatting failure does not hide or cause a reading failure.
void check(const Case& c) {
    // The rows share these assertions, so the trace is what tells which picture and value failed.
    SCOPED_TRACE(std::string("picture ") + c.picture + " value " + std::to_string(c.value));
    EXPECT_EQ(rt::FORMAT(c.value, c.picture), c.text);
    if (c.back) {
        // The tolerance absorbs binary error in fractions such as 1234567.89. From 8388608 up,
        // neighbouring doubles lie more than 1e-9 apart, so for the large whole numbers this
        // amounts to exact equality.
        EXPECT_NEAR(rt::deformat_value(c.text, c.picture), *c.back, 1e-9);
        const auto typed = rt::try_deformat(c.text, c.picture);
        // Guards the dereference below. A failed ASSERT returns from this function alone, so the
        // calling loop still goes on to the next row; it also requires the function to return
        // void.
        ASSERT_TRUE(typed.has_value());
        EXPECT_NEAR(*typed, *c.back, 1e-9);
    }
}

TEST(Picture, Numbers) {
    for (const Case& c : kNumbers) check(c);
}
TEST(Picture, Dates) {
    for (const Case& c : kDates) check(c);
}
TEST(Picture, Times) {
    for (const Case& c : kTimes) check(c);
}
TEST(Picture, PatternsAndStrings) {
    for (const Case& c : kPatterns) check(c);
}

// FORMAT also takes text, and the picture decides how it is treated. A string picture cuts or pads
// by characters, so the nine-byte sample cut to 3 keeps five bytes. A number picture converts
// first: "1234567" under n8b needs nine characters with its commas and overflows, while eight
// digits under n_8b, which has no commas, fit exactly. Text that is not a number counts as 0 and
// is blanked by the b.
TEST(Picture, TextValues) {
    struct {
        const char* text;
        const char* picture;
        const char* shown;
    } cases[] = {
        {"abcdefg", "s5", "abcde"},
        {"abc", "s10", "abc       "},
        {"abc", "@s", "abc"},
        {"abc", "s12b", "abc         "},
        {"\xC2\xA3\xC3\xA9x\xE2\x82\xAC", "@s3", "\xC2\xA3\xC3\xA9x"},  // cut by characters
        {"12/25", "p##/##pb", "12/25"},  // stored already formatted
        {"1225", "p##/##pb", "12/25"},
        {"", "p##/##pb", "     "},
        {"1234.5", "n12.2", "    1,234.50"},
        {"12345678", "n_8b", "12345678"},
        {"1234567", "n8b", "########"},
        {"abc", "n8b", "        "},
        {"plain", "", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::FORMAT(c.text, c.picture), c.shown) << c.picture << " " << c.text;
    // One character padded to a thousand shows that a four-digit width is honoured and not capped.
    EXPECT_EQ(rt::LEN(rt::FORMAT("x", "@S1000")), 1000);
}

// What a person may type into an entry, and what it reads as.
TEST(Picture, ReadingTypedText) {
    // Typing "1/5" leaves the year out and the reader takes the current one, so the expected date
    // has to be worked out at run time; a fixed year would fail once the calendar moved on.
    const int this_year = rt::YEAR(rt::TODAY());
    struct {
        const char* text;
        const char* picture;
        // Unlike the empty case in the tables above, nullopt here is an expectation: the reader
        // must refuse the text. Blank text is not a refusal and reads as 0.
        std::optional<double> value;  // nullopt: invalid
    } cases[] = {
        {"$1,234.56", "@n$10.2", 1234.56},
        {"(1,234.56)", "@n(12.2)", -1234.56},
        {"1,234.56-", "@n12.2-", -1234.56},
        {"-1.234,56", "@n-15`2", -1234.56},
        {"12,5", "@n-15`2", 12.5},
        {"12.5", "@n-15`2", 12.5},  // a lone period not followed by three digits
        {"1.234", "@n-15`2", 1234},
        {"\xE2\x82\xAC -12.00", "@n~\xE2\x82\xAC~-15.2", -12},
        {"", "@n12.2", 0},
        {"  ", "@n12.2", 0},
        {"abc", "@n12.2", std::nullopt},
        {"12x", "@n12.2", std::nullopt},
        {"1.5e3", "@N30.9", 1500},
        // A text that is not one number is refused, not read as some other number.
        {"1.234,56", "@n12.2", std::nullopt},
        {"12,34", "@n12.2", std::nullopt},
        {"1,2,3", "@n12.2", std::nullopt},
        {"1234,567", "@n12.2", std::nullopt},
        {"1,234,56", "@n12.2", std::nullopt},
        {"5-5", "@n-15.2", std::nullopt},
        {"1+1", "@n12.2", std::nullopt},
        {"--5", "@n-15.2", std::nullopt},
        {"(5", "@n(12.2)", std::nullopt},
        {"1.2.3", "@n12.2", std::nullopt},
        {"1,23.5", "@n12.2", std::nullopt},
        {"$", "@n$10.2", 0},
        {"1,234,567.5", "@n14.2", 1234567.5},
        {"+12", "@n12.2", 12},
        {"12.50-", "@n12.2-", -12.5},
        {"$ 12.50", "@n$10.2", 12.5},
        {"-$12.50", "@n$-10.2", -12.5},
        {"**12.50", "@n*10.2", 12.5},
        {"1.234.567,5", "@n-15`2", 1234567.5},
        {"1,234.56", "@n-15`2", std::nullopt},
        {"12.5.0", "@n-15`2", std::nullopt},
        {"1/5/24", "@d2", kJan5},
        {"1/5/2024", "@d02b", kJan5},
        {"5.1.2024", "@d06.b", kJan5},
        {"5/1/24", "@d6", kJan5},
        {"2024-1-5", "@d010-b", kJan5},
        {"jan 5 2024", "@d3", kJan5},
        {"5 January 2024", "@d8", kJan5},
        {"01052024", "@d2", kJan5},
        {"050124", "@d6", kJan5},
        {"20240105", "@d12", kJan5},
        {"1/5", "@d2", rt::DATE(1, 5, this_year)},
        {"1/2024", "@d14", rt::DATE(1, 1, 2024)},
        {"2/29/2023", "@d2", std::nullopt},
        {"13/01/2024", "@d2", std::nullopt},
        {"1/5/1700", "@d2", std::nullopt},
        {"garbage", "@d2", std::nullopt},
        {"1/2/3/4", "@d2", std::nullopt},
        {"", "@d02b", 0},
        // Numbers past any int are refused, not wrapped.
        {"99999999999/01/2020", "@d02", std::nullopt},
        {"4294967297/05/2024", "@d02", std::nullopt},
        {"01/99999999999/2020", "@d02", std::nullopt},
        {"01/05/99999999999", "@d02", std::nullopt},
        {"99999999999999999999-1-5", "@d010-b", std::nullopt},
        {"jan 99999999999 2024", "@d3", std::nullopt},
        {"99999999999/2024", "@d14", std::nullopt},
        {"00000000001/05/2024", "@d02", kJan5},
        {"5:30pm", "@t3", rt::TIME(17, 30)},
        {"5:30 P", "@t1", rt::TIME(17, 30)},
        {"1730", "@t1", rt::TIME(17, 30)},
        {"12:00 AM", "@t3", rt::TIME(0, 0)},
        {"17:30:45", "@t4", kPm},
        {"25:00", "@t1", std::nullopt},
        {"13:00pm", "@t3", std::nullopt},
        {"5:61", "@t1", std::nullopt},
        {"", "@t4", 0},
        {"555-123-4567", "@p###-###-####p", 5551234567},
    };
    // Separators must make sense as a whole. Under @n12.2 the text 1,234,567.5 reads, but 12,34 is
    // refused because a group needs three digits. Under a backquote picture the period groups, so
    // 1.234 is 1234 while 12.5 is still twelve and a half. The date 4294967297/05/2024 is refused
    // although 4294967297 is 2^32 + 1 and would become month 1 in 32 bits; ten leading zeros
    // before the 1 do no harm, so the value counts and not the number of digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " '" + c.text + "'");
        const auto got = rt::try_deformat(c.text, c.picture);
        // Comparing presence first keeps the dereference below valid. In the test body a failed
        // ASSERT ends the whole test, so the rows after it are not tried.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_NEAR(*got, *c.value, 1e-9);
        }
        // This reader cannot tell a refusal from a zero: 2/29/2023 and an empty text both give 0.
        // Code that must reject bad input needs try_deformat.
        EXPECT_NEAR(rt::deformat_value(c.text, c.picture), c.value.value_or(0), 1e-9);  // invalid is 0
    }
}

// DEFORMAT returns text, and the picture changes what it does. Without one it filters characters:
// "-3,75" loses its comma and becomes -375, and "$-3" loses its minus because the minus is not
// leading. With a number, date or time picture it reads a value and prints it plainly, so
// -1,234.50 becomes -1234.5 and the impossible 31/2/2024 becomes "0".
TEST(Picture, DeformatGivesText) {
    struct {
        const char* text;
        const char* picture;
        // This is a std::string because some rows build their result with std::to_string; a const
        // char* into such a temporary would dangle before the loop reads it.
        std::string result;
    } cases[] = {
        // Without a picture: digits, the first point, a leading minus, an exponent.
        {"1.234,56", "", "1.23456"},
        {"1,234.56", "", "1234.56"},
        {"$-3", "", "3"},
        {"-3,75", "", "-375"},
        {"12/31/2003", "", "12312003"},
        {"1e-5x", "", "1e-5"},
        {"", "", ""},
        {"1/5/2024", "@d2", std::to_string(kJan5)},
        {"31/2/2024", "@d6", "0"},
        {"12/25", "@p##/##pb", "1225"},
        {"  abc ", "@s20", "  abc "},
        {"-1,234.50", "@n-12.2", "-1234.5"},
        {"5:30PM", "@t3", std::to_string(rt::TIME(17, 30))},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::DEFORMAT(c.text, c.picture), c.result) << c.picture << " '" << c.text << "'";
}

TEST(Picture, ParsedFields) {
    // One picture that sets many fields at once, read left to right: number, currency kr, minus
    // sign, width 15, backquote, 2 places, blank when zero.
    const rt::Picture p = rt::parse_picture("@n~kr~-15`2b");
    EXPECT_EQ(p.kind, rt::PictureKind::Number);
    EXPECT_EQ(p.currency, "kr");
    // The currency is leading because its ~kr~ stands before the width; the number table has
    // pictures with it after, such as @n-15.2~ kr~.
    EXPECT_TRUE(p.currency_leading);
    EXPECT_EQ(p.sign, '-');
    EXPECT_EQ(p.width, 15);
    // The one backquote sets this field and the next together: a decimal comma goes with a
    // grouping period.
    EXPECT_EQ(p.decimal, ',');
    EXPECT_EQ(p.grouping, '.');
    EXPECT_EQ(p.places, 2);
    EXPECT_TRUE(p.blank_zero);
    // For dates and times the width comes from the layout, not from a number in the picture:
    // 01/05/2024 takes 10 characters and " 5:30PM" takes 7.
    EXPECT_EQ(rt::parse_picture("@d02b").width, 10);
    EXPECT_EQ(rt::parse_picture("@t3").width, 7);
    // Four digit places and the slash make 5; the p delimiters and the b take no room.
    EXPECT_EQ(rt::parse_picture("p##/##pb").width, 5);
    EXPECT_EQ(rt::parse_picture("s40").width, 40);
    EXPECT_EQ(rt::parse_picture("").kind, rt::PictureKind::None);
    // A letter that names no known kind gives None and no error, the same result as an empty
    // picture.
    EXPECT_EQ(rt::parse_picture("@x12").kind, rt::PictureKind::None);
    EXPECT_EQ(rt::parse_picture("@p###").kind, rt::PictureKind::None);  // no closing p
    // With no picture a number is printed plainly, without padding or a fixed number of places.
    EXPECT_EQ(rt::FORMAT(2.5, ""), "2.5");
}

}  // namespace

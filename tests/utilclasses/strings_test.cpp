// The text operations, case by case from their rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

namespace {

using S = VSSTRINGCLASS;

TEST(Strings, Hexadecimal) {
    // Digits count in either case and trailing blanks are ignored. In "1G" the G adds nothing but
    // still takes a place: 1 * 16 + 0 = 16. Only the low 32 bits are kept, so eight Fs read as -1
    // and "100000000" as 0.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"ff", 255}, {"FF", 255}, {"1G", 16}, {"", 0}, {"   ", 0}, {"10  ", 16},
                 {"FFFFFFFF", -1}, {"100000000", 0}, {"7fffffff", 0x7fffffff}};
    for (const auto& c : cases) EXPECT_EQ(S::HEXTOLONG(c.text), c.value) << c.text;
    EXPECT_EQ(S::LONGTOHEX(0), "0");
    EXPECT_EQ(S::LONGTOHEX(-1), "FFFFFFFF");
    EXPECT_EQ(S::LONGTOHEX(255), "FF");
    EXPECT_EQ(S::LONGTOHEX(4096), "1000");
}

TEST(Strings, SafeFormEscapesAndComesBack) {
    // Markup characters become named entities; blanks, control characters, the percent sign and
    // bytes above 127 become % and two hexadecimal digits. The two bytes of the accented letter
    // are escaped one by one. Trailing blanks are dropped before escaping, but a leading one is
    // kept as %20.
    struct Case {
        std::string plain, safe;
    } cases[] = {
        {"a b", "a%20b"},
        {"a\tb", "a%09b"},
        {"R&D", "R&amp;D"},
        {"<x>", "&lt;x&gt;"},
        {"it's \"so\"", "it&apos;s%20&quote;so&quote;"},
        {"100%", "100%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"trailing   ", "trailing"},
        {" lead", "%20lead"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::ASCIITOSAFE(c.plain), c.safe) << c.plain;
        // Compared with the clipped text, since the trailing blanks were lost on the way out and
        // cannot come back.
        EXPECT_EQ(S::SAFETOASCII(c.safe), std::string(utilclasses::clip_view(c.plain))) << c.safe;
    }
    EXPECT_EQ(S::SAFETOASCII("50%zz off"), "50%zz off");  // no hexadecimal digits: stays
    // A decoded zero is an ordinary character here, so the expected string needs its length.
    EXPECT_EQ(S::SAFETOASCII("a%00b"), std::string("a\0b", 3));
}

TEST(Strings, ReadableFormEscapesAndComesBack) {
    EXPECT_EQ(S::ASCIITOREADABLE("a\tb\r", false), "a<9>b<13>");
    EXPECT_EQ(S::ASCIITOREADABLE("say \"hi\"", false), "say <34>hi<34>");
    // 0xE9 is 233. The second argument decides whether such high bytes are written as codes or
    // left as they are.
    EXPECT_EQ(S::ASCIITOREADABLE("\xE9", true), "<233>");
    EXPECT_EQ(S::ASCIITOREADABLE("\xE9", false), "\xE9");
    EXPECT_EQ(S::READABLETOASCII("a<9>b<13>"), "a\tb\r");
    EXPECT_EQ(S::READABLETOASCII("x<9>"), "x\t");  // at the very end
    EXPECT_EQ(S::READABLETOASCII("<34>q<34>"), "\"q\"");
    // A code of zero is not decoded, so the text stays as written.
    EXPECT_EQ(S::READABLETOASCII("a<0>b"), "a<0>b");
    EXPECT_EQ(S::READABLETOASCII("a<233>b"), "a<233>b");  // three digits stay
    EXPECT_EQ(S::READABLETOASCII("no codes  "), "no codes");
}

TEST(Strings, ReplaceWorksWithinTheCapacity) {
    std::string t = "aaa";
    // The first replacement turns "aaa" into "aa" and a blank, the second makes "a" and two
    // blanks. The length stays 3 throughout.
    S::REPLACE(t, "aa", "a", false);
    EXPECT_EQ(t, "a  ");  // the changed text is searched again to the left

    t = "Hello World         ";
    S::REPLACE(t, "world", "There", true);
    EXPECT_EQ(t, "Hello There         ");
    t = "Hello World         ";
    S::REPLACE(t, "world", "There", false);
    EXPECT_EQ(t, "Hello World         ");

    t = "ab";
    // The full result would be "axyz", but the string's length is its capacity, here 2.
    S::REPLACE(t, "b", "xyz", false);
    EXPECT_EQ(t, "ax");  // cut to the capacity

    // Eight bytes hold seven characters and the closing zero, exactly what "XYZcXYZ" needs.
    char z[8] = "abcab";
    S::CREPLACE(z, sizeof z, "ab", "XYZ", false);
    EXPECT_STREQ(z, "XYZcXYZ");
    // Five bytes leave room for four characters. Doubling the first b of "abab" gives "abbab",
    // which is cut to "abba".
    char small[5] = "abab";
    S::CREPLACE(small, sizeof small, "b", "bb", false);
    EXPECT_STREQ(small, "abba");  // each result cut to the capacity before the next match

    EXPECT_EQ(S::REPLACEINLINE("one two one", "one", "1", false), "1 two 1");
    t = "AbAB ";
    S::REPLACECASELESS(t, "ab", "x");
    // Both spellings match, and the freed places are filled with blanks up to the old length of 5.
    EXPECT_EQ(t, "xx   ");
}

TEST(Strings, SearchingAndCutting) {
    // Positions count from 1, so 0 is free to mean not found.
    EXPECT_EQ(S::FINDLAST("a\\b\\c  ", "\\"), 4);
    EXPECT_EQ(S::FINDLAST("abc", "x"), 0);
    // Counts from 1 as well: the third character is c. The trailing blanks are clipped.
    EXPECT_EQ(S::SUBEND("abcdef  ", 3), "cdef");
    EXPECT_TRUE(S::STARTSWITH("Hello", "he", true));
    EXPECT_FALSE(S::STARTSWITH("Hello", "he", false));
    // An empty text is found at the start of everything, but not at the end, as the check with
    // ENDSWITH below shows.
    EXPECT_TRUE(S::STARTSWITH("Hello", "", false));
    // Trailing blanks are ignored on both the text and the ending.
    EXPECT_TRUE(S::ENDSWITH("file.TXT   ", ".txt ", true));
    EXPECT_FALSE(S::ENDSWITH("file.TXT", ".txt", false));
    EXPECT_FALSE(S::ENDSWITH("ab", "", false));
    EXPECT_FALSE(S::ENDSWITH("ab", "xab", false));
    EXPECT_EQ(S::STRIPSTART("prefix-rest", "PREFIX-", true), "rest");
    EXPECT_EQ(S::STRIPSTART("prefix-rest", "PREFIX-", false), "prefix-rest");

    // TRUNCATE keeps what stands before the first marker, TRUNCATELEFT what follows it, and
    // TRUNCATERIGHT what stands before the last. In "Name: Value: x" these are "Name", "Value: x"
    // and "Name: Value". Without a marker all three return the whole text.
    struct Case {
        const char *text, *marker;
        bool caseless;
        const char *truncate, *left, *right;
    } cases[] = {
        {"Name: Value: x", ": ", false, "Name", "Value: x", "Name: Value"},
        {"aXbxc", "x", true, "a", "bxc", "aXb"},
        {"aXbxc", "x", false, "aXb", "c", "aXb"},
        {"none", ";", false, "none", "none", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::TRUNCATE(c.text, c.marker, c.caseless), c.truncate) << c.text;
        EXPECT_EQ(S::TRUNCATELEFT(c.text, c.marker, c.caseless), c.left) << c.text;
        EXPECT_EQ(S::TRUNCATERIGHT(c.text, c.marker, c.caseless), c.right) << c.text;
    }
}

// Both functions work in place and keep the length where there are blanks to spare. Wrapping also
// removes quotes that are not needed, as around "word", while a path with a backslash gets them
// even without a blank inside. A blank text becomes an empty pair of quotes, and a lone quote is
// treated as blank.
TEST(Strings, Quotes) {
    struct Case {
        std::string in, stripped, wrapped;
    } cases[] = {
        {"\"\"    ", "      ", "\"\"    "},
        {"\"a b\"   ", "a b     ", "\"a b\"   "},
        {"word    ", "word    ", "word    "},
        {"\"word\"  ", "word    ", "word    "},
        {"c:\\dir      ", "c:\\dir      ", "\"c:\\dir\"    "},
        {"        ", "        ", "\"\"      "},
        {"\"       ", "        ", "\"\"      "},
    };
    for (const auto& c : cases) {
        std::string s = c.in, w = c.in;
        S::STRIPQUOTES(s);
        S::WRAPQUOTES(w);
        EXPECT_EQ(s, c.stripped) << c.in;
        EXPECT_EQ(w, c.wrapped) << c.in;
    }
    // A text without blanks to spare grows: the quotes never cut it.
    std::string path = "c:\\my dir\\file";
    S::WRAPQUOTES(path);
    EXPECT_EQ(path, "\"c:\\my dir\\file\"");
    EXPECT_EQ(S::CHECKQUOTES("a b"), "\"a b\"");
    // The result is clipped, so the closing quote follows the last letter and not the padding.
    EXPECT_EQ(S::CHECKQUOTES("a b   "), "\"a b\"");
    // QUOTE doubles each apostrophe, < and { and then adds the outer apostrophes. So "x'" becomes
    // x'' inside a pair, four apostrophes in all. Trailing blanks are dropped first.
    const std::pair<const char*, const char*> literals[] = {
        {"it's <x> {y}    ", "'it''s <<x> {{y}'"},
        {"it's <x> {y}", "'it''s <<x> {{y}'"},  // doubling makes the literal longer, never cuts it
        {"it's", "'it''s'"},
        {"x'", "'x'''"},
        {"", "''"},
    };
    for (auto [in, out] : literals) EXPECT_EQ(S::QUOTE(in), out) << in;
}

// An ending "\." counts as a slash and is reduced to one, and a slash already there is not
// doubled. An empty path still gets a slash from TRAILINGSLASH.
TEST(Strings, TrailingSlash) {
    struct Case {
        const char *path, *with, *without;
    } cases[] = {
        {"", "\\", ""},
        {"c:\\data", "c:\\data\\", "c:\\data"},
        {"c:\\data\\", "c:\\data\\", "c:\\data"},
        {"c:\\data\\.  ", "c:\\data\\", "c:\\data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::TRAILINGSLASH(c.path), c.with) << c.path;
        EXPECT_EQ(S::NOTRAILINGSLASH(c.path), c.without) << c.path;
    }
}

TEST(Strings, TextToQueue) {
    std::vector<std::string> q;
    S::TEXTTOQUEUE("A|B||C|", q, "Z");
    // The empty piece between two separators is kept, but a separator at the end does not start
    // another piece.
    EXPECT_EQ(q, (std::vector<std::string>{"A", "B", "", "C"}));
    std::vector<std::string> empty;
    S::TEXTTOQUEUE("   ", empty, "Z");
    EXPECT_EQ(empty, std::vector<std::string>{"Z"});
    S::TEXTTOQUEUE("", q, "Z");
    // The queue still holds the four rows from above, and they are not cleared by the new call.
    EXPECT_EQ(q.size(), 4u);  // the default only for an empty queue
}

TEST(Strings, SplitBreaksAfterTheLastBlankHyphenOrComma) {
    // The lengths of the two strings are the room SPLIT has to fill. The first 20 characters end
    // in "Street-Nam", so the last break is the hyphen at 17. It stays with the first part, and
    // "Name" moves whole to the second.
    std::string first(20, ' '), second(20, ' ');
    S::SPLIT("1234 Long Street-Name Apt 5", first, second);
    EXPECT_EQ(first, "1234 Long Street-   ");
    EXPECT_EQ(second, "Name Apt 5          ");

    first.assign(10, ' ');
    second.assign(10, ' ');
    // A text that fits is not broken, and the second part is blanked.
    S::SPLIT("short", first, second);
    EXPECT_EQ(first, "short     ");
    EXPECT_EQ(second, "          ");

    S::SPLIT("abcdefghijklmno", first, second);  // nowhere to break: cut at the capacity
    EXPECT_EQ(first, "abcdefghij");
    EXPECT_EQ(second, "klmno     ");
}

TEST(Strings, Abbreviations) {
    EXPECT_EQ(S::ONLYUPPERCHARS("InvoiceDate"), "ID");
    // Without a capital the first six letters are taken and made upper case.
    EXPECT_EQ(S::ONLYUPPERCHARS("invoice"), "INVOIC");
    // Brackets and commas start a new word just as blanks do, which gives s, q and p.
    EXPECT_EQ(S::ONLYFIRSTCHARS("Sum(qty,price)"), "SQP");
    // No letter begins a word here, so the text itself comes back.
    EXPECT_EQ(S::ONLYFIRSTCHARS("12"), "12");
    EXPECT_EQ(S::ONLYFIRSTCHARS("ab"), "A");
}

TEST(Strings, Concatenate) {
    // CONCATENATE returns a fixed 255 characters, so the helper clips them to let the cases
    // compare the text alone.
    auto c = [](const char* a, const char* b, const char* sep, int32_t oa = 0, int32_t ob = 0) {
        return std::string(utilclasses::clip_view(S::CONCATENATE(a, b, sep, oa, ob)));
    };
    EXPECT_EQ(S::CONCATENATE("Smith", "John", ",", 0, 0).size(), 255u);
    EXPECT_EQ(c("Smith     ", "John      ", ","), "Smith, John");
    // A separator already at the end of the first part is not written twice. A blank follows the
    // comma, but none follows the line break below.
    EXPECT_EQ(c("Smith,    ", "John      ", ","), "Smith, John");
    EXPECT_EQ(c("Smith", "John", "\r\n"), "Smith\r\nJohn");
    EXPECT_EQ(c("", "John", ","), "John");
    EXPECT_EQ(c("Smith", "   ", ","), "Smith");
    // A required part that is blank empties the whole result, even though the other part has text.
    EXPECT_EQ(c("Smith", "", ",", 0, S::kRequired), "");
    EXPECT_EQ(c("1234567", "x", " -", S::kWhole), "1,234,567 - x");
    // kBlankZero turns the 0 into a blank, and kRequired then finds the part missing.
    EXPECT_EQ(c("0", "x", ":", S::kWhole | S::kBlankZero | S::kRequired), "");
    EXPECT_EQ(c("-12.5", "", ":", S::kDecimal), "-12.50");
    // Aligning keeps the width of 8, so six blanks move in front of "cd". With the one after the
    // separator that makes seven.
    EXPECT_EQ(c("ab", "cd      ", "|", 0, S::kAlignRight), "ab|       cd");
}

TEST(Strings, ReplaceSelectedPutsTextInPlaceOfTheSelection) {
    rt::ui::Window w;
    int e = w.add(rt::ui::ControlKind::Entry, "?E", "");
    w.change(e, "SUM(A) + B");
    // Positions count from 1 and the end is included, so 5 to 5 selects the A.
    w.edit(e)->sel_start = 5;
    w.edit(e)->sel_end = 5;
    // With the last argument true the selected text is kept and put between the brackets of the
    // new text.
    S::REPLACESELECTED(w, "?E", "UPPER()", true);
    EXPECT_EQ(w.contents(e), "SUM(UPPER(A)) + B");
    // The 8 characters of "UPPER(A)" begin at 5, so the caret lands just behind them: 5 + 8 = 13.
    EXPECT_EQ(w.control(e)->sel_start, 13);
    EXPECT_EQ(w.control(e)->sel_end, 13);

    w.change(e, "AB");
    w.edit(e)->sel_start = 2;
    w.edit(e)->sel_end = 0;  // a caret before B
    S::REPLACESELECTED(w, "?E", "x", false);
    EXPECT_EQ(w.contents(e), "AxB");

    S::REPLACESELECTED(w, "?E", "   ", false);  // blank: nothing
    EXPECT_EQ(w.contents(e), "AxB");
}

// Leading blanks are skipped and reading stops at the first character that cannot belong to a
// number. A comma serves as the decimal point and an exponent counts: "1e3x" is 1000. No number at
// all gives 0.
TEST(Strings, TextNumber) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"  12abc", 12}, {"-3.5", -3.5}, {"2,5", 2.5}, {"abc", 0}, {"1e3x", 1000}, {"", 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(utilclasses::text_number(c.text), c.value) << c.text;
}

}  // namespace

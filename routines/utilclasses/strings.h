#pragma once
// Text operations of the utility classes: hexadecimal, the safe and readable escapings and their
// reverse, search and replace, cutting at a marker, quotes, trailing separators, lists and
// wrapping, abbreviations, joining two values and replacing an entry's selection.
//
// Texts follow the fixed-length habit of the stored records: a std::string's length is the
// text's length (its trailing blanks included), and a text passed by reference keeps its
// length as its capacity: what an operation pushes beyond it is lost. Positions count from 1.
// The operations work on bytes, as the single-byte texts they were written for did; UTF-8 text
// passes through unchanged where nothing is escaped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::ui {
class Window;
}

class VSSTRINGCLASS {
public:
    static int32_t HEXTOLONG(std::string_view text);
    static std::string LONGTOHEX(int32_t value);

    static std::string ASCIITOSAFE(std::string_view text);
    static std::string SAFETOASCII(std::string_view text);
    static std::string ASCIITOREADABLE(std::string_view text, bool also_high);
    static std::string READABLETOASCII(std::string_view text);

    // Every occurrence replaced in place, scanning from the end of the capacity to the start.
    static void REPLACE(std::string& target, std::string_view search, std::string_view replacement,
                        bool caseless);
    static void REPLACECASELESS(std::string& target, std::string_view search, std::string_view replacement);
    // The same on a zero-terminated text of capacity bytes (terminator included).
    static void CREPLACE(char* target, size_t capacity, std::string_view search, std::string_view replacement,
                         bool caseless);
    static std::string REPLACEINLINE(std::string_view text, std::string_view search, std::string_view replacement,
                                     bool caseless);

    static int32_t FINDLAST(std::string_view text, std::string_view search);
    static std::string SUBEND(std::string_view text, int32_t start);
    static bool STARTSWITH(std::string_view text, std::string_view prefix, bool caseless);
    static bool ENDSWITH(std::string_view text, std::string_view suffix, bool caseless);
    static std::string STRIPSTART(std::string_view text, std::string_view prefix, bool caseless);
    static std::string TRUNCATE(std::string_view text, std::string_view marker, bool caseless);
    static std::string TRUNCATELEFT(std::string_view text, std::string_view marker, bool caseless);
    static std::string TRUNCATERIGHT(std::string_view text, std::string_view marker, bool caseless);

    static void STRIPQUOTES(std::string& text);
    // Quotes a text that needs them (a blank inside, a path separator); the text grows when its
    // trailing blanks cannot hold them: quoting never cuts it.
    static void WRAPQUOTES(std::string& text);
    static std::string CHECKQUOTES(std::string_view text);
    // A single-quoted literal, every "<", "'" and "{" doubled.
    static std::string QUOTE(std::string_view text);

    static std::string TRAILINGSLASH(std::string_view path);
    static std::string NOTRAILINGSLASH(std::string_view path);

    static void TEXTTOQUEUE(std::string_view text, std::vector<std::string>& queue, std::string_view default_text);
    static void SPLIT(std::string_view text, std::string& first, std::string& second);

    static std::string ONLYFIRSTCHARS(std::string_view text);
    static std::string ONLYUPPERCHARS(std::string_view text);

    // Options of CONCATENATE, per value.
    static constexpr int32_t kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2, kAlignAsIs = 3;
    static constexpr int32_t kBlankZero = 0x08, kRequired = 0x10, kWhole = 0x20, kDecimal = 0x40;
    static std::string CONCATENATE(std::string_view first, std::string_view second, std::string_view separator,
                                   int32_t first_options, int32_t second_options);

    // Puts the text in place of the selection of an entry control of the window.
    static void REPLACESELECTED(rt::ui::Window& window, const std::string& control, std::string_view text,
                                bool wrap);
};

namespace utilclasses {

// The runtime's reading of a text as a number: leading blanks skipped, an optional minus,
// digits, a decimal point ("." or ","), an exponent; reading stops at anything else.
double text_number(std::string_view text);
// Byte-wise upper case of ASCII letters (the texts of these classes are compared byte by byte).
std::string upper_bytes(std::string_view s);
// Without trailing blanks.
std::string_view clip_view(std::string_view s);

}  // namespace utilclasses

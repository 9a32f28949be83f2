#pragma once
// Display pictures: one parser of the picture text, one formatter and one reader per kind.
//
//   @n[currency][sign][fill][width][grouping][places][sign][currency][b]   numbers
//      currency "$" or "~text~", before or after; sign "-" (minus) or "(" ... ")" (brackets),
//      leading or trailing (a picture without a sign still shows a leading minus); fill "0"
//      zeros, "*" asterisks, "_" blanks (a fill turns the default grouping off); grouping after
//      the width: "." periods, "-" hyphens, "_" none (default ","); places ".d" or "`d" (comma
//      as decimal separator, periods grouping); "b" blank when zero. Right-aligned in the width
//      (which counts every character); a fraction drops its leading zero when it would not fit
//      otherwise (".07250" in "@n6.5"); a value that still does not fit gives width "#" characters.
//   @d[0]n[sep][b]   dates, n 1..18; "0" pads month and day with zeros (else the leading one
//      with a blank); sep "." "-" "_" (blank) "`" (comma) replaces "/". Date 0 is blank.
//   @t[0]n[sep][b]   times, n 1..8 (1 hh:mm, 2 hhmm, 3 hh:mmXM, 4 hh:mm:ss, 5 hhmmss,
//      6 hh:mm:ssXM, 7 and 8 the locale's short and long form). Time 0 is blank.
//   @s<n>            text cut or padded to n characters
//   @p<pattern>p[b]  "#" a digit, "<" a digit or a blank for a leading zero, anything else as
//      it stands ("@p###-###-####p", "@p##/##pb"); digits beyond the places are kept in front
//   @e<width>.<places>[b]  scientific
// The "@" may be left out ("n12.2", "d2") and letters are not case-sensitive. Anything after a
// second "@" (list-format text) is ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

enum class PictureKind { None, Number, Date, Time, String, Pattern, Scientific };

struct Picture {
    PictureKind kind = PictureKind::None;
    bool blank_zero = false;
    int width = 0;  // display width in characters; 0 for a number without a width
    // Numbers
    std::string currency;
    bool currency_leading = false;
    bool currency_first = false;  // leading currency stands before the leading sign
    char sign = 0;                // 0 none, '-' minus, '(' brackets
    bool sign_trailing = false;
    char fill = 0;                // 0, '0', '*', '_'
    char grouping = ',';          // 0 none, or the grouping character
    char decimal = '.';           // '.', ',' or 0 (implied, no separator)
    int places = 0;
    // Dates and times
    int style = 0;
    bool zero_pad = false;
    char separator = 0;           // 0: the style's own
    // Patterns
    std::string pattern;
};

// Parses a picture text (an unknown text gives kind None).
Picture parse_picture(std::string_view picture);

// The value in the picture. A picture of kind None gives the plain text of the value.
std::string FORMAT(double value, std::string_view picture);
// Text in a picture: @s cuts/pads it, @p takes its digits, the others read it as a number.
std::string FORMAT(std::string_view text, std::string_view picture);
// The same with the picture parsed once by the caller (a report formats millions of values).
std::string FORMAT(double value, const Picture& picture);
std::string FORMAT(std::string_view text, const Picture& picture);
// True when a number through a number picture prints as blanks (zero, blank when zero): a
// caller that makes the text later knows now that nothing prints.
bool formats_blank(double value, const Picture& picture);

// Reads a typed or displayed text back by the picture, as text: the plain number for @n and
// @e, the day number for @d, the time value for @t, the digits for @p, the text for @s.
// An empty or invalid date or time gives "0".
std::string DEFORMAT(std::string_view text, std::string_view picture);
// The same as a number (for @s: to_number of the text).
double deformat_value(std::string_view text, std::string_view picture);
// For entries: the value when the text is valid for the picture (empty text is valid and 0),
// nullopt for a date or time that does not exist or a text that is not one number (one sign
// at an end or brackets round it, the currency and "*" fill at the ends, digits grouped in
// threes, one decimal separator: "5-5", "1,2,3" or "1.234,56" in a period-decimal picture are
// refused).
std::optional<double> try_deformat(std::string_view text, std::string_view picture);

}  // namespace rt

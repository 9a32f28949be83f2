/*
 * Turns values into text and typed text back into values under a picture such as "@n12.2" or
 * "@d6". A picture string is parsed once per thread into a Picture and kept in a cache that the
 * entry points taking a string share. From there the picture's kind picks the routine: FORMAT goes
 * through format_value to the number, date, time or pattern writer, and DEFORMAT, deformat_value
 * and try_deformat go through read_value to the matching reader. The readers return an empty
 * optional for text they refuse, and the entry point decides whether that becomes 0 or is passed
 * on.
 */
#include "platform/rt/picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace rt {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII only, so the bytes of other letters pass unchanged and the process locale has no say.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Reads digits from i and leaves i on the first character not taken. It stops once n reaches
// 100000, so the result is at most 999999 and cannot overflow; any further digits stay unread.
// Without a digit it returns 0 and i does not move.
int read_int(std::string_view s, size_t& i) {
    int n = 0;
    while (i < s.size() && is_digit(s[i]) && n < 100000) n = n * 10 + (s[i++] - '0');
    return n;
}

// ---------------------------------------------------------------- parsing

bool read_currency(std::string_view s, size_t& i, std::string& out) {
    if (i >= s.size()) return false;
    if (s[i] == '$') {
        out = "$";
        ++i;
        return true;
    }
    if (s[i] != '~') return false;
    // The currency text stands between two tildes: "~kr~" gives "kr" with i past the second one.
    // Without a closing tilde the rest of the picture is taken as currency.
    const size_t end = s.find('~', i + 1);
    out = std::string(s.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
    i = end == std::string_view::npos ? s.size() : end + 1;
    return true;
}

// Reads the parts in their fixed order: currency and sign, fill, width, grouping, decimals,
// trailing marks. For "n-12.2" that is a leading minus, width 12, a period with two places and, by
// default, commas between thousands.
void parse_number(std::string_view s, Picture& p) {
    size_t i = 1;
    bool explicit_grouping = false;
    for (;;) {  // leading currency and sign, in either order
        std::string cur;
        if (p.currency.empty() && read_currency(s, i, cur)) {
            p.currency = cur;
            p.currency_leading = true;
            // Remembers whether the currency came before the sign, because format_number writes
            // the two in the same order: "$-" and "-$" are different pictures.
            p.currency_first = p.sign == 0;
        } else if (i < s.size() && (s[i] == '-' || s[i] == '(') && p.sign == 0) {
            p.sign = s[i++];
        } else {
            break;
        }
    }
    // A zero is a fill only when another digit follows: "n09.2" is nine places filled with zeros,
    // while "n0.2" has width 0, which format_number takes as no width limit.
    if (i + 1 < s.size() && s[i] == '0' && is_digit(s[i + 1])) {
        p.fill = '0';
        ++i;
    } else if (i < s.size() && (s[i] == '_' || s[i] == '*')) {
        p.fill = s[i++];
    }
    p.width = read_int(s, i);
    if (i < s.size()) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? lower(s[i + 1]) : 0;
        // A period or hyphen after the width means grouping only when a decimal mark comes next.
        // "n10.`2" groups with periods and has a decimal comma; in "n10.2" the period is the
        // decimal mark itself, and in "n10-" the hyphen is left for the trailing sign.
        const bool decimal_follows = next == '.' || next == '`' || next == '\'' || next == 'v';
        if (c == '_') {
            p.grouping = 0;
            explicit_grouping = true;
            ++i;
        } else if ((c == '.' || c == '-') && decimal_follows) {
            p.grouping = c;
            explicit_grouping = true;
            ++i;
        }
    }
    if (i + 1 < s.size() && is_digit(s[i + 1])) {
        const char c = lower(s[i]);
        if (c == '.' || c == '`' || c == '\'' || c == 'v') {
            // For "v" the stored mark is 0, so format_number writes the decimals without a point:
            // 1.25 under "n6v2" shows the digits 125.
            p.decimal = c == '.' ? '.' : c == 'v' ? 0 : ',';
            ++i;
            // Held at 15 because picture_rounded uses places as an index into a table of 16 steps.
            p.places = std::min(read_int(s, i), 15);
        }
    }
    while (i < s.size()) {  // trailing sign, currency, blank-when-zero
        std::string cur;
        if (p.currency.empty() && read_currency(s, i, cur)) {
            p.currency = cur;
            p.currency_leading = false;
            continue;
        }
        const char c = lower(s[i++]);
        // Brackets win over a trailing minus, while a trailing minus replaces a leading one.
        // Characters this loop does not know are skipped.
        if (c == '-' && p.sign != '(') {
            p.sign = '-';
            p.sign_trailing = true;
        } else if (c == ')') {
            p.sign = '(';
        } else if (c == 'b') {
            p.blank_zero = true;
        }
    }
    // Without a grouping mark of its own a filled picture gets none, a decimal comma gets periods,
    // and the rest get commas. This must come last, since it depends on the fill and the decimal
    // mark read above.
    if (!explicit_grouping) p.grouping = p.fill ? 0 : p.decimal == ',' ? '.' : ',';
}

// The separator variants of dates and times: "." "-" "_" (blank) "`" (comma).
char separator_of(char c) {
    switch (c) {
        case '.': return '.';
        case '-': return '-';
        case '_': return ' ';
        case '`': case '\'': return ',';
        default: return 0;
    }
}

// Example: "d06-" gives zero_pad, style 6 and a hyphen as separator. Characters after the style
// that mean nothing here are passed over.
void parse_date_time(std::string_view s, Picture& p, int max_style) {
    size_t i = 1;
    if (i + 1 < s.size() && s[i] == '0' && is_digit(s[i + 1])) {
        p.zero_pad = true;
        ++i;
    }
    p.style = read_int(s, i);
    // A missing or unknown style falls back to 17 for dates and 7 for times. This also keeps the
    // style inside the tables of date_width and time_width, which do not check it.
    if (p.style < 1 || p.style > max_style) p.style = p.kind == PictureKind::Date ? 17 : 7;
    for (; i < s.size(); ++i) {
        if (lower(s[i]) == 'b') p.blank_zero = true;
        else if (char sep = separator_of(s[i])) p.separator = sep;
    }
}

// Indexed by style, 1 to 18; entry 0 only fills the place. format_date uses the width just to size
// the blanks it returns for no date, so it neither cuts nor pads a real one.
int date_width(int style) {
    static const int w[] = {0, 8, 10, 11, 18, 8, 10, 9, 11, 8, 10, 6, 8, 5, 7, 5, 7, 10, 18};
    return w[style];
}

int time_width(int style) {
    static const int w[] = {0, 5, 4, 7, 8, 6, 10, 5, 8};
    return w[style];
}

Picture parse_uncached(std::string_view s) {
    Picture p;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '@') s.remove_prefix(1);
    // Whatever follows a second "@" is dropped, so "@n10.2@" parses like "@n10.2".
    if (const size_t at = s.find('@'); at != std::string_view::npos) s = s.substr(0, at);
    if (s.empty()) return p;
    size_t i = 1;
    switch (lower(s[0])) {
        case 'n':
            p.kind = PictureKind::Number;
            parse_number(s, p);
            break;
        case 'd':
            p.kind = PictureKind::Date;
            parse_date_time(s, p, 18);
            p.width = date_width(p.style);
            break;
        case 't':
            p.kind = PictureKind::Time;
            parse_date_time(s, p, 8);
            p.width = time_width(p.style);
            break;
        case 's':
            p.kind = PictureKind::String;
            p.width = read_int(s, i);
            break;
        case 'e':
            p.kind = PictureKind::Scientific;
            p.width = read_int(s, i);
            if (i + 1 < s.size() && s[i] == '.' && is_digit(s[i + 1])) {
                ++i;
                p.places = std::min(read_int(s, i), 15);
            }
            for (; i < s.size(); ++i)
                if (lower(s[i]) == 'b') p.blank_zero = true;
            break;
        case 'p': {
            // Looks for the closing "p" from the right, so the pattern may itself contain that
            // letter and marks may follow it. "p###-##pb" gives the pattern "###-##" and blank
            // when zero.
            size_t end = s.size();
            while (end > 1 && lower(s[end - 1]) != 'p') --end;
            if (end <= 1) return p;  // no closing "p"
            p.kind = PictureKind::Pattern;
            p.pattern = std::string(s.substr(1, end - 2));
            for (size_t k = end; k < s.size(); ++k)
                if (lower(s[k]) == 'b') p.blank_zero = true;
            p.width = LEN(p.pattern);
            break;
        }
        default:
            break;
    }
    return p;
}

// Together with std::equal_to<> this lets the cache be searched with a string_view, without
// building a std::string for each lookup. It works because the standard gives a string and a view
// of the same characters equal hashes.
struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// ---------------------------------------------------------------- formatting

std::string blank(const Picture& p) { return std::string(size_t(std::max(p.width, 0)), ' '); }

// n in two places: a leading zero, or a blank when zero is false. Larger numbers keep all digits.
std::string two(int n, bool zero = true) {
    // Numbers outside 0 to 99 must leave here: the two-character form below would turn them into
    // characters that are not digits.
    if (n < 0 || n > 99) return std::to_string(n);
    std::string out(2, '0');
    out[0] = n < 10 ? (zero ? '0' : ' ') : char('0' + n / 10);
    out[1] = char('0' + n % 10);
    return out;
}

std::string four(int n) {
    if (n < 0 || n > 9999) return std::to_string(n);
    return {char('0' + n / 1000), char('0' + n / 100 % 10), char('0' + n / 10 % 10), char('0' + n % 10)};
}

// The digits of a non-negative value with places decimals.
std::string_view fixed_digits(double v, int places, char (&buf)[400]) {
    // The value comes rounded to its places: when it lies on a whole number of units of the last
    // place, those units are its digits, and printing them is much cheaper than the general
    // conversion (a listing prints millions of amounts).
    static const double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // The limit of 1e15 lies below 2^53, so each whole number of units is exact in a double and
    // fits int64_t. A value that fails these tests or the closeness test below takes the general
    // conversion.
    if (places >= 0 && places <= 6 && v >= 0 && v * kScale[places] < 1e15) {
        const double scaled = v * kScale[places];
        const int64_t units = std::llround(scaled);
        if (std::fabs(scaled - double(units)) < 1e-3) {
            // Zeros in front up to one digit before the point: 5 hundredths are "0.05".
            char digits[48];
            // The digits start at offset 8 to leave room for zeros in front, at most six of them
            // (six places and a single digit). For 0.05 with two places: units 5, count 1, pad 2,
            // giving "005" with one digit before the point. For 1234.5: units 123450, pad 0, four
            // digits before the point.
            const int count = int(std::to_chars(digits + 8, digits + sizeof digits, units).ptr - (digits + 8));
            const int pad = std::max(0, places + 1 - count);
            char* const first = digits + 8 - pad;
            std::fill(first, digits + 8, '0');
            const int whole = count + pad - places;
            char* out = std::copy(first, first + whole, buf);
            if (places > 0) {
                *out++ = '.';
                out = std::copy(first + whole, first + whole + places, out);
            }
            return std::string_view(buf, size_t(out - buf));
        }
    }
    // The largest double has 309 digits before the point; with the point and 15 decimals that
    // makes 325 characters, within the 400 of buf. The returned view points into buf, so the
    // caller's buffer must outlive it.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    return res.ec == std::errc() ? std::string_view(buf, size_t(res.ptr - buf)) : std::string_view("0");
}

// The value as a number picture rounds it.
double picture_rounded(double value, const Picture& p) {
    // Infinity and NaN are shown as zero, and so as blanks under a blank-when-zero picture.
    if (!std::isfinite(value)) value = 0;
    static const double steps[] = {1,    1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6, 1e-7,
                                   1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    // places must be 0 to 15. The parser keeps to that; a Picture filled in by hand has to as
    // well.
    return ROUND(value, steps[p.places]);
}

std::string format_number(double value, const Picture& p) {
    const double r = picture_rounded(value, p);
    if (p.blank_zero && r == 0) return blank(p);
    const bool neg = r < 0;

    char buf[400];
    const std::string_view digits = fixed_digits(std::fabs(r), p.places, buf);
    const size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    // The body (grouped digits, point, decimals) on the stack: one string is made, the result.
    char body_buf[600];
    char* b = body_buf;
    for (size_t k = 0; k < whole.size(); ++k) {
        // A separator goes in where the digits still to come are a multiple of three: in 1234
        // before the second digit, with three left.
        if (p.grouping && k > 0 && (whole.size() - k) % 3 == 0) *b++ = p.grouping;
        *b++ = whole[k];
    }
    if (point != std::string_view::npos) {
        if (p.decimal) *b++ = p.decimal;
        const std::string_view places = digits.substr(point + 1);
        b = std::copy(places.begin(), places.end(), b);
    }
    std::string_view body(body_buf, size_t(b - body_buf));

    std::string lead, trail;
    if (p.currency_leading && p.currency_first) lead += p.currency;
    if (p.sign == '(') {
        lead += neg ? "(" : "";
        // A value that is not negative gets a blank where the closing bracket would stand, so
        // digits line up in a column. The trailing minus below does the same.
        trail += neg ? ")" : " ";
    } else if (p.sign == '-' && p.sign_trailing) {
        trail += neg ? "-" : " ";
    } else if (neg) {
        // Reached for a leading minus and also for a picture without any sign, so a negative
        // amount is never shown as a positive one.
        lead += '-';
    }
    if (p.currency_leading && !p.currency_first) lead += p.currency;
    if (!p.currency_leading) trail += p.currency;

    int len = LEN(lead) + int(body.size()) + LEN(trail);
    size_t pad = 0;
    if (p.width > 0) {
        // A fraction drops its leading zero rather than overflow (".07250" in six places).
        if (len > p.width && whole == "0" && p.places > 0 && p.fill != '0') {
            body.remove_prefix(1);
            --len;
        }
        // A value too wide for the picture becomes a row of "#" rather than lose digits: 123456.78
        // under "n8.2" needs ten places and shows "########".
        if (len > p.width) return std::string(size_t(p.width), '#');
        pad = size_t(p.width - len);
    }
    const bool filled = p.fill == '0' || p.fill == '*';
    std::string out;
    out.reserve(pad + lead.size() + body.size() + trail.size());
    // Blanks go before the sign and currency, zeros and asterisks between them and the digits.
    // 1234.5 under "n$*12.2" has pad 4 and gives "$****1234.50".
    if (!filled) out.append(pad, ' ');
    out += lead;
    if (filled) out.append(pad, p.fill);
    out += body;
    out += trail;
    return out;
}

std::string format_scientific(double value, const Picture& p) {
    if (!std::isfinite(value)) value = 0;
    if (p.blank_zero && value == 0) return blank(p);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, p.places);
    const std::string text(buf, res.ptr);
    const int len = int(text.size());
    if (p.width <= 0) return text;
    // Overflow is shown as for number pictures. 1500 under "e12.3" is "1.500e+03", nine
    // characters, so three blanks go in front.
    if (len > p.width) return std::string(size_t(p.width), '#');
    return std::string(size_t(p.width - len), ' ') + text;
}

std::string format_date(int32_t date, const Picture& p) {
    int y = 0, m = 0, d = 0;
    if (!date_parts(date, y, m, d)) return blank(p);
    const std::string sep(1, p.separator ? p.separator : '/');
    // In most numeric styles the padding choice touches the first field alone, later fields having
    // two digits anyway. 7 March 2024 in style 1 is " 3/07/24", with zero_pad "03/07/24".
    const bool z = p.zero_pad;
    const std::string yy = two(y % 100), yyyy = four(y), mm = two(m), dd = two(d);
    static const char* const kMon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string mon = kMon[m - 1];
    const std::string day_in_text = z ? dd : std::to_string(d);
    switch (p.style) {
        case 1: return two(m, z) + sep + dd + sep + yy;
        case 2: return two(m, z) + sep + dd + sep + yyyy;
        case 3: return mon + " " + day_in_text + "," + yyyy;
        case 5: return two(d, z) + sep + mm + sep + yy;
        case 6: return two(d, z) + sep + mm + sep + yyyy;
        case 7: return two(d, z) + " " + mon + " " + yy;
        case 8: return two(d, z) + " " + mon + " " + yyyy;
        case 9: return yy + sep + mm + sep + dd;
        case 10: return yyyy + sep + mm + sep + dd;
        case 11: return yy + mm + dd;
        case 12: return yyyy + mm + dd;
        case 13: return two(m, z) + sep + yy;
        case 14: return two(m, z) + sep + yyyy;
        case 15: return yy + sep + mm;
        case 16: return yyyy + sep + mm;
        case 17: return mm + sep + dd + sep + yyyy;
        default: return month_name(m) + " " + day_in_text + ", " + yyyy;  // 4 and 18
    }
}

std::string format_time(int32_t time, const Picture& p) {
    // read_time returns 0 for empty text and 0 is shown blank here, so an empty entry stays empty.
    if (time <= 0) return blank(p);
    const int h = hour_of(time), m = minute_of(time), s = second_of(time);
    const std::string sep(1, p.separator ? p.separator : ':');
    const bool z = p.zero_pad;
    // Hours 0 and 12 both show as 12, and 13 shows as 1; xm tells the halves of the day apart.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    const char* xm = h % 24 < 12 ? "AM" : "PM";
    switch (p.style) {
        case 1: return two(h, z) + sep + two(m);
        case 2: return two(h) + two(m);
        case 3: return two(h12, z) + sep + two(m) + xm;
        case 4: return two(h, z) + sep + two(m) + sep + two(s);
        case 5: return two(h) + two(m) + two(s);
        case 6: return two(h12, z) + sep + two(m) + sep + two(s) + xm;
        case 7: return two(h) + sep + two(m);
        default: return two(h) + sep + two(m) + sep + two(s);
    }
}

bool is_slot(char c) { return c == '#' || c == '<'; }

// Places the digits from the right into the "#" and "<" slots and leaves literals where they are:
// "1234567" in "###-####" gives "123-4567". The caller passes the sign separately in neg.
std::string format_pattern(std::string digits, bool neg, const Picture& p) {
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    // With zero reduced to no digits, the slots alone decide how it looks: "<<#" shows "  0".
    if (digits == "0") digits.clear();
    const std::string& pat = p.pattern;
    std::string out(pat);
    size_t next = digits.size();  // digits still to place, taken from the right
    for (size_t k = pat.size(); k-- > 0;) {
        if (!is_slot(pat[k])) continue;
        if (next > 0) out[k] = digits[--next];
        else out[k] = pat[k] == '#' ? '0' : ' ';
    }
    // A literal between leading blanks is blank too ("<<<,<<#" shows "      5").
    for (size_t k = 0; k < pat.size(); ++k) {
        if (is_slot(pat[k])) {
            if (out[k] != ' ') break;
            continue;
        }
        // Finds the next slot after the literal. If it is blank, the literal goes blank too; if it
        // holds a digit, the loop ends and the rest stays. 12345 in "<<<,<<#" therefore keeps its
        // comma: " 12,345".
        size_t r = k + 1;
        while (r < pat.size() && !is_slot(pat[r])) ++r;
        if (r < pat.size() && out[r] == ' ') out[k] = ' ';
        else break;
    }
    // Digits the pattern has no room for are kept in front rather than lost.
    std::string front = digits.substr(0, next);
    // The minus goes before any digits left over: -12345 in "##-##" places 2345, keeps "1" in
    // front and gives "-123-45".
    if (neg) front.insert(0, "-");
    return front + out;
}

// A sign or a decimal point is dropped as well, so "-12.5" becomes "125".
std::string digits_of(std::string_view text) {
    std::string d;
    for (char c : text)
        if (is_digit(c)) d += c;
    return d;
}

std::string format_value(double value, const Picture& p) {
    switch (p.kind) {
        case PictureKind::Number: return format_number(value, p);
        case PictureKind::Scientific: return format_scientific(value, p);
        // The clamp keeps the rounded number inside int32_t for the cast; the time case needs it
        // for the same reason.
        case PictureKind::Date: return format_date(int32_t(std::lround(std::clamp(value, -1e9, 1e9))), p);
        case PictureKind::Time: return format_time(int32_t(std::lround(std::clamp(value, -1e9, 1e9))), p);
        case PictureKind::String:
            return p.width > 0 ? fit(number_text(value), p.width) : number_text(value);
        case PictureKind::Pattern: {
            // A pattern shows whole numbers, so 1234.5 is placed as 1235.
            const double r = ROUND(value, 1);
            if (p.blank_zero && r == 0) return blank(p);
            char buf[400];
            return format_pattern(std::string(fixed_digits(std::fabs(std::isfinite(r) ? r : 0), 0, buf)), r < 0, p);
        }
        case PictureKind::None: break;
    }
    return number_text(value);
}

// ---------------------------------------------------------------- reading back

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A typed number reads as one number or not at all: one sign (a leading or trailing minus,
// a leading plus, or brackets round it), the currency and fill asterisks at either end, digits
// grouped in threes after the first group, and one decimal separator. "5-5", "1+1", "1,2,3" or
// "1.234,56" in a period-decimal entry are refused rather than read as some other number.
std::optional<double> read_number(std::string_view text, const Picture& p) {
    std::string_view t = trimmed(text);
    // Left out for decimal-comma pictures, where "1.234" means 1234 and the plain reading would
    // give 1.234.
    if (p.decimal != ',' && NUMERIC(t)) return to_number(t);  // plain "-12.5", "1e5"
    const char dec = p.decimal ? p.decimal : '.';
    // Grouping is accepted in typed text even when the picture shows none. A grouping mark equal
    // to the decimal mark is switched off below, since the two could not be told apart.
    char group = p.grouping ? p.grouping : (dec == ',' ? '.' : ',');
    if (group == dec) group = 0;
    bool minus = false, plus = false, open = false, close = false, currency = false;
    // Strips marks from one end until it meets something it may not take. The flags are shared by
    // both calls, so a sign or currency counts once for the whole text: in "-5-" the second minus
    // stays behind and is refused as a non-digit further down.
    auto take_end = [&](bool front) {
        for (;;) {
            std::string_view& s = t;
            if (s.empty()) return;
            if (!p.currency.empty() && !currency &&
                (front ? s.substr(0, p.currency.size()) == p.currency
                       : s.size() >= p.currency.size() && s.substr(s.size() - p.currency.size()) == p.currency)) {
                currency = true;
                front ? s.remove_prefix(p.currency.size()) : s.remove_suffix(p.currency.size());
                continue;
            }
            const char c = front ? s.front() : s.back();
            bool taken = true;
            // Blanks and asterisks may come any number of times and set no flag.
            if (c == ' ' || c == '*') {
            } else if (c == '$' && !currency) {
                currency = true;
            } else if (c == '-' && !minus && !plus && !open) {
                minus = true;
            } else if (front && c == '+' && !minus && !plus && !open) {
                plus = true;
            } else if (front && c == '(' && !open && !minus && !plus) {
                open = true;
            } else if (!front && c == ')' && !close) {
                close = true;
            } else {
                taken = false;
            }
            if (!taken) return;
            front ? s.remove_prefix(1) : s.remove_suffix(1);
        }
    };
    take_end(true);
    take_end(false);
    // Catches "(5" and "5)".
    if (open != close) return std::nullopt;
    if (t.empty()) return 0.0;  // signs or the currency alone, as a blank amount shows
    // A lone period not followed by three digits in a comma-decimal entry was meant as the
    // decimal point ("12.5" from a keypad).
    char use_dec = dec;
    if (dec == ',' && group == '.' && t.find(',') == std::string_view::npos &&
        std::count(t.begin(), t.end(), '.') == 1) {
        const size_t at = t.find('.');
        size_t n = 0;
        for (size_t k = at + 1; k < t.size() && is_digit(t[k]); ++k) ++n;
        // "1.234" has exactly three digits up to the end, so its period is grouping and the result
        // is 1234. "12.5" has one digit after the period and reads as 12.5.
        if (n != 3 || at + 1 + n != t.size()) use_dec = '.';
    }
    const size_t point = t.find(use_dec);
    const std::string_view whole = t.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    std::string clean;
    size_t run = 0, groups = 0;
    for (char c : whole) {
        if (is_digit(c)) {
            clean += c;
            ++run;
        } else if (group && c == group && use_dec != group) {
            // run counts the digits since the last separator. The first group may have one to
            // three digits and later ones exactly three: "1,234,567" passes, "1234,567" fails
            // here, and "1,23" fails at the check after the loop, which covers the last group.
            if (groups == 0 ? (run == 0 || run > 3) : run != 3) return std::nullopt;
            ++groups;
            run = 0;
        } else {
            return std::nullopt;
        }
    }
    if (groups > 0 && run != 3) return std::nullopt;
    if (point != std::string_view::npos) {
        clean += '.';
        for (char c : fraction) {
            if (!is_digit(c)) return std::nullopt;
            clean += c;
        }
    }
    // Refuses a lone decimal mark, which to_number would turn into 0.
    if (clean.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    const double v = to_number(clean);
    return minus || open ? -v : v;
}

int month_from_word(std::string_view w) {
    // Fewer than three letters could fit several months, as "ju" fits June and July. Longer
    // beginnings are accepted, so "sept" is September.
    if (w.size() < 3) return 0;
    for (int m = 1; m <= 12; ++m) {
        const std::string& name = month_name(m);
        if (w.size() <= name.size() && equal_nocase(w, std::string_view(name).substr(0, w.size()))) return m;
    }
    return 0;
}

// The value of a run of digits, held at 100000 (no day, month or year) so that a long run
// cannot overflow.
int token_value(std::string_view tok) {
    int n = 0;
    for (char c : tok) {
        if (!is_digit(c)) break;
        n = std::min(n * 10 + (c - '0'), 100000);
    }
    return n;
}

int year_of_token(std::string_view tok) {
    const int y = token_value(tok);
    // One or two digits go through expand_year. Longer tokens are taken as written, so "024" is
    // the year 24, which read_date then refuses.
    return tok.size() <= 2 ? expand_year(y) : y;
}

// Splits the text into runs of digits and at most one month name, treats anything else as a
// separator, then assigns the runs in the order of the picture's style. The typed separator
// therefore need not be the picture's. Empty text gives 0, no date, which is not a refusal.
std::optional<int32_t> read_date(std::string_view text, const Picture& p) {
    text = trimmed(text);
    if (text.empty()) return 0;
    std::vector<std::string_view> nums;
    int named_month = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t b = i;
        if (is_digit(text[i])) {
            while (i < text.size() && is_digit(text[i])) ++i;
            nums.push_back(text.substr(b, i - b));
        } else if (is_alpha(text[i])) {
            while (i < text.size() && is_alpha(text[i])) ++i;
            if (named_month) return std::nullopt;
            named_month = month_from_word(text.substr(b, i - b));
            if (!named_month) return std::nullopt;
        } else {
            ++i;
        }
    }
    const int s = p.style;
    const bool ymd = (s >= 9 && s <= 12) || s == 15 || s == 16;
    const bool dmy = s >= 5 && s <= 8;
    const bool month_year = s >= 13 && s <= 16;
    // A run of digits without separators, as "@d11" and "@d12" show dates.
    if (!named_month && nums.size() == 1 && nums[0].size() >= 4) {
        const std::string_view t = nums[0];
        nums.clear();
        // What remains after two digits each for month and day (or for the month alone) is the
        // year, and it must have two or four digits. "20240307" in a year-first style splits into
        // 2024, 03, 07; "030724" in style 1 into 03, 07, 24.
        const size_t ylen = month_year ? t.size() - 2 : t.size() - 4;
        if (ylen != 2 && ylen != 4) return std::nullopt;
        if (ymd) {
            nums.push_back(t.substr(0, ylen));
            for (size_t k = ylen; k < t.size(); k += 2) nums.push_back(t.substr(k, 2));
        } else {
            for (size_t k = 0; k + ylen < t.size(); k += 2) nums.push_back(t.substr(k, 2));
            nums.push_back(t.substr(t.size() - ylen));
        }
    }
    // The day stays 1 for pictures of month and year only, so those read as the first of the
    // month.
    int y = 0, m = 0, d = 1;
    const size_t need = (month_year ? 2 : 3) - (named_month ? 1 : 0);
    if (nums.size() == need) {
        if (named_month) {
            m = named_month;
            if (month_year) y = year_of_token(nums[0]);
            else if (ymd) y = year_of_token(nums[0]), d = token_value(nums[1]);
            else d = token_value(nums[0]), y = year_of_token(nums[1]);
        } else if (month_year) {
            if (ymd) y = year_of_token(nums[0]), m = token_value(nums[1]);
            else m = token_value(nums[0]), y = year_of_token(nums[1]);
        } else if (ymd) {
            y = year_of_token(nums[0]), m = token_value(nums[1]), d = token_value(nums[2]);
        } else if (dmy) {
            d = token_value(nums[0]), m = token_value(nums[1]), y = year_of_token(nums[2]);
        } else {
            m = token_value(nums[0]), d = token_value(nums[1]), y = year_of_token(nums[2]);
        }
    } else if (!month_year && !ymd && nums.size() + 1 == need) {  // no year: this year
        // "3/7" under style 1 is 7 March of the current year. Year-first and month-year styles do
        // not get here and refuse a missing part.
        y = YEAR(TODAY());
        if (named_month) m = named_month, d = token_value(nums[0]);
        else if (dmy) d = token_value(nums[0]), m = token_value(nums[1]);
        else m = token_value(nums[0]), d = token_value(nums[1]);
    } else {
        return std::nullopt;
    }
    // The month is tested before days_in_month is called with it, so that call gets a month from 1
    // to 12. Dates such as 30 February are refused rather than moved into March.
    if (y < 1801 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(m, y)) return std::nullopt;
    return DATE(m, d, y);
}

std::optional<int32_t> read_time(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return 0;
    std::vector<int> parts;
    std::vector<size_t> lens;
    int half = 0;  // 1 AM, 2 PM
    for (size_t i = 0; i < text.size();) {
        const size_t b = i;
        if (is_digit(text[i])) {
            while (i < text.size() && is_digit(text[i])) ++i;
            // At most nine digits are converted, which fits an int. The full length is kept in
            // lens, because "0930" has the value 930 and its four digits show up only there.
            parts.push_back(int(to_number(text.substr(b, std::min<size_t>(i - b, 9)))));
            lens.push_back(i - b);
        } else if (is_alpha(text[i])) {
            while (i < text.size() && is_alpha(text[i])) ++i;
            const std::string w = UPPER(text.substr(b, i - b));
            // The marker may stand anywhere in the text but only once, and one letter is enough:
            // "5:30p" is 17:30.
            if (half || (w != "AM" && w != "PM" && w != "A" && w != "P")) return std::nullopt;
            half = w[0] == 'A' ? 1 : 2;
        } else {
            ++i;
        }
    }
    if (parts.size() == 1 && lens[0] > 2) {  // "1730" or "173000"
        if (lens[0] != 4 && lens[0] != 6) return std::nullopt;
        const int v = parts[0];
        // "0930" has the value 930 and gives 9 and 30; "173005" gives 17, 30 and 5.
        parts = lens[0] == 4 ? std::vector<int>{v / 100, v % 100} : std::vector<int>{v / 10000, v / 100 % 100, v % 100};
    }
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    int h = parts[0];
    const int m = parts.size() > 1 ? parts[1] : 0, s = parts.size() > 2 ? parts[2] : 0;
    if (half) {
        if (h < 1 || h > 12) return std::nullopt;
        // 12 AM becomes hour 0, 12 PM stays 12 and 5 PM becomes 17.
        h = h % 12 + (half == 2 ? 12 : 0);
    }
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return TIME(h, m, s);
}

// Without a picture: the digits, the first point, a minus at the very start or right after the
// exponent mark, a plus right after it, and the first exponent mark; the rest is dropped.
std::string strip_to_number(std::string_view text) {
    std::string t(trimmed(text));
    std::string out;
    bool point = false, exp = false;
    for (size_t k = 0; k < t.size(); ++k) {
        const char c = t[k];
        // True directly after the exponent mark and no later, so "-1.5e+3" keeps both signs while
        // the minus in "5-5" is dropped.
        const bool after_exp = exp && !out.empty() && (out.back() == 'e' || out.back() == 'E');
        if (is_digit(c)) out += c;
        else if (c == '.' && !point && !exp) out += c, point = true;
        else if (c == '-' && (k == 0 || after_exp)) out += c;
        else if (c == '+' && after_exp) out += c;
        else if ((c == 'e' || c == 'E') && !exp) out += c, exp = true;
    }
    return out;
}

std::optional<double> read_value(std::string_view text, const Picture& p) {
    switch (p.kind) {
        case PictureKind::Number:
        case PictureKind::Scientific: {
            if (p.kind == PictureKind::Scientific) {
                std::string_view t = trimmed(text);
                if (t.empty()) return 0.0;
                // Scientific entries must be one plain number: no grouping, currency or brackets.
                if (!NUMERIC(t)) return std::nullopt;
                return to_number(t);
            }
            return read_number(text, p);
        }
        case PictureKind::Date:
            if (auto d = read_date(text, p)) return double(*d);
            return std::nullopt;
        case PictureKind::Time:
            if (auto t = read_time(text)) return double(*t);
            return std::nullopt;
        // Literals and signs go, and the remaining digits form the value: "(555) 123-4567" reads
        // as 5551234567.
        case PictureKind::Pattern: return to_number(digits_of(text));
        case PictureKind::String:
        case PictureKind::None: break;
    }
    return to_number(strip_to_number(text));
}

// Pictures are few and formatted millions of times: each thread keeps the ones it parsed. The
// reference is used only until the next call on the same thread.
const Picture& cached(std::string_view picture) {
    thread_local std::unordered_map<std::string, Picture, TransparentHash, std::equal_to<>> cache;
    if (auto it = cache.find(picture); it != cache.end()) return it->second;
    // Keeps programs that build pictures at run time from growing the cache without end. Clearing
    // destroys every stored Picture, which is why a reference from an earlier call must not be
    // held across this one.
    if (cache.size() > 512) cache.clear();
    return cache.emplace(std::string(picture), parse_uncached(picture)).first->second;
}

}  // namespace

// Returns a copy, so the caller may keep it whatever happens to the cache.
Picture parse_picture(std::string_view picture) { return cached(picture); }

std::string FORMAT(double value, std::string_view picture) { return format_value(value, cached(picture)); }
std::string FORMAT(double value, const Picture& picture) { return format_value(value, picture); }
bool formats_blank(double value, const Picture& p) {
    // Rounds the way format_number does, so 0.004 with two places counts as blank, in step with
    // what FORMAT shows.
    return p.kind == PictureKind::Number && p.blank_zero && picture_rounded(value, p) == 0;
}

std::string FORMAT(std::string_view text, std::string_view picture) { return FORMAT(text, cached(picture)); }

std::string FORMAT(std::string_view text, const Picture& p) {
    switch (p.kind) {
        case PictureKind::None: return std::string(text);
        case PictureKind::String: return p.width > 0 ? fit(text, p.width) : std::string(text);
        case PictureKind::Pattern: {
            const std::string d = digits_of(text);
            // Text without any digit also counts as zero here and comes out blank.
            if (p.blank_zero && to_number(d) == 0) return blank(p);
            return format_pattern(d, false, p);
        }
        // The text is taken as a plain number, not read through the picture: under a date picture
        // it must hold the day number, since "3/7/2024" would count as 3.
        default: return format_value(to_number(text), p);
    }
}

std::string DEFORMAT(std::string_view text, std::string_view picture) {
    const Picture& p = cached(picture);
    switch (p.kind) {
        case PictureKind::None: return strip_to_number(text);
        case PictureKind::String: return std::string(text);
        case PictureKind::Pattern: return digits_of(text);
        // Refused text becomes "0". Accepted text comes back in plain form: "1,234.50" under
        // "@n12.2" gives "1234.5".
        default: return number_text(read_value(text, p).value_or(0));
    }
}

double deformat_value(std::string_view text, std::string_view picture) {
    const Picture& p = cached(picture);
    // String pictures read the number at the start of the text, so "a12" gives 0; read_value would
    // drop the letter and give 12.
    if (p.kind == PictureKind::String) return to_number(text);
    return read_value(text, p).value_or(0);
}

std::optional<double> try_deformat(std::string_view text, std::string_view picture) {
    const Picture& p = cached(picture);
    if (p.kind == PictureKind::String) return to_number(text);
    // The empty optional is passed on, so the caller can tell a refused entry such as "5-5" from a
    // typed 0.
    return read_value(text, p);
}

}  // namespace rt

#include "platform/rt/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rt {
namespace {

// The value as a person would write it with 15 significant digits, read back.
double to_15_digits(double v) {
    if (!std::isfinite(v) || v == 0) return v;
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    double out = v;
    std::from_chars(buf, res.ptr, out);
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of s (sign, digits, point, exponent); 0 when there is none.
size_t number_prefix(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < s.size() && is_digit(s[j])) {
            while (j < s.size() && is_digit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Number conversions use to_chars/from_chars: unlike printf and strtod they ignore the process
// locale, which a GUI program sets from the user's environment.
double parse_prefix(std::string_view s, size_t n) {
    if (n == 0) return 0;
    std::string_view num = s.substr(0, n);
    if (num[0] == '+') num.remove_prefix(1);
    double v = 0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    return res.ec == std::errc() && std::isfinite(v) ? v : 0;
}

}  // namespace

double ROUND(double value, double step) {
    if (!(step > 0) || !std::isfinite(value)) return value;
    double q = value / step;
    if (!std::isfinite(q)) return value;
    // Only a quotient next to a half can be tipped by binary noise; the rest rounds directly.
    if (std::fabs(q - std::floor(q) - 0.5) < 1e-6) q = to_15_digits(q);
    const double r = std::round(q);  // halves away from zero
    // Dividing by the whole reciprocal (100 for 0.01) gives the closest double to the decimal.
    const double inv = 1.0 / step;
    const double inv_whole = std::round(inv);
    double out = (inv_whole >= 1 && std::fabs(inv - inv_whole) < 1e-9 * inv_whole) ? r / inv_whole : r * step;
    if (out == 0) out = 0;  // no negative zero
    return out;
}

double round_cents(double value) { return ROUND(value, 0.01); }

double INT(double value) { return std::isfinite(value) ? std::trunc(value) : value; }
double ABS(double value) { return std::fabs(value); }

double to_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    text.remove_prefix(i);
    return parse_prefix(text, number_prefix(text));
}

bool NUMERIC(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\0')) --e;
    text = text.substr(b, e - b);
    return !text.empty() && number_prefix(text) == text.size();
}

std::string number_text(double value) {
    if (!std::isfinite(value) || value == 0) return "0";
    char buf[64];
    const auto res = std::fabs(value) < 1e15 && value == std::trunc(value)
                         ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0)
                         : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

bool real_equal(double a, double b) {
    if (a == b) return true;
    int ea = 0, eb = 0, ed = 0;
    std::frexp(a == 0 ? 1.0 : a, &ea);
    std::frexp(b == 0 ? 1.0 : b, &eb);
    std::frexp(a - b, &ed);
    return ed < std::max(ea, eb) - 50;
}

}  // namespace rt

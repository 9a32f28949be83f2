// Values shown by controls, through the runtime's pictures.
#include <cmath>
#include <cstdio>

#include "platform/rt/picture.h"
#include "platform/rt/print/report.h"

namespace rt::print {

// Tries each alternative in turn; a value that holds neither text, an integer nor a double gives
// an empty string.
std::string value_text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    // Ten digits is where "%.10g" changes form: 9999999999 comes out in full, 1e10 as "1e+10".
    // Negative zero also stays with the formatter, which gives "-0" where the integer route would
    // give "0".
    if (auto d = std::get_if<double>(&v)) {
        // A whole number prints as "%.10g" would print it, without the formatter's cost.
        if (*d == std::trunc(*d) && std::fabs(*d) < 1e10 && !(*d == 0 && std::signbit(*d))) return std::to_string(int64_t(*d));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", *d);
        return buf;
    }
    return {};
}

std::string format_value(const Value& v, const rt::Picture& p) {
    if (auto s = std::get_if<std::string>(&v)) return rt::FORMAT(std::string_view(*s), p);
    if (auto i = std::get_if<int64_t>(&v)) return rt::FORMAT(double(*i), p);
    if (auto d = std::get_if<double>(&v)) return rt::FORMAT(*d, p);
    return rt::FORMAT(0.0, p);
}

// An empty picture means the plain text of value_text. With a picture, a value of no known kind is
// formatted as the number 0.
std::string format_value(const Value& v, const std::string& picture) {
    if (picture.empty()) return value_text(v);
    if (auto s = std::get_if<std::string>(&v)) return rt::FORMAT(std::string_view(*s), picture);
    if (auto i = std::get_if<int64_t>(&v)) return rt::FORMAT(double(*i), picture);
    if (auto d = std::get_if<double>(&v)) return rt::FORMAT(*d, picture);
    return rt::FORMAT(0.0, picture);
}

}  // namespace rt::print

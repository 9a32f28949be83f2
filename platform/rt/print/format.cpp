// Values shown by controls. Pictures belong to the runtime's formatter; until the program
// installs it, a small built-in one covers strings and numbers.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/rt/print/report.h"

namespace rt::print {
namespace {

std::mutex g_mu;
ValueFormatter g_formatter;

double as_number(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<int64_t>(&v)) return double(*i);
    if (auto s = std::get_if<std::string>(&v)) return std::atof(s->c_str());
    return 0;
}

// @n[-][0|_]size[.dec][b]: grouped with commas unless zero-filled.
std::string format_number(double v, const std::string& pic) {
    size_t i = 2;
    bool neg_sign = false, zero_fill = false, blank_zero = false;
    if (i < pic.size() && (pic[i] == '-' || pic[i] == '(')) neg_sign = true, ++i;
    if (i < pic.size() && (pic[i] == '0' || pic[i] == '_' || pic[i] == '*')) zero_fill = pic[i] == '0', ++i;
    int size = 0, dec = 0;
    while (i < pic.size() && std::isdigit(static_cast<unsigned char>(pic[i]))) size = size * 10 + (pic[i++] - '0');
    if (i < pic.size() && pic[i] == '.') {
        ++i;
        while (i < pic.size() && std::isdigit(static_cast<unsigned char>(pic[i]))) dec = dec * 10 + (pic[i++] - '0');
    }
    for (; i < pic.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(pic[i])) == 'b') blank_zero = true;
    double r = std::round(std::fabs(v) * std::pow(10.0, dec)) / std::pow(10.0, dec);
    if (blank_zero && r == 0) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", dec, r);
    std::string digits = buf, frac;
    if (auto dot = digits.find('.'); dot != std::string::npos) frac = digits.substr(dot), digits.resize(dot);
    std::string out;
    if (zero_fill) {
        int want = size - int(frac.size()) - (neg_sign ? 1 : 0);
        while (int(digits.size()) < want) digits.insert(digits.begin(), '0');
        out = digits;
    } else {
        for (size_t k = 0; k < digits.size(); ++k) {
            if (k && (digits.size() - k) % 3 == 0) out += ',';
            out += digits[k];
        }
    }
    out += frac;
    if (v < 0 && r != 0) out.insert(out.begin(), '-');
    return out;
}

std::string builtin(const Value& v, const std::string& picture) {
    if (picture.size() < 2 || picture[0] != '@') return value_text(v);
    char k = char(std::tolower(static_cast<unsigned char>(picture[1])));
    if (k == 'n') return format_number(as_number(v), picture);
    if (k == 's') {
        std::string s = value_text(v);
        int n = std::atoi(picture.c_str() + 2);
        if (n > 0 && int(s.size()) > n) s.resize(size_t(n));
        return s;
    }
    return value_text(v);
}

}  // namespace

std::string value_text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", *d);
        return buf;
    }
    return {};
}

void set_value_formatter(ValueFormatter f) {
    std::lock_guard lk(g_mu);
    g_formatter = std::move(f);
}

std::string format_value(const Value& v, const std::string& picture) {
    ValueFormatter f;
    {
        std::lock_guard lk(g_mu);
        f = g_formatter;
    }
    if (picture.empty()) return value_text(v);
    return f ? f(v, picture) : builtin(v, picture);
}

}  // namespace rt::print

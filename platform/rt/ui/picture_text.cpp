#include "platform/rt/ui/picture_text.h"

#include <cmath>

#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"

namespace rt::ui {

bool parse_number_text(const std::string& s, double& out) {
    if (rt::trim(s).empty()) {
        out = 0;
        return true;
    }
    if (!rt::NUMERIC(s)) return false;
    out = rt::to_number(s);
    return true;
}

// Shown text is trimmed: the presenter aligns it, and padding would leak into what a person edits.
std::string picture_format(const std::string& value, const std::string& picture, bool numeric) {
    if (picture.empty()) return value;
    if (numeric) {
        double d = 0;
        if (!parse_number_text(value, d)) return value;
        return rt::trim(rt::FORMAT(d, picture));
    }
    return rt::trim(rt::FORMAT(std::string_view(value), picture));
}

namespace {
const char* const kInvalidNumber = "Invalid number";
const char* const kTooLarge = "The number is too large for this field";
const char* const kTooSmall = "The number is too small for this field";
const char* const kWholeNumbers = "Only whole numbers can be entered here";

bool all_hashes(const std::string& s) { return !s.empty() && s.find_first_not_of('#') == std::string::npos; }
}  // namespace

std::string read_typed(const std::string& shown, const std::string& picture, bool numeric, std::string& value,
                       bool keep_decimals) {
    const rt::Picture p = rt::parse_picture(picture);
    switch (p.kind) {
    case rt::PictureKind::Number: case rt::PictureKind::Scientific: case rt::PictureKind::Date:
    case rt::PictureKind::Time: {
        auto d = rt::try_deformat(shown, picture);
        if (!d) {
            if (p.kind == rt::PictureKind::Date) return "Invalid date";
            if (p.kind == rt::PictureKind::Time) return "Invalid time";
            return kInvalidNumber;
        }
        // A number the picture cannot show would be stored and then shown as "#####".
        if ((p.kind == rt::PictureKind::Number || p.kind == rt::PictureKind::Scientific) &&
            all_hashes(rt::trim(rt::FORMAT(*d, picture)))) {
            // A picture with room for the decimals only holds a fraction, as a rate does.
            const bool fraction_only = p.kind == rt::PictureKind::Number && p.decimal && p.places > 0 &&
                                       p.width - p.places - 1 - (p.sign ? 1 : 0) <= 0;
            if (fraction_only && *d > 0)
                return "The number must be a fraction below 1 (a rate of 6.25% is entered as 0.0625)";
            return *d < 0 ? kTooSmall : kTooLarge;
        }
        // A number is kept as it shows: decimals the picture does not show would be stored
        // while everything that prints or posts takes the rounded figure.
        if (p.kind == rt::PictureKind::Number && p.decimal && !keep_decimals) {
            const double step = std::pow(10.0, -p.places);
            const double shown_value = rt::ROUND(*d, step);
            if (std::fabs(shown_value - *d) > step * 1e-6 + std::fabs(*d) * 1e-15) {
                if (p.places == 0) return kWholeNumbers;
                return "Only " + std::to_string(p.places) + (p.places == 1 ? " decimal" : " decimals") +
                       " can be entered here";
            }
            *d = shown_value;
        }
        // A blank date where the picture shows no blank (no "b") is no date at all.
        if (p.kind == rt::PictureKind::Date && !p.blank_zero && *d == 0) return "A date is needed here";
        value = rt::number_text(*d);
        return {};
    }
    case rt::PictureKind::Pattern:
        // A pattern takes the digits typed and leaves the rest.
        value = numeric ? rt::number_text(rt::try_deformat(shown, picture).value_or(0)) : rt::DEFORMAT(shown, picture);
        return {};
    case rt::PictureKind::String: case rt::PictureKind::None:
        break;
    }
    if (!numeric) {
        value = shown;
        return {};
    }
    double d;
    if (!parse_number_text(shown, d)) return kInvalidNumber;
    value = rt::number_text(d);
    return {};
}

std::string out_of_range(const std::string& value) {
    double d = 0;
    if (!parse_number_text(value, d)) return kTooLarge;
    if (d != std::trunc(d) && std::fabs(d) < 1e15) return kWholeNumbers;  // an integer variable
    return d < 0 ? kTooSmall : kTooLarge;
}

std::string one_line_problem(const std::string& text, int max_length) {
    if (text.find_first_of(std::string("\n\r\t\0", 4)) != std::string::npos)
        return "Tabs and line breaks cannot be entered in this field";
    return text_length_problem(text, max_length);
}

std::string text_length_problem(const std::string& text, int max_length) {
    if (max_length > 0 && rt::LEN(text) > max_length)
        return "At most " + std::to_string(max_length) + " characters can be entered here";
    return {};
}

}  // namespace rt::ui

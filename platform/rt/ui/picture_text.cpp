#include "platform/rt/ui/picture_text.h"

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

bool all_hashes(const std::string& s) { return !s.empty() && s.find_first_not_of('#') == std::string::npos; }
}  // namespace

std::string read_typed(const std::string& shown, const std::string& picture, bool numeric, std::string& value) {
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
    return parse_number_text(value, d) && d < 0 ? kTooSmall : kTooLarge;
}

}  // namespace rt::ui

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

bool picture_deformat(const std::string& shown, const std::string& picture, bool numeric, std::string& value) {
    if (!numeric) {
        value = picture.empty() ? shown : rt::DEFORMAT(shown, picture);
        return true;
    }
    if (picture.empty()) {
        double d;
        if (!parse_number_text(shown, d)) return false;
        value = rt::number_text(d);
        return true;
    }
    auto d = rt::try_deformat(shown, picture);
    if (!d) return false;
    value = rt::number_text(*d);
    return true;
}

}  // namespace rt::ui

#include "domain/pictures.h"

#include <cctype>

namespace domain {

namespace {
// Where the width of a number picture starts and ends, and its decimal places; false when the
// text is not a number picture.
// `currency` is how many characters the currency text takes (it counts in the width).
bool parse(const std::string& picture, size_t& start, size_t& end, int& places, int& currency) {
    size_t i = picture.find("@n");
    if (i == std::string::npos) return false;
    i += 2;
    currency = 0;
    for (bool more = true; more && i < picture.size();) {
        if (picture[i] == '$') {
            currency = 1;
            ++i;
        } else if (picture[i] == '~') {
            const size_t close = picture.find('~', i + 1);
            if (close == std::string::npos) return false;
            for (size_t k = i + 1; k < close; ++k)  // characters, not UTF-8 continuation bytes
                if ((static_cast<unsigned char>(picture[k]) & 0xC0) != 0x80) ++currency;
            i = close + 1;
        } else if (picture[i] == '-' || picture[i] == '_' || picture[i] == '(') {
            ++i;
        } else {
            more = false;
        }
    }
    size_t w = i;
    while (w < picture.size() && std::isdigit(static_cast<unsigned char>(picture[w]))) ++w;
    if (w == i) return false;
    places = 0;
    if (w + 1 < picture.size() && (picture[w] == '.' || picture[w] == '`')) {
        size_t p = w + 1;
        while (p < picture.size() && std::isdigit(static_cast<unsigned char>(picture[p]))) ++p;
        if (p > w + 1) places = std::stoi(picture.substr(w + 1, p - w - 1));
    }
    start = i;
    end = w;
    return true;
}
}  // namespace

std::string amount_picture(const std::string& picture, Reach reach) {
    size_t i = 0, w = 0;
    int places = 0, currency = 0;
    if (!parse(picture, i, w, places, currency)) return picture;
    const int digits = static_cast<int>(reach), groups = (digits - 1) / 3, sign = 1;
    const int width = std::stoi(picture.substr(i, w - i));
    const int needed = currency + digits + groups + sign + (places ? places + 1 : 0);
    if (width >= needed) return picture;
    return picture.substr(0, i) + std::to_string(needed) + picture.substr(w);
}

int picture_width(const std::string& picture) {
    size_t i = 0, w = 0;
    int places = 0, currency = 0;
    if (!parse(picture, i, w, places, currency)) return 0;
    return std::stoi(picture.substr(i, w - i));
}

}  // namespace domain

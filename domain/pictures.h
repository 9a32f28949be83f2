#pragma once
// Pictures wide enough for the money they show: a document's amounts, and the totals a year of
// documents reaches in a listing or a consolidation.
#include <string>

namespace domain {

// How large an amount a picture must hold, in digits before the point.
enum class Reach {
    Document = 8,  // one document (99,999,999.99)
    Year = 11,     // a year's totals (99,999,999,999.99)
};

// A number picture ("@n-12.2", "@n~$~-15.2", "@n-13.5") made wide enough for `reach` (with
// grouping and a sign); a wider one, or a text that is not a number picture, comes back unchanged.
std::string amount_picture(const std::string& picture, Reach reach = Reach::Document);

// The width in characters of what a number picture prints (0 for a text that is not one).
int picture_width(const std::string& picture);

}  // namespace domain

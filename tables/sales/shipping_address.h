#pragma once
// The postal bar-code value of an address: the digits of the postal code followed by the check
// digit that brings the sum of its first nine digits to a multiple of 10 (at most 10 characters).
#include <string>

namespace tables::sales {
std::string postal_check_value(const std::string& zip);
}

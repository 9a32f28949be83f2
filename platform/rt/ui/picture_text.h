#pragma once
// Inside rt_ui: value text <-> shown text through a picture, and number text helpers.
#include <string>

namespace rt::ui {

bool parse_number_text(const std::string& s, double& out);  // whole text (blanks around allowed)
std::string picture_format(const std::string& value, const std::string& picture, bool numeric);
bool picture_deformat(const std::string& shown, const std::string& picture, bool numeric, std::string& value);

}  // namespace rt::ui

#pragma once
// Inside rt_ui: value text <-> shown text through a picture, and number text helpers.
#include <string>

namespace rt::ui {

bool parse_number_text(const std::string& s, double& out);  // whole text (blanks around allowed)
std::string picture_format(const std::string& value, const std::string& picture, bool numeric);

// Reads what a person typed back by the picture into the variable's text (value). Returns ""
// when it can be taken, else what to tell the person: a number or date the picture cannot
// read, or a number too wide to show in the picture (it would show as "#####").
// A number with more decimals than the picture shows is refused, unless keep_decimals (a rate,
// applied to amounts and then rounded, may hold more decimals than its entry shows).
std::string read_typed(const std::string& shown, const std::string& picture, bool numeric, std::string& value,
                       bool keep_decimals = false);

// What to tell the person when a number does not fit the variable that takes it.
std::string out_of_range(const std::string& value);

// "" when typed text can be kept: at most max_length characters (0: any), and for a one-line
// field no tab, line break or NUL.
std::string one_line_problem(const std::string& text, int max_length);
std::string text_length_problem(const std::string& text, int max_length);

}  // namespace rt::ui

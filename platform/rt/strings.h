#pragma once
// String helpers of the runtime. Text is UTF-8; positions, lengths and widths count characters
// (code points), not bytes, so a "£" or "é" takes one place as it did in the stored files.
#include <climits>
#include <string>
#include <string_view>

namespace rt {

// Without trailing blanks.
std::string CLIP(std::string_view s);
// Length in characters (trailing blanks included, as stored).
int LEN(std::string_view s);
// length characters from position start (1-based). A negative start counts from the end (-1 is
// the last character). Whatever lies outside the text is left out: never an error.
std::string SUB(std::string_view s, int start, int length = INT_MAX);
// Justify within width characters (width < 0: the text's own length): LEFT drops leading
// blanks and pads on the right, RIGHT moves trailing blanks to the front, CENTER centres the
// trimmed text. A text longer than width is cut on the right.
std::string LEFT(std::string_view s, int width = -1);
std::string RIGHT(std::string_view s, int width = -1);
std::string CENTER(std::string_view s, int width = -1);
// Upper and lower case of ASCII and Latin-1 letters (é -> É, ß stays).
std::string UPPER(std::string_view s);
std::string LOWER(std::string_view s);
// Where sub occurs in s, looking at positions start, start + step, ... (1-based; step 0 means
// the length of sub). Returns the number of the step at which it was found (the position when
// step is 1), 0 when not found or sub is empty.
int INSTRING(std::string_view sub, std::string_view s, int step = 0, int start = 1);
// s repeated up to length characters (cut to length).
std::string ALL(std::string_view s, int length);
// Code point of the first character (0 for ""), and the character of a code point.
int VAL(std::string_view s);
std::string CHR(int code);

// Text cut or blank-padded on the right to exactly width characters.
std::string fit(std::string_view s, int width);
// Removes leading and trailing blanks.
std::string trim(std::string_view s);
// Nothing but blanks (or nothing at all).
bool blank(std::string_view s);

// The runtime's string comparison: case-insensitive, trailing blanks ignored. <0, 0, >0.
int compare_nocase(std::string_view a, std::string_view b);
bool equal_nocase(std::string_view a, std::string_view b);

// Wildcard match: '*' any run of characters, '?' one character; nocase ignores case. The text's
// trailing blanks are ignored.
bool match_wild(std::string_view text, std::string_view pattern, bool nocase = false);

}  // namespace rt

#pragma once
// Text laid into a control's width: wrapped into lines, or cut to what fits.
#include <string>
#include <vector>

#include "platform/rt/print/report.h"

namespace rt::print {

// Breaks text into lines no wider than width: at line ends, then between words, then inside
// a word that is wider than the line on its own.
std::vector<std::string> wrap(const std::string& text, const Font& f, int width);
// The longest start of text no wider than width (never cut inside a UTF-8 character).
std::string fit(const std::string& text, const std::string& face, int style, double size, int width);

}  // namespace rt::print

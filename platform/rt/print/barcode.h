#pragma once
#include <string>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/page.h"

namespace rt::print {

// Adds the bars of text, as a string in that bar-code face would print, at (x, y) within a
// box w by h (thousandths of an inch; 0 = no limit). False when the text cannot be encoded.
bool barcode_ops(Page& page, BarcodeFace face, const std::string& text, int x, int y, int w, int h,
                 double size, uint32_t rgb);

}  // namespace rt::print

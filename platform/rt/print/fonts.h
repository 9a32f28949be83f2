#pragma once
// Typefaces the reports name map to installed free fonts with the same metrics (Liberation);
// text is measured from the font files themselves, so layout, preview, print and PDF agree
// and no display is needed.
#include <string>
#include <string_view>

namespace rt::print {

struct FaceInfo {
    std::string family;  // the installed family to draw with ("Liberation Sans")
    std::string file;    // its font file for this style ("" when not found)
};
FaceInfo resolve_face(const std::string& face, int style);

// Bar-code typefaces, drawn as bar codes rather than text.
enum class BarcodeFace { None, Code39, Postnet };
BarcodeFace barcode_face(const std::string& face);

// Measures in points at the given size (1 point = 1000/72 thousandths of an inch).
struct TextMetrics {
    double ascent = 0, descent = 0, line_gap = 0;  // per point of size
};
TextMetrics text_metrics(const std::string& face, int style);
// Width of UTF-8 text in thousandths of an inch at size points.
double text_width(const std::string& face, int style, double size, std::string_view utf8);
// Height of one line in thousandths of an inch.
int line_height(const std::string& face, int style, double size);
int ascent_mils(const std::string& face, int style, double size);

}  // namespace rt::print

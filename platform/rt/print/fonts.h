#pragma once
// Typefaces the reports name map to installed free fonts with the same metrics (Liberation);
// text is measured from the font files themselves, so layout, preview, print and PDF agree
// and no display is needed. Characters those fonts lack (Chinese, Japanese, Korean) are
// measured and drawn with fallback fonts when they are installed (Droid Sans Fallback for
// Chinese and Japanese, Bandal for Korean).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A font file as read for measuring and for embedding in PDF files.
struct FontProgram {
    bool ok = false;  // false: the file is missing; widths are estimated
    std::string family, file, data;
    double units = 2048;
    double ascent = 0.905, descent = 0.212, gap = 0.033;  // per unit of size
    int16_t bbox[4] = {0, 0, 0, 0};                       // font units
    std::vector<uint16_t> advances;                       // by glyph, font units
    std::unordered_map<uint32_t, uint16_t> cmap;          // code point -> glyph
    uint16_t latin[256] = {};                             // the same for the first 256 (0: none), looked up per character
    double fallback = 0.55;
    std::vector<const FontProgram*> fallback_fonts;  // draw what this one lacks, first first

    uint16_t glyph(uint32_t cp) const;
    uint16_t glyph_advance(uint16_t g) const;
    double advance(uint32_t cp) const;  // em units
    // The font that draws cp: this one, or the first fallback font that has it.
    const FontProgram& covering(uint32_t cp) const;
};
const FontProgram& font_program(const std::string& face, int style);
// The measures above with the font looked up already (the same figures, for work per character).
double text_width(const FontProgram& font, double size, std::string_view utf8);
int ascent_mils(const FontProgram& font, double size);
// The fallback fonts installed, in the order they are tried.
const std::vector<const FontProgram*>& fallback_programs();
// Decodes one UTF-8 character at i and moves i past it.
uint32_t next_code_point(std::string_view s, size_t& i);

}  // namespace rt::print

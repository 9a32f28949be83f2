#pragma once
// Font subsetting for PDF embedding (HarfBuzz's subsetter): only the glyphs a document shows,
// renumbered from 0, without hinting or layout tables. Page contents keep the full font's glyph
// ids as their character codes; `gid` maps each to its place in the subset (the PDF's
// CIDToGIDMap).
#include <cstdint>
#include <map>
#include <string>

namespace rt::print {

struct FontSubset {
    std::string data;                 // the font program to embed
    std::map<uint16_t, uint16_t> gid;  // glyph id in the full font -> glyph id in `data` (the same
                                       // where the ids are low: they are kept)
    bool subset = false;              // false: `data` is the whole font, ids unchanged
};

// `glyphs`: glyph id -> the character it shows (the subset holds the glyphs only: the PDF's
// ToUnicode map says what they show).
FontSubset subset_font(const std::string& font, const std::map<uint16_t, uint32_t>& glyphs);

}  // namespace rt::print

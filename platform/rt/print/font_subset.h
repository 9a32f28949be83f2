#pragma once
// TrueType subsetting for PDF embedding: the glyph outlines a document does not use are left
// empty (glyph ids stay as they are, so a CIDToGIDMap of /Identity still holds), and tables a
// PDF viewer does not read are dropped. A font that is not plain TrueType comes back unchanged.
#include <cstdint>
#include <set>
#include <string>

namespace rt::print {

std::string subset_truetype(const std::string& font, const std::set<uint16_t>& glyphs);

}  // namespace rt::print

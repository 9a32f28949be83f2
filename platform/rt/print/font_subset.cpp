#include "platform/rt/print/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

namespace rt::print {
namespace {

template <class T, void (*Destroy)(T*)>
struct Deleter {
    void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, Deleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, Deleter<hb_face_t, hb_face_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, Deleter<hb_subset_input_t, hb_subset_input_destroy>>;
using Plan = std::unique_ptr<hb_subset_plan_t, Deleter<hb_subset_plan_t, hb_subset_plan_destroy>>;

FontSubset whole(const std::string& font) { return {font, {}, false}; }

constexpr uint16_t kRetainedGlyphIds = 1024;

}  // namespace

FontSubset subset_font(const std::string& font, const std::map<uint16_t, uint32_t>& glyphs) {
    if (font.empty()) return whole(font);
    Blob blob(hb_blob_create(font.data(), unsigned(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    Face face(hb_face_create(blob.get(), 0));
    if (!face || hb_face_get_glyph_count(face.get()) == 0) return whole(font);
    Input input(hb_subset_input_create_or_fail());
    if (!input) return whole(font);
    hb_set_t* gids = hb_subset_input_glyph_set(input.get());
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (const auto& [g, cp] : glyphs) {
        hb_set_add(gids, g);
        if (cp) hb_set_add(unicodes, cp);
    }
    // A PDF viewer draws glyphs by id (through the CIDToGIDMap, not the font's own character
    // map) and reads text through the ToUnicode map: hinting, the layout tables (shaping is done
    // before the PDF), the character map, the glyph names and the OS/2 metrics (the descriptor
    // carries what the PDF needs) only make the file larger.
    // Glyphs keep their ids where the highest is low (a Latin text): the file then needs no map
    // from the page's ids to the subset's, and the empty slots cost a few bytes once deflated.
    const bool retain = !glyphs.empty() && glyphs.rbegin()->first < kRetainedGlyphIds;
    unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
    if (retain) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input.get(), flags);
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "hdmx", "VDMX", "LTSH",
                            "gasp", "PCLT", "meta", "FFTM", "EBDT", "EBLC", "EBSC", "name", "cmap", "post", "OS/2"})
        hb_set_add(drop, hb_tag_from_string(tag, 4));
    Plan plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) return whole(font);
    Face out(hb_subset_plan_execute_or_fail(plan.get()));
    if (!out) return whole(font);
    Blob data(hb_face_reference_blob(out.get()));
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(data.get(), &length);
    if (!bytes || length == 0) return whole(font);

    FontSubset s;
    s.data.assign(bytes, length);
    s.subset = true;
    const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    for (const auto& [g, cp] : glyphs) {
        const hb_codepoint_t to = hb_map_get(map, g);
        if (to == HB_MAP_VALUE_INVALID || to > 0xffff) return whole(font);
        s.gid.emplace(g, uint16_t(to));
    }
    return s;
}

}  // namespace rt::print

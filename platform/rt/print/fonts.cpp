/*
 * Turns a face name and style into a parsed TrueType font and measures text with it.
 * resolve_face() picks a family and file, load_ttf() reads the tables, and load_metrics() keeps
 * one parsed program per file behind a lock, with a per-thread memo in front. Programs stay until
 * the process ends, so plain pointers and references to them can be handed out. Widths are added
 * up one code point at a time, with fallback fonts standing in for characters the main font lacks;
 * sizes go in as points and come out as thousandths of an inch.
 */
#include "platform/rt/print/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/rt/print/report.h"

namespace rt::print {
namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Strips spaces only, not tabs; a string of nothing but spaces becomes empty.
std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The metric-compatible family for each face the reports use; anything else is sans.
struct Family {
    const char* family;
    const char* stem;  // file name stem of the Liberation fonts
};
Family family_for(const std::string& face) {
    static const std::map<std::string, Family> table = {
        {"arial", {"Liberation Sans", "LiberationSans"}},
        {"helvetica", {"Liberation Sans", "LiberationSans"}},
        {"ms sans serif", {"Liberation Sans", "LiberationSans"}},
        {"microsoft sans serif", {"Liberation Sans", "LiberationSans"}},
        {"tahoma", {"Liberation Sans", "LiberationSans"}},
        {"verdana", {"Liberation Sans", "LiberationSans"}},
        {"arial narrow", {"Liberation Sans Narrow", "LiberationSansNarrow"}},
        {"times new roman", {"Liberation Serif", "LiberationSerif"}},
        {"times", {"Liberation Serif", "LiberationSerif"}},
        {"ms serif", {"Liberation Serif", "LiberationSerif"}},
        {"courier new", {"Liberation Mono", "LiberationMono"}},
        {"courier", {"Liberation Mono", "LiberationMono"}},
        {"liberation sans", {"Liberation Sans", "LiberationSans"}},
        {"liberation serif", {"Liberation Serif", "LiberationSerif"}},
        {"liberation mono", {"Liberation Mono", "LiberationMono"}},
    };
    auto it = table.find(lower(trimmed(face)));
    return it != table.end() ? it->second : Family{"Liberation Sans", "LiberationSans"};
}

std::string style_suffix(int style) {
    // The weight is a number inside the style bits, and 600 or more selects the bold file.
    bool bold = (style & FONT::weight_mask) >= 600;
    bool italic = style & FONT::italic;
    if (bold && italic) return "-BoldItalic";
    if (bold) return "-Bold";
    if (italic) return "-Italic";
    return "-Regular";
}

// The first directory that has the file wins. An empty result makes load_ttf() return before ok is
// set.
std::string find_file(const std::string& name) {
    static const char* dirs[] = {"/usr/share/fonts/truetype/liberation/", "/usr/share/fonts/truetype/liberation2/",
                                 "/usr/share/fonts/liberation/", "/usr/local/share/fonts/"};
    for (auto* d : dirs) {
        std::string p = std::string(d) + name;
        if (std::ifstream(p).good()) return p;
    }
    return {};
}

// Reads a big-endian value. An offset past the end gives 0, which the table reads in load_ttf()
// rely on when a font is cut short.
uint16_t u16(const std::string& d, size_t o) {
    return o + 2 <= d.size() ? uint16_t((uint8_t(d[o]) << 8) | uint8_t(d[o + 1])) : 0;
}
uint32_t u32(const std::string& d, size_t o) { return (uint32_t(u16(d, o)) << 16) | u16(d, o + 2); }
int16_t s16(const std::string& d, size_t o) { return int16_t(u16(d, o)); }

// ok is set only at the very end, so a return on the way hands back a program not marked as
// usable.
FontProgram load_ttf(const std::string& path) {
    FontProgram m;
    m.file = path;
    if (path.empty()) return m;
    std::ifstream in(path, std::ios::binary);
    m.data.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string& d = m.data;
    if (d.size() < 12) return m;
    std::map<std::string, uint32_t> tables;
    uint16_t n = u16(d, 4);
    for (uint16_t i = 0; i < n; ++i) {
        // The table directory starts after a 12-byte header; each 16-byte record has the tag first
        // and the table's offset at byte 8.
        size_t rec = 12 + size_t(i) * 16;
        if (rec + 16 > d.size()) return m;
        tables[d.substr(rec, 4)] = u32(d, rec + 8);
    }
    for (auto t : {"head", "hhea", "hmtx", "cmap"})
        if (!tables.count(t) || tables[t] >= d.size()) return m;
    size_t head = tables["head"];
    m.units = u16(d, head + 18);
    // The metrics below are divided by units, so zero has to stop here.
    if (m.units <= 0) return m;
    for (int i = 0; i < 4; ++i) m.bbox[i] = s16(d, head + 36 + size_t(i) * 2);
    size_t hhea = tables["hhea"];
    m.ascent = s16(d, hhea + 4) / m.units;
    // The file stores the descent as a negative number below the baseline. Turning the sign lets
    // line_height() simply add ascent, descent and gap.
    m.descent = -s16(d, hhea + 6) / m.units;
    m.gap = s16(d, hhea + 8) / m.units;
    uint16_t nmetrics = u16(d, hhea + 34);
    size_t hmtx = tables["hmtx"];
    // Each entry is four bytes, the advance width and then a side bearing that is skipped. The
    // table may hold fewer entries than the font has glyphs; glyph_advance() deals with the rest.
    for (uint16_t i = 0; i < nmetrics; ++i) m.advances.push_back(u16(d, hmtx + size_t(i) * 4));
    size_t cmap = tables["cmap"];
    uint16_t nsub = u16(d, cmap + 2);
    size_t best = 0;
    int best_rank = 0;
    for (uint16_t i = 0; i < nsub; ++i) {
        uint16_t pid = u16(d, cmap + 4 + i * 8), eid = u16(d, cmap + 6 + i * 8);
        size_t off = cmap + u32(d, cmap + 8 + i * 8);
        uint16_t fmt = u16(d, off);
        // Prefers the Windows table with the full Unicode range, then the Windows one for the
        // first 65,536 characters, then a Unicode-platform table. Rank 0 is a format not read
        // here, and between equals the first one stays.
        int rank = (pid == 3 && eid == 10 && fmt == 12) ? 3 : (pid == 3 && eid == 1 && fmt == 4) ? 2
                   : (pid == 0 && (fmt == 4 || fmt == 12))                        ? 1
                                                                                  : 0;
        if (rank > best_rank) best_rank = rank, best = off;
    }
    if (!best_rank) return m;
    if (u16(d, best) == 4) {
        // The file stores twice the number of segments. The extra 2 in starts skips a padding word
        // after the end codes.
        uint16_t segs = u16(d, best + 6) / 2;
        size_t ends = best + 14, starts = ends + segs * 2 + 2, deltas = starts + segs * 2, ranges = deltas + segs * 2;
        for (uint16_t s = 0; s < segs; ++s) {
            uint16_t end = u16(d, ends + s * 2), start = u16(d, starts + s * 2);
            int16_t delta = s16(d, deltas + s * 2);
            uint16_t range = u16(d, ranges + s * 2);
            // c is wider than 16 bits so that it can pass an end of 0xffff; a 16-bit counter would
            // wrap. The code 0xffff itself only closes the table.
            for (uint32_t c = start; c <= end && c != 0xffff; ++c) {
                uint16_t g;
                // The sum is taken modulo 65536: character 65 with a delta of -29 is glyph 36.
                if (range == 0) g = uint16_t(c + delta);
                else {
                    // The offset counts from the position of the range entry itself, not from the
                    // start of the table.
                    size_t gi = ranges + s * 2 + range + (c - start) * 2;
                    g = u16(d, gi);
                    // Glyph 0 means the character is missing, and adding the delta would turn it
                    // into a real glyph.
                    if (g) g = uint16_t(g + delta);
                }
                if (g) m.cmap[c] = g;
            }
        }
    } else {
        uint32_t groups = u32(d, best + 12);
        for (uint32_t i = 0; i < groups; ++i) {
            size_t gr = best + 16 + size_t(i) * 12;
            uint32_t start = u32(d, gr), end = u32(d, gr + 4), g = u32(d, gr + 8);
            // Capping a group at 65,536 characters keeps a wild end value in the file from running
            // the loop on and on.
            for (uint32_t c = start; c <= end && c - start < 0x10000; ++c) m.cmap[c] = uint16_t(g + (c - start));
        }
    }
    // A direct table for the first 256 characters spares glyph() and covering() a map search on
    // the commonest text.
    for (uint32_t c = 0; c < 256; ++c)
        if (auto it = m.cmap.find(c); it != m.cmap.end()) m.latin[c] = it->second;
    m.ok = !m.advances.empty();
    return m;
}

// TrueType files (not collections: PDF embeds single fonts) for what Liberation lacks: Droid
// Sans Fallback for Chinese and Japanese (it has few Korean syllables), Bandal for Korean.
// Loaded once and kept until the process ends, like the fonts of load_metrics.
const std::vector<const FontProgram*>& load_fallbacks() {
    struct Fallbacks {
        std::vector<std::unique_ptr<FontProgram>> owned;
        std::vector<const FontProgram*> programs;
    };
    static const Fallbacks fallbacks = [] {
        static const std::pair<const char*, const char*> files[] = {
            {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "Droid Sans Fallback"},
            {"/usr/share/fonts/truetype/alee/Bandal.ttf", "Bandal"},
        };
        Fallbacks found;
        for (auto& [file, family] : files) {
            if (!std::ifstream(file).good()) continue;
            auto p = std::make_unique<FontProgram>(load_ttf(file));
            p->family = family;
            if (!p->ok) continue;
            found.programs.push_back(p.get());
            // Moving the owner leaves the font where it is on the heap, so the pointer stored just
            // before stays valid.
            found.owned.push_back(std::move(p));
        }
        return found;
    }();
    return fallbacks.programs;
}

const FontProgram& load_metrics(const std::string& face, int style) {
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<FontProgram>> cache;
    // Done before this function takes its own lock, so the two mutexes are not held together.
    FaceInfo fi = resolve_face(face, style);
    std::lock_guard lk(mu);
    // Keyed by file, so Arial and Helvetica share one program. A family whose file was not found
    // gets a key of its own, marked with "?".
    auto& slot = cache[fi.file.empty() ? "?" + fi.family : fi.file];
    if (!slot) {
        slot = std::make_unique<FontProgram>(load_ttf(fi.file));
        slot->family = fi.family;
        // The fallback programs come straight from load_ttf() and have no fallbacks themselves, so
        // the search in covering() is one level deep.
        if (slot->ok) slot->fallback_fonts = load_fallbacks();
    }
    return *slot;
}

// Looked up for every string printed: a per-thread memo keeps it off the shared lock.
const FontProgram& metrics_for(const std::string& face, int style) {
    thread_local std::map<std::pair<std::string, int>, const FontProgram*> memo;
    auto key = std::make_pair(face, style);
    auto it = memo.find(key);
    if (it == memo.end()) it = memo.emplace(key, &load_metrics(face, style)).first;
    return *it->second;
}

// Decodes one UTF-8 character and moves i past it; i must be below s.size(). The bytes E2 82 AC
// give 2, then 130, then 8364, the euro sign. A sequence cut off by the end of the string returns
// what was read so far.
uint32_t next_cp(std::string_view s, size_t& i) {
    unsigned char c = s[i++];
    if (c < 0x80) return c;
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    uint32_t cp = c & (0x3f >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (s[i++] & 0x3f);
    return cp;
}

}  // namespace

uint16_t FontProgram::glyph(uint32_t cp) const {
    if (cp < 256) return latin[cp];
    auto it = cmap.find(cp);
    return it == cmap.end() ? 0 : it->second;
}

double FontProgram::advance(uint32_t cp) const {
    if (!ok || advances.empty()) return fallback;
    const FontProgram& p = covering(cp);
    // The advance is divided by the units of the font that supplied the glyph, which may differ
    // from this font's.
    return p.glyph_advance(p.glyph(cp)) / p.units;
}

const FontProgram& FontProgram::covering(uint32_t cp) const {
    if (fallback_fonts.empty() || (cp < 256 ? latin[cp] != 0 : cmap.count(cp) != 0)) return *this;
    for (auto* f : fallback_fonts)
        if (cp < 256 ? f->latin[cp] != 0 : f->cmap.count(cp) != 0) return *f;
    // When no font has the character, this one answers with its glyph 0, the missing-character
    // glyph.
    return *this;
}

uint16_t FontProgram::glyph_advance(uint16_t g) const {
    // Glyphs beyond the table share the last advance, which is how TrueType shortens the table for
    // fixed-width fonts.
    return advances.empty() ? 0 : advances[std::min<size_t>(g, advances.size() - 1)];
}

const FontProgram& font_program(const std::string& face, int style) { return metrics_for(face, style); }

const std::vector<const FontProgram*>& fallback_programs() { return load_fallbacks(); }

uint32_t next_code_point(std::string_view s, size_t& i) { return next_cp(s, i); }

FaceInfo resolve_face(const std::string& face, int style) {
    static std::mutex mu;
    static std::map<std::pair<std::string, int>, FaceInfo> cache;
    // Underline and strikeout do not change the font file, so they are left out of the key.
    auto key = std::make_pair(face, style & ~(FONT::underline | FONT::strikeout));
    std::lock_guard lk(mu);
    auto it = cache.find(key);
    if (it == cache.end()) {
        Family f = family_for(face);
        // An empty path is cached too, so a font that is not found is not searched for again.
        it = cache.emplace(key, FaceInfo{f.family, find_file(std::string(f.stem) + style_suffix(style) + ".ttf")}).first;
    }
    return it->second;
}

BarcodeFace barcode_face(const std::string& face) {
    // The names are compared in lower case without outer spaces; a new bar-code face must be
    // listed in lower case to match.
    std::string f = lower(trimmed(face));
    if (f == "free 3 of 9" || f == "free 3 of 9 extended" || f == "3 of 9 barcode") return BarcodeFace::Code39;
    if (f == "uspsttf" || f == "usps postnet" || f == "postnet") return BarcodeFace::Postnet;
    return BarcodeFace::None;
}

TextMetrics text_metrics(const std::string& face, int style) {
    const auto& m = metrics_for(face, style);
    return {m.ascent, m.descent, m.gap};
}

double text_width(const FontProgram& m, double size, std::string_view s) {
    double em = 0;
    for (size_t i = 0; i < s.size();) em += m.advance(next_cp(s, i));
    // A point is 1/72 inch: text 5 em wide at 12 points is 5 * 12 * 1000 / 72, about 833
    // thousandths.
    return em * size * 1000.0 / 72.0;
}

double text_width(const std::string& face, int style, double size, std::string_view s) {
    return text_width(metrics_for(face, style), size, s);
}

int line_height(const std::string& face, int style, double size) {
    const auto& m = metrics_for(face, style);
    // Adding 0.5 rounds to the nearest whole: 1.149 em at 10 points is 159.58, which gives 160.
    return int((m.ascent + m.descent + m.gap) * size * 1000.0 / 72.0 + 0.5);
}

int ascent_mils(const FontProgram& m, double size) { return int(m.ascent * size * 1000.0 / 72.0 + 0.5); }

int ascent_mils(const std::string& face, int style, double size) { return ascent_mils(metrics_for(face, style), size); }

}  // namespace rt::print

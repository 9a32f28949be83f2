#include "platform/rt/print/font_subset.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace rt::print {
namespace {

uint32_t u32(const std::string& s, size_t at) {
    if (at + 4 > s.size()) return 0;
    auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}
uint16_t u16(const std::string& s, size_t at) {
    if (at + 2 > s.size()) return 0;
    return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}
void put32(std::string& s, uint32_t v) {
    s += char(v >> 24), s += char(v >> 16), s += char(v >> 8), s += char(v);
}
void put16(std::string& s, uint16_t v) { s += char(v >> 8), s += char(v); }

uint32_t checksum(const std::string& t) {
    uint32_t sum = 0;
    std::string p = t;
    while (p.size() % 4) p += '\0';
    for (size_t i = 0; i < p.size(); i += 4) sum += u32(p, i);
    return sum;
}

}  // namespace

std::string subset_truetype(const std::string& font, const std::set<uint16_t>& used) {
    const uint32_t version = u32(font, 0);
    if (version != 0x00010000 && version != 0x74727565) return font;
    const uint16_t count = u16(font, 4);
    std::map<std::string, std::string> tables;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t rec = 12 + size_t(i) * 16;
        const std::string tag = font.substr(rec, 4);
        const uint32_t off = u32(font, rec + 8), len = u32(font, rec + 12);
        if (size_t(off) + len > font.size()) return font;
        tables[tag] = font.substr(off, len);
    }
    if (!tables.count("head") || !tables.count("maxp") || !tables.count("loca") || !tables.count("glyf")) return font;
    const std::string& head = tables["head"];
    const std::string& loca = tables["loca"];
    const std::string& glyf = tables["glyf"];
    const bool long_loca = u16(head, 50) == 1;
    const uint16_t glyph_count = u16(tables["maxp"], 4);
    auto offset = [&](uint32_t g) -> uint32_t { return long_loca ? u32(loca, g * 4) : uint32_t(u16(loca, g * 2)) * 2; };
    if ((long_loca ? loca.size() / 4 : loca.size() / 2) < size_t(glyph_count) + 1) return font;

    // The glyphs kept: those used, glyph 0, and the parts of composite glyphs.
    std::vector<bool> keep(glyph_count, false);
    std::vector<uint16_t> todo(used.begin(), used.end());
    todo.push_back(0);
    while (!todo.empty()) {
        const uint16_t g = todo.back();
        todo.pop_back();
        if (g >= glyph_count || keep[g]) continue;
        keep[g] = true;
        const uint32_t a = offset(g), b = offset(g + 1);
        if (b <= a || b > glyf.size()) continue;
        if (int16_t(u16(glyf, a)) >= 0) continue;  // simple glyph
        size_t p = a + 10;
        for (;;) {
            if (p + 4 > b) break;
            const uint16_t flags = u16(glyf, p);
            todo.push_back(u16(glyf, p + 2));
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008) p += 2;
            else if (flags & 0x0040) p += 4;
            else if (flags & 0x0080) p += 8;
            if (!(flags & 0x0020)) break;
        }
    }

    std::string new_glyf, new_loca;
    for (uint32_t g = 0; g < glyph_count; ++g) {
        put32(new_loca, uint32_t(new_glyf.size()));
        if (!keep[g]) continue;
        const uint32_t a = offset(g), b = offset(g + 1);
        if (b > a && b <= glyf.size()) new_glyf.append(glyf, a, b - a);
        while (new_glyf.size() % 4) new_glyf += '\0';
    }
    put32(new_loca, uint32_t(new_glyf.size()));
    tables["glyf"] = new_glyf;
    tables["loca"] = new_loca;
    std::string new_head = head;
    if (new_head.size() >= 54) {
        new_head[50] = 0, new_head[51] = 1;                           // long offsets
        std::memset(new_head.data() + 8, 0, 4);                       // checkSumAdjustment
    }
    tables["head"] = new_head;
    for (const char* drop : {"GSUB", "GPOS", "GDEF", "kern", "DSIG", "hdmx", "VDMX", "LTSH", "post", "JSTF", "MATH",
                             "BASE", "PCLT", "EBDT", "EBLC", "EBSC", "name", "gasp", "meta", "FFTM"})
        tables.erase(drop);

    const uint16_t n = uint16_t(tables.size());
    uint16_t entry = 0;
    while ((2u << entry) <= n) ++entry;
    const uint16_t range = uint16_t((1u << entry) * 16);
    std::string out;
    put32(out, 0x00010000);
    put16(out, n);
    put16(out, range);
    put16(out, entry);
    put16(out, uint16_t(n * 16 - range));
    uint32_t at = 12 + uint32_t(n) * 16;
    std::string data;
    for (const auto& [tag, t] : tables) {
        out += tag;
        put32(out, checksum(t));
        put32(out, at + uint32_t(data.size()));
        put32(out, uint32_t(t.size()));
        data += t;
        while (data.size() % 4) data += '\0';
    }
    return out + data;
}

}  // namespace rt::print

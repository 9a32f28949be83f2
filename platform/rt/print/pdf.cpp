#include "platform/rt/print/pdf.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/rt/memory.h"
#include "platform/rt/print/font_subset.h"
#include "platform/rt/print/fonts.h"
#include "platform/rt/print/page.h"
#include "platform/rt/print/report.h"

namespace rt::print {
namespace {

constexpr double kPt = 0.072;  // points per thousandth of an inch
// Page contents are most of a long job's work: a quick level (a few percent larger).
constexpr int kContentLevel = 3;

// A number with at most two decimals ("12.5", "3", "-0.25"), then a space: in hundredths as an
// integer, which is exact enough for points and far cheaper than formatting a double.
void num(std::string& out, double v) {
    long long h = std::llround(v * 100);
    char b[32];
    char* p = b + sizeof b;
    *--p = ' ';
    const bool negative = h < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(h) : static_cast<unsigned long long>(h);
    const unsigned cents = unsigned(u % 100);
    u /= 100;
    if (cents) {
        if (cents % 10) *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) *--p = '-';
    out.append(p, size_t(b + sizeof b - p));
}
void hex4(std::string& out, unsigned v) {
    static const char* d = "0123456789ABCDEF";
    const char b[4] = {d[(v >> 12) & 0xf], d[(v >> 8) & 0xf], d[(v >> 4) & 0xf], d[v & 0xf]};
    out.append(b, 4);
}
void colour(std::string& out, uint32_t rgb, const char* op) {
    num(out, ((rgb >> 16) & 0xff) / 255.0);
    num(out, ((rgb >> 8) & 0xff) / 255.0);
    num(out, (rgb & 0xff) / 255.0);
    out += op;
    out += '\n';
}

// Deflates stream after stream with one compressor (setting one up costs more than a page).
class Deflater {
public:
    explicit Deflater(int level, int window_bits = 15, int mem_level = 8) {
        ok_ = deflateInit2(&z_, level, Z_DEFLATED, window_bits, mem_level, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // "" when it cannot (the data then goes in as it is).
    std::string operator()(const std::string& in) {
        if (!ok_ || deflateReset(&z_) != Z_OK) return {};
        std::string out(deflateBound(&z_, uLong(in.size())), '\0');
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = uInt(in.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = uInt(out.size());
        if (::deflate(&z_, Z_FINISH) != Z_STREAM_END) return {};
        out.resize(out.size() - z_.avail_out);
        return out;
    }

private:
    z_stream z_{};
    bool ok_ = false;
};

std::string deflate(const std::string& in, int level) { return Deflater(level)(in); }

// ---- Pages made ready for the file ----
// A page's content stream is built apart from the file, on any thread: its fonts and images
// carry names of the page's own (/F0, /I0), which the writer ties to the document's objects.

struct UsedFont {
    const FontProgram* prog = nullptr;                   // nullptr: the standard Helvetica (font file missing)
    std::vector<std::pair<uint16_t, uint32_t>> glyphs;  // glyph -> the character it shows, each glyph once
};

struct ReadyPage {
    std::string error;  // the page file could not be read
    int width = 0, height = 0;
    std::string content;
    bool flate = false;
    std::vector<UsedFont> fonts;
    std::vector<std::string> images;
};

class PageMaker {
public:
    // A short job (a document to mail) is packed as small as deflate makes it; a long one quickly.
    explicit PageMaker(int level = kContentLevel)
        : deflate_(level, level == kContentLevel ? 14 : 15, level == kContentLevel ? 7 : 8) {}
    ReadyPage make(const std::string& name) {
        ReadyPage r;
        auto pg = Page::load(name, &r.error);
        if (!pg) return r;
        r.error.clear();
        r.width = pg->width, r.height = pg->height;
        std::string c = content(*pg, r);
        std::string packed = deflate_(c);
        r.flate = !packed.empty();
        r.content = r.flate ? std::move(packed) : std::move(c);
        seen_.clear();
        measured_.clear();
        return r;
    }

private:
    std::string content(const Page& pg, ReadyPage& r) {
        std::string c;
        c.reserve(pg.ops.size() * 60);
        const double H = pg.height;
        int current_font = -1;
        double current_size = -1;
        uint32_t current_fill = 0xffffffffu;
        for (auto& op : pg.ops) {
            switch (op.type) {
            case PageOp::Text: {
                const PageFont& pf = pg.fonts[size_t(op.font)];
                const Measured& m = measured(pg, op.font);
                if (current_fill != pf.rgb) colour(c, current_fill = pf.rgb, "rg");
                // Where Page::text_left and text_baseline put it, as every output does.
                int left = op.x;
                if (op.align != 'L') {
                    const int tw = int(text_width(*m.prog, pf.size, op.text) + 0.5);
                    left = op.align == 'R' ? op.x + op.w - tw : op.x + (op.w - tw) / 2;
                }
                double x = left * kPt, y = (H - (op.y + m.ascent)) * kPt;
                c += "BT ";
                num(c, x);
                num(c, y);
                c += "Td ";
                // Runs of characters the face lacks are shown with the fallback font.
                const FontProgram* run = nullptr;
                bool standard = false;
                std::vector<bool>* seen = nullptr;
                UsedFont* used = nullptr;
                for (size_t i = 0; i < op.text.size();) {
                    const uint32_t cp = next_code_point(op.text, i);
                    const FontProgram& f = m.prog->covering(cp);
                    if (&f != run) {
                        if (run) c += standard ? ") Tj " : "> Tj ";
                        run = &f;
                        standard = !f.ok;
                        const int slot = font_slot(r, standard ? nullptr : &f);
                        used = &r.fonts[size_t(slot)];
                        seen = &seen_[size_t(slot)];
                        if (current_font != slot || current_size != pf.size) {
                            c += "/F" + std::to_string(slot) + ' ';
                            num(c, pf.size);
                            c += "Tf ";
                            current_font = slot, current_size = pf.size;
                        }
                        c += standard ? '(' : '<';
                    }
                    if (standard) {  // the standard font: a Latin-1 string
                        const char ch = cp < 256 ? char(cp) : '?';
                        if (ch == '(' || ch == ')' || ch == '\\') c += '\\';
                        c += ch;
                        continue;
                    }
                    const uint16_t g = f.glyph(cp);
                    if (g >= seen->size()) seen->resize(std::max<size_t>(256, size_t(g) + 1));
                    if (!(*seen)[g]) {
                        (*seen)[g] = true;
                        used->glyphs.emplace_back(g, cp);
                    }
                    hex4(c, g);
                }
                if (run) c += standard ? ") Tj " : "> Tj ";
                c += "ET\n";
                if (pf.style & (FONT::underline | FONT::strikeout)) {
                    double width = text_width(*m.prog, pf.size, op.text) * kPt;
                    c += "q ";
                    colour(c, pf.rgb, "RG");
                    num(c, pf.size * 0.05);
                    c += "w ";
                    for (double dy : {-0.12, 0.28}) {  // under the baseline, through the middle
                        if (!(pf.style & (dy < 0 ? FONT::underline : FONT::strikeout))) continue;
                        num(c, x), num(c, y + dy * pf.size), c += "m ";
                        num(c, x + width), num(c, y + dy * pf.size), c += "l S ";
                    }
                    c += "Q\n";
                }
                break;
            }
            case PageOp::Rect:
            case PageOp::Ellipse:
            case PageOp::Line: {
                bool stroke = op.pen != PageOp::kNone, fill = op.type != PageOp::Line && op.fill != PageOp::kNone;
                if (!stroke && !fill) break;
                c += "q ";
                if (stroke) {
                    colour(c, op.pen, "RG");
                    num(c, std::max(0.1, op.pen_width * kPt));
                    c += "w ";
                }
                if (fill) colour(c, op.fill, "rg");
                double x = op.x * kPt, y = (H - op.y - op.h) * kPt, w = op.w * kPt, h = op.h * kPt;
                if (op.type == PageOp::Line) {
                    num(c, op.x * kPt), num(c, (H - op.y) * kPt), c += "m ";
                    num(c, (op.x + op.w) * kPt), num(c, (H - op.y - op.h) * kPt), c += "l ";
                } else if (op.type == PageOp::Rect) {
                    num(c, x), num(c, y), num(c, w), num(c, h), c += "re ";
                } else {
                    const double k = 0.5523, rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
                    num(c, cx + rx), num(c, cy), c += "m ";
                    auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
                        num(c, x1), num(c, y1), num(c, x2), num(c, y2), num(c, x3), num(c, y3), c += "c ";
                    };
                    curve(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
                    curve(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
                    curve(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
                    curve(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
                }
                c += stroke && fill ? "B" : fill ? "f" : "S";
                c += " Q\n";
                current_fill = 0xffffffffu;  // restored by Q, but to a value we no longer know
                break;
            }
            case PageOp::Image: {
                auto it = std::find(r.images.begin(), r.images.end(), op.text);
                const size_t slot = size_t(it - r.images.begin());
                if (it == r.images.end()) r.images.push_back(op.text);
                c += "q ";
                num(c, op.w * kPt), c += "0 0 ", num(c, op.h * kPt);
                num(c, op.x * kPt), num(c, (H - op.y - op.h) * kPt);
                c += "cm /I" + std::to_string(slot) + " Do Q\n";
                break;
            }
            }
        }
        return c;
    }

    int font_slot(ReadyPage& r, const FontProgram* prog) {
        for (size_t i = 0; i < r.fonts.size(); ++i)
            if (r.fonts[i].prog == prog) return int(i);
        r.fonts.push_back({prog, {}});
        seen_.emplace_back();
        return int(r.fonts.size()) - 1;
    }

    // The font of each of the page's own fonts, measured once a page.
    struct Measured {
        const FontProgram* prog = nullptr;
        int ascent = 0;
    };
    const Measured& measured(const Page& pg, int font) {
        if (measured_.size() != pg.fonts.size()) measured_.assign(pg.fonts.size(), {});
        Measured& m = measured_[size_t(font)];
        if (!m.prog) {
            const PageFont& pf = pg.fonts[size_t(font)];
            m.prog = &font_program(pf.face, pf.style);
            m.ascent = ascent_mils(*m.prog, pf.size);
        }
        return m;
    }

    std::vector<std::vector<bool>> seen_;  // by font slot of the page under way: glyphs listed
    std::vector<Measured> measured_;       // by font of the page under way
    // A long job's page is a few kilobytes: a smaller window and hash than the defaults serve as
    // well and cost less to clear for each page.
    Deflater deflate_;
};

// ---- The file ----

// The objects that are not streams (pages, fonts' dictionaries, the catalog) go into object
// streams, deflated a few hundred at a time, and the table of where every object is into a
// cross-reference stream: for a one-page document that is a quarter of the file.
class PdfWriter {
public:
    explicit PdfWriter(std::FILE* f) : f_(f) {}

    int reserve() {
        entries_.push_back({});
        return int(entries_.size()) - 1;
    }
    // An object that is not a stream: kept for the next object stream.
    void object(int id, const std::string& body) {
        packed_ids_.push_back(id);
        packed_at_.push_back(packed_.size());
        packed_ += body;
        packed_ += '\n';
        if (packed_ids_.size() >= kPerObjectStream) flush_objects();
    }
    // An object written in pieces with out() between the two (straight into the file).
    void begin(int id) {
        entries_[size_t(id)] = {pos_, 0};
        out(std::to_string(id) + " 0 obj\n");
    }
    void end() { out("\nendobj\n"); }
    // Room for the objects to come, so a long job's table does not grow by doubling.
    void expect(size_t objects) { entries_.reserve(entries_.size() + objects); }
    // A stream whose data is deflated already (flate) or goes in as it is.
    void packed_stream(int id, const std::string& dict, const std::string& body, bool flate) {
        entries_[size_t(id)] = {pos_, 0};
        out(std::to_string(id) + " 0 obj\n<< " + dict + (flate ? " /Filter /FlateDecode" : "") + " /Length " +
            std::to_string(body.size()) + " >>\nstream\n");
        out(body);
        out("\nendstream\nendobj\n");
    }
    void stream(int id, const std::string& dict, const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
        std::string packed = level == Z_DEFAULT_COMPRESSION ? deflate_(data) : deflate(data, level);
        const bool flate = !packed.empty();
        packed_stream(id, dict, flate ? packed : data, flate);
    }
    void out(const std::string& s) {
        if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) failed_ = true;
        pos_ += long(s.size());
    }
    void finish(int root) {
        flush_objects();
        const int self = reserve();
        const long xref = pos_;
        entries_[size_t(self)] = {xref, 0};
        // Each entry: its kind (1 in the file, 2 in an object stream), the offset or the object
        // stream's number, then the place in that stream, big-endian in as few bytes as hold them.
        long largest = xref;
        for (const Entry& e : entries_) largest = std::max(largest, e.stream ? long(e.stream) : e.offset);
        int width = 1;
        while (width < 8 && (largest >> (8 * width)) != 0) ++width;
        std::string table;
        table.reserve(entries_.size() * size_t(width + 3));
        auto put = [&](unsigned long v, int bytes) {
            for (int i = bytes - 1; i >= 0; --i) table += char((v >> (8 * i)) & 0xff);
        };
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (i == 0) put(0, 1), put(0, width), put(0xffff, 2);
            else if (e.offset < 0) put(0, 1), put(0, width), put(0, 2);
            else if (e.stream) put(2, 1), put((unsigned long)e.stream, width), put(e.offset, 2);
            else put(1, 1), put((unsigned long)e.offset, width), put(0, 2);
        }
        const std::string packed = deflate_(table);
        const bool flate = !packed.empty();
        out(std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(entries_.size()) + " /W [1 " +
            std::to_string(width) + " 2] /Root " + std::to_string(root) + " 0 R" + (flate ? " /Filter /FlateDecode" : "") +
            " /Length " + std::to_string(flate ? packed.size() : table.size()) + " >>\nstream\n");
        out(flate ? packed : table);
        out("\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    }
    bool failed() const { return failed_; }

private:
    static constexpr size_t kPerObjectStream = 200;

    // Where an object is: at an offset of the file (stream 0), or the offset-th object of the
    // object stream numbered `stream`; an offset of -1: never written (a free entry).
    struct Entry {
        long offset = -1;
        int stream = 0;
    };

    void flush_objects() {
        if (packed_ids_.empty()) return;
        const int id = reserve();
        std::string head;
        for (size_t i = 0; i < packed_ids_.size(); ++i) {
            entries_[size_t(packed_ids_[i])] = {long(i), id};
            head += std::to_string(packed_ids_[i]) + ' ' + std::to_string(packed_at_[i]) + ' ';
        }
        head.back() = '\n';
        const std::string dict = "/Type /ObjStm /N " + std::to_string(packed_ids_.size()) + " /First " + std::to_string(head.size());
        head += packed_;
        stream(id, dict, head);
        packed_ids_.clear();
        packed_at_.clear();
        packed_.clear();
    }

    std::FILE* f_;
    long pos_ = 0;
    bool failed_ = false;
    std::vector<Entry> entries_{Entry{}};
    std::vector<int> packed_ids_;
    std::vector<size_t> packed_at_;
    std::string packed_;
    Deflater deflate_{Z_BEST_COMPRESSION};
};

std::string base_font_name(const FontProgram& p) {
    std::string stem = std::filesystem::path(p.file).stem().string();
    std::string name;
    for (char c : stem)
        if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c)) name += c;
    return name.empty() ? "Font" : name;
}

// The ToUnicode map of the glyphs shown: glyph id -> character.
std::string to_unicode_cmap(const std::map<uint16_t, uint32_t>& glyphs) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Glyphs that follow one another showing characters that do too (a to z, 0 to 9) are one
    // range; the rest one by one. At most 100 entries a block.
    std::vector<std::pair<uint16_t, uint32_t>> all(glyphs.begin(), glyphs.end());
    std::string ranges, chars;
    int in_ranges = 0, in_chars = 0;
    auto block = [&](std::string& out, std::string& body, int& n, const char* what) {
        out += std::to_string(n) + " begin" + what + "\n" + body + "end" + what + "\n";
        body.clear();
        n = 0;
    };
    std::string blocks;
    for (size_t i = 0; i < all.size();) {
        size_t j = i + 1;
        // A range's first and last code differ only in the last byte, and so do its first and
        // last characters (all in the basic plane).
        while (j < all.size() && all[j].first == all[j - 1].first + 1 && all[j].second == all[j - 1].second + 1 &&
               (all[j].first >> 8) == (all[i].first >> 8) && (all[j].second >> 8) == (all[i].second >> 8))
            ++j;
        if (j - i >= 2 && all[i].second <= 0xffff) {
            ranges += '<';
            hex4(ranges, all[i].first);
            ranges += "> <";
            hex4(ranges, all[j - 1].first);
            ranges += "> <";
            hex4(ranges, all[i].second);
            ranges += ">\n";
            if (++in_ranges == 100) block(blocks, ranges, in_ranges, "bfrange");
            i = j;
            continue;
        }
        chars += '<';
        hex4(chars, all[i].first);
        chars += "> <";
        uint32_t cp = all[i].second;
        if (cp > 0xffff) {
            cp -= 0x10000;
            hex4(chars, 0xd800 + (cp >> 10));
            hex4(chars, 0xdc00 + (cp & 0x3ff));
        } else hex4(chars, cp);
        chars += ">\n";
        if (++in_chars == 100) block(blocks, chars, in_chars, "bfchar");
        ++i;
    }
    if (in_ranges) block(blocks, ranges, in_ranges, "bfrange");
    if (in_chars) block(blocks, chars, in_chars, "bfchar");
    cmap += blocks;
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

struct FontUse {
    const FontProgram* prog = nullptr;  // nullptr: the standard Helvetica (font file missing)
    int type0 = 0, cid = 0, descriptor = 0, file = 0, to_unicode = 0, cid_to_gid = 0;
    std::map<uint16_t, uint32_t> glyphs;  // glyph -> the character it shows
};

class Document {
public:
    Document(PdfWriter& w, const ImageDecoder& decode, size_t pages) : w_(w), decode_(decode) {
        w_.expect(2 * pages + 64);  // a page and its content each, the fonts and images
        kids_.reserve(pages);
        catalog_ = w_.reserve();
        pages_ = w_.reserve();
    }

    void add_page(const ReadyPage& pg) {
        std::string res = "<< /ProcSet [/PDF /Text /ImageC]";
        if (!pg.fonts.empty()) {
            res += " /Font <<";
            for (size_t i = 0; i < pg.fonts.size(); ++i) {
                FontUse& fu = use(pg.fonts[i].prog);
                fu.glyphs.insert(pg.fonts[i].glyphs.begin(), pg.fonts[i].glyphs.end());
                res += " /F" + std::to_string(i) + ' ' + std::to_string(fu.type0) + " 0 R";
            }
            res += " >>";
        }
        if (!pg.images.empty()) {
            res += " /XObject <<";
            for (size_t i = 0; i < pg.images.size(); ++i)
                res += " /I" + std::to_string(i) + ' ' + std::to_string(image(pg.images[i])) + " 0 R";
            res += " >>";
        }
        res += " >>";
        int page = w_.reserve(), content = w_.reserve();
        w_.packed_stream(content, "", pg.content, pg.flate);
        std::string box;
        num(box, pg.width * kPt);
        num(box, pg.height * kPt);
        w_.object(page, "<< /Type /Page /Parent " + std::to_string(pages_) + " 0 R /MediaBox [0 0 " + box + "] /Resources " + res +
                            " /Contents " + std::to_string(content) + " 0 R >>");
        kids_.push_back(page);
    }

    void finish() {
        // Faces of one family number their glyphs alike: where no glyph id shows one character in
        // one font and another in the next, the fonts share one ToUnicode map (its header and its
        // ranges once).
        std::vector<std::pair<std::map<uint16_t, uint32_t>, int>> maps;  // the union, its object
        std::vector<int> to_unicode(fonts_.size(), 0);
        for (size_t i = 0; i < fonts_.size(); ++i) {
            const FontUse& fu = *fonts_[i];
            if (!fu.prog) continue;
            auto agrees = [&](const std::map<uint16_t, uint32_t>& m) {
                for (const auto& [g, cp] : fu.glyphs)
                    if (auto it = m.find(g); it != m.end() && it->second != cp) return false;
                return true;
            };
            auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& m) { return agrees(m.first); });
            if (it == maps.end()) it = maps.insert(maps.end(), {{}, fu.to_unicode});
            it->first.insert(fu.glyphs.begin(), fu.glyphs.end());
            to_unicode[i] = it->second;
        }
        for (const auto& [m, id] : maps) w_.stream(id, "", to_unicode_cmap(m));
        for (size_t i = 0; i < fonts_.size(); ++i) write_font(*fonts_[i], to_unicode[i]);
        // A short list of pages goes with the other objects; a long job's (megabytes) straight
        // into the file in pieces.
        if (kids_.size() <= 1000) {
            std::string kids = "<< /Type /Pages /Kids [";
            for (int k : kids_) kids += std::to_string(k) + " 0 R ";
            w_.object(pages_, kids + "] /Count " + std::to_string(kids_.size()) + " >>");
        } else {
            w_.begin(pages_);
            std::string kids = "<< /Type /Pages /Kids [";
            for (int k : kids_) {
                kids += std::to_string(k) + " 0 R ";
                if (kids.size() >= 64 * 1024) w_.out(kids), kids.clear();
            }
            w_.out(kids + "] /Count " + std::to_string(kids_.size()) + " >>");
            w_.end();
        }
        w_.object(catalog_, "<< /Type /Catalog /Pages " + std::to_string(pages_) + " 0 R >>");
        w_.finish(catalog_);
    }

private:
    FontUse& use(const FontProgram* key) {
        for (auto& fu : fonts_)
            if (fu->prog == key) return *fu;
        auto fu = std::make_unique<FontUse>();
        fu->prog = key;
        fu->type0 = w_.reserve();
        if (key)
            fu->cid = w_.reserve(), fu->descriptor = w_.reserve(), fu->file = w_.reserve(), fu->to_unicode = w_.reserve(),
            fu->cid_to_gid = w_.reserve();
        fonts_.push_back(std::move(fu));
        return *fonts_.back();
    }

    // The image's object; an image that cannot be read draws nothing (an empty form).
    int image(const std::string& path) {
        auto it = images_.find(path);
        if (it != images_.end()) return it->second;
        ImageData img;
        int id = 0;
        if (decode_ && decode_(path, img) && img.width > 0 && img.height > 0 &&
            img.rgb.size() == size_t(img.width) * size_t(img.height) * 3) {
            id = w_.reserve();
            std::string dims = " /Width " + std::to_string(img.width) + " /Height " + std::to_string(img.height) +
                               " /BitsPerComponent 8";
            std::string smask;
            if (img.alpha.size() == size_t(img.width) * size_t(img.height)) {
                int mask = w_.reserve();
                w_.stream(mask, "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + dims,
                          std::string(img.alpha.begin(), img.alpha.end()));
                smask = " /SMask " + std::to_string(mask) + " 0 R";
            }
            w_.stream(id, "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + dims + smask,
                      std::string(img.rgb.begin(), img.rgb.end()));
        } else {
            if (!nothing_) {
                nothing_ = w_.reserve();
                w_.packed_stream(nothing_, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", {}, false);
            }
            id = nothing_;
        }
        images_[path] = id;
        return id;
    }

    void write_font(const FontUse& fu, int to_unicode) {
        if (!fu.prog) {
            w_.object(fu.type0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
            return;
        }
        const FontProgram& p = *fu.prog;
        std::string name = base_font_name(p);
        // A subset is named with a tag of six capitals drawn from the glyphs it holds.
        uint32_t h = 2166136261u;
        for (auto& [g, cp] : fu.glyphs) h = (h ^ g) * 16777619u;
        std::string tag;
        for (int i = 0; i < 6; ++i, h /= 26) tag += char('A' + h % 26);
        auto scaled = [&](double v) { return std::to_string(int(std::lround(v * 1000.0 / p.units))); };
        // Only the glyphs the document shows: a one-page document stays small. The pages show
        // the full font's glyph ids; the map says where each went in the subset.
        const FontSubset sub = subset_font(p.data, fu.glyphs);
        if (sub.subset) name = tag + "+" + name;
        w_.stream(fu.file, "/Length1 " + std::to_string(sub.data.size()), sub.data);
        std::string cid_to_gid = "/Identity";
        const bool same_ids = std::all_of(sub.gid.begin(), sub.gid.end(), [](const auto& m) { return m.first == m.second; });
        if (sub.subset && !same_ids) {
            std::string map(sub.gid.empty() ? 2 : (size_t(sub.gid.rbegin()->first) + 1) * 2, '\0');
            for (auto& [from, to] : sub.gid) map[size_t(from) * 2] = char(to >> 8), map[size_t(from) * 2 + 1] = char(to & 0xff);
            w_.stream(fu.cid_to_gid, "", map);
            cid_to_gid = std::to_string(fu.cid_to_gid) + " 0 R";
        }
        bool italic = name.find("Italic") != std::string::npos;
        w_.object(fu.descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + (italic ? "96" : "32") +
                                     " /FontBBox [" + scaled(p.bbox[0]) + ' ' + scaled(p.bbox[1]) + ' ' + scaled(p.bbox[2]) +
                                     ' ' + scaled(p.bbox[3]) + "] /ItalicAngle " + (italic ? "-12" : "0") + " /Ascent " +
                                     std::to_string(int(p.ascent * 1000)) + " /Descent -" + std::to_string(int(p.descent * 1000)) +
                                     " /CapHeight " + std::to_string(int(p.ascent * 1000)) + " /StemV 80 /FontFile2 " +
                                     std::to_string(fu.file) + " 0 R >>");
        // Runs of glyph ids that follow one another share one entry: "first [w w w]".
        std::string widths;
        int next = -2;
        for (auto& [g, cp] : fu.glyphs) {
            if (int(g) != next) widths += (next < 0 ? "" : "] ") + std::to_string(g) + " [";
            else widths += ' ';
            widths += scaled(p.glyph_advance(g));
            next = int(g) + 1;
        }
        if (next >= 0) widths += ']';
        w_.object(fu.cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                              std::to_string(fu.descriptor) + " 0 R /CIDToGIDMap " + cid_to_gid + " /DW 0 /W [" + widths + "] >>");
        w_.object(fu.type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                                std::to_string(fu.cid) + " 0 R] /ToUnicode " + std::to_string(to_unicode) + " 0 R >>");
    }

    PdfWriter& w_;
    const ImageDecoder& decode_;
    int catalog_, pages_;
    int nothing_ = 0;
    std::vector<int> kids_;
    std::vector<std::unique_ptr<FontUse>> fonts_;
    std::map<std::string, int> images_;
};

// Pages made ready by several threads and handed to the writer in page order. At most a few
// pages a thread wait for the writer, so memory does not grow with the length of the job.
class PagePipeline {
public:
    PagePipeline(const PageList& pages, unsigned threads) : pages_(pages), window_(size_t(threads) * 4) {
        slots_.resize(window_);
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~PagePipeline() {
        {
            std::lock_guard lk(mu_);
            stop_ = true;
        }
        room_.notify_all();
        for (auto& t : workers_) t.join();
    }
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    // The next page in order (call once for each page).
    ReadyPage next() {
        std::unique_lock lk(mu_);
        std::optional<ReadyPage>& slot = slots_[taken_ % window_];
        ready_.wait(lk, [&] { return slot.has_value(); });
        ReadyPage p = std::move(*slot);
        slot.reset();
        ++taken_;
        const bool waiting = idle_ > 0;
        lk.unlock();
        // One slot came free: one thread can go on. (Waking them all on every page cost more
        // than the pages on a busy machine.)
        if (waiting) room_.notify_one();
        return p;
    }

private:
    void work() {
        PageMaker maker;
        for (;;) {
            size_t i;
            {
                std::unique_lock lk(mu_);
                ++idle_;
                room_.wait(lk, [&] { return stop_ || next_ >= pages_.size() || next_ < taken_ + window_; });
                --idle_;
                if (stop_ || next_ >= pages_.size()) return;
                i = next_++;
            }
            ReadyPage p = maker.make(pages_[i]);
            bool awaited;
            {
                std::lock_guard lk(mu_);
                slots_[i % window_] = std::move(p);
                awaited = i == taken_;  // the writer waits for no other page
            }
            if (awaited) ready_.notify_one();
        }
    }

    const PageList& pages_;
    const size_t window_;
    std::mutex mu_;
    std::condition_variable ready_, room_;
    std::vector<std::optional<ReadyPage>> slots_;
    size_t next_ = 0, taken_ = 0;
    int idle_ = 0;  // threads waiting for a free slot
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

unsigned pipeline_threads(size_t pages) {
    if (pages < 8) return 0;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<unsigned>({cores, 8u, unsigned(pages / 4)});
}

std::atomic<long> g_temp_counter{0};

}  // namespace

PrintResult write_pdf_file(const PageList& pages, const std::string& path, const ImageDecoder& decode) {
    namespace fs = std::filesystem;
    if (pages.empty()) return {false, "There are no pages to write.", {}};
    std::error_code ec;
    fs::path target = fs::absolute(path, ec);
    if (ec || target.filename().empty()) return {false, "The file name " + path + " is not valid.", {}};
    fs::create_directories(target.parent_path(), ec);
    if (!fs::is_directory(target.parent_path())) return {false, "The folder " + target.parent_path().string() + " cannot be made.", {}};
    // Written beside the target and renamed over it at the end: a page that cannot be read
    // fails the job with nothing written.
    fs::path tmp = target.parent_path() /
                   ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++g_temp_counter));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return {false, "The file " + target.string() + " cannot be written: " + std::strerror(errno), {}};
    }
    auto fail = [&](std::string why) {
        if (f) std::fclose(f);
        fs::remove(tmp, ec);
        return PrintResult{false, std::move(why), {}};
    };
    // Making a long job's pages left the heap full of holes between what stays (the names of the
    // pages, the run's own state): given back before the writer's threads take their share.
    rt::release_free_memory();
    PdfWriter w(f);
    w.out("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n");
    Document doc(w, decode, pages.size());
    const unsigned threads = pipeline_threads(pages.size());
    std::optional<PagePipeline> pipeline;
    if (threads) pipeline.emplace(pages, threads);
    PageMaker maker(threads ? kContentLevel : Z_BEST_COMPRESSION);
    for (size_t i = 0; i < pages.size() && !w.failed(); ++i) {
        ReadyPage pg = pipeline ? pipeline->next() : maker.make(pages[i]);
        if (!pg.error.empty()) {
            pipeline.reset();
            return fail(pg.error);
        }
        doc.add_page(pg);
    }
    pipeline.reset();
    doc.finish();
    bool bad = w.failed() || std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0;
    int close_result = std::fclose(f);
    f = nullptr;
    if (bad || close_result != 0) return fail("The file " + target.string() + " could not be written completely.");
    fs::rename(tmp, target, ec);
    if (ec) return fail("The file " + target.string() + " cannot be replaced: " + ec.message());
    return {true, {}, target.string()};
}

}  // namespace rt::print

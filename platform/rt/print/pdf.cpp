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
    // A page's content is a few kilobytes: a smaller window and hash than the defaults serve as
    // well and cost less to clear for each page.
    Deflater deflate_{kContentLevel, 14, 7};
};

// ---- The file ----

class PdfWriter {
public:
    explicit PdfWriter(std::FILE* f) : f_(f) {}

    int reserve() {
        offsets_.push_back(0);
        return int(offsets_.size()) - 1;
    }
    void object(int id, const std::string& body) {
        begin(id);
        out(body);
        end();
    }
    // An object written in pieces with out() between the two.
    void begin(int id) {
        offsets_[size_t(id)] = pos_;
        out(std::to_string(id) + " 0 obj\n");
    }
    void end() { out("\nendobj\n"); }
    // Room for the objects to come, so a long job's table does not grow by doubling.
    void expect(size_t objects) { offsets_.reserve(offsets_.size() + objects); }
    // A stream whose data is deflated already (flate) or goes in as it is.
    void packed_stream(int id, const std::string& dict, const std::string& body, bool flate) {
        offsets_[size_t(id)] = pos_;
        out(std::to_string(id) + " 0 obj\n<< " + dict + (flate ? " /Filter /FlateDecode" : "") + " /Length " +
            std::to_string(body.size()) + " >>\nstream\n");
        out(body);
        out("\nendstream\nendobj\n");
    }
    void stream(int id, const std::string& dict, const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
        std::string packed = deflate(data, level);
        const bool flate = !packed.empty();
        packed_stream(id, dict, flate ? packed : data, flate);
    }
    void out(const std::string& s) {
        if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) failed_ = true;
        pos_ += long(s.size());
    }
    void finish(int root) {
        long xref = pos_;
        std::string x = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
        char line[32];
        // Out in pieces: a long job's table is megabytes, on top of everything else at its end.
        for (size_t i = 1; i < offsets_.size(); ++i) {
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets_[i]);
            x += line;
            if (x.size() >= 64 * 1024) out(x), x.clear();
        }
        x += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + std::to_string(root) +
             " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        out(x);
    }
    bool failed() const { return failed_; }

private:
    std::FILE* f_;
    long pos_ = 0;
    bool failed_ = false;
    std::vector<long> offsets_{0};
};

std::string base_font_name(const FontProgram& p) {
    std::string stem = std::filesystem::path(p.file).stem().string();
    std::string name;
    for (char c : stem)
        if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c)) name += c;
    return name.empty() ? "Font" : name;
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
        for (auto& fu : fonts_) write_font(*fu);
        // Out in pieces, as the cross-reference table: a long job's list of pages is megabytes.
        w_.begin(pages_);
        std::string kids = "<< /Type /Pages /Kids [";
        for (int k : kids_) {
            kids += std::to_string(k) + " 0 R ";
            if (kids.size() >= 64 * 1024) w_.out(kids), kids.clear();
        }
        w_.out(kids + "] /Count " + std::to_string(kids_.size()) + " >>");
        w_.end();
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

    void write_font(const FontUse& fu) {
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
        if (sub.subset) {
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
        std::string widths;
        for (auto& [g, cp] : fu.glyphs) widths += std::to_string(g) + " [" + scaled(p.glyph_advance(g)) + "] ";
        w_.object(fu.cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                              std::to_string(fu.descriptor) + " 0 R /CIDToGIDMap " + cid_to_gid + " /DW 0 /W [" + widths + "] >>");
        std::string cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<uint16_t, uint32_t>> all(fu.glyphs.begin(), fu.glyphs.end());
        for (size_t i = 0; i < all.size(); i += 100) {
            size_t n = std::min<size_t>(100, all.size() - i);
            cmap += std::to_string(n) + " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) {
                cmap += '<';
                hex4(cmap, all[k].first);
                cmap += "> <";
                uint32_t cp = all[k].second;
                if (cp > 0xffff) {
                    cp -= 0x10000;
                    hex4(cmap, 0xd800 + (cp >> 10));
                    hex4(cmap, 0xdc00 + (cp & 0x3ff));
                } else hex4(cmap, cp);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        w_.stream(fu.to_unicode, "", cmap);
        w_.object(fu.type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                                std::to_string(fu.cid) + " 0 R] /ToUnicode " + std::to_string(fu.to_unicode) + " 0 R >>");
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
    w.out("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    Document doc(w, decode, pages.size());
    const unsigned threads = pipeline_threads(pages.size());
    std::optional<PagePipeline> pipeline;
    if (threads) pipeline.emplace(pages, threads);
    PageMaker maker;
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

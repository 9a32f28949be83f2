// Strings set in bar-code typefaces become real bar codes, drawn as filled rectangles.
#include "platform/rt/print/barcode.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cfloat>

namespace rt::print {
namespace {

struct Symbol {
    zint_symbol* s = ZBarcode_Create();
    ~Symbol() {
        if (s) ZBarcode_Delete(s);
    }
};

std::string code39_data(const std::string& text) {
    std::string d = text;
    // The font's start and stop characters: zint adds its own.
    while (!d.empty() && d.front() == '*') d.erase(d.begin());
    while (!d.empty() && (d.back() == '*' || d.back() == ' ')) d.pop_back();
    for (auto& c : d) c = char(std::toupper(static_cast<unsigned char>(c)));
    return d;
}

std::string postnet_data(const std::string& text) {
    std::string d;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    // A stored value carries its check digit; zint computes its own.
    if (d.size() == 6 || d.size() == 10 || d.size() == 12) d.pop_back();
    if (d.size() != 5 && d.size() != 9 && d.size() != 11) return {};
    return d;
}

}  // namespace

bool barcode_ops(Page& page, BarcodeFace face, const std::string& text, int x, int y, int w, int h,
                 double size, uint32_t rgb) {
    std::string data = face == BarcodeFace::Code39 ? code39_data(text) : postnet_data(text);
    if (data.empty()) return false;
    Symbol sym;
    if (!sym.s) return false;
    sym.s->symbology = face == BarcodeFace::Code39 ? BARCODE_CODE39 : BARCODE_POSTNET;
    sym.s->show_hrt = 0;
    sym.s->whitespace_width = 0;
    sym.s->border_width = 0;
    if (ZBarcode_Encode(sym.s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size())) >= ZINT_ERROR)
        return false;
    if (ZBarcode_Buffer_Vector(sym.s, 0) >= ZINT_ERROR || !sym.s->vector) return false;

    float minx = FLT_MAX, miny = FLT_MAX, maxx = -FLT_MAX, maxy = -FLT_MAX;
    for (auto* r = sym.s->vector->rectangles; r; r = r->next) {
        minx = std::min(minx, r->x), miny = std::min(miny, r->y);
        maxx = std::max(maxx, r->x + r->width), maxy = std::max(maxy, r->y + r->height);
    }
    if (maxx <= minx || maxy <= miny) return false;

    // Sizes as the bar-code fonts print them: Code 39 bars as high as the font's em with a
    // module of 4.5% of it; POSTNET at its fixed 1/8 inch height and 22 bars per inch.
    double em = size * 1000.0 / 72.0;
    double natural_w, bar_h;
    if (face == BarcodeFace::Code39) {
        natural_w = sym.s->width * em * 0.045;
        bar_h = em;
    } else {
        natural_w = sym.s->width * 1000.0 / 44.0;
        bar_h = 125;
    }
    if (h > 0) bar_h = std::min<double>(bar_h, h);
    double total_w = w > 0 ? std::min<double>(natural_w, w) : natural_w;
    double sx = total_w / (maxx - minx), sy = bar_h / (maxy - miny);
    for (auto* r = sym.s->vector->rectangles; r; r = r->next) {
        PageOp op;
        op.type = PageOp::Rect;
        op.x = x + int((r->x - minx) * sx + 0.5);
        op.y = y + int((r->y - miny) * sy + 0.5);
        op.w = std::max(1, int(r->width * sx + 0.5));
        op.h = std::max(1, int(r->height * sy + 0.5));
        op.pen = PageOp::kNone;
        op.fill = rgb;
        page.ops.push_back(op);
    }
    return true;
}

}  // namespace rt::print

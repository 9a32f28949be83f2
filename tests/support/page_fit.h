#pragma once
// Where the texts of a printed page land, each measured in its own font: the faults of a text
// past the page's margins, closer than a word's space to the text beside it on its line, or,
// on a sheet of labels, reaching out of the label it starts in or run through by a bar code.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/page.h"
#include "platform/rt/strings.h"

namespace page_fit {

struct Span {
    int left, right, top, bottom;
    std::string text;
};

// The printed extent of each text of the page.
inline std::vector<Span> spans(const rt::print::Page& page) {
    std::vector<Span> out;
    for (const auto& op : page.ops) {
        const std::string text = rt::trim(op.text);
        if (op.type != rt::print::PageOp::Text || text.empty()) continue;
        const auto& f = page.fonts[size_t(op.font)];
        auto width = [&](const std::string& t) { return int(rt::print::text_width(f.face, f.style, f.size, t) + 0.5); };
        const int at = page.text_left(op), lead = width(op.text.substr(0, op.text.find(text)));
        out.push_back({at + lead, at + lead + width(text), op.y, op.y + op.h, text});
    }
    return out;
}

// Whether two texts stand on one line: their boxes share more than half the lower one's height
// (lines stacked closer than their boxes are high overlap a little, not that much).
inline bool same_line(const Span& a, const Span& b) {
    return 2 * (std::min(a.bottom, b.bottom) - std::max(a.top, b.top)) > std::min(a.bottom - a.top, b.bottom - b.top);
}

// Texts off the page's margins (`margin` from each side) or touching their neighbours.
inline std::vector<std::string> crowded(const rt::print::Page& page, int margin = 500) {
    constexpr int kApart = 60;
    const std::vector<Span> all = spans(page);
    std::vector<std::string> faults;
    for (const Span& a : all) {
        if (a.left < margin - 20 || a.right > page.width - margin + 20) faults.push_back("off the page: " + a.text);
        for (const Span& b : all)
            if (&a != &b && same_line(a, b) && a.left <= b.left && b.left - a.right < kApart)
                faults.push_back("too close: " + a.text + " | " + b.text);
    }
    return faults;
}

// Labels `width` wide side by side from `left`: texts that reach past the right edge of the
// label they start in.
inline std::vector<std::string> outside_labels(const rt::print::Page& page, int left, int width) {
    std::vector<std::string> faults;
    for (const Span& s : spans(page)) {
        const int column = (s.left - left) / width;
        if (s.right > left + (column + 1) * width) faults.push_back("out of its label: " + s.text);
    }
    return faults;
}

// Texts a filled shape (the bars of a bar code) runs through: each text's ink from its capital
// height to its descent, against every filled rectangle of the page.
inline std::vector<std::string> struck_by_bars(const rt::print::Page& page) {
    std::vector<std::string> faults;
    for (const auto& op : page.ops) {
        const std::string text = rt::trim(op.text);
        if (op.type != rt::print::PageOp::Text || text.empty()) continue;
        const auto& f = page.fonts[size_t(op.font)];
        const int em = int(f.size * 1000 / 72), baseline = page.text_baseline(op);
        const int top = baseline - em * 7 / 10, bottom = baseline + em / 5;
        const int left = page.text_left(op), right = left + int(rt::print::text_width(f.face, f.style, f.size, op.text) + 0.5);
        for (const auto& bar : page.ops)
            if (bar.type == rt::print::PageOp::Rect && bar.fill != rt::print::PageOp::kNone && bar.x < right &&
                bar.x + bar.w > left && bar.y < bottom && bar.y + bar.h > top) {
                faults.push_back("struck by a bar: " + text);
                break;
            }
    }
    return faults;
}

}  // namespace page_fit

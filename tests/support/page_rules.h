#pragma once
// Where a page's texts run into its ruled columns: a vertical rule that passes through the ink of
// a text as printed (its measured width, placed by its alignment in its box), unless a white box
// drawn after the rule hides the crossing. One line per crossing, empty when the page is clean.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/page.h"

namespace golden {

inline std::vector<std::string> texts_across_rules(const rt::print::Page& p, int slack = 5) {
    using rt::print::PageOp;
    std::vector<std::string> out;
    for (const PageOp& t : p.ops) {
        if (t.type != PageOp::Text) continue;
        const size_t first = t.text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const size_t last = t.text.find_last_not_of(' ');
        const rt::print::PageFont& f = p.fonts[size_t(t.font)];
        const auto width = [&](size_t n) { return int(rt::print::text_width(f.face, f.style, f.size, t.text.substr(0, n)) + 0.5); };
        const int left = p.text_left(t) + width(first), right = p.text_left(t) + width(last + 1);
        const int top = t.y, bottom = std::min(t.y + t.h, p.text_baseline(t));  // the ink above the baseline
        for (size_t j = 0; j < p.ops.size(); ++j) {
            const PageOp& rule = p.ops[j];
            if (rule.type != PageOp::Line || rule.w != 0 || rule.h == 0) continue;
            const int x = rule.x, y0 = std::min(rule.y, rule.y + rule.h), y1 = std::max(rule.y, rule.y + rule.h);
            if (x <= left + slack || x >= right - slack || y1 <= top || y0 >= bottom) continue;
            const int mid = (top + bottom) / 2;
            const bool hidden = std::any_of(p.ops.begin() + long(j) + 1, p.ops.end(), [&](const PageOp& b) {
                return b.type == PageOp::Rect && b.fill == 0xFFFFFF && x > b.x && x < b.x + b.w && mid > b.y && mid < b.y + b.h;
            });
            if (!hidden)
                out.push_back("\"" + t.text.substr(first, last - first + 1) + "\" at y " + std::to_string(t.y) +
                              " crosses the rule at x " + std::to_string(x));
        }
    }
    return out;
}

// The report setup's column headings in capitals, the widest a clerk is likely to set.
template <class SetRep>
void capital_headings(SetRep& s) {
    s.ITNOSTRING = "IT#";
    s.STOCKNOSTRING = "STOCK #";
    s.QUANTITYSTRING = "QUANTITY";
    s.UNITSTRING = "UNIT";
    s.DESCRIPTIONSTRING = "DESCRIPTION";
    s.PRICESTRING = "PRICE";
    s.AMOUNTSTRING = "AMOUNT";
    s.PARTNOSTRING = "PART #";
}

}  // namespace golden

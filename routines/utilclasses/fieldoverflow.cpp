/*
 * Keeps a printed control's text from running into the control to its right. ADDPAIR stores the
 * original geometry of two controls under a primary one, and RESIZE measures the left text and
 * makes the other control give way. INIT must come first, as it creates the queue without which
 * the pair methods do nothing.
 */
#include "routines/utilclasses/fieldoverflow.h"

#include <algorithm>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/report.h"

using rt::print::Just;

void RPTFLDOVRCLASS::INIT(rt::print::Report& report) {
    REPORT = &report;
    RPTFLDPAIRQ = std::make_unique<std::vector<RPTFLDPAIR>>();
}

// Justification codes: 1 right, 2 left, 4 centred (left is the controls' own default).
void RPTFLDOVRCLASS::SAVEJUSTIFICATION(const rt::print::Control& control, int32_t& code) {
    switch (control.just()) {
    case Just::Right: code = 1; break;
    case Just::Center: code = 4; break;
    case Just::Left: code = 2; break;
    default: code = 0; break;
    }
}

void RPTFLDOVRCLASS::SETJUSTIFICATION(rt::print::Control& control, int32_t code) {
    switch (code) {
    case 0:
    case 2: control.left(); break;
    case 1: control.right(); break;
    case 4: control.center(); break;
    default: break;
    }
}

void RPTFLDOVRCLASS::ADDPAIR(rt::print::Control& first, rt::print::Control& second, rt::print::Control* primary) {
    if (!RPTFLDPAIRQ) return;
    // The first control is the key unless primary points to the second, so null also selects the
    // first.
    rt::print::Control* key = primary == &second ? &second : &first;
    auto it = std::find_if(RPTFLDPAIRQ->begin(), RPTFLDPAIRQ->end(), [&](const auto& p) { return p.PRIMARYFEQ == key; });
    // Adding a pair under a known key overwrites its stored geometry instead of adding a second
    // record.
    if (it == RPTFLDPAIRQ->end()) {
        RPTFLDPAIR p;
        p.PRIMARYFEQ = key;
        it = RPTFLDPAIRQ->insert(RPTFLDPAIRQ->end(), p);
    }
    rt::print::Control* l = &first;
    rt::print::Control* r = &second;
    // Sorted by position, so the caller may pass the two controls in either order.
    if (l->x() > r->x()) std::swap(l, r);
    it->LFEQ = l;
    it->LXPOS = l->x(), it->LYPOS = l->y(), it->LHEIGHT = l->height(), it->LWIDTH = l->width();
    SAVEJUSTIFICATION(*l, it->LJUSTIFICATION);
    it->RFEQ = r;
    it->RXPOS = r->x(), it->RYPOS = r->y(), it->RHEIGHT = r->height(), it->RWIDTH = r->width();
    SAVEJUSTIFICATION(*r, it->RJUSTIFICATION);
}

void RPTFLDOVRCLASS::RESIZE() {
    if (!RPTFLDPAIRQ) return;
    for (const auto& p : *RPTFLDPAIRQ) RESIZE(*p.PRIMARYFEQ);
}

void RPTFLDOVRCLASS::RESIZE(rt::print::Control& primary) {
    if (!RPTFLDPAIRQ) return;
    auto it = std::find_if(RPTFLDPAIRQ->begin(), RPTFLDPAIRQ->end(),
                           [&](const auto& p) { return p.PRIMARYFEQ == &primary; });
    if (it == RPTFLDPAIRQ->end()) return;
    const RPTFLDPAIR& p = *it;
    rt::print::Control* other = p.PRIMARYFEQ == p.RFEQ ? p.LFEQ : p.RFEQ;
    // The width the left control's current text needs.
    const auto& f = p.LFEQ->font();
    const int w = int(rt::print::text_width(f.face, f.style, f.size, p.LFEQ->display_text(1)) + 0.5);
    // Back to the stored positions and widths first; otherwise the shifts of earlier calls would
    // add up from one record to the next.
    p.LFEQ->set_position(p.LXPOS, p.LFEQ->y(), p.LWIDTH, p.LFEQ->height());
    p.RFEQ->set_position(p.RXPOS, p.RFEQ->y(), p.RWIDTH, p.RFEQ->height());
    const int e = p.LXPOS + w + kGap;
    if (e <= p.RXPOS) return;
    // With the left control at 100, a text width of 300 and the right one at 350, the overlap is
    // 50 plus kGap. A right control that gives way moves by that much and loses the same width, so
    // its right edge stays put; a left one is just narrowed.
    const int d = e - p.RXPOS;
    if (other == p.RFEQ) p.RFEQ->set_position(p.RXPOS + d, p.RFEQ->y(), p.RWIDTH - d, p.RFEQ->height());
    else p.LFEQ->set_position(p.LXPOS, p.LFEQ->y(), p.LWIDTH - d, p.LFEQ->height());
}

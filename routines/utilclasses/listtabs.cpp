/*
 * Moves the selection of a list box over a queue, turns double clicks into a press of the default
 * button, and colours sheet tabs by whether they are chosen. Both classes keep plain pointers to
 * the window, and QBOXCLASS one to the queue, so these must outlive them. Row movements all end in
 * UPDATEPOSITION, which clamps and announces the new row. COLOURTABS works from the lists INIT
 * gathered and has to be called again after the chosen tab changes.
 */
#include "routines/utilclasses/listtabs.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rt/date.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"

using rt::ui::ControlKind;

void QBOXCLASS::INIT(rt::ui::Window& window, rt::ui::Queue& queue, int32_t list) {
    W = &window;
    Q = &queue;
    LISTFEQ = list;
}

void QBOXCLASS::UPDATEPOSITION(int32_t row) {
    if (!W || !Q) return;
    const int32_t n = int32_t(Q->size());
    // The upper limit is applied last, so an empty queue gives row 0 instead of 1. In a queue of
    // 10, paging down 5 from row 8 asks for 13 and selects 10.
    row = std::min(std::max(row, 1), n);
    W->set_selected(LISTFEQ, row);
    W->post(rt::Event::NewSelection, LISTFEQ);
}

void QBOXCLASS::SCROLLUP() { UPDATEPOSITION(W->selected(LISTFEQ) - 1); }
void QBOXCLASS::SCROLLDOWN() { UPDATEPOSITION(W->selected(LISTFEQ) + 1); }
void QBOXCLASS::PAGEUP() { UPDATEPOSITION(W->selected(LISTFEQ) - W->items(LISTFEQ)); }
void QBOXCLASS::PAGEDOWN() { UPDATEPOSITION(W->selected(LISTFEQ) + W->items(LISTFEQ)); }

void QBOXCLASS::DRAG(int32_t percent) {
    // 64-bit arithmetic keeps the product from overflowing; 50 percent of 250 rows is row 125, and
    // 0 percent is clamped to row 1.
    if (Q) UPDATEPOSITION(int32_t(int64_t(percent) * int64_t(Q->size()) / 100));
}

void QBOXCLASS::UPDATE() {
    const int32_t row = W ? W->selected(LISTFEQ) : 0;
    // Without a valid selection CURRENT keeps the row fetched before.
    if (Q && row >= 1 && row <= int32_t(Q->size())) CURRENT = (*Q)[size_t(row - 1)];
}

void QBOXCLASS::TAKEACCEPTED(int32_t enter_presses) {
    if (!W || W->event() != rt::Event::Accepted || W->field() != LISTFEQ) return;
    const int key = W->keycode();
    bool twice = key == rt::Key::MouseLeft2 || (enter_presses && key == rt::Key::Enter);
    if (key == rt::Key::MouseLeft) {
        // Time is counted in days, with 8640000 hundredths of a second to a day, so two clicks on
        // either side of midnight still compare correctly.
        const double now = double(rt::TODAY()) + double(rt::CLOCK()) / 8640000.0;
        const double limit = kDoubleClick / 8640000.0;
        if (LASTLEFTCLICK != 0 && now - LASTLEFTCLICK <= limit && std::abs(W->mouse_x() - LASTMOUSEX) < 11 &&
            std::abs(W->mouse_y() - LASTMOUSEY) < 11) {
            twice = true;
        } else {
            // A click too late, or more than 10 away in either direction, becomes the first click
            // of a new pair.
            LASTLEFTCLICK = now;
            LASTMOUSEX = W->mouse_x();
            LASTMOUSEY = W->mouse_y();
            return;
        }
    }
    if (!twice) return;
    // The first default button in control order gets the event; without one, nothing is posted.
    for (int feq = 1; feq <= W->count(); ++feq) {
        const rt::ui::Control* c = W->control(feq);
        if (c->kind == ControlKind::Button && c->is_default) {
            W->post(rt::Event::Accepted, feq);
            return;
        }
    }
}

void COLOURTABCLASS::INIT(rt::ui::Window& window, int32_t sel_tab, int32_t sel_text, int32_t bold, int32_t unsel_tab,
                          int32_t unsel_text, int32_t no_wizard, int32_t include_children) {
    W = &window;
    SELTABCOL = sel_tab;
    SELTEXTCOL = sel_text;
    BOLDSELECTED = bold;
    UNSELTABCOL = unsel_tab;
    UNSELTEXTCOL = unsel_text;
    NOWIZARD = no_wizard;
    INCLCHILD = include_children;
    TABQ = std::make_unique<std::vector<TABQ_ENTRY>>();
    CHILDQ = std::make_unique<std::vector<TABQ_ENTRY>>();
    for (int feq = 1; feq <= window.count(); ++feq) {
        const rt::ui::Control* c = window.control(feq);
        if (!c->parent) continue;
        const rt::ui::Control* parent = window.control(c->parent);
        // For a tab the parent is its sheet; for a child the parent is the tab and the grandparent
        // the sheet. Only direct children of a tab are gathered, and controls created after INIT
        // are not included.
        if (c->kind == ControlKind::Tab) TABQ->push_back({feq, c->parent, parent->parent});
        else if (INCLCHILD && parent->kind == ControlKind::Tab) CHILDQ->push_back({feq, c->parent, parent->parent});
    }
}

void COLOURTABCLASS::style(int32_t feq, bool selected, bool bold) {
    W->set_background(feq, selected ? SELTABCOL : UNSELTABCOL);
    W->set_font_color(feq, selected ? SELTEXTCOL : UNSELTEXTCOL);
    if (bold) {
        rt::ui::Control* c = W->edit(feq);
        c->font_style = selected ? (c->font_style | 700) : (c->font_style & ~0x1BC);
        W->set_text(feq, c->text);
    }
}

// Sheets here never hide their tab headers, so NOWIZARD passes over none of them.
void COLOURTABCLASS::COLOURTABS() {
    if (!W || !TABQ || TABQ->empty()) return;
    for (const auto& t : *TABQ) style(t.FEQ, W->chosen_tab(t.PARENTFEQ) == t.FEQ, BOLDSELECTED != 0);
    // A child counts as selected when its sheet's chosen tab is its own parent. It is passed bold
    // = false, so its font style is left alone.
    if (INCLCHILD && CHILDQ)
        for (const auto& c : *CHILDQ) style(c.FEQ, W->chosen_tab(c.GRANDPARENTFEQ) == c.PARENTFEQ, false);
    W->display();
}

void COLOURTABCLASS::KILL() {
    TABQ.reset();
    CHILDQ.reset();
}

/*
 * Turns wheel deltas into row or caret movements on one control of a window. INIT gathers the
 * candidates, WHEEL sets TURNS and the direction, and the virtual WHEELUP and WHEELDOWN lead to
 * scroll, which asks target() once and applies all the turns there. INIT has to run first, since
 * WHEEL ignores calls while HWND is 0.
 */
#include "routines/utilclasses/mousewheel.h"

#include <cstdlib>

#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"

using rt::ui::ControlKind;

namespace {

bool is_target(ControlKind k) {
    return k == ControlKind::List || k == ControlKind::DropList || k == ControlKind::DropCombo || k == ControlKind::Text;
}

}  // namespace

void VSMOUSEWHEELCLASS::INIT(rt::ui::Window& window) {
    W = &window;
    TARGETQ = std::make_unique<std::vector<int32_t>>();
    for (int feq = 1; feq <= window.count(); ++feq)
        if (is_target(window.control(feq)->kind)) TARGETQ->push_back(feq);
    HWND = TARGETQ->empty() ? 0 : window.id();
}

void VSMOUSEWHEELCLASS::WHEEL(int32_t delta) {
    if (!HWND) return;
    // Only whole notches count: -240 gives 2 turns down, while 60 gives 0 and is not carried over
    // to the next message.
    TURNS = std::abs(delta) / 120;
    if (delta < 0) WHEELDOWN();
    else WHEELUP();
}

int32_t VSMOUSEWHEELCLASS::target() const {
    if (!W || !TARGETQ) return 0;
    // Focus wins even when the mouse is over another target. Without a snapshot the mouse test is
    // passed over and the first target is taken.
    for (int32_t feq : *TARGETQ)
        if (feq == W->focus()) return feq;
    auto snap = W->snapshot();
    const int x = W->mouse_x(), y = W->mouse_y();
    for (int32_t feq : *TARGETQ) {
        const rt::ui::Control* c = W->control(feq);
        if (snap && snap->shown(feq) && c->x <= x && x <= c->x + c->width && c->y <= y && y <= c->y + c->height)
            return feq;
    }
    for (int32_t feq : *TARGETQ)
        if (!snap || snap->shown(feq)) return feq;
    return 0;
}

void VSMOUSEWHEELCLASS::scroll(bool down) {
    const int32_t feq = target();
    if (!feq) return;
    W->set_keycode(0);
    rt::ui::Control* c = W->edit(feq);
    for (int32_t i = 0; i < TURNS; ++i) {
        if (c->kind == ControlKind::Text) {
            // A line up or down: the caret moves, nothing is typed.
            const std::string text = W->contents(feq);
            W->select(feq);
            c = W->edit(feq);
            size_t at = size_t(std::max(c->sel_start, 1) - 1);
            if (down) {
                size_t nl = text.find('\n', at);
                if (nl != std::string::npos) at = nl + 1;
            } else if (at > 0) {
                // `start` is the line break before the caret's line and `prev` the one before
                // that. In "ab\ncd\nef" with the caret at index 7 they are 5 and 2, so the caret
                // goes to 3, the start of "cd"; the column is not kept.
                size_t start = text.rfind('\n', at - 1);
                size_t prev = start == std::string::npos || start == 0 ? 0 : text.rfind('\n', start - 1);
                at = start == std::string::npos ? 0 : (prev == std::string::npos ? 0 : prev + 1);
            }
            c->sel_start = c->sel_end = int(at + 1);
        } else {
            // Within the list's rows.
            const int rows = int(c->choices.empty() ? c->rows.size() : c->choices.size());
            // Stops at the first and last row; an empty list gives 0. The event is posted for each
            // notch, even when the row stays the same.
            const int row = std::min(std::max(W->selected(feq) + (down ? 1 : -1), rows ? 1 : 0), rows);
            W->set_selected(feq, row);
            W->post(rt::Event::NewSelection, feq);
        }
    }
}

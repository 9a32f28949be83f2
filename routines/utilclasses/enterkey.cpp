/*
 * Makes Enter move on to the next field, and makes one alert key press the lookup button beside an
 * entry. INIT registers the keys with the window; TAKEALERT then handles the switch key and passes
 * Enter to TAKEFIELDALERT, which chooses the action by the kind of the current control.
 * AUTOLOOKUPCLASS keeps pairs of control and button, filled by ADDPAIR and searched by
 * TAKEALERTKEY. Both classes set the window's keycode to 0 when they take a key, and press a
 * button by posting Accepted to it.
 */
#include "routines/utilclasses/enterkey.h"

#include <algorithm>

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/keyboard.h"
#include "routines/utilclasses/strings.h"

using rt::ui::ControlKind;

namespace {

// press_tab asks this for its next stop, so a control kind that is not listed here is passed over
// when Enter moves on.
bool takes_focus(const rt::ui::Control& c) {
    switch (c.kind) {
    case ControlKind::Entry: case ControlKind::Text: case ControlKind::Check: case ControlKind::Option:
    case ControlKind::List: case ControlKind::DropList: case ControlKind::DropCombo: case ControlKind::Spin:
    case ControlKind::Button: case ControlKind::Sheet:
        return !c.hidden && !c.disabled;
    default:
        return false;
    }
}

bool drops(const rt::ui::Control& c) { return c.kind == ControlKind::DropList || c.kind == ControlKind::DropCombo; }

}  // namespace

void ENTERCOMPLETESFIELDCLASS::INIT(rt::ui::Window& window, uint8_t active, uint8_t handle_list, uint8_t switchable,
                                    uint8_t line_height) {
    W = &window;
    ACTIVE = active;
    HANDLELIST = handle_list;
    SWITCHABLE = switchable;
    TEXTLINEHEIGHT = line_height;
    INIT();
}

void ENTERCOMPLETESFIELDCLASS::INIT() {
    if (!W) return;
    if (ACTIVE) {
        // Mode 3 puts the Enter alert on single text, entry and drop controls instead of on the
        // whole window.
        if (HANDLELIST == 3) SETALERTS();
        else W->alert(rt::Key::Enter);
    }
    // Registered even while ACTIVE is 0, since the user needs the key to turn the feature on.
    if (SWITCHABLE) W->alert(kCtrlAltEnter);
    CRLF = 0;
    PTR = 0;
    CURFEQ = 0;
}

void ENTERCOMPLETESFIELDCLASS::SETACTIVE() {
    ACTIVE = 1;
    if (W) W->alert(rt::Key::Enter);
}

void ENTERCOMPLETESFIELDCLASS::SETALERTS() {
    if (!W) return;
    for (int feq = 1; feq <= W->count(); ++feq) {
        const rt::ui::Control* c = W->control(feq);
        if (c->kind == ControlKind::Text || c->kind == ControlKind::Entry || drops(*c)) W->alert(rt::Key::Enter, feq);
    }
}

uint8_t ENTERCOMPLETESFIELDCLASS::TAKEALERT() {
    if (!W) return 0;
    if (SWITCHABLE && W->keycode() == kCtrlAltEnter) {
        ACTIVE = !ACTIVE;
        rt::MESSAGE(ACTIVE ? "Enter moves to next field.  Changes will take effect the next time this window is opened."
                           : "Enter completes form.  Changes will take effect the next time this window is opened.",
                    "Preference State", rt::Icon::None, rt::Button::Ok);
        return 1;
    }
    // In mode 3 the alerts belong to single controls, so Enter is left for a separate call of
    // TAKEFIELDALERT.
    if (HANDLELIST == 3) return 0;
    return TAKEFIELDALERT();
}

void ENTERCOMPLETESFIELDCLASS::press_tab() {
    const int n = W->count();
    for (int k = 1; k <= n; ++k) {
        // Steps through the controls, numbered from 1, and wraps at the end: with 5 controls,
        // CURFEQ 2 goes to 3 first and CURFEQ 5 goes to 1. When no other control can take the
        // focus, it stays where it is.
        int feq = (CURFEQ + k - 1) % n + 1;
        if (feq != CURFEQ && takes_focus(*W->control(feq))) {
            W->select(feq);
            return;
        }
    }
}

bool ENTERCOMPLETESFIELDCLASS::accept_button(int feq) {
    CURFEQ = feq;
    W->post(rt::Event::Accepted, feq);
    return true;
}

uint8_t ENTERCOMPLETESFIELDCLASS::TAKEFIELDALERT() {
    if (!W || !ACTIVE || W->keycode() != rt::Key::Enter) return 0;
    // The focused control comes first; the event's field is used when nothing has the focus.
    CURFEQ = W->focus() ? W->focus() : W->field();
    // Cleared before the control is examined, so the key is used up even on the paths below that
    // return 0.
    W->set_keycode(0);
    if (CURFEQ < 1 || CURFEQ > W->count()) return 0;
    const rt::ui::Control* c = W->control(CURFEQ);
    switch (c->kind) {
    case ControlKind::List:
        // HANDLELIST decides what Enter does in a list: 0 swallows the key, 1 acts as a double
        // click, 2 presses the default button or else double-clicks, and 4 looks for a fitting
        // button after the list. Other values return 0.
        switch (HANDLELIST) {
        case 0: return 1;
        case 1:
            utilclasses::press_key(*W, rt::Key::MouseLeft2, CURFEQ);
            return 1;
        case 2:
            for (int feq = 1; feq <= W->count(); ++feq) {
                const rt::ui::Control* b = W->control(feq);
                if (b->is_default && !b->hidden) return accept_button(feq);
            }
            utilclasses::press_key(*W, rt::Key::MouseLeft2, CURFEQ);
            return 1;
        case 4:
            for (int feq = CURFEQ; feq <= W->count(); ++feq) {
                const rt::ui::Control* b = W->control(feq);
                if (b->kind != ControlKind::Button || b->hidden) continue;
                std::string caption;
                // Compares the first 10 bytes in upper case without the "&" marks, so "&Change"
                // matches CHANGE, while "Select all" does not match SELECT.
                for (char ch : utilclasses::upper_bytes(b->text.substr(0, std::min<size_t>(b->text.size(), 10))))
                    if (ch != '&') caption += ch;
                caption = rt::CLIP(caption);
                if (b->is_default || caption == "SELECT" || caption == "VIEW" || caption == "CHANGE") return accept_button(feq);
            }
            return 0;
        default:
            return 0;
        }
    case ControlKind::DropList:
    case ControlKind::DropCombo:
        press_tab();
        return 1;
    case ControlKind::Button:
        W->post(rt::Event::Accepted, CURFEQ);
        return 1;
    case ControlKind::Text: {
        const std::string value = W->contents(CURFEQ);
        const int lines = 1 + int(std::count(value.begin(), value.end(), '\n'));
        rt::ui::Control* t = W->edit(CURFEQ);
        // With a line height of 8 and a control height of 30, three lines need 24, which is below
        // 26, so a fourth may be added; four lines need 32, and Enter moves on instead.
        if (lines * TEXTLINEHEIGHT < c->height - 4) {
            // Room for another line: a line break at the caret.
            size_t at = std::min(size_t(std::max(t->sel_start, 1) - 1), value.size());
            // A selection start of 0 is taken as no caret position, so the break goes at the end
            // of the text.
            if (t->sel_start == 0) at = value.size();
            W->change(CURFEQ, value.substr(0, at) + "\r\n" + value.substr(at));
            t = W->edit(CURFEQ);
            // One for counting from 1 and two for the line break: a break inserted at offset 5
            // puts the caret at 8, the first character of the new line.
            t->sel_start = t->sel_end = int(at + 3);
            return 1;
        }
        CRLF = 0;
        const std::string shown = rt::CLIP(value);
        // The text control is full: look for a line break from the caret onwards. If there is one
        // the caret moves to the line after it, otherwise this is the last line and the focus
        // moves on.
        for (PTR = std::max(t->sel_start, 1); PTR <= int32_t(shown.size()); ++PTR)
            if (shown[size_t(PTR - 1)] == '\r') {
                CRLF = 1;
                break;
            }
        if (CRLF) {
            size_t next = shown.find('\n', size_t(PTR - 1));
            // find counts from 0 and the caret from 1. In "ab\r\ncd" the "\n" is at 3, so the
            // caret goes to 5, before the "c".
            t->sel_start = t->sel_end = int(next == std::string::npos ? PTR + 1 : next + 2);
        } else {
            press_tab();
        }
        return 1;
    }
    default:
        press_tab();
        return 1;
    }
}

void AUTOLOOKUPCLASS::INIT(rt::ui::Window& window, int32_t alert_key, uint8_t skip, const std::string& button_caption) {
    W = &window;
    ALERTKEY = alert_key;
    const std::string wanted = utilclasses::upper_bytes(rt::CLIP(button_caption));
    for (int feq = 1; feq <= window.count(); ++feq) {
        const rt::ui::Control* b = window.control(feq);
        if (b->kind != ControlKind::Button) continue;
        // An empty caption pairs up every button on the window; otherwise the whole caption must
        // match, ignoring case.
        if (!wanted.empty() && utilclasses::upper_bytes(rt::CLIP(b->text)) != wanted) continue;
        int paired = feq - 1;
        for (int c = feq - 1; c >= std::max(1, feq - 100); --c) {
            ControlKind k = window.control(c)->kind;
            if (k == ControlKind::Entry || k == ControlKind::Option) {
                paired = c;
                break;
            }
        }
        ADDPAIR(paired, feq, skip);
    }
}

// The pair is always the control just before the button, which is also how a key pressed on
// the button finds it.
void AUTOLOOKUPCLASS::ADDPAIR(int32_t, int32_t button, uint8_t skip) {
    // Button 1 has no control before it to pair with.
    if (!W || button < 2) return;
    W->alert(ALERTKEY, button);
    W->alert(ALERTKEY, button - 1);
    AUTOLOOKUP_PAIR p{button - 1, button};
    // Keeps the queue ordered by FEQ. A pair with an FEQ already present goes in front of the
    // older one, so the search in TAKEALERTKEY finds the newer pair.
    auto at = std::lower_bound(Q->begin(), Q->end(), p, [](const auto& a, const auto& b) { return a.FEQ < b.FEQ; });
    Q->insert(at, p);
    (void)skip;  // controls here have no Skip property: Tab reaches the button as before
}

void AUTOLOOKUPCLASS::TAKEALERTKEY() {
    if (!W || W->event() != rt::Event::AlertKey || W->keycode() != ALERTKEY) return;
    const int32_t feq = W->field();
    auto find = [&](int32_t f) -> const AUTOLOOKUP_PAIR* {
        for (const auto& p : *Q)
            if (p.FEQ == f) return &p;
        return nullptr;
    };
    const AUTOLOOKUP_PAIR* p = find(feq);
    // The key may have been pressed on the button itself: for button 7 the pair is stored under 6.
    // The control's own pair is tried first.
    if (!p) p = find(feq - 1);
    if (!p) return;
    W->set_keycode(0);
    W->post(rt::Event::Accepted, p->BUTTONFEQ);
}

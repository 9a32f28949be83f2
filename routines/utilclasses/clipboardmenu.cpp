/*
 * Gives the entries of a window a right-button edit menu. INIT asks the window to report the right
 * button on each entry; TAKEEVENT then records the selection, has SETPOPUPMENU build the menu
 * text, shows it and leaves the choice to ASK. ASK finds its work in SELECTION, SELSTART, SELEND
 * and the private field number, so these must be set before it runs.
 */
#include "routines/utilclasses/clipboardmenu.h"

#include <algorithm>

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"

void VSCLIPBOARDCLASS::INIT(rt::ui::Window& window) {
    W = &window;
    THREAD = rt::THREAD();
    COPYTEXT = "&Copy";
    CUTTEXT = "Cu&t";
    PASTETEXT = "&Paste";
    UNDOTEXT = "&Undo";
    // Only entries present now are covered; ones created later get no menu. The window is held by
    // pointer and must outlive its use here.
    for (int feq = 1; feq <= window.count(); ++feq)
        if (window.control(feq)->kind == rt::ui::ControlKind::Entry) window.alert(rt::Key::MouseRight, feq);
}

uint8_t VSCLIPBOARDCLASS::TAKEEVENT() {
    if (!W || W->event() != rt::Event::PreAlertKey || W->keycode() != rt::Key::MouseRight) return 0;
    const int feq = W->field();
    if (feq < 1 || feq > W->count()) return 0;
    const rt::ui::Control* c = W->control(feq);
    if (c->kind != rt::ui::ControlKind::Entry) return 0;
    field_ = feq;
    // Cleared before the menu is shown, so the keycode is gone even when the menu is dismissed and
    // 0 is returned.
    W->set_keycode(0);
    const std::string contents = W->contents(feq);
    SELSTART = c->sel_start;
    // A sel_end of 0 is read as the last non-blank character of the contents.
    SELEND = c->sel_end != 0 ? c->sel_end : int32_t(rt::CLIP(contents).size());

    std::string clip = rt::CLIPBOARD();
    size_t lead = clip.find_first_not_of(' ');
    clip = lead == std::string::npos ? std::string() : clip.substr(lead, 32);
    SAMPLE.clear();
    for (char ch : clip)
        if (static_cast<unsigned char>(ch) >= ' ' && ch != '{' && ch != '|' && ch != '}' && ch != '~') SAMPLE += ch;
    if (SAMPLE.size() > 22) SAMPLE = SAMPLE.substr(0, 22) + "...";

    const bool blank = rt::CLIP(contents).empty();
    const uint8_t copy = !c->password && !blank;
    const uint8_t cut = copy && !c->readonly;
    const uint8_t paste = !rt::CLIP(rt::CLIPBOARD()).empty() && !c->readonly;
    SETPOPUPMENU(cut, copy, paste);
    // An overriding SETPOPUPMENU can suppress the menu by leaving POPUPMENU blank.
    if (rt::CLIP(POPUPMENU).empty()) return 0;
    SELECTION = rt::POPUP(POPUPMENU);
    if (SELECTION == 0) return 0;
    ASK();
    return 1;
}

// The item order must agree with the case numbers in ASK: Copy 1, Paste 2, Cut 3 and Undo 4, the
// "-" line taking no number. A leading '~' disables an item.
void VSCLIPBOARDCLASS::SETPOPUPMENU(uint8_t cut, uint8_t copy, uint8_t paste) {
    auto item = [](const std::string& caption, bool on) { return (on ? "" : "~") + caption; };
    POPUPMENU = item(COPYTEXT, copy == 1) + "|" + item(PASTETEXT, paste == 1) + " (" + rt::CLIP(SAMPLE) + ")|" +
                item(CUTTEXT, cut == 1) + "|-|" + item(UNDOTEXT, rt::THREAD() == LASTTHREAD);
}

// Must run before the clipboard or the entry changes. Each call overwrites the last state, hence
// the single undo step.
void VSCLIPBOARDCLASS::remember(int feq) {
    LASTFIELD = feq;
    LASTCONTENTS = W->contents(feq);
    LASTCLIPBOARD = rt::CLIPBOARD();
    LASTTHREAD = rt::THREAD();
}

void VSCLIPBOARDCLASS::ASK() {
    const int feq = field_;
    if (!W || feq < 1) return;
    const std::string contents = W->contents(feq);
    const std::string clipped = rt::CLIP(contents);
    // Positions count from 1 with the end included: 2 to 4 in "abcdef" gives from 1 and to 4, so
    // "bcd" is selected between "a" and "ef".
    const size_t from = size_t(std::max(SELSTART, 1) - 1);
    const size_t to = std::min(size_t(std::max(SELEND, 0)), clipped.size());
    const std::string selected = from < to ? clipped.substr(from, to - from) : std::string();
    const std::string before = clipped.substr(0, std::min(from, clipped.size()));
    const std::string after = to < clipped.size() ? clipped.substr(to) : std::string();
    switch (SELECTION) {
    case 1:
        remember(feq);
        rt::SETCLIPBOARD(selected);
        break;
    case 2:
        remember(feq);
        W->change(feq, before + rt::CLIPBOARD() + after);
        break;
    case 3:
        remember(feq);
        rt::SETCLIPBOARD(selected);
        W->change(feq, before + after);
        break;
    case 4:
        // LASTFIELD is 0 until something has been remembered. Undo does not call remember, so
        // choosing it again restores the same state.
        if (rt::THREAD() == LASTTHREAD && LASTFIELD != 0) {
            W->change(LASTFIELD, LASTCONTENTS);
            rt::SETCLIPBOARD(LASTCLIPBOARD);
        }
        break;
    default:
        break;
    }
}

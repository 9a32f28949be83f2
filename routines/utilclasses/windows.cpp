/*
 * Finds, inspects and steers the program's own open windows by number or caption, and keeps
 * searchable lists of them. Lookups take a fresh snapshot from open_windows. The calling thread's
 * current window is restored, focused and timed directly, while closing a window or focusing one
 * that is not current goes through posted input. VSWINDOWQCLASS holds its snapshot in WINQ, which
 * LOADWINQ must fill before a search; FINDWINDOW leaves current_ on its match, and FINDCHILDWINDOW
 * searches below that entry.
 */
#include "routines/utilclasses/windows.h"

#include <algorithm>

#include "platform/rt/strings.h"
#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

using utilclasses::upper_bytes;

namespace {

std::vector<rt::ui::OpenWindow> ours() { return rt::ui::open_windows(); }

// The result points into the list passed in, so callers keep that list in a variable for as long
// as they use it. Number 0 never matches.
const rt::ui::OpenWindow* find(const std::vector<rt::ui::OpenWindow>& all, uint32_t id) {
    for (const auto& w : all)
        if (uint32_t(w.id) == id && id != 0) return &w;
    return nullptr;
}

// The calling thread's current window when it is the one named.
rt::ui::Window* own(uint32_t id) {
    rt::ui::Window* w = rt::ui::Window::current();
    return w && id != 0 && uint32_t(w->id()) == id ? w : nullptr;
}

std::string cut127(const std::string& s) { return s.substr(0, std::min<size_t>(s.size(), 127)); }

bool caption_matches(const std::string& caption, const std::string& wanted) {
    const std::string c = upper_bytes(rt::trim(caption)), t = upper_bytes(rt::trim(wanted));
    // The plain comparison comes first, so a caption that contains pattern characters still
    // matches itself.
    return c == t || rt::match_wild(caption, rt::trim(wanted), true);
}

}  // namespace

std::string VSWINDOWSCLASS::GETWINDOWCAPTION(uint32_t window) {
    auto all = ours();
    const auto* w = find(all, window);
    return w ? cut127(w->caption) : std::string();
}

std::string VSWINDOWSCLASS::GETWINDOWCLASS(uint32_t window) {
    auto all = ours();
    return find(all, window) ? "Window" : std::string();
}

uint32_t VSWINDOWSCLASS::GETWINDOW(const std::string& caption, uint8_t wild) {
    const std::string wanted = upper_bytes(rt::CLIP(caption));
    auto all = ours();
    // The newest window is the one on top.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // A part of the caption is enough, whatever wild says, and case does not count. An empty
        // caption is part of any other and so gives the newest window.
        if (upper_bytes(it->caption).find(wanted) != std::string::npos) return uint32_t(it->id);
        if (wild == 1 && rt::match_wild(it->caption, rt::CLIP(caption), true)) return uint32_t(it->id);
    }
    return 0;
}

uint8_t VSWINDOWSCLASS::ISWINDOW(uint32_t window) {
    auto all = ours();
    return find(all, window) ? 1 : 0;
}

// Open windows are shown, unless minimised by the person.
uint8_t VSWINDOWSCLASS::ISVISIBLE(uint32_t window) {
    // Only the current window can be asked whether it is minimised; any other counts as visible
    // while it is open.
    if (rt::ui::Window* w = own(window)) return w->iconized() ? 0 : 1;
    return ISWINDOW(window);
}

void VSWINDOWSCLASS::HIDEWINDOW(uint32_t) {}

void VSWINDOWSCLASS::UNHIDEWINDOW(uint32_t window) {
    if (rt::ui::Window* w = own(window); w && w->iconized()) w->restore();
}

// Asks the window to close as its close box would; its own thread closes it.
void VSWINDOWSCLASS::CLOSEWINDOW(uint32_t window) {
    // A number whose window has closed, or 0 from a search without a match, posts nothing.
    if (!ISWINDOW(window)) return;
    rt::ui::Input in;
    in.kind = rt::ui::Input::Kind::Close;
    rt::ui::post_input(int(window), in);
}

void VSWINDOWSCLASS::SETFOCUS(uint32_t window) { FORCEFOCUS(window); }

void VSWINDOWSCLASS::FORCEFOCUS(uint32_t window, int32_t) {
    if (window == 0) return;
    // The current window can be brought forward at once, without posted input.
    if (rt::ui::Window* w = own(window)) {
        w->activate();
        return;
    }
    // Another thread's window learns that it should come forward.
    if (ISWINDOW(window)) {
        rt::ui::Input in;
        in.kind = rt::ui::Input::Kind::WindowFocus;
        in.row = 1;
        rt::ui::post_input(int(window), in);
    }
}

uint32_t VSWINDOWSCLASS::GETFOCUS() {
    rt::ui::Window* w = rt::ui::Window::current();
    return w ? uint32_t(w->id()) : 0;
}

void VSWINDOWSCLASS::RESTOREFOCUS() {
    // Nothing happens when no focus was saved or the saved window has closed since.
    if (ISWINDOW(uint32_t(PREVFOCUS))) FORCEFOCUS(uint32_t(PREVFOCUS));
}

void VSWINDOWSCLASS::SETTIMER(uint32_t window, uint8_t, int32_t milliseconds) {
    // The timer counts in hundredths of a second: 250 ms becomes 25. Anything under 10 ms would
    // become 0, which stops the timer as in KILLTIMER, so 1 is the least.
    if (rt::ui::Window* w = own(window)) w->set_timer(std::max(1, milliseconds / 10));
}

void VSWINDOWSCLASS::KILLTIMER(uint32_t window, uint8_t) {
    if (rt::ui::Window* w = own(window)) w->set_timer(0);
}

// Adds to the entries already in WINQ; FREEWINQ has to come first when a list is loaded anew.
void VSWINDOWQCLASS::LOADWINQ(uint32_t parent, int32_t depth, uint8_t visible_only) {
    PARENTHWND = parent;
    if (parent == 0)
        for (const auto& w : ours()) {
            WINQ_ENTRY e;
            e.HWND = uint32_t(w.id);
            e.CAPTION = cut127(w.caption);
            e.CLASS = "Window";
            // Inserting at the upper bound keeps the entries in ascending order of HWND, whatever
            // order the windows come in.
            auto at = std::upper_bound(WINQ->begin(), WINQ->end(), e.HWND,
                                       [](uint32_t h, const WINQ_ENTRY& x) { return h < x.HWND; });
            WINQ->insert(at, std::move(e));
        }
    if (visible_only == 1)
        std::erase_if(*WINQ, [](const WINQ_ENTRY& e) { return !ISVISIBLE(e.HWND); });
    if (depth != 0)
        for (auto& e : *WINQ) {
            e.CHILDREN = std::make_unique<VSWINDOWQCLASS>();
            // Called with a parent other than 0, this adds no windows, so the child lists stay
            // empty and the recursion ends there even when depth is larger than 1.
            e.CHILDREN->LOADWINQ(e.HWND, depth - 1, 1);
        }
}

uint8_t VSWINDOWQCLASS::ISNEWWINDOW(uint32_t window) const {
    return std::any_of(WINQ->begin(), WINQ->end(), [&](const WINQ_ENTRY& e) { return e.HWND == window; }) ? 1 : 0;
}

uint32_t VSWINDOWQCLASS::FINDWINDOW(const std::string& caption) {
    for (size_t i = 0; i < WINQ->size(); ++i)
        if (caption_matches((*WINQ)[i].CAPTION, caption)) {
            // Moved only on a match; a search that fails leaves the earlier position in place.
            current_ = i;
            return (*WINQ)[i].HWND;
        }
    return 0;
}

uint32_t VSWINDOWQCLASS::FINDWINDOW(const std::string& caption, const std::string& child_caption, int32_t deep) {
    for (size_t i = 0; i < WINQ->size(); ++i)
        if (caption_matches((*WINQ)[i].CAPTION, caption)) {
            current_ = i;
            // Several windows can share a caption, so the search goes on to the next one when this
            // one lacks the child.
            if (FINDCHILDWINDOW(child_caption, deep)) return (*WINQ)[i].HWND;
        }
    return 0;
}

uint32_t VSWINDOWQCLASS::FINDCHILDWINDOW(const std::string& caption, int32_t deep) {
    // Also covers an empty list, where current_ is 0 but there is no entry to stand on.
    if (current_ >= WINQ->size()) return 0;
    VSWINDOWQCLASS* children = (*WINQ)[current_].CHILDREN.get();
    if (!children) return 0;
    // Direct children come before deeper ones, so the nearest match at this entry wins.
    if (uint32_t found = children->FINDWINDOW(caption)) return found;
    if (deep == 0) return 0;
    for (size_t i = 0; i < children->WINQ->size(); ++i) {
        // FINDCHILDWINDOW searches below the current entry, so the child list has to be moved to
        // each entry in turn before the call.
        children->current_ = i;
        if (uint32_t found = children->FINDCHILDWINDOW(caption, deep)) return found;
    }
    return 0;
}

/*
 * Turns key names such as "Ctrl-F5" into numeric codes and back, keeps a sorted list of hot keys,
 * and feeds strokes, clicks and text into a window. Names are looked up in TRNQ, which each
 * class's INIT fills from one shared table, so INIT has to run before key names are found.
 * Modifier bits come from the virtual bits(), so a code made by one class must not be handed to
 * the other. On the pressing side PRESSEX splits text into plain runs, which reach type_char
 * through VSPRESS, and named keys, which go to VSPRESSKEY.
 */
#include "routines/utilclasses/keyboard.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

using utilclasses::upper_bytes;

void utilclasses::press_key(rt::ui::Window& window, int key, int control) {
    rt::ui::Input in;
    in.kind = rt::ui::Input::Kind::Key;
    in.key = key;
    in.control = control;
    rt::ui::post_input(window.id(), in);
}

// Order matters here. SYSHOTKEYCLASS loads the first 92 entries, up to Pad9, so a name inserted
// before that point needs the count in its INIT raised. Where a name or code occurs twice the
// later entry wins, because both lookups run from the back: code 8 reads back as "Backspace", not
// "Bs", and "Print" is 44 for hot keys but 42 for pressing.
const std::vector<KEYNAME>& KEYNAMES::KEYBLOCK() {
    static const std::vector<KEYNAME> block = {
        {"A", 65}, {"Ast", 106}, {"B", 66}, {"Bs", 8}, {"Backspace", 8}, {"CapsLock", 20}, {"Caps", 20}, {"C", 67},
        {"Decimal", 110}, {"Del", 46}, {"Delete", 46}, {"D", 68}, {"Down", 40}, {"E", 69}, {"End", 35}, {"Enter", 13},
        {"Esc", 27}, {"F10", 121}, {"F11", 122}, {"F12", 123}, {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115},
        {"F5", 116}, {"F6", 117}, {"F7", 118}, {"F8", 119}, {"F9", 120}, {"F", 70}, {"G", 71}, {"H", 72},
        {"Home", 36}, {"I", 73}, {"Ins", 45}, {"Insert", 45}, {"J", 74}, {"K", 75}, {"Left", 37}, {"L", 76},
        {"Minus", 109}, {"M", 77}, {"MouseCenter", 3}, {"MouseCenter2", 7}, {"Mouse", 1}, {"MouseLeft", 1},
        {"MouseLeft2", 5}, {"MouseRight", 2}, {"MouseRight2", 6}, {"N", 78}, {"O", 79}, {"Pause", 19}, {"PgDn", 34},
        {"PgUp", 33}, {"P", 80}, {"Plus", 107}, {"Print", 44}, {"Q", 81}, {"Right", 39}, {"R", 82}, {"S", 83},
        {"Slash", 111}, {"Space", 32}, {"Tab", 9}, {"T", 84}, {"U", 85}, {"Up", 38}, {"V", 86}, {"W", 87}, {"X", 88},
        {"Y", 89}, {"Z", 90}, {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52}, {"5", 53}, {"6", 54}, {"7", 55},
        {"8", 56}, {"9", 57}, {"Pad0", 96}, {"Pad1", 97}, {"Pad2", 98}, {"Pad3", 99}, {"Pad4", 100}, {"Pad5", 101},
        {"Pad6", 102}, {"Pad7", 103}, {"Pad8", 104}, {"Pad9", 105},
        // Loaded by the pressing class only.
        {"LWin", 91}, {"RWin", 92}, {"LShift", 160}, {"RShift", 161}, {"LCtrl", 162}, {"RCtrl", 163}, {"LAlt", 164},
        {"RAlt", 165}, {"PrintScreen", 44}, {"Print", 42}, {"Shift", 16}, {"Ctrl", 17}, {"Alt", 18},
        {"NumLock", 144}, {"Scroll", 145}};
    return block;
}

// Only the name pointers are copied, so the names in `block` must outlive TRNQ. Entries are
// appended, so a block added later overrides equal names already loaded.
void KEYNAMES::ADDTRN(const std::vector<KEYNAME>& block, size_t count) {
    if (!TRNQ) TRNQ = std::make_unique<std::vector<TRNQ_ENTRY>>();
    for (size_t i = 0; i < std::min(count, block.size()); ++i) TRNQ->push_back({block[i].CODE, block[i].NAME});
}

// Strips one modifier per call and recurses on the rest, joining the bits; a dash between parts is
// skipped. With the hot key bits "Ctrl-F5" gives 0x200, then "-F5" gives 0x74, together 0x274. A
// modifier with nothing after it yields its bit alone, so "Shift" never reaches its table code 16.
// An empty name, or an unknown one without modifiers, gives 0.
uint32_t KEYNAMES::TRNKEYNAME(std::string_view name) const {
    const Bits b = bits();
    std::string s = upper_bytes(name);
    if (s.empty()) return 0;
    const std::string rest = s.substr(1);
    switch (s[0]) {
    case '+': return b.shift | TRNKEYNAME(rest);
    case '^': return b.ctrl | TRNKEYNAME(rest);
    case '%': return b.alt | TRNKEYNAME(rest);
    case '*': return b.win | TRNKEYNAME(rest);
    case '-': return TRNKEYNAME(rest);
    default: break;
    }
    // Three letters decide the modifier, but the whole word is cut off: 5 letters for SHIFT, 4 for
    // CTRL, 3 for ALT and WIN. from() covers shorter text, where substr would throw.
    const std::string head = s.substr(0, 3);
    auto from = [&](size_t n) { return s.size() > n ? s.substr(n) : std::string(); };
    if (head == "SHI") return b.shift | TRNKEYNAME(from(5));
    if (head == "CTR") return b.ctrl | TRNKEYNAME(from(4));
    if (head == "ALT") return b.alt | TRNKEYNAME(from(3));
    if (head == "WIN") return b.win | TRNKEYNAME(from(3));
    // Lets "EnterKey" find "Enter".
    if (size_t k = s.find("KEY"); k != std::string::npos) s.erase(k, 3);
    s = rt::CLIP(s);
    if (!TRNQ) return 0;
    for (auto it = TRNQ->rbegin(); it != TRNQ->rend(); ++it)
        if (upper_bytes(it->KEY) == s) return it->ID;
    return 0;
}

// Each modifier is put in front of the text so far, so the last one tested comes first: for the
// pressing class 0x341 becomes "Shift-Ctrl-A", which TRNKEYNAME turns back into 0x341. A key not
// in TRNQ leaves only the prefixes.
std::string KEYNAMES::TRNVIRTKEY(uint32_t code) const {
    const Bits b = bits();
    std::string t;
    if (TRNQ)
        for (auto it = TRNQ->rbegin(); it != TRNQ->rend(); ++it)
            if (it->ID == (code & 0xFF)) {
                t = it->KEY;
                break;
            }
    if (code & b.win) t = "Win-" + t;
    if (code & b.ctrl) t = "Ctrl-" + t;
    if (code & b.alt) t = "Alt-" + t;
    if (code & b.shift) t = "Shift-" + t;
    return t.substr(0, std::min<size_t>(t.size(), 32));
}

// ---- hot keys ----

void SYSHOTKEYCLASS::INIT(rt::ui::Window* window) {
    // A repeated INIT starts with empty queues but leaves ACTIVE as it was.
    KEYQ = std::make_unique<std::vector<KEYQ_ENTRY>>();
    PRESSEDKEYQ = std::make_unique<std::vector<KEYQ_ENTRY>>();
    FAILEDKEYQ = std::make_unique<std::vector<KEYQ_ENTRY>>();
    TRNQ = std::make_unique<std::vector<TRNQ_ENTRY>>();
    ADDTRN(KEYBLOCK(), 92);
    rt::ui::Window* w = window ? window : rt::ui::Window::current();
    HWND = w ? w->id() : 0;
    // HOTKEY posts its event to this thread, so call INIT on the thread that handles the window's
    // events.
    thread_ = rt::THREAD();
}

// Unactivating comes first because it still works on KEYQ and FAILEDKEYQ. After the resets it
// returns at its null check, so KILL may be called twice.
void SYSHOTKEYCLASS::KILL() {
    UNACTIVATE();
    KEYQ.reset();
    PRESSEDKEYQ.reset();
    FAILEDKEYQ.reset();
    TRNQ.reset();
}

// The desktop takes no system-wide hot keys from a program here: each one is refused.
void SYSHOTKEYCLASS::REGISTERHOTKEYS() {
    // While inactive nothing is done, so keys can be collected first and taken in one pass by
    // ACTIVATE.
    if (!KEYQ || KEYQ->empty() || !ACTIVE) return;
    FAILEDKEYQ->clear();
    for (const auto& k : *KEYQ) FAILEDKEYQ->push_back(k);
    KEYSREGISTERED = 1;
}

// Does nothing once ACTIVE is 0, which is why UNACTIVATE clears the flag only after this call.
void SYSHOTKEYCLASS::UNREGISTERHOTKEYS() {
    if (!KEYQ || KEYQ->empty() || !ACTIVE) return;
    FAILEDKEYQ->clear();
    for (const auto& k : *KEYQ) FAILEDKEYQ->push_back(k);
    KEYSREGISTERED = 0;
}

void SYSHOTKEYCLASS::ADDKEY(const std::string& name) {
    const uint32_t c = TRNKEYNAME(name);
    if (c == 0) {
        TAKEINVALIDKEY(name);
        return;
    }
    // A hot key's identifier is its position in KEYQ, and an insert shifts positions: with A (65)
    // and C (67) listed, adding B (66) moves C from 2 to 3. The list therefore changes only
    // between an unregister and a register pass.
    UNREGISTERHOTKEYS();
    // KEYQ stays sorted by code without duplicates; a code already listed keeps its first name.
    auto at = std::lower_bound(KEYQ->begin(), KEYQ->end(), int32_t(c), [](const auto& e, int32_t v) { return e.ID < v; });
    if (at == KEYQ->end() || at->ID != int32_t(c)) KEYQ->insert(at, {int32_t(c), name.substr(0, 32)});
    REGISTERHOTKEYS();
}

void SYSHOTKEYCLASS::REMOVEKEY(const std::string& name) {
    const uint32_t c = TRNKEYNAME(name);
    if (c == 0) {
        TAKEINVALIDKEY(name);
        return;
    }
    UNREGISTERHOTKEYS();
    // Matches by code, not by text, so "Del" also removes a key added as "Delete".
    std::erase_if(*KEYQ, [&](const KEYQ_ENTRY& e) { return e.ID == int32_t(c); });
    REGISTERHOTKEYS();
}

void SYSHOTKEYCLASS::HOTKEY(int32_t id, int32_t lparam) {
    if (!KEYQ || !PRESSEDKEYQ) return;
    std::string name;
    // Identifiers count from 1. One outside KEYQ is still logged, with ID 0 and `lparam` as its
    // text, and still reaches TAKEKEY, with an empty name.
    if (id >= 1 && id <= int32_t(KEYQ->size())) {
        PRESSEDKEYQ->push_back((*KEYQ)[size_t(id - 1)]);
        name = (*KEYQ)[size_t(id - 1)].KEY;
    } else {
        PRESSEDKEYQ->push_back({0, std::to_string(lparam)});
    }
    TAKEKEY(id, name);
    rt::POST(kHotKeyEvent, 0, thread_);
}

// ---- pressing ----

void PRESSKEYCLASS::INIT(const std::string& delimiters) {
    const std::string d = rt::CLIP(delimiters);
    // "{}" sets the pair { and }, "|" serves as both left and right, and an empty string makes
    // both a space.
    DELIMITERLEFT = d.empty() ? ' ' : d[0];
    DELIMITERRIGHT = d.size() >= 2 ? d[1] : DELIMITERLEFT;
    KEYQ = std::make_unique<std::vector<KEYQ_ENTRY>>();
    TRNQ = std::make_unique<std::vector<TRNQ_ENTRY>>();
    ADDTRN(KEYBLOCK(), KEYBLOCK().size());
}

void PRESSKEYCLASS::KILL() {
    KEYQ.reset();
    TRNQ.reset();
}

rt::ui::Window* PRESSKEYCLASS::target() const { return W ? W : rt::ui::Window::current(); }

void PRESSKEYCLASS::pause() const {
    // DELAY is in hundredths of a second: 5 blocks the calling thread for 50 ms.
    if (DELAY > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DELAY * 10));
}

uint32_t PRESSKEYCLASS::VKKEYSCAN(char c) {
    // The index in this string is the digit on the same key: '!' is at 1, so it gives 0x100 | '1'.
    // The next three tables run in parallel, one column per key, and must keep equal lengths: ':'
    // shares the column of ';' and gives 0x100 | 186.
    static const std::string shifted_digits = ")!@#$%^&*(";
    static const char* const plain = "`-=[]\\;',./";
    static const char* const shifted = "~_+{}|:\"<>?";
    static const uint8_t codes[] = {192, 189, 187, 219, 221, 220, 186, 222, 188, 190, 191};
    if (c >= 'a' && c <= 'z') return uint32_t(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return 0x100 | uint32_t(c);
    if (c >= '0' && c <= '9') return uint32_t(c);
    if (c == ' ') return 32;
    if (c == '\t') return 9;
    if (c == '\r' || c == '\n') return 13;
    if (size_t i = shifted_digits.find(c); i != std::string::npos) return 0x100 | uint32_t('0' + i);
    for (size_t i = 0; plain[i]; ++i) {
        if (plain[i] == c) return codes[i];
        if (shifted[i] == c) return 0x100 | codes[i];
    }
    return 0xFFFF;
}

// A character goes into the focused entry or text at its caret, as typing would put it.
void PRESSKEYCLASS::type_char(char ch) {
    rt::ui::Window* w = target();
    if (!w) return;
    const int f = w->focus();
    if (f < 1 || f > w->count()) return;
    rt::ui::Control* c = w->edit(f);
    if (c->kind != rt::ui::ControlKind::Entry && c->kind != rt::ui::ControlKind::Text &&
        c->kind != rt::ui::ControlKind::DropCombo && c->kind != rt::ui::ControlKind::Spin) {
        VSPRESSKEY(VKKEYSCAN(ch));
        return;
    }
    const std::string value = w->contents(f);
    // sel_start counts from 1, with 0 meaning the end of the text; sel_end is the last selected
    // character, with 0 for no selection. With "abcd", sel_start 2 and sel_end 3, typing x
    // replaces "bc" and gives "axd", and sel_start becomes 3, just after the x.
    size_t at = c->sel_start > 0 ? std::min(size_t(c->sel_start - 1), value.size()) : value.size();
    size_t end = c->sel_end > 0 ? std::min(std::max(size_t(c->sel_end), at), value.size()) : at;
    w->change(f, value.substr(0, at) + ch + value.substr(end));
    c = w->edit(f);
    c->sel_start = int(at + 2);
    c->sel_end = 0;
}

void PRESSKEYCLASS::VSPRESSKEY(uint32_t code) {
    rt::ui::Window* w = target();
    if (!w) return;
    const uint32_t b = code & 0xFF;
    // Mouse codes share the number range of keys and are split off here, losing their modifiers.
    // For real keys the mask 0x700 below also drops the Windows bit 0x800.
    if ((b >= 1 && b <= 3) || (b >= 5 && b <= 7)) {
        MOUSECLICK(int32_t(b));
        return;
    }
    // The runtime's key codes: the same key number, its modifiers Shift 0x100, Ctrl 0x200, Alt 0x400.
    utilclasses::press_key(*w, int(b == 27 ? rt::Key::Esc : b) | int(code & 0x700), w->focus());
}

void PRESSKEYCLASS::MOUSECLICK(int32_t code) {
    rt::ui::Window* w = target();
    if (!w) return;
    int key = 0;
    switch (code) {
    case 1: key = rt::Key::MouseLeft; break;
    case 2: key = rt::Key::MouseRight; break;
    case 3: key = rt::Key::MouseCenter; break;
    case 5: key = rt::Key::MouseLeft2; break;
    case 6: key = rt::Key::MouseRight2; break;
    case 7: key = rt::Key::MouseCenter + 4; break;
    default: return;
    }
    // A click goes to the control under the mouse, or to the focused one when there is none.
    utilclasses::press_key(*w, key, w->mouse_control() ? w->mouse_control() : w->focus());
}

void PRESSKEYCLASS::GETMOUSEPOS(int32_t& x, int32_t& y) {
    rt::ui::Window* w = target();
    x = w ? w->mouse_x() : 0;
    y = w ? w->mouse_y() : 0;
}

void PRESSKEYCLASS::VSPRESS(const std::string& text) {
    if (rt::CLIP(text).empty()) return;
    for (char ch : text) {
        type_char(ch);
        pause();
    }
}

void PRESSKEYCLASS::PRESSQ() {
    if (!KEYQ) return;
    // The queue is kept, so it can be pressed again. Entries go out as key strokes, even
    // characters queued by STRINGTOQ.
    for (const auto& k : *KEYQ) VSPRESSKEY(uint32_t(k.ID));
}

void PRESSKEYCLASS::KEYTOQ(const std::string& name) {
    // Appends, whereas STRINGTOQ replaces the queue; an unknown name is stored with ID 0.
    if (KEYQ) KEYQ->push_back({int32_t(TRNKEYNAME(name)), name.substr(0, 32)});
}

void PRESSKEYCLASS::STRINGTOQ(const std::string& text) {
    if (!KEYQ) return;
    KEYQ->clear();
    for (char c : text) KEYQ->push_back({int32_t(VKKEYSCAN(c)), std::string(1, c)});
}

void PRESSKEYCLASS::PRESSEX(const std::string& text) {
    const char L = DELIMITERLEFT, R = DELIMITERRIGHT;
    std::string buf = text.substr(0, std::min<size_t>(text.size(), 2048));
    if (buf.find(L) == std::string::npos) {
        VSPRESS(rt::CLIP(buf));
        return;
    }
    // Each pass handles what stands at the front of buf. With { and }, "ab{Enter}c" types "ab",
    // presses code 13, then leaves the loop and types "c".
    while (!rt::CLIP(buf).empty()) {
        const size_t p = buf.find(L);
        if (p == std::string::npos) break;
        if (p > 0) {
            VSPRESS(buf.substr(0, p));
            buf = buf.substr(p);
            pause();
            continue;
        }
        // A doubled left delimiter stands for one literal character.
        if (buf.size() > 1 && buf[1] == L) {
            VSPRESS(std::string(1, L));
            buf = buf.substr(2);
            continue;
        }
        const size_t q = buf.find(R, 1);
        if (q != std::string::npos) {
            const std::string name = buf.substr(1, std::min<size_t>(q - 1, 32));
            const uint32_t code = rt::CLIP(name).empty() ? 0 : TRNKEYNAME(name);
            if (code != 0) {
                VSPRESSKEY(code);
                buf = buf.substr(q + 1);
                continue;
            }
        }
        // With no closing delimiter or an unknown name, the left delimiter is plain text and the
        // rest is scanned again, so "{foo}" is typed as it stands.
        VSPRESS(std::string(1, L));
        buf = buf.substr(1);
        pause();
    }
    VSPRESS(rt::CLIP(buf));
}

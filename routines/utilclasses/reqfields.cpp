/*
 * Keeps a list of a window's required controls and shows a message for one left blank. INIT fills
 * REQFLDQ from the window, the two ADDFIELD forms and REMOVEFIELD then adjust it, and its entries
 * are found by FEQ. TAKEACCEPTED checks the one control just accepted, while INCOMPLETE walks the
 * list in FEQ order and stops at the first blank one; both report through tell, which prefers a
 * text in REQFLDTEXTQ to the general template. INIT has to come first: without it the adjusting
 * methods show an error and the checks do nothing.
 */
#include "routines/utilclasses/reqfields.h"

#include <algorithm>

#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

using rt::ui::ControlKind;

namespace {

// Drops the hot-key and colon characters, so "&Name:" is kept as "Name", then cuts to 40 bytes.
std::string prompt_text(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&' && c != ':') out += c;
    return out.substr(0, std::min<size_t>(out.size(), 40));
}

// Whether the control can be seen: neither it nor a parent hidden, its tab the chosen one.
bool shown_now(const rt::ui::Window& w, int feq) {
    // Climbs from the control through its parents until a parent number of 0; a tab on the way
    // must be the one its parent sheet has chosen.
    for (int f = feq; f > 0;) {
        const rt::ui::Control* c = w.control(f);
        if (c->hidden) return false;
        if (c->kind == ControlKind::Tab && c->parent && w.chosen_tab(c->parent) != f) return false;
        f = c->parent;
    }
    return true;
}

// An empty text counts too, since nothing other than a blank or a break is found in it.
bool only_breaks(const std::string& s) { return s.find_first_not_of(" \r\n") == std::string::npos; }

// Replaces every placeholder (found without regard to case) by the value; the inserted value is
// not searched again.
void put(std::string& text, const std::string& token, const std::string& value) {
    // The token must be given in upper case because it is sought in an upper-case copy; that copy
    // has the same length, so a position found there is valid in text. It is made anew each round
    // because text has changed.
    for (size_t at = utilclasses::upper_bytes(text).find(token); at != std::string::npos;
         at = utilclasses::upper_bytes(text).find(token, at + value.size())) {
        text.replace(at, token.size(), value);
        if (at + value.size() >= text.size()) break;
    }
}

}  // namespace

// Returns true, after telling the user, when there is no list, so a caller leaves at once instead
// of using a null pointer.
bool REQFLDCLASS::not_initialised() {
    if (REQFLDQ) return false;
    rt::MESSAGE("ReqFldClass not initialized.", "Error", rt::Icon::None, rt::Button::Ok);
    return true;
}

// The pointer goes into the vector and is valid only until an entry is added, removed or sorted.
REQFLD_ENTRY* REQFLDCLASS::entry(int32_t feq) {
    if (!REQFLDQ) return nullptr;
    for (auto& e : *REQFLDQ)
        if (e.FEQ == feq) return &e;
    return nullptr;
}

// Starts afresh, dropping lists from an earlier call. Controls are visited by rising number, so
// REQFLDQ begins in FEQ order, and each input takes the last prompt met before it; two inputs
// behind one prompt share it. The window is kept by pointer and must outlive the checks.
void REQFLDCLASS::INIT(rt::ui::Window& window, const std::string& text, const std::string& caption, uint8_t validate) {
    W = &window;
    REQFLDQ = std::make_unique<std::vector<REQFLD_ENTRY>>();
    REQFLDTEXTQ = std::make_unique<std::vector<REQFLDTEXT_ENTRY>>();
    TITLE = caption;
    TEXT = text;
    VALIDATEONFIELDACCEPT = validate;
    std::string prompt;
    for (int feq = 1; feq <= window.count(); ++feq) {
        const rt::ui::Control* c = window.control(feq);
        if (c->kind == ControlKind::Prompt) prompt = prompt_text(c->text);
        const bool input = c->kind == ControlKind::Entry || c->kind == ControlKind::DropCombo ||
                           c->kind == ControlKind::Spin || c->kind == ControlKind::Option || c->kind == ControlKind::Text;
        if (input && c->required) REQFLDQ->push_back({feq, prompt, "", rt::CLIP(c->tip), rt::CLIP(window.contents(feq))});
    }
}

void REQFLDCLASS::KILL() {
    REQFLDQ.reset();
    REQFLDTEXTQ.reset();
}

// Gives the control a message of its own. The REQFLDQ entry stays blank apart from its number,
// because tell does not use the prompt, message or tip once it finds a text in REQFLDTEXTQ.
void REQFLDCLASS::ADDFIELD(int32_t control, const std::string& text, const std::string& caption) {
    if (not_initialised()) return;
    if (REQFLD_ENTRY* e = entry(control)) *e = {control, "", "", "", ""};
    else {
        REQFLDQ->push_back({control, "", "", "", ""});
        // INCOMPLETE reports the first blank entry it meets, so the list is kept in control order.
        std::sort(REQFLDQ->begin(), REQFLDQ->end(), [](const auto& a, const auto& b) { return a.FEQ < b.FEQ; });
    }
    auto t = std::find_if(REQFLDTEXTQ->begin(), REQFLDTEXTQ->end(), [&](const auto& x) { return x.FEQ == control; });
    if (t != REQFLDTEXTQ->end()) *t = {control, caption, text};
    else {
        REQFLDTEXTQ->push_back({control, caption, text});
        std::sort(REQFLDTEXTQ->begin(), REQFLDTEXTQ->end(), [](const auto& a, const auto& b) { return a.FEQ < b.FEQ; });
    }
}

// Replaces the values of a listed control; one not yet listed is added only when add is set and is
// otherwise ignored.
void REQFLDCLASS::ADDFIELD(int32_t control, const std::string& prompt, const std::string& msg, const std::string& tip,
                           const std::string& field_name, uint8_t add) {
    if (not_initialised()) return;
    REQFLD_ENTRY values{control, prompt_text(prompt), msg, tip, field_name};
    if (REQFLD_ENTRY* e = entry(control)) *e = values;
    else if (add) {
        REQFLDQ->push_back(values);
        std::sort(REQFLDQ->begin(), REQFLDQ->end(), [](const auto& a, const auto& b) { return a.FEQ < b.FEQ; });
    }
}

// Only the check is removed: a text in REQFLDTEXTQ stays and is used again if the control is added
// back.
void REQFLDCLASS::REMOVEFIELD(int32_t control) {
    if (not_initialised()) return;
    std::erase_if(*REQFLDQ, [&](const REQFLD_ENTRY& e) { return e.FEQ == control; });
}

void REQFLDCLASS::tell(const REQFLD_ENTRY& e) {
    std::string text = TEXT, caption = TITLE;
    auto t = std::find_if(REQFLDTEXTQ->begin(), REQFLDTEXTQ->end(), [&](const auto& x) { return x.FEQ == e.FEQ; });
    if (t != REQFLDTEXTQ->end()) {
        text = t->TEXT;
        caption = t->TITLE;
    } else {
        put(text, "@PROMPT", "\"" + rt::CLIP(e.PROMPT) + "\"");
        put(text, "@MSG", rt::CLIP(e.MSG));
        put(text, "@TIP", rt::CLIP(e.TIP));
        put(text, "@FIELD", "\"" + rt::CLIP(e.FLDNAME) + "\"");
    }
    if (text.size() > 1024) text.resize(1024);
    rt::MESSAGE(text, caption, rt::Icon::Exclamation, "&OK", 1);
}

// One message for a blank required control, a text control holding only line breaks included.
void REQFLDCLASS::TAKEACCEPTED() {
    if (!W || !REQFLDQ || W->event() != rt::Event::Accepted) return;
    const int32_t feq = W->field();
    const REQFLD_ENTRY* e = entry(feq);
    if (!e) return;
    const rt::ui::Control* c = W->control(feq);
    const std::string shown = W->contents(feq);
    const bool text = c->kind == ControlKind::Text;
    if (text ? only_breaks(shown) : rt::CLIP(shown).empty()) {
        // Leftover line breaks are cleared so that the control is really empty when the user
        // returns to it.
        if (text && !shown.empty()) W->change(feq, "");
        W->select(feq);
        tell(*e);
    }
}

int32_t REQFLDCLASS::INCOMPLETE(int32_t visible_only) {
    if (!W || !REQFLDQ) return 0;
    W->update();
    for (const auto& e : *REQFLDQ) {
        // ADDFIELD takes any number, so one without a control in this window is passed over.
        if (e.FEQ < 1 || e.FEQ > W->count()) continue;
        const rt::ui::Control* c = W->control(e.FEQ);
        const bool text = c->kind == ControlKind::Text;
        // Controls the user cannot fill in are skipped. Apart from text controls, an entry counts
        // only while its control is marked required.
        if (c->disabled || c->hidden || (!c->required && !text)) continue;
        if (visible_only && !shown_now(*W, e.FEQ)) continue;
        const std::string value = W->contents(e.FEQ);
        bool filled;
        if (text) {
            filled = !only_breaks(value);
            if (!filled && !value.empty()) W->change(e.FEQ, "");
        } else {
            // The picture decides what blank means: "@n10.2" becomes "N10.2", and for pictures
            // starting with N or D a value of zero counts as missing.
            std::string pic = utilclasses::upper_bytes(rt::trim(c->picture));
            if (!pic.empty() && pic[0] == '@') pic.erase(0, 1);
            if (!pic.empty() && (pic[0] == 'N' || pic[0] == 'D'))
                filled = utilclasses::text_number(rt::DEFORMAT(value, c->picture)) != 0;
            else
                filled = !rt::CLIP(value).empty();
        }
        if (!filled) {
            W->select(e.FEQ);
            tell(e);
            return e.FEQ;
        }
    }
    return 0;
}

/*
 * Completes what is typed in one entry from a list or a keyed file. INIT chooses the source
 * through MODE and keeps pointers to the caller's objects, which must stay alive while events are
 * handled. TAKEEVENT sends key strokes to TAKENEWSELECTION and acceptance to TAKEACCEPTED; both
 * look for a candidate with GETQUEUEMATCH, which leaves its text in candidate_. ECON tells whether
 * completion is switched on at the moment, and LASTCOMPLETED stops the same text from being
 * handled twice.
 */
#include "routines/utilclasses/completion.h"

#include <algorithm>

#include "platform/abc/data/file_manager.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

namespace {

// The shifted arrows are the plain codes plus 256: 37 + 256 = 293.
constexpr int kLeft = 37, kRight = 39, kShiftLeft = 293, kShiftRight = 295, kBackspace = 8;

// Letter case and trailing blanks are ignored, so "sm" begins "Smith". Empty typed text begins
// every candidate.
bool begins_or_matches(const std::string& candidate, const std::string& typed) {
    const std::string t = rt::CLIP(typed), c = rt::CLIP(candidate);
    if (utilclasses::upper_bytes(c.substr(0, std::min(c.size(), t.size()))) == utilclasses::upper_bytes(t) &&
        c.size() >= t.size())
        return true;
    return rt::match_wild(t, c, false);
}

}  // namespace

void ENTRYCOMPLETIONCLASS::INIT(rt::ui::Window& window, std::string& entry_variable, int32_t entry,
                                std::string& key_field, uint8_t must_validate, abc::FileManager& file,
                                const rt::file::Key& key) {
    W = &window;
    USEFIELD = &entry_variable;
    ENTRYFIELD = entry;
    FROMFIELD = &key_field;
    MUSTVALIDATE = must_validate;
    FILEMGR = &file;
    FILEKEY = &key;
    ECON = 0;
    MODE = 1;
}

void ENTRYCOMPLETIONCLASS::INIT(rt::ui::Window& window, std::string& entry_variable, int32_t entry,
                                const std::vector<std::string>& list, uint8_t must_validate) {
    W = &window;
    USEFIELD = &entry_variable;
    ENTRYFIELD = entry;
    Q = &list;
    MUSTVALIDATE = must_validate;
    ECON = 0;
    MODE = 0;
}

void ENTRYCOMPLETIONCLASS::TAKEEVENT() {
    if (!W) return;
    switch (W->event()) {
    case rt::Event::Selected:
        // Entering the field switches completion on at once, so the call below can already
        // complete.
        ECON = W->field() == ENTRYFIELD ? 1 : 0;
        TAKENEWSELECTION();
        break;
    case rt::Event::NewSelection:
        TAKENEWSELECTION();
        break;
    case rt::Event::Accepted:
        if (W->field() == ENTRYFIELD) TAKEACCEPTED();
        break;
    default:
        break;
    }
}

// A key that typed a character (or an unknown one: the window reported typed text).
uint8_t ENTRYCOMPLETIONCLASS::KEYVALID() {
    const int key = W ? W->keycode() : 0;
    if (key & (rt::Key::Ctrl | rt::Key::Alt)) return 0;
    if (key == kLeft || key == kRight || key == kShiftLeft || key == kShiftRight) return 0;
    return 1;
}

void ENTRYCOMPLETIONCLASS::TAKENEWSELECTION() { TAKENEWSELECTION(W ? W->field() : 0); }

void ENTRYCOMPLETIONCLASS::TAKENEWSELECTION(int32_t control) {
    if (!W || !USEFIELD) return;
    if (control != ENTRYFIELD) {
        ECON = 0;
        return;
    }
    if (!KEYVALID()) return;
    // While completion is off, a key stroke only switches it on again; the next one is completed.
    // This is also the state after a text without a match.
    if (!ECON) {
        ECON = 1;
        return;
    }
    rt::ui::Control* c = W->edit(ENTRYFIELD);
    const std::string shown = W->contents(ENTRYFIELD);
    // The typed part is what stands before the caret: a caret at 3 means two characters. It is
    // capped by the contents and by 255.
    const size_t typed_len = std::min(size_t(std::max(c->sel_start, 1) - 1), std::min<size_t>(shown.size(), 255));
    const std::string t = shown.substr(0, typed_len);
    // If the person deletes the selected completion, the text before the caret is unchanged, so it
    // is not put straight back.
    if (t == LASTCOMPLETED) return;
    // After Backspace the shortened text is kept, not completed again at once.
    if (!rt::CLIP(t).empty() && W->keycode() != kBackspace) {
        if (GETQUEUEMATCH(t)) {
            *USEFIELD = candidate_;
            // Typing "Sm" with the candidate "Smith" shows the whole word with positions 3 to 5
            // selected, so the next character typed replaces the completed part.
            if (typed_len < rt::CLIP(*USEFIELD).size()) {
                W->change(ENTRYFIELD, *USEFIELD);
                c = W->edit(ENTRYFIELD);
                c->sel_start = int(t.size() + 1);
                c->sel_end = int(rt::CLIP(*USEFIELD).size());
            }
        } else {
            ECON = 0;
        }
    }
    // Recorded after Backspace too: going from "Smi" back to "Sm" stores "Sm", and typing "i"
    // again can complete.
    LASTCOMPLETED = t;
}

// List mode scans from the top, so the order of the list decides between several matches. File
// mode reads a single record, the one reached from the text in key order, and tests only that.
int32_t ENTRYCOMPLETIONCLASS::GETQUEUEMATCH(const std::string& text) {
    candidate_.clear();
    if (MODE == 0) {
        if (!Q) return 0;
        for (size_t i = 0; i < Q->size(); ++i)
            if (begins_or_matches((*Q)[i], text)) {
                candidate_ = (*Q)[i];
                return int32_t(i + 1);
            }
        return 0;
    }
    if (!FILEMGR || !FILEKEY || !FROMFIELD) return 0;
    // The search below overwrites the record buffer, so the caller's record is saved first.
    const int saved = FILEMGR->SaveBuffer();
    FILEMGR->PrimeRecord(false);
    *FROMFIELD = rt::CLIP(text);
    rt::file::SET(FILEMGR->file(), *FILEKEY, *FILEKEY);
    rt::file::NEXT(FILEMGR->file());
    int32_t found = 0;
    if (!rt::ERRORCODE() && begins_or_matches(*FROMFIELD, text)) {
        // Copied out before RestoreBuffer is called, since FROMFIELD points into the record
        // buffer.
        candidate_ = *FROMFIELD;
        found = 1;
    }
    int id = saved;
    FILEMGR->RestoreBuffer(id, found == 0);
    return found;
}

void ENTRYCOMPLETIONCLASS::TAKEACCEPTED() {
    if (!W || !USEFIELD || !MUSTVALIDATE) return;
    *USEFIELD = W->contents(ENTRYFIELD);
    // The test is the one used for completion, so the beginning of a candidate is accepted as
    // well. On a miss the entry is selected again and both the variable and the shown text are
    // emptied.
    if (GETQUEUEMATCH(*USEFIELD) == 0) {
        W->select(ENTRYFIELD);
        USEFIELD->clear();
        W->change(ENTRYFIELD, "");
    }
}

/*
 * Restyles the buttons of a window from a table of rows kept sorted by caption. INIT fills the
 * table from a file and COPYQ from a list, and one of them has to run first, because the checking
 * methods do nothing without ACTIVE and BTNQ. CHECKBUTTONS then walks the controls, CHECKBUTTON
 * finds the row for a caption, and ASSIGN applies that row's caption and icon to the control.
 */
#include "routines/utilclasses/btnicons.h"

#include <algorithm>
#include <filesystem>

#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/disk.h"
#include "routines/utilclasses/strings.h"

#define BTNFILE_FIELDS(F) F(BTNTEXT, String, 256) F(ICON, String, 256) F(NEWBTNTEXT, String, 256)
RT_RECORD(BtnFileRecord, BTNFILE_FIELDS)

namespace {

const rt::file::FileDecl& btnfile_decl() {
    static const auto d = [] {
        rt::file::FileDecl d;
        d.label = "BTNFILE";
        d.prefix = "BTN";
        d.kit_name = "BtnFile";
        d.driver = rt::file::Driver::Basic;
        d.create = false;
        rt::file::bind_record<BtnFileRecord>(d);
        return d;
    }();
    return d;
}

const char* const kBuiltin[] = {
    "Application", "Hand",      "Question", "Exclamation", "Asterisk",  "Pick",      "Save",      "Print",
    "Paste",       "Open",      "New",      "Help",        "Cut",       "Copy",      "Child",     "Frame",
    "NoPrint",     "Zoom",      "NextPage", "PrevPage",    "JumpPage",  "Thumbnail", "Tick",      "Cross",
    "Connect",     "Print1",    "Ellipsis", "VCRTop",      "VCRRewind", "VCRBack",   "VCRPlay",   "VCRFastForward",
    "VCRBottom",   "VCRLocate", "None"};

// upper_bound places a row after those with an identical caption, so duplicates keep their order
// of arrival and CHECKBUTTON, which stops at its first match, uses the earliest.
void insert_sorted(TBTNQ& q, TBTNQ_ENTRY e) {
    auto at = std::upper_bound(q.begin(), q.end(), e, [](const auto& a, const auto& b) { return a.BTNTEXT < b.BTNTEXT; });
    q.insert(at, std::move(e));
}

bool is_blank_word(const std::string& s) { return utilclasses::upper_bytes(rt::CLIP(s)) == "<BLANK>"; }

bool file_exists(const std::string& name) {
    std::error_code ec;
    // With the error_code overload a failed lookup gives false instead of throwing.
    return std::filesystem::is_regular_file(utilclasses::native_path(name), ec);
}

}  // namespace

std::string VSBTNICNMGRCLASS::builtin_icon(const std::string& text) {
    const std::string t = rt::CLIP(text);
    // The prefix is tested in any letter case on at most five bytes, so a shorter text simply
    // fails the test and comes back unchanged.
    if (utilclasses::upper_bytes(t.substr(0, std::min<size_t>(t.size(), 5))) != "ICON:") return text;
    for (const char* name : kBuiltin)
        if (utilclasses::upper_bytes(t.substr(5)) == utilclasses::upper_bytes(name)) return std::string("ICON:") + name;
    return text;
}

void VSBTNICNMGRCLASS::INIT(const std::string& file_name) {
    if (!BTNQ) BTNQ = std::make_unique<TBTNQ>();
    ACTIVE = 1;
    const std::string name = rt::CLIP(file_name);
    // A blank or missing name still leaves an active object with its present rows, which is how
    // COPYQ gets its queue.
    if (name.empty() || !file_exists(name)) return;
    BtnFileRecord rec;
    rt::file::File f(btnfile_decl(), &rec);
    f.set_name(name);
    // Cleared before the open, so a file that cannot be opened leaves an empty table rather than
    // the previous rows.
    BTNQ->clear();
    rt::file::OPEN(f, rt::file::mode::ReadWrite | rt::file::mode::DenyWrite);
    if (rt::ERRORCODE()) return;
    rt::file::SET(f);
    // The comma runs NEXT first and then tests its error code; the end of the file and a read
    // error both end the loop.
    while (rt::file::NEXT(f), !rt::ERRORCODE()) {
        TBTNQ_ENTRY e{rec.BTNTEXT, builtin_icon(rec.ICON), rec.NEWBTNTEXT};
        // A new caption starting with '?' is stored as empty, so ASSIGN leaves the button's
        // caption alone.
        if (!e.NEWBTNTEXT.empty() && e.NEWBTNTEXT[0] == '?') e.NEWBTNTEXT.clear();
        insert_sorted(*BTNQ, std::move(e));
    }
    rt::file::CLOSE(f);
}

void VSBTNICNMGRCLASS::COPYQ(const TBTNQ& list) {
    INIT("");
    BTNQ->clear();
    for (const auto& e : list) insert_sorted(*BTNQ, e);
}

void VSBTNICNMGRCLASS::CHECKBUTTONS() {
    rt::ui::Window* w = W ? W : rt::ui::Window::current();
    if (!ACTIVE || !w) return;
    for (int feq = 1; feq <= w->count(); ++feq) {
        const rt::ui::Control* c = w->control(feq);
        if (c->kind == rt::ui::ControlKind::Button && !rt::CLIP(c->text).empty()) CHECKBUTTON(feq, c->text);
    }
}

void VSBTNICNMGRCLASS::CHECKBUTTON(int32_t control, const std::string& caption) {
    if (!ACTIVE || !BTNQ) return;
    for (const auto& e : *BTNQ)
        if (rt::CLIP(e.BTNTEXT) == rt::CLIP(caption)) {
            ASSIGN(control, e);
            // One row at most is applied per call, so a replaced caption is not looked up in its
            // turn.
            return;
        }
}

void VSBTNICNMGRCLASS::ASSIGN(int32_t control, const TBTNQ_ENTRY& e) {
    rt::ui::Window* w = W ? W : rt::ui::Window::current();
    if (!w || control < 1 || control > w->count()) return;
    const rt::ui::Control* c = w->control(control);
    if (is_blank_word(e.NEWBTNTEXT)) {
        if (!rt::CLIP(c->text).empty()) w->set_text(control, "");
    } else if (!rt::CLIP(e.NEWBTNTEXT).empty()) {
        w->set_text(control, rt::CLIP(e.NEWBTNTEXT));
    }
    // Fetched again so that the icon tests below read the control as it stands after the caption
    // change.
    c = w->control(control);
    const std::string icon = rt::CLIP(e.ICON);
    if (is_blank_word(icon)) {
        w->set_icon(control, "");
        return;
    }
    if (icon.empty() || rt::equal_nocase(icon, c->icon) || rt::equal_nocase(icon, "~" + c->icon)) return;
    // PATH is joined without a separator, so it must end with its own. It applies only to names
    // without a backslash or a leading '~'; the folder is tried first, then the bare name, and a
    // name found in neither place leaves the icon as it was.
    if (!rt::CLIP(PATH).empty() && icon[0] != '~' && icon.find('\\') == std::string::npos) {
        std::string in_path = rt::CLIP(PATH) + icon;
        if (file_exists(in_path)) w->set_icon(control, in_path);
        else if (file_exists(icon)) w->set_icon(control, icon);
        return;
    }
    w->set_icon(control, icon);
}

// PATH and W survive, so a later INIT or COPYQ resumes with the same folder and window.
void VSBTNICNMGRCLASS::KILL() {
    if (!ACTIVE) return;
    BTNQ.reset();
    ACTIVE = 0;
}

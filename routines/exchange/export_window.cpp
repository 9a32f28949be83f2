// The windows "Choose Fields for Export..." of the seven file kinds.
#include <algorithm>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/help/help.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"
#include "routines/exchange/procedures.h"
#include "routines/exchange/remembered.h"
#include "routines/exchange/windows.h"

namespace exchange {

namespace {

using abc::Level;
using rt::ui::ControlKind;

// AFQ / EFQ rows: FAKEMARK, MARK, FIELD, PICTURE, and the caption the lists show in place of
// the field's name (the header line still writes the name).
enum { QFake, QMark, QField, QPicture, QCaption };

// Holds one run of the window where a person picks, orders and formats the fields of an export.
// afq_ is the list offered and efq_ the list chosen; add(), remove() and shift() edit efq_, whose
// order becomes the order of the columns. run() opens the files, restores the saved choice, builds
// the controls and handles events until the window closes; OK passes through ask_credentials() and
// the choice of a file to run_export(). Marks on the rows, not the list's selected row, decide
// what Add and Remove take.
class ExportWindow {
public:
    explicit ExportWindow(const Member& m) : m_(m) {}
    void run();

private:
    void build();
    void mark(rt::ui::Queue& q, int list, int& anchor, bool select_only = false);
    void add();
    void remove();
    void shift(int by);
    void show_picture();
    int run_export(bool clear_credentials);
    bool ask_credentials(bool& clear);
    std::string setting_name(const char* ending) const { return std::string("Exp") + m_.x + ending; }

    // Held by reference, so the Member must last as long as run() does.
    const Member& m_;
    rt::ui::Queue afq_, efq_;
    // 1-based rows from which a Shift range starts. At 0 there is no anchor, so a first Shift
    // click in the chosen list marks just that row.
    int anchor_a_ = 1, anchor_e_ = 0;
    uint8_t header_ = 0, save_box_ = 0;
    // 0 is off, 1 is on, 2 is on but last left by Cancel. Any value but 0 restores and stores the
    // list; only 1 ticks the box.
    int save_ = 0;
    rt::ui::Window w_{"Choose Fields for Export..."};
    int all_ = 0, add_ = 0, remove_ = 0, up_ = 0, down_ = 0, picture_ = 0, efl_ = 0, picture_text_ = 0;
    int header_box_ = 0, save_feq_ = 0, ok_ = 0, cancel_ = 0, help_ = 0;
};

// "@S1000" shows as "Alpha-numeric", "@N30.9" as "Numeric", and "@D2" as it stands. The size test
// keeps p[1] within an empty or one-character picture.
std::string picture_display(const std::string& p) {
    if (p.size() >= 2 && (p[1] == 'S' || p[1] == 's')) return "Alpha-numeric";
    if (p.size() >= 2 && (p[1] == 'N' || p[1] == 'n')) return "Numeric";
    return p;
}

// Both columns change together; marked() reads only QMark, so write marks through here to keep the
// two equal.
void set_mark(rt::ui::QueueRow& r, bool on) { r[QFake] = r[QMark] = on ? "1" : "0"; }
bool marked(const rt::ui::QueueRow& r) { return r[QMark] == "1"; }

// Needs header_, save_box_ and SET filled in beforehand, because the check boxes are tied to the
// two members and the lists take their look from SET.
void ExportWindow::build() {
    const std::string line = SET.SPREADSHEETSTYLE ? "_" : "";
    all_ = w_.add(ControlKind::List, "?ALLFIELDSLIST");
    w_.set_format(all_, "200L(1)" + line + "~All Fields~@s50@#5#");
    w_.from(all_, &afq_);
    auto button = [&](const char* name, const char* text, const char* tip) { return add_button(w_, name, text, tip); };
    add_ = button("?ADDBUTTON", "Add", "Add Highlighted Field to Export...");
    remove_ = button("?REMOVEBUTTON", "Remove", "Remove Highlighted Field from Export...");
    up_ = button("?SHIFTUPBUTTON", "Shift Up", "Shift Up one field...");
    down_ = button("?SHIFTDOWNBUTTON", "Shift Down", "Shift Down one field...");
    picture_ = button("?PICTUREBUTTON", "&Picture", "Define Picture for Export Field...");
    efl_ = w_.add(ControlKind::List, "?EXPORTFIELDSLIST");
    w_.set_format(efl_, "200L(1)" + line + "~Export Fields~@s50@#5#");
    w_.from(efl_, &efq_);
    int group = w_.add(ControlKind::Group, "?PICTUREGROUP", "Picture");
    picture_text_ = w_.add(ControlKind::String, "?EXPORTPICTURE", "", group);
    header_box_ = w_.add(ControlKind::Check, "?INCLUDEHEADERRECORD", " Include &header record with field names.");
    w_.use(header_box_, header_);
    save_feq_ = w_.add(ControlKind::Check, "?SAVESETTINGS", " Save Export Settings.");
    w_.use(save_feq_, save_box_);
    ok_ = button("?OKBUTTON", "OK", "Start Exporting Records...");
    cancel_ = button("?CANCELBUTTON", "Cancel", "Cancel and Return...");
    help_ = button("?HELPBUTTON", "&Help", "Displays Help Window...");
    w_.set_role(cancel_, rt::ui::ButtonRole::Cancel);
    // A colour of 0 counts as not set and gives way to the fixed one.
    w_.set_background(0, SET.COLOR ? SET.COLOR : 0xF2CFB5);
    w_.set_vcr(all_, SET.SETSCROLLBAR == 0);
    w_.set_vcr(efl_, SET.SETSCROLLBAR == 0);
}

// Marking by the key that chose the row: a click selects only, Ctrl or Space toggles, Shift
// marks the range from the anchor.
void ExportWindow::mark(rt::ui::Queue& q, int list, int& anchor, bool select_only) {
    const int cur = w_.selected(list);
    if (cur < 1 || cur > int(q.size())) return;
    const int key = select_only ? 1 : w_.keycode();
    // The low byte must hold a key, so Shift with nothing else is not taken for a range.
    const bool shift = (key & rt::Key::Shift) && (key & 0xff) != 0;
    const bool toggle = key == 32 || key == 513 || key == 529;
    if (toggle) {
        anchor = cur;
        set_mark(q[size_t(cur - 1)], !marked(q[size_t(cur - 1)]));
    } else if (shift && anchor > 0) {
        const int lo = std::min(anchor, cur), hi = std::max(anchor, cur);
        // Clears the rows outside the range too, and leaves the anchor alone: with the anchor at
        // 3, Shift on 6 marks 3 to 6, then Shift on 1 marks 1 to 3. Walking the queue rather than
        // lo to hi keeps an anchor left beyond a shortened list from indexing past its end.
        for (int i = 1; i <= int(q.size()); ++i) set_mark(q[size_t(i - 1)], i >= lo && i <= hi);
    } else {
        anchor = cur;
        for (auto& r : q) set_mark(r, false);
        set_mark(q[size_t(cur - 1)], true);
    }
    w_.refresh_list(list);
}

void ExportWindow::add() {
    for (const auto& a : afq_) {
        if (!marked(a)) continue;
        // A field already chosen is only marked again, so it is never exported twice by Add and
        // keeps its place and any picture given to it.
        auto it = std::find_if(efq_.begin(), efq_.end(), [&](auto& e) { return e[QField] == a[QField]; });
        if (it != efq_.end()) {
            set_mark(*it, true);
        } else {
            efq_.push_back(a);
            set_mark(efq_.back(), true);
        }
    }
    // Gives Shift Up, Shift Down and Picture a row to act on, as they work on the selected row.
    if (!efq_.empty() && w_.selected(efl_) < 1) w_.set_selected(efl_, 1);
}

void ExportWindow::remove() {
    int cur = w_.selected(efl_);
    // Runs from the end so that an erase does not move the rows still to be looked at. The
    // selection steps back for each row removed at or above it: with rows 2 and 4 marked and 4
    // selected, it goes to 3, then 2, which is the former row 3.
    for (int i = int(efq_.size()); i >= 1; --i) {
        if (!marked(efq_[size_t(i - 1)])) continue;
        efq_.erase(efq_.begin() + (i - 1));
        if (i <= cur) --cur;
    }
    w_.refresh_list(efl_);
    // Removing the selected first row brings cur to 0, which the clamp lifts to 1.
    if (!efq_.empty()) w_.set_selected(efl_, std::clamp(cur, 1, int(efq_.size())));
}

// Moves the selected row only, whatever is marked. The whole row is swapped, so its picture and
// mark go with it, and the selection follows; at either end nothing happens.
void ExportWindow::shift(int by) {
    const int cur = w_.selected(efl_);
    const int to = cur + by;
    if (cur < 1 || to < 1 || to > int(efq_.size())) return;
    std::swap(efq_[size_t(cur - 1)], efq_[size_t(to - 1)]);
    w_.refresh_list(efl_);
    w_.set_selected(efl_, to);
}

void ExportWindow::show_picture() {
    const int cur = w_.selected(efl_);
    w_.set_text(picture_text_, cur >= 1 && cur <= int(efq_.size()) ? picture_display(efq_[size_t(cur - 1)][QPicture]) : "");
}

// Sealed card and bank numbers leave the program in the clear only when a supervisor says so,
// warned; everyone else writes them masked. False: the person cancelled.
bool ExportWindow::ask_credentials(bool& clear) {
    // Set before any return, so each path except an explicit Yes leaves the numbers masked.
    clear = false;
    const rt::file::FileDecl& decl = data::file_decl(m_.file);
    const bool sealed = std::any_of(efq_.begin(), efq_.end(), [&](const auto& e) {
        // A name the record does not know gives null and counts as not sealed.
        const rt::file::FieldDecl* f = record_field(decl, e[QField]);
        return f && is_sealed(decl, *f);
    });
    // True here means go on, not write in the clear: without sealed fields there is nothing to
    // ask, and below supervisor the export proceeds masked without a question.
    if (!sealed || security::ds_CurrentLevel(0) != security::LevelSupervisor) return true;
    const int answer = rt::MESSAGE(
        "The fields chosen hold card or bank numbers.|Write them in the clear? Anyone who can read the file "
        "can then use them.|No writes them masked.",
        "Card and Bank Numbers", rt::Icon::Exclamation, rt::Button::Yes | rt::Button::No | rt::Button::Cancel,
        rt::Button::No);
    if (answer == rt::Button::Cancel) return false;
    clear = answer == rt::Button::Yes;
    return true;
}

// Expects the data file opened by run() and the comma file opened by EXPORTBASIC_OPENFILE. The
// result is Completed only when the walk reached its end, nothing failed and at least one record
// was written.
int ExportWindow::run_export(bool clear_credentials) {
    FieldList fields;
    for (const auto& e : efq_) fields.push_back({e[QField], e[QPicture], e[QCaption]});
    rt::file::File& file = data::access(m_.file)->file();
    auto key = data::find_key(m_.export_key);
    // ExportRun keeps the reference to the file and the pointer to the key, so key has to stay
    // declared before run and outlive it.
    ExportRun run(file, key ? &*key : nullptr, fields, header_ != 0, clear_credentials);
    int response = abc::Response::Cancelled;
    bool walked = false, finished = false;
    if (run.start()) {
        if (rt::file::RECORDS(file) == 0) {
            rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Asterisk);
        } else {
            walked = true;
            // Each step writes up to 200 records before the progress window gets its turn. step()
            // also returns false after a write failure, so finished alone does not mean success;
            // failed() is asked as well.
            finished = run_progress(
                "Exporting Records", m_.export_text, [&] { return run.step(200); }, [&] { return run.percent(); });
            if (finished && !run.failed() && run.written() > 0) response = abc::Response::Completed;
        }
    }
    // Reached on every path, a failed start included. It comes before the summary because closing
    // is what puts the temporary file in the target's place, and the summary names the target.
    EXPORTBASIC_CLOSEFILE();
    if (walked) {
        std::string text = std::to_string(run.written()) + " record(s) written to " + csv::file_path() + ".";
        if (!finished) text += "|The export was cancelled: the file holds the records written before.";
        else if (run.failed()) text += "|The export stopped: the file holds the records written before.";
        if (run.masks()) text += "|Card and bank numbers are written masked.";
        rt::MESSAGE(text, response == abc::Response::Completed ? "Export Completed" : "Export Not Complete",
                    response == abc::Response::Completed ? rt::Icon::Asterisk : rt::Icon::Exclamation);
    }
    return response;
}

void ExportWindow::run() {
    routines::errors()->SetProcedureName(m_.export_name);
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = abc::Response::Cancelled;
    for (const auto& f : field_list(m_)) afq_.push_back({"0", "0", f.name, f.picture, f.caption});
    abc::RelationManager* rel = data::relate(m_.file);
    // Has to precede Open(), which it affects.
    if (m_.with_related) rel->SetOpenRelated();
    // The two opens are kept apart so that, if one fails, the window is not shown but the other is
    // still closed below.
    const bool opened = rel->Open() == Level::Benign;
    const bool impexp = RELATE_IMPEXP->Open() == Level::Benign;
    read_setup();
    save_ = setting(setting_name("SaveSettings"));
    header_ = uint8_t(setting(setting_name("IncludeHeaderRecord")) != 0);
    // After a Cancel the stored 2 leaves the box clear although the fields are still restored.
    save_box_ = uint8_t(save_ == 1);
    if (save_ && impexp) {
        // A restored field gets its default picture: without one it would be written empty.
        for (const auto& [name, source] : remembered('E', m_.code)) {
            (void)source;
            std::string picture;
            for (const auto& f : field_list(m_))
                if (f.name == name) picture = f.picture;
            efq_.push_back({"1", "1", name, picture, caption_of(m_, name)});
        }
    }
    // Kept because choosing a file may change the process's current directory; it is put back once
    // the window is done.
    const std::string cwd = std::filesystem::current_path().string();
    help::tagHTMLHelp help;
    int response = abc::Response::Cancelled;
    if (opened && impexp) {
        build();
        w_.open();
        w_.set_selected(all_, 1);
        help.Init("qvxman.chm");
        help.SetTopic("idh_winexportinventoryfile");
        show_picture();
        while (w_.accept()) {
            const int ev = w_.event(), f = w_.field();
            // Scrolling is tried first, and an event it takes goes no further. Passing true makes
            // mark() ignore the last key, so a held Shift or Ctrl neither extends nor toggles.
            if ((f == all_ && scroll_list(w_, all_, ev, int(afq_.size()))) ||
                (f == efl_ && scroll_list(w_, efl_, ev, int(efq_.size())))) {
                // The row scrolled to is chosen as an arrow key chooses it.
                if (f == all_) mark(afq_, all_, anchor_a_, true);
                else mark(efq_, efl_, anchor_e_, true);
            } else if (ev == rt::Event::NewSelection || (ev == rt::Event::Accepted && (f == all_ || f == efl_))) {
                if (f == all_) mark(afq_, all_, anchor_a_);
                if (f == efl_) mark(efq_, efl_, anchor_e_);
            } else if (ev == rt::Event::Accepted) {
                if (f == save_feq_) {
                    // Only touching the box turns a stored 2 into 1 or 0; otherwise it stays as it
                    // was read.
                    save_ = save_box_;
                } else if (f == add_) {
                    add();
                    w_.refresh_list(efl_);
                } else if (f == remove_) {
                    remove();
                } else if (f == up_) {
                    shift(-1);
                } else if (f == down_) {
                    shift(1);
                } else if (f == picture_) {
                    const int cur = w_.selected(efl_);
                    if (cur >= 1 && cur <= int(efq_.size())) {
                        std::string p = IMPORTEXPORT_ASKPICTURE(efq_[size_t(cur - 1)][QPicture]);
                        // An empty answer keeps the old picture. The change is made in the chosen
                        // row alone, so the list of all fields still has the default.
                        if (!p.empty()) efq_[size_t(cur - 1)][QPicture] = p;
                        w_.refresh_list(efl_);
                    }
                } else if (f == ok_) {
                    if (efq_.empty()) {
                        rt::MESSAGE("You must select one or more fields to export.", "No Fields Selected for Export!",
                                    rt::Icon::Asterisk);
                        w_.select(all_);
                    } else if (bool clear = false; ask_credentials(clear) && EXPORTBASIC_OPENFILE()) {
                        // Cancelling either the question or the choice of file skips this and
                        // leaves the window open with its list intact. Once an export has been
                        // tried the window closes, whatever the outcome.
                        response = run_export(clear);
                        w_.close();
                    }
                } else if (f == cancel_) {
                    if (save_) save_ = 2;
                    w_.close();
                } else if (f == help_) {
                    help.ShowTopic("idh_exportdatafiles.htm");
                }
            }
            // OK and Cancel may have closed the window during this event, and then there is no
            // control left to update.
            if (w_.is_open()) show_picture();
        }
    }
    if (save_ && impexp) {
        // The remembered choice is the list as it stands (not only its marked rows), and it
        // replaces the earlier one, so a field taken out is not restored again.
        std::vector<std::pair<std::string, std::string>> names;
        // Only names and their order are kept; the second value stays empty, and a picture changed
        // here returns to its default next time.
        for (const auto& e : efq_) names.emplace_back(e[QField], "");
        remember('E', m_.code, names);
        store_setting(setting_name("SaveSettings"), save_);
        store_setting(setting_name("IncludeHeaderRecord"), header_);
    } else {
        // The remembered fields are not erased, but with this at 0 the next run does not read
        // them.
        store_setting(setting_name("SaveSettings"), 0);
        store_setting(setting_name("IncludeHeaderRecord"), 0);
    }
    std::error_code ec;
    // The error code form does not throw if the directory has gone meanwhile, so the closing steps
    // below still run.
    std::filesystem::current_path(cwd, ec);
    if (impexp) RELATE_IMPEXP->Close();
    if (opened) rel->Close();
    help.Kill();
    GLOBALRESPONSE = uint8_t(response);
    routines::errors()->SetProcedureName();
}

}  // namespace
}  // namespace exchange

// The window is a temporary, so each call starts with empty lists and fresh anchors; what carries
// over comes from the stored settings.
#define APP_EXPORT_WINDOW(proc, code) \
    void proc() { exchange::ExportWindow(exchange::member(code)).run(); }
// The letter picks the Member and is also the code under which the chosen fields are remembered,
// so changing one cuts off the choices saved under it.
APP_EXPORT_WINDOW(WIN_EXPORTINVENTORY, 'S')
APP_EXPORT_WINDOW(WIN_EXPORTBUSINESSEXPENSE, 'A')
APP_EXPORT_WINDOW(WIN_EXPORTCHECKBOOK, 'K')
APP_EXPORT_WINDOW(WIN_EXPORTCUSTOMER, 'C')
APP_EXPORT_WINDOW(WIN_EXPORTCUSTOMERFINANCE, 'F')
APP_EXPORT_WINDOW(WIN_EXPORTVENDOR, 'V')
APP_EXPORT_WINDOW(WIN_EXPORTVENDORFINANCE, 'E')
#undef APP_EXPORT_WINDOW

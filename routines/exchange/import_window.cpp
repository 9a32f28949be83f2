// The windows "Assign fields for Import..." of the seven file kinds.
#include <algorithm>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/exchange/maintenance.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"
#include "routines/exchange/guards.h"
#include "routines/exchange/procedures.h"
#include "routines/exchange/remembered.h"
#include "routines/exchange/windows.h"

namespace exchange {

namespace {

using abc::Level;
using rt::ui::ControlKind;

// IFQ: FIELD, DISPLAYPICTURE, VALUE, PICTURE.  TFQ: FIELD, EQUALS, SOURCEFIELD, and the
// caption the list shows in place of the field's name.
enum { IfqField, IfqDisplay, IfqValue, IfqPicture };
// These values index a row's cells from 0, while the "#n#" marks in the list formats count from 1:
// TfqCaption is 3 here and "#4#" there. Adding or moving a column means changing the enum, the
// rows built in fill and the formats in build together.
enum { TfqField, TfqEquals, TfqSource, TfqCaption };

// Looks at the letter after the "@": "@S1000" becomes "Alpha-num", "@N30.9" becomes "Numeric", and
// a picture such as "@d2" is shown as it is. The size test comes first so that p[1] exists.
std::string display_picture(const std::string& p) {
    if (p.size() >= 2 && (p[1] == 'S' || p[1] == 's')) return "Alpha-num";
    if (p.size() >= 2 && (p[1] == 'N' || p[1] == 'n')) return "Numeric";
    return p;
}

std::string cut(const std::string& s, int n) { return rt::LEN(s) > n ? rt::SUB(s, 1, n) : s; }

// Lets a clerk pair the columns of a comma file with the fields of one file kind, then runs the
// import. run opens the files, fill loads the two queues, build makes the controls, and the event
// loop edits the pairings until run_import or Cancel closes the window. ifq_ holds the file's
// columns and tfq_ the target fields; a pairing is nothing more than a column's name stored in a
// target row.
class ImportWindow {
public:
    explicit ImportWindow(const Member& m) : m_(m) {}
    void run();

private:
    bool fill();
    void build();
    void tie_options();
    void run_import();
    void close_steps();
    std::string setting_name(const char* ending) const { return std::string("Imp") + m_.x + ending; }

    // A reference into the static table of members(), so it outlives the window.
    const Member& m_;
    rt::ui::Queue ifq_, tfq_;
    uint8_t strip_ = 0, empty_ = 0, update_ = 0;
    // Holds three states: 0 does not save, 1 saves, and 2 means saving was on when Cancel was
    // pressed. Since 2 is not zero, the next opening still restores the pairings and close_steps
    // still saves.
    int save_ = 0;
    // The tick box's own variable, set only when save_ is 1, so after a cancel the box opens
    // unticked. save_ follows it only once the clerk clicks the box.
    uint8_t save_box_ = 0;
    bool files_open_ = false;
    int64_t file_size_ = 0;
    // Declared after the queues, so it is destroyed before them; build hands it pointers to both.
    rt::ui::Window w_{"Assign fields for Import..."};
    int list_i_ = 0, list_t_ = 0, next_ = 0, picture_ = 0, assign_ = 0, auto_ = 0, unassign_ = 0;
    int strip_box_ = 0, empty_box_ = 0, update_box_ = 0, save_box_feq_ = 0, ok_ = 0, help_ = 0, cancel_ = 0;
};

// Names the columns from the first record and judges their types from the second, because the
// first may hold field names and not data. False means there is no record, or no column, to
// import.
bool ImportWindow::fill() {
    ifq_.clear();
    tfq_.clear();
    for (const auto& f : field_list(m_)) tfq_.push_back({f.name, "", "", f.caption});
    if (!IMPORTBASIC_NEXTRECORD()) return false;
    for (int n = 1; IMPORTBASIC_NEXTFIELD(); ++n)
        ifq_.push_back({"Field_" + std::to_string(n), "Alpha-num", cut(G::ImportExport_Field, 100), "@S1000"});
    if (ifq_.empty()) return false;
    if (IMPORTBASIC_NEXTRECORD()) {
        // A column whose second value is reported as 2 becomes numeric; the rest keep the "@S1000"
        // given above. With only one record in the file, all columns stay alphanumeric.
        for (auto& row : ifq_) {
            if (IMPORTBASIC_NEXTFIELD() == 2) {
                row[IfqPicture] = "@N30.9";
                row[IfqDisplay] = "Numeric";
            }
        }
    }
    // Looking at the second record moved the reader on, so the file is reset and a record read
    // again before the Next button goes on from there.
    IMPORTBASIC_RESETFILE(m_.code == 'S' ? 0 : 1);
    IMPORTBASIC_NEXTRECORD();
    if (save_) {
        // Restored pairings are matched by field name, so a remembered field that is not in the
        // list is passed over.
        for (const auto& [field, source] : remembered('I', m_.code)) {
            for (auto& t : tfq_)
                if (rt::equal_nocase(t[TfqField], field) && !source.empty()) {
                    t[TfqEquals] = "=";
                    t[TfqSource] = cut(source, 50);
                }
        }
    }
    return true;
}

void ImportWindow::build() {
    list_i_ = w_.add(ControlKind::List, "?IMPORTFIELDSLIST");
    w_.set_format(list_i_, std::string("42L(1)|") + (SET.SPREADSHEETSTYLE ? "_" : "") +
                               "~Import Field~@s50@40L(1)|~Picture~@s30@150L(1)~Value~@s100@");
    w_.from(list_i_, &ifq_);
    list_t_ = w_.add(ControlKind::List, "?TARGETFIELDSLIST");
    // The marks pick the cells to show: "#4#" the caption, "#2#" the equals sign and "#3#" the
    // source column. Cell 1, the field's name, is not shown, though pairing works by it.
    w_.set_format(list_t_, std::string("65L(1)|") + (SET.SPREADSHEETSTYLE ? "_" : "") +
                               "~Target Field~@s50@#4#8C|~=~@s1@#2#65L(1)~Import Field~@s50@#3#");
    w_.from(list_t_, &tfq_);
    auto button = [&](const char* name, const char* text, const char* tip) { return add_button(w_, name, text, tip); };
    next_ = button("?NEXTBUTTON", "Ne&xt", "Select the next record in the file...");
    picture_ = button("?PICTUREBUTTON", "&Picture", "Format Input picture for field...");
    assign_ = button("?ASSIGNBUTTON", "&Assign", "Assigns the Highlighted field on the left to the Target Field...");
    auto_ = button("?AUTOASSIGNBUTTON", "A&uto", "Auto Assign Record to target...");
    unassign_ = button("?UNASSIGNBUTTON", "&Unassign", "UnAssign Record...");
    strip_box_ = w_.add(ControlKind::Check, "?STRIPHEADERRECORD", " Strip &header record (field names).");
    w_.use(strip_box_, strip_);
    empty_box_ = w_.add(ControlKind::Check, "?EMPTYRECORDS", " Empty File before importing records.");
    w_.use(empty_box_, empty_);
    update_box_ = w_.add(ControlKind::Check, "?UPDATERECORDS", " Update existing records.");
    w_.use(update_box_, update_);
    save_box_feq_ = w_.add(ControlKind::Check, "?SAVESETTINGS", " Save Import Settings.");
    w_.use(save_box_feq_, save_box_);
    ok_ = button("?OKBUTTON", "&OK", "Start the Import Process...");
    help_ = button("?HELPBUTTON", "Help", "Calls the Help window...");
    cancel_ = button("?CANCELBUTTON", "&Cancel", "Cancel Import and return to Main Window...");
    w_.set_role(cancel_, rt::ui::ButtonRole::Cancel);
    if (SET.COLOR) w_.set_background(0, SET.COLOR);
    w_.set_vcr(list_i_, SET.SETSCROLLBAR == 0);
    w_.set_vcr(list_t_, SET.SETSCROLLBAR == 0);
}

// Emptying and updating exclude each other, so the chosen one disables the other's box. If the
// stored settings have both on, emptying wins, as it does in run_import.
void ImportWindow::tie_options() {
    if (empty_) {
        w_.disable(update_box_);
        w_.enable(empty_box_);
    } else if (update_) {
        // Updating forces the header record to be stripped. As this runs after each event, the
        // strip box cannot stay unticked while updating is on.
        strip_ = 1;
        w_.disable(empty_box_);
        w_.enable(update_box_);
    } else {
        w_.enable(update_box_);
        w_.enable(empty_box_);
    }
    w_.display();
}

void ImportWindow::run_import() {
    std::vector<Pairing> pairings;
    for (const auto& t : tfq_) {
        if (t[TfqSource].empty()) continue;
        // Turns the column's name back into its number, counted from 1: "Field_3" sits at index 2
        // and gives 3. One column may feed several fields, and a remembered source that this file
        // lacks gives no pairing.
        for (size_t i = 0; i < ifq_.size(); ++i)
            if (rt::equal_nocase(ifq_[i][IfqField], t[TfqSource]))
                pairings.push_back({t[TfqField], int(i + 1), ifq_[i][IfqPicture]});
    }
    ImportOptions opt;
    opt.update = update_ && !empty_;
    opt.empty = empty_;
    opt.strip_header = strip_;
    ImportRun run(m_, std::move(pairings), opt);
    if (run.start()) {
        // The second function gives the percentage: 50,000 bytes read of 200,000 gives 25. It is
        // capped at 100, and the test for a size above zero keeps the division from failing.
        const bool finished = run_progress(
            "Importing Records", m_.import_text, [&] { return run.step(500); },
            [&] { return file_size_ > 0 ? int(std::min<int64_t>(100, csv::bytes_read() * 100 / file_size_)) : 100; });
        // Called before the result is read, because the summary and the title below depend on how
        // the run ended.
        if (!finished) run.cancel();
    }
    IMPORTBASIC_CLOSEFILE();
    const auto& r = run.result();
    if (r.failed && r.inserted == 0 && r.updated == 0 && r.problems.empty()) {
        GLOBALRESPONSE = abc::Response::Cancelled;  // the lock or the emptying was refused, and said so
        return;
    }
    // What the import stored is checked with the rest of the folder, and a fault named.
    const std::string checked = r.inserted || r.updated ? exchange::maintenance::checked_folder_words() : std::string();
    // Masked values or blank lines bring up the "Import Not Complete" title even when the run
    // itself is complete, while the response set at the end depends on complete() alone.
    if (!r.complete() || r.masked || !csv::blank_lines().empty()) {
        rt::MESSAGE(run.summary() + checked, r.cancelled ? "Import Cancelled" : "Import Not Complete",
                    r.refused || r.failed ? rt::Icon::Exclamation : rt::Icon::Asterisk);
    } else {
        // As the export does: what was done, counted.
        rt::MESSAGE(run.summary() + checked, "Import Completed", rt::Icon::Asterisk);
    }
    GLOBALRESPONSE = r.complete() ? abc::Response::Completed : abc::Response::Cancelled;
}

// Runs after an import, a cancel and a failed opening alike. With saving off, the four settings
// are zeroed but the remembered pairings are left alone; fill does not read them while save_ is 0.
void ImportWindow::close_steps() {
    if (save_) {
        std::vector<std::pair<std::string, std::string>> choices;
        for (const auto& t : tfq_)
            if (!t[TfqSource].empty()) choices.emplace_back(t[TfqField], t[TfqSource]);
        remember('I', m_.code, choices);
        store_setting(setting_name("UpdateRecords"), update_);
        store_setting(setting_name("EmptyRecords"), empty_);
        store_setting(setting_name("SaveSettings"), save_);
        store_setting(setting_name("StripHeaderRecord"), strip_);
    } else {
        for (const char* e : {"UpdateRecords", "EmptyRecords", "SaveSettings", "StripHeaderRecord"})
            store_setting(setting_name(e), 0);
    }
    // The comma file is closed on every way out, so the next opening on this thread starts clean.
    IMPORTBASIC_CLOSEFILE();
}

void ImportWindow::run() {
    routines::errors()->SetProcedureName(m_.import_name);
    GLOBALREQUEST = 0;
    // Set before anything can fail, so every early way out reports a cancelled import.
    GLOBALRESPONSE = abc::Response::Cancelled;
    // Access is checked before any file is opened, so this return has nothing to close and only
    // clears the procedure name.
    if (!may_use(m_.import_name)) return routines::errors()->SetProcedureName();
    abc::RelationManager* rel = data::relate(m_.file);
    if (m_.with_related) rel->SetOpenRelated();
    files_open_ = RELATE_IMPEXP->Open() == Level::Benign;
    // Open() stands before the && so that it is called even when the first opening failed; the end
    // of this method closes both.
    files_open_ = rel->Open() == Level::Benign && files_open_;
    if (m_.code != 'F') read_setup();
    update_ = uint8_t(setting(setting_name("UpdateRecords")) != 0);
    empty_ = uint8_t(setting(setting_name("EmptyRecords")) != 0);
    save_ = setting(setting_name("SaveSettings"));
    strip_ = uint8_t(setting(setting_name("StripHeaderRecord")) != 0);
    save_box_ = uint8_t(save_ == 1);
    help::tagHTMLHelp help;
    // The order matters: the comma file is opened only if the data files are, and fill reads from
    // the file just opened. If one step fails, no window is shown and control goes straight to
    // close_steps.
    if (files_open_ && (file_size_ = IMPORTBASIC_OPENFILE()) > 0 && fill()) {
        build();
        w_.open();
        tie_options();
        help.Init("qvxman.chm");
        w_.select(ok_);
        while (w_.accept()) {
            const int ev = w_.event(), f = w_.field();
            // Rows are counted from 1 and 0 means none, hence the tests for > 0 and the "- 1" at
            // each queue access below.
            const int ri = ifq_.empty() ? 0 : w_.selected(list_i_);
            const int rtg = tfq_.empty() ? 0 : w_.selected(list_t_);
            // Choosing a column moves the other list to the first field it feeds, and the next
            // branch does the reverse. Without a pairing the other list stays where it is.
            if (ev == rt::Event::NewSelection && f == list_i_ && ri > 0) {
                for (size_t t = 0; t < tfq_.size(); ++t)
                    if (rt::equal_nocase(tfq_[t][TfqSource], ifq_[size_t(ri - 1)][IfqField])) {
                        w_.set_selected(list_t_, int(t + 1));
                        break;
                    }
            } else if (ev == rt::Event::NewSelection && f == list_t_ && rtg > 0) {
                for (size_t i = 0; i < ifq_.size(); ++i)
                    if (rt::equal_nocase(ifq_[i][IfqField], tfq_[size_t(rtg - 1)][TfqSource])) {
                        w_.set_selected(list_i_, int(i + 1));
                        break;
                    }
            } else if ((f == list_i_ && scroll_list(w_, list_i_, ev, int(ifq_.size()))) ||
                       (f == list_t_ && scroll_list(w_, list_t_, ev, int(tfq_.size())))) {
                // the chosen row moved
            } else if (ev == rt::Event::Accepted) {
                if (f == save_box_feq_) {
                    save_ = save_box_;
                } else if (f == next_) {
                    if (!IMPORTBASIC_NEXTRECORD()) {
                        w_.disable(next_);
                    } else {
                        for (auto& row : ifq_)
                            if (IMPORTBASIC_NEXTFIELD()) row[IfqValue] = cut(G::ImportExport_Field, 100);
                        // Auto compares the values on show with field names, which makes sense
                        // only while the first record is shown, so moving on switches it off.
                        w_.disable(auto_);
                        w_.refresh_list(list_i_);
                        w_.select(list_i_);
                    }
                } else if (f == picture_ && ri > 0) {
                    auto& row = ifq_[size_t(ri - 1)];
                    std::string p = IMPORTEXPORT_ASKPICTURE(row[IfqPicture]);
                    if (!p.empty()) {
                        row[IfqPicture] = p;
                        row[IfqDisplay] = display_picture(p);
                        w_.refresh_list(list_i_);
                    }
                    w_.select(list_i_);
                } else if (f == assign_ && ri > 0 && rtg > 0) {
                    tfq_[size_t(rtg - 1)][TfqEquals] = "=";
                    tfq_[size_t(rtg - 1)][TfqSource] = ifq_[size_t(ri - 1)][IfqField];
                    w_.refresh_list(list_t_);
                    w_.select(list_t_);
                } else if (f == auto_) {
                    for (auto& t : tfq_) {
                        // Pairings made by hand or restored are kept; Auto fills only the empty
                        // ones.
                        if (!t[TfqSource].empty()) continue;
                        // The comparison is exact apart from trailing blanks: a column showing
                        // "CUS:City" pairs with that field, "cus:city" does not.
                        for (const auto& i : ifq_)
                            if (rt::CLIP(i[IfqValue]) == rt::CLIP(t[TfqField])) {
                                t[TfqEquals] = "=";
                                t[TfqSource] = i[IfqField];
                                break;
                            }
                    }
                    // The record that Auto matched holds field names, so it must not be imported
                    // as data.
                    strip_ = 1;
                    w_.refresh_list(list_t_);
                } else if (f == unassign_ && rtg > 0) {
                    tfq_[size_t(rtg - 1)][TfqEquals].clear();
                    tfq_[size_t(rtg - 1)][TfqSource].clear();
                    w_.refresh_list(list_t_);
                    w_.select(list_t_);
                } else if (f == ok_) {
                    const bool any = std::any_of(tfq_.begin(), tfq_.end(), [](auto& t) { return !t[TfqSource].empty(); });
                    if (!any) {
                        rt::MESSAGE("You must select one or more fields to import.", "No Fields Selected for Import!",
                                    rt::Icon::Asterisk);
                        w_.select(list_i_);
                    } else {
                        run_import();
                        // The window closes however the import ended; run_import has already told
                        // the clerk and set the response.
                        w_.close();
                    }
                } else if (f == help_) {
                    help.ShowTopic("idh_importdatafiles.htm");
                } else if (f == cancel_) {
                    // Only a save that is on becomes 2; a 0 stays 0, so cancelling never turns
                    // saving on.
                    if (save_) save_ = 2;
                    w_.close();
                }
            } else if (ev == rt::Event::CloseWindow) {
                // the close box: the window closes
            }
            // Run after each event so the boxes follow the latest choice, but not once OK or
            // Cancel has closed the window.
            if (w_.is_open()) tie_options();
        }
    }
    close_steps();
    if (RELATE_IMPEXP) RELATE_IMPEXP->Close();
    rel->Close();
    help.Kill();
    routines::errors()->SetProcedureName();
}

}  // namespace
}  // namespace exchange

// Defines one global procedure for each file kind. The window object is a temporary that lives
// until run() returns, so no state passes from one opening to the next except through the stored
// settings.
#define APP_IMPORT_WINDOW(proc, code) \
    void proc() { exchange::ImportWindow(exchange::member(code)).run(); }
APP_IMPORT_WINDOW(WIN_IMPORTINVENTORY, 'S')
APP_IMPORT_WINDOW(WIN_IMPORTCUSTOMER, 'C')
APP_IMPORT_WINDOW(WIN_IMPORTVENDOR, 'V')
APP_IMPORT_WINDOW(WIN_IMPORTBUSINESSEXPENSE, 'A')
APP_IMPORT_WINDOW(WIN_IMPORTCHECKBOOK, 'K')
APP_IMPORT_WINDOW(WIN_IMPORTCUSTOMERFINANCE, 'F')
APP_IMPORT_WINDOW(WIN_IMPORTVENDORFINANCE, 'E')
#undef APP_IMPORT_WINDOW

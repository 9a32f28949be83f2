// The window "Repair Data Files...": build, pack, check, release, freshen, create and look at
// the data files through the storage engine. Nothing here runs a command line.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "checking/check.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "platform/upgrade/kit.h"
#include "routines/exchange/maintenance.h"
#include "routines/exchange/guards.h"
#include "routines/exchange/procedures.h"
#include "routines/exchange/windows.h"

namespace exchange::maintenance {

namespace fs = rt::file;

namespace {

// A file instance of this window's own: the data layer's instances on this thread stay as
// they are, and an exclusive open tells whether anyone else (a thread or a station) uses it.
struct Own {
    // rec is declared before file so that the record exists when the File is built on it and is
    // deleted only after the File is gone.
    std::unique_ptr<void, void (*)(void*)> rec;
    fs::File file;
    explicit Own(const fs::FileDecl& d) : rec(d.new_record(), d.delete_record), file(d, rec.get()) {}
};

// Reads the engine's current error, so it has to be called before another file operation can
// replace that error.
std::string error_text() { return "Error " + std::to_string(rt::ERRORCODE()) + " : " + rt::CLIP(rt::ERROR()); }

std::string count(fs::File& f) { return std::to_string(fs::RECORDS(f)); }

}  // namespace

const std::vector<std::string>& file_names() {
    // The list is built at the first call and kept for the life of the program, so the reference
    // handed out stays good.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"Account",  "Category",       "ChckBook", "Credit",  "Crscription", "Customer",
                                   "Description", "Finance",     "ImpExp",   "Invoice", "Memos",       "PurDescription",
                                   "PurOrder", "Referer",        "SCategory", "Salesman", "SerialNo",  "SetRep",
                                   "SetUp",    "Shipping",       "Special",  "Stock",   "Ststrend",    "TotalInv",
                                   "VenFin",   "Vendor"};
        // Capitals sort before small letters, so "SCategory" comes ahead of "Salesman": 'C' is 67,
        // 'a' is 97.
        std::sort(n.begin(), n.end());  // character-code order
        return n;
    }();
    return names;
}

// nullptr for a name the dictionary does not know; act() turns that into "?" and "no such data
// file".
const fs::FileDecl* decl_of(const std::string& name) {
    const data::FileEntry* e = data::find_file(name);
    return e ? e->decl : nullptr;
}

// Info, Create and Freshen return from their own branches; the other actions share one exclusive
// open and one count at the end. Fields left "" in the outcome tell the window to keep what the
// row already shows. An action with no branch below, as Release, does nothing but the exclusive
// open, the count and the close.
Outcome act(const std::string& action, const std::string& name) {
    Outcome out;
    const fs::FileDecl* d = decl_of(name);
    if (!d) {
        out.records = "?";
        out.disk = "no such data file";
        return out;
    }
    Own own(*d);
    fs::File& f = own.file;
    const bool exists = fs::EXISTS(f);
    // A missing file gives "" here, so unless a branch below puts an error text in its place the
    // row keeps the path it had.
    out.disk = exists ? f.disk_path() : std::string();
    if (action == "Info" || action == "Create") {
        // Create makes a file only when there is none. One that exists falls through to the Info
        // steps, so its records are not touched.
        if (!exists && action == "Create") {
            fs::CREATE(f);
            if (rt::ERRORCODE()) {
                out.records = "?";
                out.disk = error_text();
            } else {
                out.records = "0";
                out.disk = f.disk_path();
            }
            return out;
        }
        if (!exists) {
            // No open was tried, so the error is set by hand for error_text() to have something to
            // report.
            rt::SETERROR(2, name);
            out.records = "?";
            out.disk = error_text();
            return out;
        }
        // Looking needs no exclusive use: others may go on reading and writing the file meanwhile.
        const int code = upgrade::ds_FileOpen(f, fs::mode::ReadOnly | fs::mode::DenyNone);
        if (code) {
            out.records = "?";
            out.disk = error_text();
            return out;
        }
        out.records = count(f);
        fs::CLOSE(f);
        return out;
    }
    if (action == "Freshen") {
        // A missing file shows its error in the row by way of Info, where Build, Pack, Fix and
        // Release leave the row as it was.
        if (!exists) return act("Info", name);
        // Non-zero means the copy failed; the row then shows "?" and the reason goes to the
        // message.
        if (upgrade::ds_UpGradeFileEx(f, 1)) {
            out.records = "?";
            out.message = name + ": " + error_text();
            return out;
        }
        // The count and the path are read anew through a second instance, after the copy.
        return act("Info", name);
    }
    // Build, Pack, Check and Release want the file to themselves.
    if (!exists) return out;  // a missing file is passed over
    const int code = upgrade::ds_FileOpen(f, fs::mode::ReadWrite | fs::mode::DenyAll);
    // Code 46 does not stop the action: the steps below still run, and the is_open() tests at the
    // end decide whether there is a count. Any other code ends it here.
    if (code != 0 && code != 46) {
        out.records = "?";
        // The window knows this message by its first sentence and shows it in a box of its own; a
        // change to that sentence has to be made there too.
        out.message = "This option requires exclusive file access.|Please ensure no other users are in the system. "
                      "|An error occured trying to open the file : Error " +
                      rt::CLIP(rt::ERROR());
        return out;
    }
    if (action == "Build") {
        fs::BUILD(f);
        // A build that succeeds says nothing. After a failure the code still goes on to the count
        // and the close.
        if (rt::ERRORCODE()) out.message = name + ": the keys could not be rebuilt: " + error_text();
    } else if (action == "Fix") {
        // The repair: check the file; rebuild its keys when they are what is wrong; copy its
        // records into a fresh file when the check still fails.
        std::string check = fs::integrity_check(f);
        // The cheaper repair comes first, and the second check decides whether the copy below is
        // needed at all.
        if (check != "ok") {
            fs::BUILD(f);
            check = fs::integrity_check(f);
        }
        if (check != "ok") {
            // The exclusive instance is closed before the file is copied and opened again. If the
            // copy or the reopening fails, check still holds the fault found before, and that is
            // what gets reported.
            fs::CLOSE(f);
            if (upgrade::ds_UpGradeFileEx(f, 1) == 0 && upgrade::ds_FileOpen(f, fs::mode::ReadOnly) == 0)
                check = fs::integrity_check(f);
        }
        out.message = name + ": " + (check == "ok" ? std::string("checked, sound") : "still damaged: " + check);
    } else if (action == "Pack") {
        // The file is packed while closed, then opened again only so that the common end can count
        // its records; should that open fail, the count becomes "?".
        fs::CLOSE(f);
        fs::PACK(f);
        if (rt::ERRORCODE()) out.message = name + ": " + error_text();
        upgrade::ds_FileOpen(f, fs::mode::ReadOnly);
    }
    // Release: an exclusive open means no other instance holds a lock or a transaction on it
    // (a station that died had its transaction rolled back by the engine).
    out.records = f.is_open() ? count(f) : "?";
    if (f.is_open()) fs::CLOSE(f);
    return out;
}

// The parts of the text are joined by "|". An empty list_file leaves out the sentence about the
// written list.
std::string folder_check_report(const std::vector<std::string>& violations, const std::string& list_file) {
    if (violations.empty()) return "The data folder passed its check: every stored figure agrees with its documents.";
    std::string text = "The data folder check found " + std::to_string(violations.size()) +
                       (violations.size() == 1 ? " fault" : " faults") + ". Nothing was changed.";
    // At most 20 faults are spelled out: with 23, the first 20 are listed and the text ends "...
    // and 3 more".
    const size_t shown = std::min<size_t>(violations.size(), 20);
    for (size_t i = 0; i < shown; ++i) text += "|" + violations[i];
    if (shown < violations.size()) text += "|... and " + std::to_string(violations.size() - shown) + " more";
    if (!list_file.empty()) text += "|The whole list is in " + list_file + ", to print.";
    return text;
}

// An earlier list at the same path is overwritten.
std::string write_check_list(const std::vector<std::string>& violations, const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    out << "Data folder check: " << violations.size() << " faults\n\n";
    for (const auto& v : violations) out << v << "\n";
    // Closing writes out what is still buffered, so the stream is tested only afterwards; a full
    // disk then gives "" as a failed open does.
    out.close();
    return out ? path : std::string();
}

// When nothing is found no list is written, and one left from an earlier check stays as it is.
// Otherwise the list is written first, since the report names the file only if that worked.
std::string checked_folder_words(const checking::Options& options) {
    const auto found = checking::check_folder(checking::data_folder(), options);
    if (found.empty()) return {};
    return "|" + folder_check_report(found, write_check_list(found, "FolderCheck.txt"));
}

}  // namespace exchange::maintenance

void WIN_FILEMAINTENANCE() {
    using rt::ui::ControlKind;
    namespace mt = exchange::maintenance;
    routines::errors()->SetProcedureName("Win:FileMaintenance");
    // The procedure name set above is cleared on this early way out as well as at the end.
    if (!exchange::may_use("Win:FileMaintenance")) return routines::errors()->SetProcedureName();
    exchange::read_setup();
    // LQ: Tagged, TagIcon, FileDesc, FileRecords, DiskName, FileName, Owner, Tag, OEM,
    // NotFixable, NotFreshenable.
    enum { Tagged, TagIcon, FileDesc, FileRecords, DiskName, FileName };
    rt::ui::Queue lq;
    // FileName keeps the name that act() is given, apart from the FileDesc shown. The count starts
    // as "?" and the path empty until an action fills them.
    for (const auto& n : mt::file_names()) lq.push_back({"0", "0", n, "?", "", n, "", "0", "", "0", "0"});
    rt::ui::Window w("Repair Data Files...");
    int list = w.add(ControlKind::List, "?LISTQUEUE");
    // The two formats differ only in their underscores; a change to a column's width or picture
    // belongs in both.
    w.set_format(list, SET.SPREADSHEETSTYLE
                           ? "8C|_I~T~@s2@60L(1)|_~File~C(0)@s40@32L(1)|_~Records~C(0)@s10@576L(1)_~Disk Path~C(0)@s144@"
                           : "8C|I~T~@s2@60L(1)|~File~C(0)@s40@32L(1)|~Records~C(0)@s10@576L(1)~Disk Path~C(0)@s144@");
    w.from(list, &lq);
    w.set_icon_list(list, {"~SmallTik.Ico"});
    struct B {
        const char* name;
        const char* text;
        const char* tip;
    };
    // The accept loop finds the buttons by these names, so a renamed one has to be renamed there
    // or in the actions table.
    const B buttons[] = {{"?TAGALL", "&Tag All", "Tag all the files"},
                         {"?UNTAGALL", "&Untag", "Untag all of the files"},
                         {"?BUILD", "&Build", "Build the key files for the tagged data files"},
                         {"?FIX", "&Fix", "Check the tagged data files and repair them"},
                         {"?FRESHEN", "Fre&shen", "Copy the records into a new file"},
                         {"?CREATE", "&Create", "Create any non-existent files"},
                         {"?INFO", "&Info", "Get information about each file"},
                         {"?DONE", "&Close", "Close this window"},
                         {"?HELP", "&Help", "Displays the Help Window..."},
                         {"?PACK", "&Pack", "Pack the tagged data files"},
                         {"?RELEASE", "&Release", "Release any held records in the tagged files"},
                         {"?CHECKFOLDER", "Chec&k Folder", "Check every stored figure against the documents"}};
    for (const auto& b : buttons) exchange::add_button(w, b.name, b.text, b.tip);
    w.set_vcr(list, SET.SETSCROLLBAR == 0);
    if (SET.COLOR) w.set_background(0, SET.COLOR);
    help::tagHTMLHelp help;
    help.Init("qvxman.chm");
    w.open();
    // With the first row selected, an action pressed before anything is tagged works on that file.
    w.set_selected(list, 1);
    // The state and its icon are written together so that the tick cannot disagree with what the
    // actions read.
    auto tag = [&](size_t row, bool on) { lq[row][Tagged] = lq[row][TagIcon] = on ? "1" : "0"; };
    // The second text is the action word act() compares, and it also appears in the progress
    // window.
    const std::pair<const char*, const char*> actions[] = {{"?BUILD", "Build"}, {"?FIX", "Fix"},   {"?FRESHEN", "Freshen"},
                                                           {"?CREATE", "Create"}, {"?INFO", "Info"}, {"?PACK", "Pack"},
                                                           {"?RELEASE", "Release"}};
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        const int f = w.field();
        if (f == list) {
            const int row = w.selected(list);
            // Selection counts from 1 and the queue from 0, so row 3 is lq[2]; 0 means no row.
            // Choosing a row turns its tag over.
            if (row >= 1) tag(size_t(row - 1), lq[size_t(row - 1)][Tagged] != "1");
            w.refresh_list(list);
        } else if (f == w.feq("?TAGALL") || f == w.feq("?UNTAGALL")) {
            for (size_t i = 0; i < lq.size(); ++i) tag(i, f == w.feq("?TAGALL"));
            w.refresh_list(list);
        } else if (f == w.feq("?DONE")) {
            w.close();
        } else if (f == w.feq("?HELP")) {
            help.ShowTopic("idh_filemaintenance.htm");
        } else if (f == w.feq("?CHECKFOLDER")) {
            // The whole folder, read-only: what it finds is listed, never mended here.
            checking::Run run(checking::data_folder());
            exchange::run_progress("Progress...", "Action : Check Folder", [&] { return run.next(); },
                                   [&] { return run.percent(); });
            // The reference points into run, which has to outlive the report below.
            const auto& found = run.violations();
            const std::string list = found.empty() ? std::string() : mt::write_check_list(found, "FolderCheck.txt");
            rt::MESSAGE(mt::folder_check_report(found, list), "Repair Data Files...",
                        found.empty() ? rt::Icon::Asterisk : rt::Icon::Exclamation);
        } else {
            for (const auto& [control, action] : actions) {
                if (f != w.feq(control)) continue;
                std::vector<size_t> rows;
                // The rows are fixed before the run begins; the steps then work through this copy
                // of the indexes.
                for (size_t i = 0; i < lq.size(); ++i)
                    if (lq[i][Tagged] == "1") rows.push_back(i);
                // With nothing tagged the action falls back on the selected row alone.
                if (rows.empty() && w.selected(list) >= 1) rows.push_back(size_t(w.selected(list) - 1));
                // Shared by the two functions below: the step moves it on, the percentage reads
                // it. With three files it gives 33, 66 and 100.
                size_t next = 0;
                std::string report;
                exchange::run_progress(
                    "Progress...", std::string("Action : ") + action,
                    [&] {
                        // Covers a run with no rows at all, where the next line would read past
                        // the end.
                        if (next == rows.size()) return false;
                        auto& row = lq[rows[next++]];
                        const auto o = mt::act(action, row[FileName]);
                        // An empty field means unchanged, so the count and path already shown stay
                        // in the row.
                        if (!o.records.empty()) row[FileRecords] = o.records;
                        if (!o.disk.empty()) row[DiskName] = o.disk;
                        if (!o.message.empty()) {
                            // A refused exclusive open is shown at once, file by file; other
                            // messages are gathered into one report shown after the run.
                            if (o.message.starts_with("This option requires exclusive file access."))
                                rt::MESSAGE(o.message, "File Access Error", rt::Icon::Hand);
                            else
                                report += (report.empty() ? "" : "|") + o.message;
                        }
                        // False right after the last file, so no further step is needed to find
                        // the end.
                        return next < rows.size();
                    },
                    [&] { return rows.empty() ? 100 : int(next * 100 / rows.size()); });
                w.refresh_list(list);
                if (!report.empty()) rt::MESSAGE(report, "Repair Data Files...", rt::Icon::Asterisk);
            }
        }
    }
    help.Kill();
    routines::errors()->SetProcedureName();
}

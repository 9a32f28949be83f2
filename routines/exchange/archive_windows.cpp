// The windows "Backup Data Files..." and "Restore Data Files...".
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "data/routines/stations.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/help/help.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/maintenance.h"
#include "routines/exchange/guards.h"
#include "routines/exchange/procedures.h"
#include "routines/exchange/whole_folder.h"

namespace exchange {

namespace {

using abc::Level;
using rt::ui::ControlKind;

// Lets the clerk back up the data files to a zip and put them back, and makes the backup when the
// program ends. The three WIN_ procedures at the end share one window layout, while writing,
// checking and replacing files is left to the archive functions. Both backups run through back_up,
// which takes the target from the window's name. The SETUP file's record 1 keeps the last
// archive's name, so each procedure opens SETUP first and tracks in a flag whether it must close
// it. A restore must also let go of SETUP before the files are swapped, and open it again
// afterwards.
struct ArchiveWindow {
    rt::ui::Window w;
    std::string name;
    int file_button = 0, entry = 0, progress1 = 0, status = 0, progress2 = 0, start = 0, cancel = 0, help_button = 0;

    // The backup flag picks the control names and tips; the layout is the same for both. The entry
    // field is tied to the member name, so a caller that sets name in code must call display() to
    // show it, and must call update() before reading what was typed.
    ArchiveWindow(const std::string& caption, bool backup) : w(caption) {
        file_button = w.add(ControlKind::Button, backup ? "?BACKUPBUTTON" : "?LOOKUPFILE", "&Data File");
        w.set_tip(file_button, backup ? "Select Archive File to add Data Files too..." : "Select Data File to Restore data from...");
        entry = w.add(ControlKind::Entry, backup ? "?TARGETARCHIVE" : "?ZIPARCHIVENAME");
        w.set_picture(entry, "@s255");
        w.use(entry, name);
        progress1 = w.add(ControlKind::Progress, "?PROGRESS1");
        status = w.add(ControlKind::String, "?STRING1");
        progress2 = w.add(ControlKind::Progress, "?PROGRESS2");
        start = w.add(ControlKind::Button, "?STARTBUTTON", "&Start");
        w.set_tip(start, backup ? "Start Backup of Data Files..." : "Start Restore of Data Files...");
        cancel = w.add(ControlKind::Button, "?CANCEL", "&Cancel");
        w.set_tip(cancel, backup ? "Cancel Backup..." : "Cancel Restore...");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        help_button = w.add(ControlKind::Button, "?HELPBUTTON", "&Help");
        w.set_tip(help_button, "Help...");
        // SET must already hold the setup record here, so callers run open_setup before they build
        // the window. A colour of 0 leaves the background as it is.
        if (SET.COLOR) w.set_background(0, SET.COLOR);
    }
    // "&Cancel" and "&Help", the same in both windows; false for another control.
    bool common(int f, help::tagHTMLHelp& h) {
        if (f == cancel) w.close();
        else if (f == help_button) h.ShowTopic("idh_winarchivedatafiles.htm");
        else return false;
        return true;
    }
};

// Undoes what a procedure set up: SETUP is closed only if this procedure still holds it open, so
// the flag passed in must be kept true to the facts.
void end_window(bool setup, help::tagHTMLHelp& h) {
    if (setup) RELATE_SETUP->Close();
    h.Kill();
    routines::errors()->SetProcedureName();
}

// True means that SETUP is open and must be closed again, not that record 1 was found: the result
// of the fetch is not looked at. When the open fails, SET is left as it was.
bool open_setup() {
    if (RELATE_SETUP->Open() != Level::Benign) return false;
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    return true;
}

// Reads record 1 afresh before changing it, so the update writes the other fields back as they are
// on file now and not as an older buffer had them. If the record cannot be read, nothing is
// remembered and the caller is not told.
void remember_archive(const std::string& name) {
    SET.RECORDNO = 1;
    if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) return;
    SET.DRIVELETTER = rt::CLIP(name);
    ACCESS_SETUP->TryUpdate();
}

// Year, month and day with two digits each, so names sort by date within a century: 5 March 2024
// gives 240305.zip. A second backup on the same day gets the same name.
std::string day_name() {
    int y = 0, m = 0, d = 0;
    rt::date_parts(rt::TODAY(), y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d.zip", y % 100, m, d);
    return buf;
}

std::string today_archive() { return (std::filesystem::current_path() / "eoy" / day_name()).string(); }

// The backup when the program ends: the day's archive in the folder of the archive last backed
// up (the Utilities backup remembers it), else in "eoy" as that backup offers.
std::string exit_archive() {
    namespace stdfs = std::filesystem;
    // The remembered name counts only for its folder. An empty name, a bare file name without a
    // folder, or a folder that is not there now (a drive taken out, say) falls back to "eoy".
    const stdfs::path last = rt::CLIP(SET.DRIVELETTER);
    std::error_code ec;
    if (last.empty() || !last.has_parent_path() || !stdfs::is_directory(last.parent_path(), ec)) return today_archive();
    // Both paths are resolved first, so that a relative path, ".." or a link does not hide that
    // the two folders are the same.
    const stdfs::path folder = stdfs::weakly_canonical(last.parent_path(), ec);
    const stdfs::path data = stdfs::weakly_canonical("data", ec);
    // Never into the data folder, whatever was restored from there.
    const auto [d, f] = std::mismatch(data.begin(), data.end(), folder.begin(), folder.end());
    // The paths are compared part by part. When all parts of the data path were matched, the
    // folder is the data folder or lies inside it: with data at C:/app/data, C:/app/data/old is
    // turned away, while C:/app/database is not.
    if (d == data.end()) return today_archive();
    return (folder / day_name()).string();
}

// "&Start" of the backup: the archive written and read back with its progress shown, the tag
// files deleted, the archive remembered. False (and said why) when it failed.
bool back_up(ArchiveWindow& a, bool setup) {
    const std::string name = rt::CLIP(a.name);
    // Checked before anything is written; the text that comes back is the reason shown to the
    // clerk, and an empty one means the name can be used.
    if (const std::string why = output_target_problem(name); !why.empty()) {
        rt::MESSAGE(why, "Excuse me...", rt::Icon::Exclamation);
        return false;
    }
    a.w.set_text(a.status, "Writing " + name);
    a.w.set_progress(a.progress1, 0);
    std::string error;
    // The tag files stay out of the archive; they are deleted only once it is safe.
    const int code = archive::write_data_archive(name, error, [&a](int percent) { a.w.set_progress(a.progress1, percent); });
    a.w.set_text(a.status, "");
    a.w.set_progress(a.progress1, 0);
    // Leaving here keeps the tag files and the remembered archive name as they were, since both
    // change only after a complete archive.
    if (code) {
        rt::MESSAGE("Error: " + std::to_string(code) + (error.empty() ? "" : "|" + error));
        return false;
    }
    archive::delete_tag_files();
    // Without SETUP open there is no record to write to; the backup still counts as done.
    if (setup) remember_archive(name);
    return true;
}

}  // namespace
}  // namespace exchange

void WIN_ARCHIVEBACKUPDATAFILE() {
    using namespace exchange;
    routines::errors()->SetProcedureName("Win:ArchiveBackupDataFile");
    GLOBALRESPONSE = abc::Response::Cancelled;
    // Nothing has been opened yet, so only the procedure name has to be reset, not the whole of
    // end_window.
    if (!may_use("Win:ArchiveBackupDataFile")) return routines::errors()->SetProcedureName();
    const bool setup = open_setup();
    help::tagHTMLHelp help;
    {
        ArchiveWindow a("Backup Data Files...", true);
        a.name = today_archive();
        a.w.open();
        help.Init("qvxman.chm");
        while (a.w.accept()) {
            if (a.w.event() != rt::Event::Accepted) continue;
            const int f = a.w.field();
            a.w.update();
            if (f == a.file_button) {
                // The dialog works on a copy, so cancelling it leaves the name in the window
                // unchanged.
                std::string chosen = a.name;
                if (rt::FILEDIALOG("Pick Archive File", chosen, "zip|*.zip", rt::FileFlag::Save | rt::FileFlag::KeepDir)) {
                    a.name = chosen;
                    a.w.display();
                } else {
                    a.w.select(a.cancel);
                }
            } else if (f == a.start) {
                // back_up runs only once may_write_output has agreed. After a refusal or a failure
                // the window stays open, so the clerk can pick another name and try again.
                if (!may_write_output(rt::CLIP(a.name), "Excuse me...") || !back_up(a, setup)) continue;
                rt::MESSAGE("Your Data Files are Backed Up!", "Excuse me...", rt::Icon::Asterisk);
                a.w.close();
            } else {
                a.common(f, help);
            }
        }
    }
    end_window(setup, help);
}

// Runs without the clerk: there is no accept loop, the window only shows progress and closes by
// itself.
void WIN_BACKUPONEXIT() {
    using namespace exchange;
    routines::errors()->SetProcedureName("Win:BackupOnExit");
    const bool setup = open_setup();
    // The backup is made when TURNOFFBACKUP is set, and skipped when it is zero or SETUP could not
    // be opened.
    if (setup && SET.TURNOFFBACKUP) {
        ArchiveWindow a("Backup Data Files...", true);
        a.name = exit_archive();
        // No event loop answers these controls, so they are disabled and the name is made
        // read-only.
        for (int f : {a.file_button, a.start, a.cancel, a.help_button}) a.w.set_disabled(f, true);
        a.w.set_readonly(a.entry, true);
        a.w.open();
        if (back_up(a, setup))
            rt::MESSAGE("Your Data Files are Backed Up!|" + rt::CLIP(a.name), "Excuse me...", rt::Icon::Asterisk);
        a.w.close();
    }
    // No help was started here, so end_window, which also ends the help, is not used.
    if (setup) RELATE_SETUP->Close();
    routines::errors()->SetProcedureName();
}

void WIN_ARCHIVERESTOREDATAFILE() {
    using namespace exchange;
    routines::errors()->SetProcedureName("Win:ArchiveRestoreDataFile");
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (!may_use("Win:ArchiveRestoreDataFile")) return routines::errors()->SetProcedureName();
    // Not const, unlike in the backup: the flag changes as SETUP is closed for the swap and opened
    // again.
    bool setup = open_setup();
    help::tagHTMLHelp help;
    {
        ArchiveWindow a("Restore Data Files...", false);
        a.w.open();
        rt::MESSAGE("WARNING - Please make sure all tables and network connections are closed.", "Excuse me...",
                    rt::Icon::Asterisk);
        // With STARTUP at 1 the clerk picks a year's archive, so the name starts empty; otherwise
        // the archive last remembered is offered.
        const bool year = GLO.STARTUP == 1;
        if (year) a.w.set_caption("Select Year to Restore...");
        a.name = year ? std::string() : rt::CLIP(SET.DRIVELETTER);
        a.w.display();
        help.Init("qvxman.chm");
        while (a.w.accept()) {
            if (a.w.event() != rt::Event::Accepted) continue;
            const int f = a.w.field();
            a.w.update();
            if (f == a.file_button) {
                std::string chosen = "Quorvix.zip";
                // Unlike in the backup, cancelling this dialog empties the name.
                a.name = rt::FILEDIALOG("Select Data File to Restore...", chosen, "Zip Files|*.zip",
                                        rt::FileFlag::KeepDir | rt::FileFlag::LongName, "eoy")
                             ? chosen
                             : std::string();
                a.w.display();
            } else if (f == a.start) {
                const std::string name = rt::CLIP(a.name);
                if (rt::MESSAGE("Do you wish to Restore all Data Files?", "Excuse me...", rt::Icon::Exclamation,
                                rt::Button::Yes | rt::Button::No, rt::Button::Yes) != rt::Button::Yes)
                    continue;  // No restores nothing
                // The files are replaced: no other station may have the folder open meanwhile. A
                // closeout or restore that died half done is finished or undone first.
                auto alone = routines::stations::take_folder("restore", "Excuse me...");
                if (!alone) continue;
                // Done before the plan is made, because finishing or undoing earlier work can
                // change the very files the plan is checked against.
                if (auto found = whole_folder::finish_unfinished({}, false); !found.usable) {
                    rt::MESSAGE(found.said, "Excuse me...", rt::Icon::Exclamation);
                    continue;
                }
                archive::RestorePlan plan;
                std::string error;
                // Whoever restores the users store decides who may log in: the supervisor alone.
                const bool supervisor = security::ds_CurrentLevel(0) == security::LevelSupervisor;
                int code = archive::plan_restore(name, plan, error, supervisor);
                // A plan can succeed with nothing accepted, for instance when all entries were
                // refused; that must not be reported as a restore.
                if (!code && plan.accepted.empty()) {
                    code = 30;
                    error = "The archive holds no data files.";
                }
                // Refused entries alone do not stop the restore. They are listed before the code
                // is tested, so the clerk sees them even when the whole archive is turned down.
                if (!plan.refused.empty()) {
                    std::string list;
                    for (const auto& r : plan.refused) list += "|" + r;
                    rt::MESSAGE("These entries of the archive are not restored:" + list, "Excuse me...",
                                rt::Icon::Exclamation);
                }
                if (code) {
                    rt::MESSAGE("Error: " + std::to_string(code) + (error.empty() ? "" : "|" + error));
                    continue;
                }
                // This thread's SETUP is given back so that its file can be replaced.
                if (setup) RELATE_SETUP->Close();
                // Keeps end_window from closing SETUP a second time if the window ends before it
                // is opened again.
                setup = false;
                // Asked only after SETUP is closed, since this thread's own hold on it would be
                // reported as well.
                const auto busy = archive::files_in_use(plan);
                if (!busy.empty()) {
                    std::string list;
                    for (const auto& b : busy) list += (list.empty() ? "" : ", ") + b;
                    rt::MESSAGE("WARNING - Please make sure all tables and network connections are closed.|"
                                "These data files are open in another window or at another station: " + list +
                                    ".|Close them there and start the restore again.",
                                "Excuse me...", rt::Icon::Exclamation);
                    // Nothing has been replaced yet; SETUP is taken back so that the next try
                    // starts from the same state.
                    setup = open_setup();
                    continue;
                }
                a.w.set_text(a.status, "Checking " + name);
                std::vector<std::string> found;
                code = archive::restore(name, plan, error, [&](const archive::RestoreProgress& p) {
                    const bool replacing = p.stage == archive::RestoreProgress::Replacing;
                    if (replacing) a.w.set_text(a.status, "Replacing the data files");
                    // Checking fills the first bar and replacing the second. 3 of 8 files gives
                    // 37, and a total of 0 is counted as 1 to avoid dividing by zero.
                    a.w.set_progress(replacing ? a.progress2 : a.progress1, int(p.done * 100 / std::max<size_t>(p.total, 1)));
                }, &found);
                a.w.set_text(a.status, "");
                // Opened again before the code is tested, so success and failure both go on with
                // SETUP in hand, and SET is read from the file now in place.
                setup = open_setup();
                if (code) {
                    rt::MESSAGE("Error: " + std::to_string(code) + (error.empty() ? "" : "|" + error));
                    continue;
                }
                // Comes after the swap because a restored SETUP brings the name remembered when it
                // was archived; written earlier, this name would be lost with the replaced file.
                if (setup) remember_archive(name);
                const std::string kept =
                    plan.users_kept ? "|The users and their passwords (data/Access.Tps) are kept as they were: only the "
                                      "supervisor restores them."
                                    : "";
                const std::string checked =
                    found.empty() ? std::string()
                                  : "|" + exchange::maintenance::folder_check_report(
                                              found, exchange::maintenance::write_check_list(found, "FolderCheck.txt"));
                rt::MESSAGE((year ? name + " Data Files are Restored!" : "Your Data Files are Restored!") + kept + checked,
                            "Excuse me...", rt::Icon::Asterisk);
                a.w.close();
            } else {
                a.common(f, help);
            }
        }
    }
    end_window(setup, help);
}

/*
 * Opens data files with recovery, shows the numbered warnings and keeps track of which files a run
 * has to close. FileUse::open sends a file that is not yet open through ReportFileOpen, which
 * reacts to the error code by retrying, creating or rebuilding. Failures go to ReportFileWarning,
 * and the fatal ones on to halt. The outcome travels back in ERRORCODE(), so it has to be read
 * before another file call changes it.
 */
#include "reports/frame/files.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "platform/upgrade/kit.h"

namespace reports {
namespace {

constexpr int kShareMode = 0x42;  // read/write, deny none

// Guards halt_handler, which set_halt_handler may replace from another thread.
std::mutex halt_mutex;
std::function<void(const std::string&)> halt_handler;

// The handler is copied under the lock and called after its release, so a handler may itself call
// set_halt_handler without deadlock. When a handler is installed and returns, halt returns too and
// the caller's next statements run; only the default exits the process.
void halt(const std::string& text) {
    std::function<void(const std::string&)> h;
    {
        std::lock_guard lock(halt_mutex);
        h = halt_handler;
    }
    if (h) {
        h(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(0);
}

std::string clip(const std::string& s) { return rt::CLIP(s); }

}  // namespace

// An empty function brings back the default of standard error and exit.
void set_halt_handler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(halt_mutex);
    halt_handler = std::move(handler);
}

std::string report_error_text() {
    if (rt::ERRORCODE() == 90)
        return clip(rt::FILEERROR()) + " (" + clip(std::to_string(rt::FILEERRORCODE())) + ")";
    return clip(rt::ERROR()) + " (" + std::to_string(rt::ERRORCODE()) + ")";
}

// The error text is taken first, before a box is shown. Warnings 1, 3, 4 and 5 halt after their
// box, 2 halts only on No, and 30, 35 and 36 just return the button; an unlisted number shows
// nothing and returns 0.
int ReportFileWarning(int number, const std::string& text1, const std::string& /*text2*/) {
    const std::string err = report_error_text();
    const std::string name = clip(text1);
    const char* icon = rt::Icon::Exclamation;
    switch (number) {
    case 1:
        rt::MESSAGE("Error: (" + err + ") accessing " + name + ".  Press OK to end this application.", "Invalid File",
                    icon);
        halt("Invalid File!");
        return rt::Button::Ok;
    case 2: {
        int b = rt::MESSAGE(name + " key file is invalid.  Do you want to rebuild the key?", "Invalid Key",
                            rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::Yes);
        if (b == rt::Button::No) halt("Invalid Key!");
        return b;
    }
    case 3:
        rt::MESSAGE("Error: (" + err + ") repairing key for " + name + ".  Press OK to end this application.",
                    "Key Rebuild Error", icon);
        halt("Error Rebuilding Key!");
        return rt::Button::Ok;
    case 4:
        rt::MESSAGE("Error: (" + err + ") creating " + name + ".  Press OK to end this application.",
                    "File Creation Error", icon);
        halt("File Creation Error!");
        return rt::Button::Ok;
    case 5:
        rt::MESSAGE("Error: (" + err + ") opening created file:" + name + ".  Press OK to end this application.",
                    "File Creation Error", icon);
        halt("File Creation Error!");
        return rt::Button::Ok;
    case 30:
        return rt::MESSAGE("File (" + name + ") could not be opened.  Error: " + err + ".", "File Access Error", icon);
    case 35:
        return rt::MESSAGE("Error: (" + err + ") attempting to access a record from the " + name +
                               " file.  Returning to previous window.",
                           "Record Retrieval Error", icon);
    case 36:
        return rt::MESSAGE("Error: (" + err + ") attempting to open the current VIEW. Filter and Range Limits ignored.",
                           "View Open Error", icon);
    default:
        return 0;
    }
}

int ReportFileWarningText(int number, const std::string& text) { return ReportFileWarning(number, text, {}); }
void ReportFileWarningBare(int number) { ReportFileWarning(number, {}, {}); }

void ReportFileCreate(rt::file::File& file) {
    rt::file::CREATE(file);
    if (rt::ERRORCODE()) {
        ReportFileWarning(4, file.name());
        return;
    }
    // The new file is opened in a separate step, with its own warning 5, so the person can tell a
    // failed creation from a failed opening.
    upgrade::ds_FileOpen(file, kShareMode);
    if (rt::ERRORCODE()) ReportFileWarning(5, file.name());
}

void ReportFileOpen(rt::file::File& file) {
    upgrade::ds_FileOpen(file, kShareMode);
    if (rt::ERRORCODE() == 32) {
        rt::file::SEND(file, "Recover=10");
        upgrade::ds_FileOpen(file, kShareMode);
    }
    switch (rt::ERRORCODE()) {
    // 52 means already open on this thread and counts as success, but it stays in ERRORCODE() for
    // the caller to tell the two apart.
    case 0:
    case 52:
        return;
    case 2:
        ReportFileCreate(file);
        return;
    case 47:
        ReportFileWarning(1, file.name());
        return;
    case 46:
        if (ReportFileWarning(2, file.name()) != rt::Button::Yes) return;
        rt::file::BUILD(file);
        if (rt::ERRORCODE()) {
            ReportFileWarning(3, file.name());
            return;
        }
        // After a good rebuild the file is opened again, and the check below the switch judges
        // this second attempt.
        upgrade::ds_FileOpen(file, kShareMode);
        break;
    default:
        break;
    }
    if (rt::ERRORCODE()) {
        ReportFileWarning(30, file.name());
        // Warning 30 does not halt by itself, so the program's end is asked for here.
        halt("Disk Error");
    }
}

void FileUse::open(const std::vector<std::string>& labels) {
    for (const auto& label : labels) {
        const data::FileEntry* entry = data::find_file(label);
        // A label the dictionary does not know is skipped without a message.
        if (!entry) continue;
        rt::file::File& f = entry->file();
        if (f.is_open()) continue;  // opened before this run (by its caller): left open
        ReportFileOpen(f);
        // Only code 0 makes the file this run's to close; after 52 or a failure it is not
        // recorded.
        if (rt::ERRORCODE() == 0) opened_.push_back(&f);
    }
}

// A file the report has closed itself in the meantime is passed over. Clearing the list lets the
// destructor call this again after an explicit close() with nothing left to do.
void FileUse::close() {
    for (rt::file::File* f : opened_)
        if (f->is_open()) rt::file::CLOSE(*f);
    opened_.clear();
}

}  // namespace reports

#pragma once
// What every station's start does to the data folder after a closeout or restore left half done
// is finished or undone (whole_folder.h), before anything else reads or copies a data file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace exchange::start_check {

// Opens every data file of the folder once, so that a save a killed station left half made is
// rolled back now, by whatever path that station reached the folder, and not when (or after)
// the file is first read, copied into a backup or taken into a closeout's archive. Nothing else
// changes. The files that could not be opened, with why. `which` picks the users store alone,
// or every file but it.
enum class Which { All, UsersStore, AllButUsersStore };
std::vector<std::string> recover_files(Which which = Which::All);

// A file of numbered documents (invoices, credit memos, purchase orders) that holds none, while
// other files name its documents: it was removed or emptied while the program was closed.
struct Lost {
    std::string file;                   // "Invoice.Tps"
    std::string documents;              // "invoices"
    int64_t highest = 0;                // the highest number the other files name
    std::vector<std::string> named_by;  // "Finance.Tps", ...
};
// Finds them and has each number its documents on past the numbers the other files name (its
// floor), so that no new document takes the number of a lost one whose rows name it.
std::vector<Lost> lost_documents();
// What the supervisor is told of them ("" when none).
std::string told(const std::vector<Lost>& lost);

// The menu program's start turns this on around the libraries' start, so that the log-in window
// is drawn while the files are recovered and checked: the folder check then does its work past
// the users store (which it recovers first) on a thread of its own. Off again, the check runs
// whole where it is asked for (`open`, `convert`, the tests).
void set_behind_log_in(bool on);
// Whether the folder has its setup file (the first run made it).
bool set_up();
bool behind_log_in();
// Runs `work` on a thread of its own (a data layer of its own), marked as running until it ends.
// It begins once the log-in window has been drawn (window_drawn(), which the menu program calls
// through the procedure "START:WINDOWDRAWN"), as soon as something waits for it, or at the
// latest `kDrawnWaitMs` after it was handed over: building the window while the files are read
// would slow both down, as they share the one allocator.
void run_behind(std::function<void()> work);
void window_drawn();
inline constexpr int kDrawnWaitMs = 500;
// Until the work run behind the log-in has ended, its messages answered; at once when none
// runs. The log-in's OK, and whatever reads the data files after the start, wait here.
void wait_done();
bool running();

}  // namespace exchange::start_check

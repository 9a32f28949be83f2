#pragma once
// Start-up of the `routines` library and its place in the initialisation chain.
//
// routines::load() is what loading the library does (the menu program's chain reaches it
// through ROUTINES_INIT, which loads first): it clears the exchange variables, builds the
// library's own error manager and settings object ("Software\VazezivOzuzuduz"), sets up the tag
// user and the first thread's data layer, and once per process makes sure the data folder
// exists: when "data/setup.tps" is missing it runs the first-run program `open` and waits for
// it, so that nothing here creates empty setup files meanwhile (before that, a closeout or
// restore left half done is finished or undone: see set_folder_check). Then it declares the
// data files to the upgrade kit and sets up access control.
//
// ROUTINES_INIT(errors, settings) acts on its first call only: a non-null object replaces the
// library's own, and the error manager becomes the error handler of the calling thread's 31
// file managers (and of the managers threads create later). ROUTINES_KILL only marks itself;
// routines::unload() releases what load built.
#include <chrono>
#include <string>

#include "platform/abc/data/error.h"
#include "platform/abc/ini/ini.h"

void ROUTINES_INIT(abc::ErrorClass* errors, abc::INIClass* settings);
void ROUTINES_KILL();

namespace routines {

// The library's start-up and release; each runs once per process.
void load();
void unload();
bool loaded();
bool init_done();
bool kill_done();

// The error manager and settings object every procedure of the library uses.
abc::ErrorClass* errors();
abc::INIClass* settings();
// The library's own ones (nullptr before load and after unload).
abc::ErrorClass* own_errors();
abc::INIClass* own_settings();

// The first-run program: $APP_OPEN_PROGRAM when set, else `open` next to the running program.
std::string first_run_program();

enum class FirstRun {
    NotNeeded,  // the data folder has its setup file
    Done,       // the program ran and ended well
    NotFound,   // no program to run
    Failed,     // it could not be started, or ended with an error
    TimedOut,   // it was still running when the wait ended (it is left to finish)
};
// Runs `program` (no arguments, the working directory inherited) when the setup file is missing,
// waits for it up to `timeout`, and tells the person plainly when it did not set up the folder.
FirstRun first_run_check(const std::string& program, std::chrono::milliseconds timeout);

// The check of the data folder at start, once per process, before the first-run check and
// before any window opens: a whole-folder operation (a closeout, a restore) that died half done
// is finished or undone there. It tells the person what it did, and returns false when the
// folder must not be used. The data exchange part of the library sets it; `open` and `convert`
// run it too.
void set_folder_check(bool (*check)());
// Runs it (true when none is set). load() ends the program when it returns false.
bool run_folder_check();

// How long load() waits for the first-run program.
inline constexpr std::chrono::seconds kFirstRunTimeout{300};

}  // namespace routines

#pragma once
// Start-up of the `tables` library, the last link of the initialisation chain.
//
// Loading the library builds its own error manager and settings object (registry mode,
// "Software\VazezivOzuzuduz"); every window of the library uses tables::errors() and
// tables::settings(), which TABLES_INIT may replace on its first call. TABLES_INIT then hands
// the error manager to the calling thread's 31 file managers and runs the rest of the chain.
// TABLES_KILL only marks itself: windows keep working until the process ends.
#include "platform/abc/data/error.h"
#include "platform/abc/ini/ini.h"

void TABLES_INIT(abc::ErrorClass* errors, abc::INIClass* settings);
void TABLES_KILL();

namespace tables {

// The section every window of the library keeps its settings under.
inline constexpr const char* kSettingsSection = "Quorvix";

abc::ErrorClass* errors();
abc::INIClass* settings();
bool init_done();
bool kill_done();

// What the menu program runs as "TABLES:INIT": the chain with the library's own objects, then
// the login (false when nobody logged in).
bool start_application();

}  // namespace tables

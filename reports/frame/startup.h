#pragma once
// Start-up of the `reports` library, the middle link of the initialisation chain
// (TABLES_INIT -> REPORTS_INIT -> ROUTINES_INIT).
//
// Loading the library builds its own error manager and settings object; REPORTS_INIT may
// replace them on its first call, hands the error manager to the calling thread's 31 file
// managers and calls ROUTINES_INIT with the caller's arguments. Later calls do nothing.
// REPORTS_KILL only marks itself and calls ROUTINES_KILL once.
#include "platform/abc/data/error.h"
#include "platform/abc/ini/ini.h"

void REPORTS_INIT(abc::ErrorClass* errors, abc::INIClass* settings);
void REPORTS_KILL();

namespace reports {

abc::ErrorClass* errors();
abc::INIClass* settings();
bool init_done();
bool kill_done();

}  // namespace reports

#pragma once
// Windows the presenter tests run on procedure threads, and the end of one through a button.
#include "tests/qtui/support.h"

#include <string>

namespace qtui_test {

// A window with one control of every kind, logging what its procedure sees.
void demo_window(Log& log, const std::string& caption);

// A browse over `total` numbered records: the queue holds one page as tall as the list shows;
// scrolling moves the page. Odd records are drawn in red.
// With vcr, navigation buttons take the scroll bar's place; ?WIDER changes the list's format to
// three columns, the middle one too narrow for its names.
void paging_browse(Log& log, int total, bool vcr = false);

// Ends a demo window's procedure through its Cancel button and waits for its thread.
void finish(qtui::WindowView* v, const char* button, int thread);

}  // namespace qtui_test

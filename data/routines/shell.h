#pragma once
// Two small routines the windows share.
//
// ShellExecuteHelper opens a web address or a document with the desktop's opener (the web-site
// buttons of the customer and vendor browses, package tracking). Only http, https and mailto
// addresses, bare web hosts and existing documents open; see platform/help/desktop.h.
//
// EditPopupMenu gives entries, spin boxes and combo boxes a right-click menu with Copy, Cut and
// Paste, followed by the caller's own items ("Item|~Greyed|-|Other"; "" for none). A window
// alerts the right mouse button and, on that alert, calls it: -1 means not handled (the event
// goes on to the normal handling), 0 handled, n > 0 the caller's n-th own item was chosen.
//
// An entry's selection is read from its sel_start / sel_end as the presenter reports them:
// character positions from 1, end included; nothing is selected when sel_end is 0 or before
// sel_start, which is then the cursor (0: unknown, taken as the end of the text).
#include <string_view>

#include "platform/help/desktop.h"
#include "platform/rt/ui/window.h"

desktop::OpenResult ShellExecuteHelper(std::string_view target);

int EditPopupMenu(rt::ui::Window& w, std::string_view extra_items = {});

/*
 * Builds a progress window around a process the caller supplies, ties the two together through a
 * window manager and returns the response of that run. The window, view and manager are locals, so
 * they last for one run.
 */
#include "tables/frame/list_process.h"

#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/file/view.h"
#include "platform/rt/ui/window.h"

namespace tables {

int run_process_window(abc::ProcessClass& process, int64_t records, rt::file::File& file, const std::string& user_text,
                       int per_cycle) {
    using rt::ui::ControlKind;
    rt::ui::Window w("Processing Records");
    int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
    w.add(ControlKind::String, "?PROGRESS:USERSTRING", user_text);
    int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
    int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_timer(10);
    // Declared before the manager, so the manager is destroyed first, while the view and the
    // window still exist.
    rt::file::View view(file);
    abc::WindowManager wm;
    wm.SetWindow(w);
    process.CancelControl = cancel;
    process.RecordsPerCycle = per_cycle;
    process.Init(wm, view, bar, pct, records);
    help::tagHTMLHelp help;
    help.Init("qvxman.chm");
    int response = wm.Run();
    help.Kill();
    return response;
}

}  // namespace tables

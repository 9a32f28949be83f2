/*
 * Runs a number of work items from a progress window's event loop, one for each timer tick and in
 * index order, on the caller's thread. The window can therefore handle events between items, but
 * not during one. The result starts as 1 and becomes 2 on Cancel or when the window is closed; Esc
 * is posted as an accepted Cancel and takes the same path.
 */
#include "reports/frame/batch.h"

#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"

namespace reports {

int run_batch(const std::string& user_text, size_t count, const std::function<void(size_t)>& item, int timer) {
    using rt::Event;
    using rt::ui::ControlKind;
    rt::ui::Window w("Processing Records");
    const int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
    w.add(ControlKind::String, "?PROGRESS:USERSTRING", user_text);
    const int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
    const int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_range(bar, 0, 100);
    w.alert(rt::Key::Esc);
    w.open();
    w.set_timer(timer);
    size_t next = 0;
    int response = 1;
    while (w.accept()) {
        switch (w.event()) {
        case Event::Timer:
            // With a count of 0 this is skipped, and the first tick closes the window with
            // response 1.
            if (next < count) {
                item(next++);
                // The index has already moved on, so three items show 33, 66 and 100.
                w.set_progress(bar, double(next * 100 / count));
                w.set_text(pct, std::to_string(next * 100 / count) + "% Completed");
            }
            // Closed with the last item: a document made on this thread may leave no timer behind.
            if (next >= count) w.close();
            break;
        case Event::AlertKey:
            if (w.keycode() == rt::Key::Esc) w.post(Event::Accepted, cancel);
            break;
        case Event::CloseWindow:
            response = 2;
            break;
        case Event::Accepted:
            if (w.field() == cancel) {
                response = 2;
                w.close();
            }
            break;
        default:
            break;
        }
    }
    return response;
}

}  // namespace reports

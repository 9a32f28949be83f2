#include "routines/exchange/windows.h"

#include <algorithm>
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"

namespace exchange {

bool run_progress(const std::string& title, const std::string& user_text, const std::function<bool()>& step,
                  const std::function<int()>& percent) {
    using rt::ui::ControlKind;
    rt::ui::Window w("Progress...");
    int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
    w.add(ControlKind::String, "?PROGRESS:USERSTRING", user_text);
    int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
    int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_range(bar, 0, 100);
    w.set_caption(title);
    w.set_timer(1);
    w.open();
    bool cancelled = false, done = false;
    int shown = -1;
    while (w.accept()) {
        if (done) continue;
        if (w.event() == rt::Event::Timer) {
            const bool more = step();
            const int p = more ? percent() : 100;
            if (p != shown) {
                shown = p;
                w.set_progress(bar, p);
                char buf[32];
                std::snprintf(buf, sizeof buf, "%3d%% Completed", p);
                w.set_text(pct, buf);
            }
            if (!more) {
                done = true;
                w.set_timer(0);
                w.set_text(pct, "Process Completed");
                w.close();
            }
        } else if ((w.event() == rt::Event::Accepted && w.field() == cancel) ||
                   w.event() == rt::Event::CloseWindow) {
            cancelled = done = true;
            w.set_timer(0);
            w.close();
        }
    }
    return !cancelled;
}

bool scroll_list(rt::ui::Window& w, int list, int event, int rows) {
    using E = rt::Event;
    if (rows <= 0) return false;
    const int cur = std::max(1, w.selected(list));
    const int page = std::max(1, w.items(list) > 0 ? w.items(list) - 1 : 10);
    int to;
    switch (event) {
    case E::ScrollUp: to = cur - 1; break;
    case E::ScrollDown: to = cur + 1; break;
    case E::PageUp: to = cur - page; break;
    case E::PageDown: to = cur + page; break;
    case E::ScrollTop: to = 1; break;
    case E::ScrollBottom: to = rows; break;
    case E::ScrollDrag: {
        const rt::ui::Control* c = w.control(list);
        to = 1 + (rows - 1) * std::clamp(c ? c->thumb : 0, 0, 100) / 100;
        break;
    }
    default: return false;
    }
    to = std::clamp(to, 1, rows);
    w.set_selected(list, to);
    if (event != E::ScrollDrag) w.set_thumb(list, rows > 1 ? (to - 1) * 100 / (rows - 1) : 0);
    return true;
}

int add_button(rt::ui::Window& w, const char* name, const char* text, const char* tip) {
    const int f = w.add(rt::ui::ControlKind::Button, name, text);
    w.set_tip(f, tip);
    return f;
}

int setting(const std::string& entry) {
    abc::INIClass* ini = routines::settings();
    return ini ? int(ini->FetchNumber("Quorvix", entry, 0)) : 0;
}

void store_setting(const std::string& entry, int value) {
    if (abc::INIClass* ini = routines::settings()) ini->Update("Quorvix", entry, double(value));
}

bool read_setup() {
    if (ACCESS_SETUP->Open() != abc::Level::Benign) return false;
    SET.RECORDNO = 1;
    const bool ok = ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign;
    ACCESS_SETUP->Close();
    return ok;
}

}  // namespace exchange

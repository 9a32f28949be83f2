/*
 * Shows, changes and removes a notification area icon through requests to the presenter, and
 * answers for the program when the desktop session ends. SYSTRAYCLASS needs INIT first, which
 * settles the window, thread and icon number; later changes store the new text, copy it into NID
 * with PRIME and send it with shell. SYSSHUTDOWNCLASS enters itself in g_shutdown, where the
 * session handler finds it, posts the event and takes its answer. Both remember the thread that
 * called INIT as the one to get the events, so INIT belongs on that thread.
 */
#include "routines/utilclasses/tray.h"

#include <atomic>

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

namespace {

constexpr int32_t NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4;
enum { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };

// The object whose answers the session's end takes: the one of the last INIT.
std::atomic<SYSSHUTDOWNCLASS*> g_shutdown{nullptr};

}  // namespace

std::string SYSTRAYCLASS::resource_name(const std::string& icon) {
    std::string name = rt::CLIP(icon);
    // Looks for the dot of a three-letter extension, four characters from the end: "app.ico"
    // becomes "app_ico". The length test keeps the index inside the name.
    if (name.size() >= 4 && name[name.size() - 4] == '.') name[name.size() - 4] = '_';
    return name;
}

void SYSTRAYCLASS::INIT(uint8_t uid, const std::string& icon, const std::string& tip, uint8_t minimize_to_taskbar,
                        uint8_t no_subclassing) {
    LASTERROR.clear();
    // A window put into W beforehand is kept; the current one is only the fallback.
    if (!W) W = rt::ui::Window::current();
    NOSUBCLASSING = no_subclassing;
    HWND = W ? W->id() : 0;
    HWNDPROC = 0;
    UID = uid;
    MINIMIZETOTASKBAR = minimize_to_taskbar;
    // Has to be set before ADDICON, because shell copies it into the request.
    thread_ = rt::THREAD();
    ADDICON(icon, tip);
    // The presenter shows the icons again itself when the notification area comes back.
    EXPLORERRESTARTMSG = 0;
}

void SYSTRAYCLASS::PRIME() {
    NID.CBSIZE = 88;
    NID.HWND = HWND;
    NID.UID = UID;
    NID.UCBMESSAGE = kCallback;
    NID.HICON = ICON.empty() ? 0 : 1;
    std::string t = rt::CLIP(TIP);
    // Only this copy is cut, and it is the one sent. TIP keeps the full text, against which
    // CHANGETIP compares.
    NID.TIP = t.substr(0, std::min<size_t>(t.size(), 63));
}

int32_t SYSTRAYCLASS::shell(int op, int32_t flags) {
    // The flags are only recorded in NID; a request carries both the icon and the tip, whichever
    // of them changed.
    NID.UFLAGS = flags;
    auto p = rt::ui::presenter();
    if (!p) return 0;
    rt::ui::TrayRequest r;
    r.op = op == NIM_ADD ? rt::ui::TrayRequest::Op::Add
           : op == NIM_MODIFY ? rt::ui::TrayRequest::Op::Change
                              : rt::ui::TrayRequest::Op::Remove;
    r.window_id = HWND;
    r.thread = thread_;
    r.uid = UID;
    r.icon = rt::CLIP(ICON);
    r.tip = NID.TIP;
    r.left_click_event = kLeftClick;
    r.right_click_event = kRightClick;
    r.double_click_event = kDoubleClick;
    return p->tray_icon(r) ? 1 : 0;
}

int32_t SYSTRAYCLASS::ADDICON(const std::string& icon, const std::string& tip) {
    ICON = resource_name(icon);
    TIP = rt::CLIP(tip);
    PRIME();
    return shell(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

int32_t SYSTRAYCLASS::CHANGETIP(const std::string& tip) {
    // An unchanged tip counts as success without a request, unless ALWAYSREFRESH forces one.
    if (!ALWAYSREFRESH && rt::CLIP(tip) == TIP) return 1;
    TIP = rt::CLIP(tip);
    PRIME();
    return shell(NIM_MODIFY, NIF_TIP);
}

int32_t SYSTRAYCLASS::CHANGEICON(const std::string& icon) {
    // Converted before the comparison because ICON holds the converted name; "app.ico" would
    // otherwise differ from the stored "app_ico" each time.
    const std::string name = resource_name(icon);
    if (!ALWAYSREFRESH && name == ICON) return 1;
    ICON = name;
    PRIME();
    return shell(NIM_MODIFY, NIF_ICON);
}

int32_t SYSTRAYCLASS::DELETEICON() {
    PRIME();
    return shell(NIM_DELETE, 0);
}

void SYSTRAYCLASS::UNHIDE() {
    if (!W) return;
    if (W->iconized()) W->restore();
    W->activate();
}

void SYSTRAYCLASS::TAKETRAYLEFTCLICK() { rt::POST(kLeftClick, 0, thread_); }
void SYSTRAYCLASS::TAKETRAYLEFTDOUBLECLICK() { rt::POST(kDoubleClick, 0, thread_); }
void SYSTRAYCLASS::TAKETRAYRIGHTCLICK() { rt::POST(kRightClick, 0, thread_); }

void SYSTRAYCLASS::DISALLOWMINIMIZE() {
    // Without subclassing the flag stays as INIT set it.
    if (NOSUBCLASSING || !MINIMIZETOTASKBAR) return;
    MINIMIZETOTASKBAR = 0;
}

void SYSTRAYCLASS::ALLOWMINIMIZE() {
    if (NOSUBCLASSING || MINIMIZETOTASKBAR) return;
    MINIMIZETOTASKBAR = 1;
}

void SYSTRAYCLASS::KILL() { DELETEICON(); }

void SYSSHUTDOWNCLASS::INIT(int32_t answer_query, int32_t answer_end, rt::ui::Window* window) {
    RETVALQUERY = answer_query;
    RETVALEND = answer_end;
    rt::ui::Window* w = window ? window : rt::ui::Window::current();
    HWND = w ? w->id() : 0;
    thread_ = rt::THREAD();
    HWNDPROC = 1;  // the session handler this object replaced is now its own
    // The latest INIT wins. The object is entered before the handler is installed, so the handler
    // finds it from its first call.
    g_shutdown = this;
    rt::ui::set_session_handler([](bool ending) {
        SYSSHUTDOWNCLASS* s = g_shutdown.load();
        // With no object to ask, the session may go on.
        if (!s) return true;
        rt::POST(ending ? kEnd : kQueryEnd, 0, s->thread_);
        // The answer comes from the stored values at once; it does not wait for the window to
        // handle the posted event.
        return (ending ? s->RETVALEND : s->RETVALQUERY) != 0;
    });
}

// Takes its handler away only while it is still the one serving the session.
void SYSSHUTDOWNCLASS::KILL() {
    // HWNDPROC marks an active handler, so a second call, such as the destructor's after an
    // explicit KILL, does nothing.
    if (!HWNDPROC) return;
    SYSSHUTDOWNCLASS* self = this;
    // The exchange needs a variable of its own: when another object is registered, its address is
    // written into self and that object's handler stays.
    if (g_shutdown.compare_exchange_strong(self, nullptr)) rt::ui::set_session_handler({});
    HWNDPROC = 0;
}

/*
 * Takes turns between windows on different threads, hands status messages to a reader and
 * registers running procedures by name. A window's constructor takes one process-wide lock;
 * TAKEEVENT then holds back the open, focus and close events, steps through kNotify events it
 * posts to the same window, and finally posts the real event again. One-shot flags let that second
 * open or focus event through. Status writers append under the list's own lock and may post an
 * event, and FETCH removes from the front. The registry is a name-sorted vector with its own lock,
 * used to detect a running procedure and to reach its thread.
 */
#include "routines/utilclasses/sync.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/handover.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

namespace {

std::timed_mutex& shared_lock() {
    static std::timed_mutex m;
    return m;
}

std::string cut(const std::string& s, size_t n) {
    // Trailing blanks go first, then the byte limit applies, so a blank inside the text can still
    // end the result: "AB CD" with n = 3 gives "AB ".
    std::string c = rt::CLIP(s);
    return c.substr(0, std::min(c.size(), n));
}

}  // namespace

MDISYNCHRONIZATION::MDISYNCHRONIZATION() {
    WAIT();
    // The constructor has already waited for the lock, so the first focus event goes straight to
    // the window instead of starting another round.
    GAINFLAG = 1;
}

MDISYNCHRONIZATION::~MDISYNCHRONIZATION() {
    std::this_thread::yield();
    RELEASE();
}

void MDISYNCHRONIZATION::WAIT() {
    if (LOCKED) return;
    // On a timeout LOCKED stays 0, so the window goes on without the lock and RELEASE skips the
    // unlock, which is undefined for a mutex the thread does not own.
    if (shared_lock().try_lock_for(std::chrono::milliseconds(kWaitLimitMs))) {
        rt::timed_lock_taken(&shared_lock());
        LOCKED = 1;
    }
}

void MDISYNCHRONIZATION::RELEASE() {
    if (!LOCKED) return;
    LOCKED = 0;
    shared_lock().unlock();
}

// Ready once it was made the active window (the presenter brings it forward) or is iconized.
bool MDISYNCHRONIZATION::ready() {
    rt::ui::Window* w = W ? W : rt::ui::Window::current();
    return w && (w->iconized() || asked_active_);
}

// An open that is not iconized takes four passes: OpenWindow posts a notify; the first notify
// activates the window and posts another; the second finds it ready, releases the lock, sets
// OPENFLAG and posts OpenWindow; that one clears the flag and returns 0.
uint8_t MDISYNCHRONIZATION::TAKEEVENT() {
    if (CLOSEFLAG) return 0;
    rt::ui::Window* w = W ? W : rt::ui::Window::current();
    if (!w) return 0;
    auto notify = [&](int code) { w->post(kNotify, code); };
    auto make_active = [&] {
        w->activate();
        asked_active_ = true;
    };
    const int event = w->event();
    if (event == rt::Event::OpenWindow) {
        if (OPENFLAG) {
            OPENFLAG = 0;
            return 0;
        }
        notify(rt::Event::OpenWindow);
        return 1;
    }
    if (event == rt::Event::GainFocus) {
        if (GAINFLAG) {
            GAINFLAG = 0;
            return 0;
        }
        // Forgets the activation of an earlier round; otherwise ready() would hold at the first
        // notify and the window would not be activated again.
        asked_active_ = false;
        WAIT();
        notify(rt::Event::GainFocus);
        return 1;
    }
    if (event == rt::Event::CloseWindow) {
        w->cancel_close();  // taken over: it closes when the re-posted close arrives
        notify(rt::Event::CloseWindow);
        return 1;
    }
    if (event != kNotify) return 0;
    switch (w->field()) {
    case rt::Event::OpenWindow:
        if (ready()) {
            std::this_thread::yield();
            RELEASE();
            OPENFLAG = 1;
            w->post(rt::Event::OpenWindow);
            return 0;
        }
        make_active();
        notify(rt::Event::OpenWindow);
        return 1;
    case rt::Event::GainFocus:
        if (ready()) {
            RELEASE();
            GAINFLAG = 1;
            w->post(rt::Event::GainFocus);
            return 1;
        }
        std::this_thread::yield();
        make_active();
        notify(rt::Event::GainFocus);
        return 1;
    case rt::Event::CloseWindow:
        // From here on every event passes straight to the window, including the close posted next.
        CLOSEFLAG = 1;
        w->post(rt::Event::CloseWindow);
        return 1;
    default:
        return 0;
    }
}

void VSSTATUSCLASS::INIT(int32_t thread, int32_t event) {
    std::lock_guard lock(*ICS);
    STATUSTHREAD = thread;
    STATUSEVENT = event;
}

void VSSTATUSCLASS::INSERT(const std::string& source, const std::string& event, const std::string& data,
                           uint8_t is_error) {
    std::lock_guard lock(*ICS);
    // The clock is read under the lock, so messages are stamped in the order they are queued.
    const int32_t now = rt::CLOCK();
    STATUSMESSAGE m;
    m.MISERROR = is_error;
    m.MTIME = rt::CLIP(rt::FORMAT(double(now), "@t4")) + "." + rt::FORMAT(double(rt::hundredths_of(now)), "@n02");
    m.MSOURCE = cut(source, 20);
    m.MEVENT = cut(event, 63);
    m.MDATA = cut(data, 1023);
    DATASET->push_back(std::move(m));
    if (STATUSTHREAD && STATUSEVENT) rt::POST(STATUSEVENT, 0, STATUSTHREAD);
}

int32_t VSSTATUSCLASS::FETCH(std::string& time, std::string& source, std::string& event, std::string& data,
                             uint8_t& is_error) {
    std::lock_guard lock(*ICS);
    if (DATASET->empty()) return rt::err::EntryNotFound;
    // A reference into the list: the fields must be copied out before pop_front destroys the
    // message. On an empty list the caller's variables stay untouched.
    const STATUSMESSAGE& m = DATASET->front();
    time = m.MTIME;
    source = m.MSOURCE;
    event = m.MEVENT;
    data = m.MDATA;
    is_error = m.MISERROR;
    DATASET->pop_front();
    return 0;
}

VSTHREADCLASS::VSTHREADCLASS() {
    if (ACTIVE) return;
    ICS = std::make_unique<std::recursive_mutex>();
    Q = std::make_unique<std::vector<THREADREG>>();
    ACTIVE = 1;
}

VSTHREADCLASS::~VSTHREADCLASS() {
    if (!ACTIVE) return;
    { std::lock_guard lock(*ICS); }
    Q.reset();
}

int32_t VSTHREADCLASS::INIT(const std::string& procedure, int32_t request, uint8_t bring_to_front) {
    if (!ACTIVE) return 0;
    if (request == 4) return 0;
    std::lock_guard lock(*ICS);
    const std::string name = utilclasses::upper_bytes(rt::CLIP(procedure));
    // The binary search needs Q sorted by upper-case name; inserting at the position found keeps
    // it so.
    auto at = std::lower_bound(Q->begin(), Q->end(), name, [](const THREADREG& r, const std::string& n) { return r.PROC < n; });
    if (at != Q->end() && at->PROC == name) {
        if (bring_to_front == 1) rt::POST(rt::Event::GainFocus, 0, at->THREADNO);
        return -1;
    }
    const int32_t thread = rt::THREAD();
    Q->insert(at, {name, thread});
    return thread;
}

void VSTHREADCLASS::KILL(const std::string& procedure, uint8_t remove) {
    if (!ACTIVE || remove != 1) return;
    std::lock_guard lock(*ICS);
    const std::string name = utilclasses::upper_bytes(rt::CLIP(procedure));
    std::erase_if(*Q, [&](const THREADREG& r) { return r.PROC == name; });
}

void VSTHREADCLASS::POSTEVENT(int32_t event, const std::string& pattern) {
    if (!ACTIVE || event == 0) return;
    std::lock_guard lock(*ICS);
    const std::string p = rt::CLIP(pattern);
    // An empty or all-blank pattern reaches every registered thread.
    for (const auto& r : *Q)
        if (p.empty() || rt::match_wild(r.PROC, p, true)) rt::POST(event, 0, r.THREADNO);
}

void VSTHREADCLASS::ONGAINFOCUS(int32_t flag) {
    if (!ACTIVE || flag == 0) return;
    rt::ui::Window* w = rt::ui::Window::current();
    if (!w) return;
    if (w->iconized()) w->restore();
    else w->activate();
}

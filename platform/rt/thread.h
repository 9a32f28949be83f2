#pragma once
// Threads and per-thread event queues, numbered as the application sees them.
// A thread gets its number from START, or when it first asks for one (the program's
// first thread is 1). The presenter's GUI thread is marked and has number 0.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace rt {

struct Event {
    int event = 0;    // Event:: number
    int control = 0;  // control number (feq) or 0 for a window event
    int from_thread = 0;

    // The runtime's event numbers (EVENT()). Field events (the event's control is the field):
    static constexpr int Accepted = 1;
    static constexpr int NewSelection = 2;
    static constexpr int ScrollUp = 3;
    static constexpr int ScrollDown = 4;
    static constexpr int PageUp = 5;
    static constexpr int PageDown = 6;
    static constexpr int ScrollTop = 7;
    static constexpr int ScrollBottom = 8;
    static constexpr int Locate = 9;
    static constexpr int MouseDown = 10;
    static constexpr int MouseUp = 11;
    static constexpr int AlertKey = 15;
    static constexpr int PreAlertKey = 16;
    static constexpr int Dragging = 17;
    static constexpr int Drag = 18;
    static constexpr int Drop = 19;
    static constexpr int ScrollDrag = 20;
    static constexpr int TabChanging = 21;
    static constexpr int Selected = 257;  // the field got the focus
    static constexpr int Rejected = 259;  // the typed value does not fit the picture or range
    // Window events (control 0):
    static constexpr int CloseWindow = 513;
    static constexpr int CloseDown = 514;
    static constexpr int OpenWindow = 515;
    static constexpr int LoseFocus = 517;
    static constexpr int GainFocus = 518;
    static constexpr int Timer = 523;
    static constexpr int Restore = 546;
    static constexpr int Iconize = 548;
    static constexpr int Completed = 549;  // the accept-all pass of a form ended
    static constexpr int Sized = 561;
    static constexpr int Restored = 562;
    static constexpr int Maximized = 563;
    static constexpr int Iconized = 564;
    static constexpr int BuildFile = 576;
    static constexpr int BuildKey = 577;
    static constexpr int BuildDone = 578;
    // Application events, User up to Last:
    static constexpr int User = 1024;
    static constexpr int Last = 4095;
};

// Runs proc on a new thread and returns its number. The stack size is accepted for the
// callers' sake; std::thread chooses its own.
int START(std::function<void()> proc, int stack = 0);
// The current thread's number (a thread not started by START gets one on first call).
int THREAD();
// Puts an event into a thread's queue (0 = the current thread). Returns false when that
// thread does not exist (any more).
bool POST(int event, int control = 0, int thread = 0);

// Waits for the next event in the current thread's queue; nullopt after the timeout.
// A negative timeout waits for ever.
std::optional<Event> take_event(std::chrono::milliseconds timeout);
// Takes an event without waiting.
std::optional<Event> poll_event();
// Drops every event waiting in the current thread's queue.
void flush_events();

// Hooks run on each numbered thread when it begins (before its procedure) and when it
// ends (after its procedure); the data layer creates and destroys its file objects there.
// Returns an id usable with remove_thread_hooks.
int add_thread_hooks(std::function<void()> on_start, std::function<void()> on_end);
void remove_thread_hooks(int id);

// For the presenter: its thread never takes a number.
void mark_presenter_thread();
bool is_presenter_thread();

// Whether a numbered thread is running.
bool thread_running(int thread);
// Number of START-ed threads still running.
int running_threads();
// Waits until every START-ed thread has ended (at most timeout); true when they all did.
bool wait_all_threads(std::chrono::milliseconds timeout);
// Waits until one thread has ended.
bool wait_thread(int thread, std::chrono::milliseconds timeout);

// Runs the end hooks of the current thread now (for a thread that was not START-ed, such as
// the program's main thread, before it leaves).
void end_current_thread();

}  // namespace rt

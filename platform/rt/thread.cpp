#include "platform/rt/thread.h"
#include "platform/rt/thread_origin.h"


#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {
namespace {

struct Queue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Event> events;
    bool running = true;
};

struct Hooks {
    int id;
    std::function<void()> on_start, on_end;
};

struct Registry {
    std::mutex m;
    std::condition_variable ended;
    std::map<int, std::shared_ptr<Queue>> queues;
    std::map<int, int> openers;  // thread -> the thread that started it
    std::vector<Hooks> hooks;
    int next_number = 1;
    int next_hook = 1;
    int started_running = 0;
    // START-ed threads not joined yet; `finished` holds those whose procedure is over, with the
    // time it ended. A thread counts as ended only once joined: its thread_local objects and the
    // libraries' per-thread clean-up run after its procedure returns.
    std::map<int, std::thread> threads;
    std::map<int, std::chrono::steady_clock::time_point> finished;
};


Registry& reg() {
    static Registry* r = new Registry;  // lives until exit: threads may end after main's statics go
    return *r;
}

// One joiner at a time, so that a second waiter does not return while the first still joins.
std::mutex& join_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Joins the finished threads that `pick` chooses (reg().m not held: a thread's clean-up may need it).
template <class Pick>
void join_finished(Pick pick) {
    std::lock_guard jk(join_mutex());
    std::vector<std::thread> done;
    {
        std::lock_guard lk(reg().m);
        for (auto it = reg().finished.begin(); it != reg().finished.end();) {
            if (!pick(it->first, it->second)) {
                ++it;
                continue;
            }
            auto t = reg().threads.find(it->first);
            if (t != reg().threads.end()) {
                done.push_back(std::move(t->second));
                reg().threads.erase(t);
            }
            it = reg().finished.erase(it);
        }
    }
    for (auto& t : done)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
        else if (t.joinable()) t.detach();
}

struct ThreadState {
    int number = 0;
    bool presenter = false;
    bool hooks_started = false;
    std::shared_ptr<Queue> queue;
    ~ThreadState();
};

void run_end_hooks(ThreadState& ts);

ThreadState::~ThreadState() {
    if (number != 0 && hooks_started) run_end_hooks(*this);
}

thread_local ThreadState tstate;

std::vector<Hooks> hooks_copy() {
    std::lock_guard lk(reg().m);
    return reg().hooks;
}

void run_start_hooks(ThreadState& ts) {
    ts.hooks_started = true;
    for (auto& h : hooks_copy())
        if (h.on_start) h.on_start();
}

void run_end_hooks(ThreadState& ts) {
    if (!ts.hooks_started) return;
    ts.hooks_started = false;
    auto hs = hooks_copy();
    for (auto it = hs.rbegin(); it != hs.rend(); ++it)
        if (it->on_end) it->on_end();
}

// reg().m held.
void unregister_locked(ThreadState& ts) {
    if (ts.queue) {
        std::lock_guard qk(ts.queue->m);
        ts.queue->running = false;
    }
    reg().queues.erase(ts.number);
    reg().openers.erase(ts.number);
}

int assign_number(ThreadState& ts) {
    auto q = std::make_shared<Queue>();
    std::lock_guard lk(reg().m);
    ts.number = reg().next_number++;
    ts.queue = q;
    reg().queues[ts.number] = q;
    return ts.number;
}

ThreadState& current() {
    if (tstate.number == 0 && !tstate.presenter) {
        assign_number(tstate);
        run_start_hooks(tstate);
    }
    return tstate;
}

}  // namespace

int START(std::function<void()> proc, int /*stack*/) {
    auto q = std::make_shared<Queue>();
    int number;
    {
        std::lock_guard lk(reg().m);
        number = reg().next_number++;
        reg().queues[number] = q;
        if (tstate.number != 0) reg().openers[number] = tstate.number;
        ++reg().started_running;
    }
    // Threads whose procedure ended a while ago are joined here, so a long session does not keep
    // them; their clean-up is long over, so the join does not wait.
    const auto now = std::chrono::steady_clock::now();
    join_finished([now](int, std::chrono::steady_clock::time_point at) { return now - at > std::chrono::seconds(1); });
    std::lock_guard lk(reg().m);  // held until the thread is filed: its end needs the entry
    reg().threads.emplace(number, std::thread([proc = std::move(proc), number, q] {
        tstate.number = number;
        tstate.queue = q;
        run_start_hooks(tstate);
        proc();
        run_end_hooks(tstate);
        // Its queue goes and it is filed as finished in one step: a waiter that sees the queue
        // gone finds the thread to join.
        std::lock_guard lk(reg().m);
        unregister_locked(tstate);
        --reg().started_running;
        reg().finished[number] = std::chrono::steady_clock::now();
        reg().ended.notify_all();
    }));
    return number;
}

int opener_thread(int thread) {
    std::lock_guard lk(reg().m);
    auto it = reg().openers.find(thread);
    return it == reg().openers.end() ? 0 : it->second;
}

int THREAD() {
    if (tstate.presenter) return 0;
    return current().number;
}

bool POST(int event, int control, int thread) {
    int from = tstate.presenter ? 0 : current().number;
    if (thread == 0) thread = from;
    std::shared_ptr<Queue> q;
    {
        std::lock_guard lk(reg().m);
        auto it = reg().queues.find(thread);
        if (it == reg().queues.end()) return false;
        q = it->second;
    }
    {
        std::lock_guard qk(q->m);
        if (!q->running) return false;
        q->events.push_back(Event{event, control, from});
    }
    q->cv.notify_one();
    return true;
}

std::optional<Event> take_event(std::chrono::milliseconds timeout) {
    auto& ts = current();
    if (!ts.queue) return std::nullopt;
    std::unique_lock lk(ts.queue->m);
    auto ready = [&] { return !ts.queue->events.empty(); };
    if (timeout.count() < 0)
        ts.queue->cv.wait(lk, ready);
    else if (!ts.queue->cv.wait_for(lk, timeout, ready))
        return std::nullopt;
    Event e = ts.queue->events.front();
    ts.queue->events.pop_front();
    return e;
}

std::optional<Event> poll_event() { return take_event(std::chrono::milliseconds(0)); }

void flush_events() {
    auto& ts = current();
    if (!ts.queue) return;
    std::lock_guard lk(ts.queue->m);
    ts.queue->events.clear();
}

int add_thread_hooks(std::function<void()> on_start, std::function<void()> on_end) {
    std::lock_guard lk(reg().m);
    int id = reg().next_hook++;
    reg().hooks.push_back(Hooks{id, std::move(on_start), std::move(on_end)});
    return id;
}

void remove_thread_hooks(int id) {
    std::lock_guard lk(reg().m);
    std::erase_if(reg().hooks, [id](const Hooks& h) { return h.id == id; });
}

void mark_presenter_thread() { tstate.presenter = true; }
bool is_presenter_thread() { return tstate.presenter; }

bool thread_running(int thread) {
    std::lock_guard lk(reg().m);
    return reg().queues.count(thread) != 0;
}

int running_threads() {
    std::lock_guard lk(reg().m);
    return reg().started_running;
}

bool wait_all_threads(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lk(reg().m);
        if (!reg().ended.wait_for(lk, timeout, [] { return reg().started_running == 0; })) return false;
    }
    join_finished([](int, auto) { return true; });
    return true;
}

bool wait_thread(int thread, std::chrono::milliseconds timeout) {
    {
        std::unique_lock lk(reg().m);
        if (!reg().ended.wait_for(lk, timeout, [&] { return reg().queues.count(thread) == 0; })) return false;
    }
    // Gone from its queue means filed as finished (or joined already by another waiter, who
    // holds the join until it is done).
    join_finished([thread](int n, auto) { return n == thread; });
    return true;
}

void end_current_thread() {
    if (tstate.number == 0) return;
    run_end_hooks(tstate);
}

}  // namespace rt

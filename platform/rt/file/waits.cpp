#include "platform/rt/file/waits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/rt/file/internal.h"

namespace rt::file {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_lock_wait{60};
std::atomic<int> g_after_ms{2000};
// Kept past the end of static destruction: stations leave (and threads end) at exit.
std::mutex& g_handler_mutex = *new std::mutex;
LockWaitHandler& g_handler = *new LockWaitHandler;

// The calling thread's wait, as the handler was told of it. Every operation of the engine
// counts its scope: plain values, which need no set-up on first use.
thread_local int t_depth = 0;  // WaitScopes open
thread_local bool t_shown = false, t_cancelled = false, t_marked = false;
// The waits of this thread's operation that show themselves on their files' share locks.
thread_local std::vector<detail::LockWait*> t_marks;
struct ThreadWait {
    LockWaitNotice last;
    Clock::time_point told;
};
thread_local ThreadWait t_wait;

LockWaitHandler handler() {
    std::lock_guard lk(g_handler_mutex);
    return g_handler;
}

int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Tells the handler of a wait that has lasted long enough to be seen; false once cancelled.
bool notice(const std::string& file, double waited, double limit) {
    if (t_cancelled) return false;
    if (waited * 1000 < g_after_ms.load()) return true;
    ThreadWait& t = t_wait;
    const auto now = Clock::now();
    if (t_shown && now - t.told < std::chrono::milliseconds(250)) return true;
    LockWaitHandler h = handler();
    if (!h) return true;
    t.last = LockWaitNotice{file, waited, limit, false};
    t_shown = true;
    t.told = now;
    if (!h(t.last)) t_cancelled = true;
    return !t_cancelled;
}

// Refusals by folder (folder_key form), each with its count and reason.
std::mutex& g_refusal_mutex = *new std::mutex;
std::map<std::string, std::pair<int, std::string>>& g_refusals = *new std::map<std::string, std::pair<int, std::string>>;
std::atomic<int> g_refusal_count{0};

}  // namespace

void set_lock_wait(int seconds) { g_lock_wait = std::max(0, seconds); }
int lock_wait() { return g_lock_wait.load(); }

void set_lock_wait_handler(LockWaitHandler h, int after_ms) {
    std::lock_guard lk(g_handler_mutex);
    g_handler = std::move(h);
    g_after_ms = std::max(0, after_ms);
}

std::string folder_key(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path p = detail::resolve_path(folder);
    if (p.empty()) p = ".";
    auto abs = std::filesystem::absolute(p, ec);
    std::string s = (ec ? p : abs).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void refuse_writes(const std::string& folder, const std::string& why) {
    std::lock_guard lk(g_refusal_mutex);
    auto& r = g_refusals[folder_key(folder)];
    ++r.first;
    r.second = why;
    g_refusal_count = int(g_refusals.size());
}

void lift_refusal(const std::string& folder) {
    std::lock_guard lk(g_refusal_mutex);
    auto it = g_refusals.find(folder_key(folder));
    if (it != g_refusals.end() && --it->second.first <= 0) g_refusals.erase(it);
    g_refusal_count = int(g_refusals.size());
}

std::string write_refusal(const std::string& folder) {
    if (g_refusal_count.load() == 0) return {};
    std::lock_guard lk(g_refusal_mutex);
    auto it = g_refusals.find(folder_key(folder));
    return it == g_refusals.end() ? std::string() : it->second.second;
}

namespace detail {

int effective_wait(int seconds) { return seconds < 0 ? lock_wait() : seconds; }

std::string refused(const std::string& path) {
    if (g_refusal_count.load() == 0) return {};  // the common case: one atomic read per write
    size_t slash = path.rfind('/');
    return write_refusal(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
}

LockWait::~LockWait() { unmark(); }

void LockWait::set_marks(std::vector<ShareLock*> marks) {
    unmark();
    marks_ = std::move(marks);
}

void LockWait::unmark() {
    if (!marked_) return;
    marked_ = false;
    for (ShareLock* s : marks_) s->mark_waiting(false);
    t_marks.erase(std::remove(t_marks.begin(), t_marks.end(), this), t_marks.end());
}

void LockWait::restart() {
    limit_ms_ = effective_wait(seconds_) * 1000 + slack_ms_;
    count_ = 0;
    started_ns_ = now_ns();
}

bool LockWait::pause() {
    // SQLite's own steps, short at first for a commit that is about to end, and never longer
    // than the pause a station makes after a long transaction (native.cpp, MultiTx::commit).
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
    const double waited = double(now_ns() - started_ns_) / 1e9;
    const int left = limit_ms_ - int(waited * 1000);
    if (left <= 0) return false;
    if (!notice(file_, waited, limit_ms_ / 1000.0)) return false;
    if (!marked_ && !marks_.empty()) {
        marked_ = t_marked = true;
        for (ShareLock* s : marks_) s->mark_waiting(true);
        t_marks.push_back(this);
    }
    const int step = kSteps[std::min<size_t>(size_t(count_), std::size(kSteps) - 1)];
    ++count_;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(step, left)));
    return true;
}

int busy_handler(void* wait, int count) {
    auto* w = static_cast<LockWait*>(wait);
    if (count == 0) w->restart();
    return w->pause() ? 1 : 0;
}

WaitScope::WaitScope() {
    if (t_depth++ == 0) t_cancelled = false;
}

WaitScope::~WaitScope() {
    if (--t_depth > 0) return;
    if (t_marked) {
        t_marked = false;
        while (!t_marks.empty()) t_marks.back()->unmark();
    }
    if (t_shown) {
        t_shown = false;
        ThreadWait& t = t_wait;
        t.last.over = true;
        if (LockWaitHandler h = handler()) h(t.last);
    }
    t_cancelled = false;
}

}  // namespace detail

}  // namespace rt::file

/*
 * Keeps a vector of open windows for each thread number, newest at the back, and leaves only the
 * last one enabled. push and remove change a vector, drop entries whose frame has been destroyed,
 * then run apply, which sets the enabled state of that thread's whole stack anew. Frames are held
 * by guarded pointers, so a destroyed one reads as null; top, threads and count skip such entries
 * until the next push or remove clears them out.
 */
#include "platform/qtui/window_stack.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

namespace qtui {

WindowStack& window_stack() {
    static WindowStack s;
    return s;
}

void WindowStack::prune() {
    for (auto it = stacks_.begin(); it != stacks_.end();) {
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(), [](const Entry& e) { return e.frame.isNull(); }), v.end());
        it = v.empty() ? stacks_.erase(it) : std::next(it);
    }
}

void WindowStack::apply(int thread) {
    auto it = stacks_.find(thread);
    if (it == stacks_.end()) return;
    auto& v = it->second;
    // With three windows, 0 and 1 are disabled and 2 is enabled; setting all of them each time
    // keeps this right whichever position was removed.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].content) v[i].content->setEnabled(i + 1 == v.size());
}

void WindowStack::push(int thread, QWidget* frame, QWidget* content) {
    prune();
    stacks_[thread].push_back(Entry{frame, content ? content : frame});
    apply(thread);
}

void WindowStack::remove(int thread, QWidget* frame) {
    auto it = stacks_.find(thread);
    if (it != stacks_.end()) {
        auto& v = it->second;
        bool was_top = !v.empty() && v.back().frame == frame;
        // The person was working in it (its window had the focus): the thread's next window
        // takes the front back once it is gone, or the window system gives it to another.
        const bool had_focus = was_top && frame && QApplication::activeWindow() == frame->window();
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.frame == frame; }), v.end());
        // prune may erase this thread's entry along with its vector, so v and it are not used from
        // here on; the calls below look the thread up again.
        prune();
        apply(thread);
        if (was_top) activate_top(thread);
        if (had_focus)
            QTimer::singleShot(0, qApp, [this, thread] {
                // Looked up when the timer fires, not captured, because the stack may have changed
                // or emptied by then.
                QWidget* w = top(thread);
                if (!w) return;
                w->window()->raise();
                w->window()->activateWindow();
                // Its area, made active again, brings back the sub-window it last had: this one
                // is chosen after that.
                QTimer::singleShot(0, qApp, [this, thread] { activate_top(thread); });
            });
    }
}

QWidget* WindowStack::top(int thread) const {
    auto it = stacks_.find(thread);
    if (it == stacks_.end()) return nullptr;
    for (auto e = it->second.rbegin(); e != it->second.rend(); ++e)
        if (e->frame) return e->frame;
    return nullptr;
}

int WindowStack::thread_of(const QWidget* frame) const {
    for (auto& [t, v] : stacks_)
        for (auto& e : v)
            if (e.frame == frame) return t;
    return -1;
}

bool WindowStack::blocked(const QWidget* frame) const {
    int t = thread_of(frame);
    // A frame that was never pushed has no thread and so counts as not blocked.
    return t >= 0 && top(t) != frame;
}

std::vector<int> WindowStack::threads() const {
    std::vector<int> out;
    for (auto& [t, v] : stacks_)
        if (std::any_of(v.begin(), v.end(), [](const Entry& e) { return !e.frame.isNull(); })) out.push_back(t);
    return out;
}

int WindowStack::count() const {
    int n = 0;
    for (auto& [t, v] : stacks_)
        n += int(std::count_if(v.begin(), v.end(), [](const Entry& e) { return !e.frame.isNull(); }));
    return n;
}

void WindowStack::activate_top(int thread) const {
    QWidget* w = top(thread);
    if (!w) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        if (sub->isMinimized()) sub->showNormal();
        if (auto* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

}  // namespace qtui

#pragma once
// Modality per procedure thread. Each thread's windows form a stack: the newest one (a form, a
// picker, a message box) takes the input of that thread's earlier windows, which are disabled
// until it goes; the windows of other threads stay usable. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

namespace qtui {

class WindowStack {
public:
    // frame: what is raised and activated (a QMdiSubWindow or a top-level window);
    // content: what is disabled while a newer window of the same thread is open.
    void push(int thread, QWidget* frame, QWidget* content);
    // Removes a window (any position); the thread's new top window is enabled and activated.
    void remove(int thread, QWidget* frame);
    // The newest window of a thread (nullptr when none).
    QWidget* top(int thread) const;
    // The thread that owns a window frame, or -1.
    int thread_of(const QWidget* frame) const;
    // Whether frame is covered by a newer window of its thread.
    bool blocked(const QWidget* frame) const;
    // Threads that have windows, and how many windows are open in all.
    std::vector<int> threads() const;
    int count() const;
    // Brings a thread's top window forward (used when the person clicks a blocked window).
    void activate_top(int thread) const;

private:
    struct Entry {
        QPointer<QWidget> frame;
        QPointer<QWidget> content;
    };
    void prune();
    void apply(int thread);
    std::map<int, std::vector<Entry>> stacks_;
};

// The one stack of the running presenter.
WindowStack& window_stack();

}  // namespace qtui

#pragma once
// Shared set-up of the Qt presenter tests: one QApplication on the test's main thread (the GUI
// thread), the dispatcher and the Qt presenter, and waits that keep the GUI loop turning.
#include "platform/qtui/presenter.h"
#include "platform/qtui/window_view.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qtui_test {

qtui::QtPresenter& presenter();

// Turns the GUI loop until pred holds; false after the timeout.
// Generous: a loaded machine (a parallel test run) can take seconds to lay out a window.
bool wait_for(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The view of the newest open window with this caption, waiting for it to appear.
qtui::WindowView* wait_view(const std::string& caption);

// A control's widget as the type it is shown with (nullptr when not).
template <class T>
T* child(qtui::WindowView* v, const std::string& name) {
    return qobject_cast<T*>(v->widget(name));
}

// The message box on screen, waiting for it to appear.
QMessageBox* wait_box();

// What a procedure thread saw, readable from the test thread.
class Log {
public:
    void add(std::string line) {
        std::lock_guard lk(m_);
        lines_.push_back(std::move(line));
    }
    bool has(const std::string& line) const {
        std::lock_guard lk(m_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    std::vector<std::string> lines() const {
        std::lock_guard lk(m_);
        return lines_;
    }
    // Waits (turning the GUI loop) until the line was logged.
    bool wait(const std::string& line) {
        return wait_for([&] { return has(line); });
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> lines_;
};

}  // namespace qtui_test

#pragma once
// The inbox an open window's input waits in for its own thread; inside rt_ui only.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "platform/rt/ui/window.h"

namespace rt::ui {

struct Window::Inbox {
    std::mutex m;
    std::deque<std::pair<uint64_t, Input>> q;
    int thread = 0;
    std::string caption;  // under m: read by other threads through open_windows()
};

}  // namespace rt::ui

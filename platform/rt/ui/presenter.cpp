#include "platform/rt/ui/presenter.h"

#include <mutex>

namespace rt::ui {
namespace {
std::mutex g_mutex;
std::shared_ptr<Presenter>& slot() {
    static std::shared_ptr<Presenter>* p = new std::shared_ptr<Presenter>;  // outlives late threads
    return *p;
}
}  // namespace

void set_presenter(std::shared_ptr<Presenter> presenter) {
    std::lock_guard lk(g_mutex);
    slot() = std::move(presenter);
}

std::shared_ptr<Presenter> presenter() {
    std::lock_guard lk(g_mutex);
    return slot();
}

int Presenter::text_width(const std::string& text, const std::string&, int, int) {
    int chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;  // count UTF-8 characters, not bytes
    return chars * 4;
}

}  // namespace rt::ui

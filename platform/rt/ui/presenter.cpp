#include "platform/rt/ui/presenter.h"

#include "platform/rt/ui/internal.h"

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

namespace {
std::mutex g_clip_mutex;
std::string& clip_text() {
    static std::string* s = new std::string;
    return *s;
}
}  // namespace

void Presenter::set_clipboard(const std::string& text) {
    std::lock_guard lk(g_clip_mutex);
    clip_text() = text;
}

std::string Presenter::clipboard() {
    std::lock_guard lk(g_clip_mutex);
    return clip_text();
}

Presenter& plain_presenter() {
    struct Plain : Presenter {
        void window_opened(SnapshotPtr) override {}
        void window_changed(SnapshotPtr) override {}
        void window_closed(int, int) override {}
        int message(const MessageRequest&) override { return 0; }
        std::optional<std::string> file_dialog(const FileDialogRequest&) override { return std::nullopt; }
    };
    static Plain* plain = new Plain;
    return *plain;
}

int text_width(const std::string& text, const std::string& face, int size, int style) {
    auto p = presenter();
    return (p ? *p : plain_presenter()).text_width(text, face, size, style);
}

int Presenter::text_width(const std::string& text, const std::string&, int, int) {
    int chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;  // count UTF-8 characters, not bytes
    return chars * 4;
}

}  // namespace rt::ui

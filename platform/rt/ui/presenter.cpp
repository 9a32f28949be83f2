/*
 * Holds the process-wide presenter and session handler, and the default behaviour of the Presenter
 * interface. The free functions take their own shared_ptr from presenter() and call through it, so
 * a presenter replaced meanwhile stays alive until the call returns. With none set, text widths
 * and unknown names go to plain_presenter(), while waits go on unshown. The presenter, the
 * clipboard text and the session handler each have their own mutex.
 */
#include "platform/rt/ui/presenter.h"

#include "platform/rt/ui/internal.h"
#include "platform/rt/thread.h"

#include <cassert>
#include <cstdio>
#include <mutex>
#include <set>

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
    // One text for the whole process, shared by all presenters that keep the default clipboard
    // methods, and never freed.
    static std::string* s = new std::string;
    return *s;
}
}  // namespace

namespace {
std::mutex g_session_mutex;
SessionHandler g_session;
}  // namespace

void set_session_handler(SessionHandler handler) {
    std::lock_guard lk(g_session_mutex);
    g_session = std::move(handler);
}

bool session_ending(bool ending) {
    SessionHandler h;
    {
        // Copied under the lock and called outside it, so a handler may take its time or call
        // set_session_handler without deadlock.
        std::lock_guard lk(g_session_mutex);
        h = g_session;
    }
    return h ? h(ending) : true;
}

void Presenter::set_clipboard(const std::string& text) {
    std::lock_guard lk(g_clip_mutex);
    clip_text() = text;
}

std::string Presenter::clipboard() {
    std::lock_guard lk(g_clip_mutex);
    return clip_text();
}

// Presenter is abstract, so Plain fills in the pure virtual methods with empty ones. What callers
// here want from it are the inherited text_width and unknown_control.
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
    // Bytes of the form 10xxxxxx continue a character: "é" is two bytes but counts once, giving 4
    // units.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;  // count UTF-8 characters, not bytes
    return chars * 4;
}

void Presenter::unknown_control(const std::string& window_caption, const std::string& name) {
    static std::mutex m;
    static auto* seen = new std::set<std::pair<std::string, std::string>>;
    bool first;
    {
        std::lock_guard lk(m);
        // second is true only when the pair is new, so the same name in a window with another
        // caption is logged again.
        first = seen->emplace(window_caption, name).second;
    }
    if (first)
        std::fprintf(stderr, "window \"%s\": no control named \"%s\"\n", window_caption.c_str(), name.c_str());
    // A string literal is never null, so this fails on each call, repeats included, unless NDEBUG
    // is defined.
    assert(!"a control name matches no control of its window");
}

bool show_waiting(const std::string& text) {
    auto p = presenter();
    // True means keep waiting, so without a presenter nothing can cancel the wait.
    return !p || p->waiting(rt::THREAD(), text);
}

void end_waiting() {
    if (auto p = presenter()) p->wait_over(rt::THREAD());
}

void report_unknown_control(const std::string& window_caption, const std::string& name) {
    auto p = presenter();
    (p ? *p : plain_presenter()).unknown_control(window_caption, name);
}

}  // namespace rt::ui

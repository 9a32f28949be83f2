/*
 * Finds an answer to a message box by the first means at hand: the handler that was set, then the
 * presenter, then a default worked out here. Both MESSAGE overloads fill a MessageRequest, pass it
 * to ask() and check the answer against what was offered. The handler is shared by all threads, so
 * g_mutex is held while it is read or replaced.
 */
#include "platform/rt/ui/message.h"

#include <mutex>

#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"

namespace rt {
namespace {
std::mutex g_mutex;
MessageHandler& handler_slot() {
    // Never deleted, so a thread still running while statics are destroyed at exit finds it
    // intact.
    static MessageHandler* h = new MessageHandler;
    return *h;
}

int first_button(int buttons) {
    // The lowest bit wins: buttons 6 (Yes and No) gives Yes, 2. A mask with none of the eight bits
    // gives Ok.
    for (int b = Button::Ok; b <= Button::Help; b <<= 1)
        if (buttons & b) return b;
    return Button::Ok;
}

int ask(const MessageRequest& r) {
    MessageHandler h;
    {
        // The handler is copied under the lock and called after it is released. Called inside, a
        // handler that itself used MESSAGE or set_message_handler would deadlock, as the mutex is
        // not recursive.
        std::lock_guard lk(g_mutex);
        h = handler_slot();
    }
    if (h) return h(r);
    if (auto* w = ui::Window::current()) w->flush();  // the person sees the window as it stands
    if (auto p = ui::presenter()) return p->message(r);
    if (!r.button_texts.empty()) return r.default_button >= 1 ? r.default_button : 1;
    // The default counts only when it was offered: with buttons 6, default 4 gives 4, but default
    // 64 gives 2.
    return r.default_button && (r.buttons & r.default_button) ? r.default_button : first_button(r.buttons);
}
}  // namespace

std::string message_lines(const std::string& text) {
    std::string out = text;
    for (auto& c : out)
        if (c == '|') c = '\n';
    return out;
}

int MESSAGE(const std::string& text, const std::string& caption, const std::string& icon, int buttons,
            int default_button) {
    MessageRequest r;
    r.text = message_lines(text);
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons ? buttons : Button::Ok;
    r.default_button = default_button;
    int answer = ask(r);
    // An answer that was not offered (a stray handler) counts as the default.
    if (!(answer & r.buttons)) answer = r.default_button && (r.buttons & r.default_button)
                                            ? r.default_button : first_button(r.buttons);
    return answer;
}

int MESSAGE(const std::string& text, const std::string& caption, const std::string& icon,
            const std::string& buttons, int default_button) {
    MessageRequest r;
    r.text = message_lines(text);
    r.caption = caption;
    r.icon = icon;
    size_t start = 0;
    while (true) {
        size_t bar = buttons.find('|', start);
        // "Yes|No" gives "Yes" (bar at 3), then "No" from position 4 to the end. An empty string
        // still gives one empty text, so button_texts is never empty here and ask() answers with
        // an index.
        r.button_texts.push_back(buttons.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    int n = int(r.button_texts.size());
    r.default_button = default_button >= 1 && default_button <= n ? default_button : 1;
    r.buttons = 0;
    int answer = ask(r);
    return answer >= 1 && answer <= n ? answer : r.default_button;
}

bool messages_shown() {
    {
        std::lock_guard lk(g_mutex);
        // The lock ends with this block, so it is not held while presenter() takes its own mutex.
        if (handler_slot()) return true;
    }
    return ui::presenter() != nullptr;
}

void set_message_handler(MessageHandler handler) {
    std::lock_guard lk(g_mutex);
    handler_slot() = std::move(handler);
}

}  // namespace rt

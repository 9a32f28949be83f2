// A window's life and event loop: open and close, focus, events queued and accepted, the inboxes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "platform/rt/thread.h"
#include "platform/rt/ui/internal.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "platform/rt/ui/window_inbox.h"

namespace rt::ui {

// Wakes the owning thread when input arrives; never seen by application code.
static constexpr int kInputEvent = 0x7F01;

namespace {

std::atomic<uint64_t> g_next_seq{1};

struct InboxRegistry {
    std::mutex m;
    std::map<int, std::weak_ptr<Window::Inbox>> inboxes;
};
InboxRegistry& inboxes() {
    static InboxRegistry* r = new InboxRegistry;
    return *r;
}

struct ThreadWindows {
    std::vector<Window*> stack;
    uint64_t taken = 0;  // last input sequence number taken on this thread
};
thread_local ThreadWindows t_windows;

// Input by which a person acts on the window (as against reports of layout and focus changes
// the presenter makes on its own).
bool acts_on_window(Input::Kind k) {
    using K = Input::Kind;
    switch (k) {
    case K::Press: case K::Select: case K::Activate: case K::ChooseTab: case K::Scroll: case K::Key:
    case K::Focus: case K::Close:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- focus, life, events ----

// The person sees the refusal before anything else happens; what they did meanwhile (a press
// of OK sent with the typed text) was meant for a value that was not taken, and is dropped.
void Window::tell(const std::string& problem) {
    flush();
    rt::MESSAGE(problem, "Invalid Entry", rt::Icon::Exclamation, rt::Button::Ok);
    drop_before_ = g_next_seq.load();
}

void Window::select(int f) {
    if (!control(f)) return;
    // A control on a tab not chosen is brought forward with its tab, as the focus needs it seen.
    for (int p = control(f)->parent; p && control(p); p = control(p)->parent)
        if (control(p)->kind == ControlKind::Tab && chosen_tab(control(p)->parent) != p)
            choose_tab(control(p)->parent, p);
    focus_ = f;
    touch();
    if (open_) queue(Event::Selected, f);
}

void Window::open() {
    if (open_) return;
    open_ = true;
    closing_ = false;
    thread_ = rt::THREAD();
    inbox_->thread = thread_;
    {
        std::lock_guard lk(inbox_->m);
        inbox_->caption = caption_;
    }
    {
        std::lock_guard lk(inboxes().m);
        inboxes().inboxes[id_] = inbox_;
    }
    t_windows.stack.push_back(this);
    if (!focus_)
        for (const auto& c : controls_)
            if (focusable(c.kind) && !c.hidden && !c.disabled) {
                focus_ = c.feq;
                break;
            }
    display(0);
    if (timer_ > 0) next_tick_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer_ * 10);
    // OpenWindow comes first; events posted while building follow it.
    queue(Event::OpenWindow);
    std::rotate(pending_.rbegin(), pending_.rbegin() + 1, pending_.rend());
    dirty_ = false;
    if (auto p = presenter()) p->window_opened(snapshot());
}

void Window::close() {
    if (!open_) return;
    open_ = false;
    closing_ = false;
    {
        std::lock_guard lk(inboxes().m);
        inboxes().inboxes.erase(id_);
    }
    auto& st = t_windows.stack;
    st.erase(std::remove(st.begin(), st.end(), this), st.end());
    if (auto p = presenter()) p->window_closed(id_, thread_);
}

Window* Window::current() {
    auto& st = t_windows.stack;
    return st.empty() ? nullptr : st.back();
}

void Window::set_timer(int hundredths) {
    timer_ = std::max(0, hundredths);
    if (timer_ > 0) next_tick_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer_ * 10);
}

void Window::post(int event, int f) { queue(event, f); }

void Window::queue(int event, int f, int key) {
    Pending p;
    p.event = event;
    p.control = f;
    p.key = key;
    p.x = ev_.x;
    p.y = ev_.y;
    p.mouse_control = ev_.mouse_control;
    p.zone = ev_.zone;
    p.row = ev_.row;
    p.column = ev_.column;
    pending_.push_back(p);
}

SnapshotPtr Window::snapshot() const {
    auto s = std::make_shared<WindowSnapshot>();
    s->id = id_;
    s->thread = thread_;
    auto& st = t_windows.stack;
    auto it = std::find(st.begin(), st.end(), this);
    s->depth = it == st.end() ? 0 : int(it - st.begin());
    s->caption = caption_;
    s->wallpaper = wallpaper_;
    s->wallpaper_tiled = wallpaper_tiled_;
    s->background = background_;
    s->focus = focus_;
    s->iconized = iconized_;
    s->wait_cursor = wait_cursor_;
    s->cursor = cursor_;
    s->activations = activations_;
    s->version = version_;
    s->controls = controls_;
    return s;
}

void Window::flush() {
    if (!open_ || !dirty_) return;
    dirty_ = false;
    ++version_;
    if (auto p = presenter()) p->window_changed(snapshot());
}

bool Window::take_inbox() {
    std::pair<uint64_t, Input> item;
    {
        std::lock_guard lk(inbox_->m);
        if (inbox_->q.empty()) return false;
        item = std::move(inbox_->q.front());
        inbox_->q.pop_front();
    }
    t_windows.taken = std::max(t_windows.taken, item.first);
    if (item.first < drop_before_ && acts_on_window(item.second.kind)) return true;
    apply(item.second);
    return true;
}

bool Window::accept() {
    if (!open_) return false;
    if (closing_) {
        close();
        return false;
    }
    if (ev_.event == Event::Drag) {
        // The source's Drag was handled: the target gets its drop, with the text the source
        // gave or the id.
        if (ev_.target_window) {
            Input drop;
            drop.kind = Input::Kind::Drop;
            drop.control = ev_.target;
            drop.row = ev_.row;
            drop.text = drop_text_.empty() ? ev_.id : drop_text_;
            post_input(std::exchange(ev_.target_window, 0), std::move(drop));
        }
        drop_text_.clear();
    }
    while (true) {
        if (!pending_.empty()) {
            ev_ = pending_.front();
            pending_.pop_front();
            // Text the variable refused is never accepted (an accept-all pass on OK): the
            // person is told again and mends it.
            if (ev_.event == Event::Accepted && ev_.control > 0 && ev_.control <= count() &&
                !refusals_[size_t(ev_.control)].problem.empty()) {
                ev_.event = Event::Rejected;
                focus_ = ev_.control;
                touch();
                tell(refusals_[size_t(ev_.control)].problem);
            }
            if (ev_.event == Event::CloseWindow) closing_ = true;
            return true;
        }
        if (take_inbox()) continue;
        flush();
        auto timeout = std::chrono::milliseconds(-1);
        auto p = presenter();
        if (timer_ > 0) {
            auto now = std::chrono::steady_clock::now();
            // Unpaced, the tick is due at once; input already waiting still comes first.
            if (p && !p->paces_timers()) next_tick_ = now;
            timeout = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(next_tick_ - now));
        }
        if (p) p->thread_waiting(thread_, t_windows.taken);
        auto e = rt::take_event(timeout);
        if (!e) {
            if (timer_ > 0) {
                next_tick_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer_ * 10);
                queue(Event::Timer);
            }
            continue;
        }
        if (e->event == kInputEvent) continue;  // the inbox is read at the top of the loop
        queue(e->event, e->control);
    }
}

std::vector<OpenWindow> open_windows() {
    std::vector<std::pair<int, std::shared_ptr<Window::Inbox>>> boxes;
    {
        std::lock_guard lk(inboxes().m);
        for (const auto& [id, weak] : inboxes().inboxes)
            if (auto box = weak.lock()) boxes.emplace_back(id, std::move(box));
    }
    std::vector<OpenWindow> out;
    for (const auto& [id, box] : boxes) {
        std::lock_guard lk(box->m);
        out.push_back({id, box->thread, box->caption});
    }
    return out;
}

uint64_t post_input(int window_id, Input input) {
    std::shared_ptr<Window::Inbox> box;
    {
        std::lock_guard lk(inboxes().m);
        auto it = inboxes().inboxes.find(window_id);
        if (it != inboxes().inboxes.end()) box = it->second.lock();
    }
    if (!box) return 0;
    uint64_t seq;
    {
        std::lock_guard lk(box->m);
        seq = g_next_seq++;
        box->q.emplace_back(seq, std::move(input));
    }
    rt::POST(kInputEvent, window_id, box->thread);
    return seq;
}

}  // namespace rt::ui

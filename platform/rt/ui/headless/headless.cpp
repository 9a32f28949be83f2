/*
 * Acts as a presenter without a screen, so that a test can drive windows and answer dialogs from
 * code. Procedure threads hand in snapshots and report which input they have taken; the driving
 * thread posts input to a window and waits until the owning thread has taken that sequence number
 * and waits again. Windows, thread states, open boxes and queued answers share one mutex, with a
 * condition variable to wake waiters. Message rules and picker answers have to be queued before
 * the dialog opens, while a box without a rule blocks its thread until it is answered or times
 * out.
 */
#include "platform/rt/ui/headless/headless.h"

#include <algorithm>
#include <tuple>

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"

namespace rt::ui::headless {
namespace {

bool same_text(const std::string& a, const std::string& b) { return rt::equal_nocase(a, b); }

// The answer a button's name stands for in a box of standard buttons (0 when none).
int standard_button(const std::string& name) {
    static const std::pair<const char*, int> names[] = {
        {"Ok", Button::Ok},         {"Yes", Button::Yes},       {"No", Button::No},         {"Abort", Button::Abort},
        {"Retry", Button::Retry},   {"Ignore", Button::Ignore}, {"Cancel", Button::Cancel}, {"Help", Button::Help}};
    for (auto& [n, v] : names)
        if (same_text(n, plain_text(name))) return v;
    return 0;
}

// The answer a button's text stands for in a box: its 1-based index among texts of its own,
// else a standard button the box offers (0 when none).
int button_value(const MessageRequest& r, const std::string& button) {
    // Texts of its own rule out the standard names: with "&Keep" and "&Drop", "drop" gives 2 and
    // "Ok" gives 0. Without them the name's flag must also be among r.buttons, so "Yes" gives 0 in
    // a box that offers only Ok.
    for (size_t i = 0; i < r.button_texts.size(); ++i)
        if (same_text(plain_text(r.button_texts[i]), plain_text(button))) return int(i) + 1;
    int b = r.button_texts.empty() ? standard_button(button) : 0;
    return (r.buttons & b) ? b : 0;
}

// Slices of waiting, so a thread that ends without telling is noticed.
constexpr auto kSlice = std::chrono::milliseconds(20);

}  // namespace

// Only a star at the end is a wildcard: "Cust*" matches "Customers" and "*" matches any caption.
// Case counts, and a caption shorter than the part before the star does not match.
bool caption_matches(const std::string& caption, const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*')
        return caption.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return caption == pattern;
}

// Drops the accelerator marks but keeps one of a doubled pair: "&Save && E&xit" becomes "Save &
// Exit".
std::string plain_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

std::shared_ptr<Headless> install() {
    auto h = std::make_shared<Headless>();
    // The hook lives on in the thread code, so it holds a weak pointer: it neither keeps the
    // presenter alive nor touches it once it is gone.
    std::weak_ptr<Headless> weak = h;
    rt::add_thread_hooks(nullptr, [weak] {
        if (auto p = weak.lock()) p->thread_ended(rt::THREAD());
    });
    set_presenter(h);
    return h;
}

// ---- Presenter side (procedure threads) ----

void Headless::window_opened(SnapshotPtr s) {
    {
        std::lock_guard lk(m_);
        windows_[s->id] = s;
        order_.push_back(s->id);
        cv_.notify_all();
    }
    // A plain layout, one row of 12 units a control, so the mouse can be inside one and not
    // another (a click on a tab strip, on a list column).
    for (const auto& c : s->controls) {
        // A control that already has a size keeps it. The rest are stacked by number: control 3
        // gets y 24 and height 10, which leaves a gap of 2 units before control 4 at y 36.
        if (c.width || c.height) continue;
        Input g;
        g.kind = Input::Kind::Geometry;
        g.control = c.feq;
        g.x = 0;
        g.y = (c.feq - 1) * 12;
        g.width = 200;
        g.height = 10;
        post_input(s->id, g);
    }
}

void Headless::window_changed(SnapshotPtr s) {
    std::lock_guard lk(m_);
    auto it = windows_.find(s->id);
    // A snapshot of a window that is not in the map is dropped, so a late change cannot bring a
    // closed window back.
    if (it != windows_.end()) it->second = s;
    cv_.notify_all();
}

void Headless::window_closed(int id, int) {
    std::lock_guard lk(m_);
    windows_.erase(id);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    cv_.notify_all();
}

void Headless::thread_waiting(int thread, uint64_t seq) {
    std::lock_guard lk(m_);
    auto& t = threads_[thread];
    // The maximum keeps taken from moving back when a lower number is reported.
    t.taken = std::max(t.taken, seq);
    t.waiting = true;
    cv_.notify_all();
}

void Headless::thread_ended(int thread) {
    std::lock_guard lk(m_);
    auto& t = threads_[thread];
    t.waiting = true;
    // The largest number meets whatever sequence a waiter asked for, so a wait on an ended thread
    // finishes.
    t.taken = UINT64_MAX;
    cv_.notify_all();
}

int Headless::message(const MessageRequest& r) {
    int thread = rt::THREAD();
    auto box = std::make_shared<Box>();
    box->request = r;
    box->thread = thread;
    std::unique_lock lk(m_);
    ShownMessage shown{r, thread, 0, false};
    // A rule set beforehand answers at once.
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        // Rules are tried in the order they were set and each is used once, so two rules for the
        // same caption answer two boxes in turn.
        if (!caption_matches(r.caption, it->caption)) continue;
        int answer = it->answer;
        if (!it->button.empty()) answer = button_value(r, it->button);
        rules_.erase(it);
        shown.answer = answer;
        shown.answered_by_rule = true;
        shown_.push_back(shown);
        cv_.notify_all();
        return answer;
    }
    boxes_.push_back(box);
    // While this count is above 0 the thread counts as settled. A driver whose input opened the
    // box therefore gets control back and can answer it.
    threads_[thread].in_message++;
    cv_.notify_all();
    // The wait gives up m_ while it blocks, which lets answer() find the box and fill it in.
    bool got = cv_.wait_for(lk, message_timeout, [&] { return box->answer.has_value(); });
    threads_[thread].in_message--;
    boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), box), boxes_.end());
    int answer;
    // On a timeout the default button stands in; without one it is the first of the box's own
    // texts, or Ok in a standard box.
    if (got) {
        answer = *box->answer;
    } else if (!r.button_texts.empty()) {
        answer = r.default_button ? r.default_button : 1;
    } else {
        answer = r.default_button ? r.default_button : Button::Ok;
    }
    shown.answer = answer;
    shown_.push_back(shown);
    // Cleared in the same locked stretch that lowers in_message, so no waiter can see an old
    // waiting flag and take the thread for settled while it runs on from the box.
    threads_[thread].waiting = false;
    cv_.notify_all();
    return answer;
}

namespace {
// The next queued answer of a dialog; none queued: cancelled.
template <class T>
std::optional<T> next_answer(std::deque<std::optional<T>>& answers) {
    if (answers.empty()) return std::nullopt;
    // A queued nullopt is a cancel too, and it uses up its place in the queue. The caller holds
    // m_.
    auto a = std::move(answers.front());
    answers.pop_front();
    return a;
}
}  // namespace

std::optional<std::string> Headless::file_dialog(const FileDialogRequest& r) {
    std::lock_guard lk(m_);
    // Recorded before the answer is looked up, so file_dialogs() also lists the requests that were
    // cancelled.
    file_requests_.push_back(r);
    return next_answer(file_answers_);
}

std::optional<PrinterChoice> Headless::printer_dialog(const std::string&, const PrinterChoice&) {
    std::lock_guard lk(m_);
    return next_answer(printer_answers_);
}

std::optional<FontChoice> Headless::font_dialog(const std::string&, const FontChoice&) {
    std::lock_guard lk(m_);
    return next_answer(font_answers_);
}

std::optional<int32_t> Headless::color_dialog(const std::string& title, int32_t current) {
    std::lock_guard lk(m_);
    color_requests_.emplace_back(title, current);
    return next_answer(color_answers_);
}

int Headless::popup(int, const std::vector<std::string>& items, int, int) {
    std::lock_guard lk(m_);
    popups_.push_back(items);
    if (popup_answers_.empty()) return 0;
    // The queued text is used up even when no item matches it; the menu then counts as dismissed.
    std::string want = plain_text(popup_answers_.front());
    popup_answers_.pop_front();
    int index = 0;
    for (const auto& item : items) {
        if (item == "-") continue;
        // Numbers items the way POPUP does, greyed ones included. With "&Add", "-" and "~&Delete",
        // the answer "delete" gives 2, which POPUP then turns into 0 because the item is greyed.
        ++index;
        std::string text = item.rfind('~', 0) == 0 ? item.substr(1) : item;
        if (same_text(plain_text(text), want)) return index;
    }
    return 0;
}

bool Headless::tray_icon(const TrayRequest& request) {
    std::lock_guard lk(m_);
    // The request is kept whether or not a tray is said to be available.
    trays_.push_back(request);
    return tray_;
}

// ---- Test side ----

void Headless::set_tray(bool available) {
    std::lock_guard lk(m_);
    tray_ = available;
}

std::vector<TrayRequest> Headless::tray_requests() const {
    std::lock_guard lk(m_);
    return trays_;
}

Driven Headless::window(const std::string& caption) const {
    std::lock_guard lk(m_);
    // Goes from the newest to the oldest, so of several windows with a matching caption the one
    // opened last is returned.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        auto w = windows_.find(*it);
        if (w != windows_.end() && caption_matches(w->second->caption, caption))
            return Driven(const_cast<Headless*>(this), *it);
    }
    return {};
}

Driven Headless::wait_window(const std::string& caption, std::optional<std::chrono::milliseconds> t) {
    auto deadline = std::chrono::steady_clock::now() + pick(t);
    std::unique_lock lk(m_);
    while (true) {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            auto w = windows_.find(*it);
            if (w == windows_.end() || !caption_matches(w->second->caption, caption)) continue;
            // Shown once its thread has handled the opening events and waits.
            auto th = threads_.find(w->second->thread);
            if (th != threads_.end() && (th->second.waiting || th->second.in_message))
                return Driven(this, *it);
        }
        // A timeout of one slice only leads to another look at the windows. The search gives up,
        // with an empty Driven, once the deadline itself has passed.
        if (cv_.wait_until(lk, std::min(deadline, std::chrono::steady_clock::now() + kSlice)) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            return {};
    }
}

std::vector<SnapshotPtr> Headless::windows() const {
    std::lock_guard lk(m_);
    std::vector<SnapshotPtr> out;
    // at() relies on order_ and windows_ holding the same ids; opening and closing change both
    // under one lock.
    for (int id : order_) out.push_back(windows_.at(id));
    return out;
}

SnapshotPtr Headless::snapshot(int id) const {
    std::lock_guard lk(m_);
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

bool Headless::wait_closed(int id, std::optional<std::chrono::milliseconds> t) {
    std::unique_lock lk(m_);
    // An id that was never opened counts as closed as well.
    return cv_.wait_for(lk, pick(t), [&] { return !windows_.count(id); });
}

// Tells whether a driver may go on: the thread has a box open, has ended, no longer runs, or waits
// with seq taken. If input 7 was posted and the thread last reported 6, it is not settled even
// with waiting set. The caller holds m_.
bool Headless::settled_locked(int thread, uint64_t seq) {
    auto& t = threads_[thread];
    if (t.in_message) return true;
    if (t.taken == UINT64_MAX) return true;
    // Thread 1 is left out of this test, so it has to report that it waits, open a box or end
    // through the hook.
    if (!rt::thread_running(thread) && thread != 1) return true;
    return t.waiting && t.taken >= seq;
}

bool Headless::wait_settled(int thread, uint64_t seq, std::optional<std::chrono::milliseconds> t) {
    auto deadline = std::chrono::steady_clock::now() + pick(t);
    std::unique_lock lk(m_);
    while (!settled_locked(thread, seq)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Waking at least once a slice matters here, because thread_running() can turn false
        // without a notify on cv_.
        cv_.wait_until(lk, std::min(deadline, std::chrono::steady_clock::now() + kSlice));
    }
    return true;
}

// Runs pred without holding m_, so pred may call methods that lock it, such as window() or
// messages(). A change that slips in between the test and the wait is noticed after a slice at the
// latest.
bool Headless::wait_for(const std::function<bool()>& pred, std::optional<std::chrono::milliseconds> t) {
    auto deadline = std::chrono::steady_clock::now() + pick(t);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lk(m_);
        cv_.wait_until(lk, std::min(deadline, std::chrono::steady_clock::now() + kSlice));
    }
    return true;
}

// Call it before causing input for a thread other than by drive(). Otherwise a following
// wait_settled() could be satisfied by the waiting flag left over from earlier.
void Headless::expect_input(int thread) {
    std::lock_guard lk(m_);
    threads_[thread].waiting = false;
}

bool Headless::drive(int id, Input in, std::optional<std::chrono::milliseconds> t) {
    int thread;
    {
        std::lock_guard lk(m_);
        auto it = windows_.find(id);
        if (it == windows_.end()) return false;
        thread = it->second->thread;
        // Cleared before the input is posted. Cleared afterwards, it could wipe out the report of
        // a thread that had already handled the input, and the wait would run to its timeout.
        threads_[thread].waiting = false;
    }
    uint64_t seq = post_input(id, std::move(in));
    // A sequence number of 0 is taken as input that was not accepted, so there is nothing to wait
    // for.
    if (!seq) return false;
    return wait_settled(thread, seq, t);
}

void Headless::expect_message(const std::string& caption, int answer) {
    std::lock_guard lk(m_);
    rules_.push_back({caption, answer, {}});
}

void Headless::expect_message(const std::string& caption, const std::string& button) {
    std::lock_guard lk(m_);
    rules_.push_back({caption, 0, button});
}

// Finds the oldest open box that matches, or null on a timeout; an empty caption matches any box.
// Boxes that have an answer but are not yet removed are passed over, so a second quick answer goes
// to the next box. The lock is the caller's and is held again on return.
std::shared_ptr<Headless::Box> Headless::waiting_box(std::unique_lock<std::mutex>& lk, const std::string& caption,
                                                     std::optional<std::chrono::milliseconds> t) {
    std::shared_ptr<Box> found;
    cv_.wait_for(lk, pick(t), [&] {
        for (auto& b : boxes_)
            if (!b->answer && (caption.empty() || caption_matches(b->request.caption, caption))) {
                found = b;
                return true;
            }
        return false;
    });
    return found;
}

std::optional<MessageRequest> Headless::wait_message(const std::string& caption,
                                                     std::optional<std::chrono::milliseconds> t) {
    std::unique_lock lk(m_);
    std::shared_ptr<Box> found = waiting_box(lk, caption, t);
    if (!found) return std::nullopt;
    return found->request;
}

bool Headless::answer(const std::string& caption, int button, std::optional<std::chrono::milliseconds> t) {
    std::unique_lock lk(m_);
    std::shared_ptr<Box> found = waiting_box(lk, caption, t);
    if (!found) return false;
    int thread = found->thread;
    threads_[thread].waiting = false;
    found->answer = button;
    cv_.notify_all();
    // Returns once the answering thread has left the box and waits again.
    auto deadline = std::chrono::steady_clock::now() + pick(t);
    auto left = [&] { return std::find(boxes_.begin(), boxes_.end(), found) == boxes_.end(); };
    // Being settled is not enough, since an open box makes its thread count as settled; the box
    // must be gone too. Sequence 0 asks for no particular input, only that the thread waits again,
    // opens another box or ends.
    while (!(left() && settled_locked(thread, 0))) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        cv_.wait_until(lk, std::min(deadline, std::chrono::steady_clock::now() + kSlice));
    }
    return true;
}

bool Headless::answer(const std::string& caption, const std::string& button,
                      std::optional<std::chrono::milliseconds> t) {
    auto req = wait_message(caption, t);
    if (!req) return false;
    // The request is needed first to turn the text into a value. A text the box does not offer
    // returns false and leaves the box open.
    int value = button_value(*req, button);
    if (!value) return false;
    return answer(caption, value, t);
}

std::vector<ShownMessage> Headless::messages() const {
    std::lock_guard lk(m_);
    return shown_;
}

void Headless::clear_messages() {
    std::lock_guard lk(m_);
    shown_.clear();
}

void Headless::expect_file(std::optional<std::string> a) {
    std::lock_guard lk(m_);
    file_answers_.push_back(std::move(a));
}
void Headless::expect_printer(std::optional<PrinterChoice> a) {
    std::lock_guard lk(m_);
    printer_answers_.push_back(std::move(a));
}
void Headless::expect_font(std::optional<FontChoice> a) {
    std::lock_guard lk(m_);
    font_answers_.push_back(std::move(a));
}
void Headless::expect_color(std::optional<int32_t> a) {
    std::lock_guard lk(m_);
    color_answers_.push_back(a);
}
std::vector<std::pair<std::string, int32_t>> Headless::color_dialogs() const {
    std::lock_guard lk(m_);
    return color_requests_;
}
// The text is compared with the items only when a menu opens; case and single ampersands do not
// matter.
void Headless::expect_popup(const std::string& item) {
    std::lock_guard lk(m_);
    popup_answers_.push_back(item);
}
std::vector<std::vector<std::string>> Headless::popups() const {
    std::lock_guard lk(m_);
    return popups_;
}
std::vector<FileDialogRequest> Headless::file_dialogs() const {
    std::lock_guard lk(m_);
    return file_requests_;
}

void Headless::unknown_control(const std::string& window_caption, const std::string& name) {
    std::string what = window_caption + ": " + name;
    {
        std::lock_guard lk(m_);
        // Recorded before the throw, so the name stays listed even when the exception is caught on
        // the way.
        unknown_.push_back(what);
    }
    throw UnknownControl("window \"" + window_caption + "\" has no control named \"" + name + "\"");
}

std::vector<std::string> Headless::unknown_controls() const {
    std::lock_guard lk(m_);
    return unknown_;
}

// ---- Driven ----

SnapshotPtr Driven::snapshot() const { return ui_ ? ui_->snapshot(id_) : nullptr; }

std::string Driven::caption() const {
    auto s = snapshot();
    return s ? s->caption : std::string();
}

// Hands back the snapshot with the control, because the pointer leads into it and is valid only
// while the snapshot lives. A closed window gives two nulls and an unknown name throws, so the
// null tests in the callers are there for closed windows.
std::pair<SnapshotPtr, const Control*> Driven::lookup(const std::string& control) const {
    auto s = snapshot();
    if (!s) return {nullptr, nullptr};
    const Control* c = s->find(control);
    if (!c) throw UnknownControl("window \"" + s->caption + "\" has no control named \"" + control + "\"");
    return {std::move(s), c};
}

// Unlike lookup(), an unknown name gives false here and does not throw.
bool Driven::has(const std::string& control) const {
    auto s = snapshot();
    return s && s->find(control);
}

bool Driven::send(Input in, bool needs_reach) {
    SnapshotPtr s;
    const Control* c = nullptr;
    if (in.name.empty()) s = snapshot();
    else std::tie(s, c) = lookup(in.name);
    // Also catches a Driven without a presenter, whose snapshot is null, so ui_ is set by the time
    // drive() is called.
    if (!s) return false;
    if (c) {
        if (needs_reach && (!s->shown(c->feq) || !s->enabled(c->feq))) return false;
        if (in.kind == Input::Kind::Select || in.kind == Input::Kind::Activate) {
            // A list is measured by its rows and other kinds by the texts they offer. Row 4 of 3,
            // or row 0, is refused before anything is posted.
            int n = c->kind == ControlKind::List ? int(c->rows.size()) : int(c->choices.size());
            if (in.row < 1 || in.row > n) return false;
        }
        // From here on the number identifies the control, so the name is cleared.
        in.control = c->feq;
        in.name.clear();
    }
    return ui_->drive(id_, std::move(in));
}

namespace {
Input make(Input::Kind kind, const std::string& name = {}, int row = 0, std::string text = {}) {
    Input in;
    in.kind = kind;
    in.name = name;
    in.row = row;
    in.text = std::move(text);
    return in;
}
}  // namespace

bool Driven::type(const std::string& control, const std::string& text) {
    auto [s, c] = lookup(control);
    // send() tests only whether a control is shown and enabled, so a read-only one has to be
    // refused here.
    if (!c || c->readonly) return false;
    return send(make(Input::Kind::SetValue, control, 0, text));
}

bool Driven::check(const std::string& control, bool on) {
    return send(make(Input::Kind::SetValue, control, 0, on ? "1" : "0"));
}

bool Driven::press(const std::string& control) { return send(make(Input::Kind::Press, control)); }

bool Driven::select_row(const std::string& control, int row) { return send(make(Input::Kind::Select, control, row)); }

bool Driven::activate_row(const std::string& control, int row) {
    return send(make(Input::Kind::Activate, control, row));
}

bool Driven::choose(const std::string& control, const std::string& text) {
    auto [s, c] = lookup(control);
    if (!c) return false;
    // The match is exact, case included, and the first of equal texts wins. Rows count from 1, so
    // choices[2] is selected as row 3.
    for (size_t i = 0; i < c->choices.size(); ++i)
        if (c->choices[i] == text) return select_row(control, int(i) + 1);
    return false;
}

bool Driven::choose_tab(const std::string& sheet, int index) {
    return send(make(Input::Kind::ChooseTab, sheet, index));
}

bool Driven::choose_tab(const std::string& tab) {
    // A tab counts as not shown while another is chosen: its own flags and its sheet decide.
    auto [s, t] = lookup(tab);
    if (!t || t->hidden || t->disabled || !s->shown(t->parent) || !s->enabled(t->parent)) return false;
    // The input names the tab itself and leaves the row 0, while the form above names the sheet
    // and passes the tab's index.
    return send(make(Input::Kind::ChooseTab, tab), false);
}

bool Driven::scroll(const std::string& list, int event, int thumb) {
    // The thumb position travels in the input's row field.
    Input in = make(Input::Kind::Scroll, list, thumb);
    in.event = event;
    return send(in);
}

bool Driven::key(int k, const std::string& control) {
    Input in = make(Input::Kind::Key);
    in.key = k;
    if (!control.empty()) {
        auto [s, c] = lookup(control);
        if (!c) return false;
        // The control goes in by number with the name left empty, so send() does not look it up
        // and makes no checks on it.
        in.control = c->feq;
        // Aims at the middle of the control. With the layout from window_opened(), control 3 gives
        // x 100 and y 29.
        in.x = c->x + c->width / 2;
        in.y = c->y + c->height / 2;
    }
    return send(in, false);
}

bool Driven::right_click(const std::string& control) { return key(Key::MouseRight, control); }

bool Driven::focus(const std::string& control) { return send(make(Input::Kind::Focus, control)); }

bool Driven::close() { return send(make(Input::Kind::Close)); }

bool Driven::activate_window(bool gained) { return send(make(Input::Kind::WindowFocus, {}, gained ? 1 : 0)); }

bool Driven::iconize(bool on) { return send(make(Input::Kind::Iconize, {}, on ? 1 : 0)); }

bool Driven::set_visible_rows(const std::string& list, int rows) {
    // Skips the reach test, so a list that is hidden or disabled can be resized too.
    return send(make(Input::Kind::Resize, list, rows), false);
}

bool Driven::drag(const std::string& control, const Driven& target, const std::string& target_control, int row) {
    auto [s, c] = lookup(control);
    auto [ts, tc] = target.lookup(target_control);
    if (!c || !tc) return false;
    std::string id;
    // Picks the first id, in the source's order, that the target also takes. Empty slots are
    // skipped, as two blanks would otherwise count as a match.
    for (const auto& d : c->drag_ids)
        if (!d.empty() && std::find(tc->drop_ids.begin(), tc->drop_ids.end(), d) != tc->drop_ids.end()) {
            id = d;
            break;
        }
    // Over the target first (the source may change the cursor), then the drop.
    Input over = make(Input::Kind::Drag, control, 0, id);
    over.event = Event::Dragging;
    if (!send(over)) return false;
    // Tested only after the hover was sent, so the source gets its Dragging event, with an empty
    // id, even over a target that takes none of its ids.
    if (id.empty()) return false;
    // The drop is posted to the source's window, and send() waits for that thread only. The
    // target's thread is marked busy before the drop goes out, so that the last wait cannot end on
    // its earlier waiting flag.
    ui_->expect_input(ts->thread);
    Input drop = make(Input::Kind::Drag, control, row, id);
    drop.event = Event::Drag;
    drop.target_window = target.id();
    drop.target = tc->feq;
    return send(drop) && ui_->wait_settled(ts->thread);
}

std::shared_ptr<const Control> Driven::find(const std::string& control) const {
    auto [s, c] = lookup(control);
    if (!c) return nullptr;
    return std::shared_ptr<const Control>(std::move(s), c);  // shares the snapshot's life
}

std::string Driven::text(const std::string& control) const {
    auto c = find(control);
    if (!c) return {};
    switch (c->kind) {
    case ControlKind::Entry: case ControlKind::Text: case ControlKind::Spin: case ControlKind::DropList:
    case ControlKind::DropCombo: case ControlKind::Check: case ControlKind::Option: case ControlKind::Progress:
        return c->value;
    default:
        return c->text;
    }
}

std::string Driven::value(const std::string& control) const {
    auto c = find(control);
    return c ? c->value : std::string();
}

bool Driven::hidden(const std::string& control) const {
    auto [s, c] = lookup(control);
    // Counts hidden parents and unchosen tabs, and treats a control of a closed window as hidden.
    return !c || !s->shown(c->feq);
}

bool Driven::disabled(const std::string& control) const {
    auto [s, c] = lookup(control);
    return !c || !s->enabled(c->feq);
}

int32_t Driven::font_color(const std::string& control) const {
    auto c = find(control);
    return c ? c->font_color : -1;
}

int Driven::selected(const std::string& control) const {
    auto c = find(control);
    return c ? c->selected : 0;
}

std::vector<ListRowView> Driven::rows(const std::string& list) const {
    auto c = find(list);
    return c ? c->rows : std::vector<ListRowView>{};
}

std::vector<std::string> Driven::column(const std::string& list, int col) const {
    std::vector<std::string> out;
    for (const auto& r : rows(list))
        out.push_back(col >= 1 && col <= int(r.size()) ? r[size_t(col - 1)].text : std::string());
    return out;
}

std::vector<std::string> Driven::headers(const std::string& list) const {
    std::vector<std::string> out;
    if (auto c = find(list))
        for (const auto& col : c->columns.columns) out.push_back(col.header);
    return out;
}

}  // namespace rt::ui::headless

namespace rt::ui::headless {

bool Headless::waiting(int thread, const std::string& text) {
    std::lock_guard lk(m_);
    // Each call adds an entry, so waits() may hold the same text several times, while the set
    // below holds a thread once.
    waits_.push_back(text);
    waiting_threads_.insert(thread);
    cv_.notify_all();
    return !cancel_waits_;
}

void Headless::wait_over(int thread) {
    std::lock_guard lk(m_);
    waiting_threads_.erase(thread);
    cv_.notify_all();
}

std::vector<std::string> Headless::waits() const {
    std::lock_guard lk(m_);
    return waits_;
}

bool Headless::wait_shown(int thread) const {
    std::lock_guard lk(m_);
    // Thread 0 asks whether any thread at all is in a wait.
    return thread ? waiting_threads_.count(thread) > 0 : !waiting_threads_.empty();
}

void Headless::cancel_waits(bool cancel) {
    std::lock_guard lk(m_);
    // Stays in force until it is set again. It is read when waiting() is called, so a wait in
    // progress learns of it at its next call.
    cancel_waits_ = cancel;
}

}  // namespace rt::ui::headless

// The window and its controls: building them, binding variables and lists, finding them by name.
#include "platform/rt/ui/window.h"

#include <atomic>
#include <utility>

#include "platform/rt/strings.h"
#include "platform/rt/ui/window_inbox.h"

namespace rt::ui {

namespace {
// Atomic because windows are built on different procedure threads. Ids start at 1 and are not
// reused when a window closes.
std::atomic<int> g_next_id{1};
}  // namespace

Window::Window(std::string caption) : id_(g_next_id++), caption_(std::move(caption)) {
    // Slot 0 holds the window's own alert keys. The other lists get a slot 0 just to keep step, so
    // that a feq indexes them all directly.
    alerts_.emplace_back();
    bindings_.emplace_back();  // index 0 unused: feqs start at 1
    queues_.push_back(nullptr);
    reported_items_.push_back(0);
    edited_.push_back(false);
    refusals_.emplace_back();
    inbox_ = std::make_shared<Inbox>();
}

Window::~Window() {
    if (open_) close();
}

int Window::add(ControlKind kind, const std::string& name, const std::string& text, int parent) {
    Control c;
    // Taken before the push, so the first control gets 1. controls_ has no spare slot: control f
    // sits at f - 1 there, but at f in bindings_, queues_, alerts_ and the other parallel lists.
    // Each of them must grow by one here, or later feqs would point at the wrong entry.
    c.feq = int(controls_.size()) + 1;
    c.name = name;
    c.kind = kind;
    c.text = text;
    // A container must be added before its contents: the third control may have parent 1 or 2, and
    // anything else becomes 0, no parent.
    c.parent = parent >= 1 && parent < c.feq ? parent : 0;
    if (kind == ControlKind::Radio) c.choice = text;
    // A char, not the literal "0": GCC 12 gives a false -Wrestrict warning for the literal here.
    if (kind == ControlKind::Check) c.value = '0';
    // Zero means no tab yet, which is what the first tab added looks for below.
    if (kind == ControlKind::Sheet) c.selected = 0;
    controls_.push_back(std::move(c));
    bindings_.emplace_back();
    queues_.push_back(nullptr);
    alerts_.emplace_back();
    reported_items_.push_back(0);
    edited_.push_back(false);
    refusals_.emplace_back();
    // The first tab added to a sheet is its chosen one until told otherwise.
    if (kind == ControlKind::Tab && parent >= 1) {
        Control& sheet = controls_[size_t(parent - 1)];
        if (sheet.kind == ControlKind::Sheet && sheet.selected == 0) sheet.selected = 1;
    }
    touch();
    return int(controls_.size());
}

int Window::add(ControlKind kind, const std::string& name, const std::string& text, const std::string& parent) {
    // An unknown parent name is reported by feq() and gives 0, so the control is still added,
    // without a parent.
    return add(kind, name, text, feq(parent));
}

void Window::use(int f, Binding b) {
    if (!control(f)) return;
    bindings_[size_t(f)] = std::move(b);
    // On an open window the new variable shows at once; before that, binding copies nothing.
    if (open_) display_one(f);
}

void Window::from(int f, Queue* queue) {
    if (!control(f)) return;
    queues_[size_t(f)] = queue;
    format_list(f);
}

void Window::from(int f, const std::string& choices) {
    Control* c = edit(f);
    if (!c) return;
    c->choices.clear();
    size_t start = 0;
    // The <= lets a trailing bar count: "A|" gives "A" and an empty choice, and an empty string
    // gives one empty choice. The last piece sets start to size + 1, which ends the loop.
    while (start <= choices.size()) {
        size_t bar = choices.find('|', start);
        if (bar == std::string::npos) bar = choices.size();
        c->choices.push_back(choices.substr(start, bar - start));
        start = bar + 1;
    }
}

void Window::alert(int key, int f) {
    if (f < 0 || f >= int(alerts_.size())) return;
    auto& v = alerts_[size_t(f)];
    // A key already alerted is not added twice, so one list entry is all there is to a key.
    if (std::find(v.begin(), v.end(), key) == v.end()) v.push_back(key);
}

void Window::clear_alerts(int f) {
    if (f >= 0 && f < int(alerts_.size())) alerts_[size_t(f)].clear();
}

bool Window::alerted(int key, int f) const {
    // Looks at one slot only: a key alerted on the window (0) is not found when asking for a
    // control, so callers interested in both must ask twice.
    if (f < 0 || f >= int(alerts_.size())) return false;
    const auto& v = alerts_[size_t(f)];
    return std::find(v.begin(), v.end(), key) != v.end();
}

int Window::optional_feq(const std::string& name) const {
    // The search runs in order of adding, so when names repeat the earliest control wins.
    for (const auto& c : controls_)
        if (rt::equal_nocase(c.name, name)) return c.feq;
    return 0;
}

int Window::feq(const std::string& name) const {
    int f = optional_feq(name);
    // The 0 returned makes control() and edit() give nullptr, while alert() and clear_alerts()
    // take it as the window.
    if (!f) report_unknown_control(caption_, name);
    return f;
}

const Control* Window::control(int f) const {
    // The pointer leads into a vector that add() may reallocate, so don't keep it across an add().
    return f >= 1 && f <= int(controls_.size()) ? &controls_[size_t(f - 1)] : nullptr;
}

Control* Window::edit(int f) {
    if (f < 1 || f > int(controls_.size())) return nullptr;
    // Marks the window changed whether or not the caller writes anything, so use control() for
    // plain reading.
    touch();
    return &controls_[size_t(f - 1)];
}

}  // namespace rt::ui

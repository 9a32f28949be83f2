#include "platform/rt/ui/window.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/internal.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/picture_text.h"

namespace rt::ui {

// Wakes the owning thread when input arrives; never seen by application code.
static constexpr int kInputEvent = 0x7F01;

struct Window::Inbox {
    std::mutex m;
    std::deque<std::pair<uint64_t, Input>> q;
    int thread = 0;
    std::string caption;  // under m: read by other threads through open_windows()
};

namespace {

std::atomic<int> g_next_id{1};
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

template <class T>
Binding bind_integer(T& v) {
    Binding b;
    b.numeric = true;
    b.get = [&v] { return std::to_string(int64_t(v)); };
    b.set = [&v](const std::string& s) {
        double d = 0;
        // A number the variable cannot hold is refused, not wrapped round.
        if (!parse_number_text(s, d) || d < double(std::numeric_limits<T>::min()) ||
            d > double(std::numeric_limits<T>::max()))
            return false;
        v = T(std::llround(d));
        return true;
    };
    return b;
}

}  // namespace

Binding bind(std::string& v) {
    Binding b;
    b.get = [&v] { return v; };
    b.set = [&v](const std::string& s) {
        v = s;
        while (!v.empty() && v.back() == ' ') v.pop_back();  // buffers keep strings clipped
        return true;
    };
    return b;
}
Binding bind(int32_t& v) { return bind_integer(v); }
Binding bind(int16_t& v) { return bind_integer(v); }
Binding bind(uint8_t& v) { return bind_integer(v); }
Binding bind(double& v) {
    Binding b;
    b.numeric = true;
    b.get = [&v] { return rt::number_text(v); };
    b.set = [&v](const std::string& s) { return parse_number_text(s, v); };
    return b;
}

std::string format_value(const std::string& value, const std::string& picture, bool numeric) {
    if (picture.empty()) return value;
    return picture_format(value, picture, numeric);
}

bool deformat_value(const std::string& shown, const std::string& picture, bool numeric, std::string& value) {
    return read_typed(shown, picture, numeric, value).empty();
}

// ---------------------------------------------------------------------------------------------

Window::Window(std::string caption) : id_(g_next_id++), caption_(std::move(caption)) {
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
    c.feq = int(controls_.size()) + 1;
    c.name = name;
    c.kind = kind;
    c.text = text;
    c.parent = parent >= 1 && parent < c.feq ? parent : 0;
    if (kind == ControlKind::Radio) c.choice = text;
    if (kind == ControlKind::Check) c.value = "0";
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
    return add(kind, name, text, feq(parent));
}

void Window::use(int f, Binding b) {
    if (!control(f)) return;
    bindings_[size_t(f)] = std::move(b);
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
    if (std::find(v.begin(), v.end(), key) == v.end()) v.push_back(key);
}

void Window::clear_alerts(int f) {
    if (f >= 0 && f < int(alerts_.size())) alerts_[size_t(f)].clear();
}

bool Window::alerted(int key, int f) const {
    if (f < 0 || f >= int(alerts_.size())) return false;
    const auto& v = alerts_[size_t(f)];
    return std::find(v.begin(), v.end(), key) != v.end();
}

int Window::optional_feq(const std::string& name) const {
    for (const auto& c : controls_)
        if (rt::equal_nocase(c.name, name)) return c.feq;
    return 0;
}

int Window::feq(const std::string& name) const {
    int f = optional_feq(name);
    if (!f) report_unknown_control(caption_, name);
    return f;
}

const Control* Window::control(int f) const {
    return f >= 1 && f <= int(controls_.size()) ? &controls_[size_t(f - 1)] : nullptr;
}

Control* Window::edit(int f) {
    if (f < 1 || f > int(controls_.size())) return nullptr;
    touch();
    return &controls_[size_t(f - 1)];
}

// ---- properties ----

void Window::set_caption(const std::string& text) {
    if (caption_ != text) {
        caption_ = text;
        {
            std::lock_guard lk(inbox_->m);
            inbox_->caption = text;
        }
        touch();
    }
}

#define RT_UI_SET(member, value)                       \
    do {                                               \
        Control* c_ = edit(f);                         \
        if (c_ && !(c_->member == (value))) c_->member = (value); \
    } while (0)

void Window::set_text(int f, const std::string& text) { RT_UI_SET(text, text); }
void Window::set_tip(int f, const std::string& tip) { RT_UI_SET(tip, tip); }
void Window::set_hidden(int f, bool hidden) { RT_UI_SET(hidden, hidden); }
void Window::set_disabled(int f, bool disabled) { RT_UI_SET(disabled, disabled); }
void Window::set_readonly(int f, bool readonly) { RT_UI_SET(readonly, readonly); }
void Window::set_font_color(int f, int32_t color) { RT_UI_SET(font_color, color); }
void Window::set_icon(int f, const std::string& icon) { RT_UI_SET(icon, icon); }
void Window::set_role(int f, ButtonRole role) { RT_UI_SET(role, role); }
void Window::set_items(int f, int rows) { RT_UI_SET(items, rows); }
void Window::set_thumb(int f, int thumb) { RT_UI_SET(thumb, std::clamp(thumb, -1, 100)); }
void Window::set_icon_list(int f, std::vector<std::string> icons) { RT_UI_SET(icon_list, icons); }
#undef RT_UI_SET

void Window::set_background(int f, int32_t color) {
    if (f == 0) {
        background_ = color;
        touch();
    } else if (Control* c = edit(f)) {
        c->background = color;
    }
}

void Window::set_picture(int f, const std::string& picture) {
    Control* c = edit(f);
    if (!c) return;
    c->picture = picture;
    if (open_) display_one(f);
}

void Window::set_range(int f, double low, double high) {
    if (Control* c = edit(f)) {
        c->range_low = low;
        c->range_high = high;
    }
}

void Window::set_default(int f) {
    for (auto& c : controls_) c.is_default = c.feq == f;
    touch();
}

void Window::set_wallpaper(const std::string& file, bool tiled) {
    wallpaper_ = file;
    wallpaper_tiled_ = tiled;
    touch();
}

void Window::set_progress(int f, double value) {
    if (Control* c = edit(f)) c->value = rt::number_text(value);
}

void Window::set_wait_cursor(bool on) {
    if (wait_cursor_ != on) {
        wait_cursor_ = on;
        touch();
    }
}

namespace {
// Slot n (1..16) of a control's drag or drop ids.
bool set_slot(std::vector<std::string>& ids, int slot, const std::string& id) {
    if (slot < 1 || slot > 16) return false;
    if (int(ids.size()) < slot) ids.resize(size_t(slot));
    if (ids[size_t(slot - 1)] == id) return false;
    ids[size_t(slot - 1)] = id;
    while (!ids.empty() && ids.back().empty()) ids.pop_back();
    return true;
}
std::string slot_of(const std::vector<std::string>& ids, int slot) {
    return slot >= 1 && slot <= int(ids.size()) ? ids[size_t(slot - 1)] : std::string();
}
}  // namespace

void Window::set_drag_id(int f, int slot, const std::string& id) {
    if (Control* c = edit(f)) set_slot(c->drag_ids, slot, id);
}
std::string Window::drag_id(int f, int slot) const {
    const Control* c = control(f);
    return c ? slot_of(c->drag_ids, slot) : std::string();
}
void Window::set_drop_id(int f, int slot, const std::string& id) {
    if (Control* c = edit(f)) set_slot(c->drop_ids, slot, id);
}
std::string Window::drop_id(int f, int slot) const {
    const Control* c = control(f);
    return c ? slot_of(c->drop_ids, slot) : std::string();
}

void Window::set_cell(int f, int row, int column) {
    Control* c = edit(f);
    if (!c) return;
    c->cell_row = std::max(0, row);
    c->cell_column = std::max(1, column);
}

void Window::set_cursor(const std::string& cursor) {
    if (cursor_ != cursor) {
        cursor_ = cursor;
        touch();
    }
}

void Window::restore() {
    if (iconized_) {
        iconized_ = false;
        touch();
    }
}

void Window::activate() {
    ++activations_;
    touch();
}

void Window::set_column_width(int f, int column, int width) {
    Control* c = edit(f);
    if (c && column >= 1 && column <= int(c->columns.columns.size()))
        c->columns.columns[size_t(column - 1)].width = width;
}

void Window::set_group_width(int f, int group, int width) {
    Control* c = edit(f);
    if (c && group >= 1 && group <= int(c->columns.groups.size())) c->columns.groups[size_t(group - 1)].width = width;
}

void Window::set_vcr(int f, bool vcr) {
    if (Control* c = edit(f)) {
        c->vcr = vcr;
        c->vscroll = !vcr;
    }
}

void Window::choose_tab(int sheet, int tab_feq) {
    Control* s = edit(sheet);
    if (!s || s->kind != ControlKind::Sheet) return;
    int index = 0;
    for (const auto& c : controls_)
        if (c.parent == sheet && c.kind == ControlKind::Tab) {
            ++index;
            if (c.feq == tab_feq) s->selected = index;
        }
}

int Window::chosen_tab(int sheet) const {
    const Control* s = control(sheet);
    if (!s) return 0;
    int index = 0;
    for (const auto& c : controls_)
        if (c.parent == sheet && c.kind == ControlKind::Tab && ++index == s->selected) return c.feq;
    return 0;
}

int Window::tab_index(int sheet) const {
    const Control* s = control(sheet);
    return s ? s->selected : 0;
}

bool Window::set_format(int f, const std::string& format) {
    if (!control(f)) return false;
    auto parsed = parse_list_format(format);
    if (!parsed) return false;
    Control* c = edit(f);
    c->format = format;
    c->columns = std::move(*parsed);
    format_list(f);
    return true;
}

void Window::set_selected(int f, int row) {
    Control* c = edit(f);
    if (!c) return;
    int n = c->kind == ControlKind::List ? int(c->rows.size()) : int(c->choices.size());
    c->selected = std::clamp(row, 0, n);
    if (c->kind == ControlKind::DropList || c->kind == ControlKind::DropCombo)
        c->value = c->selected ? c->choices[size_t(c->selected - 1)] : std::string();
}

int Window::selected(int f) const {
    const Control* c = control(f);
    return c ? c->selected : 0;
}

int Window::items(int f) const {
    const Control* c = control(f);
    if (!c) return 0;
    if (reported_items_[size_t(f)] > 0) return reported_items_[size_t(f)];
    return c->items > 0 ? c->items : 10;
}

// ---- values ----

void Window::display_one(int f) {
    Control& c = controls_[size_t(f - 1)];
    const Binding& b = bindings_[size_t(f)];
    if (c.kind == ControlKind::List || (queues_[size_t(f)] && !b.get)) {
        format_list(f);
        return;
    }
    if (!b.get) return;
    std::string v = b.get();
    // Refused typing stays for the person to mend while the variable is as it was.
    Refusal& r = refusals_[size_t(f)];
    if (!r.problem.empty()) {
        if (v == r.variable) return;
        r = {};
    }
    edited_[size_t(f)] = false;
    touch();
    switch (c.kind) {
    case ControlKind::Check: {
        double d = 0;
        bool on = parse_number_text(v, d) ? d != 0 : !v.empty();
        c.value = on ? "1" : "0";
        break;
    }
    case ControlKind::Option: {
        int index = 0;
        c.selected = 0;
        c.value = v;
        for (const auto& r : controls_)
            if (r.parent == f && r.kind == ControlKind::Radio) {
                ++index;
                if (r.choice == v || (b.numeric && std::to_string(index) == v && r.choice == r.text)) {
                    c.selected = index;
                    c.value = r.choice;
                }
            }
        break;
    }
    case ControlKind::DropList: case ControlKind::DropCombo: {
        c.value = format_value(v, c.picture, b.numeric);
        c.selected = 0;
        for (size_t i = 0; i < c.choices.size(); ++i)
            if (rt::equal_nocase(c.choices[i], c.value)) c.selected = int(i) + 1;
        break;
    }
    case ControlKind::Progress:
        c.value = v;
        break;
    case ControlKind::Prompt: case ControlKind::String: case ControlKind::Button: case ControlKind::Group:
    case ControlKind::Tab: case ControlKind::Item: case ControlKind::Image:
        c.text = format_value(v, c.picture, b.numeric);
        break;
    default:
        c.value = format_value(v, c.picture, b.numeric);
        break;
    }
}

void Window::display(int f) {
    if (f) {
        if (control(f)) display_one(f);
        return;
    }
    for (int i = 1; i <= int(controls_.size()); ++i) display_one(i);
}

std::string Window::update_one(int f) {
    Control& c = controls_[size_t(f - 1)];
    const Binding& b = bindings_[size_t(f)];
    if (!b.set || !takes_value(c.kind)) return {};
    std::string v;
    if (c.kind == ControlKind::Check) {
        v = c.value == "1" ? "1" : "0";
    } else if (c.kind == ControlKind::Option) {
        v = c.value;
        // A numeric option variable takes the radio's number when radios have no values.
        if (b.numeric) {
            double d;
            if (!parse_number_text(v, d)) v = std::to_string(c.selected);
        }
    } else if (std::string problem = read_typed(c.value, c.picture, b.numeric, v); !problem.empty()) {
        return problem;
    }
    return b.set(v) ? std::string() : out_of_range(v);
}

void Window::take_typed(int f) {
    const Control& c = controls_[size_t(f - 1)];
    edited_[size_t(f)] = true;
    std::string problem;
    if (c.kind == ControlKind::Spin && (c.range_low != 0 || c.range_high != 0)) {
        double d;
        if (!parse_number_text(c.value, d) || d < c.range_low || d > c.range_high)
            problem = "The number must be from " + rt::number_text(c.range_low) + " to " +
                      rt::number_text(c.range_high);
    }
    if (problem.empty()) problem = update_one(f);
    if (!problem.empty()) {
        refuse(f, problem);
        return;
    }
    refusals_[size_t(f)] = {};
    display_one(f);
    queue(Event::Accepted, f);
}

void Window::refuse(int f, const std::string& problem) {
    const Binding& b = bindings_[size_t(f)];
    refusals_[size_t(f)] = {problem, b.get ? b.get() : std::string()};
    focus_ = f;
    touch();
    queue(Event::Rejected, f);
    // The message names the field it is about, by the prompt the person sees beside it.
    std::string label;
    if (int p = optional_feq(controls_[size_t(f - 1)].name + ":PROMPT")) {
        for (char ch : controls_[size_t(p - 1)].text)
            if (ch != '&') label += ch;
        label = rt::trim(label);
        while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    }
    tell(label.empty() ? problem : label + ": " + problem);
}

// The person sees the refusal before anything else happens; what they did meanwhile (a press
// of OK sent with the typed text) was meant for a value that was not taken, and is dropped.
void Window::tell(const std::string& problem) {
    flush();
    rt::MESSAGE(problem, "Invalid Entry", rt::Icon::Exclamation, rt::Button::Ok);
    drop_before_ = g_next_seq.load();
}

// Only what a person typed since the last display goes back: re-reading a shown value through
// its picture would round the variable (1234.567 shown as 1,234.57) without anyone typing.
void Window::update(int f) {
    if (f) {
        if (control(f) && edited_[size_t(f)]) update_one(f);
        return;
    }
    for (int i = 1; i <= int(controls_.size()); ++i)
        if (edited_[size_t(i)]) update_one(i);
}

void Window::change(int f, const std::string& value) {
    Control* c = edit(f);
    if (!c) return;
    c->value = c->upper ? rt::UPPER(value) : value;
    edited_[size_t(f)] = true;
    if (update_one(f).empty()) {
        refusals_[size_t(f)] = {};
        display_one(f);
    }
}

std::string Window::contents(int f) const {
    const Control* c = control(f);
    if (!c) return {};
    return takes_value(c->kind) ? c->value : c->text;
}

void Window::refresh_list(int f) {
    if (control(f)) format_list(f);
}

void Window::format_list(int f) {
    Control& c = controls_[size_t(f - 1)];
    Queue* q = queues_[size_t(f)];
    touch();
    if (c.kind == ControlKind::List) {
        c.rows.clear();
        if (q) {
            c.rows.reserve(q->size());
            for (const auto& row : *q) c.rows.push_back(format_row(c.columns, row));
        }
        c.selected = std::clamp(c.selected, 0, int(c.rows.size()));
    } else if (q) {
        // Drop lists over a queue take the first column (or the first field) as their value;
        // with a format, the rows keep every column for the drop-down to show.
        c.choices.clear();
        c.rows.clear();
        for (const auto& row : *q) {
            if (!c.columns.columns.empty()) {
                auto view = format_row(c.columns, row);
                c.choices.push_back(view.empty() ? std::string() : view[0].text);
                c.rows.push_back(std::move(view));
            } else {
                c.choices.push_back(row.empty() ? std::string() : row[0]);
            }
        }
    }
}

// ---- focus, life, events ----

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
        if (timer_ > 0) {
            auto now = std::chrono::steady_clock::now();
            timeout = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(next_tick_ - now));
        }
        if (auto p = presenter()) p->thread_waiting(thread_, t_windows.taken);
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

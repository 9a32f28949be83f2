// Input from the presenter, turned into the runtime's events on the window's own thread: one
// function per kind of input.
#include <algorithm>

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/internal.h"
#include "platform/rt/ui/window.h"

namespace rt::ui {

struct Window::InputApplier {
    Window& w;
    const Input& in;
    int f = 0;            // the control the input is for (0: the window)
    Control* c = nullptr;

    // Input for a control the person cannot reach (stale snapshot) is dropped.
    bool reachable() const { return c && !c->disabled && !c->hidden; }

    void set_value();
    void press();
    void select_row();
    void choose_tab();
    void scroll();
    void key();
    void focus();
    void close() { w.queue(Event::CloseWindow); }
    void window_focus() { w.queue(in.row ? Event::GainFocus : Event::LoseFocus); }
    void iconize();
    void resize();
    void geometry();
    void selection();
    void drag();
    void drop();

    // Parts of set_value by the kind of control.
    bool choose_radio(const std::string& text);
    bool take_text();
    // Applies input made up on the person's behalf (a radio pressed sets its option).
    void apply_as(Input::Kind kind, int control, const std::string& text) {
        Input set;
        set.kind = kind;
        set.control = control;
        set.text = text;
        w.apply(set);
    }
};

void Window::apply(Input& in) {
    int f = in.control ? in.control : (in.name.empty() ? 0 : optional_feq(in.name));
    InputApplier a{*this, in, f, f ? edit(f) : nullptr};
    if (in.control && !a.c) return;
    // Where the mouse was; the zone, row and column only for a key or button on a list.
    bool is_key = in.kind == Input::Kind::Key;
    ev_.x = in.x;
    ev_.y = in.y;
    ev_.mouse_control = f;
    ev_.zone = is_key ? in.zone : 0;
    ev_.row = is_key ? in.row : 0;
    ev_.column = is_key ? in.column : 0;
    using K = Input::Kind;
    switch (in.kind) {
    case K::SetValue: a.set_value(); break;
    case K::Press: a.press(); break;
    case K::Select: case K::Activate: a.select_row(); break;
    case K::ChooseTab: a.choose_tab(); break;
    case K::Scroll: a.scroll(); break;
    case K::Key: a.key(); break;
    case K::Focus: a.focus(); break;
    case K::Close: a.close(); break;
    case K::WindowFocus: a.window_focus(); break;
    case K::Iconize: a.iconize(); break;
    case K::Resize: a.resize(); break;
    case K::Geometry: a.geometry(); break;
    case K::Selection: a.selection(); break;
    case K::Drag: a.drag(); break;
    case K::Drop: a.drop(); break;
    }
}

// ---- values ----

void Window::InputApplier::set_value() {
    if (!reachable() || c->readonly || !takes_value(c->kind)) return;
    w.focus_ = f;
    if (c->kind == ControlKind::Option) {
        if (!choose_radio(in.text)) return;
    } else if (c->kind == ControlKind::Check) {
        c->value = (in.text == "1" || rt::equal_nocase(in.text, "true")) ? "1" : "0";
    } else if (!take_text()) {
        return;
    }
    w.take_typed(f);
}

// An option takes the radio whose value or caption is the text; other text is ignored.
bool Window::InputApplier::choose_radio(const std::string& text) {
    int index = 0;
    bool found = false;
    for (const auto& r : w.controls_)
        if (r.parent == f && r.kind == ControlKind::Radio) {
            ++index;
            if (rt::equal_nocase(r.choice, text) || rt::equal_nocase(r.text, text)) {
                c->selected = index;
                c->value = r.choice;
                found = true;
            }
        }
    return found;
}

// Entries, texts, spins and drop lists show what was typed; a drop list takes only its own
// choices (false: the text is ignored).
bool Window::InputApplier::take_text() {
    std::string text = c->upper ? rt::UPPER(in.text) : in.text;
    if (c->kind == ControlKind::DropList || c->kind == ControlKind::DropCombo) {
        int match = 0;
        for (size_t i = 0; i < c->choices.size(); ++i)
            if (rt::equal_nocase(c->choices[i], text)) match = int(i) + 1;
        if (c->kind == ControlKind::DropList && !match) return false;
        c->selected = match;
        if (match && c->kind == ControlKind::DropList) text = c->choices[size_t(match - 1)];
    }
    c->value = text;
    return true;
}

// ---- buttons, lists and tabs ----

void Window::InputApplier::press() {
    if (!reachable()) return;
    if (c->kind == ControlKind::Check) {
        c->value = c->value == "1" ? "0" : "1";
        w.update_one(f);
        w.queue(Event::Accepted, f);
    } else if (c->kind == ControlKind::Radio) {
        apply_as(Input::Kind::SetValue, c->parent, c->choice);
    } else {
        // Tool buttons act on the control that has the focus and never take it.
        const Control* parent = w.control(c->parent);
        if (c->kind == ControlKind::Button && !(parent && parent->kind == ControlKind::Toolbar)) w.focus_ = f;
        w.queue(Event::Accepted, f);
    }
}

// A list row chosen (Select) or double clicked (Activate); a drop list's row sets its text.
void Window::InputApplier::select_row() {
    if (!reachable()) return;
    bool is_list = c->kind == ControlKind::List;
    int n = is_list ? int(c->rows.size()) : int(c->choices.size());
    if (in.row < 1 || in.row > n) return;
    w.focus_ = f;
    bool changed = c->selected != in.row;
    if (is_list) {
        c->selected = in.row;
        if (changed || in.kind == Input::Kind::Select) w.queue(Event::NewSelection, f);
        if (in.kind == Input::Kind::Activate) w.queue(Event::Accepted, f, Key::MouseLeft2);
    } else {
        w.queue(Event::NewSelection, f);
        apply_as(Input::Kind::SetValue, f, c->choices[size_t(in.row - 1)]);
    }
}

// A tab chosen by itself (the input names the tab) or by its place on the sheet (row).
void Window::InputApplier::choose_tab() {
    int sheet = f;
    int tab = 0;
    if (c && c->kind == ControlKind::Tab) {
        sheet = c->parent;
        tab = f;
    }
    Control* s = w.edit(sheet);
    if (!s || s->kind != ControlKind::Sheet || s->disabled || s->hidden) return;
    int index = 0, chosen = 0;
    for (const auto& t : w.controls_)
        if (t.parent == sheet && t.kind == ControlKind::Tab) {
            ++index;
            if ((tab && t.feq == tab) || (!tab && index == in.row)) {
                if (t.hidden || t.disabled) return;
                chosen = index;
            }
        }
    if (!chosen) return;
    s->selected = chosen;
    w.queue(Event::TabChanging, sheet);
    w.queue(Event::NewSelection, sheet);
}

void Window::InputApplier::scroll() {
    if (!reachable()) return;
    if (in.event == Event::ScrollDrag) c->thumb = std::clamp(in.row, 0, 100);
    w.queue(in.event, f);
}

// ---- keys and focus ----

void Window::InputApplier::key() {
    // An alerted key comes as PreAlertKey, then AlertKey (the control's alert first).
    if (f && w.alerted(in.key, f)) {
        w.queue(Event::PreAlertKey, f, in.key);
        w.queue(Event::AlertKey, f, in.key);
    } else if (w.alerted(in.key, 0)) {
        w.queue(Event::PreAlertKey, 0, in.key);
        w.queue(Event::AlertKey, 0, in.key);
    } else if (in.key == Key::Esc) {
        w.queue(Event::CloseWindow);
    } else if (in.key == Key::Enter) {
        for (const auto& b : w.controls_)
            if (b.is_default && !b.hidden && !b.disabled) w.queue(Event::Accepted, b.feq);
    } else if (in.key == Key::MouseLeft2 && c && c->kind == ControlKind::List && c->selected) {
        w.queue(Event::Accepted, f, Key::MouseLeft2);
    }
}

// ---- drag and drop ----

void Window::InputApplier::drag() {
    if (!reachable() || c->drag_ids.empty()) return;
    const bool dropped = in.event == Event::Drag;
    w.queue(dropped ? Event::Drag : Event::Dragging, f);
    Pending& p = w.pending_.back();
    p.id = in.text;
    if (dropped && !in.text.empty()) p.target_window = in.target_window, p.target = in.target, p.row = in.row;
}

void Window::InputApplier::drop() {
    if (!reachable() || c->drop_ids.empty()) return;
    w.queue(Event::Drop, f);
    w.pending_.back().id = in.text;
    w.pending_.back().row = in.row;
}

void Window::InputApplier::focus() {
    if (!reachable()) return;
    w.focus_ = f;
    w.queue(Event::Selected, f);
}

// ---- the window's frame and layout ----

void Window::InputApplier::iconize() {
    // The presenter's next snapshot must show the new state (a restore is judged by it).
    bool on = in.row != 0;
    if (w.iconized_ != on) w.touch();
    w.iconized_ = on;
    w.queue(on ? Event::Iconized : Event::Restored);
}

void Window::InputApplier::resize() {
    if (c && c->kind == ControlKind::List && in.row > 0) w.reported_items_[size_t(f)] = in.row;
    w.queue(Event::Sized);
}

// The presenter's own reports of where a control is and what text is selected in it: no new
// snapshot for them.
void Window::InputApplier::geometry() {
    if (!c) return;
    bool was = w.dirty_;
    c->x = in.x;
    c->y = in.y;
    c->width = in.width;
    c->height = in.height;
    w.dirty_ = was;
}

void Window::InputApplier::selection() {
    if (!c) return;
    bool was = w.dirty_;
    c->sel_start = in.x;
    c->sel_end = in.y;
    w.dirty_ = was;
}

}  // namespace rt::ui

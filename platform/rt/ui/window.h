#pragma once
// The window model: a window and its controls, owned by the procedure thread that built it.
// Nothing here may be touched from another thread; presenters see snapshots and send Input.
//
//   rt::ui::Window w("Customers...");
//   w.add(ControlKind::Prompt, "?CUS:LNAME:PROMPT", "&Last Name:");
//   int e = w.add(ControlKind::Entry, "?CUS:LNAME"); w.set_picture(e, "@s20");
//   w.use(e, CUS.LName);             // bound to a variable: DISPLAY copies it in, input copies back
//   w.open();
//   while (w.accept()) { switch (w.event()) ... }   // or abc::WindowManager::Ask
//
// Controls are named by their equate; every method that takes an int feq also has an overload
// taking the name. A name that matches no control is a programming error (a mistyped equate):
// the presenter is told (presenter.h, unknown_control), and the call then acts as on feq 0.
// Code that tests on purpose whether a control exists asks has_control() / optional_feq().
// An unknown int feq is ignored by setters and reads as empty.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rt/ui/control.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/presenter.h"

namespace rt::ui {

// A control's use variable: read and written as text (the picture formats it for display).
struct Binding {
    std::function<std::string()> get;
    std::function<bool(const std::string&)> set;  // false: the text does not fit the variable
    bool numeric = false;
};

Binding bind(std::string& v);
Binding bind(int32_t& v);
Binding bind(int16_t& v);
Binding bind(uint8_t& v);
Binding bind(double& v);

// Formats a value for display with a picture, and reads it back ("" picture: as it stands).
// The runtime's picture engine does the work; these only choose numeric or text handling.
std::string format_value(const std::string& value, const std::string& picture, bool numeric);
bool deformat_value(const std::string& shown, const std::string& picture, bool numeric, std::string& value);

// An open window of this program, as other threads may see it.
struct OpenWindow {
    int id = 0;
    int thread = 0;
    std::string caption;
};
// This program's open windows, in the order they were first opened (ids grow).
std::vector<OpenWindow> open_windows();

class Window {
public:
    explicit Window(std::string caption = {});
    ~Window();  // closes the window when still open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- building ----
    // Adds a control; returns its feq (declaration order from 1). parent: feq of its container.
    int add(ControlKind kind, const std::string& name, const std::string& text = {}, int parent = 0);
    int add(ControlKind kind, const std::string& name, const std::string& text, const std::string& parent);
    // Binds a control to its use variable (the variable must outlive the window).
    template <class T>
    void use(int feq, T& var) { use(feq, bind(var)); }
    template <class T>
    void use(const std::string& name, T& var) { use(feq(name), bind(var)); }
    void use(int feq, Binding b);
    // A list's data queue (the window keeps a pointer; the queue must outlive the window).
    void from(int feq, Queue* queue);
    void from(const std::string& name, Queue* queue) { from(feq(name), queue); }
    // A drop list's fixed choices: "Cash|Cheque|Card".
    void from(int feq, const std::string& choices);
    void from(const std::string& name, const std::string& choices) { from(feq(name), choices); }
    // Keys that produce AlertKey on the window (feq 0) or on a control.
    void alert(int key, int feq = 0);
    void alert(int key, const std::string& name) { alert(key, feq(name)); }
    void clear_alerts(int feq = 0);
    bool alerted(int key, int feq = 0) const;

    // ---- lookup ----
    // The control's feq by its equate (case-insensitive); a name that matches none is reported.
    int feq(const std::string& name) const;
    // For code that tests on purpose whether a control exists: 0 / false when none, not reported.
    int optional_feq(const std::string& name) const;
    bool has_control(const std::string& name) const { return optional_feq(name) != 0; }
    const Control* control(int feq) const;
    const Control* control(const std::string& name) const { return control(feq(name)); }
    int count() const { return int(controls_.size()); }
    // Changes a control by hand (marks the window for a new snapshot).
    Control* edit(int feq);
    Control* edit(const std::string& name) { return edit(feq(name)); }

    // ---- properties ----
    const std::string& caption() const { return caption_; }
    void set_caption(const std::string& text);
    void set_text(int feq, const std::string& text);
    void set_tip(int feq, const std::string& tip);
    void set_hidden(int feq, bool hidden);
    void hide(int feq) { set_hidden(feq, true); }
    void unhide(int feq) { set_hidden(feq, false); }
    void set_disabled(int feq, bool disabled);
    void disable(int feq) { set_disabled(feq, true); }
    void enable(int feq) { set_disabled(feq, false); }
    void set_readonly(int feq, bool readonly);
    void set_font_color(int feq, int32_t color);
    void set_background(int feq, int32_t color);  // feq 0: the window
    void set_picture(int feq, const std::string& picture);  // redisplays the control
    // A spin's or progress bar's range; an entry refuses typed numbers outside it (a high of
    // std::numeric_limits<double>::max(): no upper bound).
    void set_range(int feq, double low, double high);
    void set_icon(int feq, const std::string& icon);
    void set_default(int feq);                    // the button Enter presses (one per window)
    void set_role(int feq, ButtonRole role);
    void set_wallpaper(const std::string& file, bool tiled);
    void set_progress(int feq, double value);
    void set_wait_cursor(bool on);
    // Restores a minimized window / brings it to the front (a second open of a single window).
    void restore();
    void activate();
    bool iconized() const { return iconized_; }
    // Sheets: chosen tab as the feq of the tab (0 when none) and as a 1-based index.
    void choose_tab(int sheet, int tab_feq);
    int chosen_tab(int sheet) const;
    int tab_index(int sheet) const;
    // Lists: format string (false when malformed: the format is left as it was).
    bool set_format(int feq, const std::string& format);
    // Lists: chosen row (1-based, 0 none), visible rows, scroll thumb, VCR/scroll bar.
    void set_selected(int feq, int row);
    int selected(int feq) const;
    void set_items(int feq, int rows);
    int items(int feq) const;  // visible rows (the presenter's report, or the items set)
    void set_thumb(int feq, int thumb);
    void set_vcr(int feq, bool vcr);
    void set_icon_list(int feq, std::vector<std::string> icons);
    // A list column's width (1-based column), as a person or the auto-fit sets it.
    void set_column_width(int feq, int column, int width);
    void set_group_width(int feq, int group, int width);
    // Name-taking forms.
    void set_text(const std::string& n, const std::string& t) { set_text(feq(n), t); }
    void set_tip(const std::string& n, const std::string& t) { set_tip(feq(n), t); }
    void hide(const std::string& n) { hide(feq(n)); }
    void unhide(const std::string& n) { unhide(feq(n)); }
    void disable(const std::string& n) { disable(feq(n)); }
    void enable(const std::string& n) { enable(feq(n)); }
    void set_font_color(const std::string& n, int32_t c) { set_font_color(feq(n), c); }
    void set_picture(const std::string& n, const std::string& p) { set_picture(feq(n), p); }
    bool set_format(const std::string& n, const std::string& f) { return set_format(feq(n), f); }

    // ---- drag and drop ----
    // A source's drag ids and a target's drop ids, slots 1 to 16 ("" empties a slot).
    void set_drag_id(int feq, int slot, const std::string& id);
    std::string drag_id(int feq, int slot) const;
    void set_drop_id(int feq, int slot, const std::string& id);
    std::string drop_id(int feq, int slot) const;
    // DRAGID(): during Dragging and Drag on the source, the id the target takes ("" none).
    // DROPID(): during Drop on the target, the text the source gave, else the id.
    const std::string& drag_id() const { return ev_.id; }
    const std::string& drop_id() const { return ev_.id; }
    // SETDROPID(): during Drag, the text the drop carries to the target.
    void set_drop_text(const std::string& text) { drop_text_ = text; }
    // The mouse cursor over the window: a cursor file, "" the normal one.
    void set_cursor(const std::string& cursor);
    // Edit in place: the list cell a child control of a list shows over (row 0: none).
    void set_cell(int feq, int row, int column);

    // ---- values ----
    // DISPLAY: copies use variables into their controls (0 = all).
    void display(int feq = 0);
    // UPDATE: copies what was typed into controls since they were last displayed into their use
    // variables (0 = all); input already does this as it arrives.
    void update(int feq = 0);
    // CHANGE: sets a control's value as if typed, and its variable.
    void change(int feq, const std::string& value);
    // CONTENTS: what the control shows.
    std::string contents(int feq) const;
    // The list queue was changed: the list shows it again.
    void refresh_list(int feq);

    // ---- focus ----
    void select(int feq);   // SELECT: gives the control the focus (Selected follows)
    int focus() const { return focus_; }

    // ---- life and events ----
    void open();            // shows the window; OpenWindow is its first event
    void close();           // hides it; accept() returns false afterwards
    bool is_open() const { return open_; }
    int id() const { return id_; }
    int thread() const { return thread_; }
    // Timer in hundredths of a second (0 = off).
    void set_timer(int hundredths);
    int timer() const { return timer_; }
    // Waits for the next event; false once the window is closed. After a CloseWindow event
    // that nobody cancelled (cancel_close()), the next accept() closes the window.
    bool accept();
    void cancel_close() { closing_ = false; }
    // The current event (after accept()).
    int event() const { return ev_.event; }
    int field() const { return ev_.control; }
    int keycode() const { return ev_.key; }
    void set_keycode(int key) { ev_.key = key; }
    int mouse_x() const { return ev_.x; }
    int mouse_y() const { return ev_.y; }
    int mouse_control() const { return ev_.mouse_control; }
    // For a key on a list: the zone (1 = a column divider), row and column under the mouse.
    int mouse_zone() const { return ev_.zone; }
    int mouse_row() const { return ev_.row; }
    int mouse_column() const { return ev_.column; }
    // Posts an event to this window (from its own thread); it comes after those waiting.
    void post(int event, int feq = 0);
    // Sends a new snapshot to the presenter now when something changed.
    void flush();
    SnapshotPtr snapshot() const;

    // The window that accept() runs in at the top of this thread's stack (nullptr when none).
    static Window* current();

    struct Inbox;  // input waiting for the owning thread (internal)

private:
    struct Pending {
        int event = 0, control = 0, key = 0, x = 0, y = 0, mouse_control = 0, zone = 0, row = 0, column = 0;
        std::string id;  // drag and drop: the id or the dropped text
        int target_window = 0, target = 0;  // Drag: where the item was dropped
    };
    // Typed text the variable could not take: what the person was told, and the variable's
    // text then. The text stays shown until the person mends it or the variable changes.
    struct Refusal {
        std::string problem;  // "" when none
        std::string variable;
    };
    struct InputApplier;  // turns one Input into events (window_input.cpp)
    void touch() { dirty_ = true; }
    void apply(Input& in);
    bool take_inbox();
    void display_one(int feq);
    // Copies a control's text into its variable; "" when taken, else what to tell the person.
    std::string update_one(int feq);
    // A person's typing arrived: the variable takes it (Accepted) or it is refused.
    void take_typed(int feq);
    // Refuses typed text: Rejected, the focus stays, the person is told.
    void refuse(int feq, const std::string& problem);
    void tell(const std::string& problem);
    void format_list(int feq);
    void queue(int event, int feq = 0, int key = 0);
    friend uint64_t post_input(int, Input);

    int id_ = 0;
    int thread_ = 0;
    std::string caption_;
    std::string wallpaper_;
    bool wallpaper_tiled_ = false;
    int32_t background_ = -1;
    bool wait_cursor_ = false;
    std::string cursor_;
    std::string drop_text_;
    bool iconized_ = false;
    uint64_t activations_ = 0;
    std::vector<Control> controls_;
    std::vector<Binding> bindings_;
    std::vector<Queue*> queues_;
    std::vector<std::vector<int>> alerts_;  // [0] window, [feq] control
    std::vector<int> reported_items_;       // visible rows reported by the presenter
    std::vector<bool> edited_;              // typed since last displayed
    std::vector<Refusal> refusals_;
    uint64_t drop_before_ = 0;              // the person's input sent before a refusal was seen
    int focus_ = 0;
    int timer_ = 0;
    std::chrono::steady_clock::time_point next_tick_{};
    bool open_ = false;
    bool closing_ = false;
    bool dirty_ = true;
    uint64_t version_ = 0;
    uint64_t taken_seq_ = 0;
    std::deque<Pending> pending_;
    Pending ev_;
    std::shared_ptr<Inbox> inbox_;
};

}  // namespace rt::ui

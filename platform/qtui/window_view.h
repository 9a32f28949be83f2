#pragma once
// One window model shown as widgets (GUI thread). Built from a snapshot, laid out from the order
// of its controls, brought up to date by later snapshots, and sending the person's input back
// to the owning thread with rt::ui::post_input.
//
// Layout: a sheet becomes a tab widget, a group or option a group box, a prompt (or a button)
// followed by a field a form row, a string right after a field that field's suffix, consecutive
// groups share a row two by two; the window's own buttons go to a bar at the bottom (OK, Cancel,
// Close and Help on the right) or, beside a list, to a column at its right.
#include "platform/qtui/list_model.h"
#include "platform/rt/ui/presenter.h"

#include <QObject>
#include <QPointer>
#include <QScrollArea>

#include <map>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QKeyEvent;
class QMenu;
class QMdiArea;
class QMenuBar;
class QScrollBar;
class QTabWidget;
class QTableView;
class QTimer;


namespace qtui {

class WindowView : public QObject {
public:
    // Builds the window and shows it: an MDI child of the host for a thread's first window,
    // else a window above the host that blocks only its own thread's windows.
    explicit WindowView(rt::ui::SnapshotPtr snapshot);
    ~WindowView() override;

    void apply(rt::ui::SnapshotPtr snapshot);
    int id() const { return snap_->id; }
    int thread() const { return snap_->thread; }
    const rt::ui::WindowSnapshot& snapshot() const { return *snap_; }
    // What the person sees: the MDI sub-window or top-level window, and its content.
    QWidget* frame() const { return frame_; }
    QWidget* content() const { return content_; }
    // The widget of a control (by equate, case-insensitive); nullptr when none.
    QWidget* widget(const std::string& name) const;
    QWidget* widget(int feq) const;
    // A list's table (nullptr for other controls).
    QTableView* table(const std::string& name) const;
    // Asks the model to close the window, as the close box does.
    void request_close();
    // Dialog units of this window's font, for the model's coordinates.
    QPoint to_dialog_units(QPoint px) const;
    QPoint from_dialog_units(QPoint dlu) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> widget;     // the control's own widget
        QPointer<QWidget> outer;      // what to hide (the widget, or a box around it)
        QPointer<QWidget> label;      // the prompt of its form row, when it has one
        ListModel* model = nullptr;   // lists
        QTableView* table = nullptr;
        QScrollBar* bar = nullptr;
        QWidget* vcr = nullptr;
        QAction* action = nullptr;    // menu items and tool-bar buttons
        QButtonGroup* radios = nullptr;
        QTabWidget* sheet = nullptr;  // tabs: their sheet
        int tab_index = -1;
        int visible_rows = -1;
        bool in_row = false;          // shown in a form row (the row hides it)
        std::vector<int> widths;      // lists: the model's column widths last applied
        std::vector<int> least_px;    // lists: each column's least width (the model's, or dragged)
        std::vector<int> wants_px;    // lists: what each column's texts have needed so far
        std::vector<bool> held;       // lists: columns the person sized (they keep that width)
        bool fitting = false;         // lists: the view itself is setting column widths
        int wanted_width = 0;         // lists: the least width their columns ask for
        std::string shown_value;      // the model's value last put in the widget
    };
    struct FormRow {
        QFormLayout* form = nullptr;
        QWidget* cell = nullptr;
        std::vector<int> members;     // feqs shown in the row (prompt first when it has one)
    };

    // Building (window_layout.cpp: where controls go; control_widgets.cpp: the widget of each
    // kind; list_view.cpp: lists with their scroll bar and navigation buttons).
    class Layout;
    void build();
    void lay_out(int parent, QBoxLayout* box, bool root);
    QWidget* make(const rt::ui::Control& c);
    QWidget* make_entry(const rt::ui::Control& c);
    QWidget* make_text();
    QWidget* make_check(const rt::ui::Control& c);
    QWidget* make_spin(const rt::ui::Control& c);
    QWidget* make_button(const rt::ui::Control& c);
    QWidget* make_sheet(const rt::ui::Control& c);
    QWidget* make_frame(const rt::ui::Control& c);
    QWidget* make_list(const rt::ui::Control& c);
    QWidget* make_drop(const rt::ui::Control& c);
    QWidget* make_option(const rt::ui::Control& c);
    void make_menu(const rt::ui::Control& c, QMenu* into, QMenuBar* bar);
    QWidget* make_toolbar(const rt::ui::Control& c);
    void place_window();
    void place_in_area(QMdiArea* area, QSize want);
    void place_above(QWidget* owner, QSize want);
    void refresh_hidden_layouts();
    // Images pinned to the window's bottom right corner, at their pixel size (a size grip).
    void place_corners();
    // Grows the window when its controls came to need more room than it has (a list's
    // navigation buttons shown after the window was sized).
    void ensure_fits();
    void keep_in_view();
    // Whether the window opens in the main window's area (else a window of its own).
    bool goes_in_area() const;
    // The width the content may take: its area's (or screen's) width less the frame and the
    // scroll area's bar.
    int content_room_width() const;
    // Gives each list the least width its columns ask for, less what would make the content
    // wider than its room: the list then scrolls sideways, and the buttons beside it stay in view.
    void fit_list_widths();
    QWidget* scroll_if_taller(QSize& want, int room_height);
    // The body in a scroll area of its own, between the window's menu bar and its buttons.
    void scroll_body();
    // The height the window's content may take where it opens.
    int content_room_height() const;
    void watch(QWidget* w, int feq);

    // Bringing the widgets up to date with a snapshot (window_sync.cpp, list_view.cpp).
    void apply_window();
    void apply_control(const rt::ui::Control& c);
    void apply_look(const rt::ui::Control& c, QWidget* w);
    void apply_value(const rt::ui::Control& c, Item& it, QWidget* w);
    void apply_tab(const rt::ui::Control& c, Item& it);
    void apply_option(const rt::ui::Control& c, Item& it);
    void apply_list(const rt::ui::Control& c, Item& it);
    void fit_columns(Item& it);
    void apply_drop(const rt::ui::Control& c, Item& it);
    void apply_rows();
    void apply_focus();

    std::vector<const rt::ui::Control*> children(int parent) const;
    bool is_field(const rt::ui::Control& c) const;
    bool is_standard_button(const rt::ui::Control& c) const;

    // The person's input as the model's events (window_input.cpp, list_view.cpp).
    void post(rt::ui::Input in);
    void commit_edit(int feq);
    void commit_focused_edit();
    void send_value(int feq, const std::string& text);
    void scroll(int feq, int event, int thumb = 0);
    rt::ui::Input mouse_key(int feq, int key, QPoint global) const;
    bool list_key(int feq, QKeyEvent* event);
    void report_rows(int feq);
    void report_geometry();
    int feq_of(const QObject* o) const;
    void frame_event(QEvent* event);
    bool control_event(QObject* watched, int feq, QEvent* event);
    bool function_key(QKeyEvent* event);
    // Drag and drop, the cursor, the highlight bar (drag_drop.cpp).
    void apply_drag_drop(const rt::ui::Control& c, Item& it);
    void apply_cursor();
    bool drag_event(QObject* watched, int feq, QEvent* event);
    // Edit in place: a list's child controls over its cells (cell_editors.cpp).
    void make_cell_editors(const rt::ui::Control& list, QTableView* view);
    void apply_cell(const rt::ui::Control& c, Item& it);

    rt::ui::SnapshotPtr snap_;
    QPointer<QWidget> frame_;
    QPointer<QWidget> content_;
    QPointer<QWidget> body_;          // the content less its menu bar and button bar
    QPointer<QScrollArea> scroll_;    // around the body of a window taller than its room
    std::vector<Item> items_;         // index feq; [0] unused
    std::vector<FormRow> rows_;
    std::vector<int> corners_;        // feqs of the corner images
    std::map<const QObject*, int> feq_of_;
    int applied_focus_ = -1;
    bool applying_ = false;
    bool closing_ = false;            // the model closed it: let the frame go
    quint64 last_right_click_ = 0;
    // The entry a double click just asked to recall its last stored value for (0: none): the
    // value that comes back is selected whole, so that what the person types next replaces it.
    int recalled_ = 0;
    uint64_t applied_activations_ = ~uint64_t(0);
    QTimer* geometry_timer_ = nullptr;
};

}  // namespace qtui

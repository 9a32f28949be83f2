#pragma once
// The presenter interface: what a presenter (Qt, or headless for tests) is told about
// windows, and how it hands the person's input back.
//
// Threads: every call of a Presenter method comes from the procedure thread that owns the
// window (or that asks the question). window_* calls must not block for long; a presenter
// copies the snapshot and shows it on its own thread. message() and the dialogs block the
// calling procedure thread until the person answers; they are never called on the presenter's
// own thread by the model.
//
// Input goes back with post_input() from any thread: the window's inbox takes it (under a
// lock) and the owning thread is woken; it turns the input into the runtime's events
// (Accepted, NewSelection, ...) when its event loop next takes an event.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <functional>

#include "platform/rt/ui/control.h"
#include "platform/rt/ui/message.h"

namespace rt::ui {

struct Input {
    enum class Kind {
        SetValue,    // control's new text (entry, text, spin, drop combo; check "1"/"0";
                     // option: the radio's choice). Then Accepted; when the variable cannot
                     // take it, Rejected and an "Invalid Entry" box saying why (the text stays
                     // shown, and the person's input sent before the box closed is dropped).
        Press,       // button or menu item pressed, or a check box clicked: Accepted
        Select,      // list or drop list row chosen (row, 1-based): NewSelection
                     // (a drop list also copies the text and sends Accepted)
        Activate,    // list row double clicked or Enter on it: NewSelection when the row
                     // changed, then Accepted with KEYCODE() MouseLeft2
        ChooseTab,   // sheet's tab chosen (row = 1-based tab index, or control = the tab): NewSelection
        Scroll,      // list scrolled: event = ScrollUp/ScrollDown/PageUp/PageDown/ScrollTop/
                     // ScrollBottom, or ScrollDrag with row = thumb 0..100
        Key,         // key or mouse button (key = a Key:: code, x/y = mouse in dialog units,
                     // control = the one under the mouse or with the focus, 0 = the window):
                     // AlertKey when alerted on the control or the window; Esc otherwise closes
        Focus,       // control got the focus: Selected
        Close,       // the person closes the window: CloseWindow
        WindowFocus, // window activated (row = 1) or left (row = 0): GainFocus / LoseFocus
        Iconize,     // minimized (row = 1) or restored (row = 0): Iconized / Restored
        Resize,      // window resized: Sized; control = a list, row = its visible rows (optional)
        Geometry,    // control's rectangle (x, y, width, height) as laid out; no event
        Selection,   // entry text selection (x = start, y = end); no event
        Drag,        // an item of the control dragged (on the source window): event Dragging
                     // while over a target (text = the id it takes, "" none), or Drag when
                     // dropped (text = the id; target_window, target and row = where). After
                     // its Drag the source sends the target its Drop.
        Drop,        // dropped on the control (on the target window): Drop, text = what the
                     // source gave (set_drop_text) or the id; row = the row under the mouse
    };
    Kind kind = Kind::Press;
    int control = 0;       // feq (0 = window); or use name
    std::string name;      // the control's equate, used when control is 0
    std::string text;
    int row = 0;
    int event = 0;
    int key = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // Key on a list: where the mouse was pressed (zone 1 = a column's right divider, 0 = a
    // cell; column 1-based). row above is the list row under the mouse (0 = header or none).
    int zone = 0;
    int column = 0;
    // Drag: the window and control the item was dropped on.
    int target_window = 0, target = 0;
};

// Hands input to the window; returns its sequence number (> 0), or 0 when the window is gone.
uint64_t post_input(int window_id, Input input);

struct FileDialogRequest {
    std::string title;
    std::string file;          // initial file name or folder
    std::string filter;        // "Pictures|*.bmp;*.jpg|All files|*.*" or "*.bmp; *.jpg"
    std::string directory;     // start folder ("" = current)
    bool save = false;
    bool folder = false;       // choose a folder
    bool multi = false;        // several files ("|"-separated in the answer)
};

struct PrinterChoice {
    std::string device;        // printer name
    int copies = 1;
    bool landscape = false;
    int paper = 0;             // paper number (0 = printer's default)
};

struct FontChoice {
    std::string face;
    int size = 0;
    int32_t color = -1;
    int style = 400;           // weight; italic adds 0x1000
};

// A window's icon in the desktop's notification area (the system tray). Clicks on it come to the
// window's thread as the events given (0: none).
struct TrayRequest {
    enum class Op { Add, Change, Remove };
    Op op = Op::Add;
    int window_id = 0;
    int thread = 0;
    int uid = 0;            // the icon's number for the window
    std::string icon;       // icon file ("" keeps the application's icon)
    std::string tip;
    int left_click_event = 0, right_click_event = 0, double_click_event = 0;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // A window was opened / changed / closed on thread snapshot->thread.
    virtual void window_opened(SnapshotPtr snapshot) = 0;
    virtual void window_changed(SnapshotPtr snapshot) = 0;
    virtual void window_closed(int window_id, int thread) = 0;
    // The thread is about to wait for input: its windows' last snapshots are current and
    // every input up to input_seq has been taken.
    virtual void thread_waiting(int /*thread*/, uint64_t /*input_seq*/) {}
    // Whether a window's timer waits its interval between ticks. A presenter nobody watches
    // (a batch or a test driving windows) may have the ticks come at once: a progress window
    // then runs at the pace of its work, with the same events in the same order.
    virtual bool paces_timers() const { return true; }
    // The thread ended (its windows are closed).
    virtual void thread_ended(int /*thread*/) {}
    // Message box; blocks; returns the button pressed: a Button:: value, or the 1-based index
    // of request.button_texts when those are given.
    virtual int message(const MessageRequest& request) = 0;
    // File, folder, printer and font pickers; nullopt when cancelled.
    virtual std::optional<std::string> file_dialog(const FileDialogRequest& request) = 0;
    virtual std::optional<PrinterChoice> printer_dialog(const std::string& title, const PrinterChoice& current) {
        (void)title;
        (void)current;
        return std::nullopt;
    }
    virtual std::optional<FontChoice> font_dialog(const std::string& title, const FontChoice& current) {
        (void)title;
        (void)current;
        return std::nullopt;
    }
    // Colour picker: a Windows colour value (0x00BBGGRR) to start from and the one chosen.
    virtual std::optional<int32_t> color_dialog(const std::string& title, int32_t current) {
        (void)title;
        (void)current;
        return std::nullopt;
    }
    // Pop-up menu at the mouse (x, y in the window's dialog units); items as POPUP gives them
    // ("-" a separator, a leading "~" greys the item out). Blocks; returns the 1-based number of
    // the chosen item counting items but not separators, 0 when dismissed.
    virtual int popup(int window_id, const std::vector<std::string>& items, int x, int y) {
        (void)window_id;
        (void)items;
        (void)x;
        (void)y;
        return 0;
    }
    // Adds, changes or removes a tray icon; false where the desktop shows none (the default).
    virtual bool tray_icon(const TrayRequest& request) {
        (void)request;
        return false;
    }
    // The system clipboard; the default keeps the text inside the process.
    virtual void set_clipboard(const std::string& text);
    virtual std::string clipboard();
    // Width in dialog units of text drawn in a font (auto-fit of list columns); the default
    // counts 4 units per character.
    virtual int text_width(const std::string& text, const std::string& face, int size, int style);
    // The thread waits for something another station holds (a lock): the presenter shows text
    // with a way to cancel until wait_over. Called again while the wait goes on, with the text
    // brought up to date; returns false once the person cancelled. The default shows nothing.
    virtual bool waiting(int thread, const std::string& text) {
        (void)thread;
        (void)text;
        return true;
    }
    virtual void wait_over(int thread) { (void)thread; }
    // A window's code named a control it does not have: a programming error. The default fails
    // an assertion in debug builds; in release builds it logs each name once and carries on, so a
    // person's work is not lost to a typo. A presenter for tests makes it fail the test.
    virtual void unknown_control(const std::string& window_caption, const std::string& name);
};

// Reports a control name that matches no control to the presenter in use (or, without one, as
// the default presenter does).
void report_unknown_control(const std::string& window_caption, const std::string& name);

// A wait of the calling thread shown by the presenter in use (none: nothing is shown, and the
// wait goes on); false once the person cancelled it.
bool show_waiting(const std::string& text);
void end_waiting();

// Width of text through the presenter in use (4 units a character without one).
int text_width(const std::string& text, const std::string& face = {}, int size = 0, int style = 0);

// The end of the desktop session: the presenter asks (ending false) whether the program lets the
// session end, then tells it that the session ends (ending true). Without a handler the answer
// is yes.
using SessionHandler = std::function<bool(bool ending)>;
void set_session_handler(SessionHandler handler);
bool session_ending(bool ending);

// The presenter in use (none: windows run unseen, MESSAGE answers with its default button).
void set_presenter(std::shared_ptr<Presenter> presenter);
std::shared_ptr<Presenter> presenter();

}  // namespace rt::ui

#pragma once
// The headless presenter: keeps the last snapshot of every open window and lets a test (or a
// batch run) drive windows the way a person would, with no display.
//
//   auto ui = rt::ui::headless::install();
//   rt::START(BRW_CUSTOMER);
//   auto w = ui->wait_window("Customers...");
//   w.choose_tab("?CURRENTTAB", 3);
//   w.type("?SCUSTOMERNAME", "SMI");            // SetValue + Accepted, waits until handled
//   ui->expect_message("Confirm Delete", rt::Button::Yes);
//   w.press("?DELETE");
//   EXPECT_EQ(w.rows("?LIST")[0][1].text, "Smith");
//   w.type("?AMOUNT", "abc");                   // refused: returns with the box waiting
//   ui->answer("Invalid Entry", rt::Button::Ok);
//
// Each driving call returns once the window's thread has taken the input and waits again (for
// input, in a message box, or because it ended); false when the control cannot be reached (gone,
// hidden or disabled) or the thread did not settle within the timeout.
//
// A control name that matches no control is a mistake in the test or in the window's code, never
// a state to test for: a driving or reading call with such a name throws UnknownControl (a test
// fails with the name), and so does a window's own code naming a control it lacks (on a
// procedure thread that stops the test program with the name). has() asks on purpose.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rt/ui/presenter.h"

namespace rt::ui::headless {

using namespace std::chrono_literals;

// A control name that matches no control of its window.
struct UnknownControl : std::logic_error {
    using std::logic_error::logic_error;
};

class Headless;

// A handle on one open window.
class Driven {
public:
    Driven() = default;
    Driven(Headless* ui, int id) : ui_(ui), id_(id) {}
    explicit operator bool() const { return ui_ && id_; }
    int id() const { return id_; }

    // The window as last shown (nullptr once closed).
    SnapshotPtr snapshot() const;
    bool is_open() const { return snapshot() != nullptr; }
    std::string caption() const;

    // ---- driving ----
    bool type(const std::string& control, const std::string& text);  // entry, text, spin, combo, option
    bool check(const std::string& control, bool on);
    bool press(const std::string& control);                            // button, item, check, radio
    bool select_row(const std::string& control, int row);              // list / drop list, 1-based
    bool activate_row(const std::string& control, int row);            // double click a list row
    bool choose(const std::string& control, const std::string& text);  // drop list entry by text
    bool choose_tab(const std::string& sheet, int index);              // 1-based among the tabs
    bool choose_tab(const std::string& tab);                           // a tab by its equate
    bool scroll(const std::string& list, int event, int thumb = 0);    // Event::ScrollDown ...
    bool key(int key, const std::string& control = {});                // Key:: code; control under the mouse
    bool right_click(const std::string& control);                      // mouse right over the control
    bool focus(const std::string& control);
    bool close();                                                      // the close box
    bool activate_window(bool gained = true);
    bool iconize(bool on);
    bool set_visible_rows(const std::string& list, int rows);
    // Drags an item of the control onto a control of a window (this one or another), dropping
    // it on `row` (lists; 0 none): the first drag id of the source that the target takes.
    // False when the target takes none of them (nothing is dropped) or a thread did not settle.
    bool drag(const std::string& control, const Driven& target, const std::string& target_control, int row = 0);

    // ---- reading ----
    bool has(const std::string& control) const;             // whether the window has it now
    // The control as last shown; the snapshot it points into stays alive with the pointer.
    std::shared_ptr<const Control> find(const std::string& control) const;
    std::string text(const std::string& control) const;     // caption, or an input's shown value
    std::string value(const std::string& control) const;
    bool hidden(const std::string& control) const;          // itself or a parent hidden / tab not chosen
    bool disabled(const std::string& control) const;
    int32_t font_color(const std::string& control) const;
    int selected(const std::string& control) const;
    std::vector<ListRowView> rows(const std::string& list) const;
    std::vector<std::string> column(const std::string& list, int col) const;  // 1-based column texts
    std::vector<std::string> headers(const std::string& list) const;

private:
    bool send(Input in, bool needs_reach = true);
    // The window's last snapshot and the named control in it (throws UnknownControl when none;
    // the control is nullptr only when the window is closed).
    std::pair<SnapshotPtr, const Control*> lookup(const std::string& control) const;
    Headless* ui_ = nullptr;
    int id_ = 0;
    friend class Headless;
};

struct ShownMessage {
    MessageRequest request;
    int thread = 0;
    int answer = 0;
    bool answered_by_rule = false;
};

class Headless : public Presenter {
public:
    std::chrono::milliseconds timeout{120s};           // default for waits (a loaded machine is slow)
    std::chrono::milliseconds message_timeout{30s};    // unanswered boxes then take their default
    // Whether windows' timers wait their interval (a progress window's pace). Off, each tick
    // comes as soon as the window waits: a walk or a batch runs at the pace of the work.
    std::atomic<bool> timers_wait{true};

    // ---- windows ----
    // The newest open window whose caption matches (exactly, or as a prefix with '*' at the end).
    Driven wait_window(const std::string& caption, std::optional<std::chrono::milliseconds> t = {});
    Driven window(const std::string& caption) const;
    std::vector<SnapshotPtr> windows() const;
    SnapshotPtr snapshot(int id) const;
    bool wait_closed(int id, std::optional<std::chrono::milliseconds> t = {});
    bool wait_closed(const Driven& w, std::optional<std::chrono::milliseconds> t = {}) {
        return wait_closed(w.id(), t);
    }
    // Waits until pred() holds, checking after every change a window reports; false on timeout.
    bool wait_for(const std::function<bool()>& pred, std::optional<std::chrono::milliseconds> t = {});
    // Waits until the thread waits for input (or ended); false on timeout.
    bool wait_settled(int thread, uint64_t seq = 0, std::optional<std::chrono::milliseconds> t = {});

    // ---- messages ----
    // Answers the next message whose caption matches with a Button:: value, or a 1-based index
    // for boxes with their own button texts. Rules are used once, in order.
    void expect_message(const std::string& caption, int answer);
    // The same with a button's text ("&Yes" or "Yes").
    void expect_message(const std::string& caption, const std::string& button);
    // Waits for a box with that caption ("" any) that no rule answered; returns its request.
    std::optional<MessageRequest> wait_message(const std::string& caption,
                                               std::optional<std::chrono::milliseconds> t = {});
    // Answers the box waiting now (found as wait_message does); false when none came.
    bool answer(const std::string& caption, int button, std::optional<std::chrono::milliseconds> t = {});
    bool answer(const std::string& caption, const std::string& button,
                std::optional<std::chrono::milliseconds> t = {});
    // Every message shown so far, in order.
    std::vector<ShownMessage> messages() const;
    void clear_messages();

    // ---- dialogs ----
    // Answers of the next file / printer / font dialogs, in order (nullopt: cancelled). Without
    // one queued, a dialog is cancelled.
    void expect_file(std::optional<std::string> answer);
    void expect_printer(std::optional<PrinterChoice> answer);
    void expect_font(std::optional<FontChoice> answer);
    void expect_color(std::optional<int32_t> answer);
    // Title and start colour of every colour dialog shown.
    std::vector<std::pair<std::string, int32_t>> color_dialogs() const;
    std::vector<FileDialogRequest> file_dialogs() const;
    // Answers the next pop-up menu with the item of that text ("&Change" or "Change"); a menu
    // without a queued answer is dismissed. Menus shown are kept (items as given).
    void expect_popup(const std::string& item);
    std::vector<std::vector<std::string>> popups() const;
    // Whether the desktop has a notification area (none at first), and the icon requests made.
    void set_tray(bool available);
    std::vector<TrayRequest> tray_requests() const;

    // ---- waits for other stations ----
    // The texts of the waits shown, in order (each update of a wait's text is one more).
    std::vector<std::string> waits() const;
    // Whether a wait is shown for the thread now (0: for any thread).
    bool wait_shown(int thread = 0) const;
    // From now on the waits shown are cancelled, as by their Cancel button.
    void cancel_waits(bool cancel = true);

    // Control names a window's code used that matched no control ("caption: name"), in order.
    std::vector<std::string> unknown_controls() const;

    // ---- Presenter ----
    void window_opened(SnapshotPtr s) override;
    void window_changed(SnapshotPtr s) override;
    void window_closed(int id, int thread) override;
    void thread_waiting(int thread, uint64_t seq) override;
    bool paces_timers() const override { return timers_wait; }
    void thread_ended(int thread) override;
    int message(const MessageRequest& r) override;
    std::optional<std::string> file_dialog(const FileDialogRequest& r) override;
    std::optional<PrinterChoice> printer_dialog(const std::string& title, const PrinterChoice& current) override;
    std::optional<FontChoice> font_dialog(const std::string& title, const FontChoice& current) override;
    std::optional<int32_t> color_dialog(const std::string& title, int32_t current) override;
    int popup(int window_id, const std::vector<std::string>& items, int x, int y) override;
    bool tray_icon(const TrayRequest& request) override;
    bool waiting(int thread, const std::string& text) override;
    void wait_over(int thread) override;
    // Records the name and throws UnknownControl.
    void unknown_control(const std::string& window_caption, const std::string& name) override;

    // Posts input for a window and waits until its thread settles (Driven uses this).
    bool drive(int id, Input in, std::optional<std::chrono::milliseconds> t = {});
    // The thread's next settling counts only after this call (a drop that reaches it later).
    void expect_input(int thread);

private:
    struct ThreadState {
        uint64_t taken = 0;
        bool waiting = false;
        int in_message = 0;
    };
    struct Rule {
        std::string caption;
        int answer = 0;
        std::string button;
    };
    struct Box {
        MessageRequest request;
        int thread = 0;
        std::optional<int> answer;
    };
    bool settled_locked(int thread, uint64_t seq);
    std::shared_ptr<Box> waiting_box(std::unique_lock<std::mutex>& lk, const std::string& caption,
                                     std::optional<std::chrono::milliseconds> t);
    std::chrono::milliseconds pick(std::optional<std::chrono::milliseconds> t) const { return t ? *t : timeout; }

    mutable std::mutex m_;
    bool tray_ = false;
    std::vector<TrayRequest> trays_;
    std::condition_variable cv_;
    std::map<int, SnapshotPtr> windows_;  // open windows by id
    std::vector<int> order_;              // ids in opening order
    std::map<int, ThreadState> threads_;
    std::deque<Rule> rules_;
    std::vector<std::shared_ptr<Box>> boxes_;  // waiting for an answer
    std::vector<ShownMessage> shown_;
    std::deque<std::optional<std::string>> file_answers_;
    std::deque<std::optional<PrinterChoice>> printer_answers_;
    std::deque<std::optional<FontChoice>> font_answers_;
    std::deque<std::optional<int32_t>> color_answers_;
    std::vector<std::pair<std::string, int32_t>> color_requests_;
    std::vector<FileDialogRequest> file_requests_;
    std::deque<std::string> popup_answers_;
    std::vector<std::vector<std::string>> popups_;
    std::vector<std::string> unknown_;
    std::vector<std::string> waits_;
    std::set<int> waiting_threads_;
    bool cancel_waits_ = false;
};

// Creates a headless presenter, makes it the one in use and returns it.
std::shared_ptr<Headless> install();

// Whether a caption matches a pattern ("Customers..." exactly, or "Add*" as a prefix).
bool caption_matches(const std::string& caption, const std::string& pattern);
// A button's text without its '&' marks.
std::string plain_text(const std::string& text);

}  // namespace rt::ui::headless

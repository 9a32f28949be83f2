#pragma once
// Message boxes and the standard pickers for procedure threads: the calling thread waits while
// the GUI thread shows the box, which blocks only the windows of the calling thread.
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/presenter.h"

#include <QDialog>
#include <QMessageBox>

#include <optional>
#include <string>

namespace qtui {

// Blocking forms (procedure threads; thread = the caller's number for its window stack).
int ask_message(int thread, const rt::MessageRequest& request);
std::optional<std::string> ask_file(int thread, const rt::ui::FileDialogRequest& request);
std::optional<rt::ui::FontChoice> ask_font(int thread, const std::string& title, const rt::ui::FontChoice& current);
// A Windows colour value (0x00BBGGRR) in and out.
std::optional<int32_t> ask_color(int thread, const std::string& title, int32_t current);
std::optional<rt::ui::PrinterChoice> ask_printer(int thread, const std::string& title,
                                                 const rt::ui::PrinterChoice& current);

// Builds the box for a request (not shown) and reads its answer: an rt::Button value, or the
// 1-based index of the request's own button texts; 0 when no button was clicked.
QMessageBox* make_message_box(const rt::MessageRequest& request, QWidget* parent);
int message_answer(const QMessageBox* box);
// What a box answers when it goes without a click.
int fallback_answer(const rt::MessageRequest& request);

// The box of a thread's wait for another station, with its Cancel: shown (or its text brought
// up to date) by show_wait, closed by end_wait; show_wait is false once Cancel was pressed.
// Any thread; never blocks.
bool show_wait(int thread, const std::string& text);
void end_wait(int thread);

// "Pictures|*.bmp;*.jpg|All files|*.*" or "*.bmp; *.jpg" as a Qt name filter list.
QString qt_file_filter(const std::string& filter);

// Shows a dialog for a thread: above the main window, disabling only that thread's windows
// until it finishes. GUI thread.
void show_for_thread(int thread, QDialog* dialog);

}  // namespace qtui

/*
 * Shows message boxes, the box of a wait and the file, font, colour and printer pickers on the GUI
 * thread for procedure threads. Each ask function passes ask_gui a step that builds its dialog,
 * ties the end of the dialog to a reply and hands it to show_for_thread, which places it and
 * enters it in the thread's window stack. The wait functions post their work instead and return at
 * once. They share a table of waits under a mutex, while the boxes themselves are touched only
 * from posted steps. A number given to each wait ties the two together.
 */
#include "platform/qtui/message_box.h"

#include "platform/qtui/dispatch.h"
#include "platform/qtui/placement.h"
#include "platform/qtui/window_stack.h"
#include "platform/printout/printers.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <mutex>

namespace qtui {
namespace {

struct ButtonMap {
    int rt;
    QMessageBox::StandardButton qt;
};
// The order matters beyond lookup: first_button takes the earliest entry a request offers, and
// make_message_box adds the buttons in this order.
constexpr ButtonMap kButtons[] = {
    {rt::Button::Ok, QMessageBox::Ok},         {rt::Button::Yes, QMessageBox::Yes},
    {rt::Button::No, QMessageBox::No},         {rt::Button::Abort, QMessageBox::Abort},
    {rt::Button::Retry, QMessageBox::Retry},   {rt::Button::Ignore, QMessageBox::Ignore},
    {rt::Button::Cancel, QMessageBox::Cancel}, {rt::Button::Help, QMessageBox::Help},
};
// The property in which each button carries its answer. make_message_box writes it and
// message_answer reads it, so standard buttons and a request's own texts are read the same way.
constexpr const char* kAnswer = "qtui_answer";

// The order of kButtons decides, not the numeric value of the flags: for Cancel and Retry together
// the answer is Retry. With no known flag set it is Ok.
int first_button(int buttons) {
    for (auto& b : kButtons)
        if (buttons & b.rt) return b.rt;
    return rt::Button::Ok;
}

QMessageBox::Icon icon_of(const std::string& icon) {
    if (icon == rt::Icon::Asterisk) return QMessageBox::Information;
    if (icon == rt::Icon::Exclamation) return QMessageBox::Warning;
    if (icon == rt::Icon::Hand) return QMessageBox::Critical;
    if (icon == rt::Icon::Question) return QMessageBox::Question;
    return QMessageBox::NoIcon;
}

// Drops the accelerator marks, so that "&Cancel" compares equal to "Cancel".
QString plain(const std::string& text) { return QString::fromStdString(text).remove('&'); }

}  // namespace

// With the request's own texts this is the default button when it lies in 1 to n, else the last
// one: three texts and a default of 0 give 3. With standard buttons the most cautious one offered
// wins, even over the request's default: Yes and No with Yes as default give No.
int fallback_answer(const rt::MessageRequest& r) {
    if (!r.button_texts.empty()) {
        int n = int(r.button_texts.size());
        return r.default_button >= 1 && r.default_button <= n ? r.default_button : n;
    }
    int buttons = r.buttons ? r.buttons : rt::Button::Ok;
    for (int b : {rt::Button::Cancel, rt::Button::No, rt::Button::Abort})
        if (buttons & b) return b;
    return (r.default_button & buttons) ? r.default_button : first_button(buttons);
}

// The caller must show the box, or delete it if it has no parent. The answers are set here as
// button properties, so a button added later without one would read as 0.
QMessageBox* make_message_box(const rt::MessageRequest& r, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    // A dialog as the desktop draws one: a title and a close box, never minimise or maximise.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box->setTextFormat(Qt::PlainText);  // message texts carry user data: never markup
    box->setWindowTitle(QString::fromStdString(r.caption.empty() ? std::string(" ") : r.caption));
    box->setText(QString::fromStdString(r.text));
    box->setIcon(icon_of(r.icon));
    if (!r.button_texts.empty()) {
        // Counted from 1, because message_answer keeps 0 for a box that closed without a click.
        int index = 1;
        for (auto& t : r.button_texts) {
            QString text = QString::fromStdString(t);
            bool cancel = plain(t).compare("Cancel", Qt::CaseInsensitive) == 0;
            auto* b = box->addButton(text, cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
            b->setProperty(kAnswer, index);
            if (index == r.default_button) box->setDefaultButton(b);
            // Esc and the close box then count as a click on this button, so the answer is its
            // index and not the fallback.
            if (cancel) box->setEscapeButton(b);
            ++index;
        }
        return box;
    }
    int buttons = r.buttons ? r.buttons : rt::Button::Ok;
    for (auto& b : kButtons)
        if (buttons & b.rt) box->addButton(b.qt)->setProperty(kAnswer, b.rt);
    // A default that is not among the offered buttons is replaced by the first one offered.
    int def = (r.default_button & buttons) ? r.default_button : first_button(buttons);
    for (auto& b : kButtons)
        if (def == b.rt) box->setDefaultButton(b.qt);
    return box;
}

int message_answer(const QMessageBox* box) {
    QAbstractButton* clicked = box->clickedButton();
    if (!clicked) return 0;
    return clicked->property(kAnswer).toInt();
}

// Takes over the dialog, which deletes itself when closed, so it must come from new and must not
// be used after it finishes. Callers connect their own finished handlers before this call; Qt runs
// handlers in the order they were connected, so the reply is sent before the dialog leaves the
// stack.
void show_for_thread(int thread, QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // No Qt modality: that would block the whole main window, and with it every other thread's
    // windows. The stack disables just this thread's windows.
    dialog->setWindowModality(Qt::NonModal);
    // Asked before the push: afterwards the dialog itself would be the thread's newest window, and
    // it would be placed over itself.
    QWidget* over = opening_window(thread);
    window_stack().push(thread, dialog, nullptr);
    QObject::connect(dialog, &QDialog::finished, dialog, [thread, dialog] {
        rehome_child_windows(dialog);  // deleted on close: a window it carries stays
        window_stack().remove(thread, dialog);
    });
    // Covers a dialog destroyed without finishing, for instance together with its parent. Only the
    // thread number is captured, because the dialog is already partly torn down when this signal
    // comes.
    QObject::connect(dialog, &QObject::destroyed, [thread] { window_stack().remove(thread, nullptr); });
    // A dialog sized by its maker (the previewer, to show a page) keeps that size, as far as the
    // screen allows; the rest take the size their contents ask for.
    if (!dialog->testAttribute(Qt::WA_Resized)) dialog->adjustSize();
    // Comes after the size is settled, since centring uses the dialog's current rectangle. With no
    // window to stand over, it is only kept on the screen.
    place_over(dialog, over);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // Framed by the window manager only now: wholly on the screen with its frame.
    QTimer::singleShot(0, dialog, [dialog] { fit_on_screen(dialog); });
}

namespace {
// A dialog belongs to the window that raised it (the thread's newest window), so that it opens
// above that window and not behind it.
QWidget* dialog_parent(int thread) { return parent_window(thread); }
}  // namespace

// The fallback is worked out first because it is used twice: for a box closed without a click,
// where message_answer gives 0, and as the last argument of ask_gui.
int ask_message(int thread, const rt::MessageRequest& request) {
    int fallback = fallback_answer(request);
    return ask_gui<int>(
        [thread, request, fallback](std::function<void(int)> reply) {
            auto* box = make_message_box(request, dialog_parent(thread));
            QObject::connect(box, &QMessageBox::finished, box, [box, reply, fallback] {
                int a = message_answer(box);
                reply(a ? a : fallback);
            });
            show_for_thread(thread, box);
        },
        fallback);
}

namespace {
// Each thread's wait shown now, numbered so that the box of a wait that ended never cancels
// the next one.
struct Wait {
    // Real waits count from 1, so 0 never names one.
    uint64_t number = 0;
    // Once set it stays set until end_wait erases the entry.
    bool cancelled = false;
};
std::mutex g_wait_mutex;
// Guarded by g_wait_mutex. A thread has an entry from its first show_wait until end_wait.
std::map<int, Wait> g_waits;
uint64_t g_wait_count = 0;
// GUI thread only: the box of each thread's wait.
std::map<int, std::pair<uint64_t, QPointer<QDialog>>> g_wait_boxes;

// The number must match: if the box of wait 4 is cancelled when the thread is already in wait 5,
// wait 5 goes on.
void cancel_wait(int thread, uint64_t number) {
    std::lock_guard lk(g_wait_mutex);
    if (auto it = g_waits.find(thread); it != g_waits.end() && it->second.number == number) it->second.cancelled = true;
}
}  // namespace

// Meant to be called again and again during one wait. The first call opens the wait, later ones
// refresh the text, and after Cancel each call returns false until end_wait clears the entry.
bool show_wait(int thread, const std::string& text) {
    uint64_t number;
    {
        std::lock_guard lk(g_wait_mutex);
        auto it = g_waits.find(thread);
        if (it == g_waits.end()) it = g_waits.emplace(thread, Wait{++g_wait_count, false}).first;
        if (it->second.cancelled) return false;
        number = it->second.number;
    }
    // Posted after the lock is released, as cancel_wait takes the same mutex on the GUI side and
    // it is not recursive.
    post_to_gui([thread, number, text = QString::fromStdString(text)] {
        // References into the map, so the assignments below update the entry. A thread's first
        // entry starts with number 0 and no box, which leads to building one.
        auto& [shown, box] = g_wait_boxes[thread];
        if (!box || shown != number) {
            // Ends a box left from an earlier wait as accepted, so that rejected is not emitted
            // and nothing is cancelled.
            if (box) box->done(QDialog::Accepted);
            auto* dlg = new QDialog(dialog_parent(thread));
            dlg->setWindowTitle(QObject::tr("Waiting for another station"));
            auto* layout = new QVBoxLayout(dlg);
            auto* label = new QLabel(dlg);
            label->setObjectName("wait_text");
            layout->addWidget(label);
            auto* cancel = new QPushButton(QObject::tr("&Cancel"), dlg);
            layout->addWidget(cancel, 0, Qt::AlignRight);
            QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->reject(); });
            // Closed by the person (Cancel or its close box), the wait gives up.
            QObject::connect(dlg, &QDialog::rejected, dlg, [thread, number] { cancel_wait(thread, number); });
            shown = number;
            box = dlg;
            label->setText(text);
            show_for_thread(thread, dlg);
            return;
        }
        // Same wait, box still open: only the text changes, so the box does not flicker or lose
        // its place.
        if (auto* label = box->findChild<QLabel*>("wait_text")) label->setText(text);
    });
    return true;
}

// Does nothing for a thread without a wait. The entry is erased at once, so a following show_wait
// opens a new wait with a new number even if the old box is still on the screen.
void end_wait(int thread) {
    uint64_t number = 0;
    {
        std::lock_guard lk(g_wait_mutex);
        auto it = g_waits.find(thread);
        if (it == g_waits.end()) return;
        number = it->second.number;
        g_waits.erase(it);
    }
    post_to_gui([thread, number] {
        auto it = g_wait_boxes.find(thread);
        // A box that already belongs to a later wait is left alone.
        if (it == g_wait_boxes.end() || it->second.first != number) return;
        // The pointer is null if the person has closed the box already. Finishing as accepted
        // keeps this from counting as Cancel.
        if (it->second.second) it->second.second->done(QDialog::Accepted);
        g_wait_boxes.erase(it);
    });
}

// "Pictures|*.bmp;*.jpg|All files|*.*" becomes "Pictures (*.bmp *.jpg);;All files (*.*)", and a
// bare "*.bmp; *.jpg" becomes "Files (*.bmp *.jpg)". Blank input gives an empty string, and
// ask_file then sets no filter.
QString qt_file_filter(const std::string& filter) {
    QString f = QString::fromStdString(filter).trimmed();
    if (f.isEmpty()) return {};
    auto masks = [](QString m) { return m.replace(QRegularExpression("\\s*;\\s*"), " ").trimmed(); };
    QStringList parts = f.split('|');
    if (parts.size() == 1) return QStringLiteral("Files (%1)").arg(masks(parts[0]));
    QStringList out;
    // Steps over pairs of name and masks; a last name without masks is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), masks(parts[i + 1]));
    return out.join(";;");
}

// Several chosen files come back as one text joined with '|'. Closing the dialog without a choice
// gives no value.
std::optional<std::string> ask_file(int thread, const rt::ui::FileDialogRequest& r) {
    using Answer = std::optional<std::string>;
    return ask_gui<Answer>(
        [thread, r](std::function<void(Answer)> reply) {
            auto* dlg = new QFileDialog(dialog_parent(thread), QString::fromStdString(r.title));
            QString start = QString::fromStdString(r.directory.empty() ? r.file : r.directory);
            if (!r.directory.empty()) dlg->setDirectory(start);
            if (!r.file.empty()) dlg->selectFile(QString::fromStdString(r.file));
            // Folder wins over multi, and multi over save. A plain save sets no file mode, so a
            // name that does not exist yet can be given.
            if (r.folder) {
                dlg->setFileMode(QFileDialog::Directory);
                dlg->setOption(QFileDialog::ShowDirsOnly);
                // A folder request may carry its starting folder in the file field.
                if (r.directory.empty() && !r.file.empty()) dlg->setDirectory(QString::fromStdString(r.file));
            } else if (r.multi) {
                dlg->setFileMode(QFileDialog::ExistingFiles);
            } else if (!r.save) {
                dlg->setFileMode(QFileDialog::ExistingFile);
            }
            dlg->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // The system asks before it replaces a file, once, in its own words.
            if (r.save) dlg->setOption(QFileDialog::DontConfirmOverwrite);
            if (QString f = qt_file_filter(r.filter); !f.isEmpty()) dlg->setNameFilters(f.split(";;"));
            QObject::connect(dlg, &QDialog::finished, dlg, [dlg, reply](int result) {
                if (result != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return reply(std::nullopt);
                reply(dlg->selectedFiles().join('|').toStdString());
            });
            show_for_thread(thread, dlg);
        },
        std::nullopt);
}

// The style packs the weight in its low 12 bits and italic in 0x1000: 0x12BC is weight 700,
// italic.
std::optional<rt::ui::FontChoice> ask_font(int thread, const std::string& title, const rt::ui::FontChoice& current) {
    using Answer = std::optional<rt::ui::FontChoice>;
    return ask_gui<Answer>(
        [thread, title, current](std::function<void(Answer)> reply) {
            // A size of 0 or less becomes -1, which lets Qt pick its default size.
            QFont start(QString::fromStdString(current.face), current.size > 0 ? current.size : -1);
            // A weight of 0 means none was given and is taken as 400, the normal weight.
            start.setWeight(QFont::Weight((current.style & 0xFFF) ? (current.style & 0xFFF) : 400));
            start.setItalic(current.style & 0x1000);
            auto* dlg = new QFontDialog(start, dialog_parent(thread));
            if (!title.empty()) dlg->setWindowTitle(QString::fromStdString(title));
            QObject::connect(dlg, &QDialog::finished, dlg, [dlg, reply, current](int result) {
                if (result != QDialog::Accepted) return reply(std::nullopt);
                QFont f = dlg->selectedFont();
                // Starts from the current choice, so fields the dialog does not set keep their
                // values.
                rt::ui::FontChoice c = current;
                c.face = f.family().toStdString();
                c.size = f.pointSize();
                c.style = int(f.weight()) + (f.italic() ? 0x1000 : 0);
                reply(c);
            });
            show_for_thread(thread, dlg);
        },
        std::nullopt);
}

// Red is the lowest byte: 0x00FF8000 is red 0, green 128, blue 255. A negative current value is no
// colour, and the dialog then starts at white.
std::optional<int32_t> ask_color(int thread, const std::string& title, int32_t current) {
    using Answer = std::optional<int32_t>;
    return ask_gui<Answer>(
        [thread, title, current](std::function<void(Answer)> reply) {
            QColor start = current >= 0 ? QColor(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF)
                                        : QColor(Qt::white);
            auto* dlg = new QColorDialog(start, dialog_parent(thread));
            if (!title.empty()) dlg->setWindowTitle(QString::fromStdString(title));
            QObject::connect(dlg, &QDialog::finished, dlg, [dlg, reply](int result) {
                if (result != QDialog::Accepted) return reply(std::nullopt);
                QColor c = dlg->selectedColor();
                reply(int32_t(c.red() | (c.green() << 8) | (c.blue() << 16)));
            });
            show_for_thread(thread, dlg);
        },
        std::nullopt);
}

// The reply goes into printer_dialog itself, so unlike the other pickers no finished handler is
// connected here.
std::optional<rt::ui::PrinterChoice> ask_printer(int thread, const std::string& title,
                                                 const rt::ui::PrinterChoice& current) {
    using Answer = std::optional<rt::ui::PrinterChoice>;
    return ask_gui<Answer>(
        [thread, title, current](std::function<void(Answer)> reply) {
            // Qt's print support is loaded now, the first time it is needed.
            QDialog* dlg = printout::printer_dialog(dialog_parent(thread), current, title, reply);
            if (!dlg) return;  // cannot be loaded: nothing chosen (already answered)
            show_for_thread(thread, dlg);
        },
        std::nullopt);
}

}  // namespace qtui

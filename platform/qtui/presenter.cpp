/*
 * Carries calls from procedure threads to the GUI thread and brings answers back. Window snapshots
 * go one way: the caller posts them and carries on, while the queued call holds only a weak
 * pointer and does nothing once the presenter is gone. Questions such as the popup menu go through
 * ask_gui, which hands the GUI code a reply function and takes a fallback value. The mutex guards
 * the pending snapshots, which both sides touch; the views are touched only in GUI calls and have
 * no lock.
 */
#include "platform/qtui/presenter.h"

#include "platform/qtui/dispatch.h"
#include "platform/qtui/host.h"
#include "platform/qtui/message_box.h"
#include "platform/qtui/window_stack.h"
#include "platform/qtui/window_view.h"
#include "platform/printout/previewer.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/thread.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace qtui {

// The QApplication must exist first, because the connections hang on qApp. The presenter has to be
// owned by a shared_ptr before its first use, or weak_from_this would give an empty pointer and
// every posted call would do nothing.
std::shared_ptr<QtPresenter> QtPresenter::install() {
    std::shared_ptr<QtPresenter> p(new QtPresenter);
    rt::ui::set_presenter(p);
    // The session's end asks the program first; a program that says no keeps the session.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
        if (!rt::ui::session_ending(false)) manager.cancel();
    });
    // Here the end is settled, so the answer is not looked at, unlike in the session request
    // above.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { rt::ui::session_ending(true); });
    // The previewer waits for its report's thread only: the report's windows are blocked while it
    // shows, every other window stays usable, and the GUI never waits.
    rt::print::set_preview_handler([](const rt::print::PreviewRequest& request) {
        // Read before the hand-over, because the function below runs on the GUI thread and the
        // dialog must be tied to the thread that asked.
        int thread = rt::THREAD();
        return ask_gui<int>(
            [thread, &request](std::function<void(int)> reply) {
                auto* preview = new printout::PreviewDialog(request, host_window());
                // The dialog's result code becomes the return value of the preview request.
                QObject::connect(preview, &QDialog::finished, preview, [reply](int result) { reply(result); });
                show_for_thread(thread, preview);
            },
            0);
    });
    return p;
}

// Defined here, where WindowView is a complete type, because destroying the map of unique_ptr
// needs its destructor.
QtPresenter::~QtPresenter() = default;

void QtPresenter::window_opened(rt::ui::SnapshotPtr snapshot) {
    int id = snapshot->id;
    {
        std::lock_guard lk(mutex_);
        // A change still waiting under this id is older than the opening snapshot and must not be
        // shown over it.
        pending_.erase(id);
    }
    post_to_gui([self = weak_from_this(), snapshot] {
        auto p = self.lock();
        if (!p) return;
        // The lookup makes an empty slot for a new id, so a window opened again under a known id
        // updates its view and does not get a second one.
        auto& v = p->views_[snapshot->id];
        if (v) v->apply(snapshot);
        else v = std::make_unique<WindowView>(snapshot);
    });
}

void QtPresenter::window_changed(rt::ui::SnapshotPtr snapshot) {
    int id = snapshot->id;
    {
        // A burst of changes shows only the newest: one queued call per window at a time.
        std::lock_guard lk(mutex_);
        // Three changes before the GUI gets to run: the first inserts and posts a call, the next
        // two only replace the snapshot, and the single call shows the third.
        auto [it, fresh] = pending_.insert_or_assign(id, std::move(snapshot));
        if (!fresh) return;
    }
    // Only the id travels; the snapshot is looked up when the call runs, which is how it gets the
    // newest one.
    post_to_gui([self = weak_from_this(), id] {
        if (auto p = self.lock()) p->apply_pending(id);
    });
}

void QtPresenter::apply_pending(int id) {
    rt::ui::SnapshotPtr snap;
    {
        std::lock_guard lk(mutex_);
        auto it = pending_.find(id);
        // Nothing is left when the window was closed or opened anew after this call was queued.
        if (it == pending_.end()) return;
        snap = std::move(it->second);
        // Taken out under the same lock as the lookup, so the next change counts as fresh and
        // posts its own call. The view is updated after the lock is released, so procedure threads
        // need not wait for the drawing.
        pending_.erase(it);
    }
    auto v = views_.find(id);
    if (v != views_.end()) v->second->apply(snap);
}

void QtPresenter::window_closed(int window_id, int /*thread*/) {
    {
        std::lock_guard lk(mutex_);
        // Dropped at once, so a change call still in the queue finds nothing to show. The view
        // itself holds widgets and is destroyed on the GUI thread.
        pending_.erase(window_id);
    }
    post_to_gui([self = weak_from_this(), window_id] {
        if (auto p = self.lock()) p->views_.erase(window_id);
    });
}

// The thread number is read here, on the asking thread, and passed along to say whose question it
// is; the pickers below do the same.
int QtPresenter::message(const rt::MessageRequest& request) { return ask_message(rt::THREAD(), request); }

bool QtPresenter::waiting(int thread, const std::string& text) { return show_wait(thread, text); }

void QtPresenter::wait_over(int thread) { end_wait(thread); }

std::optional<std::string> QtPresenter::file_dialog(const rt::ui::FileDialogRequest& request) {
    return ask_file(rt::THREAD(), request);
}

std::optional<rt::ui::PrinterChoice> QtPresenter::printer_dialog(const std::string& title,
                                                                 const rt::ui::PrinterChoice& current) {
    return ask_printer(rt::THREAD(), title, current);
}

std::optional<rt::ui::FontChoice> QtPresenter::font_dialog(const std::string& title, const rt::ui::FontChoice& current) {
    return ask_font(rt::THREAD(), title, current);
}

std::optional<int32_t> QtPresenter::color_dialog(const std::string& title, int32_t current) {
    return ask_color(rt::THREAD(), title, current);
}

// Returns the chosen item's number, counted from 1 without the separators, or 0 when dismissed.
// With "Open", "-", "~Paste", "Delete", Open is 1, the greyed Paste 2 and Delete 3.
int QtPresenter::popup(int window_id, const std::vector<std::string>& items, int x, int y) {
    return ask_gui<int>(
        [self = weak_from_this(), window_id, items, x, y](std::function<void(int)> reply) {
            auto p = self.lock();
            // The window may have closed by the time this runs; the menu then opens at the mouse
            // over the host window. Otherwise x and y are dialog units within the window's
            // content.
            WindowView* v = p ? p->view(window_id) : nullptr;
            QWidget* parent = v ? v->content() : host_window();
            QPoint at = v ? v->content()->mapToGlobal(v->from_dialog_units({x, y})) : QCursor::pos();
            auto* menu = new QMenu(parent);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            int index = 0;
            for (const auto& item : items) {
                if (item == "-") {
                    menu->addSeparator();
                    continue;
                }
                bool grey = !item.empty() && item[0] == '~';
                QAction* a = menu->addAction(QString::fromStdString(grey ? item.substr(1) : item));
                a->setEnabled(!grey);
                // A copy, because index goes on counting and is gone when the item triggers. After
                // a choice this number is replied first and the 0 from hiding follows, so the
                // first reply has to be the one that counts.
                int number = ++index;
                QObject::connect(a, &QAction::triggered, menu, [reply, number] { reply(number); });
            }
            // The menu hides before its item triggers: answer "dismissed" only after that.
            QObject::connect(menu, &QMenu::aboutToHide, menu, [reply] { QTimer::singleShot(0, [reply] { reply(0); }); });
            menu->popup(at);
        },
        0);
}

// True when the icon was removed or is now shown; false when a removal or change names an icon
// that is not there, or the desktop has no tray.
bool QtPresenter::tray_icon(const rt::ui::TrayRequest& request) {
    return ask_gui<bool>(
        [request](std::function<void(bool)> reply) {
            // Icons live as long as the application; removed ones are deleted at once.
            static std::map<std::pair<int, int>, QSystemTrayIcon*> icons;
            // Two windows may use the same uid, so the window id is part of the key. The map needs
            // no lock because it is touched only in this GUI call.
            const auto key = std::make_pair(request.window_id, request.uid);
            auto it = icons.find(key);
            if (request.op == rt::ui::TrayRequest::Op::Remove) {
                if (it == icons.end()) return reply(false);
                delete it->second;
                icons.erase(it);
                return reply(true);
            }
            // Tested after the removal branch, so an icon can still be removed when the tray has
            // gone away.
            if (!QSystemTrayIcon::isSystemTrayAvailable()) return reply(false);
            QSystemTrayIcon* icon = it == icons.end() ? nullptr : it->second;
            if (!icon) {
                if (request.op == rt::ui::TrayRequest::Op::Change) return reply(false);
                icon = new QSystemTrayIcon(qApp);
                icons[key] = icon;
                QObject::connect(icon, &QSystemTrayIcon::activated, icon, [request](QSystemTrayIcon::ActivationReason r) {
                    int event = r == QSystemTrayIcon::Trigger       ? request.left_click_event
                                : r == QSystemTrayIcon::Context     ? request.right_click_event
                                : r == QSystemTrayIcon::DoubleClick ? request.double_click_event
                                                                    : 0;
                    // An event number of 0 means the program did not ask for this kind of click.
                    if (event) rt::POST(event, 0, request.thread);
                });
            }
            QIcon picture = request.icon.empty() ? QApplication::windowIcon() : QIcon(QString::fromStdString(request.icon));
            if (picture.isNull()) picture = QApplication::windowIcon();
            icon->setIcon(picture);
            icon->setToolTip(QString::fromStdString(request.tip));
            icon->show();
            reply(true);
        },
        false);
}

void QtPresenter::set_clipboard(const std::string& text) {
    QString t = QString::fromStdString(text);
    // The clipboard belongs to the GUI thread. Other threads post the text and go on without
    // waiting for it to be set.
    if (rt::is_presenter_thread()) QGuiApplication::clipboard()->setText(t);
    else post_to_gui([t] { QGuiApplication::clipboard()->setText(t); });
}

std::string QtPresenter::clipboard() {
    if (rt::is_presenter_thread()) return QGuiApplication::clipboard()->text().toStdString();
    return ask_gui<std::string>(
        [](std::function<void(std::string)> reply) { reply(QGuiApplication::clipboard()->text().toStdString()); },
        std::string());
}

int QtPresenter::text_width(const std::string& text, const std::string& face, int size, int style) {
    // Fonts may be measured off the GUI thread; dialog units are a quarter of the window font's
    // average character.
    QFont f = face.empty() ? QApplication::font() : QFont(QString::fromStdString(face));
    if (size > 0) f.setPointSize(size);
    // The low twelve bits are the weight, where 0 keeps the font's own, and 0x1000 is italic:
    // 0x12BC gives weight 700 in italics.
    if (style & 0xFFF) f.setWeight(QFont::Weight(std::clamp(style & 0xFFF, 100, 900)));
    f.setItalic(style & 0x1000);
    QFontMetrics fm(f), base(QApplication::font());
    int px = fm.horizontalAdvance(QString::fromStdString(text));
    // Rounded up so that the text is not cut: 50 pixels with an average character of 7 give (200 +
    // 6) / 7 = 29 units. The divisor is kept at 1 or more against a font that reports no width.
    return (px * 4 + base.averageCharWidth() - 1) / std::max(1, base.averageCharWidth());
}

// The view stays owned by the map, so the pointer is good only until the window's closing is
// handled on the GUI thread.
WindowView* QtPresenter::view(int window_id) const {
    auto it = views_.find(window_id);
    return it == views_.end() ? nullptr : it->second.get();
}

std::vector<WindowView*> QtPresenter::views() const {
    std::vector<WindowView*> out;
    for (auto& [id, v] : views_) out.push_back(v.get());
    return out;
}

WindowView* QtPresenter::find(const std::string& caption) const {
    WindowView* found = nullptr;
    // The map runs by rising id and the last match stays, so the highest id wins; that is the
    // newest window as long as ids grow.
    for (auto& [id, v] : views_)
        if (v->snapshot().caption == caption) found = v.get();
    return found;
}

void QtPresenter::close_all() {
    for (int thread : window_stack().threads()) {
        QWidget* top = window_stack().top(thread);
        for (auto& [id, v] : views_)
            if (v->frame() == top) v->request_close();
    }
}

}  // namespace qtui

#include "platform/qtui/placement.h"

#include "platform/qtui/host.h"
#include "platform/qtui/window_stack.h"
#include "platform/rt/thread_origin.h"

#include <QApplication>
#include <QDialog>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace qtui {
namespace {

// The frame the window manager last put around a window (none before any was shown).
QMargins g_last_frame;

QMargins frame_of(const QWidget* w) {
    if (!w || !w->isVisible()) return {};
    const QRect f = w->frameGeometry(), g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The frame of a window, or the one the other windows have while it has none yet.
QMargins frame_margins(const QWidget* w) {
    QMargins m = frame_of(w);
    if (m.isNull() && w && w->parentWidget()) m = frame_of(w->parentWidget()->window());
    if (m.isNull()) m = frame_of(host_window());
    if (m.isNull()) return g_last_frame;
    g_last_frame = m;
    return m;
}

QSize frame_extra(const QMargins& m) { return {m.left() + m.right(), m.top() + m.bottom()}; }

}  // namespace

QMargins window_frame(const QWidget* window) { return frame_margins(window); }

QWidget* opening_window(int thread) {
    auto& stack = window_stack();
    if (QWidget* top = stack.top(thread)) return top;
    // A message box or previewer of the starting thread goes away soon: only its windows count.
    const int opener = rt::opener_thread(thread);
    QWidget* top = opener > 0 ? stack.top(opener) : nullptr;
    if (!top || qobject_cast<QMdiSubWindow*>(top) || qobject_cast<QDialog*>(top)) return nullptr;
    return top;
}

QWidget* parent_window(int thread) {
    QWidget* over = opening_window(thread);
    return over ? over->window() : host_window();
}

QRect screen_room(const QWidget* window) {
    QScreen* screen = nullptr;
    if (window) screen = window->screen();
    if (!screen && window && window->parentWidget()) screen = window->parentWidget()->screen();
    if (!screen) screen = QApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Positions are set as the window's own (client) rectangle: before the window manager has
// framed a window, Qt cannot place its frame, and a window placed by its frame's corner would
// get its title bar above that corner.
void fit_on_screen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const QRect room = screen_room(window);
    if (room.width() < 200 || room.height() < 150) return;
    const QMargins m = frame_margins(window);
    const QSize most = room.size() - frame_extra(m);
    QRect inner = window->geometry();
    if (inner.width() > most.width() || inner.height() > most.height())
        inner.setSize(inner.size().boundedTo(most).expandedTo(window->minimumSize()));
    const QRect outer = inner.marginsAdded(m);
    // Where it cannot fit, its top left (and so its title bar) stays on the screen.
    const int x = std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    inner.moveTopLeft(QPoint(x + m.left(), y + m.top()));
    if (inner != window->geometry()) window->setGeometry(inner);
}

void place_over(QWidget* window, const QWidget* over) {
    if (!window) return;
    if (over) {
        const QRect o = over->isWindow() ? over->frameGeometry() : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
        QRect inner = window->geometry();
        inner.moveCenter(o.center());
        window->setGeometry(inner);
    }
    fit_on_screen(window);
}

void fit_in_area(QMdiSubWindow* sub) {
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized()) return;
    const QSize room = area->viewport()->size();
    if (room.width() < 200 || room.height() < 100) return;
    if (sub->width() > room.width() || sub->height() > room.height())
        sub->resize(sub->size().boundedTo(room).expandedTo(sub->minimumSize()));
    const QPoint at(std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width())),
                    std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height())));
    if (at != sub->pos()) sub->move(at);
}

QPoint cascade_point(QMdiArea* area, const QMdiSubWindow* sub) {
    const QMdiSubWindow* newest = nullptr;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder))
        if (s != sub && s->isVisible() && !s->isMinimized() && !s->isMaximized()) newest = s;
    if (!newest) return {0, 0};
    const int step = std::max(16, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    const QPoint at = newest->pos() + QPoint(step, step);
    const QSize room = area->viewport()->size();
    if (at.x() + sub->width() > room.width() || at.y() + sub->height() > room.height()) return {0, 0};
    return at;
}

void rehome_child_windows(QWidget* window) {
    if (!window) return;
    QWidget* to = window->parentWidget() ? window->parentWidget()->window() : host_window();
    if (to == window) to = nullptr;
    for (QObject* o : window->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || !child->isWindow()) continue;
        const Qt::WindowType type = child->windowType();
        if (type != Qt::Dialog && type != Qt::Window) continue;  // pop-up menus and tips go with it
        const bool shown = child->isVisible();
        const QPoint at = child->pos();
        child->setParent(to, child->windowFlags());
        child->move(at);
        if (shown) child->show();
    }
}

}  // namespace qtui

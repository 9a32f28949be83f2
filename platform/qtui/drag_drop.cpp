// Drag and drop between controls of this program's windows, and the keys of a list's cell
// editors: a control with drag ids starts a
// drag carrying its window, control and ids; a control with drop ids takes a drag that shares
// one with it, tells the source while the drag is over it (Dragging) and, when dropped, hands
// the source the drop (Drag), which then sends the target its Drop. Also the window's cursor
// and lists shown without the highlight bar.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>

namespace qtui {

using namespace view;
using rt::ui::Control;
using rt::ui::ControlKind;

namespace {

const char* const kDragType = "application/x-window-drag";

struct Dragged {
    int window = 0, control = 0;
    std::vector<std::string> ids;
};

QByteArray encode(int window, int control, const std::vector<std::string>& ids) {
    QByteArray b = QByteArray::number(window) + '\n' + QByteArray::number(control);
    for (const auto& id : ids) b += '\n' + QByteArray::fromStdString(id);
    return b;
}

bool decode(const QMimeData* m, Dragged& d) {
    if (!m || !m->hasFormat(kDragType)) return false;
    const QList<QByteArray> parts = m->data(kDragType).split('\n');
    if (parts.size() < 2) return false;
    d.window = parts[0].toInt();
    d.control = parts[1].toInt();
    for (qsizetype i = 2; i < parts.size(); ++i) d.ids.push_back(parts[i].toStdString());
    return d.window > 0;
}

// The first of the source's ids the target takes ("" none).
std::string shared_id(const Dragged& d, const Control& target) {
    for (const auto& id : d.ids)
        if (!id.empty() && std::find(target.drop_ids.begin(), target.drop_ids.end(), id) != target.drop_ids.end()) return id;
    return {};
}

QPoint g_press;          // where the left button went down on a drag source
int g_press_feq = 0;
std::string g_over;      // the id last reported to the source while dragging
Dragged g_source;        // ...and the source it was reported to

void tell_source(const Dragged& d, rt::ui::Input in) {
    in.kind = Kind::Drag;
    in.control = d.control;
    rt::ui::post_input(d.window, std::move(in));
}

}  // namespace

void WindowView::apply_drag_drop(const Control& c, Item& it) {
    QWidget* w = it.table ? static_cast<QWidget*>(it.table->viewport()) : it.widget.data();
    if (!w) return;
    const bool target = !c.drop_ids.empty();
    if (w->acceptDrops() != target) {
        w->setAcceptDrops(target);
        if (it.table) it.table->setAcceptDrops(target);
    }
    if (!it.table) return;
    // No highlight bar: the chosen row looks like the others (the colours kept to go back).
    const bool had = it.table->property("nobar").toBool();
    if (!c.nobar && !had) return;
    QPalette pal = it.table->palette();
    if (c.nobar) {
        if (!had) {
            it.table->setProperty("highlight", pal.color(QPalette::Highlight));
            it.table->setProperty("highlighted_text", pal.color(QPalette::HighlightedText));
        }
        pal.setColor(QPalette::Highlight, pal.color(QPalette::Base));
        pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    } else {
        pal.setColor(QPalette::Highlight, it.table->property("highlight").value<QColor>());
        pal.setColor(QPalette::HighlightedText, it.table->property("highlighted_text").value<QColor>());
    }
    if (pal != it.table->palette()) it.table->setPalette(pal);
    it.table->setProperty("nobar", c.nobar);
}

void WindowView::apply_cursor() {
    if (snap_->wait_cursor) return content_->setCursor(Qt::WaitCursor);
    QPixmap pm;
    if (!snap_->cursor.empty() && pm.load(QString::fromStdString(snap_->cursor))) content_->setCursor(QCursor(pm));
    else content_->unsetCursor();
}

bool WindowView::drag_event(QObject* watched, int feq, QEvent* event) {
    const Control* c = feq ? snap_->at(feq) : nullptr;
    if (!c) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && !c->drag_ids.empty()) {
                g_press = me->globalPosition().toPoint();
                g_press_feq = feq;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (!(me->buttons() & Qt::LeftButton) || g_press_feq != feq || c->drag_ids.empty() ||
                (me->globalPosition().toPoint() - g_press).manhattanLength() < QApplication::startDragDistance())
                return false;
            g_press_feq = 0;
            g_over.clear();
            auto* mime = new QMimeData;
            mime->setData(kDragType, encode(id(), feq, c->drag_ids));
            auto* drag = new QDrag(watched);
            drag->setMimeData(mime);
            drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDragMoveEvent*>(event);
            Dragged d;
            if (!decode(de->mimeData(), d)) return false;
            const std::string shared = shared_id(d, *c);
            if (shared != g_over) {
                g_over = shared;
                g_source = d;
                rt::ui::Input over;
                over.event = rt::Event::Dragging;
                over.text = shared;
                tell_source(d, over);
            }
            if (shared.empty()) de->ignore();
            else de->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            // Off the target: the source hears that nothing takes the item here.
            if (!g_over.empty() && g_source.window) {
                g_over.clear();
                rt::ui::Input off;
                off.event = rt::Event::Dragging;
                tell_source(g_source, off);
            }
            return false;
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(event);
            Dragged d;
            if (!decode(de->mimeData(), d)) return false;
            const std::string shared = shared_id(d, *c);
            if (shared.empty()) return false;
            rt::ui::Input drop;
            drop.event = rt::Event::Drag;
            drop.text = shared;
            drop.target_window = id();
            drop.target = feq;
            if (QTableView* t = items_[feq].table) {
                const int row = t->rowAt(t->viewport()->mapFromGlobal(QCursor::pos()).y());
                drop.row = row >= 0 ? row + 1 : 0;
            }
            tell_source(d, drop);
            g_over.clear();
            de->acceptProposedAction();
            return true;
        }
        case QEvent::Resize:
            // A list's last column stretches with it: its cell editors follow.
            if (c->kind == ControlKind::List)
                for (const Control* e : children(feq)) apply_cell(*e, items_[e->feq]);
            return false;
        case QEvent::KeyPress: {
            // An editor over a list's cell: the keys that end or leave its row go to the model.
            const Control* list = c->parent ? snap_->at(c->parent) : nullptr;
            if (!list || list->kind != ControlKind::List) return false;
            auto* ke = static_cast<QKeyEvent*>(event);
            int code = 0;
            switch (ke->key()) {
                case Qt::Key_Return: case Qt::Key_Enter: code = rt::Key::Enter; break;
                case Qt::Key_Escape: code = rt::Key::Esc; break;
                case Qt::Key_Tab: code = rt::Key::Tab; break;
                case Qt::Key_Backtab: code = rt::Key::Shift + rt::Key::Tab; break;
                default: return false;
            }
            post(In(Kind::Key, feq).key(code));
            return true;
        }
        default: return false;
    }
}

}  // namespace qtui

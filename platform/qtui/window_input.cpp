// The person's input as the model's events: typed values handed over, presses, keys, mouse
// clicks with where they fell, focus, and the controls' places once the layout settles.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include "platform/rt/ui/events.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>

namespace qtui {

using namespace view;
using rt::ui::Control;
using rt::ui::ControlKind;
using rt::ui::Input;

void WindowView::post(Input in) {
    recalled_ = 0;
    if (in.kind != Kind::SetValue && in.kind != Kind::Geometry && in.kind != Kind::Resize &&
        in.kind != Kind::Selection && in.kind != Kind::WindowFocus && in.kind != Kind::Focus)
        commit_focused_edit();  // a typed value goes in before the press that follows it
    rt::ui::post_input(id(), std::move(in));
}

void WindowView::send_value(int feq, const std::string& text) {
    items_[feq].shown_value = text;
    rt::ui::post_input(id(), In(Kind::SetValue, feq).text(text));
}

void WindowView::commit_edit(int feq) {
    if (applying_ || closing_) return;
    const Control* c = snap_->at(feq);
    QWidget* w = widget(feq);
    if (!c || !w) return;
    Item& it = items_[feq];
    std::string text;
    switch (c->kind) {
        case ControlKind::Entry: {
            auto* e = static_cast<QLineEdit*>(w);
            text = e->text().toStdString();
            e->setModified(false);
            break;
        }
        case ControlKind::Text: {
            auto* t = static_cast<QPlainTextEdit*>(w);
            text = t->toPlainText().toStdString();
            t->document()->setModified(false);
            break;
        }
        case ControlKind::Spin: text = static_cast<QDoubleSpinBox*>(w)->cleanText().toStdString(); break;
        case ControlKind::DropCombo: {
            auto* e = static_cast<QComboBox*>(w)->lineEdit();
            text = e->text().toStdString();
            e->setModified(false);
            break;
        }
        default: return;
    }
    if (text != it.shown_value) send_value(feq, text);
}

void WindowView::commit_focused_edit() {
    QWidget* f = QApplication::focusWidget();
    if (!f || !content_ || !content_->isAncestorOf(f)) return;
    int feq = feq_of(f);
    if (!feq && f->parentWidget()) feq = feq_of(f->parentWidget());
    if (feq) commit_edit(feq);
}

void WindowView::scroll(int feq, int event, int thumb) {
    rt::ui::post_input(id(), In(Kind::Scroll, feq).row(thumb).event(event));
}

void WindowView::report_geometry() {
    if (closing_ || !content_) return;
    for (auto& c : snap_->controls) {
        QWidget* w = items_[c.feq].outer;
        // A corner image keeps the pixel size its model gave it.
        if (!w || !w->isVisible() || c.corner) continue;
        QRect r(w->mapTo(content_.data(), QPoint(0, 0)), w->size());
        QPoint tl = to_dialog_units(r.topLeft()), sz = to_dialog_units(QPoint(r.width(), r.height()));
        rt::ui::post_input(id(), In(Kind::Geometry, c.feq).rect(tl.x(), tl.y(), sz.x(), sz.y()));
    }
}

Input WindowView::mouse_key(int feq, int key, QPoint global) const {
    Input in = In(Kind::Key, feq).key(key);
    QPoint at = to_dialog_units(content_->mapFromGlobal(global));
    in.x = at.x();
    in.y = at.y();
    if (feq < int(items_.size()) && items_[feq].table) {
        // On a list: the row and column under the mouse, and whether it is on a column divider.
        QTableView* t = items_[feq].table;
        QHeaderView* h = t->horizontalHeader();
        QPoint in_view = t->viewport()->mapFromGlobal(global);
        int x = in_view.x();
        int col = t->columnAt(x);
        in.column = col >= 0 ? col + 1 : 0;
        int row = in_view.y() >= 0 ? t->rowAt(in_view.y()) : -1;
        in.row = row >= 0 ? row + 1 : 0;
        for (int i = 0; i < h->count(); ++i) {
            int edge = h->sectionViewportPosition(i) + h->sectionSize(i);
            if (std::abs(x - edge) <= 3) {
                in.zone = 1;
                in.column = i + 1;
            }
        }
    }
    return in;
}

void WindowView::request_close() {
    if (!closing_) post(In(Kind::Close));
}

bool WindowView::eventFilter(QObject* watched, QEvent* event) {
    if (closing_) return QObject::eventFilter(watched, event);
    if (watched == frame_) {
        // The model decides: a form may ask about its changes first.
        if (event->type() == QEvent::Close) {
            event->ignore();
            request_close();
            return true;
        }
        frame_event(event);
    }
    if (watched == content_ && event->type() == QEvent::Resize) place_corners();
    auto found = feq_of_.find(watched);
    if (found != feq_of_.end() && (drag_event(watched, found->second, event) || control_event(watched, found->second, event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void WindowView::frame_event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            geometry_timer_->start();
            // Grown by its layout rather than by the person's mouse: kept wholly in view.
            if (QGuiApplication::mouseButtons() == Qt::NoButton) QTimer::singleShot(0, this, [this] { keep_in_view(); });
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (!qobject_cast<QMdiSubWindow*>(frame_.data()))
                post(In(Kind::WindowFocus).row(event->type() == QEvent::WindowActivate ? 1 : 0));
            break;
        default: break;
    }
}

// Events on a control's widget (feq 0: the window's content). True when taken.
bool WindowView::control_event(QObject* watched, int feq, QEvent* event) {
    const Control* c = feq ? snap_->at(feq) : nullptr;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (!applying_ && c && c->kind != ControlKind::Tab && watched == items_[feq].widget) {
                applied_focus_ = feq;
                rt::ui::post_input(id(), In(Kind::Focus, feq));
            }
            // A suggested value is replaced by what is typed, however the field was entered: after
            // the click that placed the cursor.
            if (c && c->kind == ControlKind::Entry && c->select_on_entry && watched == items_[feq].widget)
                if (auto* e = qobject_cast<QLineEdit*>(items_[feq].widget))
                    QTimer::singleShot(0, e, [e] { e->selectAll(); });
            return false;
        case QEvent::FocusOut:
            if (c && c->kind == ControlKind::Text) commit_edit(feq);
            return false;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && c && c->kind == ControlKind::Region) {
                post(mouse_key(feq, rt::Key::MouseLeft, me->globalPosition().toPoint()));
            } else if (me->button() == Qt::RightButton) {
                // Only the innermost watched widget reports (the event may travel up to parents).
                if (me->timestamp() == last_right_click_ && last_right_click_ != 0) return false;
                last_right_click_ = me->timestamp();
                post(mouse_key(feq, rt::Key::MouseRight, me->globalPosition().toPoint()));
            }
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            bool header = c && c->kind == ControlKind::List && watched == items_[feq].table->horizontalHeader()->viewport();
            if (me->button() == Qt::LeftButton && c &&
                (c->kind == ControlKind::Entry || c->kind == ControlKind::Text || c->kind == ControlKind::Spin ||
                 c->kind == ControlKind::DropCombo || header)) {
                post(mouse_key(feq, rt::Key::MouseLeft2, me->globalPosition().toPoint()));
                if (c->kind == ControlKind::Entry) recalled_ = feq;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (watched == content_ && function_key(ke)) return true;
            if (c && c->kind == ControlKind::List && watched == items_[feq].table) return list_key(feq, ke);
            // Enter on a closed drop list, a check box or a radio presses the default button, as
            // it does in an entry: a choice made, the person confirms the form.
            if (c && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && ke->modifiers() == Qt::NoModifier &&
                watched == items_[feq].widget &&
                (c->kind == ControlKind::DropList || c->kind == ControlKind::Check || c->kind == ControlKind::Radio)) {
                if (auto* combo = qobject_cast<QComboBox*>(items_[feq].widget); combo && combo->view()->isVisible())
                    return false;
                for (auto& k : snap_->controls)
                    if (k.kind == ControlKind::Button && k.is_default && snap_->enabled(k.feq) && snap_->shown(k.feq)) {
                        post(In(Kind::Press, k.feq));
                        return true;
                    }
            }
            return false;
        }
        case QEvent::Resize:
            if (c && c->kind == ControlKind::List) {
                report_rows(feq);
                fit_columns(items_[feq]);
            }
            return false;
        case QEvent::Wheel:
            if (c && c->kind == ControlKind::List) {
                auto* we = static_cast<QWheelEvent*>(event);
                int steps = we->angleDelta().y() / 40;
                for (int s = 0; s < std::abs(steps); ++s) scroll(feq, steps > 0 ? rt::Event::ScrollUp : rt::Event::ScrollDown);
                return true;
            }
            return false;
        default: return false;
    }
}

// Function keys (Ctrl+F8 opens the rights editor) go to the procedure, which acts on those it
// alerted; the window gets them from any control that leaves them.
bool WindowView::function_key(QKeyEvent* ke) {
    if (ke->key() < Qt::Key_F1 || ke->key() > Qt::Key_F12) return false;
    int code = rt::Key::F1 + (ke->key() - Qt::Key_F1);
    if (ke->modifiers() & Qt::ShiftModifier) code += rt::Key::Shift;
    if (ke->modifiers() & Qt::ControlModifier) code += rt::Key::Ctrl;
    if (ke->modifiers() & Qt::AltModifier) code += rt::Key::Alt;
    post(In(Kind::Key, snap_->focus).key(code));
    return true;
}

}  // namespace qtui

// The window view's life: building and placing the window, finding controls' widgets, and
// taking the window down. The rest lives beside it: window_layout.cpp (where controls go),
// control_widgets.cpp and list_view.cpp (the widgets), window_sync.cpp (model to widgets),
// window_input.cpp (the person's input to the model).
#include "platform/qtui/window_view.h"

#include "platform/qtui/host.h"
#include "platform/qtui/placement.h"
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_stack.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qtui {

using namespace view;
using rt::ui::Control;
using rt::ui::ControlKind;

WindowView::WindowView(rt::ui::SnapshotPtr snapshot) : snap_(std::move(snapshot)) {
    // Control rectangles go to the model once the layout has settled.
    geometry_timer_ = new QTimer(this);
    geometry_timer_->setSingleShot(true);
    geometry_timer_->setInterval(150);
    connect(geometry_timer_, &QTimer::timeout, this, &WindowView::report_geometry);
    build();
    apply(snap_);  // values and list columns first, so the window's first size fits them
    place_window();
    applied_focus_ = -1;
    applying_ = true;
    apply_focus();
    applying_ = false;
}

WindowView::~WindowView() {
    closing_ = true;
    QWidget* f = frame_;
    window_stack().remove(thread(), f);
    if (!f) return;
    rehome_child_windows(f);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f)) {
        if (auto* area = sub->mdiArea()) area->removeSubWindow(sub);
    }
    f->hide();
    f->deleteLater();
}

// ---- lookup ----

QWidget* WindowView::widget(int feq) const {
    return feq >= 1 && feq < int(items_.size()) ? items_[feq].widget.data() : nullptr;
}

QWidget* WindowView::widget(const std::string& name) const {
    const Control* c = snap_->find(name);
    return c ? widget(c->feq) : nullptr;
}

QTableView* WindowView::table(const std::string& name) const {
    const Control* c = snap_->find(name);
    return c && c->feq < int(items_.size()) ? items_[c->feq].table : nullptr;
}

int WindowView::feq_of(const QObject* o) const {
    auto it = feq_of_.find(o);
    return it == feq_of_.end() ? 0 : it->second;
}

void WindowView::watch(QWidget* w, int feq) {
    feq_of_[w] = feq;
    w->installEventFilter(this);
}

std::vector<const Control*> WindowView::children(int parent) const {
    std::vector<const Control*> out;
    for (auto& c : snap_->controls)
        if (c.parent == parent) out.push_back(&c);
    return out;
}

bool WindowView::is_field(const Control& c) const {
    switch (c.kind) {
        case ControlKind::Entry: case ControlKind::Text: case ControlKind::Check: case ControlKind::DropList:
        case ControlKind::DropCombo: case ControlKind::Spin: case ControlKind::Progress: case ControlKind::Image:
            return true;
        default: return false;
    }
}

bool WindowView::is_standard_button(const Control& c) const {
    if (c.role != rt::ui::ButtonRole::None) return true;
    static const char* names[] = {"?OK", "?CANCEL", "?CLOSE", "?HELPBUTTON", "?HELP"};
    std::string n = upper(c.name);
    return std::any_of(std::begin(names), std::end(names), [&](const char* x) { return n == x; });
}

QPoint WindowView::from_dialog_units(QPoint dlu) const {
    QFontMetrics fm(content_ ? content_->font() : QApplication::font());
    return {dlu.x() * fm.averageCharWidth() / 4, dlu.y() * fm.height() / 8};
}

QPoint WindowView::to_dialog_units(QPoint px) const {
    QFontMetrics fm(content_ ? content_->font() : QApplication::font());
    int cx = std::max(1, fm.averageCharWidth());
    int cy = std::max(1, fm.height());
    return {px.x() * 4 / cx, px.y() * 8 / cy};
}

// ---- placing ----

// A thread's first window goes into the main window's area, unless a form started its thread.
bool WindowView::goes_in_area() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame_.data())) return sub->mdiArea() != nullptr;
    if (frame_ || snap_->depth != 0 || !host_mdi_area()) return false;
    const bool over_form = opening_window(thread()) && !window_stack().top(thread());
    return !over_form;
}

int WindowView::content_room_width() const {
    int room = 0, frame = 0;
    if (goes_in_area()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(frame_.data());
        QMdiArea* area = sub ? sub->mdiArea() : host_mdi_area();
        room = area->viewport()->width();
        frame = sub && sub->widget() ? sub->width() - sub->widget()->width() : 8;
    } else {
        room = screen_room(frame_ ? frame_.data() : opening_window(thread())).width();
        const QMargins m = window_frame(frame_ ? frame_.data() : host_window());
        frame = m.left() + m.right();
    }
    return room - frame;
}

void WindowView::fit_list_widths() {
    if (!content_) return;
    std::vector<Item*> lists;
    for (auto& it : items_)
        if (it.table && it.wanted_width > 0) lists.push_back(&it);
    if (lists.empty()) return;
    // The layouts between the list and the window cache the sizes their widgets last gave: each
    // is told of the list's new least width, so that the window's least size follows at once.
    auto set_least = [this](QTableView* table, int width) {
        table->setMinimumWidth(width);
        for (QWidget* w = table; w && w != content_; w = w->parentWidget()) w->updateGeometry();
    };
    for (Item* it : lists) set_least(it->table, it->wanted_width);
    refresh_hidden_layouts();
    const int room = content_room_width();
    int excess = room >= 200 ? content_->minimumSizeHint().width() - room : 0;
    if (excess <= 0) return;
    // Too wide for its room (a small screen, a main window not filling it): the lists give up
    // the excess, the widest first, each keeping enough to show a few columns.
    std::sort(lists.begin(), lists.end(), [](const Item* a, const Item* b) { return a->wanted_width > b->wanted_width; });
    for (Item* it : lists) {
        const int give = std::clamp(excess, 0, std::max(0, it->wanted_width - 200));
        set_least(it->table, it->wanted_width - give);
        excess -= give;
    }
    refresh_hidden_layouts();
}

void WindowView::place_window() {
    QMdiArea* area = host_mdi_area();
    // The window it opens over: its thread's newest, or the form that started its thread.
    QWidget* owner = opening_window(thread());
    const bool in_area = area && goes_in_area();
    // Sized for the room it opens in (the lists' least widths were set before it had a frame).
    fit_list_widths();
    refresh_hidden_layouts();
    QSize want = content_->sizeHint().expandedTo(QSize(360, 160));
    if (in_area) {
        place_in_area(area, want);
    } else {
        content_->setWindowTitle(qs(snap_->caption));
        // The title bar and the frame take some of the screen's height too.
        scroll_if_taller(want, screen_room(owner).height() - 60);
        place_above(owner, want);
    }
    geometry_timer_->start();
    for (size_t f = 1; f < items_.size(); ++f)
        if (items_[f].table) QTimer::singleShot(0, this, [this, f] { report_rows(int(f)); });
}

// The layouts of tab pages not shown yet keep the sizes they first computed (a hidden page
// hears nothing of its children's changes): they are worked out afresh, so the sheet sizes to
// its largest page and the window keeps its size when the person changes tabs.
void WindowView::refresh_hidden_layouts() {
    for (auto* l : content_->findChildren<QLayout*>()) l->invalidate();
    if (content_->layout()) content_->layout()->activate();
}

// A window taller than the room it opens in shows its body in a scroll area, so that every
// control can still be reached while its menu and its buttons stay in view. Returns the widget
// that carries the content in the window.
QWidget* WindowView::scroll_if_taller(QSize& want, int room_height) {
    if (scroll_ || room_height < 200 || want.height() <= room_height) return content_;
    scroll_body();
    want = QSize(std::max(want.width(), content_->minimumSizeHint().width()), room_height);
    return content_;
}

void WindowView::scroll_body() {
    auto* box = qobject_cast<QBoxLayout*>(content_->layout());
    if (scroll_ || !body_ || !box) return;
    const int at = box->indexOf(body_);
    box->removeWidget(body_);
    scroll_ = new FitScroll(body_);
    scroll_->setObjectName(qs("scroll:" + snap_->caption));
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->insertWidget(at, scroll_, 1);
    // The scroll bar takes some of the width: the lists give it up rather than the buttons.
    fit_list_widths();
    refresh_hidden_layouts();
}

int WindowView::content_room_height() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame_.data())) {
        if (QMdiArea* area = sub->mdiArea()) return area->viewport()->height() - (sub->height() - content_->height());
    }
    const QMargins m = window_frame(frame_ ? frame_.data() : host_window());
    return screen_room(frame_ ? frame_.data() : opening_window(thread())).height() - m.top() - m.bottom();
}

void WindowView::ensure_fits() {
    if (!frame_ || !content_ || closing_) return;
    // What came in (a list's navigation buttons) is made room for by the lists first.
    fit_list_widths();
    // Grown past its room (controls shown after it opened): the body scrolls from now on.
    if (const int room = content_room_height(); !scroll_ && room >= 200 && content_->minimumSizeHint().height() > room)
        scroll_body();
    QSize need = content_->minimumSizeHint(), have = content_->size();
    if (have.width() >= need.width() && have.height() >= need.height()) return;
    frame_->resize(frame_->size() + (need.expandedTo(have) - have));
    keep_in_view();
}

// Grown or rebuilt, a window stays wholly in view.
void WindowView::keep_in_view() {
    if (!frame_ || closing_) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame_.data())) fit_in_area(sub);
    else fit_on_screen(frame_);
}

namespace {

// A sub-window's icon, made once: the style's own is decoded at 16, 32 and 128 pixels each time
// it is asked for, where a title bar shows the small one (twice that on a dense screen). Under a
// desktop's icon theme, or a Qt without those pictures, the style's icon as it gives it.
// Never freed: a static icon would go after the application object, at the process's exit.
QIcon sub_window_icon() {
    static const QIcon* icon = [] {
        QIcon own;
        if (QIcon::themeName().isEmpty()) {
            for (int px : {16, 32}) {
                const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/viewlist-%1.png").arg(px);
                if (QFile::exists(file)) own.addFile(file, QSize(px, px));
            }
        }
        return new QIcon(own.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileDialogListView) : own);
    }();
    return *icon;
}

}  // namespace

// A thread's first window: a sub-window of the main window's area.
void WindowView::place_in_area(QMdiArea* area, QSize want) {
    auto* sub = new QMdiSubWindow;
    QSize room = area->viewport()->size();
    sub->setWidget(scroll_if_taller(want, room.height() - 32));
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowIcon(sub_window_icon());
    sub->setOption(QMdiSubWindow::RubberBandResize, false);
    area->addSubWindow(sub);
    QSize size = want + QSize(8, 32);
    if (room.width() > 200 && room.height() > 100) size = size.boundedTo(room);
    sub->resize(size);
    frame_ = sub;
    window_stack().push(thread(), sub, content_);
    sub->installEventFilter(this);
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
        if (closing_) return;
        if ((was & Qt::WindowActive) != (now & Qt::WindowActive))
            post(In(Kind::WindowFocus).row((now & Qt::WindowActive) ? 1 : 0));
        if ((was & Qt::WindowMinimized) != (now & Qt::WindowMinimized))
            post(In(Kind::Iconize).row((now & Qt::WindowMinimized) ? 1 : 0));
    });
    sub->show();
    // Below and right of the newest browse, back at the top before it leaves the area.
    sub->move(cascade_point(area, sub));
    fit_in_area(sub);
    // The title once it stands where it goes: every step above works its title bar out again,
    // eliding the title each time (it is drawn only after this).
    content_->setWindowTitle(qs(snap_->caption));
    sub->setWindowTitle(qs(snap_->caption));
    area->setActiveSubWindow(sub);
}

// A thread's later windows (forms, pickers) stay above the main window but block only their
// own thread's windows (the stack disables those).
void WindowView::place_above(QWidget* owner, QSize want) {
    QWidget* parent = owner ? owner->window() : host_window();
    // The window holds the content: the stack disables the content while a newer window of
    // the thread is open, and the windows this one owns (its children) stay usable.
    QWidget* top = new QWidget;
    top->setObjectName(qs("frame:" + snap_->caption));
    auto* box = new QVBoxLayout(top);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content_);
    top->setWindowTitle(qs(snap_->caption));
    top->setParent(parent, parent ? Qt::Dialog : Qt::Window);
    frame_ = top;
    top->resize(want);
    window_stack().push(thread(), top, content_);
    top->installEventFilter(this);
    place_over(top, owner);
    top->show();
    top->raise();
    top->activateWindow();
    // Framed by the window manager (or grown by its layout) only now: in view once more.
    QTimer::singleShot(0, this, [this] { keep_in_view(); });
}

}  // namespace qtui

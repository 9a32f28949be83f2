// A list control: the table of the page its procedure filled, the scroll bar or navigation
// buttons that ask the procedure for other pages, and the keys that move past the page.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include "platform/rt/ui/events.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qtui {

using namespace view;
using rt::ui::Control;

QWidget* WindowView::make_list(const Control& c) {
    const int feq = c.feq;
    Item& it = items_[feq];
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* view = new QTableView;
    auto* model = new ListModel(view);
    view->setModel(model);
    view->setItemDelegate(new ListDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the model pages: our own bar scrolls it
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    view->setShowGrid(false);
    view->setAlternatingRowColors(false);
    int rows = c.items > 0 ? std::min(c.items, 25) : 8;
    view->setMinimumHeight(view->verticalHeader()->defaultSectionSize() * rows + view->horizontalHeader()->sizeHint().height() + 4);
    view->setObjectName(qs(c.name + ":table"));
    h->addWidget(view, 1);

    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setPageStep(10);
    bar->setObjectName(qs(c.name + ":scroll"));
    connect(bar, &QScrollBar::actionTriggered, this, [this, feq, bar](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: scroll(feq, rt::Event::ScrollDown); break;
            case QAbstractSlider::SliderSingleStepSub: scroll(feq, rt::Event::ScrollUp); break;
            case QAbstractSlider::SliderPageStepAdd: scroll(feq, rt::Event::PageDown); break;
            case QAbstractSlider::SliderPageStepSub: scroll(feq, rt::Event::PageUp); break;
            case QAbstractSlider::SliderToMinimum: scroll(feq, rt::Event::ScrollTop); break;
            case QAbstractSlider::SliderToMaximum: scroll(feq, rt::Event::ScrollBottom); break;
            case QAbstractSlider::SliderMove: scroll(feq, rt::Event::ScrollDrag, bar->sliderPosition()); break;
            default: break;
        }
    });
    h->addWidget(bar);

    // Navigation buttons in place of the scroll bar: a column of tool buttons of one size.
    auto* vcr = new QWidget;
    vcr->setObjectName(qs(c.name + ":navigation"));
    auto* vl = new QVBoxLayout(vcr);
    vl->setContentsMargins(6, 0, 0, 0);
    vl->setSpacing(3);
    struct Nav {
        const char* text;
        int event;
        const char* tip;
    };
    const int side = std::max(view->fontMetrics().horizontalAdvance(">>|") + 12, view->fontMetrics().height() + 12);
    for (const Nav& nav : {Nav{"|<", rt::Event::ScrollTop, "First"}, Nav{"<<", rt::Event::PageUp, "Previous page"},
                           Nav{"<", rt::Event::ScrollUp, "Previous"}, Nav{">", rt::Event::ScrollDown, "Next"},
                           Nav{">>", rt::Event::PageDown, "Next page"}, Nav{">|", rt::Event::ScrollBottom, "Last"}}) {
        auto* b = new QToolButton;
        b->setText(nav.text);
        b->setToolTip(nav.tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);  // the list keeps the focus and its keys
        b->setFixedSize(side, side);
        int event = nav.event;
        connect(b, &QToolButton::clicked, this, [this, feq, event] { scroll(feq, event); });
        vl->addWidget(b);
    }
    vl->addStretch(1);
    vcr->hide();
    h->addWidget(vcr);

    // A width the person drags becomes that column's least width until the model sets another.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this, feq](int col, int, int size) {
        Item& li = items_[feq];
        if (applying_ || li.fitting || col < 0 || col + 1 >= int(li.least_px.size())) return;
        li.least_px[col] = li.wants_px[col] = size;
        li.held[col] = true;
    });

    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, feq](const QModelIndex& now) {
                if (!applying_ && now.isValid()) post(In(Kind::Select, feq).row(now.row() + 1));
            });
    connect(view, &QTableView::doubleClicked, this, [this, feq](const QModelIndex& index) {
        if (index.isValid()) post(In(Kind::Activate, feq).row(index.row() + 1));
    });
    it.model = model;
    it.table = view;
    it.bar = bar;
    it.vcr = vcr;
    it.outer = box;
    watch(view, feq);
    watch(view->viewport(), feq);
    watch(view->horizontalHeader()->viewport(), feq);
    it.widget = view;
    make_cell_editors(c, view);
    return box;
}

void WindowView::apply_list(const Control& c, Item& it) {
    const bool new_columns = it.model->set_content(c);
    QHeaderView* header = it.table->horizontalHeader();
    QFontMetrics fm = it.table->fontMetrics();
    if (new_columns) {
        bool grid = false;
        for (int col = 0; col < it.model->columnCount(); ++col) {
            const auto& lc = c.columns.columns[col];
            header->setSectionResizeMode(col, lc.resizable || lc.right_border ? QHeaderView::Interactive : QHeaderView::Fixed);
            grid = grid || lc.underline;
        }
        it.table->setShowGrid(grid);
        it.widths.clear();
    }
    // Widths follow the model when it sets them (a new format, the auto-fit); a width the
    // person dragged stays until then.
    const int n = it.model->columnCount();
    it.widths.resize(c.columns.columns.size(), -1);
    it.least_px.resize(n, 0);
    it.wants_px.resize(n, 0);
    it.held.resize(n, false);
    for (int col = 0; col < n; ++col)
        if (it.widths[col] != c.columns.columns[col].width) {
            it.widths[col] = c.columns.columns[col].width;
            // Never narrower than the column's picture shows ("00001234", "12/18/2026").
            const auto& lc = c.columns.columns[col];
            const int shown = lc.picture.empty() ? 0 : view::picture_px(lc.picture, fm, 20) + 12;
            it.least_px[col] = it.wants_px[col] = std::max(ListModel::width_px(lc.width, fm), shown);
            it.held[col] = false;
            header->resizeSection(col, it.least_px[col]);
        }
    if (new_columns) {
        // From the procedure's widths: the sections may be stretched over a wide window now.
        int total = 0;
        for (int col = 0; col < n; ++col) total += it.least_px[col];
        // The window grows to hold its list, as far as its room allows.
        it.wanted_width = total + it.table->verticalScrollBar()->sizeHint().width() + 4;
        fit_list_widths();
        if (frame_) QTimer::singleShot(0, this, [this] { ensure_fits(); });
    }
    fit_columns(it);
    int row = c.selected - 1;
    auto* sel = it.table->selectionModel();
    if (row >= 0 && row < it.model->rowCount()) {
        if (sel->currentIndex().row() != row || !sel->isRowSelected(row, {})) {
            it.table->setCurrentIndex(it.model->index(row, 0));
            it.table->selectRow(row);
        }
    } else if (sel->hasSelection()) {
        sel->clear();
    }
    const bool grew = (c.vcr && it.vcr->isHidden()) || (c.vscroll && !c.vcr && it.bar->isHidden());
    it.bar->setVisible(c.vscroll && !c.vcr);
    it.vcr->setVisible(c.vcr);
    if (grew) QTimer::singleShot(0, this, [this] { ensure_fits(); });
    if (c.thumb >= 0 && !it.bar->isSliderDown()) it.bar->setValue(c.thumb);
}

// Columns whose texts are cut take what they need from the room the list has spare, first
// column first; the last column stretches over the rest. No column is made narrower than its
// least width, and what a column once needed it keeps while the format stays, so paging does
// not make the columns jump.
void WindowView::fit_columns(Item& it) {
    if (!it.table || !it.model || it.fitting) return;
    QHeaderView* header = it.table->horizontalHeader();
    const int n = std::min(it.model->columnCount(), int(it.held.size()));
    if (n < 2) return;
    for (int col = 0; col + 1 < n; ++col)
        if (!it.held[col])
            it.wants_px[col] = std::max({it.wants_px[col], static_cast<QAbstractItemView*>(it.table)->sizeHintForColumn(col), header->sectionSizeHint(col)});
    int spare = it.table->viewport()->width();
    for (int col = 0; col < n; ++col) spare -= it.least_px[col];
    it.fitting = true;
    for (int col = 0; col + 1 < n; ++col) {
        int grow = std::clamp(it.wants_px[col] - it.least_px[col], 0, std::max(0, spare));
        spare -= grow;
        if (header->sectionSize(col) != it.least_px[col] + grow) header->resizeSection(col, it.least_px[col] + grow);
    }
    it.fitting = false;
}

// Keys that move past the page a list shows become scroll events for the procedure.
bool WindowView::list_key(int feq, QKeyEvent* ke) {
    QTableView* t = items_[feq].table;
    int row = t->currentIndex().row();
    int last = t->model()->rowCount() - 1;
    switch (ke->key()) {
        case Qt::Key_Up:
            if (row > 0) return false;
            scroll(feq, rt::Event::ScrollUp);
            return true;
        case Qt::Key_Down:
            if (row < last) return false;
            scroll(feq, rt::Event::ScrollDown);
            return true;
        case Qt::Key_PageUp: scroll(feq, rt::Event::PageUp); return true;
        case Qt::Key_PageDown: scroll(feq, rt::Event::PageDown); return true;
        case Qt::Key_Home: scroll(feq, rt::Event::ScrollTop); return true;
        case Qt::Key_End: scroll(feq, rt::Event::ScrollBottom); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row >= 0) post(In(Kind::Activate, feq).row(row + 1));
            return true;
        case Qt::Key_Insert: post(In(Kind::Key, feq).key(rt::Key::Insert)); return true;
        case Qt::Key_Delete: post(In(Kind::Key, feq).key(rt::Key::Delete)); return true;
        default: return false;
    }
}

// The rows the list has room for go to the procedure, which fills that many.
void WindowView::report_rows(int feq) {
    Item& it = items_[feq];
    if (!it.table || closing_) return;
    int h = it.table->verticalHeader()->defaultSectionSize();
    int rows = std::max(1, it.table->viewport()->height() / std::max(1, h));
    if (rows == it.visible_rows) return;
    it.visible_rows = rows;
    rt::ui::post_input(id(), In(Kind::Resize, feq).row(rows));
}

}  // namespace qtui

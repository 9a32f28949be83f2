// Edit in place: the child controls of a list are editors shown over one of its cells.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include <QHeaderView>
#include <QTableView>

namespace qtui {

using rt::ui::Control;
using rt::ui::ControlKind;

void WindowView::make_cell_editors(const Control& list, QTableView* view) {
    const auto editors = children(list.feq);
    for (const Control* e : editors) {
        QWidget* w = make(*e);
        w->setParent(view->viewport());
        // The cell gives its size, whatever its picture would ask for.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->hide();
    }
    if (editors.empty()) return;
    // The columns are sized after the rows come: the editors follow their cells.
    auto follow = [this, feq = list.feq] {
        for (const Control* e : children(feq)) apply_cell(*e, items_[e->feq]);
    };
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this, follow);
}

void WindowView::apply_cell(const Control& c, Item& it) {
    const Control* list = c.parent ? snap_->at(c.parent) : nullptr;
    if (!list || list->kind != ControlKind::List || !it.outer) return;
    QTableView* t = items_[list->feq].table;
    const QModelIndex cell = t && c.cell_row > 0 ? t->model()->index(c.cell_row - 1, c.cell_column - 1) : QModelIndex();
    if (c.hidden || !cell.isValid()) {
        it.outer->hide();
        return;
    }
    it.outer->setGeometry(t->visualRect(cell));
    it.outer->show();
    it.outer->raise();
}

}  // namespace qtui

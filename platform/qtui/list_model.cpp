/*
 * Presents one page of list rows to a Qt table view and supplies the colours for painting a
 * selected row. set_content stores the control's format and rows and tells the view either to
 * reset or just to repaint. From then on the view pulls what it needs through rowCount,
 * columnCount, data and headerData. The selected-row colours travel under two custom roles, which
 * ListDelegate reads while preparing a cell's style and writes into the highlight palette.
 */
#include "platform/qtui/list_model.h"

#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

namespace qtui {
namespace {

// 'D' aligns right just as 'R' does, and a letter not listed here falls back to left.
Qt::Alignment align_of(char a) {
    switch (a) {
        case 'R': case 'D': return Qt::AlignRight | Qt::AlignVCenter;
        case 'C': return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Rows of unequal length count as different, because std::equal with both end iterators compares
// lengths too.
bool same_rows(const std::vector<rt::ui::ListRowView>& a, const std::vector<rt::ui::ListRowView>& b) {
    auto same = [](const rt::ui::ListCell& x, const rt::ui::ListCell& y) {
        return x.text == y.text && x.fg == y.fg && x.bg == y.bg && x.sel_fg == y.sel_fg && x.sel_bg == y.sel_bg &&
               x.icon == y.icon && x.style == y.style;
    };
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r)
        if (!std::equal(a[r].begin(), a[r].end(), b[r].begin(), b[r].end(), same)) return false;
    return true;
}

}  // namespace

// The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255. The invalid colour for a
// negative value is how data() recognises "no colour set".
QColor to_qcolor(int32_t v) {
    if (v < 0) return {};
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

bool ListModel::set_content(const rt::ui::Control& list) {
    // A new format or a new row count changes the table's shape, so it takes a full reset, which
    // also clears the view's selection.
    if (list.format != format_text_ || list.rows.size() != rows_.size()) {
        // Compared before format_text_ is overwritten below, after which the two would be equal.
        bool columns = list.format != format_text_;
        beginResetModel();
        format_ = list.columns;
        format_text_ = list.format;
        rows_ = list.rows;
        endResetModel();
        return columns;
    }
    // An identical page emits nothing, so the view does not repaint for it.
    if (same_rows(list.rows, rows_)) return false;
    rows_ = list.rows;
    // With no rows or no columns there is no valid corner index to report.
    if (!rows_.empty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return false;
}

int ListModel::width_px(int dialog_units, const QFontMetrics& fm) {
    // With an average character 8 pixels wide, 40 units give 40 * 8 / 4 + 6 = 86 pixels; 16 is the
    // floor.
    return std::max(16, dialog_units * fm.averageCharWidth() / 4 + 6);
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(format_.columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const auto& row = rows_[index.row()];
    // A row may hold fewer cells than the format has columns; the missing ones come out blank.
    if (index.column() >= int(row.size())) return {};
    const auto& cell = row[index.column()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            if (role == Qt::ToolTipRole && cell.text.empty()) return {};
            return QString::fromStdString(cell.text);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(align_of(format_.columns[index.column()].align));
        case Qt::ForegroundRole: {
            QColor c = to_qcolor(cell.fg);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::BackgroundRole: {
            QColor c = to_qcolor(cell.bg);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case SelectedForegroundRole: {
            QColor c = to_qcolor(cell.sel_fg);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case SelectedBackgroundRole: {
            QColor c = to_qcolor(cell.sel_bg);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        default: return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(format_.columns.size())) return {};
    const auto& col = format_.columns[section];
    if (role == Qt::DisplayRole) return QString::fromStdString(col.header);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(align_of(col.header_align));
    return {};
}

void ListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base class fills in the option first, state and palette included; the colours below then
    // override it.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected)) return;
    QVariant fg = index.data(ListModel::SelectedForegroundRole);
    QVariant bg = index.data(ListModel::SelectedBackgroundRole);
    if (fg.isValid()) {
        option->palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
        option->palette.setColor(QPalette::Active, QPalette::HighlightedText, fg.value<QColor>());
        option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText, fg.value<QColor>());
    }
    if (bg.isValid()) {
        option->palette.setColor(QPalette::Highlight, bg.value<QColor>());
        option->palette.setColor(QPalette::Active, QPalette::Highlight, bg.value<QColor>());
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight, bg.value<QColor>());
    } else if (option->palette.currentColorGroup() == QPalette::Inactive) {
        // Keep the highlighted row visible when the window is not active.
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight,
                                 option->palette.color(QPalette::Active, QPalette::Highlight));
        option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                                 option->palette.color(QPalette::Active, QPalette::HighlightedText));
    }
}

}  // namespace qtui

#pragma once
// A list control's rows as a Qt table model: the columns of the list format, and the rows of the
// data queue page the window's procedure filled, formatted by the runtime (pictures, colours).
#include "platform/rt/ui/control.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

namespace qtui {

// 0x00BBGGRR (the application's colour values) to a QColor; invalid for -1.
QColor to_qcolor(int32_t value);

class ListModel : public QAbstractTableModel {
public:
    // Roles for the selected-row colours, which the delegate paints.
    static constexpr int SelectedForegroundRole = Qt::UserRole + 1;
    static constexpr int SelectedBackgroundRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    // Takes a list control's format and rows. Returns true when the columns changed (the view
    // then sets its column widths again); a page with the same columns keeps the view's state.
    bool set_content(const rt::ui::Control& list);
    const rt::ui::ListFormat& format() const { return format_; }
    // A width in dialog units (a quarter of the font's average character) in pixels.
    static int width_px(int dialog_units, const QFontMetrics& fm);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    rt::ui::ListFormat format_;
    std::string format_text_;
    std::vector<rt::ui::ListRowView> rows_;
};

// Paints a selected row in the row's own selected colours when it has them.
class ListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace qtui

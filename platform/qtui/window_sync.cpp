// Bringing the widgets up to date with the model's latest snapshot: texts, values, colours,
// what is shown and enabled, and the focus. The person's typing is left alone until handed over.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include "platform/qtui/placement.h"
#include "platform/qtui/window_stack.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace qtui {

using namespace view;
using rt::ui::Control;
using rt::ui::ControlKind;

// A different number of controls means a full rebuild, since items_ and the rows are laid out for
// one set of controls; with the same number the existing widgets are only refreshed. In both cases
// the order is window, controls, rows, corners, and the focus last.
void WindowView::apply(rt::ui::SnapshotPtr snapshot) {
    const bool rebuild = snapshot->controls.size() != snap_->controls.size();
    QRect geometry;
    bool was_mdi = false;
    if (rebuild) {
        // Controls were created or destroyed at run time: build the window anew in place.
        QWidget* old = frame_;
        // Taken off the stack while the old frame still exists, so remove can tell whether it was
        // the top window and had the focus.
        window_stack().remove(thread(), old);
        if (old) {
            rehome_child_windows(old);
            geometry = old->geometry();
            was_mdi = qobject_cast<QMdiSubWindow*>(old) != nullptr;
            // closing_ covers only the detaching and hiding of the old frame. deleteLater leaves
            // the deletion to the event loop, so old stays valid through this block.
            closing_ = true;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(old); sub && sub->mdiArea()) sub->mdiArea()->removeSubWindow(sub);
            old->hide();
            old->deleteLater();
            closing_ = false;
        }
        frame_ = nullptr;  // the new one is placed as a new window is
        // build() sizes items_ and names the widgets from snap_, so the new snapshot has to be in
        // place before it runs.
        snap_ = std::move(snapshot);
        build();
    } else {
        snap_ = std::move(snapshot);
    }
    // Qt setters such as setValue and setCurrentIndex emit the same change signals as the person's
    // own actions; applying_ marks the time when the changes come from the model.
    applying_ = true;
    apply_window();
    for (auto& c : snap_->controls) apply_control(c);
    apply_rows();
    place_corners();
    applying_ = false;
    if (rebuild) {
        place_window();
        // The old geometry is reused only if the new frame is of the same kind: a sub-window's
        // position is relative to its area, a top-level window's to the screen. Without an old
        // frame the rectangle is invalid and the placement stands.
        if (geometry.isValid() && was_mdi == (qobject_cast<QMdiSubWindow*>(frame_.data()) != nullptr))
            frame_->setGeometry(geometry);
        keep_in_view();
        // The new widgets have never had the focus, so the remembered number is reset; otherwise
        // apply_focus would return early when the model's focus is unchanged.
        applied_focus_ = -1;
    }
    applying_ = true;
    apply_focus();
    applying_ = false;
}

// During a rebuild this runs before place_window, while frame_ is null, so the title and the
// minimized state are skipped here; content_ exists already and takes its colours.
void WindowView::apply_window() {
    QString title = qs(snap_->caption);
    if (frame_ && frame_->windowTitle() != title) frame_->setWindowTitle(title);
    QPalette pal = content_->palette();
    bool custom = false;
    if (QColor bg = to_qcolor(snap_->background); bg.isValid()) {
        pal.setColor(QPalette::Window, bg);
        custom = true;
    }
    if (!snap_->wallpaper.empty() && QFileInfo::exists(qs(snap_->wallpaper))) {
        QPixmap pm(qs(snap_->wallpaper));
        if (!pm.isNull()) {
            // The wallpaper goes into the same palette role as the background colour and so
            // replaces it; a file that is missing or cannot be loaded leaves the colour showing.
            pal.setBrush(QPalette::Window, snap_->wallpaper_tiled ? QBrush(pm) : QBrush(pm.scaled(content_->size())));
            custom = true;
        }
    }
    if (custom) {
        content_->setAutoFillBackground(true);
        content_->setPalette(pal);
    }
    apply_cursor();
    if (frame_ && snap_->iconized != frame_->isMinimized()) {
        if (snap_->iconized) frame_->showMinimized();
        else frame_->showNormal();
    }
    if (snap_->activations != applied_activations_) {
        // The procedure brings its window forward (a second open of a single window); a form
        // of its thread that covers it comes forward instead.
        bool first = applied_activations_ == ~uint64_t(0);
        // The all-ones value means that no count has been applied yet, so the first one is only
        // recorded. If the first snapshot says 3, nothing is raised; a later 4 brings the window
        // forward.
        applied_activations_ = snap_->activations;
        if (!first && frame_) {
            int t = window_stack().thread_of(frame_);
            if (t >= 0) window_stack().activate_top(t);
        }
    }
}

void WindowView::apply_control(const Control& c) {
    Item& it = items_[c.feq];
    // A control shown as an action has its state set there and goes no further, so none of the
    // widget steps below apply to it.
    if (it.action) {
        // A separator keeps its text untouched, and so does an action whose new text is empty
        // while it has no icon to show instead.
        if (c.kind != ControlKind::Line && (!c.text.empty() || !it.action->icon().isNull())) it.action->setText(qs(c.text));
        it.action->setVisible(!c.hidden);
        it.action->setEnabled(!c.disabled);
        it.action->setToolTip(qs(c.tip));
        return;
    }
    QWidget* w = it.widget;
    if (!w) return;
    if (c.kind == ControlKind::Tab) return apply_tab(c, it);
    if (!it.in_row && it.outer) it.outer->setVisible(!c.hidden);  // rows show and hide as a whole
    (it.outer ? it.outer.data() : w)->setEnabled(!c.disabled);  // a list with its scroll bar
    if (c.kind != ControlKind::List) w->setToolTip(qs(c.tip));
    apply_look(c, w);
    apply_value(c, it, w);
    apply_drag_drop(c, it);
    apply_cell(c, it);
}

void WindowView::apply_tab(const Control& c, Item& it) {
    if (!it.sheet) return;
    // A page's title, tip, visibility and enabled state belong to the tab widget, so they are set
    // there by index rather than on the page.
    it.sheet->setTabText(it.tab_index, qs(c.text));
    it.sheet->setTabToolTip(it.tab_index, qs(c.tip));
    it.sheet->setTabVisible(it.tab_index, !c.hidden);
    it.sheet->setTabEnabled(it.tab_index, !c.disabled);
    QColor color = to_qcolor(c.font_color);
    // Without a colour of its own the tab gets the sheet's normal text colour, which also undoes a
    // colour set by an earlier snapshot.
    it.sheet->tabBar()->setTabTextColor(it.tab_index, color.isValid() ? color : it.sheet->palette().color(QPalette::WindowText));
}

// Colours and font of the control's own.
void WindowView::apply_look(const Control& c, QWidget* w) {
    QColor fg = to_qcolor(c.font_color), bg = to_qcolor(c.background);
    if (fg.isValid() || bg.isValid()) {
        // Built from the application's palette for this widget, not from the widget's current one,
        // so a colour that the model has dropped does not linger when only the other is still set.
        QPalette p = QApplication::palette(w);
        if (fg.isValid())
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, fg);
        if (bg.isValid()) {
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, bg);
            w->setAutoFillBackground(true);
        }
        if (w->palette() != p) w->setPalette(p);
    } else if (w->testAttribute(Qt::WA_SetPalette) && c.kind != ControlKind::Panel) {
        // WA_SetPalette tells that the widget was given a palette of its own; an empty one makes
        // it inherit again. Panels are left with the palette they have.
        w->setPalette(QPalette());
    }
    if (!c.font_face.empty() || c.font_size > 0 || c.font_style > 0) {
        QFont f = QApplication::font(w);
        if (!c.font_face.empty()) f.setFamily(qs(c.font_face));
        if (c.font_size > 0) f.setPointSize(c.font_size);
        if (c.font_style > 0) {
            // The low 12 bits hold the weight, bit 0x1000 the italic flag. A style of 4796
            // (0x12BC) gives weight 700 and italic; a weight outside 100 to 900 is clamped.
            f.setWeight(QFont::Weight(std::clamp(c.font_style & 0xFFF, 100, 900)));
            f.setItalic(c.font_style & 0x1000);
        }
        if (w->font() != f) w->setFont(f);
    }
}

// The control's text and value in its widget.
void WindowView::apply_value(const Control& c, Item& it, QWidget* w) {
    const QString text = qs(c.text);
    const std::string& shown = c.value;
    switch (c.kind) {
        case ControlKind::Prompt: {
            auto* l = static_cast<QLabel*>(w);
            if (l->text() != text) l->setText(text);  // '&' marks the mnemonic (the buddy takes the focus)
            break;
        }
        case ControlKind::String: {
            auto* l = static_cast<QLabel*>(w);
            // A text starting with '@' is never shown itself: with "@n8" and an empty value the
            // label is empty. Any other text stands in when there is no value.
            QString s = !shown.empty() || (!c.text.empty() && c.text[0] == '@') ? qs(shown) : text;
            if (l->text() != s) l->setText(s);
            break;
        }
        case ControlKind::Entry: {
            auto* e = static_cast<QLineEdit*>(w);
            e->setReadOnly(c.readonly);
            // Typing stops at the field's width rather than being cut when stored.
            const int most = rt::ui::text_limit(c);
            // 32767 is the line edit's own default length and serves when the field has no limit.
            // It is set before the text, because a line edit cuts text longer than its limit.
            if (e->maxLength() != (most > 0 ? most : 32767)) e->setMaxLength(most > 0 ? most : 32767);
            // The letter after the first character decides: "@n10.2" aligns right, "@s20" left.
            bool number = c.picture.size() > 1 && (c.picture[1] == 'n' || c.picture[1] == 'N');
            e->setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            // Leave the person's typing alone until it is handed over.
            bool typing = e->hasFocus() && e->isModified();
            // setText moves the cursor and drops the undo history, so it runs only when the text
            // really differs.
            if (!typing && e->text() != qs(shown)) {
                e->setText(qs(shown));
                // A recalled field that still has the focus is selected whole, so typing replaces
                // it. The mark is used up by the first new text, with or without the focus.
                if (recalled_ == c.feq && e->hasFocus()) e->selectAll();
                if (recalled_ == c.feq) recalled_ = 0;
            }
            if (!typing) e->setModified(false);
            // Recorded even while the person is typing, so this is the model's value and may
            // differ from what the widget shows.
            it.shown_value = shown;
            break;
        }
        case ControlKind::Text: {
            auto* t = static_cast<QPlainTextEdit*>(w);
            t->setReadOnly(c.readonly);
            // A plain text edit has no length limit of its own, so the limit is attached as a
            // property.
            t->setProperty("max_length", rt::ui::text_limit(c));
            bool typing = t->hasFocus() && t->document()->isModified();
            if (!typing && t->toPlainText() != qs(shown)) t->setPlainText(qs(shown));
            if (!typing) t->document()->setModified(false);
            it.shown_value = shown;
            break;
        }
        case ControlKind::Check: {
            auto* b = static_cast<QCheckBox*>(w);
            b->setText(text);
            // Any value except an empty one and "0" counts as checked.
            bool on = !shown.empty() && shown != "0";
            if (b->isChecked() != on) b->setChecked(on);
            break;
        }
        case ControlKind::Option: apply_option(c, it); break;
        case ControlKind::Radio: static_cast<QRadioButton*>(w)->setText(text); break;
        case ControlKind::List: apply_list(c, it); break;
        case ControlKind::DropList:
        case ControlKind::DropCombo: apply_drop(c, it); break;
        case ControlKind::Spin: {
            auto* s = static_cast<QDoubleSpinBox*>(w);
            double low = c.range_low, high = c.range_high;
            // A range that is empty or reversed, such as 0 to 0, counts as no range. The range is
            // set before the value because the box clamps each value to it.
            if (high <= low) low = -1e9, high = 1e9;
            s->setRange(low, high);
            s->setSingleStep(c.step > 0 ? c.step : 1);
            s->setReadOnly(c.readonly);
            // A focused box whose text is not the standard form of its value is being typed in, so
            // it is left alone. A model value that does not read as a number changes nothing
            // either.
            if (!(s->hasFocus() && s->text() != s->textFromValue(s->value()))) {
                bool ok = false;
                double v = qs(shown).toDouble(&ok);
                if (ok && s->value() != v) s->setValue(v);
            }
            it.shown_value = shown;
            break;
        }
        case ControlKind::Button: {
            auto* b = static_cast<QPushButton*>(w);
            if (b->text() != text) b->setText(text);
            b->setDefault(c.is_default);
            // The file name is kept on the button so that the icon is loaded only when the name
            // changes, not on each snapshot.
            if (!c.icon.empty() && b->property("icon_file").toString() != qs(c.icon)) {
                b->setProperty("icon_file", qs(c.icon));
                b->setIcon(icon_for(c.icon, b->style()));
            }
            break;
        }
        case ControlKind::Sheet: {
            auto* tabs = static_cast<QTabWidget*>(w);
            // Pages count from 1 in the model and from 0 in the widget: 3 selects index 2. A
            // number of 0 or beyond the last page leaves the current page.
            if (c.selected >= 1 && c.selected <= tabs->count() && tabs->currentIndex() != c.selected - 1)
                tabs->setCurrentIndex(c.selected - 1);
            break;
        }
        case ControlKind::Group: static_cast<QGroupBox*>(w)->setTitle(text); break;
        case ControlKind::Image: {
            auto* l = static_cast<PictureLabel*>(w);
            if (l->property("file").toString() != text) {
                // Remembered before the read, so a file that fails is not tried again on each
                // snapshot; only a different name causes another read.
                l->setProperty("file", text);
                // The file is only read as a picture. One that cannot be shown says why on the control.
                QImageReader reader(text);
                QImage image = text.isEmpty() ? QImage() : reader.read();
                if (!image.isNull()) {
                    l->set_picture(QPixmap::fromImage(image));
                } else if (text.isEmpty()) {
                    l->clear_picture();
                    l->clear();
                } else {
                    l->clear_picture();
                    l->setWordWrap(true);
                    QFileInfo info(text);
                    // A missing file is tested for first, since the reader's error alone would not
                    // single it out.
                    l->setText(!info.exists() ? QStringLiteral("Picture not found:\n%1").arg(info.fileName())
                               : reader.error() == QImageReader::UnsupportedFormatError
                                   ? QStringLiteral("%1 pictures cannot be shown here:\n%2")
                                         .arg(info.suffix().toUpper(), info.fileName())
                                   : QStringLiteral("This picture cannot be read:\n%1").arg(info.fileName()));
                }
            }
            break;
        }
        case ControlKind::Progress: {
            auto* p = static_cast<QProgressBar*>(w);
            double low = c.range_low, high = c.range_high;
            if (high <= low) low = 0, high = 100;
            p->setRange(int(low), int(high));
            // Fractions are cut off, and a value that does not read as a number counts as 0.
            p->setValue(int(qs(shown).toDouble()));
            break;
        }
        default: break;
    }
}

// The radio that matches the value (or the chosen index) is checked, the others not.
void WindowView::apply_option(const Control& c, Item& it) {
    auto* g = static_cast<QGroupBox*>(it.widget.data());
    g->setTitle(qs(c.text));
    int index = 0;
    for (auto* r : children(c.feq)) {
        if (r->kind != ControlKind::Radio) continue;
        auto* b = static_cast<QRadioButton*>(items_[r->feq].widget.data());
        std::string value = r->choice.empty() ? r->text : r->choice;
        // A chosen index wins over the value: with 2 selected, the second radio is on whatever the
        // value says. Otherwise the radio's choice, or its text when it has none, must equal the
        // value, and an empty value matches none.
        bool on = c.selected > 0 ? c.selected == index + 1 : (!c.value.empty() && value == c.value);
        if (b && b->isChecked() != on) {
            if (on) b->setChecked(true);
            else if (it.radios) {
                // An exclusive group refuses to uncheck its checked button, so exclusivity is
                // lifted for that one call; without this, an option could not go back to having
                // nothing chosen.
                it.radios->setExclusive(false);
                b->setChecked(false);
                it.radios->setExclusive(true);
            }
        }
        // Only radios are counted, so other children in the group do not shift the numbering.
        ++index;
    }
}

// One model of our own per combo, filled again on each change.
static void fill_drop_table(const Control& c, QComboBox* combo) {
    const int columns = int(c.columns.columns.size());
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    // The object name tells the model made here from the one a combo starts with, so later fills
    // reuse it.
    if (!model || model->objectName() != "columns") {
        model = new QStandardItemModel(combo);
        model->setObjectName("columns");
        combo->setModel(model);  // the combo drops its own first model
    }
    // clear also removes the headers and the dimensions, which is why both counts and the header
    // texts are set again.
    model->clear();
    model->setRowCount(int(c.rows.size()));
    model->setColumnCount(columns);
    for (int col = 0; col < columns; ++col)
        model->setHorizontalHeaderItem(col, new QStandardItem(qs(c.columns.columns[size_t(col)].header)));
    // choices is indexed by row number here, which holds because apply_drop calls this only when
    // both lists have the same length. A row with fewer cells than columns leaves the rest blank.
    for (size_t r = 0; r < c.rows.size(); ++r)
        for (int col = 0; col < columns && col < int(c.rows[r].size()); ++col)
            model->setItem(int(r), col,
                           new QStandardItem(col == 0 ? qs(c.choices[r]) : qs(c.rows[r][size_t(col)].text).trimmed()));
    auto* view = qobject_cast<QTableView*>(combo->view());
    if (!view) {
        view = new QTableView;
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        view->horizontalHeader()->setStretchLastSection(true);
        combo->setView(view);
    }
    // Column 0 holds the choice itself, so that is what the combo displays and what itemText
    // returns to apply_drop for its comparison.
    combo->setModelColumn(0);
    view->resizeColumnsToContents();
    // The list may be wider than the combo: it gets room for all columns plus the scroll bar.
    view->setMinimumWidth(view->horizontalHeader()->length() + view->verticalScrollBar()->sizeHint().width());
}

void WindowView::apply_drop(const Control& c, Item& it) {
    auto* combo = static_cast<QComboBox*>(it.widget.data());
    QStringList texts;
    if (!c.choices.empty()) {
        for (auto& s : c.choices) texts << qs(s);
    } else {
        // Without ready choices each row becomes one text, its trimmed cells joined by two blanks:
        // "12" and "North" give "12  North".
        for (auto& r : c.rows) {
            QStringList cells;
            for (auto& cell : r) cells << qs(cell.text).trimmed();
            texts << cells.join("  ");
        }
    }
    QStringList now;
    for (int i = 0; i < combo->count(); ++i) now << combo->itemText(i);
    // A format of several columns drops down as a table of them; the first is the value.
    const int columns = int(c.columns.columns.size());
    const bool table = columns > 1 && !c.choices.empty() && c.rows.size() == c.choices.size();
    // Filling the combo again resets its current item, so it is done only when the texts differ or
    // a table has another number of columns. The selection below must therefore come after it.
    if (now != texts || (table && combo->model()->columnCount() != columns)) {
        if (table) fill_drop_table(c, combo);
        else {
            combo->clear();
            combo->addItems(texts);
        }
    }
    if (combo->isEditable()) {
        QLineEdit* e = combo->lineEdit();
        bool typing = e->hasFocus() && e->isModified();
        if (!typing && e->text() != qs(c.value)) e->setText(qs(c.value));
        if (!typing) e->setModified(false);
        it.shown_value = c.value;
    } else {
        int index = c.selected - 1;
        // With nothing selected the value is looked up among the texts. One that is not found
        // gives -1, which leaves the combo with no current item.
        if (index < 0 && !c.value.empty()) index = texts.indexOf(qs(c.value));
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
    }
}

// A form row shows while any of its members does.
void WindowView::apply_rows() {
    for (auto& r : rows_) {
        bool any = false;
        for (int f : r.members) any = any || !snap_->at(f)->hidden;
        // This switches the label and the cell as a whole, so each member's own hidden flag is
        // applied afterwards: in "Cost:" [____] "%" a hidden "%" goes while the rest stays.
        r.form->setRowVisible(r.cell, any);
        if (!any) continue;
        for (int f : r.members)
            if (QWidget* w = items_[f].outer) w->setVisible(!snap_->at(f)->hidden);
    }
}

void WindowView::apply_focus() {
    // The focus moves only when the model names another control, so a snapshot that repeats the
    // old one does not pull the person back from where they have gone.
    if (snap_->focus == applied_focus_) return;
    applied_focus_ = snap_->focus;
    QWidget* w = widget(snap_->focus);
    if (!w) return;
    // The number is already recorded as applied, but a page takes no focus, so the keyboard stays
    // where it is.
    if (const Control* c = snap_->at(snap_->focus); c && c->kind == ControlKind::Tab) return;
    w->setFocus(Qt::OtherFocusReason);
}

}  // namespace qtui

// Where each control goes: form rows, group rows, the list with its buttons beside it, and the
// window's button bar.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include "platform/rt/ui/events.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace qtui {

using namespace view;
using rt::ui::Control;
using rt::ui::ControlKind;

// Lays out the children of one control (or of the window) into a box.
class WindowView::Layout {
public:
    // The window's own controls go into `box` (its body, which scrolls when the window is taller
    // than its room), its menu bar and button bar into `outer`, around the body, so that they
    // stay in view.
    Layout(WindowView& v, int parent, QBoxLayout* box, bool root, QBoxLayout* outer = nullptr)
        : v_(v), box_(box), outer_(outer ? outer : box), root_(root), kids_(v.children(parent)), n_(int(kids_.size())) {}

    void run() {
        if (root_) sort_window_buttons();
        for (int i = 0; i < n_; ++i) place(i);
        finish();
    }

private:
    void place(int& i) {
        const Control* c = kids_[i];
        if (c->kind == ControlKind::Group || c->kind == ControlKind::Option) return add_group(c);
        if (c->kind == ControlKind::Image && c->corner) {
            // Over the layout, kept in the window's corner as it changes size.
            v_.make(*c)->setParent(v_.content_);
            v_.corners_.push_back(c->feq);
            return;
        }
        group_row_ = nullptr;
        if (c->kind == ControlKind::Image && c->fills) {
            form_ = nullptr;
            expanding_ = true;
            box_->addWidget(v_.make(*c), 1);
            return;
        }
        switch (c->kind) {
            case ControlKind::MenuBar: outer_->setMenuBar(v_.make(*c)); break;
            case ControlKind::Prompt:
            case ControlKind::String: add_label(c, i); break;
            case ControlKind::Button: add_button(c, i); break;
            case ControlKind::List: add_list(c); break;
            case ControlKind::Sheet: add_sheet(c); break;
            case ControlKind::Toolbar:
            case ControlKind::Box:
            case ControlKind::Panel:
            case ControlKind::Line:
            case ControlKind::Region:
                form_ = nullptr;
                box_->addWidget(v_.make(*c));
                break;
            case ControlKind::Tab:
            case ControlKind::Radio:
            case ControlKind::Menu:
            case ControlKind::Item:
                break;  // built by their sheet, option or menu
            default:
                if (v_.is_field(*c)) add_row(nullptr, c, i);
                break;
        }
    }

    // The window's own buttons: OK/Cancel/Close/Help to the right of the bottom bar, the others
    // beside the list when there is one, else to the left of the bar.
    void sort_window_buttons() {
        bool has_list = std::any_of(kids_.begin(), kids_.end(), [](auto* c) { return c->kind == ControlKind::List; });
        for (int i = 0; i < n_; ++i) {
            if (kids_[i]->kind != ControlKind::Button || paired(i)) continue;
            if (v_.is_standard_button(*kids_[i])) bar_right_.push_back(kids_[i]);
            else if (has_list) side_.push_back(kids_[i]);
            else bar_left_.push_back(kids_[i]);
        }
    }

    // A text that is the prompt of the field after it ("Cost:" [____]), not a trailing text of
    // the row before ("%"): it stands beside its own field.
    bool labels_next(int i) const {
        if (i + 1 >= n_ || !v_.is_field(*kids_[i + 1])) return false;
        const std::string& name = kids_[i]->name;
        const std::string& text = kids_[i]->text;
        auto ends = [](const std::string& s, const char* tail) {
            const size_t n = std::char_traits<char>::length(tail);
            return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
        };
        return ends(name, ":PROMPT") || ends(text, ":");
    }

    // A button that labels the field after it ("&Sales Rep" [____]).
    bool paired(int i) const {
        return i + 1 < n_ && kids_[i]->kind == ControlKind::Button && v_.is_field(*kids_[i + 1]) &&
               kids_[i + 1]->kind != ControlKind::Check && kids_[i + 1]->kind != ControlKind::Image;
    }

    bool in_bars(const Control* c) const {
        for (auto* v : {&side_, &bar_left_, &bar_right_})
            if (std::find(v->begin(), v->end(), c) != v->end()) return true;
        return false;
    }

    QFormLayout* ensure_form() {
        if (!form_) {
            form_ = new QFormLayout;
            form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
            form_->setHorizontalSpacing(8);
            form_->setVerticalSpacing(5);
            box_->addLayout(form_);
        }
        return form_;
    }

    // A form row: label (or none) and a cell holding the field and any strings after it.
    void add_row(const Control* label, const Control* field, int& i) {
        FormRow row;
        row.form = ensure_form();
        QWidget* lw = nullptr;
        if (label) {
            lw = v_.make(*label);
            row.members.push_back(label->feq);
        }
        row.cell = new QWidget;
        auto* cell = new QHBoxLayout(row.cell);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(4);
        QWidget* fw = v_.make(*field);
        // Texts and wide entries take the row's width; the rest keep their own.
        bool grows = field->kind == ControlKind::Text ||
                     (fw->maximumWidth() >= QWIDGETSIZE_MAX && (fw->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag));
        cell->addWidget(fw, grows ? 1 : 0);
        row.members.push_back(field->feq);
        v_.items_[field->feq].label = lw;
        while (i + 1 < n_ && kids_[i + 1]->kind == ControlKind::String && !labels_next(i + 1)) {
            ++i;
            cell->addWidget(v_.make(*kids_[i]));
            row.members.push_back(kids_[i]->feq);
        }
        if (!grows) cell->addStretch(1);
        if (lw) {
            if (auto* l = qobject_cast<QLabel*>(lw)) l->setBuddy(fw);
            row.form->addRow(lw, row.cell);
        } else {
            row.form->addRow(QString(), row.cell);
        }
        if (field->kind == ControlKind::Text) expanding_ = true;
        for (int f : row.members) v_.items_[f].in_row = true;
        v_.rows_.push_back(row);
    }

    // Consecutive groups share a row two by two.
    void add_group(const Control* c) {
        form_ = nullptr;
        if (!group_row_ || groups_in_row_ == 2) {
            group_row_ = new QHBoxLayout;
            group_row_->setSpacing(10);
            box_->addLayout(group_row_);
            groups_in_row_ = 0;
        }
        group_row_->addWidget(v_.make(*c), 1, Qt::AlignTop);
        ++groups_in_row_;
    }

    // A prompt labels the field (or the shown value) after it.
    void add_label(const Control* c, int& i) {
        if (i + 1 < n_ && (v_.is_field(*kids_[i + 1]) ||
                           (c->kind == ControlKind::Prompt && kids_[i + 1]->kind == ControlKind::String))) {
            ++i;
            add_row(c, kids_[i], i);
        } else {
            ensure_form()->addRow(v_.make(*c));
        }
    }

    // Buttons in the body: a label of the field after it, else a line of buttons.
    void add_button(const Control* c, int& i) {
        if (paired(i)) {
            ++i;
            add_row(c, kids_[i], i);
        } else if (!in_bars(c)) {
            form_ = nullptr;
            auto* line = new QHBoxLayout;
            line->addWidget(v_.make(*c));
            while (i + 1 < n_ && kids_[i + 1]->kind == ControlKind::Button && !paired(i + 1) && !in_bars(kids_[i + 1]))
                line->addWidget(v_.make(*kids_[++i]));
            line->addStretch(1);
            box_->addLayout(line);
        }
    }

    void add_list(const Control* c) {
        form_ = nullptr;
        expanding_ = true;
        if (root_ && !side_.empty() && !side_placed_) {
            auto* h = new QHBoxLayout;
            h->addWidget(v_.make(*c), 1);
            auto* col = new QVBoxLayout;
            for (auto* b : side_) col->addWidget(v_.make(*b));
            col->addStretch(1);
            h->addLayout(col);
            box_->addLayout(h, 1);
            side_placed_ = true;
        } else {
            box_->addWidget(v_.make(*c), 1);
        }
    }

    // A sheet grows with the window when a list or text lies somewhere inside it.
    void add_sheet(const Control* c) {
        form_ = nullptr;
        QWidget* w = v_.make(*c);
        bool grows = false;
        const auto& snap = *v_.snap_;
        for (auto& k : snap.controls)
            if ((k.kind == ControlKind::List || k.kind == ControlKind::Text) && k.parent != 0) {
                for (int p = k.parent; p; p = snap.at(p) ? snap.at(p)->parent : 0)
                    if (p == c->feq) grows = true;
            }
        box_->addWidget(w, grows ? 1 : 0);
        expanding_ = expanding_ || grows;
    }

    void finish() {
        if (root_ && (!bar_left_.empty() || !bar_right_.empty() || (!side_.empty() && !side_placed_))) {
            auto* bar = new QHBoxLayout;
            bar->setSpacing(6);
            if (!side_placed_)
                for (auto* b : side_) bar->addWidget(v_.make(*b));
            for (auto* b : bar_left_) bar->addWidget(v_.make(*b));
            bar->addStretch(1);
            for (auto* b : bar_right_) bar->addWidget(v_.make(*b));
            outer_->addLayout(bar);
        } else if (!root_ && !expanding_) {
            box_->addStretch(1);
        }
    }

    WindowView& v_;
    QBoxLayout* box_;
    QBoxLayout* outer_;
    bool root_;
    std::vector<const Control*> kids_;
    int n_;
    QFormLayout* form_ = nullptr;
    QHBoxLayout* group_row_ = nullptr;
    int groups_in_row_ = 0;
    bool expanding_ = false;
    std::vector<const Control*> side_, bar_left_, bar_right_;
    bool side_placed_ = false;
};

void WindowView::build() {
    items_.assign(snap_->controls.size() + 1, Item{});
    rows_.clear();
    feq_of_.clear();
    corners_.clear();
    scroll_ = nullptr;  // a former one goes with its frame
    content_ = new QWidget;
    content_->setObjectName(qs("window:" + snap_->caption));
    auto* box = new QVBoxLayout(content_);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(8);
    body_ = new QWidget;
    body_->setObjectName(qs("body:" + snap_->caption));
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    box->addWidget(body_, 1);
    Layout(*this, 0, body, true, box).run();
    feq_of_[content_] = 0;
    content_->installEventFilter(this);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), content_);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        post(In(Kind::Key, snap_->focus).key(rt::Key::Esc));
    });
}

void WindowView::lay_out(int parent, QBoxLayout* box, bool root) { Layout(*this, parent, box, root).run(); }

void WindowView::place_corners() {
    if (!content_) return;
    for (int f : corners_) {
        const Control* c = snap_->at(f);
        QWidget* w = items_[size_t(f)].widget;
        if (!c || !w) continue;
        const int width = c->width > 0 ? c->width : 20, height = c->height > 0 ? c->height : 20;
        w->setGeometry(content_->width() - width, content_->height() - height, width, height);
        w->raise();
    }
}

}  // namespace qtui

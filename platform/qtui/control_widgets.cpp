// The widget of each kind of control, wired to send the person's input to the model.
#include "platform/qtui/view_support.h"
#include "platform/qtui/window_view.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qtui {

using namespace view;
using rt::ui::Control;
using rt::ui::ControlKind;

PictureLabel::PictureLabel(Fit fit) : fit_(fit) {
    setAlignment(Qt::AlignCenter);
    if (fit_ == Fit::Fill) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureLabel::set_picture(const QPixmap& picture) {
    // The full-size picture is kept so that each rescale starts from it; scaling the scaled copy
    // again would lose detail every time.
    original_ = picture;
    rescale();
}

void PictureLabel::clear_picture() {
    original_ = QPixmap();
    setPixmap(QPixmap());
}

// A filling picture asks for a thumbnail's room and may shrink: the window, not the picture,
// decides its size.
QSize PictureLabel::sizeHint() const { return fit_ == Fit::Fill ? QSize(240, 180) : QLabel::sizeHint(); }
QSize PictureLabel::minimumSizeHint() const { return fit_ == Fit::Fill ? QSize(60, 45) : QLabel::minimumSizeHint(); }

void PictureLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Only a filling picture depends on the label's size; the other fits give the same result at
    // any size.
    if (fit_ == Fit::Fill) rescale();
}

// Drawn size by fit: AsDrawn is never scaled, Fill takes the label's inner area, and Thumbnail
// takes 240 by 180. The proportions are kept, so an 800 by 400 thumbnail becomes 240 by 120, and a
// smaller picture is enlarged.
void PictureLabel::rescale() {
    if (original_.isNull()) return;
    if (fit_ == Fit::AsDrawn) return setPixmap(original_);
    const QSize room = fit_ == Fit::Fill ? contentsRect().size() : QSize(240, 180);
    // A label not yet laid out may have no room; for Fill, the next resizeEvent tries again.
    if (room.isEmpty()) return;
    setPixmap(original_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Makes the widget of one control and enters it in items_. Containers come back here for their
// children through lay_out or make_toolbar, so one call can build a whole subtree.
QWidget* WindowView::make(const Control& c) {
    QWidget* w = nullptr;
    switch (c.kind) {
        case ControlKind::Prompt:
        case ControlKind::String: {
            auto* l = new QLabel;
            l->setTextFormat(Qt::PlainText);
            if (c.kind == ControlKind::String) {
                l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                // Selectable, but never where the window's focus (and the person's typing) goes.
                l->setFocusPolicy(Qt::NoFocus);
            }
            w = l;
            break;
        }
        case ControlKind::Entry: w = make_entry(c); break;
        case ControlKind::Text: w = make_text(); break;
        case ControlKind::Check: w = make_check(c); break;
        case ControlKind::Option: w = make_option(c); break;
        case ControlKind::List: w = make_list(c); break;
        case ControlKind::DropList:
        case ControlKind::DropCombo: w = make_drop(c); break;
        case ControlKind::Spin: w = make_spin(c); break;
        case ControlKind::Button: w = make_button(c); break;
        case ControlKind::Sheet: w = make_sheet(c); break;
        case ControlKind::Group:
        case ControlKind::Box:
        case ControlKind::Panel: w = make_frame(c); break;
        case ControlKind::Image:
            w = new PictureLabel(c.corner ? PictureLabel::Fit::AsDrawn
                                 : c.fills ? PictureLabel::Fit::Fill
                                           : PictureLabel::Fit::Thumbnail);
            break;
        case ControlKind::Progress: {
            auto* p = new QProgressBar;
            p->setTextVisible(true);
            w = p;
            break;
        }
        case ControlKind::Line: {
            auto* f = new QFrame;
            f->setFrameShape(QFrame::HLine);
            f->setFrameShadow(QFrame::Sunken);
            w = f;
            break;
        }
        case ControlKind::MenuBar: {
            auto* bar = new QMenuBar;
            // With no menu to go into, the top entries are added to the bar itself.
            for (auto* m : children(c.feq)) make_menu(*m, nullptr, bar);
            w = bar;
            break;
        }
        case ControlKind::Toolbar: w = make_toolbar(c); break;
        default:  // Region: an area that takes clicks
            w = new QWidget;
            w->setMinimumSize(60, 30);
            break;
    }
    // Looked up after the switch because the makers add entries of their own to items_. A widget
    // or outer already set there is kept.
    Item& it = items_[c.feq];
    if (!it.widget) it.widget = w;
    if (!it.outer) it.outer = w;
    it.widget->setObjectName(qs(c.name));
    watch(w, c.feq);
    return w;
}

QWidget* WindowView::make_entry(const Control& c) {
    const int feq = c.feq;
    auto* e = new QLineEdit;
    // The width comes from the character limit, else from the picture, else from 20 characters.
    int chars = c.max_chars > 0 ? c.max_chars : picture_width(c.picture);
    if (chars <= 0) chars = 20;
    // The picture's whole text fits: digits and capitals are wider than the average character.
    const int sample = c.picture.size() > 1 ? view::picture_px(c.picture, e->fontMetrics(), 40) : 0;
    // The wider of the two estimates counts, plus 16 for the frame. With 10 characters of 7 pixels
    // and a sample of 90, the result is 90 + 16 = 106.
    int px = std::max(std::min(chars, 40) * e->fontMetrics().averageCharWidth(), sample) + 16;
    e->setMinimumWidth(std::max(px, 48));
    // An entry of more than 40 characters gets no maximum, so the layout may stretch it.
    if (chars <= 40) e->setMaximumWidth(std::max(px, 48));
    if (c.password) e->setEchoMode(QLineEdit::Password);
    if (c.upper)
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // textEdited comes from the person's editing and not from setText, so the correction
            // below does not call this handler again. setText moves the cursor to the end, hence
            // the saved position.
            if (t != t.toUpper()) {
                int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            }
        });
    connect(e, &QLineEdit::editingFinished, this, [this, feq] { commit_edit(feq); });
    // The model keeps the selection 1-based, end inclusive (no selection: the cursor's
    // place as start, end one before it).
    connect(e, &QLineEdit::selectionChanged, this, [this, e, feq] {
        // Changes made while the model's state is being applied must not go back to it as input.
        if (applying_ || closing_) return;
        // With "ell" selected in "hello", start is 1 and length 3, so 2 and 4 are sent. With no
        // selection and the cursor at 3, it sends 4 and 3.
        int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        int length = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
        rt::ui::post_input(id(), In(Kind::Selection, feq).at(start + 1, start + length));
    });
    // Return presses the first default button that is both enabled and shown; without one, nothing
    // is pressed.
    connect(e, &QLineEdit::returnPressed, this, [this] {
        for (auto& k : snap_->controls)
            if (k.kind == ControlKind::Button && k.is_default && snap_->enabled(k.feq) && snap_->shown(k.feq)) {
                post(In(Kind::Press, k.feq));
                return;
            }
    });
    return e;
}

QWidget* WindowView::make_text() {
    auto* t = new QPlainTextEdit;
    t->setTabChangesFocus(true);
    // Typing (or pasting) stops at the field's width: what goes past it is taken back at once.
    connect(t, &QPlainTextEdit::textChanged, t, [t] {
        // Read at each change, so the limit may be altered while the widget lives. A property that
        // was never set reads as 0, which means no limit.
        const int most = t->property("max_length").toInt();
        if (most <= 0) return;
        const QString text = t->toPlainText();
        // Counted in code points, not UTF-16 units, so the cut cannot split a surrogate pair.
        // Cursor positions are in UTF-16 units, which is why the cursor is limited by kept.size()
        // and not by most.
        if (text.toUcs4().size() <= most) return;
        QTextCursor cursor = t->textCursor();
        const int at = cursor.position();
        QString kept;
        int n = 0;
        for (char32_t ch : text.toUcs4()) {
            if (n++ == most) break;
            kept += QString::fromUcs4(&ch, 1);
        }
        // This emits textChanged again; the nested call finds the text within the limit and
        // returns. The cursor has to be put back because setPlainText resets it.
        t->setPlainText(kept);
        cursor = t->textCursor();
        cursor.setPosition(std::min(at, int(kept.size())));
        t->setTextCursor(cursor);
    });
    t->setMinimumHeight(t->fontMetrics().height() * 4 + 10);
    return t;
}

QWidget* WindowView::make_check(const Control& c) {
    const int feq = c.feq;
    auto* b = new QCheckBox;
    // clicked is not emitted by setChecked, so setting the box from code sends nothing.
    connect(b, &QCheckBox::clicked, this, [this, feq](bool on) {
        if (!applying_) post(In(Kind::SetValue, feq).text(on ? "1" : "0"));
    });
    return b;
}

QWidget* WindowView::make_spin(const Control& c) {
    const int feq = c.feq;
    auto* s = new QDoubleSpinBox;
    s->setDecimals(picture_decimals(c.picture));
    // At least 6 characters and at most 20 count for the width; the 40 pixels added leave room for
    // the arrows.
    int chars = std::max(picture_width(c.picture), 6);
    s->setMaximumWidth(std::min(chars, 20) * s->fontMetrics().averageCharWidth() + 40);
    // Without this, valueChanged would fire at each typed digit and commit half-typed numbers.
    s->setKeyboardTracking(false);
    connect(s, &QDoubleSpinBox::editingFinished, this, [this, feq] { commit_edit(feq); });
    // The arrows and the wheel change the value without ending the edit, so those steps are
    // committed from here.
    connect(s, &QDoubleSpinBox::valueChanged, this, [this, feq] {
        if (!applying_) commit_edit(feq);
    });
    return s;
}

QWidget* WindowView::make_button(const Control& c) {
    const int feq = c.feq;
    auto* b = new QPushButton;
    // Keeps Qt from treating the button as a dialog's default; Return in an entry finds its button
    // through is_default in make_entry.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, feq] { post(In(Kind::Press, feq)); });
    switch (c.role) {
        case rt::ui::ButtonRole::Ok: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogOkButton)); break;
        case rt::ui::ButtonRole::Cancel: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogCancelButton)); break;
        case rt::ui::ButtonRole::Close: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogCloseButton)); break;
        case rt::ui::ButtonRole::Help: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogHelpButton)); break;
        default: break;
    }
    return b;
}

QWidget* WindowView::make_sheet(const Control& c) {
    const int feq = c.feq;
    auto* tabs = new QTabWidget;
    tabs->setUsesScrollButtons(true);
    for (auto* t : children(feq)) {
        if (t->kind != ControlKind::Tab) continue;
        auto* page = new QWidget;
        auto* pl = new QVBoxLayout(page);
        pl->setContentsMargins(8, 8, 8, 8);
        // Builds the page's controls first; they add to items_, so the tab's own entry is fetched
        // only afterwards.
        lay_out(t->feq, pl, false);
        Item& ti = items_[t->feq];
        ti.widget = page;
        ti.outer = page;
        ti.sheet = tabs;
        // A page taller than the room scrolls under its tabs, which stay in view.
        ti.tab_index = tabs->addTab(new FitScroll(page), qs(t->text));
        watch(page, t->feq);
    }
    // Connected after the pages are added, because the first addTab already emits currentChanged.
    // The index is -1 when no tab is left; the model counts from 1, so the second tab is sent as
    // 2.
    connect(tabs, &QTabWidget::currentChanged, this, [this, feq](int index) {
        if (!applying_ && index >= 0) post(In(Kind::ChooseTab, feq).row(index + 1));
    });
    // The tab bar is a widget of its own, so it is watched under the sheet's number as well as the
    // tab widget that make watches.
    watch(tabs->tabBar(), feq);
    return tabs;
}

// Groups, boxes and panels: a frame around their own children.
QWidget* WindowView::make_frame(const Control& c) {
    QWidget* frame;
    if (c.kind == ControlKind::Group) {
        frame = new QGroupBox;
    } else {
        auto* f = new QFrame;
        f->setFrameShape(c.kind == ControlKind::Box ? QFrame::StyledPanel : QFrame::NoFrame);
        // Only a panel paints its own background; a box shows just its border.
        f->setAutoFillBackground(c.kind == ControlKind::Panel);
        frame = f;
    }
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(8, 6, 8, 6);
    lay_out(c.feq, l, false);
    if (children(c.feq).empty()) frame->setMinimumHeight(40);  // an empty area still shows
    return frame;
}

QWidget* WindowView::make_option(const Control& c) {
    auto* g = new QGroupBox;
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(8, 6, 8, 6);
    auto* group = new QButtonGroup(g);
    // Set here, before make adds the group box to the same entry as widget and outer.
    items_[c.feq].radios = group;
    int index = 0;
    for (auto* r : children(c.feq)) {
        if (r->kind != ControlKind::Radio) continue;
        auto* b = new QRadioButton;
        b->setObjectName(qs(r->name));
        // The button ids count the radios alone, from 0; children of other kinds are skipped and
        // leave no gap.
        group->addButton(b, index++);
        l->addWidget(b);
        items_[r->feq].widget = b;
        items_[r->feq].outer = b;
        watch(b, r->feq);
        // The value sent is the radio's choice, or its text when it has none. The handler keeps a
        // copy, so it does not depend on the control it came from.
        std::string value = r->choice.empty() ? r->text : r->choice;
        int feq = c.feq;
        connect(b, &QRadioButton::clicked, this, [this, feq, value] {
            if (!applying_) post(In(Kind::SetValue, feq).text(value));
        });
    }
    l->addStretch(1);
    return g;
}

QWidget* WindowView::make_drop(const Control& c) {
    const int feq = c.feq;
    auto* combo = new QComboBox;
    combo->setEditable(c.kind == ControlKind::DropCombo);
    // Text typed into an editable combo stays a value and is not added to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from the person's choice, not from setCurrentIndex. The third entry has
    // index 2 and is sent as row 3.
    connect(combo, &QComboBox::activated, this, [this, feq, combo](int index) {
        if (applying_ || index < 0) return;
        // The choice is the value now: leaving the typing field after it sends nothing more.
        items_[feq].shown_value = combo->itemText(index).toStdString();
        post(In(Kind::Select, feq).row(index + 1));
    });
    if (combo->isEditable()) {
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, feq] { commit_edit(feq); });
        // The inner line edit is a separate object, so it is mapped to the combo's control here.
        feq_of_[combo->lineEdit()] = feq;
    }
    return combo;
}

// Walks the menu tree: into is the menu being filled, or null at the top, where entries go on the
// bar. Kinds other than Menu, Line and Item are ignored.
void WindowView::make_menu(const Control& c, QMenu* into, QMenuBar* bar) {
    if (c.kind == ControlKind::Menu) {
        QMenu* m = into ? into->addMenu(qs(c.text)) : bar->addMenu(qs(c.text));
        m->setObjectName(qs(c.name));
        // A menu is stored by its action, like items and separators, so all three are reached
        // through the same field.
        items_[c.feq].action = m->menuAction();
        for (auto* k : children(c.feq)) make_menu(*k, m, bar);
    } else if (c.kind == ControlKind::Line) {
        // A line directly on the bar adds nothing and gets no action.
        if (into) items_[c.feq].action = into->addSeparator();
    } else if (c.kind == ControlKind::Item) {
        int feq = c.feq;
        QAction* a = into ? into->addAction(qs(c.text)) : bar->addAction(qs(c.text));
        a->setObjectName(qs(c.name));
        connect(a, &QAction::triggered, this, [this, feq] { post(In(Kind::Press, feq)); });
        items_[c.feq].action = a;
    }
}

QWidget* WindowView::make_toolbar(const Control& c) {
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (auto* k : children(c.feq)) {
        if (k->kind == ControlKind::Button) {
            int feq = k->feq;
            // An icon alone is enough, and the text then stays empty. With neither, the tip is
            // used, then the name: a button with only the tip "Save" shows "Save".
            QIcon icon = icon_for(k->icon, bar->style());
            // A button with neither text nor a picture still needs something to click.
            std::string text = !k->text.empty() || !icon.isNull() ? k->text : (k->tip.empty() ? k->name : k->tip);
            QAction* a = bar->addAction(icon, qs(text));
            a->setObjectName(qs(k->name));
            connect(a, &QAction::triggered, this, [this, feq] { post(In(Kind::Press, feq)); });
            // A toolbar button is only an action, so its entry gets no widget from here.
            items_[feq].action = a;
        } else if (k->kind == ControlKind::Line) {
            items_[k->feq].action = bar->addSeparator();
        } else {
            // Any other kind becomes a real widget, which make enters in items_ itself.
            bar->addWidget(make(*k));
        }
    }
    return bar;
}

}  // namespace qtui

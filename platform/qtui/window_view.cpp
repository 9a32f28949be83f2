#include "platform/qtui/window_view.h"

#include "platform/qtui/host.h"
#include "platform/qtui/window_stack.h"
#include "platform/rt/ui/events.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>

namespace qtui {
namespace {

using rt::ui::Control;
using rt::ui::ControlKind;
using rt::ui::Input;
using Kind = rt::ui::Input::Kind;

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Characters a picture shows: "@s20" 20, "@n-15.2" 15, "@d02" 10, "@p##/##pb" 5.
int picture_width(const std::string& picture) {
    if (picture.size() < 2) return 0;
    char k = char(std::tolower(static_cast<unsigned char>(picture[1])));
    if (k == 'p' || k == 'k') {
        int n = 0;
        for (size_t i = 2; i < picture.size(); ++i)
            if (picture[i] != 'p' && picture[i] != 'P' && picture[i] != 'b' && picture[i] != 'B') ++n;
        return n;
    }
    if (k == 'd' || k == 't') return 10;
    int n = 0;
    bool digits = false;
    for (size_t i = 2; i < picture.size(); ++i) {
        char c = picture[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            n = n * 10 + (c - '0');
            digits = true;
        } else if (digits) {
            break;
        }
    }
    return n;
}

int picture_decimals(const std::string& picture) {
    auto dot = picture.find_first_of(".`");
    if (dot == std::string::npos) return 0;
    int n = 0;
    for (size_t i = dot + 1; i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])); ++i)
        n = n * 10 + (picture[i] - '0');
    return n;
}

// A control's icon: the file when it is there, else a standard icon that fits the file's name
// ("XPINSERT2.ICO", "XPHELP2.ICO"), else none.
QIcon icon_for(const std::string& file, const QStyle* style) {
    if (file.empty()) return {};
    QString f = QString::fromStdString(file);
    if (QFileInfo::exists(f)) return QIcon(f);
    static const std::pair<const char*, QStyle::StandardPixmap> names[] = {
        {"HELP", QStyle::SP_DialogHelpButton},      {"INSERT", QStyle::SP_FileDialogNewFolder},
        {"ADD", QStyle::SP_FileDialogNewFolder},    {"DELETE", QStyle::SP_TrashIcon},
        {"EDIT", QStyle::SP_FileDialogDetailedView}, {"QUERY", QStyle::SP_FileDialogContentsView},
        {"ACCEPT", QStyle::SP_DialogOkButton},      {"OK", QStyle::SP_DialogOkButton},
        {"CANCEL", QStyle::SP_DialogCancelButton},  {"CLOSE", QStyle::SP_DialogCloseButton},
        {"PRINT", QStyle::SP_FileIcon},             {"SAVE", QStyle::SP_DialogSaveButton},
        {"OPEN", QStyle::SP_DialogOpenButton},      {"WEB", QStyle::SP_DriveNetIcon},
        {"EMAIL", QStyle::SP_MessageBoxInformation}, {"FIND", QStyle::SP_FileDialogContentsView},
    };
    std::string up = upper(file);
    for (auto& [key, pixmap] : names)
        if (up.find(key) != std::string::npos) return style->standardIcon(pixmap);
    return {};
}

// Builds an input: In(Kind::Select, feq).row(3).
struct In {
    Input in;
    In(Kind kind, int control = 0) {
        in.kind = kind;
        in.control = control;
    }
    In& row(int r) { return in.row = r, *this; }
    In& event(int e) { return in.event = e, *this; }
    In& key(int k) { return in.key = k, *this; }
    In& text(std::string t) { return in.text = std::move(t), *this; }
    In& at(int x, int y) { return in.x = x, in.y = y, *this; }
    In& rect(int x, int y, int w, int h) { return in.x = x, in.y = y, in.width = w, in.height = h, *this; }
    operator Input() const { return in; }
};

}  // namespace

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

// ---- building ----

void WindowView::build() {
    items_.assign(snap_->controls.size() + 1, Item{});
    rows_.clear();
    feq_of_.clear();
    content_ = new QWidget;
    content_->setObjectName(qs("window:" + snap_->caption));
    auto* box = new QVBoxLayout(content_);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(8);
    lay_out(0, box, true);
    feq_of_[content_] = 0;
    content_->installEventFilter(this);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), content_);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        post(In(Kind::Key, snap_->focus).key(rt::Key::Esc));
    });
}

void WindowView::watch(QWidget* w, int feq) {
    feq_of_[w] = feq;
    w->installEventFilter(this);
}

void WindowView::lay_out(int parent, QBoxLayout* box, bool root) {
    auto kids = children(parent);
    const int n = int(kids.size());
    QFormLayout* form = nullptr;
    QHBoxLayout* group_row = nullptr;
    int groups_in_row = 0;
    bool expanding = false;

    // The window's own buttons: OK/Cancel/Close/Help to the right of the bottom bar, the others
    // beside the list when there is one, else to the left of the bar.
    std::vector<const Control*> side, bar_left, bar_right;
    bool side_placed = false;
    auto paired = [&](int i) {  // a button that labels the field after it ("&Sales Rep" [____])
        return i + 1 < n && kids[i]->kind == ControlKind::Button && is_field(*kids[i + 1]) &&
               kids[i + 1]->kind != ControlKind::Check && kids[i + 1]->kind != ControlKind::Image;
    };
    if (root) {
        bool has_list = std::any_of(kids.begin(), kids.end(), [](auto* c) { return c->kind == ControlKind::List; });
        for (int i = 0; i < n; ++i) {
            if (kids[i]->kind != ControlKind::Button || paired(i)) continue;
            if (is_standard_button(*kids[i])) bar_right.push_back(kids[i]);
            else if (has_list) side.push_back(kids[i]);
            else bar_left.push_back(kids[i]);
        }
    }
    auto in_bars = [&](const Control* c) {
        for (auto* v : {&side, &bar_left, &bar_right})
            if (std::find(v->begin(), v->end(), c) != v->end()) return true;
        return false;
    };
    auto ensure_form = [&] {
        if (!form) {
            form = new QFormLayout;
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
            form->setHorizontalSpacing(8);
            form->setVerticalSpacing(5);
            box->addLayout(form);
        }
        return form;
    };
    // A form row: label (or none) and a cell holding the field and any strings after it.
    auto add_row = [&](const Control* label, const Control* field, int& i) {
        FormRow row;
        row.form = ensure_form();
        QWidget* lw = nullptr;
        if (label) {
            lw = make(*label);
            row.members.push_back(label->feq);
        }
        row.cell = new QWidget;
        auto* cell = new QHBoxLayout(row.cell);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(4);
        QWidget* fw = make(*field);
        // Texts and wide entries take the row's width; the rest keep their own.
        bool grows = field->kind == ControlKind::Text ||
                     (fw->maximumWidth() >= QWIDGETSIZE_MAX && (fw->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag));
        cell->addWidget(fw, grows ? 1 : 0);
        row.members.push_back(field->feq);
        items_[field->feq].label = lw;
        while (i + 1 < n && kids[i + 1]->kind == ControlKind::String) {
            ++i;
            cell->addWidget(make(*kids[i]));
            row.members.push_back(kids[i]->feq);
        }
        if (!grows) cell->addStretch(1);
        if (lw) {
            if (auto* l = qobject_cast<QLabel*>(lw)) l->setBuddy(fw);
            row.form->addRow(lw, row.cell);
        } else {
            row.form->addRow(QString(), row.cell);
        }
        if (field->kind == ControlKind::Text) expanding = true;
        for (int f : row.members) items_[f].in_row = true;
        rows_.push_back(row);
    };

    for (int i = 0; i < n; ++i) {
        const Control* c = kids[i];
        if (c->kind == ControlKind::Group || c->kind == ControlKind::Option) {
            form = nullptr;
            if (!group_row || groups_in_row == 2) {
                group_row = new QHBoxLayout;
                group_row->setSpacing(10);
                box->addLayout(group_row);
                groups_in_row = 0;
            }
            group_row->addWidget(make(*c), 1, Qt::AlignTop);
            ++groups_in_row;
            continue;
        }
        group_row = nullptr;
        switch (c->kind) {
            case ControlKind::MenuBar:
                box->setMenuBar(make(*c));
                break;
            case ControlKind::Prompt:
            case ControlKind::String:
                // A prompt labels the field (or the shown value) after it.
                if (i + 1 < n && (is_field(*kids[i + 1]) ||
                                  (c->kind == ControlKind::Prompt && kids[i + 1]->kind == ControlKind::String))) {
                    ++i;
                    add_row(c, kids[i], i);
                } else {
                    ensure_form()->addRow(make(*c));
                }
                break;
            case ControlKind::Button:
                if (paired(i)) {
                    ++i;
                    add_row(c, kids[i], i);
                } else if (!in_bars(c)) {
                    form = nullptr;
                    auto* line = new QHBoxLayout;
                    line->addWidget(make(*c));
                    while (i + 1 < n && kids[i + 1]->kind == ControlKind::Button && !paired(i + 1) && !in_bars(kids[i + 1]))
                        line->addWidget(make(*kids[++i]));
                    line->addStretch(1);
                    box->addLayout(line);
                }
                break;
            case ControlKind::List:
                form = nullptr;
                expanding = true;
                if (root && !side.empty() && !side_placed) {
                    auto* h = new QHBoxLayout;
                    h->addWidget(make(*c), 1);
                    auto* col = new QVBoxLayout;
                    for (auto* b : side) col->addWidget(make(*b));
                    col->addStretch(1);
                    h->addLayout(col);
                    box->addLayout(h, 1);
                    side_placed = true;
                } else {
                    box->addWidget(make(*c), 1);
                }
                break;
            case ControlKind::Sheet: {
                form = nullptr;
                QWidget* w = make(*c);
                bool grows = false;
                for (auto& k : snap_->controls)
                    if ((k.kind == ControlKind::List || k.kind == ControlKind::Text) && k.parent != 0) {
                        for (int p = k.parent; p; p = snap_->at(p) ? snap_->at(p)->parent : 0)
                            if (p == c->feq) grows = true;
                    }
                box->addWidget(w, grows ? 1 : 0);
                expanding = expanding || grows;
                break;
            }
            case ControlKind::Toolbar:
            case ControlKind::Box:
            case ControlKind::Panel:
            case ControlKind::Line:
            case ControlKind::Region:
                form = nullptr;
                box->addWidget(make(*c));
                break;
            case ControlKind::Tab:
            case ControlKind::Radio:
            case ControlKind::Menu:
            case ControlKind::Item:
                break;  // built by their sheet, option or menu
            default:
                if (is_field(*c)) add_row(nullptr, c, i);
                break;
        }
    }
    if (root && (!bar_left.empty() || !bar_right.empty() || (!side.empty() && !side_placed))) {
        auto* bar = new QHBoxLayout;
        bar->setSpacing(6);
        if (!side_placed)
            for (auto* b : side) bar->addWidget(make(*b));
        for (auto* b : bar_left) bar->addWidget(make(*b));
        bar->addStretch(1);
        for (auto* b : bar_right) bar->addWidget(make(*b));
        box->addLayout(bar);
    } else if (!root && !expanding) {
        box->addStretch(1);
    }
}

QWidget* WindowView::make(const Control& c) {
    QWidget* w = nullptr;
    const int feq = c.feq;
    switch (c.kind) {
        case ControlKind::Prompt:
        case ControlKind::String: {
            auto* l = new QLabel;
            l->setTextFormat(Qt::PlainText);
            if (c.kind == ControlKind::String) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            w = l;
            break;
        }
        case ControlKind::Entry: {
            auto* e = new QLineEdit;
            int chars = c.max_chars > 0 ? c.max_chars : picture_width(c.picture);
            if (chars <= 0) chars = 20;
            int px = std::min(chars, 40) * e->fontMetrics().averageCharWidth() + 14;
            e->setMinimumWidth(std::max(px, 48));
            if (chars <= 40) e->setMaximumWidth(std::max(px, 48));
            if (c.password) e->setEchoMode(QLineEdit::Password);
            if (c.upper)
                connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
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
                if (applying_ || closing_) return;
                int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
                int length = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
                rt::ui::post_input(id(), In(Kind::Selection, feq).at(start + 1, start + length));
            });
            connect(e, &QLineEdit::returnPressed, this, [this] {
                for (auto& k : snap_->controls)
                    if (k.kind == ControlKind::Button && k.is_default && snap_->enabled(k.feq) && snap_->shown(k.feq)) {
                        post(In(Kind::Press, k.feq));
                        return;
                    }
            });
            w = e;
            break;
        }
        case ControlKind::Text: {
            auto* t = new QPlainTextEdit;
            t->setTabChangesFocus(true);
            t->setMinimumHeight(t->fontMetrics().height() * 4 + 10);
            w = t;
            break;
        }
        case ControlKind::Check: {
            auto* b = new QCheckBox;
            connect(b, &QCheckBox::clicked, this, [this, feq](bool on) {
                if (!applying_) post(In(Kind::SetValue, feq).text(on ? "1" : "0"));
            });
            w = b;
            break;
        }
        case ControlKind::Option: w = make_option(c); break;
        case ControlKind::List: w = make_list(c); break;
        case ControlKind::DropList:
        case ControlKind::DropCombo: w = make_drop(c); break;
        case ControlKind::Spin: {
            auto* s = new QDoubleSpinBox;
            s->setDecimals(picture_decimals(c.picture));
            int chars = std::max(picture_width(c.picture), 6);
            s->setMaximumWidth(std::min(chars, 20) * s->fontMetrics().averageCharWidth() + 40);
            s->setKeyboardTracking(false);
            connect(s, &QDoubleSpinBox::editingFinished, this, [this, feq] { commit_edit(feq); });
            connect(s, &QDoubleSpinBox::valueChanged, this, [this, feq] {
                if (!applying_) commit_edit(feq);
            });
            w = s;
            break;
        }
        case ControlKind::Button: {
            auto* b = new QPushButton;
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, feq] { post(In(Kind::Press, feq)); });
            switch (c.role) {
                case rt::ui::ButtonRole::Ok: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogOkButton)); break;
                case rt::ui::ButtonRole::Cancel: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogCancelButton)); break;
                case rt::ui::ButtonRole::Close: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogCloseButton)); break;
                case rt::ui::ButtonRole::Help: b->setIcon(b->style()->standardIcon(QStyle::SP_DialogHelpButton)); break;
                default: break;
            }
            w = b;
            break;
        }
        case ControlKind::Sheet: {
            auto* tabs = new QTabWidget;
            tabs->setUsesScrollButtons(true);
            for (auto* t : children(feq)) {
                if (t->kind != ControlKind::Tab) continue;
                auto* page = new QWidget;
                auto* pl = new QVBoxLayout(page);
                pl->setContentsMargins(8, 8, 8, 8);
                lay_out(t->feq, pl, false);
                Item& ti = items_[t->feq];
                ti.widget = page;
                ti.outer = page;
                ti.sheet = tabs;
                ti.tab_index = tabs->addTab(page, qs(t->text));
                watch(page, t->feq);
            }
            connect(tabs, &QTabWidget::currentChanged, this, [this, feq](int index) {
                if (!applying_ && index >= 0) post(In(Kind::ChooseTab, feq).row(index + 1));
            });
            watch(tabs->tabBar(), feq);
            w = tabs;
            break;
        }
        case ControlKind::Group:
        case ControlKind::Box:
        case ControlKind::Panel: {
            QWidget* frame;
            if (c.kind == ControlKind::Group) {
                frame = new QGroupBox;
            } else {
                auto* f = new QFrame;
                f->setFrameShape(c.kind == ControlKind::Box ? QFrame::StyledPanel : QFrame::NoFrame);
                f->setAutoFillBackground(c.kind == ControlKind::Panel);
                frame = f;
            }
            auto* l = new QVBoxLayout(frame);
            l->setContentsMargins(8, 6, 8, 6);
            lay_out(feq, l, false);
            if (children(feq).empty()) frame->setMinimumHeight(40);  // an empty area still shows
            w = frame;
            break;
        }
        case ControlKind::Image: {
            auto* l = new QLabel;
            l->setAlignment(Qt::AlignCenter);
            w = l;
            break;
        }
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
            for (auto* m : children(feq)) make_menu(*m, nullptr, bar);
            w = bar;
            break;
        }
        case ControlKind::Toolbar: w = make_toolbar(c); break;
        default:  // Region: an area that takes clicks
            w = new QWidget;
            w->setMinimumSize(60, 30);
            break;
    }
    Item& it = items_[feq];
    if (!it.widget) it.widget = w;
    if (!it.outer) it.outer = w;
    it.widget->setObjectName(qs(c.name));
    watch(w, feq);
    return w;
}

QWidget* WindowView::make_option(const Control& c) {
    auto* g = new QGroupBox;
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(8, 6, 8, 6);
    auto* group = new QButtonGroup(g);
    items_[c.feq].radios = group;
    int index = 0;
    for (auto* r : children(c.feq)) {
        if (r->kind != ControlKind::Radio) continue;
        auto* b = new QRadioButton;
        b->setObjectName(qs(r->name));
        group->addButton(b, index++);
        l->addWidget(b);
        items_[r->feq].widget = b;
        items_[r->feq].outer = b;
        watch(b, r->feq);
        std::string value = r->choice.empty() ? r->text : r->choice;
        int feq = c.feq;
        connect(b, &QRadioButton::clicked, this, [this, feq, value] {
            if (!applying_) post(In(Kind::SetValue, feq).text(value));
        });
    }
    l->addStretch(1);
    return g;
}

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

    // VCR buttons in place of the scroll bar.
    auto* vcr = new QWidget;
    auto* vl = new QVBoxLayout(vcr);
    vl->setContentsMargins(2, 0, 0, 0);
    vl->setSpacing(2);
    struct Nav {
        const char* text;
        int event;
        const char* tip;
    };
    for (const Nav& nav : {Nav{"|<", rt::Event::ScrollTop, "First"}, Nav{"<<", rt::Event::PageUp, "Previous page"},
                           Nav{"<", rt::Event::ScrollUp, "Previous"}, Nav{">", rt::Event::ScrollDown, "Next"},
                           Nav{">>", rt::Event::PageDown, "Next page"}, Nav{">|", rt::Event::ScrollBottom, "Last"}}) {
        auto* b = new QToolButton;
        b->setText(nav.text);
        b->setToolTip(nav.tip);
        b->setAutoRaise(true);
        int event = nav.event;
        connect(b, &QToolButton::clicked, this, [this, feq, event] { scroll(feq, event); });
        vl->addWidget(b);
    }
    vl->addStretch(1);
    vcr->hide();
    h->addWidget(vcr);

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
    return box;
}

QWidget* WindowView::make_drop(const Control& c) {
    const int feq = c.feq;
    auto* combo = new QComboBox;
    combo->setEditable(c.kind == ControlKind::DropCombo);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(combo, &QComboBox::activated, this, [this, feq, combo](int index) {
        if (applying_ || index < 0) return;
        // The choice is the value now: leaving the typing field after it sends nothing more.
        items_[feq].shown_value = combo->itemText(index).toStdString();
        post(In(Kind::Select, feq).row(index + 1));
    });
    if (combo->isEditable()) {
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, feq] { commit_edit(feq); });
        feq_of_[combo->lineEdit()] = feq;
    }
    return combo;
}

void WindowView::make_menu(const Control& c, QMenu* into, QMenuBar* bar) {
    if (c.kind == ControlKind::Menu) {
        QMenu* m = into ? into->addMenu(qs(c.text)) : bar->addMenu(qs(c.text));
        m->setObjectName(qs(c.name));
        items_[c.feq].action = m->menuAction();
        for (auto* k : children(c.feq)) make_menu(*k, m, bar);
    } else if (c.kind == ControlKind::Line) {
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
            QIcon icon = icon_for(k->icon, bar->style());
            // A button with neither text nor a picture still needs something to click.
            std::string text = !k->text.empty() || !icon.isNull() ? k->text : (k->tip.empty() ? k->name : k->tip);
            QAction* a = bar->addAction(icon, qs(text));
            a->setObjectName(qs(k->name));
            connect(a, &QAction::triggered, this, [this, feq] { post(In(Kind::Press, feq)); });
            items_[feq].action = a;
        } else if (k->kind == ControlKind::Line) {
            items_[k->feq].action = bar->addSeparator();
        } else {
            bar->addWidget(make(*k));
        }
    }
    return bar;
}

void WindowView::place_window() {
    QMdiArea* area = host_mdi_area();
    QWidget* owner = window_stack().top(thread());
    QSize want = content_->sizeHint().expandedTo(QSize(360, 160));
    content_->setWindowTitle(qs(snap_->caption));
    if (snap_->depth == 0 && area) {
        auto* sub = new QMdiSubWindow;
        sub->setWidget(content_);
        sub->setWindowTitle(qs(snap_->caption));
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setWindowIcon(sub->style()->standardIcon(QStyle::SP_FileDialogListView));
        sub->setOption(QMdiSubWindow::RubberBandResize, false);
        area->addSubWindow(sub);
        QSize room = area->viewport()->size();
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
        // Keep it inside the area: the area's placement may push it past the edges.
        QPoint at = sub->pos();
        at.setX(std::clamp(at.x(), 0, std::max(0, room.width() - size.width())));
        at.setY(std::clamp(at.y(), 0, std::max(0, room.height() - size.height())));
        if (at != sub->pos()) sub->move(at);
        area->setActiveSubWindow(sub);
    } else {
        // A thread's later windows (forms, pickers) stay above the main window but block only
        // their own thread's windows (the stack disables those).
        QWidget* parent = host_window();
        content_->setParent(parent, parent ? Qt::Dialog : Qt::Window);
        frame_ = content_;
        content_->resize(want);
        window_stack().push(thread(), content_, content_);
        if (owner) {
            QPoint centre = owner->mapToGlobal(owner->rect().center());
            content_->move(centre - QPoint(want.width() / 2, want.height() / 2));
        }
        content_->show();
        content_->raise();
        content_->activateWindow();
    }
    geometry_timer_->start();
    for (size_t f = 1; f < items_.size(); ++f)
        if (items_[f].table) QTimer::singleShot(0, this, [this, f] { report_rows(int(f)); });
}

// ---- snapshots ----

void WindowView::apply(rt::ui::SnapshotPtr snapshot) {
    const bool rebuild = snapshot->controls.size() != snap_->controls.size();
    QRect geometry;
    bool was_mdi = false;
    if (rebuild) {
        // Controls were created or destroyed at run time: build the window anew in place.
        QWidget* old = frame_;
        window_stack().remove(thread(), old);
        if (old) {
            geometry = old->geometry();
            was_mdi = qobject_cast<QMdiSubWindow*>(old) != nullptr;
            closing_ = true;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(old); sub && sub->mdiArea()) sub->mdiArea()->removeSubWindow(sub);
            old->hide();
            old->deleteLater();
            closing_ = false;
        }
        snap_ = std::move(snapshot);
        build();
    } else {
        snap_ = std::move(snapshot);
    }
    applying_ = true;
    apply_window();
    for (auto& c : snap_->controls) apply_control(c);
    apply_rows();
    applying_ = false;
    if (rebuild) {
        place_window();
        if (geometry.isValid() && was_mdi == (qobject_cast<QMdiSubWindow*>(frame_.data()) != nullptr))
            frame_->setGeometry(geometry);
        applied_focus_ = -1;
    }
    applying_ = true;
    apply_focus();
    applying_ = false;
}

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
            pal.setBrush(QPalette::Window, snap_->wallpaper_tiled ? QBrush(pm) : QBrush(pm.scaled(content_->size())));
            custom = true;
        }
    }
    if (custom) {
        content_->setAutoFillBackground(true);
        content_->setPalette(pal);
    }
    if (snap_->wait_cursor) content_->setCursor(Qt::WaitCursor);
    else content_->unsetCursor();
    if (frame_ && snap_->iconized != frame_->isMinimized()) {
        if (snap_->iconized) frame_->showMinimized();
        else frame_->showNormal();
    }
    if (snap_->activations != applied_activations_) {
        // The procedure brings its window forward (a second open of a single window); a form
        // of its thread that covers it comes forward instead.
        bool first = applied_activations_ == ~uint64_t(0);
        applied_activations_ = snap_->activations;
        if (!first && frame_) {
            int t = window_stack().thread_of(frame_);
            if (t >= 0) window_stack().activate_top(t);
        }
    }
}

void WindowView::apply_control(const Control& c) {
    Item& it = items_[c.feq];
    QString text = qs(c.text);
    if (it.action) {
        if (c.kind != ControlKind::Line && (!c.text.empty() || !it.action->icon().isNull())) it.action->setText(text);
        it.action->setVisible(!c.hidden);
        it.action->setEnabled(!c.disabled);
        it.action->setToolTip(qs(c.tip));
        return;
    }
    QWidget* w = it.widget;
    if (!w) return;
    if (c.kind == ControlKind::Tab) {
        if (!it.sheet) return;
        it.sheet->setTabText(it.tab_index, text);
        it.sheet->setTabToolTip(it.tab_index, qs(c.tip));
        it.sheet->setTabVisible(it.tab_index, !c.hidden);
        it.sheet->setTabEnabled(it.tab_index, !c.disabled);
        QColor color = to_qcolor(c.font_color);
        it.sheet->tabBar()->setTabTextColor(it.tab_index, color.isValid() ? color : it.sheet->palette().color(QPalette::WindowText));
        return;
    }
    if (!it.in_row && it.outer) it.outer->setVisible(!c.hidden);  // rows show and hide as a whole
    (it.outer ? it.outer.data() : w)->setEnabled(!c.disabled);  // a list with its scroll bar
    if (c.kind != ControlKind::List) w->setToolTip(qs(c.tip));

    // Colours and font of the control's own.
    QColor fg = to_qcolor(c.font_color), bg = to_qcolor(c.background);
    if (fg.isValid() || bg.isValid()) {
        QPalette p = QApplication::palette(w);
        if (fg.isValid())
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, fg);
        if (bg.isValid()) {
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, bg);
            w->setAutoFillBackground(true);
        }
        if (w->palette() != p) w->setPalette(p);
    } else if (w->testAttribute(Qt::WA_SetPalette) && c.kind != ControlKind::Panel) {
        w->setPalette(QPalette());
    }
    if (!c.font_face.empty() || c.font_size > 0 || c.font_style > 0) {
        QFont f = QApplication::font(w);
        if (!c.font_face.empty()) f.setFamily(qs(c.font_face));
        if (c.font_size > 0) f.setPointSize(c.font_size);
        if (c.font_style > 0) {
            f.setWeight(QFont::Weight(std::clamp(c.font_style & 0xFFF, 100, 900)));
            f.setItalic(c.font_style & 0x1000);
        }
        if (w->font() != f) w->setFont(f);
    }

    const std::string& shown = c.value;
    switch (c.kind) {
        case ControlKind::Prompt: {
            auto* l = static_cast<QLabel*>(w);
            if (l->text() != text) l->setText(text);  // '&' marks the mnemonic (the buddy takes the focus)
            break;
        }
        case ControlKind::String: {
            auto* l = static_cast<QLabel*>(w);
            QString s = !shown.empty() || (!c.text.empty() && c.text[0] == '@') ? qs(shown) : text;
            if (l->text() != s) l->setText(s);
            break;
        }
        case ControlKind::Entry: {
            auto* e = static_cast<QLineEdit*>(w);
            e->setReadOnly(c.readonly);
            bool number = c.picture.size() > 1 && (c.picture[1] == 'n' || c.picture[1] == 'N');
            e->setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            // Leave the person's typing alone until it is handed over.
            bool typing = e->hasFocus() && e->isModified();
            if (!typing && e->text() != qs(shown)) e->setText(qs(shown));
            if (!typing) e->setModified(false);
            it.shown_value = shown;
            break;
        }
        case ControlKind::Text: {
            auto* t = static_cast<QPlainTextEdit*>(w);
            t->setReadOnly(c.readonly);
            bool typing = t->hasFocus() && t->document()->isModified();
            if (!typing && t->toPlainText() != qs(shown)) t->setPlainText(qs(shown));
            if (!typing) t->document()->setModified(false);
            it.shown_value = shown;
            break;
        }
        case ControlKind::Check: {
            auto* b = static_cast<QCheckBox*>(w);
            b->setText(text);
            bool on = !shown.empty() && shown != "0";
            if (b->isChecked() != on) b->setChecked(on);
            break;
        }
        case ControlKind::Option: {
            auto* g = static_cast<QGroupBox*>(w);
            g->setTitle(text);
            int index = 0;
            for (auto* r : children(c.feq)) {
                if (r->kind != ControlKind::Radio) continue;
                auto* b = static_cast<QRadioButton*>(items_[r->feq].widget.data());
                std::string value = r->choice.empty() ? r->text : r->choice;
                bool on = c.selected > 0 ? c.selected == index + 1 : (!shown.empty() && value == shown);
                if (b && b->isChecked() != on) {
                    if (on) b->setChecked(true);
                    else if (it.radios) {
                        it.radios->setExclusive(false);
                        b->setChecked(false);
                        it.radios->setExclusive(true);
                    }
                }
                ++index;
            }
            break;
        }
        case ControlKind::Radio: static_cast<QRadioButton*>(w)->setText(text); break;
        case ControlKind::List: apply_list(c, it); break;
        case ControlKind::DropList:
        case ControlKind::DropCombo: apply_drop(c, it); break;
        case ControlKind::Spin: {
            auto* s = static_cast<QDoubleSpinBox*>(w);
            double low = c.range_low, high = c.range_high;
            if (high <= low) low = -1e9, high = 1e9;
            s->setRange(low, high);
            s->setSingleStep(c.step > 0 ? c.step : 1);
            s->setReadOnly(c.readonly);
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
            if (!c.icon.empty() && b->property("icon_file").toString() != qs(c.icon)) {
                b->setProperty("icon_file", qs(c.icon));
                b->setIcon(icon_for(c.icon, b->style()));
            }
            break;
        }
        case ControlKind::Sheet: {
            auto* tabs = static_cast<QTabWidget*>(w);
            if (c.selected >= 1 && c.selected <= tabs->count() && tabs->currentIndex() != c.selected - 1)
                tabs->setCurrentIndex(c.selected - 1);
            break;
        }
        case ControlKind::Group: static_cast<QGroupBox*>(w)->setTitle(text); break;
        case ControlKind::Image: {
            auto* l = static_cast<QLabel*>(w);
            if (l->property("file").toString() != text) {
                l->setProperty("file", text);
                QPixmap pm(text);
                l->setPixmap(pm.isNull() ? QPixmap() : pm.scaled(QSize(240, 180), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
            break;
        }
        case ControlKind::Progress: {
            auto* p = static_cast<QProgressBar*>(w);
            double low = c.range_low, high = c.range_high;
            if (high <= low) low = 0, high = 100;
            p->setRange(int(low), int(high));
            p->setValue(int(qs(shown).toDouble()));
            break;
        }
        default: break;
    }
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
    it.widths.resize(c.columns.columns.size(), -1);
    for (int col = 0; col < it.model->columnCount(); ++col)
        if (it.widths[col] != c.columns.columns[col].width) {
            it.widths[col] = c.columns.columns[col].width;
            header->resizeSection(col, ListModel::width_px(c.columns.columns[col].width, fm));
        }
    if (new_columns) {
        int total = 0;
        for (int col = 0; col < it.model->columnCount(); ++col) total += header->sectionSize(col);
        it.table->setMinimumWidth(std::min(total + 4, 900));
    }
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
    it.bar->setVisible(c.vscroll && !c.vcr);
    it.vcr->setVisible(c.vcr);
    if (c.thumb >= 0 && !it.bar->isSliderDown()) it.bar->setValue(c.thumb);
}

void WindowView::apply_drop(const Control& c, Item& it) {
    auto* combo = static_cast<QComboBox*>(it.widget.data());
    QStringList texts;
    if (!c.choices.empty()) {
        for (auto& s : c.choices) texts << qs(s);
    } else {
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
    if (now != texts || (table && combo->model()->columnCount() != columns)) {
        if (table) {
            // One model of our own per combo, filled again on each change.
            auto* model = qobject_cast<QStandardItemModel*>(combo->model());
            if (!model || model->objectName() != "columns") {
                model = new QStandardItemModel(combo);
                model->setObjectName("columns");
                combo->setModel(model);  // the combo drops its own first model
            }
            model->clear();
            model->setRowCount(int(c.rows.size()));
            model->setColumnCount(columns);
            for (int col = 0; col < columns; ++col)
                model->setHorizontalHeaderItem(col, new QStandardItem(qs(c.columns.columns[size_t(col)].header)));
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
            combo->setModelColumn(0);
            view->resizeColumnsToContents();
            view->setMinimumWidth(view->horizontalHeader()->length() + view->verticalScrollBar()->sizeHint().width());
        } else {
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
        if (index < 0 && !c.value.empty()) index = texts.indexOf(qs(c.value));
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
    }
}

void WindowView::apply_rows() {
    for (auto& r : rows_) {
        bool any = false;
        for (int f : r.members) any = any || !snap_->at(f)->hidden;
        r.form->setRowVisible(r.cell, any);
        if (!any) continue;
        for (int f : r.members)
            if (QWidget* w = items_[f].outer) w->setVisible(!snap_->at(f)->hidden);
    }
}

void WindowView::apply_focus() {
    if (snap_->focus == applied_focus_) return;
    applied_focus_ = snap_->focus;
    QWidget* w = widget(snap_->focus);
    if (!w) return;
    if (const Control* c = snap_->at(snap_->focus); c && c->kind == ControlKind::Tab) return;
    w->setFocus(Qt::OtherFocusReason);
}

// ---- input ----

void WindowView::post(Input in) {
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

void WindowView::report_rows(int feq) {
    Item& it = items_[feq];
    if (!it.table || closing_) return;
    int h = it.table->verticalHeader()->defaultSectionSize();
    int rows = std::max(1, it.table->viewport()->height() / std::max(1, h));
    if (rows == it.visible_rows) return;
    it.visible_rows = rows;
    rt::ui::post_input(id(), In(Kind::Resize, feq).row(rows));
}

void WindowView::report_geometry() {
    if (closing_ || !content_) return;
    for (auto& c : snap_->controls) {
        QWidget* w = items_[c.feq].outer;
        if (!w || !w->isVisible()) continue;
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
        default: return false;
    }
}

bool WindowView::eventFilter(QObject* watched, QEvent* event) {
    if (closing_) return QObject::eventFilter(watched, event);
    if (watched == frame_) {
        switch (event->type()) {
            case QEvent::Close:
                // The model decides: a form may ask about its changes first.
                event->ignore();
                request_close();
                return true;
            case QEvent::Resize: geometry_timer_->start(); break;
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                if (!qobject_cast<QMdiSubWindow*>(frame_.data()))
                    post(In(Kind::WindowFocus).row(event->type() == QEvent::WindowActivate ? 1 : 0));
                break;
            default: break;
        }
    }
    auto found = feq_of_.find(watched);
    if (found == feq_of_.end()) return QObject::eventFilter(watched, event);
    const int feq = found->second;
    const Control* c = feq ? snap_->at(feq) : nullptr;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (!applying_ && c && c->kind != ControlKind::Tab && watched == items_[feq].widget) {
                applied_focus_ = feq;
                rt::ui::post_input(id(), In(Kind::Focus, feq));
            }
            break;
        case QEvent::FocusOut:
            if (c && c->kind == ControlKind::Text) commit_edit(feq);
            break;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && c && c->kind == ControlKind::Region) {
                post(mouse_key(feq, rt::Key::MouseLeft, me->globalPosition().toPoint()));
            } else if (me->button() == Qt::RightButton) {
                // Only the innermost watched widget reports (the event may travel up to parents).
                if (me->timestamp() == last_right_click_ && last_right_click_ != 0) break;
                last_right_click_ = me->timestamp();
                post(mouse_key(feq, rt::Key::MouseRight, me->globalPosition().toPoint()));
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            bool header = c && c->kind == ControlKind::List && watched == items_[feq].table->horizontalHeader()->viewport();
            if (me->button() == Qt::LeftButton && c &&
                (c->kind == ControlKind::Entry || c->kind == ControlKind::Text || c->kind == ControlKind::Spin ||
                 c->kind == ControlKind::DropCombo || header))
                post(mouse_key(feq, rt::Key::MouseLeft2, me->globalPosition().toPoint()));
            break;
        }
        case QEvent::KeyPress: {
            // Function keys (Ctrl+F8 opens the rights editor) go to the procedure, which acts on
            // those it alerted; the window gets them from any control that leaves them.
            auto* ke = static_cast<QKeyEvent*>(event);
            if (watched == content_ && ke->key() >= Qt::Key_F1 && ke->key() <= Qt::Key_F12) {
                int code = rt::Key::F1 + (ke->key() - Qt::Key_F1);
                if (ke->modifiers() & Qt::ShiftModifier) code += rt::Key::Shift;
                if (ke->modifiers() & Qt::ControlModifier) code += rt::Key::Ctrl;
                if (ke->modifiers() & Qt::AltModifier) code += rt::Key::Alt;
                post(In(Kind::Key, snap_->focus).key(code));
                return true;
            }
            if (c && c->kind == ControlKind::List && watched == items_[feq].table) return list_key(feq, ke);
            break;
        }
        case QEvent::Resize:
            if (c && c->kind == ControlKind::List) report_rows(feq);
            break;
        case QEvent::Wheel:
            if (c && c->kind == ControlKind::List) {
                auto* we = static_cast<QWheelEvent*>(event);
                int steps = we->angleDelta().y() / 40;
                for (int s = 0; s < std::abs(steps); ++s) scroll(feq, steps > 0 ? rt::Event::ScrollUp : rt::Event::ScrollDown);
                return true;
            }
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qtui

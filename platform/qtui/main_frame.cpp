/*
 * Builds the program's main window: an MDI area, a menu bar whose procedure menus are filled on
 * demand, a start hint and a saved geometry. add_procedure_menus creates the top-level menus at
 * once but queues their entries in pending_; build_menu turns them into actions when the menu
 * opens or when procedure_action needs one of them. bar_letters_ and menu_letters_ record the
 * accelerator letters in use, so that new texts pick free ones. The same bar_letters_ tell the
 * application-wide event filter which Alt keys the menu bar would take, so the active sub-window
 * can claim them first. The constructor registers the frame as host and the destructor withdraws
 * it.
 */
#include "platform/qtui/main_frame.h"

#include "platform/qtui/host.h"
#include "platform/qtui/window_stack.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace qtui {
namespace {

std::string upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte can be.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Empty parts are dropped: "Reports||Sales|" gives "Reports" and "Sales", and an empty path gives
// no parts, which callers treat as "no menu".
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t bar = path.find('|', start);
        if (bar == std::string::npos) bar = path.size();
        if (bar > start) parts.push_back(path.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

// The accelerator letter of a text ("Ch&eck Book": 'E'), 0 for none.
char mnemonic_of(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled ampersand is a literal one, so both characters are passed over.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const QChar ch = text[i + 1];
        // The first single ampersand decides: if a space or a non-ASCII letter follows it, the
        // answer is 0 and the rest is not searched.
        return ch.isLetterOrNumber() && ch.unicode() < 128 ? char(std::toupper(ch.toLatin1())) : 0;
    }
    return 0;
}

// The text with an accelerator on its first letter not yet taken, and that letter marked taken;
// a text that has one keeps it, and one whose letters are all taken stays without.
QString with_mnemonic(const std::string& text, std::string& taken) {
    QString t = QString::fromStdString(text);
    // A letter the text brings along is kept even if already taken, so two items may share one.
    if (const char own = mnemonic_of(t)) {
        taken += own;
        return t;
    }
    // From here an ampersand in the text is meant literally: "Profit & Loss" becomes "Profit &&
    // Loss", which Qt shows with a single one.
    t.replace('&', "&&");
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t[i];
        // Steps over both halves of a doubled ampersand, so no marker lands between them.
        if (ch == '&') {
            ++i;
            continue;
        }
        if (!ch.isLetterOrNumber() || ch.unicode() > 127) continue;
        const char up = char(std::toupper(ch.toLatin1()));
        if (taken.find(up) != std::string::npos) continue;
        taken += up;
        t.insert(i, '&');
        return t;
    }
    return t;
}

}  // namespace

MainFrame::MainFrame(const QString& title) : area_(new QMdiArea(this)) {
    setWindowTitle(title);
    setObjectName("MainFrame");
    area_->setObjectName("MdiArea");
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(area_);

    // Alt+letter opens a menu; where the active window has a button or prompt with that letter
    // ("&Help", "&Insert"), the window's own wins, as on the platform the system comes from
    // (eventFilter).
    file_menu_ = menuBar()->addMenu(with_mnemonic("File", bar_letters_));
    exit_action_ = file_menu_->addAction(tr("E&xit"), this, &QWidget::close);
    exit_action_->setShortcut(QKeySequence::Quit);
    // Exit's text does not go through with_mnemonic, so its letter is entered by hand to keep
    // later File items off X.
    menu_letters_[file_menu_] = "X";
    window_menu_ = menuBar()->addMenu(with_mnemonic("Window", bar_letters_));
    help_menu_ = menuBar()->addMenu(with_mnemonic("Help", bar_letters_));
    // F10 opens the first menu.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        const auto acts = menuBar()->actions();
        if (!acts.isEmpty()) menuBar()->setActiveAction(acts.first());
    });
    // Installed on the application, the filter sees key events before the widget they are meant
    // for, whichever widget has the focus.
    qApp->installEventFilter(this);
    help_menu_->addAction(tr("&About..."), this, [this] {
        QMessageBox::about(this, windowTitle(), windowTitle() + tr("\nBusiness management for a small firm that sells from stock."));
    });
    build_window_menu();

    // A click on a window that a form or message of its thread covers brings that one forward.
    connect(area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
        // Activating a blocked window is not refused; the top window of the same thread is
        // activated in its place.
        auto& st = window_stack();
        if (sub && st.blocked(sub)) st.activate_top(st.thread_of(sub));
    });
    statusBar()->showMessage(tr("Ready"));
    resize(1100, 720);
    set_host(this, area_);
}

MainFrame::~MainFrame() {
    // Withdraws the host only while it is still this frame, so a frame registered later is left in
    // place.
    if (host_window() == this) set_host(nullptr, nullptr);
}

void MainFrame::show_status(const QString& text) { statusBar()->showMessage(text); }

void MainFrame::set_start_hint(const QString& text) {
    // The label, its layout and its timer are made on the first call; later calls just change the
    // text.
    if (!start_hint_) {
        start_hint_ = new QLabel(area_->viewport());
        start_hint_->setObjectName("StartHint");
        start_hint_->setWordWrap(true);
        start_hint_->setAlignment(Qt::AlignCenter);
        start_hint_->setTextFormat(Qt::PlainText);
        start_hint_->setAutoFillBackground(true);
        start_hint_->setMargin(16);
        start_hint_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(area_->viewport());
        layout->addWidget(start_hint_, 0, Qt::AlignCenter);
        start_hint_->setMaximumWidth(560);
        // Shown again when the last window in the area closes.
        connect(area_, &QMdiArea::subWindowActivated, this, [this] { show_start_hint(); });
        // A check twice a second also catches changes to the sub-window list that the activation
        // signal does not report in time.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { show_start_hint(); });
        timer->start(500);
    }
    start_hint_->setText(text);
    show_start_hint();
}

void MainFrame::show_start_hint() {
    if (!start_hint_) return;
    // An empty text hides the hint, even when no window is open.
    const bool shown = !start_hint_->text().isEmpty() && area_->subWindowList().isEmpty();
    if (start_hint_->isVisible() != shown) start_hint_->setVisible(shown);
}

// isHidden reads the label's own state, so the answer does not depend on whether the frame itself
// is on screen.
bool MainFrame::start_hint_shown() const { return start_hint_ && !start_hint_->isHidden(); }

// Gives "x,y,width,height,maximized", such as "100,50,1100,720,0". For a maximized window the
// numbers are those it would return to, so restore_geometry can bring back both states.
std::string MainFrame::geometry_text() const {
    const QRect g = isMaximized() ? normalGeometry() : geometry();
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(isMaximized() ? 1 : 0)
        .toStdString();
}

void MainFrame::restore_geometry(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(',');
    // The fifth field may be absent and then counts as not maximized. Too few fields or a bad
    // number leave the window as it is.
    if (parts.size() < 4) return;
    int v[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < parts.size() && i < 5; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return;
    }
    if (v[2] < 200 || v[3] < 150) return;
    QRect g(v[0], v[1], v[2], v[3]);
    // A screen smaller than the one the size was kept on: the window shrinks to it and stays on it.
    if (QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // The size is cut first, so the window fits the screen and the upper bounds of the clamps
        // below cannot fall under the lower ones.
        g.setSize(g.size().boundedTo(room.size()));
        // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window
        // 1100 wide saved at x = 1500 moves to 1919 - 1100 + 1 = 820.
        g.moveLeft(std::clamp(g.x(), room.left(), room.right() - g.width() + 1));
        g.moveTop(std::clamp(g.y(), room.top(), room.bottom() - g.height() + 1));
    }
    setGeometry(g);
    // Maximized only after setGeometry, so the restored rectangle remains the window's normal
    // size.
    if (v[4]) setWindowState(windowState() | Qt::WindowMaximized);
}

QMenu* MainFrame::title_menu(const std::string& title) {
    // Keys are upper case, so titles that differ only in case share one menu.
    const std::string key = "|" + upper(title);
    auto it = std::find_if(menus_.begin(), menus_.end(), [&](auto& m) { return m.first == key; });
    if (it != menus_.end()) return it->second;
    auto* m = new QMenu(with_mnemonic(title, bar_letters_), this);
    // Inserted before Window, so procedure menus stand between File and the closing Window and
    // Help pair.
    menuBar()->insertMenu(window_menu_->menuAction(), m);
    menus_.emplace_back(key, m);
    // Its items are made as it opens (aboutToShow comes before the menu is sized and shown, from
    // the mouse and from the keyboard alike).
    pending_.push_back({m, {}});
    connect(m, &QMenu::aboutToShow, this, [this, m] { build_menu(m); });
    return m;
}

// Walks the path, creating the levels that do not exist yet. For "Reports|Sales" the keys are
// "|REPORTS" and then "|REPORTS|SALES", so equal submenu names under different parents stay apart.
QMenu* MainFrame::menu_for(const std::string& path) {
    const auto parts = split_path(path);
    if (parts.empty()) return nullptr;
    QMenu* parent = title_menu(parts.front());
    std::string key = "|" + upper(parts.front());
    for (size_t i = 1; i < parts.size(); ++i) {
        key += "|" + upper(parts[i]);
        auto it = std::find_if(menus_.begin(), menus_.end(), [&](auto& m) { return m.first == key; });
        if (it != menus_.end()) {
            parent = it->second;
            continue;
        }
        // Letters are tracked per menu, since an accelerator need only be distinct among its
        // neighbours.
        QMenu* m = parent->addMenu(with_mnemonic(parts[i], menu_letters_[parent]));
        menus_.emplace_back(key, m);
        parent = m;
    }
    return parent;
}

void MainFrame::add_entry(const Entry& e) {
    QMenu* m = menu_for(e.menu);
    if (!m) return;
    auto* a = m->addAction(with_mnemonic(e.caption.empty() ? e.name : e.caption, menu_letters_[m]));
    a->setObjectName(QString::fromStdString(e.name));
    a->setToolTip(QString::fromStdString(e.name));
    // The action holds its own copy of the name and a share of the open function, so both outlive
    // the entry.
    connect(a, &QAction::triggered, this, [open = e.open, name = e.name] { (*open)(name); });
    actions_.emplace_back(upper(e.name), a);
}

void MainFrame::build_menu(QMenu* top) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.menu == top; });
    // Nothing pending means the menu was built before, which makes later aboutToShow signals
    // harmless.
    if (it == pending_.end()) return;
    // Moved out before the erase, which destroys the pending record and invalidates the iterator.
    std::vector<Entry> entries = std::move(it->entries);
    pending_.erase(it);
    for (const Entry& e : entries) {
        pending_names_.erase(upper(e.name));
        add_entry(e);
    }
}

void MainFrame::build_all_menus() {
    while (!pending_.empty()) build_menu(pending_.front().menu);
}

void MainFrame::add_procedure_menus(const std::vector<rt::ProcedureInfo>& procs, OpenFn open) {
    // One copy of the function is shared by the entries instead of being copied into each.
    auto shared_open = std::make_shared<const OpenFn>(std::move(open));
    for (auto& p : procs) {
        const auto parts = split_path(p.menu);
        // A procedure without a menu path gets no entry, so procedure_action will not find it
        // through this call.
        if (parts.empty()) continue;
        QMenu* top = title_menu(parts.front());
        Entry e{p.name, p.menu, p.caption, shared_open};
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& q) { return q.menu == top; });
        if (it == pending_.end()) {
            add_entry(e);  // its menu was opened already
            continue;
        }
        // try_emplace keeps the first menu when a name occurs more than once.
        pending_names_.try_emplace(upper(p.name), top);
        it->entries.push_back(std::move(e));
    }
}

QAction* MainFrame::add_file_action(const QString& text, std::function<void()> fn) {
    auto* a = new QAction(with_mnemonic(text.toStdString(), menu_letters_[file_menu_]), file_menu_);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    file_menu_->insertAction(exit_action_, a);
    if (file_menu_->actions().size() == 2) file_menu_->insertSeparator(exit_action_);
    return a;
}

QAction* MainFrame::procedure_action(const std::string& name) {
    auto key = upper(name);
    // Builds the menu that holds the procedure if it is still pending; until then its QAction does
    // not exist. The lookup ignores case, and null means no such action.
    if (auto at = pending_names_.find(key); at != pending_names_.end()) build_menu(at->second);
    for (auto& [n, a] : actions_)
        if (n == key) return a;
    return nullptr;
}

void MainFrame::build_window_menu() {
    connect(window_menu_, &QMenu::aboutToShow, this, &MainFrame::refresh_window_menu);
    // Filled once right away, so Next and Previous have their shortcuts before the menu is first
    // opened.
    refresh_window_menu();
}

void MainFrame::refresh_window_menu() {
    // Rebuilt from nothing at each opening, so titles, order and the check mark match the windows
    // now open.
    window_menu_->clear();
    window_menu_->addAction(tr("&Tile"), area_, &QMdiArea::tileSubWindows);
    window_menu_->addAction(tr("&Cascade"), area_, &QMdiArea::cascadeSubWindows);
    window_menu_->addAction(tr("Ne&xt"), QKeySequence::NextChild, area_, &QMdiArea::activateNextSubWindow);
    window_menu_->addAction(tr("Pre&vious"), QKeySequence::PreviousChild, area_, &QMdiArea::activatePreviousSubWindow);
    auto subs = area_->subWindowList();
    if (subs.isEmpty()) return;
    window_menu_->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        // The first nine windows get their digit as accelerator; from the tenth on the number is
        // plain text.
        QString text = (n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) + sub->windowTitle();
        auto* a = window_menu_->addAction(text, this, [this, sub] { area_->setActiveSubWindow(sub); });
        a->setCheckable(true);
        a->setChecked(sub == area_->activeSubWindow());
        ++n;
    }
}

// The button or prompt of the active sub-window that Alt+key names, when one does.
QWidget* MainFrame::window_mnemonic(int key) const {
    // In this range Qt's key codes equal the ASCII codes, so the key compares directly with the
    // upper-case letter from mnemonic_of.
    if (key < Qt::Key_0 || key > Qt::Key_Z) return nullptr;
    QMdiSubWindow* sub = area_->activeSubWindow();
    // While a dialog or another top-level window is active, the sub-window claims no keys.
    if (!sub || !sub->widget() || QApplication::activeWindow() != this) return nullptr;
    const char letter = char(key);
    for (QWidget* w : sub->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && mnemonic_of(b->text()) == letter) return b;
        // A label counts only with a buddy, because the buddy is what receives the focus.
        if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy() && mnemonic_of(l->text()) == letter) return l;
    }
    return nullptr;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only what the menu bar would take from the window.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || key->key() < Qt::Key_0 || key->key() > Qt::Key_Z ||
        bar_letters_.find(char(key->key())) == std::string::npos)
        return QMainWindow::eventFilter(watched, event);
    QWidget* own = window_mnemonic(key->key());
    if (!own) return QMainWindow::eventFilter(watched, event);
    // Qt asks with ShortcutOverride before it tries shortcuts; accepting it makes the key arrive
    // as an ordinary KeyPress, and the second pass through this filter acts on it.
    if (type == QEvent::ShortcutOverride) {
        // Taken from the menu bar: the key comes back as a key press, handled below.
        event->accept();
        return true;
    }
    if (auto* l = qobject_cast<QLabel*>(own)) {
        l->buddy()->setFocus(Qt::ShortcutFocusReason);
    } else if (auto* b = qobject_cast<QAbstractButton*>(own)) {
        // The focus moves before the click, so the field being edited loses it before the button
        // acts.
        b->setFocus(Qt::ShortcutFocusReason);
        b->animateClick();
    }
    return true;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // Exit in the File menu calls close() and so passes through here too. Without a guard the
    // window closes; a guard that returns false keeps it open.
    if (close_guard_ && !close_guard_()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace qtui

#include "platform/qtui/main_frame.h"

#include "platform/qtui/host.h"
#include "platform/qtui/window_stack.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cctype>

namespace qtui {
namespace {

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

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

}  // namespace

MainFrame::MainFrame(const QString& title) : area_(new QMdiArea(this)) {
    setWindowTitle(title);
    setObjectName("MainFrame");
    area_->setObjectName("MdiArea");
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(area_);

    // The frame's own menus carry no mnemonics: Alt+letter belongs to the windows' buttons
    // ("&Help", "&WebSite") and would otherwise be ambiguous.
    file_menu_ = menuBar()->addMenu(tr("File"));
    exit_action_ = file_menu_->addAction(tr("E&xit"), this, &QWidget::close);
    exit_action_->setShortcut(QKeySequence::Quit);
    window_menu_ = menuBar()->addMenu(tr("Window"));
    help_menu_ = menuBar()->addMenu(tr("Help"));
    help_menu_->addAction(tr("&About..."), this, [this] {
        QMessageBox::about(this, windowTitle(), windowTitle() + tr("\nBusiness management for a small firm that sells from stock."));
    });
    build_window_menu();

    // A click on a window that a form or message of its thread covers brings that one forward.
    connect(area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
        auto& st = window_stack();
        if (sub && st.blocked(sub)) st.activate_top(st.thread_of(sub));
    });
    statusBar()->showMessage(tr("Ready"));
    resize(1100, 720);
    set_host(this, area_);
}

MainFrame::~MainFrame() {
    if (host_window() == this) set_host(nullptr, nullptr);
}

void MainFrame::show_status(const QString& text) { statusBar()->showMessage(text); }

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
        g.setSize(g.size().boundedTo(room.size()));
        g.moveLeft(std::clamp(g.x(), room.left(), room.right() - g.width() + 1));
        g.moveTop(std::clamp(g.y(), room.top(), room.bottom() - g.height() + 1));
    }
    setGeometry(g);
    if (v[4]) setWindowState(windowState() | Qt::WindowMaximized);
}

QMenu* MainFrame::menu_for(const std::string& path) {
    QMenu* parent = nullptr;
    std::string key;
    for (auto& part : split_path(path)) {
        key += "|" + upper(part);
        auto it = std::find_if(menus_.begin(), menus_.end(), [&](auto& m) { return m.first == key; });
        if (it != menus_.end()) {
            parent = it->second;
            continue;
        }
        QMenu* m;
        if (parent) {
            m = parent->addMenu(QString::fromStdString(part));
        } else {
            m = new QMenu(QString::fromStdString(part), this);
            menuBar()->insertMenu(window_menu_->menuAction(), m);
        }
        menus_.emplace_back(key, m);
        parent = m;
    }
    return parent;
}

void MainFrame::add_procedure_menus(const std::vector<rt::ProcedureInfo>& procs, OpenFn open) {
    for (auto& p : procs) {
        if (p.menu.empty()) continue;
        QMenu* m = menu_for(p.menu);
        if (!m) continue;
        auto* a = m->addAction(QString::fromStdString(p.caption.empty() ? p.name : p.caption));
        a->setObjectName(QString::fromStdString(p.name));
        a->setToolTip(QString::fromStdString(p.name));
        std::string name = p.name;
        connect(a, &QAction::triggered, this, [open, name] { open(name); });
        actions_.emplace_back(upper(p.name), a);
    }
}

QAction* MainFrame::add_file_action(const QString& text, std::function<void()> fn) {
    auto* a = new QAction(text, file_menu_);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    file_menu_->insertAction(exit_action_, a);
    if (file_menu_->actions().size() == 2) file_menu_->insertSeparator(exit_action_);
    return a;
}

QAction* MainFrame::procedure_action(const std::string& name) const {
    auto key = upper(name);
    for (auto& [n, a] : actions_)
        if (n == key) return a;
    return nullptr;
}

void MainFrame::build_window_menu() {
    connect(window_menu_, &QMenu::aboutToShow, this, &MainFrame::refresh_window_menu);
    refresh_window_menu();
}

void MainFrame::refresh_window_menu() {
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
        QString text = (n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) + sub->windowTitle();
        auto* a = window_menu_->addAction(text, this, [this, sub] { area_->setActiveSubWindow(sub); });
        a->setCheckable(true);
        a->setChecked(sub == area_->activeSubWindow());
        ++n;
    }
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (close_guard_ && !close_guard_()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace qtui

#pragma once
// The application's main window: an MDI area for the browses, menus that open procedures by their
// exported names, and the usual Window menu. GUI thread only.
#include "platform/rt/procedures.h"

#include <QMainWindow>
#include <QMdiArea>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;

namespace qtui {

class MainFrame : public QMainWindow {
public:
    using OpenFn = std::function<void(const std::string& name)>;
    // Becomes the presenter's host (see host.h) for as long as it lives.
    explicit MainFrame(const QString& title);
    ~MainFrame() override;

    QMdiArea* mdi_area() const { return area_; }
    // Builds one menu per first part of each procedure's menu path ("Reports|Customers" is the
    // sub-menu Customers of Reports), items in registration order; choosing one calls open(name).
    // The titles (and their accelerators) are on the menu bar at once; a menu's items and
    // sub-menus are made the first time it is opened, the same as they would have been made here.
    void add_procedure_menus(const std::vector<rt::ProcedureInfo>& procs, OpenFn open);
    // Makes the items of every menu not opened yet (for what reads the whole menu bar).
    void build_all_menus();
    // Adds an item to the File menu, above Exit.
    QAction* add_file_action(const QString& text, std::function<void()> fn);
    // The action that opens a procedure (nullptr when the menus do not offer it); its menu's
    // items are made if they were not yet.
    QAction* procedure_action(const std::string& name);
    // Called when the person asks to close the main window; return true to let it close now.
    // Without one, the window closes.
    void set_close_guard(std::function<bool()> guard) { close_guard_ = std::move(guard); }
    void show_status(const QString& text);
    // A few lines on where to begin, shown in the middle of the empty window area while no
    // window is open in it ("" shows none).
    void set_start_hint(const QString& text);
    bool start_hint_shown() const;
    // Where the window stands and its size ("x,y,width,height,maximized"), to be kept between
    // starts; restore_geometry takes such a text back, inside the screen as it is now (a text
    // that cannot be read leaves the window as it is).
    std::string geometry_text() const;
    void restore_geometry(const std::string& text);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Entry {
        std::string name, menu, caption;
        std::shared_ptr<const OpenFn> open;
    };
    // The items a menu bar title still has to make, in the order they were added.
    struct Pending {
        QMenu* menu;
        std::vector<Entry> entries;
    };

    QMenu* menu_for(const std::string& path);
    QMenu* title_menu(const std::string& title);
    void add_entry(const Entry& e);
    void build_menu(QMenu* top);
    void build_window_menu();
    void refresh_window_menu();
    QWidget* window_mnemonic(int key) const;

    void show_start_hint();

    QMdiArea* area_;
    QLabel* start_hint_ = nullptr;
    QMenu* file_menu_;
    QAction* exit_action_;
    QMenu* window_menu_;
    QMenu* help_menu_;
    std::function<bool()> close_guard_;
    std::vector<std::pair<std::string, QMenu*>> menus_;
    std::vector<std::pair<std::string, QAction*>> actions_;
    std::vector<Pending> pending_;
    std::map<std::string, QMenu*> pending_names_;  // an entry not made yet: its menu bar title's menu
    std::string bar_letters_;                    // accelerators of the menu bar's titles
    std::map<QMenu*, std::string> menu_letters_;  // and of each menu's items
};

}  // namespace qtui

#pragma once
// The Qt Widgets presenter. Procedure threads call it with window snapshots; it shows them on
// the GUI thread (the thread that runs QApplication's loop) and never waits for a procedure
// thread. Message boxes and pickers block only the asking thread.
//
//   rt::mark_presenter_thread();            // on the main thread, before any START
//   QApplication app(argc, argv);
//   qtui::GuiDispatcher dispatcher;
//   qtui::MainFrame frame("...");           // optional: the MDI host
//   auto presenter = qtui::QtPresenter::install();
//   rt::START(first_procedure);             // thread 1
//   app.exec();
#include "platform/rt/ui/presenter.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qtui {

class WindowView;

class QtPresenter : public rt::ui::Presenter, public std::enable_shared_from_this<QtPresenter> {
public:
    // Creates the presenter and makes it the one in use (rt::ui::set_presenter), with the report
    // previewer modal to its report's thread only.
    static std::shared_ptr<QtPresenter> install();
    ~QtPresenter() override;

    // Called on procedure threads.
    void window_opened(rt::ui::SnapshotPtr snapshot) override;
    void window_changed(rt::ui::SnapshotPtr snapshot) override;
    void window_closed(int window_id, int thread) override;
    int message(const rt::MessageRequest& request) override;
    std::optional<std::string> file_dialog(const rt::ui::FileDialogRequest& request) override;
    std::optional<rt::ui::PrinterChoice> printer_dialog(const std::string& title,
                                                       const rt::ui::PrinterChoice& current) override;
    std::optional<rt::ui::FontChoice> font_dialog(const std::string& title, const rt::ui::FontChoice& current) override;
    std::optional<int32_t> color_dialog(const std::string& title, int32_t current) override;
    int popup(int window_id, const std::vector<std::string>& items, int x, int y) override;
    bool tray_icon(const rt::ui::TrayRequest& request) override;
    void set_clipboard(const std::string& text) override;
    std::string clipboard() override;
    int text_width(const std::string& text, const std::string& face, int size, int style) override;
    bool waiting(int thread, const std::string& text) override;
    void wait_over(int thread) override;

    // GUI thread only.
    WindowView* view(int window_id) const;
    std::vector<WindowView*> views() const;
    // The shown window with this caption (the newest when several), or nullptr.
    WindowView* find(const std::string& caption) const;
    // Asks the top window of every thread to close, as its close box would.
    void close_all();

private:
    QtPresenter() = default;
    void apply_pending(int window_id);

    std::mutex mutex_;
    std::map<int, rt::ui::SnapshotPtr> pending_;  // newest snapshot not yet shown, per window
    std::map<int, std::unique_ptr<WindowView>> views_;  // GUI thread only
};

}  // namespace qtui

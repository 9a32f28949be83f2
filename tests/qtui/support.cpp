/*
 * Sets up one QApplication, dispatcher and presenter for the whole run and offers waits for use on
 * the GUI thread. gtest calls SetUp before the first test and TearDown after the last, and tests
 * reach the presenter in between through g_env. The window and message box waits poll through
 * wait_for, which processes events between checks so that new windows can appear.
 */
#include "tests/qtui/support.h"

#include "platform/qtui/dispatch.h"
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <QThread>

namespace qtui_test {
namespace {

struct QtEnvironment : ::testing::Environment {
    int argc = 1;
    char name[16] = "qtui_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<qtui::GuiDispatcher> dispatcher;
    std::shared_ptr<qtui::QtPresenter> presenter;

    void SetUp() override {
        rt::mark_presenter_thread();
        app = std::make_unique<QApplication>(argc, argv);
        dispatcher = std::make_unique<qtui::GuiDispatcher>();
        presenter = qtui::QtPresenter::install();
    }
    void TearDown() override {
        // Procedures still running end with their windows; give them a moment, then stop.
        presenter->close_all();
        // Needs the application for its event loop, so it comes before the resets. The wait is
        // bounded: after three seconds teardown goes on.
        wait_for([] { return rt::running_threads() == 0; }, std::chrono::seconds(3));
        rt::ui::set_presenter(nullptr);
        presenter.reset();
        dispatcher.reset();
        app.reset();
    }
};

// gtest owns the environment and deletes it after the run; g_env only points at it.
QtEnvironment* g_env = static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

}  // namespace

qtui::QtPresenter& presenter() { return *g_env->presenter; }

bool wait_for(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

qtui::WindowView* wait_view(const std::string& caption) {
    qtui::WindowView* v = nullptr;
    wait_for([&] { return (v = presenter().find(caption)) != nullptr; });
    return v;
}

QMessageBox* wait_box() {
    QMessageBox* box = nullptr;
    wait_for([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        return box != nullptr;
    });
    return box;
}

}  // namespace qtui_test

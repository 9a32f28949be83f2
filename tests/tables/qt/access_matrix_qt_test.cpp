// Who may do what, through the Qt presenter: the same table as the headless one, each window
// started by name as the menu starts it, each refusal a message box on the screen.
#include "tests/qtui/support.h"
#include "tests/tables/access_matrix.h"
#include "tests/tables/fixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>

#include "platform/rt/procedures.h"

using namespace qtui_test;
using namespace access_matrix;

namespace {

class AccessMatrixQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        set_up_staff();
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }

    static QMessageBox* shown_box() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
        return nullptr;
    }
    // Answers the box on the screen with its default button; its title.
    static std::string answer(QMessageBox* box) {
        std::string title = box->windowTitle().toStdString();
        if (QAbstractButton* b = box->defaultButton()) b->click();
        else box->accept();
        return title;
    }

    // Starts `c` as the menu does; the caption of the window that opened (closed again), or the
    // title of the box that refused it. A window that warns as it opens is answered first.
    std::string outcome(const WindowCase& c) {
        const int t = rt::start_procedure(c.name);
        if (!t) return "no procedure";
        qtui::WindowView* view = nullptr;
        QMessageBox* box = nullptr;
        for (;;) {
            wait_for([&] {
                view = presenter().find(c.window);
                box = shown_box();
                return view || box || !rt::thread_running(t);
            });
            if (!box || box->windowTitle() != "Excuse me...") break;
            answer(box);
        }
        std::string seen;
        if (view) {
            seen = c.window;
            presenter().close_all();
        } else if (box) {
            seen = answer(box);
        }
        wait_for([&] { return !rt::thread_running(t); });
        return rt::thread_running(t) ? "still running" : seen;
    }
};

TEST_F(AccessMatrixQt, WindowsOpenForExactlyTheRightsGranted) {
    for (Who who : {Nobody, Restricted, Clerk, Supervisor}) {
        become(who);
        for (const auto& c : window_cases())
            EXPECT_EQ(outcome(c), c.opens[who] ? c.window : refusal(who)) << c.name << " for " << kWho[who];
    }
}

}  // namespace

// Who may do what, through the Qt presenter: the same table as the headless one, the menu
// entries chosen in a main window's menus as well as started by name, each refusal a message box
// on the screen, buttons clicked and keys typed on the windows.
#include "tests/qtui/support.h"
#include "tests/tables/access_matrix.h"
#include "tests/tables/fixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include <memory>

#include "platform/qtui/main_frame.h"
#include "platform/rt/procedures.h"

using namespace qtui_test;
using namespace access_matrix;

namespace {

// Lets the shared table drive real widgets. Each call looks its window up again by caption,
// because procedures open and close windows from their own threads and a kept pointer could
// outlive its widget. A step that can't be carried out comes back as false, 0 or an empty string.
class QtScreen : public Screen {
public:
    QtScreen() : frame_("Quorvix") {
        // As the menu program builds its menus; an entry starts its procedure on a thread of its own.
        frame_.add_procedure_menus(rt::procedures(), [this](const std::string& name) {
            started_ = rt::start_procedure(name);
        });
        frame_.resize(1200, 800);
        frame_.show();
    }
    bool has_menus() const override { return true; }
    int choose_menu(const std::string& name) override {
        QAction* a = frame_.procedure_action(name);
        if (!a) return 0;
        // Cleared first so that an earlier start is not reported again. The trigger runs the menu
        // callback before it returns, so started_ already holds the new result on the next line.
        started_ = 0;
        a->trigger();
        return started_;
    }

    // Gives the title of a refusing box, the window's caption once it is open, or an empty string
    // when neither came. With warns set, a window found before its "Excuse me..." box has been
    // answered doesn't count: the loop answers the box, sets warned and waits again.
    std::string seen(const std::string& window, const std::function<bool()>& over, bool warns) override {
        bool warned = !warns;
        for (;;) {
            QMessageBox* box = nullptr;
            auto open = [&] { return warned && !window.empty() && presenter().find(window); };
            wait_for([&] {
                box = shown_box();
                return box || open() || over();
            });
            // A box goes before an open window, since a refusal may come up over a window that is
            // already there.
            if (box) {
                const std::string title = answer(box);
                if (title != "Excuse me...") return title;
                warned = true;
                continue;
            }
            // Asked again because the wait may also have ended through over() or by running out of
            // time.
            return open() ? window : std::string();
        }
    }
    bool select_first_row(const std::string& window) override {
        QTableView* list = view(window) ? view(window)->table("?LIST") : nullptr;
        // The list may show before its rows are loaded, so an empty one is given time to fill.
        if (!list || !wait_for([&] { return list->model()->rowCount() > 0; })) return false;
        list->setFocus();
        list->selectRow(0);
        return true;
    }
    // A button the rights leave disabled stays so once the window has settled.
    bool enabled(const std::string& window, const std::string& control) override {
        QAbstractButton* b = button(window, control);
        // A disabled button therefore costs the full two seconds before the answer is false.
        return b && wait_for([&] { return b->isEnabled() && b->isVisible(); }, std::chrono::seconds(2));
    }
    bool press(const std::string& window, const std::string& control) override {
        QAbstractButton* b = button(window, control);
        // A click on a disabled button would do nothing and still look like a press, so the button
        // must be ready first.
        if (!b || !wait_for([&] { return b->isEnabled() && b->isVisible(); })) return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    // True means only that the key was sent to the list; what it led to is for the caller to find
    // out.
    bool ctrl_f8(const std::string& window) override {
        QTableView* list = view(window) ? view(window)->table("?LIST") : nullptr;
        if (!list) return false;
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F8, Qt::ControlModifier);
        return true;
    }
    // A window already gone counts as closed. With no control named, the window itself is asked to
    // close.
    bool close(const std::string& window, const std::string& control) override {
        qtui::WindowView* v = view(window);
        if (!v) return true;
        if (control.empty()) v->request_close();
        else if (!press(window, control)) return false;
        return wait_for([&] { return !presenter().find(window); });
    }

    bool wait_until(const std::function<bool()>& done) override { return wait_for(done); }

private:
    static qtui::WindowView* view(const std::string& caption) { return presenter().find(caption); }
    static QAbstractButton* button(const std::string& window, const std::string& control) {
        qtui::WindowView* v = view(window);
        // The cast gives null for a control that is missing or is no button, and callers treat
        // both alike.
        return v ? qobject_cast<QAbstractButton*>(v->widget(control)) : nullptr;
    }
    static QMessageBox* shown_box() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
        return nullptr;
    }
    // Answers the box on the screen with its default button; its title.
    static std::string answer(QMessageBox* box) {
        // Copied before the click, which may close and destroy the box.
        std::string title = box->windowTitle().toStdString();
        if (QAbstractButton* b = box->defaultButton()) b->click();
        else box->accept();
        return title;
    }

    qtui::MainFrame frame_;
    int started_ = 0;
};

class AccessMatrixQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        add_customers({kCustomer});
        add_vendor();
        set_up_staff();
    }
    // Windows are closed first so that the procedures behind them can return; the base fixture is
    // taken down only after the wait for their threads.
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }
};

TEST_F(AccessMatrixQt, EveryWayInShowsExactlyTheRightsGranted) {
    // Local to the test body, so the main frame is gone before TearDown closes what windows are
    // left.
    QtScreen screen;
    run_table(screen);
}

}  // namespace

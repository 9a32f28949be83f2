// The Users window among the other windows of the main window: a dialog it opens, once closed,
// gives the front back to the Users window, not to another window that was open before it.
#include "tests/qtui/support.h"

#include "platform/access/access.h"
#include "platform/access/users_windows.h"
#include "platform/qtui/main_frame.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace qtui_test;

namespace {

// Runs the real Users window on a procedure thread inside a main frame, against a store holding
// just the supervisor "boss", and watches which subwindow is in front after its dialog closes.
// SetUp gives each test its own folder and makes it the current directory, because the store path
// "data" is relative. TearDown closes windows and waits for their threads before it touches the
// session, the store path or the folder they may be using.
class UsersQt : public ::testing::Test {
protected:
    std::filesystem::path home;
    void SetUp() override {
        home = std::filesystem::current_path();
        dir = home / ("usersqt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        ASSERT_GE(sodium_init(), 0);
        // Minimum hashing cost keeps the passwords created here quick to hash.
        security::set_hash_cost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        security::ds_SetPath("data");
        security::set_key_file((dir / "stations.key").string());
        security::ds_Logout(0);
        ASSERT_TRUE(security::create_supervisor("boss", "Boss", "boss-password"));
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        security::ds_Logout(0);
        security::ds_SetPath(home.string() + "/unused");
        // Leave the folder before deleting it, so the process and any later test have a valid
        // current directory.
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// The window in front of the main window's area.
QMdiSubWindow* in_front(QMdiArea* area) {
    // StackingOrder lists subwindows from bottom to top, so the last one is in front; an empty
    // area gives nullptr.
    const auto order = area->subWindowList(QMdiArea::StackingOrder);
    return order.isEmpty() ? nullptr : order.back();
}

TEST_F(UsersQt, AfterTheAddDialogTheUsersWindowIsInFront) {
    qtui::MainFrame main("Host");
    main.resize(1280, 800);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Another list open first, on its own thread.
    const int other = rt::START([] {
        rt::ui::Window w("Customers...");
        const int close = w.add(rt::ui::ControlKind::Button, "?CLOSE", "Close");
        w.open();
        while (w.accept())
            if (w.event() == rt::Event::Accepted && w.field() == close) break;
        w.close();
    });
    qtui::WindowView* customers = wait_view("Customers...");
    ASSERT_NE(customers, nullptr);
    // Started after Customers is up, so Customers lies behind as the window that could wrongly
    // come forward when the dialog closes.
    const int users = rt::START(security::users_window);
    qtui::WindowView* list = wait_view("Users...");
    ASSERT_NE(list, nullptr);
    QMdiArea* area = main.mdi_area();
    ASSERT_TRUE(wait_for([&] { return in_front(area) == list->frame(); }));

    // The dialog is closed by both routes: OK, which stores ann, and then Cancel, which leaves the
    // fields empty.
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "added" : "cancelled");
        QTest::mouseClick(child<QPushButton>(list, "?ADD"), Qt::LeftButton);
        qtui::WindowView* dialog = wait_view("Add a User");
        ASSERT_NE(dialog, nullptr);
        if (add) {
            for (auto [name, text] : {std::pair{"?LOGIN", "ann"}, {"?NAME", "Ann"}, {"?SURNAME", "Archer"},
                                      {"?PASSWORD", "ann-password"}, {"?AGAIN", "ann-password"}}) {
                auto* e = child<QLineEdit>(dialog, name);
                ASSERT_NE(e, nullptr) << name;
                e->setFocus();
                QTest::keyClicks(e, text);
            }
            QTest::mouseClick(child<QPushButton>(dialog, "?OK"), Qt::LeftButton);
        } else {
            QTest::mouseClick(child<QPushButton>(dialog, "?CANCEL"), Qt::LeftButton);
        }
        ASSERT_TRUE(wait_for([] { return presenter().find("Add a User") == nullptr; }));
        // A fixed wait, not wait_for: the right window may be in front at first and lose its place
        // to a late activation, which a poll would miss by succeeding at once.
        QTest::qWait(300);  // what the window system does after a dialog goes
        // Stacking order, the area's active subwindow and the application's active window are
        // separate states, so each is checked.
        EXPECT_EQ(in_front(area), list->frame());
        EXPECT_EQ(area->activeSubWindow(), list->frame());
        EXPECT_EQ(QApplication::activeWindow(), &main);
    }
    EXPECT_EQ(list->snapshot().caption, "Users...");
    QTest::mouseClick(child<QPushButton>(list, "?CLOSE"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(customers, "?CLOSE"), Qt::LeftButton);
    // Both procedures must end while the main frame still exists, since it is destroyed when this
    // test returns.
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(users) && !rt::thread_running(other); }));
}

}  // namespace

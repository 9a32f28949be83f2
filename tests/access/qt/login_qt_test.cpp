// The login windows as a person meets them: typing goes into the login name, Tab leads to the
// password, and the password never shows what is typed.
#include "tests/qtui/support.h"

#include "platform/access/login_windows.h"
#include "platform/qtui/main_frame.h"
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace qtui_test;

namespace {

struct Asked {
    bool answered = false;
    security::LoginAnswer answer;
};

// The window of a prompt, asked on a procedure thread as File > Log In... asks it: in the main
// window's area, or (the first start) over nothing.
void typed_into(const char* caption, bool supervisor, bool with_frame) {
    SCOPED_TRACE(caption);
    std::unique_ptr<qtui::MainFrame> frame;
    if (with_frame) {
        frame = std::make_unique<qtui::MainFrame>("Host");
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    auto asked = std::make_shared<Asked>();
    int t = rt::START([asked, supervisor] {
        const security::Prompts p = security::window_prompts();
        asked->answered = (supervisor ? p.ask_supervisor : p.ask_login)(asked->answer);
    });
    qtui::WindowView* v = wait_view(caption);
    ASSERT_NE(v, nullptr);
    auto* login = child<QLineEdit>(v, "?LOGIN");
    auto* password = child<QLineEdit>(v, "?PASSWORD");
    ASSERT_TRUE(login && password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(wait_for([&] { return QApplication::focusWidget() == login; }, std::chrono::seconds(5)))
        << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    QTest::keyClicks(QApplication::focusWidget(), "ann");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), password);
    QTest::keyClicks(QApplication::focusWidget(), "ann-secret-1");
    EXPECT_EQ(login->text(), "ann");
    EXPECT_EQ(password->text(), "ann-secret-1");
    EXPECT_NE(password->displayText(), "ann-secret-1");
    if (supervisor) {
        auto* again = child<QLineEdit>(v, "?AGAIN");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->echoMode(), QLineEdit::Password);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), again);
        QTest::keyClicks(again, "ann-secret-1");
    }
    QTest::mouseClick(child<QPushButton>(v, "?OK"), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
    EXPECT_TRUE(asked->answered);
    EXPECT_EQ(asked->answer.login, "ann");
    EXPECT_EQ(asked->answer.password, "ann-secret-1");
}

TEST(LoginWindows, TypingGoesIntoTheLoginNameAndThePasswordStaysHidden) {
    typed_into("Login", false, true);
    typed_into("Set Up the Supervisor", true, true);
    typed_into("Login", false, false);
}

}  // namespace

// Message boxes and waits that block only their own procedure thread, a thread's second window
// modal to that thread only, and the close box asking the model.
#include "tests/qtui/presenter_fixture.h"

#include "platform/printout/previewer.h"
#include "platform/rt/print/page.h"
#include "platform/qtui/message_box.h"
#include "platform/qtui/window_stack.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <filesystem>

#include <unistd.h>

using namespace qtui_test;

// Each procedure runs on a thread of its own, and the test body plays the person on the GUI
// thread. The box must stop A's procedure inside its call while B keeps taking events, so both
// windows are up before anything is clicked.
TEST(QtPresenter, MessageBoxBlocksOnlyItsOwnThreadAndReturnsTheAnswer) {
    Log a_log, b_log;
    int a = rt::START([&] { demo_window(a_log, "Demo A"); });
    int b = rt::START([&] { demo_window(b_log, "Demo B"); });
    qtui::WindowView* va = wait_view("Demo A");
    qtui::WindowView* vb = wait_view("Demo B");
    ASSERT_TRUE(va && vb);
    child<QPushButton>(va, "?ASK")->click();
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Question");
    EXPECT_EQ(box->text(), "Go on?");
    // A dialog with a title and a close box only: the window manager adds no minimise or
    // maximise buttons.
    Qt::WindowFlags flags = box->windowFlags();
    // The window type is a value spread over several bits, and Qt::Dialog contains the Qt::Window
    // bit, so the flags are masked and compared whole; a plain bit test would also pass for an
    // ordinary window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(va->content()->isEnabled());
    EXPECT_TRUE(vb->content()->isEnabled());
    // The other window goes on working while A's thread waits.
    vb->content()->findChild<QAction*>("?HELLO")->trigger();
    EXPECT_TRUE(b_log.wait("pressed ?HELLO"));

    box->button(QMessageBox::No)->click();
    EXPECT_TRUE(a_log.wait("answer=" + std::to_string(rt::Button::No)));
    // The thread may log its answer before the GUI thread has enabled A's content again. click()
    // does nothing on a disabled button, so without this wait the Cancel pressed next could be
    // lost.
    EXPECT_TRUE(wait_for([&] { return va->content()->isEnabled(); }));
    finish(va, "?CANCEL", a);
    finish(vb, "?CANCEL", b);
}

TEST(QtPresenter, MessageAskedOnTheGuiThreadIsAnsweredWithoutHanging) {
    // The timer is armed first because MESSAGE does not return until it is answered. It can fire
    // only if MESSAGE keeps the GUI thread's events running while it waits.
    QTimer::singleShot(50, [] {
        if (QMessageBox* box = wait_box()) box->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(rt::MESSAGE("Disk full", "Hey!...", rt::Icon::Hand, rt::Button::Retry | rt::Button::Cancel),
              rt::Button::Retry);
    // Texts of its own: the answer is the index of the text.
    rt::MessageRequest r;
    r.text = "Print or mail?";
    r.button_texts = {"&Print", "&Mail", "Cancel"};
    std::unique_ptr<QMessageBox> box(qtui::make_message_box(r, nullptr));
    ASSERT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);  // text never read as markup
    EXPECT_EQ(qtui::fallback_answer(r), 3);          // gone unanswered: the cancel-like last one
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "&Mail") b->click();
    // Answers count from 1 in the order of button_texts: Print is 1, Mail is 2, Cancel is 3. The
    // click is recorded although the test never shows the box.
    EXPECT_EQ(qtui::message_answer(box.get()), 2);
}

// A thread waiting for another station's lock: its box says so and goes with the wait; Cancel
// makes the thread give up.
TEST(QtPresenter, AWaitForAnotherStationShowsItsBoxUntilOverOrCancelled) {
    auto wait_dialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Waiting for another station")
                return d;
        // The cast gives both return statements the type QDialog*, which the lambda's deduced
        // return type needs; a bare nullptr would not compile.
        return static_cast<QDialog*>(nullptr);
    };
    auto label = [&] {
        QDialog* d = wait_dialog();
        QLabel* l = d ? d->findChild<QLabel*>() : nullptr;
        return l ? l->text().toStdString() : std::string();
    };
    Log log;
    std::atomic<bool> go_on{false}, end{false};
    rt::START([&] {
        // show_waiting does not hold the thread: it puts up or updates the box and returns true to
        // go on waiting, false once the person has cancelled.
        log.add(rt::ui::show_waiting("Another station is saving to Customer.Tps. 2 of 60 seconds") ? "waits" : "gave up");
        while (!go_on) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log.add(rt::ui::show_waiting("Another station is saving to Customer.Tps. 3 of 60 seconds") ? "waits" : "gave up");
        rt::ui::end_waiting();
        while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A new wait, cancelled by the person.
        rt::ui::show_waiting("Another station is saving to Stock.Tps.");
        bool cancelled = false;
        // The cancel is learnt only by calling again, so the thread keeps asking, with 10 ms
        // between calls. 2000 rounds bound this to roughly 20 seconds of sleeping, after which it
        // logs that no cancel came.
        for (int i = 0; i < 2000 && !cancelled; ++i) {
            cancelled = !rt::ui::show_waiting("Another station is saving to Stock.Tps.");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        rt::ui::end_waiting();
        log.add(cancelled ? "cancelled" : "not cancelled");
    });
    ASSERT_TRUE(wait_for([&] { return label().find("2 of 60") != std::string::npos; }));
    EXPECT_TRUE(log.wait("waits"));
    go_on = true;
    // The thread ends the wait right after changing the text, so the GUI thread may never see 3 of
    // 60; a box already gone is accepted too.
    ASSERT_TRUE(wait_for([&] { return label().find("3 of 60") != std::string::npos || !wait_dialog(); }));
    EXPECT_TRUE(wait_for([&] { return !wait_dialog(); }));  // over: the box is gone
    end = true;
    ASSERT_TRUE(wait_for([&] { return label().find("Stock.Tps") != std::string::npos; }));
    QPushButton* cancel = wait_dialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "&Cancel");
    cancel->click();
    EXPECT_TRUE(log.wait("cancelled"));
    EXPECT_TRUE(wait_for([&] { return !wait_dialog(); }));
    // The thread's lambda holds references to the log and both flags, which live on this test's
    // stack, so the thread must have ended before the test returns.
    EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
}

TEST(QtPresenter, SecondWindowOfAThreadIsModalToThatThreadOnly) {
    Log log, other;
    int t = rt::START([&] { demo_window(log, "Demo Owner"); });
    int o = rt::START([&] { demo_window(other, "Demo Other"); });
    qtui::WindowView* owner = wait_view("Demo Owner");
    qtui::WindowView* free = wait_view("Demo Other");
    ASSERT_TRUE(owner && free);
    child<QPushButton>(owner, "?FORM")->click();
    qtui::WindowView* form = wait_view("Demo Form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->snapshot().depth, 1);
    EXPECT_TRUE(form->content()->isEnabled());
    EXPECT_FALSE(owner->content()->isEnabled());
    EXPECT_TRUE(free->content()->isEnabled());
    // The stack is asked by thread number: the form now lies on top for t, whatever windows other
    // threads have open.
    EXPECT_EQ(qtui::window_stack().top(t), form->frame());
    child<QPushButton>(form, "?F:CLOSE")->click();
    EXPECT_TRUE(log.wait("form closed"));
    EXPECT_TRUE(wait_for([&] { return owner->content()->isEnabled(); }));
    finish(owner, "?CANCEL", t);
    finish(free, "?CANCEL", o);
}

TEST(QtPresenter, CloseBoxAsksTheModelWhichClosesTheWindow) {
    Log log;
    int t = rt::START([&] { demo_window(log, "Demo Close"); });
    qtui::WindowView* v = wait_view("Demo Close");
    ASSERT_NE(v, nullptr);
    // The id is kept because the view goes away with its window; afterwards the test asks the
    // presenter by id and does not touch v.
    int id = v->id();
    v->frame()->close();
    EXPECT_TRUE(log.wait("close"));
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
    EXPECT_TRUE(wait_for([&] { return presenter().view(id) == nullptr; }));
}

// The previewer opens at the size that shows a page, as far as the screen allows, each time;
// never shrunk to the least its buttons need.
TEST(QtPresenter, ThePreviewerOpensAtASizeThatShowsAPage) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string page_file = (std::filesystem::temp_directory_path() / ("preview_size_" + std::to_string(::getpid()) + ".page")).string();
    ASSERT_TRUE(rt::print::Page{}.save(page_file));
    std::vector<QSize> sizes;
    for (int run = 0; run < 2; ++run) {
        std::atomic<int> answer{-1};
        // The lambda writes to answer, which belongs to this turn of the loop, so the turn ends
        // only after the thread has. The starting -1 cannot be mistaken for the 0 that a dismissed
        // preview returns.
        int t = rt::START([&] { answer = rt::print::PRINTPREVIEW({page_file}, 100, "Preview Size"); });
        printout::PreviewDialog* shown = nullptr;
        ASSERT_TRUE(qtui_test::wait_for([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<printout::PreviewDialog*>(w); d && d->isVisible()) shown = d;
            return shown != nullptr;
        }));
        EXPECT_TRUE(qtui_test::wait_for([&] { return room.contains(shown->frameGeometry()); }, std::chrono::seconds(5)));
        sizes.push_back(shown->size());
        // Integer arithmetic, multiplied before dividing: with 1000 pixels available the frame
        // must be at least 900 high.
        EXPECT_GE(shown->frameGeometry().height(), room.height() * 9 / 10) << shown->width() << " x " << shown->height();
        EXPECT_GE(shown->width(), 677 + 100);
        shown->reject();
        EXPECT_TRUE(qtui_test::wait_for([&] { return answer == 0 && !rt::thread_running(t); }));
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    std::filesystem::remove(page_file);
}

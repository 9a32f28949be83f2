// Drag and drop, the window's cursor, lists without a highlight bar and editors over a list's
// cells, shown by the Qt presenter.
#include "tests/qtui/support.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <filesystem>

using namespace qtui_test;
using rt::ui::ControlKind;
using rt::ui::Window;

namespace {

// A list window: the source of "Fruit" drags, or their target; logs its drag events.
void fruit_window(Log& log, const std::string& caption, bool source, const std::atomic<bool>& done) {
    // The window and its queue live on the thread that runs this function; the log and the done
    // flag belong to the test and are shared with it.
    Window w(caption);
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "80L(2)|M~Fruit~@s20@");
    rt::ui::Queue q{{"apple"}, {"pear"}, {"plum"}};
    // The list is given the queue's address, so the queue has to stay alive for as long as the
    // window's loop runs.
    w.from(list, &q);
    if (source) w.set_drag_id(list, 1, "Fruit");
    else w.set_drop_id(list, 1, "Fruit");
    // The timer keeps events coming when nobody touches the window; without it the loop could wait
    // in accept and never notice that done was set.
    w.set_timer(5);
    w.open();
    while (w.accept()) {
        const int ev = w.event();
        // The id is empty while nothing under the pointer takes the drag, which leaves a line
        // ending in a space, such as "Source dragging ".
        if (ev == rt::Event::Dragging) log.add(caption + " dragging " + w.drag_id());
        if (ev == rt::Event::Drag) {
            log.add(caption + " drag " + w.drag_id());
            // The source answers the drop with this text, and the target then reads it as its drop
            // id.
            w.set_drop_text("pear;2");
        }
        if (ev == rt::Event::Drop) log.add(caption + " drop " + w.drop_id() + " row " + std::to_string(w.mouse_row()));
        if (ev == rt::Event::Timer && done) w.post(rt::Event::CloseWindow);
    }
}

// Plays the drag with hand-made Qt events sent to the target's viewport, so no real mouse drag is
// needed. The windows answer on their own threads, so their reactions are awaited through the log.
TEST(QtDragDrop, ADropOnAListReachesItsSourceAndThenItsTarget) {
    Log log;
    std::atomic<bool> done{false};
    int s = rt::START([&] { fruit_window(log, "Source", true, done); });
    int t = rt::START([&] { fruit_window(log, "Target", false, done); });
    qtui::WindowView* sv = wait_view("Source");
    qtui::WindowView* tv = wait_view("Target");
    ASSERT_TRUE(sv && tv);
    QTableView* target = tv->table("?LIST");
    ASSERT_TRUE(target);
    // The drop id is set on the window's thread, so the widget may need a moment before it takes
    // drops.
    ASSERT_TRUE(wait_for([&] { return target->viewport()->acceptDrops(); }));
    EXPECT_FALSE(sv->table("?LIST")->viewport()->acceptDrops());
    // What a drag off the source's list carries: its window, control and drag ids.
    QMimeData mime;
    mime.setData("application/x-window-drag", QByteArray::number(sv->id()) + "\n1\nFruit");
    // Model rows count from 0 and window rows from 1: index 1 is "pear", logged below as row 2.
    const QPoint at = target->visualRect(target->model()->index(1, 0)).center();
    QCursor::setPos(target->viewport()->mapToGlobal(at));
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    // sendEvent returns after the event is handled, so the answer can be read at once; the log
    // line comes from another thread and needs a wait.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(log.wait("Source dragging Fruit"));
    // Off the target and back: the source hears that nothing takes it there, then that it does.
    QDragLeaveEvent leave;
    QApplication::sendEvent(target->viewport(), &leave);
    EXPECT_TRUE(log.wait("Source dragging "));
    QDragEnterEvent again(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &again);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
    EXPECT_TRUE(log.wait("Source dragging Fruit"));
    // The source has to be asked first, because the text it supplies is what the target's drop
    // line contains.
    EXPECT_TRUE(log.wait("Source drag Fruit"));
    EXPECT_TRUE(log.wait("Target drop pear;2 row 2"));
    // A drag whose ids the list does not take is refused.
    QMimeData other;
    // Same window and control as before; the differing id alone must cause the refusal.
    other.setData("application/x-window-drag", QByteArray::number(sv->id()) + "\n1\nNuts");
    QDragEnterEvent refused(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    done = true;
    // Both threads hold references to log and done, so they should have ended before these locals
    // go away.
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(s) && !rt::thread_running(t); }));
}

TEST(QtDragDrop, TheWindowsCursorAndAListWithoutItsBar) {
    const std::string cursor = (std::filesystem::temp_directory_path() / "qtui_drag_cursor.png").string();
    QPixmap pm(16, 16);
    pm.fill(Qt::black);
    ASSERT_TRUE(pm.save(QString::fromStdString(cursor)));
    std::atomic<bool> done{false};
    int t = rt::START([&] {
        Window w("Cursor");
        int list = w.add(ControlKind::List, "?LIST");
        rt::ui::Queue q{{"a"}};
        w.from(list, &q);
        w.set_cursor(cursor);
        // Set before the window opens, so the list is first shown without its bar.
        w.edit(list)->nobar = true;
        w.set_timer(5);
        w.open();
        while (w.accept())
            if (w.event() == rt::Event::Timer && done) w.post(rt::Event::CloseWindow);
    });
    qtui::WindowView* v = wait_view("Cursor");
    ASSERT_TRUE(v);
    // Qt reports this shape for a cursor made from a pixmap, so it shows that the image file was
    // loaded.
    EXPECT_TRUE(wait_for([&] { return v->content()->cursor().shape() == Qt::BitmapCursor; }));
    const QPalette pal = v->table("?LIST")->palette();
    // With the highlight the same colour as the background, a selected row does not stand out.
    EXPECT_EQ(pal.color(QPalette::Highlight), pal.color(QPalette::Base));
    done = true;
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
    // Removed after the wait for the window's thread, which was given this path.
    std::filesystem::remove(cursor);
}

TEST(QtCellEditor, AnEditorSitsOverItsCellAndItsKeysReachTheModel) {
    Log log;
    std::atomic<bool> done{false};
    int t = rt::START([&] {
        Window w("Cells");
        int list = w.add(ControlKind::List, "?LIST");
        w.set_format(list, "80L(2)|M~Name~@s20@80L(2)|M~Value~@s20@");
        rt::ui::Queue q{{"a", "1"}, {"b", "2"}, {"c", "3"}};
        w.from(list, &q);
        std::string value;
        int edit = w.add(ControlKind::Entry, "?EDIT", {}, list);
        w.use(edit, value);
        // Makes Enter in the editor arrive as an AlertKey event, which the loop below looks for.
        w.alert(rt::Key::Enter, edit);
        // Row 2, column 2, both counted from 1: the cell holding "2", which is index (1, 1) in the
        // Qt model.
        w.set_cell(edit, 2, 2);
        w.set_timer(5);
        w.open();
        while (w.accept()) {
            if (w.event() == rt::Event::AlertKey && w.field() == edit && w.keycode() == rt::Key::Enter) {
                // The entry's text has already reached the bound variable here; it started empty,
                // so typing xyz logs "enter xyz".
                log.add("enter " + value);
                // Row 0 is no cell, so the editor is taken off the list and hidden.
                w.set_cell(edit, 0, 2);
            }
            if (w.event() == rt::Event::Timer && done) w.post(rt::Event::CloseWindow);
        }
    });
    qtui::WindowView* v = wait_view("Cells");
    ASSERT_TRUE(v);
    QTableView* table = v->table("?LIST");
    auto* editor = child<QLineEdit>(v, "?EDIT");
    ASSERT_TRUE(table && editor);
    ASSERT_TRUE(wait_for([&] { return editor->isVisible(); }));
    // As a child of the viewport the editor shares its coordinates, so its geometry can be
    // compared directly with the cell's visualRect.
    EXPECT_EQ(editor->parentWidget(), table->viewport());
    EXPECT_TRUE(wait_for([&] { return editor->geometry() == table->visualRect(table->model()->index(1, 1)); }))
        << editor->geometry().width() << " " << table->visualRect(table->model()->index(1, 1)).width();
    editor->setFocus();
    QTest::keyClicks(editor, "xyz");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(log.wait("enter xyz"));
    EXPECT_TRUE(wait_for([&] { return !editor->isVisible(); }));
    done = true;
    EXPECT_TRUE(wait_for([&] { return !rt::thread_running(t); }));
}

}  // namespace

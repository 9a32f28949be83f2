#pragma once
// Where windows open: each window and dialog above the window that opened it and wholly on the
// screen, title bar included; the browses in the main window's area one below the other, the
// cascade starting again at the top before it leaves the area. GUI thread only.
#include <QMargins>
#include <QPoint>
#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qtui {

// The window a new window or dialog of `thread` opens over: that thread's newest window (a
// sub-window of the main window's area or a window of its own); for a thread without windows,
// the newest window of the thread that started it when that is a window of its own (a form
// that started a report or a browse: the new window opens above the form, not behind it in the
// main window's area). nullptr when none.
QWidget* opening_window(int thread);
// The parent of a new top-level window or dialog of `thread`, which keeps it above the window
// that opened it: the top-level window of opening_window(thread), else the main window.
QWidget* parent_window(int thread);

// The screen area a window may use: the available area of the screen it (else its parent,
// else the primary screen) stands on.
QRect screen_room(const QWidget* window);
// The frame the window manager puts around a top-level window (before it has one, the frame of
// the windows already shown).
QMargins window_frame(const QWidget* window);
// Moves a top-level window, and shrinks it where it is larger, so that the whole of it with its
// frame lies within its screen's room. Before the window manager has framed it, the frame of
// the windows already shown stands in for its own.
void fit_on_screen(QWidget* window);
// Centres a top-level window over `over` (nullptr: leaves it where it is) and fits it on the
// screen.
void place_over(QWidget* window, const QWidget* over);

// Keeps a sub-window wholly within its area's viewport (shrunk where it is larger).
void fit_in_area(QMdiSubWindow* sub);
// Where a new sub-window opens: a title bar below and right of the newest other one, back at
// the top left when it would reach past the viewport there.
QPoint cascade_point(QMdiArea* area, const QMdiSubWindow* sub);

// Gives the child windows of a window that is going away to its own parent (else the main
// window), so that a window still open does not go with it.
void rehome_child_windows(QWidget* window);

}  // namespace qtui

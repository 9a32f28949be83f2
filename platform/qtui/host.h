#pragma once
// Where the presenter puts windows: the program's main window and its MDI area. Without a host
// (tests, a program with no frame) every window is a top-level window of its own. GUI thread only.
#include <QMdiArea>
#include <QWidget>

namespace qtui {

void set_host(QWidget* main_window, QMdiArea* mdi_area);
QWidget* host_window();
QMdiArea* host_mdi_area();

}  // namespace qtui

/*
 * Keeps the main window and its MDI area in guarded pointers, which turn null once Qt destroys the
 * widget.
 */
#include "platform/qtui/host.h"

#include <QPointer>

namespace qtui {
namespace {
QPointer<QWidget> g_window;
QPointer<QMdiArea> g_area;
}  // namespace

void set_host(QWidget* main_window, QMdiArea* mdi_area) {
    g_window = main_window;
    g_area = mdi_area;
}
QWidget* host_window() { return g_window.data(); }
QMdiArea* host_mdi_area() { return g_area.data(); }

}  // namespace qtui

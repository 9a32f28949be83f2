/*
 * Lets any thread queue work for the GUI thread through one QObject that receives the calls.
 * GuiDispatcher creates and removes that object, and its presence is what gui_running reports.
 * post_to_gui refuses work without it, and run_gui_until stops waiting once it is gone.
 */
#include "platform/qtui/dispatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>

#include "platform/rt/handover.h"

namespace qtui {
namespace {

std::mutex g_mutex;
QObject* g_target = nullptr;  // lives on the GUI thread; guarded by g_mutex

}  // namespace

GuiDispatcher::GuiDispatcher() {
    std::lock_guard lk(g_mutex);
    g_target = new QObject;
}

GuiDispatcher::~GuiDispatcher() {
    QObject* t;
    {
        std::lock_guard lk(g_mutex);
        t = g_target;
        g_target = nullptr;
    }
    // Queued calls still waiting die with their target object.
    delete t;
}

bool post_to_gui(std::function<void()> fn) {
    // Held until the call is queued, so the destructor cannot delete the target in between.
    std::lock_guard lk(g_mutex);
    if (!g_target) return false;
    auto work = std::make_shared<std::function<void()>>(std::move(fn));
    QMetaObject::invokeMethod(g_target, rt::HandedOver([work] { (*work)(); }), Qt::QueuedConnection);
    return true;
}

bool on_gui_thread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void run_gui_until(const std::function<bool()>& done) {
    // Each pass sleeps until an event comes, so done() is tested again only after events were
    // handled.
    QEventLoop loop;
    while (!done() && gui_running()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool gui_running() {
    std::lock_guard lk(g_mutex);
    return g_target != nullptr;
}

}  // namespace qtui

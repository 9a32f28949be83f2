// A timer slot writes an int that a plain thread reads with nothing ordering the two: a race
// the tool must report with the project's suppression file in force.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {
int shared_value = 0;
std::atomic<bool> written{false};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread reader([] {
        while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
        volatile int seen = shared_value;
        (void)seen;
    });
    QTimer::singleShot(0, &app, [] {
        shared_value = 42;
        written.store(true, std::memory_order_relaxed);
    });
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    reader.join();
    return rc;
}

// The baseline of the start-up benchmark: a bare Qt main window with a menu bar and a status
// bar, nothing loaded but Qt; it ends as soon as it has been drawn.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class QuitWhenDrawn : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && !armed_) {
            armed_ = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool armed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QuitWhenDrawn drawn;
    app.installEventFilter(&drawn);
    QMainWindow window;
    window.setWindowTitle("Bare");
    for (const char* menu : {"&File", "&Edit", "&Help"}) window.menuBar()->addMenu(menu)->addAction("&Item");
    window.statusBar()->showMessage("Ready");
    window.resize(800, 600);
    window.show();
    return app.exec();
}

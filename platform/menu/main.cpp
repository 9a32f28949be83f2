// The menu program: a main window whose menus open the registered procedures by name.
// The main OS thread runs the Qt event loop only; the menu's own logic runs on thread 1, which
// starts every procedure it is asked to open on a thread of its own and receives the browses'
// user events.
#include "platform/abc/ini/ini.h"
#include "platform/access/access.h"
#include "platform/access/login_windows.h"
#include "platform/demo/demo.h"
#include "platform/qtui/dispatch.h"
#include "platform/qtui/host.h"
#include "platform/qtui/message_box.h"
#include "platform/qtui/main_frame.h"
#include "platform/qtui/presenter.h"
#include "platform/qtui/window_stack.h"
#include "platform/rt/file/stations.h"
#include "platform/rt/memory.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The menu thread's wake-up, outside the application's event numbers (1..4095).
constexpr int kWakeUp = 0x2001;
constexpr int kMenuThread = 1;

// What the main window asks of the menu thread. Kept here rather than in events: a window of
// thread 1 (the log-in) takes every event of its thread while it runs, wake-ups included.
struct Requests {
    std::mutex m;
    std::deque<std::string> names;
    bool log_in = false;
    bool quit = false;

    void open(const std::string& name) {
        {
            std::lock_guard lk(m);
            names.push_back(name);
        }
        rt::POST(kWakeUp, 0, kMenuThread);
    }
    void ask_log_in() {
        {
            std::lock_guard lk(m);
            log_in = true;
        }
        rt::POST(kWakeUp, 0, kMenuThread);
    }
    void stop() {
        {
            std::lock_guard lk(m);
            quit = true;
        }
        rt::POST(kWakeUp, 0, kMenuThread);
    }
    std::deque<std::string> take(bool& stop, bool& wants_log_in) {
        std::lock_guard lk(m);
        stop = quit;
        wants_log_in = std::exchange(log_in, false);
        return std::exchange(names, {});
    }
};

Requests& requests() {
    static Requests r;
    return r;
}

void run_if_registered(const char* name) {
    if (auto* p = rt::find_procedure(name)) p->run();
}

// Says in the main window's status bar who is logged in, or how to log in.
void show_operator(qtui::MainFrame* frame) {
    std::string login = security::ds_CurrentLogin(0);
    QString text = login.empty() ? QObject::tr("Nobody is logged in: choose File > Log In... to log in.")
                                 : QObject::tr("Logged in as %1").arg(QString::fromStdString(login));
    // Someone logged in meets an empty window: a few lines say where a new firm begins.
    QString hint = login.empty() ? QString()
                                 : QObject::tr("Where to begin:\n"
                                               "Setup > Company Setup... for the firm's name, address and taxes;\n"
                                               "Customers > Customers... and Inventory > Inventory... (Add) for a "
                                               "customer and a stock item;\n"
                                               "Invoices > Invoices... (Add) for an invoice, then Print;\n"
                                               "Utilities > Backup Data Files... for a copy of everything.");
    qtui::post_to_gui([frame, text, hint] {
        frame->show_status(text);
        frame->set_start_hint(hint);
    });
}

// Thread 1: initialises the libraries, then opens what it is asked to until told to quit. The
// browses' notices (user events) need no answer here.
void menu_thread(qtui::MainFrame* frame, int demo_records, bool init) {
    if (init) {
        run_if_registered("TABLES:INIT");
        show_operator(frame);
    }
    if (demo_records > 0) demo::make_sample(demo_records);
    for (;;) {
        bool stop = false, log_in = false;
        auto names = requests().take(stop, log_in);
        if (stop) break;
        for (auto& name : names) {
            // The gate (someone logged in, the rights it needs) is asked on the new thread.
            if (!rt::start_procedure(name)) std::fprintf(stderr, "menu: no procedure named %s\n", name.c_str());
        }
        // On a thread of its own, so that the menu goes on opening windows meanwhile.
        if (log_in)
            rt::START([frame] {
                if (security::log_in()) show_operator(frame);
            });
        // A wake-up taken by a window of this thread is made up for by the timeout.
        rt::take_event(std::chrono::milliseconds(250));
    }
    if (init) {
        // The backup the company setup asks for as the program ends (its window shows the progress).
        // Nobody logged in changed nothing: no backup then.
        if (security::ds_CurrentLevel(0) > 0) run_if_registered("WIN:BACKUPONEXIT");
        run_if_registered("TABLES:KILL");
    }
}

// The demonstration windows and report are for trying the runtime out and for tests: their
// menus show only when asked for.
bool is_demonstration(const rt::ProcedureInfo& p) {
    const std::string& n = p.name;
    static constexpr char kSuffix[] = ":DEMO";
    constexpr size_t len = sizeof kSuffix - 1;
    if (n.size() < len) return false;
    for (size_t i = 0; i < len; ++i)
        if (std::toupper(static_cast<unsigned char>(n[n.size() - len + i])) != kSuffix[i]) return false;
    return true;
}

// The menu bar as text, one item a line, sub-items indented.
void print_menu(const QList<QAction*>& actions, int depth) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        std::printf("%*s%s\n", depth * 2, "", qPrintable(a->text().remove('&')));
        if (a->menu()) print_menu(a->menu()->actions(), depth + 1);
    }
}

// Ends the process once the first window in the main window (the log-in) has been drawn: what
// the start-up benchmark times. Nothing is saved or closed (nothing was changed).
class QuitWhenDrawn : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The whole window is drawn in the same pass as its frame; the process ends after it.
        if (e->type() == QEvent::Paint && qobject_cast<QMdiSubWindow*>(o) && !armed_) {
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

// Tells the libraries once the first window in the main window (the log-in) has been drawn: the
// start's folder work, which waits for it, then begins while the log-in is answered.
class FirstWindowDrawn : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && qobject_cast<QMdiSubWindow*>(o) && !done_) {
            done_ = true;
            QTimer::singleShot(0, this, [this] {
                QCoreApplication::instance()->removeEventFilter(this);
                run_if_registered("START:WINDOWDRAWN");
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    rt::mark_presenter_thread();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvix");
    QCommandLineParser cli;
    cli.setApplicationDescription("Quorvix business manager");
    cli.addHelpOption();
    QCommandLineOption open_opt("open",
                                "Opens the menu entry NAME at start (may be repeated), once someone is logged in.",
                                "NAME");
    QCommandLineOption shot_opt("screenshot", "Saves a picture of the main window to FILE before quitting.", "FILE");
    QCommandLineOption quit_opt("quit-after", "Quits after MS milliseconds.", "MS");
    QCommandLineOption list_opt("list", "Lists the registered procedures and ends.");
    QCommandLineOption demo_opt("demo-records", "Gives the demonstration file N sample records when it has none.", "N");
    QCommandLineOption no_init_opt("no-init",
                                   "Does not start the libraries and asks for no log-in: only the demonstration windows "
                                   "and report open (they keep their own way in, for trying the runtime out and for tests).");
    QCommandLineOption demo_menu_opt("demo", "Shows the menus of the demonstration windows and report, which open without "
                                             "a log-in; everything else waits for one.");
    QCommandLineOption menus_opt("menus", "Prints the main window's menus and ends.");
    // For the start-up benchmark: the process ends as soon as the first window in the main
    // window (the log-in) has been drawn.
    QCommandLineOption drawn_opt("quit-when-drawn", "Ends as soon as the first window in the main window is drawn.");
    drawn_opt.setFlags(QCommandLineOption::HiddenFromHelp);
    cli.addOptions({open_opt, shot_opt, quit_opt, list_opt, demo_opt, no_init_opt, demo_menu_opt, menus_opt, drawn_opt});
    cli.process(app);

    if (cli.isSet(list_opt)) {
        for (auto& p : rt::procedures())
            std::printf("%s\t%s\t%s\n", p.name.c_str(), p.menu.c_str(), p.caption.c_str());
        return 0;
    }
    const bool init = !cli.isSet(no_init_opt);
    for (auto& name : cli.values(open_opt)) {
        const rt::ProcedureInfo* p = rt::find_procedure(name.toStdString());
        if (!p) {
            std::fprintf(stderr, "menu: no procedure named %s\n", qPrintable(name));
            return 2;
        }
        if (!init && !is_demonstration(*p)) {
            std::fprintf(stderr, "menu: %s needs a log-in; --no-init opens only the demonstration windows\n",
                         qPrintable(name));
            return 2;
        }
        // A form or window that is on no menu opens from the window that uses it, which checks
        // the rights it needs.
        if (p->menu.empty()) {
            std::fprintf(stderr, "menu: %s is on no menu; it opens from the window that uses it\n", qPrintable(name));
            return 2;
        }
    }

    qtui::GuiDispatcher dispatcher;
    qtui::MainFrame frame("Quorvix Business Manager");
    QuitWhenDrawn drawn;
    if (cli.isSet(drawn_opt)) app.installEventFilter(&drawn);
    FirstWindowDrawn first_drawn;
    if (init) app.installEventFilter(&first_drawn);
    auto presenter = qtui::QtPresenter::install();
    std::vector<rt::ProcedureInfo> shown;
    // Without the libraries nobody logs in: only the demonstrations are offered.
    const bool demo_menus = cli.isSet(demo_menu_opt);
    for (auto& p : rt::procedures())
        if (init ? demo_menus || !is_demonstration(p) : is_demonstration(p)) shown.push_back(std::move(p));
    frame.add_procedure_menus(shown, [](const std::string& name) { requests().open(name); });
    // Always a way in: a first start whose supervisor set-up was cancelled is offered again here.
    if (init) {
        frame.add_file_action(QObject::tr("&Log In..."), [] { requests().ask_log_in(); });
        frame.add_file_action(QObject::tr("Change &Password..."), [] { requests().open("WIN:CHANGEPASSWORD"); });
    }
    if (cli.isSet(menus_opt)) {
        frame.build_all_menus();
        print_menu(frame.menuBar()->actions(), 0);
        rt::ui::set_presenter(nullptr);
        return 0;
    }

    // Closing the main window first closes every procedure's windows, each as if its own close
    // box was pressed (a form may ask about its changes), then ends the menu thread. When a
    // window stays open (the person chose to keep it), the program stays too. The main window
    // stays until the menu thread has ended (the backup on exit shows above it); the program
    // then quits.
    bool closing = false;
    std::vector<QWidget*> tops;
    int unchanged_ticks = 0;
    frame.set_close_guard([&] {
        if (qtui::window_stack().count() > 0) {
            closing = true;
            unchanged_ticks = 0;
            tops.clear();
            return false;
        }
        requests().stop();
        if (!rt::thread_running(kMenuThread)) return true;
        // The menu thread is still starting (its log-in window may be about to open): the quit
        // holds, so whatever opens meanwhile is closed as it comes and the main window once
        // the thread has ended, rather than waiting for a person who asked to quit.
        closing = true;
        unchanged_ticks = 0;
        tops.clear();
        return false;
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!closing) return;
        auto& stack = qtui::window_stack();
        if (stack.count() == 0) {
            closing = false;
            frame.close();
            return;
        }
        std::vector<QWidget*> now;
        bool asking = false;  // a message or dialog waits for the person: give them time
        for (int t : stack.threads()) {
            now.push_back(stack.top(t));
            asking = asking || qobject_cast<QDialog*>(stack.top(t));
        }
        if (asking) unchanged_ticks = 0;
        if (now != tops) {
            tops = now;
            unchanged_ticks = 0;
            presenter->close_all();
        } else if (++unchanged_ticks > 30) {
            closing = false;  // a window chose to stay open
        }
    });
    closer.start(100);

    // The main window comes back at the size and place it had when the program last ended.
    abc::INIClass window_settings;
    window_settings.Init("menu.ini");
    frame.restore_geometry(window_settings.Fetch("MainWindow", "Geometry"));
    frame.show();
    // The icon's picture is read and decoded on the loop's first turn, not before the window shows:
    // the window system shows it as soon as it is set, and nothing of ours opens before that turn.
    QTimer::singleShot(0, &app, [] { QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)); });
    int demo_records = cli.isSet(demo_opt) ? cli.value(demo_opt).toInt() : 0;
    int first = rt::START([&frame, demo_records, init] { menu_thread(&frame, demo_records, init); });
    if (first != kMenuThread) std::fprintf(stderr, "menu: the menu thread is number %d, not 1\n", first);
    // Quit the loop once the menu thread has ended.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!rt::thread_running(first)) app.quit();
    });
    watch.start(100);

    for (auto& name : cli.values(open_opt)) requests().open(name.toStdString());

    if (cli.isSet(quit_opt)) {
        int ms = cli.value(quit_opt).toInt();
        QString shot = cli.value(shot_opt);
        QTimer::singleShot(ms, &frame, [&app, &frame, shot] {
            if (!shot.isEmpty() && !frame.grab().save(shot))
                std::fprintf(stderr, "menu: cannot write %s\n", qPrintable(shot));
            frame.close();
            // A timed run must end though no one is there to answer: boxes still waiting are
            // dismissed (their threads get the box's default), the windows asked again, and at
            // last the loop stops.
            QTimer::singleShot(3000, &frame, [&app, &frame] {
                int dismissed = 0;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject(), ++dismissed;
                // Said, so a run that should have ended by itself shows it waited.
                if (dismissed > 0)
                    std::fprintf(stderr, "menu: the timed quit dismissed %d window(s) no one answered\n", dismissed);
                frame.close();
                QTimer::singleShot(3000, &app, &QCoreApplication::quit);
            });
        });
    }
    int rc = app.exec();
    window_settings.Update("MainWindow", "Geometry", frame.geometry_text());
    // A procedure whose window opened while the program was closing is asked to close too; the
    // GUI keeps turning meanwhile so its window can go.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rt::running_threads() > 0 && std::chrono::steady_clock::now() < until) {
        presenter->close_all();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        rt::wait_all_threads(std::chrono::milliseconds(50));
    }
    // Every thread joined and the station out of the register before the exit handlers run;
    // a procedure that would not end is left to the system with the process.
    const bool ended = rt::wait_all_threads(std::chrono::milliseconds(0));
    rt::ui::set_presenter(nullptr);
    rt::file::stations::set_station(nullptr);
    if (!ended) {
        std::fprintf(stderr, "menu: %d procedure(s) did not end\n", rt::running_threads());
        std::fflush(nullptr);
        ::_exit(rc);
    }
    return rc;
}

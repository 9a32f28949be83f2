// Start-up: the time from starting `menu` in a data folder with a users store until its log-in
// window has been drawn, against a bare Qt main window with a menu and a status bar until it has
// been drawn, both as whole processes (started, drawn, ended), in interleaved pairs.
//
//   startup_bench [pairs] [folder] [small]    # 15, ./startup_data
//
// Exits 1 when a program did not draw its window, and, without "small", with 2 when the ratio
// is above the goal (1.2).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/login.h"
#include "bench/support/stats.h"

namespace {

namespace stdfs = std::filesystem;

// Starts the program in `folder` on the off-screen platform, waits for it to end (at most 30 s);
// the wall time in milliseconds, or -1 when it did not end by itself with 0.
double run(const std::string& program, const std::string& folder) {
    const auto begun = bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // What the platform says of itself on every start is not the benchmark's.
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr); !quiet) ::_exit(125);
        ::execl(program.c_str(), program.c_str(), "--quit-when-drawn", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (bench::Clock::now() - begun > std::chrono::seconds(30)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(200);
    }
    const double t = bench::ms(bench::Clock::now() - begun);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string folder = stdfs::absolute(argc > 2 ? argv[2] : "startup_data").string();
    const bool small = argc > 3 && std::string(argv[3]) == "small";
    const std::string bin = stdfs::canonical("/proc/self/exe").parent_path().string();
    const std::string menu = bin + "/menu", bare = bin + "/bare_window";
    // A folder with a supervisor: the start asks for a log-in.
    stdfs::create_directories(folder + "/data");
    const std::string home = stdfs::current_path().string();
    stdfs::current_path(folder);
    if (!bench::log_in()) return 1;
    security::ds_Logout(0);
    stdfs::current_path(home);
    // Untimed first runs: the files' first opening, the font cache.
    for (int i = 0; i < 2; ++i)
        if (run(menu, folder) < 0 || run(bare, folder) < 0) {
            std::fprintf(stderr, "a program did not draw its window and end\n");
            return 1;
        }
    bench::Pairs p;
    for (int i = 0; i < pairs; ++i) {
        double a = 0, b = 0;
        if (i % 2) a = run(bare, folder);
        b = run(menu, folder);
        if (i % 2 == 0) a = run(bare, folder);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a program did not draw its window and end\n");
            return 1;
        }
        p.add(a, b);
    }
    std::printf("start-up to the drawn log-in window against a bare Qt main window (menu and status bar): %s "
                "(goal: at most 1.2)\n",
                p.summary().c_str());
    return bench::verdict(true, !small, p.ratio() <= 1.2);
}

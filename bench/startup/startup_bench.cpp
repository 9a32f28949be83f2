// Start-up: the time from starting `menu` in a data folder with a users store until its log-in
// window has been drawn, against a bare Qt main window with a menu and a status bar until it has
// been drawn, both as whole processes (started, drawn, ended), in interleaved pairs.
//
//   startup_bench [pairs] [folder] [small]            # 15, ./startup_data
//   startup_bench [pairs] [folder] against PROGRAM    # menu against another build of it
//
// Exits 1 when a program did not draw its window, and, without "small" or "against", with 2
// when the ratio is above the goal (1.2). The processor time of each process (all its
// threads) is paired as well: on a busy machine it is the steadier figure.
#include <signal.h>
#include <sys/resource.h>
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
// the wall time in milliseconds, or -1 when it did not end by itself with 0; its processor time
// (user and system, all threads) in `cpu_ms`.
double run(const std::string& program, const std::string& folder, double& cpu_ms) {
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
    struct rusage usage {};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (bench::Clock::now() - begun > std::chrono::seconds(30)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(200);
    }
    const double t = bench::ms(bench::Clock::now() - begun);
    auto ms_of = [](const timeval& v) { return double(v.tv_sec) * 1000.0 + double(v.tv_usec) / 1000.0; };
    cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string folder = stdfs::absolute(argc > 2 ? argv[2] : "startup_data").string();
    const bool small = argc > 3 && std::string(argv[3]) == "small";
    const bool against = argc > 4 && std::string(argv[3]) == "against";
    const std::string bin = stdfs::canonical("/proc/self/exe").parent_path().string();
    const std::string menu = bin + "/menu";
    const std::string bare = against ? stdfs::absolute(argv[4]).string() : bin + "/bare_window";
    if (against && !stdfs::exists(bare)) {
        std::fprintf(stderr, "no program %s to time against\n", bare.c_str());
        return 1;
    }
    // A folder with a supervisor: the start asks for a log-in.
    stdfs::create_directories(folder + "/data");
    const std::string home = stdfs::current_path().string();
    stdfs::current_path(folder);
    if (!bench::log_in()) return 1;
    security::ds_Logout(0);
    stdfs::current_path(home);
    // Untimed first runs: the files' first opening, the font cache.
    double unused = 0;
    for (int i = 0; i < 2; ++i)
        if (run(menu, folder, unused) < 0 || run(bare, folder, unused) < 0) {
            std::fprintf(stderr, "a program did not draw its window and end\n");
            return 1;
        }
    bench::Pairs p, cpu;
    for (int i = 0; i < pairs; ++i) {
        double a = 0, b = 0, a_cpu = 0, b_cpu = 0;
        if (i % 2) a = run(bare, folder, a_cpu);
        b = run(menu, folder, b_cpu);
        if (i % 2 == 0) a = run(bare, folder, a_cpu);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a program did not draw its window and end\n");
            return 1;
        }
        p.add(a, b);
        cpu.add(a_cpu, b_cpu);
    }
    if (against) {
        std::printf("start-up to the drawn log-in window against %s: %s; processor time %.1f ms against %.1f ms: "
                    "ratio %.2f\n",
                    bare.c_str(), p.summary().c_str(), cpu.subject().median(), cpu.base().median(), cpu.ratio());
        return 0;
    }
    std::printf("start-up to the drawn log-in window against a bare Qt main window (menu and status bar): %s "
                "(goal: at most 1.2); processor time %.1f ms against %.1f ms: ratio %.2f\n",
                p.summary().c_str(), cpu.subject().median(), cpu.base().median(), cpu.ratio());
    return bench::verdict(true, !small, p.ratio() <= 1.2);
}

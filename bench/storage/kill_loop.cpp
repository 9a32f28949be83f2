// The crash test of multi-file saves, run as long as asked: a child process saves customer
// payments (ledger row, invoice, customer balance in one transaction) and is killed with SIGKILL
// at random moments; after each kill every file must pass the integrity check and the files must
// agree. Usage: storage_kill_loop [kills] [folder] [longest wait in ms] [none|folder|station]
// (defaults: 1000, ./storage_kill_data, 30, none). "folder" moves the folder to another path
// after each kill; "station" also has a second station save there while the first is dead.
// Exits 0 when no save was half-posted, no file was corrupt and no stale super-journal stayed,
// 2 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/support/stats.h"
#include "platform/rt/memory.h"
#include "tests/rt_file/payment_path.h"

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string dir = argc > 2 ? argv[2] : "storage_kill_data";
    int wait_ms = argc > 3 ? std::atoi(argv[3]) : 30;
    std::string kind = argc > 4 ? argv[4] : "none";
    auto move = kind == "folder" ? payment_path::Move::Folder : kind == "station" ? payment_path::Move::Station : payment_path::Move::None;
    if (!payment_path::setup(dir)) {
        std::fprintf(stderr, "cannot set up %s: %s %s\n", dir.c_str(), rt::ERROR().c_str(), rt::FILEERROR().c_str());
        return 1;
    }
    std::printf("one payment takes %d us here; kills come after up to %d ms\n", payment_path::payment_us(dir), wait_ms);
    auto start = std::chrono::steady_clock::now();
    payment_path::Tally t;
    const int step = 100;  // a line of progress every 100 kills
    for (int done = 0; done < kills;) {
        int n = std::min(step, kills - done);
        auto part = payment_path::kill_loop(dir, n, wait_ms * 1000, static_cast<unsigned>(done + 1), move);
        t.kills += part.kills;
        t.interrupted += part.interrupted;
        t.in_commit += part.in_commit;
        t.half_posted += part.half_posted;
        t.corrupt += part.corrupt;
        t.rows = part.rows;
        t.leftover = part.leftover;
        if (t.first_problem.empty()) t.first_problem = part.first_problem;
        done += n;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%6d kills  %5d inside a save  %4d inside its commit  %7lld payments saved  %d half-posted  "
                    "%d corrupt  %d super-journals left  %.1f s, load average %.1f\n",
                    t.kills, t.interrupted, t.in_commit, static_cast<long long>(t.rows), t.half_posted, t.corrupt, t.leftover, s,
                    bench::load_average());
        std::fflush(stdout);
        if (part.kills < n) break;
    }
    if (!t.first_problem.empty()) std::printf("first problem: %s\n", t.first_problem.c_str());
    std::filesystem::remove_all(dir);
    return t.half_posted == 0 && t.corrupt == 0 && t.leftover == 0 ? 0 : 2;
}

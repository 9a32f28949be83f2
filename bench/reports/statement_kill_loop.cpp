// The tagged finance statements, which book a finance charge for every customer that owed before
// the period, killed with SIGKILL at random moments of their run; after each kill the folder is
// moved to another path and checked, a payment recorded, and the run made again. Usage:
//   statement_kill_loop [kills] [folder] [customers]   (defaults: 200, ./statement_kill_data, 200)
// Exits 0 when no kill left some charges booked and others not (or one twice, or the ledger
// damaged), no payment recorded after a kill was lost, and every run made again booked each
// charge once; 2 otherwise.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/support/stats.h"
#include "platform/abc/ini/ini.h"
#include "tables/frame/startup.h"
#include "tests/reports_customers/statement_kill.h"

int main(int argc, char** argv) {
    namespace stdfs = std::filesystem;
    // The process of each run (statement_kill::run_child).
    if (argc > 1 && std::string(argv[1]) == "--worker") statement_kill::worker_main();
    statement_kill::worker_args = {"--worker"};
    const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
    const stdfs::path root = stdfs::absolute(argc > 2 ? argv[2] : "statement_kill_data");
    const int customers = argc > 3 ? std::atoi(argv[3]) : 200;
    const stdfs::path work = root / "work", seed = root / "seed", moved = root / "moved";
    stdfs::remove_all(root);
    stdfs::create_directories(work / "data");
    stdfs::current_path(work);
    if (sodium_init() < 0 || customers <= 0 || !statement_kill::make_folder(customers)) {
        std::fprintf(stderr, "cannot make the folder: %s\n", rt::ERROR().c_str());
        return 1;
    }
    abc::INIClass settings;
    settings.Init((root / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    statement_kill::copy_data(work, seed);
    const auto begun = std::chrono::steady_clock::now();
    const auto t = statement_kill::kill_loop(customers, seed, moved, kills, 1);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::printf("statements of %d customers, one run %.0f ms: %d kills, %d before the charges were booked, %d after, "
                "%d half booked; %d payments recorded after a kill lost; %d runs made again that did not book each "
                "charge once; %.1f s, load average %.1f\n",
                customers, t.run_us / 1000.0, t.kills, t.none, t.all, t.half_done, t.lost, t.wrong_rerun, s, bench::load_average());
    if (!t.first_problem.empty()) std::printf("first problem: %s\n", t.first_problem.c_str());
    stdfs::current_path(root.parent_path());
    stdfs::remove_all(root);
    return t.kills == kills && t.half_done == 0 && t.lost == 0 && t.wrong_rerun == 0 ? 0 : 2;
}

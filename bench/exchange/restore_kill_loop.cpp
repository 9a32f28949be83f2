// The restore of a backup killed with SIGKILL, stopped after each file its swap puts in first and
// then at random moments, each kill followed by a start from another path to the folder. Usage:
//   restore_kill_loop [kills] [folder] [customers]   (defaults: 200, ./restore_kill_data, 100)
// The backup holds a year of business; the folder restored into has 50 customers more.
// Exits 0 when no start found the folder half restored, unusable, or lost a record added after
// the start before it; 2 otherwise.
#include <cstdlib>
#include <cstring>

#include "bench/exchange/kill_folder.h"

int main(int argc, char** argv) {
    // The process each round starts and kills (whole_folder_kill::run_and_kill).
    if (argc > 1 && std::strcmp(argv[1], "--worker") == 0) return whole_folder_kill::worker_main();
    whole_folder_kill::worker_args = {"--worker"};
    const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string folder = argc > 2 ? argv[2] : "restore_kill_data";
    const int customers = argc > 3 ? std::atoi(argv[3]) : 100;
    kill_folder::Folders f;
    abc::INIClass settings;
    const std::string archive = (std::filesystem::absolute(folder) / "backup.zip").string();
    auto backup_then_more = [&] {
        std::string e;
        if (exchange::archive::write_data_archive(archive, e)) return false;
        for (int i = 0; i < 50; ++i)
            if (!whole_folder_kill::add_customer("N" + std::to_string(i))) return false;
        return true;
    };
    if (!kill_folder::start(folder, f, settings) || !kill_folder::seed_once(f, customers, 4, backup_then_more)) {
        std::fprintf(stderr, "cannot make the folder: %s\n", rt::ERROR().c_str());
        return 1;
    }
    exchange::archive::RestorePlan plan;
    std::string error;
    auto begun = std::chrono::steady_clock::now();
    if (exchange::archive::plan_restore(archive, plan, error) || exchange::archive::restore(archive, plan, error)) {
        std::fprintf(stderr, "the restore fails: %s\n", error.c_str());
        return 1;
    }
    const double one = kill_folder::seconds_since(begun);
    std::printf("one restore of %zu files takes %.0f ms here\n", plan.accepted.size(), one * 1000);
    std::fflush(stdout);
    begun = std::chrono::steady_clock::now();
    const auto t = whole_folder_kill::restore_loop(archive, f.seed, f.moved, kills, int(one * 1.2e6), 1, true);
    kill_folder::print("restore", t, kill_folder::seconds_since(begun));
    return whole_folder_kill::verdict(t, kills).empty() ? 0 : 2;
}

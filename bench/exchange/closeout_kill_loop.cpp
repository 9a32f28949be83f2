// The year-end closeout killed with SIGKILL, stopped after each of its steps first and then at
// random moments, each kill followed by a start from another path to the folder. Usage:
//   closeout_kill_loop [kills] [folder] [customers]   (defaults: 200, ./closeout_kill_data, 100)
// Exits 0 when no start found the folder half closed out, unusable, or lost a record added after
// the start before it; 2 otherwise.
#include <cstdlib>
#include <cstring>

#include "bench/exchange/kill_folder.h"

int main(int argc, char** argv) {
    // The process each round starts and kills (whole_folder_kill::run_and_kill).
    if (argc > 1 && std::strcmp(argv[1], "--worker") == 0) return whole_folder_kill::worker_main();
    whole_folder_kill::worker_args = {"--worker"};
    const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string folder = argc > 2 ? argv[2] : "closeout_kill_data";
    const int customers = argc > 3 ? std::atoi(argv[3]) : 100;
    kill_folder::Folders f;
    abc::INIClass settings;
    if (!kill_folder::start(folder, f, settings) || !kill_folder::seed_once(f, customers, 4, [] { return true; })) {
        std::fprintf(stderr, "cannot make the folder: %s\n", rt::ERROR().c_str());
        return 1;
    }
    const exchange::closeout::Options o{.end_date = rt::DATE(12, 31, 2003), .renumber = true, .first_number = 1};
    // One closeout, timed: the random kills come within 1.2 times that.
    std::string error;
    auto begun = std::chrono::steady_clock::now();
    if (exchange::closeout::run(o, error)) {
        std::fprintf(stderr, "the closeout fails: %s\n", error.c_str());
        return 1;
    }
    const double one = kill_folder::seconds_since(begun);
    std::printf("one closeout takes %.0f ms here (archive, %zu steps)\n", one * 1000, exchange::closeout::step_texts().size());
    std::fflush(stdout);
    begun = std::chrono::steady_clock::now();
    const auto t = whole_folder_kill::closeout_loop(o, f.seed, f.moved, kills, int(one * 1.2e6), 1, true);
    kill_folder::print("closeout", t, kill_folder::seconds_since(begun));
    return whole_folder_kill::verdict(t, kills).empty() ? 0 : 2;
}

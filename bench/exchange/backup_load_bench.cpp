// The backup beside `zip -5` on the same folder, and the backup while another station saves
// invoices, each of those archives restored into a folder of its own and checked (every file
// whole, every line with its invoice, balances equal to their ledgers, the running total
// counting the invoices there). Usage:
//   backup_load_bench [backups] [folder] [customers]   (defaults: 100, ./backup_load_data, 200)
// Exits 0 when no archive was damaged or of two moments, 2 otherwise.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "bench/exchange/kill_folder.h"
#include "tests/exchange/backup_load.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The station that saves meanwhile (backup_load::start_station).
    if (argc > 1 && std::string(argv[1]) == "--station") return backup_load::station_main();
    backup_load::station_args = {"--station"};
    const int backups = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::string folder = argc > 2 ? argv[2] : "backup_load_data";
    const int customers = argc > 3 ? std::atoi(argv[3]) : 200;
    kill_folder::Folders f;
    abc::INIClass settings;
    const auto add_c1 = [] {
        if (ACCESS_CUSTOMER->Open() != abc::Level::Benign) return false;
        CUS = {};
        CUS.CustomerNo = "C1";
        CUS.LName = "Station";
        const bool ok = ACCESS_CUSTOMER->Insert() == abc::Level::Benign;
        ACCESS_CUSTOMER->Close();
        return ok;
    };
    if (!kill_folder::start(folder, f, settings) || !kill_folder::seed_once(f, customers, 4, add_c1)) {
        std::fprintf(stderr, "cannot make the folder: %s\n", rt::ERROR().c_str());
        return 1;
    }
    uint64_t bytes = 0;
    for (const auto& d : exchange::archive::data_files()) bytes += std::filesystem::file_size(d.path);
    // Idle: ours and zip -5 in interleaved pairs.
    std::vector<double> ours, theirs;
    for (int i = 0; i < 7; ++i) {
        std::string error;
        auto t = std::chrono::steady_clock::now();
        if (exchange::archive::write_data_archive("../idle.zip", error)) {
            std::fprintf(stderr, "backup failed: %s\n", error.c_str());
            return 1;
        }
        ours.push_back(kill_folder::seconds_since(t));
        std::filesystem::remove("../zip.zip");
        t = std::chrono::steady_clock::now();
        if (std::system("zip -5 -q ../zip.zip data/*.Tps") != 0) return 1;
        theirs.push_back(kill_folder::seconds_since(t));
    }
    std::printf("idle folder of %.1f MB: backup %.0f ms, zip -5 %.0f ms (medians of 7 interleaved pairs), ratio %.2f\n",
                double(bytes) / 1e6, median(ours) * 1000, median(theirs) * 1000, median(ours) / median(theirs));
    // The station alone for 10 s: how long its saves take without a backup.
    std::filesystem::remove("station.txt");
    {
        const pid_t alone = backup_load::start_station();
        ::sleep(10);
        backup_load::stop_station(alone);
        const auto [longest, saves] = backup_load::station_figures();
        std::printf("the station alone: %d invoices in 10 s, its longest save %.0f ms\n", saves, longest);
        std::fflush(stdout);
    }
    // With a station saving.
    std::filesystem::remove("station.txt");
    const auto began = std::chrono::steady_clock::now();
    const pid_t station = backup_load::start_station();
    std::vector<double> loaded;
    int damaged = 0, inconsistent = 0, most = 0, fewest = 1 << 30;
    std::string first;
    for (int i = 0; i < backups; ++i) {
        std::string error;
        const auto t = std::chrono::steady_clock::now();
        const int code = exchange::archive::write_data_archive("../loaded.zip", error);
        loaded.push_back(kill_folder::seconds_since(t));
        if (code) {
            ++damaged;
            if (first.empty()) first = "backup " + std::to_string(i) + " failed: " + error;
            continue;
        }
        const auto found = backup_load::restore_and_check("../loaded.zip", f.root / "restored");
        if (!found.problem.empty()) {
            (found.problem.starts_with("the restore refused") ? damaged : inconsistent) += 1;
            if (first.empty()) first = "backup " + std::to_string(i) + ": " + found.problem;
        }
        most = std::max(most, found.invoices);
        fewest = std::min(fewest, found.invoices);
    }
    const bool alive = backup_load::stop_station(station);
    const auto [longest, saves] = backup_load::station_figures();
    const double took = kill_folder::seconds_since(began);
    std::printf("%d backups in %.0f s while a station saved %d invoices (still saving at the end: %s): backup median %.0f ms, "
                "longest %.0f ms; the station's longest save %.0f ms; archives held %d to %d posted invoices; "
                "damaged %d, of two moments %d; load average %.1f\n",
                backups, took, saves, alive ? "yes" : "NO", median(loaded) * 1000,
                *std::max_element(loaded.begin(), loaded.end()) * 1000, longest, fewest, most, damaged, inconsistent,
                bench::load_average());
    if (!first.empty()) std::printf("first problem: %s\n", first.c_str());
    return damaged || inconsistent || !alive ? 2 : 0;
}

// Stations (processes) saving payments to the same invoice and customer at full speed, each save
// over three files in one transaction that waits for the others; the first `importers` of them
// import customers into the same customer file, 10,000 to a transaction, instead. Usage:
// storage_stations [stations] [seconds] [folder] [lock wait in s] [importers]
//                  (3, 60, ./storage_stations_data, 60, 0)
// Exits 0 when no save or batch failed before its lock wait was over, every stored batch is
// there and the files agree, 2 otherwise.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/support/stats.h"
#include "platform/rt/memory.h"
#include "tests/rt_file/payment_path.h"

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    int count = argc > 1 ? std::atoi(argv[1]) : 3;
    double seconds = argc > 2 ? std::atof(argv[2]) : 60;
    std::string dir = argc > 3 ? argv[3] : "storage_stations_data";
    int lock_wait = argc > 4 ? std::atoi(argv[4]) : 60;
    int importers = argc > 5 ? std::atoi(argv[5]) : 0;
    if (!payment_path::setup(dir)) {
        std::fprintf(stderr, "cannot set up %s: %s %s\n", dir.c_str(), rt::ERROR().c_str(), rt::FILEERROR().c_str());
        return 1;
    }
    auto s = payment_path::stations(dir, count, seconds, lock_wait, importers);
    auto c = payment_path::check(dir);
    const int64_t found = payment_path::imported_customers(dir);
    const bool agree = c.problem.empty() && c.rows == s.saves && found == s.imported;
    std::printf("%d stations  %.0f s  %lld saves (%.0f a second)  %d failed  %d failed before the lock wait  "
                "longest save %.0f ms  load average %.1f  %s\n",
                count, seconds, static_cast<long long>(s.saves), s.saves / seconds, s.failed, s.failed_early, s.longest_ms,
                bench::load_average(),
                agree ? "files agree"
                      : ("files disagree: " + c.problem + (found == s.imported ? "" : " (imported rows missing)")).c_str());
    if (importers > 0)
        std::printf("%d importing  %lld batches of 10,000 stored  %d failed  longest batch %.0f ms\n", importers,
                    static_cast<long long>(s.batches), s.batches_failed, s.longest_batch_ms);
    if (!s.first_problem.empty()) std::printf("first failure: %s\n", s.first_problem.c_str());
    std::filesystem::remove_all(dir);
    return s.failed_early == 0 && s.batches_failed == 0 && agree ? 0 : 2;
}

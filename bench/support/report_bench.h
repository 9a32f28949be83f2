#pragma once
// What the report benchmarks share: wall time in milliseconds, the resident set, and a stand-in
// printer that counts the pages a run hands it (printing nothing, so only the run is timed).
#include <chrono>
#include <cstdio>
#include <string>

#include "data/globals/globals.h"
#include "platform/rt/print/printer.h"

namespace bench {

using Clock = std::chrono::steady_clock;
inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The resident set now (not the peak), from /proc.
inline long rss_mb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4096 / (1024 * 1024);
}

// While it lives, reports print to it without a preview; `pages` is the last run's page count.
class PageCounter {
public:
    PageCounter() {
        rt::print::OutputBackend b;
        b.print = [this](const rt::print::PageList& list, const rt::print::PrinterSettings&, const std::string&) {
            pages = int(list.size());
            return rt::print::PrintResult{true, {}, {}};
        };
        rt::print::set_output_backend(b);
        GLO.PRINTPREVIEW = 0;
    }
    ~PageCounter() { rt::print::set_output_backend({}); }
    PageCounter(const PageCounter&) = delete;
    PageCounter& operator=(const PageCounter&) = delete;
    int pages = 0;
};

}  // namespace bench

#pragma once
// What the report benchmarks share: the resident set, the data folder filled once, and a stand-in
// printer that counts the pages a run hands it (printing nothing, so only the run is timed).
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "bench/support/stats.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/print/printer.h"
#include "reports/frame/report_frame.h"

namespace bench {

// A day as the date prompt takes it typed (mm/dd/yyyy).
inline std::string date_text(int32_t d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", rt::MONTH(d), rt::DAY(d), rt::YEAR(d));
    return buf;
}

// Fills the file with n records unless it has n already: `make(i)` sets the record buffer of
// record i; written in streamed batches of 50,000. False when the file cannot be opened or written.
inline bool fill_once(rt::file::File& file, const char* what, int n, const std::function<void(int)>& make) {
    namespace fs = rt::file;
    fs::OPEN(file);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(file) == n) {
        fs::CLOSE(file);
        return true;
    }
    std::printf("Writing %d %s (once)...\n", n, what);
    std::fflush(stdout);
    fs::EMPTY(file);
    fs::STREAM(file);
    for (int i = 0; i < n; ++i) {
        make(i);
        fs::ADD(file);
        if (i % 50000 == 49999) {
            fs::FLUSH(file);
            fs::STREAM(file);
        }
    }
    fs::FLUSH(file);
    fs::CLOSE(file);
    return rt::ERRORCODE() == 0;
}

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

// The largest resident set the process has had, in megabytes (the data files' memory maps,
// which a walk reads through, counted).
inline long peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The process's own memory now (anonymous resident memory: no file's pages), in megabytes.
inline long heap_mb() {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "RssAnon: %ld", &kb) == 1) break;
        std::fclose(f);
    }
    return kb / 1024;
}

// The largest heap_mb() seen while it lives (sampled every 10 ms).
class HeapPeak {
public:
    HeapPeak() : sampler_([this] {
        // A diagnosis: with BENCH_HEAP_TRACE=<file>, the allocator's own figures (MB) every
        // 100 ms, and its report by heap at the end.
        FILE* trace = std::getenv("BENCH_HEAP_TRACE") ? std::fopen(std::getenv("BENCH_HEAP_TRACE"), "a") : nullptr;
        const auto begun = std::chrono::steady_clock::now();
        for (int tick = 0; !stop_; ++tick) {
            peak_ = std::max(peak_.load(), heap_mb());
            if (trace && tick % 10 == 0) {
                const struct mallinfo2 mi = mallinfo2();
                const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
                std::fprintf(trace, "%lld ms: RssAnon %ld, heap %zu (in use %zu, free %zu), mapped %zu\n",
                             static_cast<long long>(at.count()), heap_mb(), mi.arena >> 20, mi.uordblks >> 20,
                             mi.fordblks >> 20, mi.hblkhd >> 20);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (trace) {
            malloc_info(0, trace);
            std::fclose(trace);
        }
    }) {}
    ~HeapPeak() {
        stop_ = true;
        sampler_.join();
    }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;
    long mb() const { return std::max(peak_.load(), heap_mb()); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread sampler_;
};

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
    }
    ~PageCounter() { rt::print::set_output_backend({}); }
    PageCounter(const PageCounter&) = delete;
    PageCounter& operator=(const PageCounter&) = delete;
    int pages = 0;

private:
    // Runs print at once whatever the report setup says about previewing.
    reports::PreviewChoice no_preview_{false};
};

}  // namespace bench

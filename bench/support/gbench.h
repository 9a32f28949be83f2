#pragma once
// Benchmarks written with Google Benchmark: three repetitions reported as their median and
// range unless the command line asks otherwise (the library's header line gives the load
// average), and a benchmark that fails (SkipWithError through `fail`) makes the program exit 1.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

inline std::atomic<bool>& any_failed() {
    static std::atomic<bool> failed{false};
    return failed;
}

inline void fail(benchmark::State& state, const char* why) {
    any_failed() = true;
    state.SkipWithError(why);
}

inline int run_benchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    for (int i = 1; i < argc; ++i) repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char reps[] = "--benchmark_repetitions=3";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) {
        args.push_back(reps);
        args.push_back(aggregates);
    }
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return any_failed() ? 1 : 0;
}

}  // namespace bench

#pragma once
// What every benchmark reports: the median of its runs with their range, and the machine's load
// average while they ran (on a shared machine a figure means little without it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The load average over the last minute, from /proc/loadavg (-1 when it cannot be read).
inline double load_average() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

// Times of runs (milliseconds), each with the load average as it ended.
class Runs {
public:
    void add(double ms) {
        times_.push_back(ms);
        const double l = load_average();
        low_ = times_.size() == 1 ? l : std::min(low_, l);
        high_ = times_.size() == 1 ? l : std::max(high_, l);
    }
    // Times a callable, once.
    template <class F>
    double time(F&& f) {
        const auto begun = Clock::now();
        f();
        const double t = ms(Clock::now() - begun);
        add(t);
        return t;
    }
    size_t count() const { return times_.size(); }
    // With an even count, the mean of the two middle runs.
    double median() const {
        if (times_.size() % 2 == 1 || times_.empty()) return at(0.5);
        std::vector<double> v = times_;
        std::sort(v.begin(), v.end());
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double fastest() const { return at(0); }
    double slowest() const { return at(1); }
    // The time below which that share of the runs lie (0: the fastest, 1: the slowest).
    double at(double share) const {
        if (times_.empty()) return 0;
        std::vector<double> v = times_;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(share * double(v.size() - 1) + 0.5))];
    }
    // "median 123.4 ms of 5 runs (118.0 - 130.2 ms), load average 3.1 - 4.0"
    std::string summary() const {
        char b[160];
        std::snprintf(b, sizeof b, "median %.1f ms of %zu run%s (%.1f - %.1f ms), %s", median(), count(),
                      count() == 1 ? "" : "s", fastest(), slowest(), load().c_str());
        return b;
    }
    std::string load() const {
        char b[64];
        if (low_ == high_) std::snprintf(b, sizeof b, "load average %.1f", low_);
        else std::snprintf(b, sizeof b, "load average %.1f - %.1f", low_, high_);
        return b;
    }

private:
    std::vector<double> times_;
    double low_ = -1, high_ = -1;
};

// Interleaved pairs: each pair times a baseline (the bare tool, the short history, the build
// before) and the subject one after the other, the first of the two alternating between pairs,
// so a burst of load falls on both alike. A ratio is the median of the pairs' ratios: one
// loaded pair does not decide it.
class Pairs {
public:
    void add(double base_ms, double subject_ms) {
        base_.add(base_ms);
        subject_.add(subject_ms);
        ratios_.add(base_ms > 0 ? subject_ms / base_ms : 0);
    }
    size_t count() const { return ratios_.count(); }
    double ratio() const { return ratios_.median(); }
    const Runs& base() const { return base_; }
    const Runs& subject() const { return subject_; }
    const Runs& ratios() const { return ratios_; }
    // "8.1 ms against 7.9 ms: ratio 1.03 (0.95 - 1.10) over 7 pairs, load average 3.1 - 4.0"
    std::string summary() const {
        char b[200];
        std::snprintf(b, sizeof b, "%.2f ms against %.2f ms: ratio %.2f (%.2f - %.2f) over %zu pair%s, %s",
                      subject_.median(), base_.median(), ratio(), ratios_.fastest(), ratios_.slowest(), count(),
                      count() == 1 ? "" : "s", ratios_.load().c_str());
        return b;
    }

private:
    Runs base_, subject_, ratios_;
};

// A benchmark run at its full size checks its target; at a smaller size (the CTest run) only
// that its output is right, so that a loaded machine fails no test.
inline int verdict(bool correct, bool full_size, bool target_met) {
    if (!correct) return 1;
    if (full_size && !target_met) return 2;
    return 0;
}

}  // namespace bench

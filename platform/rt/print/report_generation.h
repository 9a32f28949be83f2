#pragma once
// Shared by the report's controls (controls.cpp) and its walk (report.cpp).
#include <atomic>
#include <cstdint>

namespace rt::print::detail {

// Bumped whenever a control is given a total, a tally, a page number, or a band a control:
// reports find their totalled and snapshot controls again.
extern std::atomic<uint64_t> g_totals_generation;

}  // namespace rt::print::detail

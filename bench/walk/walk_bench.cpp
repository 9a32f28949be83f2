// The soak of the clerk's walk: `walks` walks of `steps` steps each (seeds 1, 2, ...), every one
// from the firm's fresh folder (odd seeds charge back-ordered units at once, even ones when filled), the folder checked against itself and the walk's model after
// every step. Prints the steps made, the violations found (a failing walk is cut down to its
// shortest failing sequence, which is printed) and the rate; exits 1 on any violation.
//
//   build/bin/walk_bench [steps per walk] [walks] [first seed]
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/rt/memory.h"
#include "tests/invariants/walk.h"
#include "tests/invariants/walk_firm.h"

namespace {

size_t g_steps = 10000, g_walks = 100;
uint64_t g_first = 1;

class WalkSoak : public invariants_test::WalkFirm {};

TEST_F(WalkSoak, Walks) {
    const auto began = std::chrono::steady_clock::now();
    size_t made = 0, failed = 0;
    for (size_t w = 0; w < g_walks; ++w) {
        const uint64_t seed = g_first + w;
        const auto steps = walk::steps(seed, g_steps);
        const auto fresh = [this, seed] { reset(seed); };
        const walk::Outcome o = walk::run(steps, data(), fresh);
        made += o.ok ? steps.size() : o.failed_at + 1;
        if (!o.ok) {
            ++failed;
            const auto shortest = walk::shrink(steps, data(), fresh);
            std::printf("seed %llu failed at step %zu:\n%s%s", (unsigned long long)seed, o.failed_at + 1,
                        invariants::describe(o.violations).c_str(),
                        walk::report(shortest, walk::run(shortest, data(), fresh)).c_str());
        }
        std::printf("walk %zu (seed %llu): %s, %zu steps made so far\n", w + 1, (unsigned long long)seed,
                    o.ok ? "0 violations" : "VIOLATIONS", made);
        std::fflush(stdout);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("walk_bench: %zu walks of %zu steps (seeds %llu to %llu): %zu steps made, %zu walks with violations, "
                "%.0f s, %.0f steps/s\n",
                g_walks, g_steps, (unsigned long long)g_first, (unsigned long long)(g_first + g_walks - 1), made, failed,
                s, double(made) / s);
    EXPECT_EQ(failed, 0u);
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) g_steps = std::strtoull(argv[1], nullptr, 10);
    if (argc > 2) g_walks = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) g_first = std::strtoull(argv[3], nullptr, 10);
    return RUN_ALL_TESTS();
}

// The soak of the clerk's walk: `walks` walks of `steps` steps each (seeds 1, 2, ...), every one
// from the firm's fresh folder (odd seeds charge back-ordered units at once, even ones when filled), the folder checked against itself and the walk's model after
// every step. Prints the steps made, the violations found (a failing walk is cut down to its
// shortest failing sequence, which is printed) and the rate; exits 1 on any violation.
//
// The counts of postings/coverage.h go to coverage.tsv in the working folder after every walk;
// `walk_bench table FILE...` sums such files into the README's table (every posting function the
// headers of postings/ declare, those at 0 named after it), then every posting button of the
// walk's table (tests/walk/posting_buttons.h) with its presses, those never pressed named.
//
// `walk_bench stations` walks two stations at once over one folder (tests/stations/stations.h):
// `pairs` runs of `steps` steps a station, the pair's seed choosing the firm's setting, each
// station its own draw, the folder checked at a quiet point every `quiet` steps;
// `walk_bench forms-stations` the same with each station a clerk at its own windows
// (tests/walk/clerk.h).
//
//   build/bin/walk_bench [steps per walk] [walks] [first seed]
//   build/bin/walk_bench stations [steps a station] [pairs] [first seed] [quiet] [pause, microseconds]
//   build/bin/walk_bench forms-stations [steps a station] [pairs] [first seed] [quiet]
//   build/bin/walk_bench table soak/p*/coverage.tsv
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/rt/memory.h"
#include "postings/coverage.h"
#include "tests/support/button_coverage.h"
#include "tests/support/posting_coverage.h"
#include "tests/support/source_tree.h"
#include "tests/invariants/walk.h"
#include "tests/invariants/walk_firm.h"
#include "tests/stations/stations.h"
#include "tests/walk/clerk.h"

namespace {

size_t g_steps = 10000, g_walks = 100, g_quiet = 25;
uint64_t g_first = 1;
bool g_stations = false, g_forms = false;
long g_pause_us = 2000;
std::filesystem::path g_coverage;  // coverage.tsv in the folder the program started in

class WalkSoak : public invariants_test::WalkFirm {};

TEST_F(WalkSoak, Walks) {
    if (g_stations) GTEST_SKIP();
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
        posting_coverage::Table reached;
        posting_coverage::add(reached, postings::coverage::counts());
        posting_coverage::save(reached, g_coverage);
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

TEST_F(WalkSoak, TwoStations) {
    if (!g_stations || g_forms) GTEST_SKIP();
    const auto began = std::chrono::steady_clock::now();
    size_t made = 0, refused = 0, checks = 0, turns = 0, failed = 0;
    posting_coverage::Table reached;
    std::map<std::string, size_t> reasons;
    stations::Options<> options;
    options.quiet_every = g_quiet;
    options.pause = std::chrono::microseconds(g_pause_us);
    for (size_t w = 0; w < g_walks; ++w) {
        const uint64_t seed = g_first + w;
        reset(seed);
        std::vector<walk::Step> steps[2] = {stations::steps(seed * 1000 + 1, g_steps),
                                            stations::steps(seed * 1000 + 2, g_steps)};
        std::error_code ec;
        std::filesystem::remove_all(work_ / "logs", ec);
        const stations::Outcome o = stations::run(data(), steps, work_ / "logs", options);
        made += o.made[0] + o.made[1];
        refused += o.refused[0] + o.refused[1];
        checks += o.checks;
        turns += o.turns;
        for (const auto& [f, c] : o.coverage) posting_coverage::add(reached, {c});
        for (const auto& [why, n] : o.refusals) reasons[why] += n;
        posting_coverage::save(reached, g_coverage);
        if (!o.ok) {
            ++failed;
            std::printf("pair %zu (seed %llu) failed:\n%s", w + 1, (unsigned long long)seed, stations::report(o).c_str());
        }
        std::printf("pair %zu (seed %llu): %s, %zu steps made so far (%zu refused), %zu checks, %zu turns\n", w + 1,
                    (unsigned long long)seed, o.ok ? "0 violations" : "VIOLATIONS", made, refused, checks, turns);
        std::fflush(stdout);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("walk_bench stations: %zu pairs of %zu steps a station (seeds %llu to %llu): %zu steps made (%zu "
                "refused), %zu checks, %zu turns between the stations, %zu pairs with violations, %.0f s, %.0f steps/s\n",
                g_walks, g_steps, (unsigned long long)g_first, (unsigned long long)(g_first + g_walks - 1), made,
                refused, checks, turns, failed, s, double(made) / s);
    for (const auto& [why, n] : reasons) std::printf("  refused %zu times: %s\n", n, why.c_str());
    EXPECT_EQ(failed, 0u);
}

// Each station a clerk at its own windows (tests/walk/clerk.h). The clerk gives up a save the
// windows refuse; a step the windows would not take as the clerk expects is legal only while
// the other station was making a step of its own.
TEST_F(WalkSoak, FormsAtTwoStations) {
    if (!g_forms) GTEST_SKIP();
    const auto began = std::chrono::steady_clock::now();
    size_t made = 0, refused = 0, checks = 0, failed = 0;
    posting_coverage::Table reached;
    stations::Options<clerk::Step> options;
    options.quiet_every = g_quiet;
    options.pause = std::chrono::microseconds(0);  // the windows' own waits let the other station in
    options.refusal_needs_other = true;
    const std::function<std::unique_ptr<clerk::Clerk>()> make = [this] { return clerk::at_two_stations(ui, data()); };
    for (size_t w = 0; w < g_walks; ++w) {
        const uint64_t seed = g_first + w;
        reset(seed);
        std::vector<clerk::Step> steps[2] = {clerk::steps(seed * 1000 + 1, g_steps), clerk::steps(seed * 1000 + 2, g_steps)};
        std::error_code ec;
        std::filesystem::remove_all(work_ / "logs", ec);
        const stations::Outcome o = stations::run(data(), steps, make, work_ / "logs", options);
        made += o.made[0] + o.made[1];
        refused += o.refused[0] + o.refused[1];
        checks += o.checks;
        for (const auto& [f, c] : o.coverage) posting_coverage::add(reached, {c});
        posting_coverage::save(reached, g_coverage);
        if (!o.ok) {
            ++failed;
            std::printf("pair %zu (seed %llu) failed:\n%s", w + 1, (unsigned long long)seed, stations::report(o).c_str());
        }
        std::printf("pair %zu (seed %llu): %s, %zu steps made so far (%zu refused), %zu checks\n", w + 1,
                    (unsigned long long)seed, o.ok ? "0 violations" : "VIOLATIONS", made, refused, checks);
        std::fflush(stdout);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("walk_bench forms-stations: %zu pairs of %zu steps a station: %zu steps made (%zu refused), %zu checks, "
                "%zu pairs with violations, %.0f s, %.1f steps/s\n",
                g_walks, g_steps, made, refused, checks, failed, s, double(made) / s);
    EXPECT_EQ(failed, 0u);
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    if (argc > 1 && std::string(argv[1]) == "table") {
        posting_coverage::Table t;
        for (int i = 2; i < argc; ++i)
            if (!posting_coverage::load(t, argv[i])) std::fprintf(stderr, "walk_bench: cannot read %s\n", argv[i]);
        const auto functions = posting_coverage::posting_functions(test_support::source_tree() / "postings");
        posting_coverage::Table postings, buttons;
        for (const auto& [name, c] : t) (button_coverage::is_button(name) ? buttons : postings)[name] = c;
        std::printf("%s", posting_coverage::markdown(postings, functions).c_str());
        const auto zero = posting_coverage::unreached(postings, functions);
        std::printf("\n%zu posting functions, %zu never reached\n", functions.size(), zero.size());
        for (const auto& f : zero) std::printf("  %s\n", f.c_str());
        // Every posting button of the walk's table, with its presses; a press counted under a
        // button the table does not name shows after them.
        std::printf("\n| Window | Button | Presses |\n|---|---|---|\n");
        std::vector<std::string> unpressed;
        std::set<std::string> listed;
        for (const auto& b : clerk::posting_buttons()) {
            const button_coverage::Key k{b.window, b.control};
            listed.insert(button_coverage::row_name(k));
            const uint64_t n = button_coverage::presses(buttons, k);
            std::printf("| %s | `%s` | %llu |\n", b.window, b.control, (unsigned long long)n);
            if (!n) unpressed.push_back(std::string(b.window) + " " + b.control);
        }
        for (const auto& [name, c] : buttons)
            if (!listed.count(name)) std::printf("| %s (not in the table) | | %llu |\n", name.c_str() + std::strlen(button_coverage::kPrefix), (unsigned long long)c.calls);
        std::printf("\n%zu posting buttons, %zu never pressed\n", clerk::posting_buttons().size(), unpressed.size());
        for (const auto& b : unpressed) std::printf("  %s\n", b.c_str());
        return zero.empty() && unpressed.empty() ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    g_coverage = std::filesystem::absolute("coverage.tsv");  // the fixture works in a folder of its own
    if (argc > 1 && (std::string(argv[1]) == "stations" || std::string(argv[1]) == "forms-stations")) {
        g_stations = true;
        g_forms = std::string(argv[1]) == "forms-stations";
        g_steps = 1000;
        g_walks = 10;
        --argc, ++argv;
        if (argc > 4) g_quiet = std::strtoull(argv[4], nullptr, 10);
        if (argc > 5) g_pause_us = std::strtol(argv[5], nullptr, 10);
    }
    if (argc > 1) g_steps = std::strtoull(argv[1], nullptr, 10);
    if (argc > 2) g_walks = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) g_first = std::strtoull(argv[3], nullptr, 10);
    return RUN_ALL_TESTS();
}

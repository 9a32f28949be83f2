/*
 * Runs a clerk walk chosen by environment variables and, when it fails, shrinks its steps and
 * reports both runs.
 */
#include <gtest/gtest.h>
#include "tests/invariants/walk_firm.h"
#include "tests/walk/clerk.h"
namespace {
class Scratch : public invariants_test::WalkFirm {};
TEST_F(Scratch, Seed) {
    const auto fresh = [this] { reset(); };
    const char* s = std::getenv("SEED");
    const char* n = std::getenv("N");
    // Unset, SEED counts as 11 and N as 40; atol reads non-numeric text as 0.
    const auto steps = clerk::steps(s ? std::atol(s) : 11, n ? std::atol(n) : 40);
    auto o = clerk::run(steps, ui, data(), fresh);
    if (o.ok) return;
    auto sh = clerk::shrink(steps, ui, data(), fresh, {}, std::chrono::seconds(240));
    // failed_at and the violations belong to the full walk, the report to the shrunk steps run
    // again.
    ADD_FAILURE() << "failed at " << o.failed_at << " " << invariants::describe(o.violations) << clerk::report(sh, clerk::run(sh, ui, data(), fresh));
}
}

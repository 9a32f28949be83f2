// The clerk's walk through the windows in the suite: several seeds, the folder checked after
// every step against itself and the walk's model; a failing seed prints the shortest sequence of
// the clerk's steps that still fails, ready to paste into a test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "tests/invariants/walk_firm.h"
#include "tests/walk/clerk.h"

namespace {

class FormsWalk : public invariants_test::WalkFirm {
protected:
    clerk::Outcome run(const std::vector<clerk::Step>& steps, const clerk::After& after = {}) {
        return clerk::run(steps, ui, data(), [this] { reset(); }, after);
    }
    std::vector<clerk::Step> shrink(const std::vector<clerk::Step>& steps, const clerk::After& after = {}) {
        return clerk::shrink(steps, ui, data(), [this] { reset(); }, after);
    }
};

class FormsWalkSeeds : public FormsWalk, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(FormsWalkSeeds, TheFolderKeepsItsInvariantsAfterEveryStep) {
    // CLERK_STEPS sets another length (a soak, or a short run while mending).
    const char* n = std::getenv("CLERK_STEPS");
    const auto steps = clerk::steps(GetParam(), n ? size_t(std::atol(n)) : 600);
    const auto start = std::chrono::steady_clock::now();
    const clerk::Outcome o = run(steps);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seed %llu: %zu steps in %.1f s (%.0f steps/s; the windows %.1f s, the checks %.1f s)\n",
                (unsigned long long)GetParam(), steps.size(), seconds, double(steps.size()) / seconds, o.step_seconds,
                o.check_seconds);
    if (o.ok) return;
    const auto shortest = shrink(steps);
    ADD_FAILURE() << "seed " << GetParam() << " failed at step " << (o.failed_at + 1) << " ("
                  << clerk::describe(steps[o.failed_at]) << "):\n"
                  << invariants::describe(o.violations) << clerk::report(shortest, run(shortest));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FormsWalkSeeds, ::testing::Values(1u, 2u, 3u, 4u));

// One family of steps among the invoices it works on: each family passes alone before it is
// drawn with the others.
struct Family {
    const char* name;
    std::vector<clerk::Kind> kinds;
};
class FormsWalkFamilies : public FormsWalk, public ::testing::WithParamInterface<Family> {};

TEST_P(FormsWalkFamilies, KeepTheFolderSoundAlone) {
    const char* n = std::getenv("CLERK_STEPS");
    for (uint64_t seed : {11u, 12u}) {
        const auto steps = clerk::steps_of(seed, n ? size_t(std::atol(n)) / 4 : 120, GetParam().kinds);
        const clerk::Outcome o = run(steps);
        if (o.ok) continue;
        const auto shortest = shrink(steps);
        ADD_FAILURE() << GetParam().name << ", seed " << seed << " failed at step " << (o.failed_at + 1) << " ("
                      << clerk::describe(steps[o.failed_at]) << "):\n"
                      << invariants::describe(o.violations) << clerk::report(shortest, run(shortest));
    }
}

using K = clerk::Kind;
INSTANTIATE_TEST_SUITE_P(
    Families, FormsWalkFamilies,
    ::testing::Values(Family{"CreditMemos", {K::NewInvoice, K::NewInvoice, K::Payment, K::VoidInvoice, K::DeleteInvoice,
                                             K::NewMemo, K::NewMemo, K::NewMemo, K::ChangeMemo, K::CopyMemo,
                                             K::VoidMemo, K::DeleteMemo}},
                      Family{"PurchaseOrders", {K::NewOrder, K::NewOrder, K::ChangeOrder, K::CopyOrder, K::VoidOrder,
                                                K::DeleteOrder, K::OrderPayment, K::Receive, K::Receive,
                                                K::VendorPayment}}),
    [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

}  // namespace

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

// A saved invoice's customer typed anew, then Payment (which saves the invoice as the form holds
// it), then the form given up by Cancel, or by the close box answered No after a line added: the
// invoice, its charge and its payment stay the new customer's, and the clerk's books say so.
TEST_F(FormsWalk, PaymentSavesTheChangedInvoiceWhateverBecomesOfTheForm) {
    const std::vector<std::vector<clerk::Step>> walks = {
        {
            // Invoices... | ?INSERT | press; customer C1, S1 x 2; closed, saved
            {clerk::Kind::NewInvoice, 2152296008u, 372560217u, 309457262u},
            // Change the Invoice... | ?INV:CUSTOMERNO | type | C3; ?PAYMENTBUTTON; ?INSERT, ?OK;
            // the list closed; ?CANCEL
            {clerk::Kind::ChangeInvoice, 1801189930u, 1152936666u, 68334472u},
        },
        {
            // Add an Invoice... | customer C2, S3 x 2; ?OK
            {clerk::Kind::NewInvoice, 3003410383u, 1225683514u, 3921213167u},
            // Change the Invoice... | ?INV:CUSTOMERNO | type | C3; ?PAYMENTBUTTON; 6.25 paid; a line
            // S3 x 2 added; the close box, "Update Cancelled" answered No
            {clerk::Kind::ChangeInvoice, 2743334431u, 1222583166u, 107132569u},
        },
    };
    for (const auto& steps : walks) {
        const clerk::Outcome o = run(steps);
        EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    }
}

}  // namespace

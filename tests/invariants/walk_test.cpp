// The clerk's walk in the suite: 10,000 steps over four seeds (two firms charging back-ordered
// units at once, two when filled), the folder checked after every step against itself and the
// walk's model. A failing seed prints the shortest sequence that
// still fails.
#include <gtest/gtest.h>

#include "tests/invariants/walk.h"
#include "tests/invariants/walk_firm.h"

namespace invariants_test {
namespace {

class ClerksWalk : public WalkFirm, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(ClerksWalk, TheFolderKeepsItsInvariantsAfterEveryStep) {
    const uint64_t seed = GetParam();
    const auto steps = walk::steps(seed, 2500);
    const auto fresh = [this, seed] { reset(seed); };
    const walk::Outcome o = walk::run(steps, data(), fresh);
    if (o.ok) return;
    const auto shortest = walk::shrink(steps, data(), fresh);
    const walk::Outcome again = walk::run(shortest, data(), fresh);
    ADD_FAILURE() << "seed " << GetParam() << " failed at step " << (o.failed_at + 1) << " ("
                  << walk::describe(steps[o.failed_at]) << "):\n"
                  << invariants::describe(o.violations) << walk::report(shortest, again);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ClerksWalk, ::testing::Values(1u, 2u, 3u, 4u));

// The walk is reproducible: a seed makes the same steps and ends with the same model.
TEST_F(WalkFirm, ASeedMakesTheSameWalk) {
    const auto a = walk::steps(7, 300), b = walk::steps(7, 300);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(walk::describe(a[i]), walk::describe(b[i]));
    EXPECT_NE(walk::describe(walk::steps(8, 1)[0]) + walk::describe(walk::steps(8, 2)[1]),
              walk::describe(a[0]) + walk::describe(a[1]));
}

// A payment lost behind the clerk's back, the folder left agreeing with itself (row, invoice and
// balance all without it): the model catches it on that step, and the walk is cut down to the
// steps that make it.
TEST_F(WalkFirm, ALostPaymentIsCaughtAndCutDownToTheStepsThatMakeIt) {
    const std::vector<walk::Step> steps = {{walk::Kind::Order, 1, 2, 3},   {walk::Kind::Invoice, 0, 5, 1},
                                           {walk::Kind::Quote, 1, 1, 1},   {walk::Kind::Payment, 0, 0, 0},
                                           {walk::Kind::Receive, 0, 0, 1}, {walk::Kind::Invoice, 2, 9, 2}};
    ASSERT_TRUE(walk::run(steps, data(), [this] { reset(); }).ok);
    const walk::After lose = [](const walk::Step& s) {
        if (s.kind != walk::Kind::Payment) return;
        FinanceRecord row{};
        ACCESS_FINANCE->Open();
        rt::file::SET(ACCESS_FINANCE->file());
        while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
            if (!FIN.CheckInvoice && FIN.CreditMemoNo == 0) row = FIN;
        ACCESS_FINANCE->Close();
        // Taken back as if never made (a walk cut down without its invoice pays nothing).
        if (row.RECORDNO) { EXPECT_TRUE(test_posting::change_payment(row.RECORDNO, -1)); }
    };
    const walk::Outcome o = walk::run(steps, data(), [this] { reset(); }, lose);
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.failed_at, 3u);
    bool named = false;
    for (const auto& v : o.violations) named = named || v.find("the clerk received") != std::string::npos;
    EXPECT_TRUE(named) << invariants::describe(o.violations);
    const auto shortest = walk::shrink(steps, data(), [this] { reset(); }, lose);
    ASSERT_EQ(shortest.size(), 2u) << walk::report(shortest, walk::run(shortest, data(), [this] { reset(); }, lose));
    EXPECT_EQ(shortest[0].kind, walk::Kind::Invoice);
    EXPECT_EQ(shortest[1].kind, walk::Kind::Payment);
}

// Shortest sequences the walk found failing, each a fault mended since.
TEST_F(WalkFirm, SequencesTheWalkFoundFailingHold) {
    using walk::Kind;
    const std::vector<std::pair<const char*, std::vector<walk::Step>>> found = {
        // A recurring invoice dated back and kept by a closeout had its charge folded into the
        // opening balance: deleting it later took the charge off the balance a second time.
        {"recurring invoice kept by a closeout, then deleted",
         {{Kind::Recurring, 3, 5, 0}, {Kind::Closeout, 0, 0, 0}, {Kind::DeleteInvoice, 0, 0, 0}}},
        // The closeout removed the received-stock rows of an order it kept: the order's lines
        // were due again whole.
        {"order received in part, then a closeout",
         {{Kind::Order, 0, 1, 0}, {Kind::Receive, 0, 0, 0}, {Kind::Closeout, 0, 0, 0}, {Kind::Receive, 0, 0, 0}}},
        // The closeout folded the row of a memo it kept into the opening balance, the memo's
        // invoice being closed out: voiding the memo later gave its credit back a second time.
        {"credit memo of an invoice the closeout removes, voided after it",
         {{Kind::Recurring, 0, 5, 1}, {Kind::Memo, 0, 0, 0}, {Kind::Closeout, 0, 0, 0}, {Kind::VoidMemo, 0, 0, 0}}},
    };
    for (const auto& [what, steps] : found) {
        SCOPED_TRACE(what);
        const walk::Outcome o = walk::run(steps, data(), [this] { reset(); });
        EXPECT_TRUE(o.ok) << walk::report(steps, o);
    }
}

}  // namespace
}  // namespace invariants_test

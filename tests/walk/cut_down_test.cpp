// A fault planted behind the clerk's back is caught on the step that meets it, and the walk is
// cut down to the few steps that make it, printed as steps ready to paste into a test.
#include <gtest/gtest.h>

#include "tests/invariants/walk_firm.h"
#include "tests/support/posting.h"
#include "tests/walk/clerk.h"

namespace {

class CutDown : public invariants_test::WalkFirm {};

// A payment the clerk made through the payment window taken back as if never made, the folder
// left agreeing with itself (row, invoice and balance all without it).
void lose_last_payment(const clerk::Step& s) {
    if (s.kind != clerk::Kind::Payment) return;
    FinanceRecord row{};
    ACCESS_FINANCE->Open();
    rt::file::SET(ACCESS_FINANCE->file());
    while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
        if (!FIN.CheckInvoice && FIN.CreditMemoNo == 0 && FIN.AmountPaid > 0) row = FIN;
    ACCESS_FINANCE->Close();
    if (row.RECORDNO) { EXPECT_TRUE(test_posting::change_payment(row.RECORDNO, -1)); }
}

TEST_F(CutDown, ALostPaymentIsCaughtAndCutDownToTheStepsThatMakeIt) {
    const auto fresh = [this] { reset(); };
    // The first seed whose walk pays an invoice (the kinds of step and their weights decide which).
    std::vector<clerk::Step> steps;
    clerk::Outcome o;
    for (uint64_t seed = 1; seed <= 40 && o.ok; ++seed) {
        steps = clerk::steps(seed, 40);
        ASSERT_TRUE(clerk::run(steps, ui, data(), fresh).ok) << "seed " << seed;
        o = clerk::run(steps, ui, data(), fresh, lose_last_payment);
    }
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(steps[o.failed_at].kind, clerk::Kind::Payment);
    const auto names = [](const clerk::Outcome& r) {
        bool named = false;
        for (const auto& v : r.violations) named = named || v.find("the clerk received") != std::string::npos;
        return named;
    };
    EXPECT_TRUE(names(o)) << invariants::describe(o.violations);

    const auto shortest = clerk::shrink(steps, ui, data(), fresh, lose_last_payment);
    const clerk::Outcome again = clerk::run(shortest, ui, data(), fresh, lose_last_payment);
    const std::string report = clerk::report(shortest, again);
    // An invoice to pay and its payment: nothing else is needed to show the fault.
    ASSERT_EQ(shortest.size(), 2u) << report;
    EXPECT_TRUE(shortest[0].kind == clerk::Kind::NewInvoice || shortest[0].kind == clerk::Kind::CopyInvoice) << report;
    EXPECT_EQ(shortest[1].kind, clerk::Kind::Payment);
    ASSERT_FALSE(again.ok);
    EXPECT_EQ(again.failed_at, 1u);
    EXPECT_TRUE(names(again)) << report;
    // Printed as the steps to paste, each under the clerk's lines it made.
    EXPECT_NE(report.find("{clerk::Kind::Payment, " + std::to_string(shortest[1].a) + "u, "), std::string::npos) << report;
    EXPECT_NE(report.find("// Invoices... | ?PAYMENTBUTTON | press"), std::string::npos) << report;
    EXPECT_NE(report.find("// Add Finance Information... | ?OK | press"), std::string::npos) << report;
}

// Any subsequence replays: a step reads the windows and the model when it runs, so a walk
// without its early steps still makes its later ones as the clerk would (or passes over them).
TEST_F(CutDown, EverySuffixOfAWalkReplaysSound) {
    const auto fresh = [this] { reset(); };
    const auto steps = clerk::steps(5, 30);
    for (size_t from : {size_t(0), size_t(7), size_t(19)}) {
        SCOPED_TRACE(from);
        const std::vector<clerk::Step> tail(steps.begin() + long(from), steps.end());
        const clerk::Outcome o = clerk::run(tail, ui, data(), fresh);
        EXPECT_TRUE(o.ok) << clerk::report(tail, o);
    }
}

}  // namespace

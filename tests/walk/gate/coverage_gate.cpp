// The suite's gate on its walks through the windows: run after them (CTest's fixture
// walk_coverage), it sums what each walk test wrote (tests/walk/walk_coverage.h) and fails naming
// every posting function the headers of postings/ declare and every posting button of
// tests/walk/posting_buttons.h that no walk reached. The names still allowed at 0 are listed
// below with the area whose steps will reach them; one of them reached fails too, so the list
// only shrinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/button_coverage.h"
#include "tests/support/posting_coverage.h"
#include "tests/support/source_tree.h"
#include "tests/walk/posting_buttons.h"
#include "tests/walk/walk_coverage.h"

namespace {

constexpr const char* kStock = "stock";
constexpr const char* kRuns = "runs and expenses";
constexpr const char* kLines = "lines and ledger rows";

// Still at 0 in the walks, each with the area whose steps will reach it: the integrator takes
// each off as the area's steps come in (a name reached while listed fails the gate).
const std::vector<walk_coverage::Allowed>& still_at_zero() {
    static const std::vector<walk_coverage::Allowed> list = {
    };
    return list;
}

std::vector<std::string> required() {
    std::vector<std::string> out = posting_coverage::posting_functions(test_support::source_tree() / "postings");
    for (const auto& b : clerk::posting_buttons()) out.push_back(button_coverage::row_name({b.window, b.control}));
    return out;
}

TEST(WalkCoverageGate, EveryPostingFunctionAndPostingButtonIsReachedByTheWalks) {
    size_t files = 0;
    const auto dir = walk_coverage::folder();
    const posting_coverage::Table reached = walk_coverage::read_all(dir, &files);
    ASSERT_GT(files, 0u) << "no walk's counts under " << dir << ": the walks write them as they run";
    const auto wrong = walk_coverage::judge(reached, required(), still_at_zero());
    std::string text;
    for (const auto& w : wrong) text += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << "the walks' counts of " << files << " tests under " << dir << ":\n" << text;
}

}  // namespace

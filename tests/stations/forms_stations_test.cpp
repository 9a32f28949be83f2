// Two stations walking one folder at once through the windows: each process a clerk at its own
// invoice windows (tests/walk/clerk.h), the folder checked at every quiet point against itself
// and the model joined from both clerks. Numbers reserved and given up by the forms at both
// stations, saves and payments beside each other, as at two desks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/invariants/walk_firm.h"
#include "tests/stations/stations.h"
#include "tests/walk/clerk.h"
#include "tests/walk/walk_coverage.h"

namespace {

class FormsAtTwoStations : public invariants_test::WalkFirm, public ::testing::WithParamInterface<uint64_t> {};

// Three seeds of 100 steps a station, a check at every 10th: seeds the walk once failed on
// (a form's give-up taking the other station's document, two documents under one number).
TEST_P(FormsAtTwoStations, TheFolderAndBothClerksAgreeAtEveryQuietPoint) {
    walk_coverage::Counted counted;
    const uint64_t seed = GetParam();
    reset(seed);
    constexpr size_t kSteps = 100;
    stations::Options<clerk::Step> options;
    options.quiet_every = 10;
    options.pause = std::chrono::microseconds(0);  // the windows' own waits let the other station in
    options.refusal_needs_other = true;
    const std::function<std::unique_ptr<clerk::Clerk>()> make = [this] { return clerk::at_two_stations(ui, data()); };
    std::vector<clerk::Step> steps[2] = {clerk::steps(seed * 1000 + 1, kSteps), clerk::steps(seed * 1000 + 2, kSteps)};
    const stations::Outcome o = stations::run(data(), steps, make, work_ / "logs", options);
    counted.add(o.coverage);
    EXPECT_TRUE(o.ok) << "seed " << seed << ": " << stations::report(o);
    EXPECT_EQ(o.made[0], kSteps);
    EXPECT_EQ(o.made[1], kSteps);
    EXPECT_EQ(o.checks, kSteps / options.quiet_every);
    EXPECT_GT(o.coverage.at("postings::sales::save_document").written, 0u);
    EXPECT_GT(o.coverage.at("postings::sales::delete_document").written, 0u);  // forms given up, invoices deleted
}

INSTANTIATE_TEST_SUITE_P(Seeds, FormsAtTwoStations, ::testing::Values(1u, 4u, 5u));

}  // namespace

namespace {

// Each station's process is a tag user of its own: a serial number one clerk tagged in the
// picker never joins the other's pick (the line form then reads "- See Description -"), nor
// does the other's stored line clear it.
class StationProcesses : public invariants_test::WalkFirm {};

TEST_F(StationProcesses, EachTagsForItselfAlone) {
    int32_t users[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        int fd[2];
        ASSERT_EQ(::pipe(fd), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fd[0]);
            stations::detail::become_station(k);
            const int32_t n = ST::GETTAGUSR();
            const bool written = ::write(fd[1], &n, sizeof n) == ssize_t(sizeof n);
            ::_exit(written ? 0 : 1);
        }
        ::close(fd[1]);
        ASSERT_EQ(::read(fd[0], &users[k], sizeof users[k]), ssize_t(sizeof users[k]));
        ::close(fd[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_NE(users[0], 0);
    EXPECT_NE(users[0], users[1]);
}

}  // namespace

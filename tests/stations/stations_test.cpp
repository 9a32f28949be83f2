// Two stations walking one folder at once, the folder checked at every quiet point against
// itself and the model joined from both clerks.
#include <gtest/gtest.h>

#include "tests/invariants/walk_firm.h"
#include "tests/stations/stations.h"

namespace {

using walk::Kind;

class TwoStations : public invariants_test::WalkFirm, public ::testing::WithParamInterface<uint64_t> {
protected:
    // Both stations' steps of a seed: each its own draw.
    static void draw(uint64_t seed, size_t n, std::vector<walk::Step> (&out)[2]) {
        out[0] = stations::steps(seed * 1000 + 1, n);
        out[1] = stations::steps(seed * 1000 + 2, n);
    }
};

// 10,000 steps in all: four seeds of 1,250 steps a station. Odd seeds charge back-ordered units
// at once, even ones when filled.
TEST_P(TwoStations, TheFolderAndBothClerksAgreeAtEveryQuietPoint) {
    const uint64_t seed = GetParam();
    reset(seed);
    std::vector<walk::Step> steps[2];
    draw(seed, 1250, steps);
    const stations::Outcome o = stations::run(data(), steps, work_ / "logs");
    EXPECT_TRUE(o.ok) << "seed " << seed << ": " << stations::report(o);
    EXPECT_EQ(o.made[0], 1250u);
    EXPECT_EQ(o.made[1], 1250u);
    EXPECT_EQ(o.checks, 50u);
    // The stations took turns between the barriers, not one whole stretch each.
    EXPECT_GT(o.turns, 2 * o.checks);
    // Both stations posted: their coverage comes back to the coordinator.
    EXPECT_GT(o.coverage.at("postings::sales::save_document").written, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoStations, ::testing::Values(1u, 2u, 3u, 4u));

// A payment lost behind one clerk's back at the first station: the joined model catches it at
// the next quiet point, and the report holds both stations' steps in the order they were made.
TEST_F(TwoStations, ALostPaymentAtOneStationIsCaughtWithBothStationsSteps) {
    reset(2);
    std::vector<walk::Step> steps[2];
    steps[0] = {{Kind::Invoice, 0, 5, 1}, {Kind::Payment, 0, 0, 0}, {Kind::Order, 1, 2, 3}};
    steps[1] = {{Kind::Invoice, 1, 9, 2}, {Kind::Quote, 2, 1, 1}, {Kind::Receive, 0, 0, 1}};
    stations::Options<> options;
    options.quiet_every = 3;
    ASSERT_TRUE(stations::run(data(), steps, work_ / "clean", options).ok);
    reset(2);
    bool lost = false;
    options.after = [&lost](const walk::Step& s) {
        if (s.kind != Kind::Payment || lost) return;
        FinanceRecord row{};
        ACCESS_FINANCE->Open();
        rt::file::SET(ACCESS_FINANCE->file());
        while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
            if (!FIN.CheckInvoice && FIN.CreditMemoNo == 0) row = FIN;
        ACCESS_FINANCE->Close();
        if (row.RECORDNO) lost = test_posting::change_payment(row.RECORDNO, -1);
    };
    const stations::Outcome o = stations::run(data(), steps, work_ / "lost", options);
    ASSERT_FALSE(o.ok);
    bool named = false;
    for (const auto& v : o.violations) named = named || v.find("the clerk received") != std::string::npos;
    EXPECT_TRUE(named) << stations::report(o);
    const std::string r = stations::report(o);
    const size_t payment = r.find("station 1  2. payment"), quote = r.find("station 2  2. quote");
    EXPECT_NE(payment, std::string::npos) << r;
    EXPECT_NE(quote, std::string::npos) << r;
}

// Both stations sell the same serial numbers at once: the second save is refused, a legal
// outcome the folder check holds to nothing written; held to a rule that allows no refusal, the
// same walk reports the refused step as a violation.
TEST_F(TwoStations, ASerialNumberSoldAtBothStationsIsRefusedAtOne) {
    std::vector<walk::Step> steps[2];
    for (auto& s : steps) s = {{Kind::SerialInvoice, 0, 7, 4}, {Kind::SerialInvoice, 1, 7, 4}};
    stations::Options<> options;
    options.quiet_every = 2;
    reset(1);
    const stations::Outcome legal = stations::run(data(), steps, work_ / "legal", options);
    EXPECT_TRUE(legal.ok) << stations::report(legal);
    EXPECT_GT(legal.refused[0] + legal.refused[1], 0u) << stations::report(legal);
    reset(1);
    options.may_refuse = [](const walk::Step&) { return false; };
    const stations::Outcome strict = stations::run(data(), steps, work_ / "strict", options);
    ASSERT_FALSE(strict.ok);
    EXPECT_NE(invariants::describe(strict.violations).find("serial invoice (0, 7, 4)) was refused"), std::string::npos)
        << stations::report(strict);
}

// A refusal is explained only by a step of the other station made at the same time.
TEST(StationsRefusals, ARefusalNeedsAStepOfTheOtherStationAtTheSameTime) {
    auto step = [](int station, double at, double end, bool refused) {
        stations::Logged e;
        e.station = station, e.at = at, e.end = end, e.step = "new invoice";
        if (refused) e.outcome = "refused: the line form did not close on OK";
        return e;
    };
    const struct {
        const char* what;
        std::vector<stations::Logged> made;
        size_t unexplained;
    } cases[] = {
        {"the other station's step overlaps", {step(1, 0.0, 2.0, false), step(2, 1.0, 3.0, true)}, 0},
        {"the other station's step contains it", {step(1, 0.0, 5.0, false), step(2, 1.0, 2.0, true)}, 0},
        {"the other station's step ended before", {step(1, 0.0, 1.0, false), step(2, 1.5, 3.0, true)}, 1},
        {"only its own station's steps around it", {step(2, 0.0, 1.0, false), step(2, 1.0, 3.0, true)}, 1},
        {"nothing refused", {step(1, 0.0, 1.0, false), step(2, 2.0, 3.0, false)}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(stations::unexplained_refusals(c.made).size(), c.unexplained) << c.what;
}

// The joined model is where both began plus what each clerk changed: the start counted once, a
// figure only one clerk knows (an item it imported) kept, a serial number sold by either sold.
TEST(StationsJoin, EachClerksChangeIsAddedToWhereBothBegan) {
    invariants::Expected start;
    start.customer_balance = {{"C1", 0}, {"C2", 500}};
    start.on_hand = {{"S1", 40}};
    start.serial_sold = {{{"SER", "SN-1"}, false}, {{"SER", "SN-2"}, false}};
    invariants::Expected a = start, b = start;
    a.customer_balance["C2"] = 700;  // +200
    b.customer_balance["C2"] = 450;  // -50
    a.on_hand["S1"] = 37;
    b.on_hand["S1"] = 41;
    b.on_hand["IM-1"] = 12;
    a.serial_sold[{"SER", "SN-2"}] = true;
    const invariants::Expected j = stations::join(start, {a, b});
    EXPECT_EQ(j.customer_balance.at("C1"), 0);
    EXPECT_EQ(j.customer_balance.at("C2"), 650);
    EXPECT_DOUBLE_EQ(j.on_hand.at("S1"), 38);
    EXPECT_DOUBLE_EQ(j.on_hand.at("IM-1"), 12);
    EXPECT_FALSE(j.serial_sold.at({"SER", "SN-1"}));
    EXPECT_TRUE(j.serial_sold.at({"SER", "SN-2"}));
    // What goes over the pipe comes back as it was.
    const invariants::Expected back = stations::deserialize(stations::serialize(j));
    EXPECT_EQ(back.customer_balance, j.customer_balance);
    EXPECT_EQ(back.on_hand, j.on_hand);
    EXPECT_EQ(back.serial_sold, j.serial_sold);
}

}  // namespace

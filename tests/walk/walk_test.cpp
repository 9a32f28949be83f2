// The clerk's walk through the windows in the suite: several seeds, the folder checked after
// every step against itself and the walk's model; a failing seed prints the shortest sequence of
// the clerk's steps that still fails, ready to paste into a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "postings/coverage.h"
#include "tests/invariants/walk_firm.h"
#include "tests/support/button_coverage.h"
#include "tests/support/posting_coverage.h"
#include "tests/walk/clerk.h"
#include "tests/walk/walk_coverage.h"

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

// CLERK_COVERAGE=FILE writes the postings' and the posting buttons' counts so far to FILE (the
// coverage.tsv `walk_bench table` sums), after every seed.
inline void save_coverage() {
    const char* file = std::getenv("CLERK_COVERAGE");
    if (!file) return;
    posting_coverage::Table t;
    posting_coverage::add(t, postings::coverage::counts());
    button_coverage::add(t, button_coverage::counts());
    for (const auto& [name, c] : walk_coverage::programs_reached()) posting_coverage::add(t, {c});
    posting_coverage::save(t, file);
}

class FormsWalkSeeds : public FormsWalk, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(FormsWalkSeeds, TheFolderKeepsItsInvariantsAfterEveryStep) {
    walk_coverage::Counted counted;
    // CLERK_STEPS sets another length (a soak, or a short run while mending).
    const char* n = std::getenv("CLERK_STEPS");
    const auto steps = clerk::steps(GetParam(), n ? size_t(std::atol(n)) : 600);
    const auto start = std::chrono::steady_clock::now();
    const clerk::Outcome o = run(steps);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seed %llu: %zu steps in %.1f s (%.0f steps/s; the windows %.1f s, the checks %.1f s)\n",
                (unsigned long long)GetParam(), steps.size(), seconds, double(steps.size()) / seconds, o.step_seconds,
                o.check_seconds);
    save_coverage();
    if (o.ok) return;
    const auto shortest = shrink(steps);
    ADD_FAILURE() << "seed " << GetParam() << " failed at step " << (o.failed_at + 1) << " ("
                  << clerk::describe(steps[o.failed_at]) << "):\n"
                  << invariants::describe(o.violations) << clerk::report(shortest, run(shortest));
}

// CLERK_SEEDS=FIRST-LAST (or one seed) walks those seeds instead of the suite's four.
std::vector<uint64_t> walk_seeds() {
    const char* named = std::getenv("CLERK_SEEDS");
    if (!named || !*named) return {1u, 2u, 3u, 4u};
    char* end = nullptr;
    const uint64_t first = std::strtoull(named, &end, 10);
    const uint64_t last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
    std::vector<uint64_t> seeds;
    for (uint64_t s = first; s <= last && first > 0; ++s) seeds.push_back(s);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FormsWalkSeeds, ::testing::ValuesIn(walk_seeds()));

// The steps (cut down from a walk of seed 2) that make an invoice of an item new to stock
// (back-ordered), return it to stock on a memo and run the back orders: the run's delivery is the
// last invoice.
const std::vector<clerk::Step> kDelivered = {
    {clerk::Kind::RecurringInvoice, 3829234934u, 1067267235u, 2038087087u},
    {clerk::Kind::NewInvoice, 135643198u, 1559947105u, 2058362190u},
    {clerk::Kind::NewInvoice, 1094893510u, 3875525970u, 1885317355u},
    {clerk::Kind::InvoiceLines, 738716236u, 4041822050u, 1865559450u},
    {clerk::Kind::SetupBox, 857841019u, 1639521128u, 1935483327u},
    {clerk::Kind::NewInvoice, 1774017645u, 2028349690u, 818576627u},
    {clerk::Kind::InvoiceLines, 533495921u, 3146019212u, 3555604571u},
    {clerk::Kind::VoidInvoice, 3140621097u, 3194215670u, 2909855318u},
    {clerk::Kind::VoidInvoice, 3661505288u, 319313941u, 2956528341u},
    {clerk::Kind::NewInvoice, 526038793u, 3536372435u, 2106632234u},
    {clerk::Kind::NewInvoice, 3510725812u, 2503363621u, 3762832447u},
    {clerk::Kind::MemoLines, 411772195u, 4033900888u, 2901505314u},
    {clerk::Kind::BackOrderRun, 2089885354u, 1805048927u, 844393446u},
};

// A back-order run's delivery taken back through the invoice list, voided or deleted with its
// goods or without, under the setup's back-order price each way: the units go back to the line
// they filled as the posting's rule has them, and the folder and the clerk's model agree after
// every step. After `kDelivered` the last step draws how the delivery is taken back, and a first
// one turns the back-order price off where asked.
TEST_F(FormsWalk, ABackOrderDeliveryTakenBackEachWay) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step>& delivered = kDelivered;
    const clerk::Step charge_off = {clerk::Kind::SetupBox, 3000u, 4000u, 4u};  // the back-order price's box
    const struct {
        const char* name;
        bool charged_when_filled;
        clerk::Step back;
        const char* said;
    } cases[] = {
        {"voided", false, {clerk::Kind::DeliveryBack, 1000u, 2000u, 2u}, "voided, its goods back)"},
        {"deleted with its goods", false, {clerk::Kind::DeliveryBack, 1000u, 2000u, 1u}, "deleted, its goods back)"},
        {"deleted without its goods", false, {clerk::Kind::DeliveryBack, 1000u, 2000u, 5u}, "deleted, its goods gone)"},
        {"voided, charged when filled", true, {clerk::Kind::DeliveryBack, 1000u, 2000u, 2u}, "voided, its goods back)"},
        {"deleted without its goods, charged when filled", true, {clerk::Kind::DeliveryBack, 1000u, 2000u, 5u},
         "deleted, its goods gone)"},
    };
    auto returned = [] {
        for (const auto& c : postings::coverage::counts())
            if (c.function == "postings::sales::return_delivery") return c.calls;
        return uint64_t(0);
    };
    auto said = [](const clerk::Outcome& o, const std::string& text) {
        return std::any_of(o.lines.begin(), o.lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<clerk::Step> steps;
        if (c.charged_when_filled) steps.push_back(charge_off);
        steps.insert(steps.end(), delivered.begin(), delivered.end());
        steps.push_back(c.back);
        const uint64_t before = returned();
        const clerk::Outcome o = run(steps);
        EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
        if (c.charged_when_filled) {
            EXPECT_TRUE(said(o, "?SET:ADDBACKORDERPRICE | uncheck"));
        }
        EXPECT_TRUE(said(o, c.said)) << "the delivery was not taken back so";
        EXPECT_GT(returned(), before);
    }
    save_coverage();
}

// The check book's steps alone, many more of them than the mixed walk draws: entries of every
// kind entered, changed, voided and deleted, the register's balance and the business expenses
// held to the clerk's entries.
TEST_F(FormsWalk, TheCheckBookKeepsItsBalanceAndExpenses) {
    walk_coverage::Counted counted;
    const char* n = std::getenv("CLERK_STEPS");
    std::vector<clerk::Step> steps;
    for (const auto& s : clerk::steps(11, 40 * (n ? size_t(std::atol(n)) : 600)))
        if (s.kind >= clerk::Kind::NewEntry && s.kind <= clerk::Kind::Reconcile) steps.push_back(s);
    steps.resize(std::min<size_t>(steps.size(), n ? size_t(std::atol(n)) : 300));
    const clerk::Outcome o = run(steps);
    if (o.ok) return;
    const auto shortest = shrink(steps);
    ADD_FAILURE() << "failed at step " << (o.failed_at + 1) << " (" << clerk::describe(steps[o.failed_at]) << "):\n"
                  << invariants::describe(o.violations) << clerk::report(shortest, run(shortest));
}

// The table of posting buttons against the windows: every browse it checks shows each button the
// table names for it, and no button the table neither names nor knows to post nothing (a button
// added to a browse fails here until the table has it).
TEST_F(FormsWalk, EveryButtonOfTheCheckedBrowsesIsInTheTable) {
    std::thread([&] {
        for (const auto& b : clerk::checked_browses()) {
            SCOPED_TRACE(b.caption);
            const rt::ProcedureInfo* p = rt::find_procedure(b.procedure);
            ASSERT_TRUE(p);
            rt::START(p->run);
            auto w = ui->wait_window(b.caption, clerk::kWait);
            ASSERT_TRUE(w);
            std::set<std::string> shown;
            for (const auto& c : w.snapshot()->controls)
                if (c.kind == rt::ui::ControlKind::Button) shown.insert(c.name);
            for (const auto& t : clerk::posting_buttons())
                if (rt::ui::headless::caption_matches(b.caption, t.window)) {
                    EXPECT_TRUE(shown.count(t.control)) << t.control << " is in the table, not in the window";
                }
            for (const auto& name : shown) {
                const bool known = clerk::posting_button(b.caption, name) ||
                                   std::find(b.shows_only.begin(), b.shows_only.end(), name) != b.shows_only.end();
                EXPECT_TRUE(known) << name << " is in the window, not in the table of posting buttons";
            }
            w.close();
            ASSERT_TRUE(ui->wait_closed(w, clerk::kWait));
            rt::wait_all_threads(clerk::kWait);
        }
    }).join();
}

// A saved invoice's customer typed anew, then Payment (which saves the invoice as the form holds
// it), then the form given up by Cancel, or by the close box answered No after a line added: the
// invoice, its charge and its payment stay the new customer's, and the clerk's books say so.
TEST_F(FormsWalk, PaymentSavesTheChangedInvoiceWhateverBecomesOfTheForm) {
    walk_coverage::Counted counted;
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

// A closeout beside a recurring invoice: the recurring one keeps its number, so new numbers
// that would reach it are refused (and the clerk gives the window up); new numbers past it go
// to the others alone; one kept by " Save Recurring Invoice Information?" keeps its payment, also
// through a later closeout that keeps it again.
TEST_F(FormsWalk, ACloseoutBesideARecurringInvoiceKeepsItsNumberAndItsPayments) {
    walk_coverage::Counted counted;
    // Invoices... | Add, C2 dated back, "Daily", S3 x 2 and NT x 2; ?OK
    const clerk::Step recurring{clerk::Kind::RecurringInvoice, 588839502u, 2061911450u, 2033565838u};
    const std::vector<std::vector<clerk::Step>> walks = {
        {
            recurring,
            // Invoices... | Add, C1 then C3, NT x 2, ?INV:QUOTES checked; ?OK
            {clerk::Kind::NewInvoice, 1926998903u, 455705772u, 2735871556u},
            // End of Year File Closeout... | 11/24/2025, new numbers from 1; ?OKBUTTON: "Invoice 1
            // keeps its number, which the new numbers 1 to 1 would give to another invoice."
            {clerk::Kind::Closeout, 3668200780u, 1175396436u, 199203279u},
        },
        {
            recurring,
            {clerk::Kind::NewInvoice, 1926998903u, 455705772u, 2735871556u},
            // End of Year File Closeout... | 11/24/2025, new numbers from 592; ?OKBUTTON (the
            // quote becomes 592, the recurring invoice stays 1)
            {clerk::Kind::Closeout, 2962248473u, 2709231348u, 532320599u},
        },
        {
            recurring,
            // Invoices... | invoice 1, ?PAYMENTBUTTON, 15.20 paid
            {clerk::Kind::Payment, 1926998903u, 455705772u, 2735871556u},
            // End of Year File Closeout... | today's date, ?SAVEREINVOICING; ?OKBUTTON
            {clerk::Kind::Closeout, 3949386151u, 2050277730u, 543778766u},
        },
        {
            // Kept by one closeout, then by another once the clerk has an invoice of its own
            // again: the payment stays money received (seed 3 of 1,500 steps).
            recurring,
            {clerk::Kind::Payment, 1926998903u, 455705772u, 2735871556u},
            {clerk::Kind::Closeout, 3949386151u, 2050277730u, 543778766u},
            // Invoices... | Add, C1, S1 x 2; ?OK
            {clerk::Kind::NewInvoice, 2152296008u, 372560217u, 309457262u},
            {clerk::Kind::Closeout, 3949386151u, 2050277730u, 543778766u},
        },
    };
    for (const auto& steps : walks) {
        const clerk::Outcome o = run(steps);
        EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    }
}

// A delivery voided stays on file, void and of no cycle (as the back-order run made it): a
// closeout of long ago with new numbers gives it one among the invoices of no cycle, before
// those the invoice form saved, so every one of the clerk's invoices is listed one number on
// from where it would be without it (seed 1 of 1,500 steps: "invoice 273 is listed for customer
// C2, the clerk's is C3's"). A delivery deleted takes its number with it.
TEST_F(FormsWalk, ACloseoutNumbersAVoidedDeliveryAmongTheInvoicesOfNoCycle) {
    walk_coverage::Counted counted;
    // End of Year File Closeout... | 11/24/2025, new numbers from 592; ?OKBUTTON
    const clerk::Step closeout{clerk::Kind::Closeout, 2962248473u, 2709231348u, 532320599u};
    for (const clerk::Step back : {clerk::Step{clerk::Kind::DeliveryBack, 1000u, 2000u, 2u},    // voided
                                   clerk::Step{clerk::Kind::DeliveryBack, 1000u, 2000u, 1u}}) {  // deleted
        std::vector<clerk::Step> steps = kDelivered;
        steps.push_back(back);
        steps.push_back(closeout);
        const clerk::Outcome o = run(steps);
        EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
        bool renumbered = false;
        for (const auto& l : o.lines) renumbered = renumbered || l.find("invoices numbered from 592)") != std::string::npos;
        EXPECT_TRUE(renumbered) << clerk::report(steps, o);
    }
}

// A copy of the invoice an order made keeps its source's cycle text, none: a closeout's new
// numbers give it one among the invoices of no cycle, before the invoice the form saved in
// between (seed 22 of 1,500 steps: "invoice 838 is listed for customer C3, the clerk's is C2's").
TEST_F(FormsWalk, ACopyOfAnOrdersInvoiceIsNumberedByACloseoutAmongThoseOfNoCycle) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step> steps = {
        // Purchase Orders... | Add, Acme Supply, customer C2, S1 x 4 and S3 x 6; ?OK, Yes: invoice 1
        {clerk::Kind::NewOrder, 4213095234u, 465941844u, 2315922955u},
        // Invoices... | Add, C1, S1 x 2; ?OK (invoice 2)
        {clerk::Kind::NewInvoice, 2152296008u, 372560217u, 309457262u},
        // Invoices... | invoice 1, ?COPYBUTTON; ?OK (invoice 3)
        {clerk::Kind::CopyInvoice, 3541972522u, 1925131503u, 2080478108u},
        // End of Year File Closeout... | 11/24/2025, new numbers from 592; ?OKBUTTON
        {clerk::Kind::Closeout, 2962248473u, 2709231348u, 532320599u},
    };
    const clerk::Outcome o = run(steps);
    EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    bool renumbered = false;
    for (const auto& l : o.lines) renumbered = renumbered || l == "(3 invoices numbered from 592)";
    EXPECT_TRUE(renumbered) << clerk::report(steps, o);
}

// A back-order run after a closeout that kept the recurring invoices (and renewals the clerk
// does not follow): the run takes units off their lines, and their customers owe what it moved
// from their totals onto its new invoices (cut down from seed 5 of 1,500 steps: "customer C2:
// balance 40.00, the clerk's work makes it 70.00").
TEST_F(FormsWalk, ABackOrderRunAfterACloseoutDeliversFromTheInvoicesItKept) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step> steps = {
        {clerk::Kind::SetupBox, 1230677528u, 1042725753u, 1995971984u},
        {clerk::Kind::RecurringInvoice, 1155022055u, 2862551919u, 4258551454u},
        {clerk::Kind::RecurringInvoice, 2231749815u, 1479332679u, 788295684u},
        {clerk::Kind::RecurringRun, 589500628u, 2233256599u, 1333486078u},
        {clerk::Kind::VoidInvoice, 275268864u, 2528843823u, 2249892580u},
        // End of Year File Closeout... | today's date, ?SAVEREINVOICING; ?OKBUTTON
        {clerk::Kind::Closeout, 806789409u, 946445255u, 3325778618u},
        {clerk::Kind::SetupBox, 1206548658u, 2947960318u, 3315573575u},
        {clerk::Kind::BackOrderRun, 3333913437u, 2085151994u, 3196750917u},
    };
    const clerk::Outcome o = run(steps);
    EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    bool moved = false;
    for (const auto& l : o.lines) moved = moved || l.find(", not the clerk's, listed at ") != std::string::npos;
    EXPECT_TRUE(moved) << clerk::report(steps, o);
}

// A customer and a vendor the clerk added, carried by a closeout (each given its opening-balance
// row of nothing), then deleted through their lists: the delete leaves the rows on file and the
// folder check takes them, being whole and of no balance.
TEST_F(FormsWalk, APartyCarriedByACloseoutIsDeletedWithItsRowsLeftSound) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step> steps = {
        {clerk::Kind::PartyRecord, 3198488497u, 4181746412u, 182997904u},  // Customers: Add N1
        {clerk::Kind::PartyRecord, 663602163u, 256934197u, 3944687613u},   // Vendors: Add "Vendor N2"
        {clerk::Kind::NewInvoice, 2152296008u, 372560217u, 309457262u},    // C1, S1 x 2; saved
        {clerk::Kind::NewOrder, 1u, 2u, 3u},                                // Acme Supply, lines; saved
        // End of Year File Closeout... | today's date, no new numbers; ?OKBUTTON
        {clerk::Kind::Closeout, 2832255855u, 3400978942u, 512799768u},
        {clerk::Kind::PartyRecord, 928156386u, 172613929u, 2096539601u},   // Customers: N1, Delete, Yes
        {clerk::Kind::PartyRecord, 2382882125u, 3584569254u, 1600969412u}, // Vendors: Vendor N2, Delete, Yes
    };
    const clerk::Outcome o = run(steps);
    ASSERT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    int deleted = 0;
    for (const auto& l : o.lines) deleted += l.find("\"Confirm Delete\"") != std::string::npos && l.ends_with("| answer | Yes");
    EXPECT_EQ(deleted, 2) << clerk::report(steps, o);
}

// A purchase order that made its customer's invoice (the report setup's box for the customer on
// orders ticked, "Do you wish to create an Invoice for the Customer?" answered Yes), then a
// closeout: of today, which removes the invoice before the order and so first takes the invoice
// off the order; of long ago with new numbers after the invoice was deleted and its number given
// again; with new numbers, the order's invoice (no cycle text) numbered first. The running
// totals, the stock and the balances stay the documents', the invoices under the numbers the
// clerk expects.
TEST_F(FormsWalk, AnOrderThatMadeItsCustomersInvoiceIsClosedOutSound) {
    walk_coverage::Counted counted;
    // Purchase Orders... | Add, Acme Supply, customer C2, S1 x 4 and S3 x 6; ?OK, Yes: invoice 1
    const clerk::Step order{clerk::Kind::NewOrder, 4213095234u, 465941844u, 2315922955u};
    const std::vector<std::vector<clerk::Step>> walks = {
        {
            order,
            // End of Year File Closeout... | today's date, no new numbers; ?OKBUTTON
            {clerk::Kind::Closeout, 2832255855u, 3400978942u, 512799768u},
        },
        {
            order,
            // Invoices... | invoice 1, ?DELETE, Yes, its items back
            {clerk::Kind::DeleteInvoice, 3203662826u, 907796605u, 2897814593u},
            // Invoices... | Add, C3, S3 x 4, 30.00 paid; ?OK (numbered 1 again)
            {clerk::Kind::NewInvoice, 4152875430u, 4215085158u, 2787828975u},
            // End of Year File Closeout... | 11/24/2025, new numbers from 1; ?OKBUTTON
            {clerk::Kind::Closeout, 3668200780u, 1175396436u, 199203279u},
        },
        {
            // Invoices... | Add, C2 then C3, the quote box, SER tagged; ?OK (quote 1)
            {clerk::Kind::NewInvoice, 430563744u, 3355110486u, 3878704810u},
            // Purchase Orders... | for C3, S3 x 3; ?OK, Yes: invoice 2, of no cycle text
            {clerk::Kind::NewOrder, 3418434884u, 2675974102u, 3144273852u},
            // End of Year File Closeout... | 11/24/2025, new numbers from 472: invoice 2 takes
            // 472 before the quote
            {clerk::Kind::Closeout, 300363322u, 2931252241u, 1647827664u},
        },
    };
    for (const auto& steps : walks) {
        const clerk::Outcome o = run(steps);
        EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
        bool made = false;
        for (const auto& l : o.lines) made = made || l.find("(purchase order 1 made invoice ") == 0;
        EXPECT_TRUE(made) << clerk::report(steps, o);
    }
}

// The invoice an order made, deleted through the invoice list: the order names no invoice from
// then on, so the next new invoice, given the number again, is not taken for the order's; voided,
// the invoice stays on file and the order keeps naming it. The folder check holds an order's
// invoice to one on file of the order's customer after every step.
TEST_F(FormsWalk, AnOrdersInvoiceDeletedLeavesTheOrderNamingNone) {
    walk_coverage::Counted counted;
    // Purchase Orders... | Add, Acme Supply, customer C2, S1 x 4 and S3 x 6; ?OK, Yes: invoice 1
    const clerk::Step order{clerk::Kind::NewOrder, 4213095234u, 465941844u, 2315922955u};
    struct Case {
        const char* name;
        std::vector<clerk::Step> steps;
        int32_t named;  // the order's invoice at the end
    };
    const Case cases[] = {
        {"deleted, then a new invoice numbered 1 again",
         {order,
          // Invoices... | invoice 1, ?DELETE, Yes, its items back
          {clerk::Kind::DeleteInvoice, 3203662826u, 907796605u, 2897814593u},
          // Invoices... | Add, C3, S3 x 4, 30.00 paid; ?OK (numbered 1 again)
          {clerk::Kind::NewInvoice, 4152875430u, 4215085158u, 2787828975u}},
         0},
        {"voided",
         {order,
          // Invoices... | invoice 1, ?VOIDBUTTON, Yes
          {clerk::Kind::VoidInvoice, 1u, 2u, 3u}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clerk::Outcome o = run(c.steps);
        EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(c.steps, o);
        ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
        PUR = {};
        PUR.POrderNo = 1;
        ASSERT_EQ(ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key), abc::Level::Benign);
        ACCESS_PURORDER->Close();
        EXPECT_EQ(PUR.InvoiceNo, c.named) << clerk::report(c.steps, o);
        if (c.named == 0) continue;
        ASSERT_EQ(ACCESS_INVOICE->Open(), abc::Level::Benign);
        INV = {};
        INV.InvoiceNo = c.named;
        ASSERT_EQ(ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key), abc::Level::Benign);
        ACCESS_INVOICE->Close();
        EXPECT_EQ(INV.VoidInvoice, 1) << clerk::report(c.steps, o);
    }
}

// `convert` on a folder whose stock file the release before the opening figure wrote (the folder
// made through the windows, its stock file then stored without that figure): every item keeps
// one again, its on hand less what the documents stored make of it, so the folder check holds
// each item's on hand to its movements after the conversion as before it.
TEST_F(FormsWalk, ConvertGivesAnOlderStockFileTheFiguresItsOnHandStartsFrom) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step> steps = {
        {clerk::Kind::NewOrder, 4213095234u, 465941844u, 2315922955u},    // an order and its invoice
        {clerk::Kind::NewInvoice, 2152296008u, 372560217u, 309457262u},   // C1, S1 x 2; saved
        {clerk::Kind::Convert, 33114256u, 3548798154u, 459705088u},       // the stock file aged, convert
    };
    const clerk::Outcome o = run(steps);
    ASSERT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    EXPECT_NE(std::find(o.lines.begin(), o.lines.end(), "(the stock file as the release before the opening figure stored it)"),
              o.lines.end())
        << clerk::report(steps, o);
    ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
    rt::file::SET(ACCESS_STOCK->file());
    std::map<std::string, StockRecord> items;
    while (ACCESS_STOCK->TryNext() == abc::Level::Benign) items[rt::CLIP(STO.StockNo)] = STO;
    ACCESS_STOCK->Close();
    for (const auto& [no, on_hand] : clerk::Firm::items()) {
        SCOPED_TRACE(no);
        ASSERT_TRUE(items.count(no));
        EXPECT_EQ(items[no].OpeningKept, 1);
        if (no != "NT") { EXPECT_DOUBLE_EQ(items[no].OpeningAmount, on_hand); }
    }
}

// A new document closed by its close box with nothing typed since it opened (a copy of a memo
// without lines) closes unasked and is given up: the clerk's books count nothing for it.
TEST_F(FormsWalk, ACopyClosedUnaskedIsGivenUpAndCountsNothing) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step> steps = {
        // Credit Memos... | ?INSERT; customer C3, shipping 9.49; ?OK
        {clerk::Kind::NewMemo, 3972135115u, 2758816736u, 1509016075u},
        // Credit Memos... | select row 1, ?COPYBUTTON; the close box (the clerk would answer
        // Yes), no question asked
        {clerk::Kind::CopyMemo, 2296328730u, 3444801828u, 1729917463u},
    };
    const clerk::Outcome o = run(steps);
    EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
    bool asked = false;
    for (const auto& l : o.lines) asked = asked || l.find("Update Cancelled") != std::string::npos;
    EXPECT_FALSE(asked) << clerk::report(steps, o);  // the sequence still meets the unasked close
}

// What a walk test writes for the coverage gate is what it reached itself (not what the process
// counted before it), with what the processes it forked reached; the gate names every required
// name at 0 that its list does not allow, and every listed name that was reached or is unknown.
TEST(WalkCoverage, ATestWritesWhatItReachedAndTheGateJudgesTheSum) {
    const auto dir = std::filesystem::temp_directory_path() / ("walk-coverage-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_EQ(::setenv("CLERK_COVERAGE_DIR", dir.c_str(), 1), 0);
    button_coverage::pressed("Window", "?OK");  // before the test's walk: not its own
    {
        walk_coverage::Counted counted;
        button_coverage::pressed("Window", "?OK");
        counted.add({{"postings::x::forked", {"postings::x::forked", 2, 1, 1}}});
    }
    ::unsetenv("CLERK_COVERAGE_DIR");
    size_t files = 0;
    const posting_coverage::Table t = walk_coverage::read_all(dir, &files);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(button_coverage::presses(t, {"Window", "?OK"}), 1u);
    EXPECT_EQ(t.at("postings::x::forked").calls, 2u);

    const std::vector<std::string> required = {"postings::x::forked", "postings::x::never", "postings::x::later",
                                               "button: Window | ?OK", "button: Window | ?DELETE"};
    const std::vector<walk_coverage::Allowed> allowed = {
        {"postings::x::later", "stock"}, {"button: Window | ?OK", "lines"}, {"postings::x::gone", "runs"}};
    EXPECT_EQ(walk_coverage::judge(t, required, allowed),
              (std::vector<std::string>{"postings::x::never: never reached by the walks",
                                        "button: Window | ?DELETE: never reached by the walks",
                                        "button: Window | ?OK (lines): reached (1): take it off the list",
                                        "postings::x::gone (runs): on the list, but no posting function or button"}));
    EXPECT_TRUE(walk_coverage::judge(t, {"postings::x::forked", "postings::x::later"}, {{"postings::x::later", "stock"}})
                    .empty());
}

// One family of steps among the invoices it works on: each family passes alone before it is
// drawn with the others.
struct Family {
    const char* name;
    std::vector<clerk::Kind> kinds;
};
class FormsWalkFamilies : public FormsWalk, public ::testing::WithParamInterface<Family> {};

TEST_P(FormsWalkFamilies, KeepTheFolderSoundAlone) {
    walk_coverage::Counted counted;
    const char* n = std::getenv("CLERK_STEPS");
    for (uint64_t seed : {11u, 12u}) {
        const auto steps = clerk::steps_of(seed, n ? size_t(std::atol(n)) / 4 : 120, GetParam().kinds);
        const clerk::Outcome o = run(steps);
        save_coverage();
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
                                                K::VendorPayment}},
                      Family{"RunsAndExpenses", {K::NewInvoice, K::ChangeInvoice, K::CopyInvoice, K::VoidInvoice,
                                                 K::DeleteInvoice, K::Payment, K::RecurringInvoice,
                                                 K::RecurringInvoice, K::RecurringRun, K::RecurringRun, K::NewEntry,
                                                 K::NewExpense, K::NewExpense, K::ChangeExpense, K::DeleteExpense,
                                                 K::BackOrderForm, K::BackOrderForm, K::SetupBox, K::BackOrderRun,
                                                 K::StockOnHand, K::StockOnHand, K::StockOnHand}},
                      Family{"LinesAndLedgerRows",
                             {K::NewInvoice, K::NewInvoice, K::Payment, K::LedgerPayment, K::InvoiceLines,
                              K::InvoiceLines, K::NewMemo, K::MemoLines, K::MemoLines, K::NewOrder, K::NewOrder,
                              K::OrderPayment, K::VendorPayment, K::OrderLines, K::OrderPaymentRow, K::LedgerRow,
                              K::LedgerRow, K::VendorRow, K::VendorRow, K::PartyRecord}},
                      // Each whole-folder step among the documents, payments and entries it carries,
                      // removes or puts back.
                      Family{"WholeFolder", {K::NewInvoice, K::NewInvoice, K::NewInvoice, K::Payment, K::LedgerPayment,
                                             K::NewMemo, K::NewMemo, K::NewOrder, K::OrderPayment, K::Receive,
                                             K::VendorPayment, K::NewEntry, K::ChangeEntry, K::StockOnHand,
                                             K::DeleteInvoice, K::Backup, K::Restore, K::Closeout, K::ExportImport,
                                             K::Convert}},
                      Family{"StockItems", {K::NewItem, K::NewItem, K::NewItem, K::CopyItem, K::DeleteItem,
                                            K::SerialNumbers, K::SerialNumbers, K::KitRows, K::KitRows,
                                            K::KitRows, K::MassChange, K::StockOnHand, K::StockOnHand,
                                            K::NewInvoice}}),
    [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// A memo filled from invoice 1 returns its serial number, invoice 2 sells that number again, then
// the saved memo's invoice number is changed to 2: invoice 2's sale is the one returned now, and
// the number is sold to invoice 1 again.
TEST_F(FormsWalk, AMemoTurnedToTheInvoiceThatSoldItsNumberAgainLeavesItSoldToTheFirst) {
    walk_coverage::Counted counted;
    const std::vector<clerk::Step> steps = {
        {clerk::Kind::NewInvoice, 3800213589u, 3590917523u, 2428857352u},
        {clerk::Kind::NewMemo, 4101173568u, 2921641291u, 1005488324u},
        {clerk::Kind::NewInvoice, 2745449850u, 1010270506u, 1637275164u},
        {clerk::Kind::NewMemo, 4068100939u, 3587824795u, 3754221988u},
        {clerk::Kind::NewMemo, 878506252u, 3716248971u, 846117490u},
        {clerk::Kind::MemoLines, 3584302056u, 1644719464u, 1426998118u},
        {clerk::Kind::NewMemo, 3865581173u, 2117502813u, 1045172092u},
        {clerk::Kind::NewMemo, 2544013135u, 1735006077u, 2091216841u},
        {clerk::Kind::NewInvoice, 18317400u, 2514016069u, 1651557787u},
        {clerk::Kind::DeleteMemo, 3480289311u, 3977783787u, 3900146182u},
        {clerk::Kind::ChangeMemo, 464641849u, 2163071218u, 994247014u},
    };
    const clerk::Outcome o = run(steps);
    EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
}

// A payment on the vendor's account recording a business expense, then a closeout of today
// that carries no vendor ledger (the clerk's order is gone): the row stays, its expense goes
// with the year. Deleting the row afterwards takes back no expense.
TEST_F(FormsWalk, AVendorRowKeptByACloseoutRecordsNoExpenseAfterIt) {
    const std::vector<clerk::Step> steps = {
        // Purchase Orders: a new order of Acme Supply, then deleted.
        {clerk::Kind::NewOrder, 2967091931u, 4146368737u, 2545993508u},
        {clerk::Kind::DeleteOrder, 1550134516u, 1743025600u, 2980393708u},
        // Vendors > Finance: ?INSERT, order 0, 34.18, ?OK.
        {clerk::Kind::VendorPayment, 475965538u, 3840075450u, 3567612237u},
        // End of Year File Closeout: cut-off today.
        {clerk::Kind::Closeout, 213645875u, 493719712u, 3161390334u},
        // Vendors > Finance: row 1, ?DELETE, "Confirm Delete" Yes.
        {clerk::Kind::VendorRow, 1964954471u, 3163076338u, 2238601628u},
    };
    const clerk::Outcome o = run(steps);
    EXPECT_TRUE(o.ok) << invariants::describe(o.violations) << clerk::report(steps, o);
}

}  // namespace

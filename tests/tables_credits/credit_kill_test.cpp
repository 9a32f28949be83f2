// A process posting credit memos (lines returned, memo saved, then deleted or voided) is killed
// at random moments; after each kill the files must agree: stock, ledger, invoice, customer and
// running totals are exactly what the stored memos and lines say they posted.
#include "tests/tables_credits/credit_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "tests/support/fresh_process.h"

using namespace credits_test;
using namespace postings::credits;

namespace {

class CreditKill : public CreditFixture {
protected:
    // A second tracked item: a line of SER would return units without their serial numbers.
    void SetUp() override {
        CreditFixture::SetUp();
        stock("S2", 5);
    }
    // `ready` gets a byte once the first memo is reserved, so that a slow start on a busy
    // machine does not use up the time before the kill.
    [[noreturn]] void post_forever(int32_t inv, unsigned seed, int ready) {
        std::mt19937 rng(seed);
        for (;;) {
            const int32_t no = reserve_memo();
            if (!no) _exit(3);
            if (ready >= 0) {
                (void)!::write(ready, "r", 1);
                ::close(ready);
                ready = -1;
            }
            for (int i = 0; i < 3; ++i) {
                CrscriptionRecord l{};
                l.CreditMemoNo = no;
                l.STOCKNO = i == 1 ? "S2" : "S1";
                l.QUANTITY = 1 + double(rng() % 3);
                l.ADDITEMTOSTOCK = 1;
                if (test_posting::store_memo_line(l)) _exit(4);
            }
            CreditRecord m = memo(no, "C1", 1 + double(rng() % 40), inv);
            if (save_credit_memo(m)) _exit(5);
            switch (rng() % 3) {
            case 0:
                // Goods kept in stock by a delete leave no line to count them by, so the
                // check below could not tell them from a half-posted save: always take out.
                if (delete_credit_memo(no)) _exit(6);
                break;
            case 1:
                if (void_credit_memo(no, rt::TODAY(), "boss")) _exit(7);
                break;
            default: break;
            }
        }
    }

    // Whether the kill fell inside a transaction: a journal left behind, or a super-journal
    // not seen before (inside a commit).
    static bool interrupted(std::set<std::string>& seen) {
        bool found = false;
        for (const auto& e : std::filesystem::directory_iterator("data")) {
            const std::string name = e.path().filename().string();
            if (name.find("-mj") != std::string::npos && seen.insert(name).second) found = true;
            if (name.size() > 8 && name.substr(name.size() - 8) == "-journal" && e.file_size() > 0) found = true;
        }
        return found;
    }

    // What the stored memos say; empty when the files agree with it.
    std::string problem(int32_t inv, double invoice_total, double kept_on_hand[2]) {
        std::map<int32_t, CreditRecord> memos;
        for (const auto& m : rows(FileId::CREDIT, CRE)) memos[m.CreditMemoNo] = m;
        double on_hand[2] = {kept_on_hand[0], kept_on_hand[1]};
        for (const auto& l : rows(FileId::CRSCRIPTION, CRS)) {
            auto m = memos.find(l.CreditMemoNo);
            if (m == memos.end()) return "a line without its memo";
            if (l.ADDITEMTOSTOCK && !m->second.VoidCreditMemo) on_hand[rt::CLIP(l.STOCKNO) == "S2"] += l.QUANTITY;
        }
        double credited = 0;
        int posted = 0;
        for (const auto& [no, m] : memos)
            if (m.Date != 0 && !m.VoidCreditMemo) credited += m.TotalDue, ++posted;
        State s = state();
        if (s.on_hand.at("S1") != on_hand[0] || s.on_hand.at("S2") != on_hand[1])
            return "stock " + std::to_string(s.on_hand.at("S1")) + " for " + std::to_string(on_hand[0]);
        if (int(s.memo_rows.size()) != posted) return "ledger rows " + std::to_string(s.memo_rows.size());
        double rows_total = 0;
        for (const auto& r : s.memo_rows) rows_total += r.AmountPaid;
        if (std::abs(rows_total - credited) > 1e-6) return "ledger amount";
        if (std::abs(s.customers.at("C1").first - (invoice_total - credited)) > 1e-6) return "balance";
        const double paid = std::min(credited, invoice_total);
        if (std::abs(s.invoices.at(inv).first - paid) > 1e-6 ||
            std::abs(s.invoices.at(inv).second - (invoice_total - paid)) > 1e-6)
            return "invoice paid " + std::to_string(s.invoices.at(inv).first) + " for " + std::to_string(paid);
        if (std::abs(s.totals.at(3).TOTALDUE - credited) > 1e-6) return "running total";
        return {};
    }
};

// The child, a fresh process of this program: the test's process has threads, whose locks a
// fork would inherit held.
TEST_F(CreditKill, Worker) {
    if (!fresh_process::worker_for("CreditKill.Worker"))
        GTEST_SKIP() << "started by CreditKill.AProcessKilledWhilePostingLeavesNothingHalfPosted";
    post_forever(std::stoi(fresh_process::var("CREDIT_KILL_INVOICE")),
                 unsigned(std::stoul(fresh_process::var("CREDIT_KILL_SEED"))), fresh_process::ready_fd());
}

TEST_F(CreditKill, AProcessKilledWhilePostingLeavesNothingHalfPosted) {
    const int32_t inv = invoice("C1", {{"S1", 100}});  // 1050 owed
    const State start = state();
    double kept[2] = {start.on_hand.at("S1"), start.on_hand.at("S2")};
    std::mt19937 rng(20241217);
    int kills = 0, memos_seen = 0, inside = 0;
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        const unsigned seed = unsigned(rng());
        const auto child = fresh_process::start_worker(
            "CreditKill.Worker", {"CREDIT_KILL_INVOICE=" + std::to_string(inv), "CREDIT_KILL_SEED=" + std::to_string(seed)});
        const pid_t pid = child.pid;
        ASSERT_GT(pid, 0);
        char byte = 0;
        ASSERT_EQ(::read(child.from, &byte, 1), 1) << "the child stopped before posting";
        ::close(child.from);
        ::usleep(useconds_t(2000 + rng() % 60000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself: " << status;
        ++kills;
        inside += interrupted(seen);
        std::string p = problem(inv, 1050, kept);
        ASSERT_EQ(p, "") << "after kill " << kills;
        memos_seen = state().memos;
    }
    EXPECT_EQ(kills, 40);
    EXPECT_GT(memos_seen, 0);
    EXPECT_GT(inside, 0) << "no kill fell inside a posting";
}

}  // namespace

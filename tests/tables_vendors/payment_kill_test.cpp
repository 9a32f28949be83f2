// Vendor payments posted over and over by a child process that is killed with SIGKILL at random
// moments. After each kill every file passes the integrity check and the files agree with the
// payment rows: the vendor's balance, the order's amount paid, record 17 and the business-expense
// records. Nothing is ever half-posted.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "platform/abc/data/transaction.h"
#include "postings/vendors.h"
#include "tests/tables_vendors/vendor_fixture.h"
#include "tests/support/fresh_process.h"

using namespace vendors_test;
using namespace postings::vendors;

namespace {

constexpr double kOpening = 1000000;
constexpr double kOrder = 1e9;  // order 7, owed on top of the opening balance

std::vector<abc::FileManager*> managers() {
    return {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV};
}

// The child's work until it is killed: payments added, and now and then the last one deleted.
// `ready` gets a byte after the first payment is committed, so that a slow start on a busy
// machine does not use up the time before the kill.
[[noreturn]] void pay_forever(unsigned seed, int ready) {
    for (auto* fm : managers())
        if (fm->Open() != Level::Benign) _exit(3);
    std::mt19937 rng(seed);
    for (int i = 0;; ++i) {
        abc::Transaction tx(nullptr, posting_files());
        if (!tx) continue;  // another writer held the files: try again
        if (i % 3 == 2) {
            // The newest payment row goes, with all it moved.
            VEF = {};
            rt::file::SET(VEF_RecordNo_Key);
            if (ACCESS_VENFIN->TryPrevious() == Level::Benign && !VEF.CheckPurchaseOrder) {
                const VenFinRecord row = VEF;
                rt::file::DELETE(VENFIN);
                if (rt::ERRORCODE() || reverse_payment(row)) _exit(4);
            }
        } else {
            VenFinRecord row{};
            row.Vendor = "Acme Supply";
            row.AccountNo = "AC-1";
            row.POrderNo = rng() % 2 ? 7 : 0;
            row.Date = rt::TODAY();
            row.AmountPaid = 1 + double(rng() % 99);
            row.DoNotPostBusinessExpense = rng() % 4 == 0;
            if (apply_payment(row, nullptr)) _exit(5);
            VEF = row;
            if (ACCESS_VENFIN->TryInsert() != Level::Benign) _exit(6);
        }
        if (!tx.commit()) _exit(7);
        if (ready >= 0) {
            (void)!::write(ready, "r", 1);
            ::close(ready);
            ready = -1;
        }
    }
}

class PaymentKill : public VendorFixture {
protected:
    void SetUp() override {
        VendorFixture::SetUp();
        add_vendors({{"Acme Supply", "AC-1", kOpening}});
        add_order(7, "Acme Supply", kOrder, 0);
        expenses_before_ = expense_total();
    }

    // Opens the files as the next start would (undoing an interrupted commit) and checks them.
    std::string check() {
        for (auto* fm : managers())
            if (fm->Open() != Level::Benign) return "open " + fm->GetName() + ": " + rt::ERROR();
        std::string problem;
        for (auto* fm : managers()) {
            std::string r = rt::file::integrity_check(fm->file());
            if (r != "ok") problem = "corrupt " + fm->GetName() + ": " + r;
        }
        for (auto* fm : managers()) fm->Close();
        if (!problem.empty()) return problem;
        double paid = 0, on_order = 0, recorded = 0;
        size_t with_expense = 0;
        for (const auto& r : rows()) {
            if (r.CheckPurchaseOrder || is_opening_row(r)) continue;  // the fixture's own rows
            paid += r.AmountPaid;
            if (r.POrderNo == 7) on_order += r.AmountPaid;
            if (r.AccRecordNo) ++with_expense, recorded += r.AmountPaid;
            if (r.AmountDue != -r.AmountPaid) return "a row without its amount due";
        }
        rows_ += rows().size();
        if (balance("Acme Supply") != kOpening + kOrder - paid || order(7).AmountPaid != on_order ||
            expense_total() != expenses_before_ + recorded || expenses().size() != with_expense)
            return "half-posted: rows paid " + std::to_string(paid) + ", balance " +
                   std::to_string(balance("Acme Supply")) + ", order paid " + std::to_string(order(7).AmountPaid) +
                   ", record 17 " + std::to_string(expense_total() - expenses_before_) + ", expenses " +
                   std::to_string(expenses().size()) + " of " + std::to_string(with_expense);
        return checking::describe(checking::check_folder("data"));
    }

    double expenses_before_ = 0;
    size_t rows_ = 0;
};

// The child, a fresh process of this program: the test's process has threads, whose locks a
// fork would inherit held.
TEST_F(PaymentKill, Worker) {
    if (!fresh_process::worker_for("PaymentKill.Worker")) GTEST_SKIP() << "started by PaymentKill.NothingIsHalfPosted";
    pay_forever(unsigned(std::stoul(fresh_process::var("PAYMENT_KILL_SEED"))), fresh_process::ready_fd());
}

TEST_F(PaymentKill, NothingIsHalfPosted) {
    std::mt19937 rng(20261218);
    const int kills = 12;
    for (int i = 0; i < kills; ++i) {
        const unsigned seed = unsigned(rng());
        const auto child = fresh_process::start_worker("PaymentKill.Worker", {"PAYMENT_KILL_SEED=" + std::to_string(seed)});
        const pid_t pid = child.pid;
        ASSERT_GT(pid, 0);
        char byte = 0;
        ASSERT_EQ(::read(child.from, &byte, 1), 1) << "the child stopped before its first payment";
        ::close(child.from);
        ::usleep(useconds_t(20000 + rng() % 150000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::string problem = check();
        ASSERT_EQ(problem, "") << "after kill " << i + 1;
    }
    EXPECT_GT(rows_, 0u);  // payments were really made between the kills
}

}  // namespace

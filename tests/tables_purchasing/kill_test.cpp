// Receipts and payments posted over and over by a child process that is killed with SIGKILL at
// random moments: after every kill the files must agree with each other, so that no posting is
// ever found half-written.
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/tables_purchasing/purchasing_fixture.h"
#include "tests/support/fresh_process.h"

namespace purchasing_test {
namespace {

class PostingKill : public PurchasingFixture {
protected:
    // The child's work: each round a new order of two bolts for 2.00, received in two halves
    // and paid in two payments; a byte to `progress` after each. Never returns.
    [[noreturn]] static void post_forever(int progress) {
        auto done = [progress] { (void)!::write(progress, "x", 1); };
        for (;;) {
            PurOrderRecord o{};
            o.Date = rt::TODAY();
            o.Vendor = "Acme Supply";
            o.AccountNo = "AC-1";
            ACCESS_PURORDER->Open();
            PUR = {};
            if (ACCESS_PURORDER->TryPrimeAutoInc() != abc::Level::Benign) _exit(3);
            o.POrderNo = PUR.POrderNo;
            ACCESS_PURORDER->Close();
            PurDescriptionRecord l{};
            l.StockNo = "BOLT";
            l.PARTNO = "P-BOLT";
            l.QUANTITY = 2;
            l.COST = 1;
            l.AMOUNTCOST = l.AMOUNT = 2;
            l.Date = o.Date;
            if (pur::store_order_line(l, o, false)) _exit(4);
            o.COST = o.TOTALDUE = o.TOTALDISCOUNT = 2;
            if (pur::save_order(o)) _exit(5);
            pur::make_receipt_rows(o.POrderNo);
            ACCESS_STSTREND->Open();
            STS = {};
            STS.PORDERNO = o.POrderNo;
            if (ACCESS_STSTREND->TryFetch(STS_PurOrderNo_Key) != abc::Level::Benign) _exit(6);
            STS.AMOUNTRECEIVED = 1;
            ACCESS_STSTREND->TryUpdate();
            const int32_t row = STS.RECORDNO;
            ACCESS_STSTREND->Close();
            for (int half = 0; half < 2; ++half) {
                if (pur::receive_rows({row}, o.POrderNo, rt::TODAY()).failure) _exit(7);
                VenFinRecord p{};
                p.POrderNo = o.POrderNo;
                p.Vendor = "Acme Supply";
                p.AccountNo = "AC-1";
                p.Date = rt::TODAY();
                p.AmountPaid = 1;
                if (pur::store_payment(p, 0).result != pur::PaymentResult::Stored) _exit(8);
                done();
            }
        }
    }

    // What every file says must agree, whatever moment the child was killed at.
    void expect_consistent(int round) {
        double received = 0, ordered = 0;
        for (const auto& r : all(data::FileId::STSTREND, STS)) received += 2 - r.AMOUNTDUE;
        for (const auto& l : all(data::FileId::PURDESCRIPTION, PUD)) ordered += l.QUANTITY;
        const StockRecord bolt = item("BOLT");
        EXPECT_DOUBLE_EQ(bolt.AmountInStock, 10 + received) << round;
        EXPECT_DOUBLE_EQ(bolt.BackOrderAmount, ordered - received) << round;

        double owed = 0, expenses = 0, orders_total = 0;
        std::map<int32_t, double> paid;
        for (const auto& v : all(data::FileId::VENFIN, VEF)) paid[v.POrderNo] += v.AmountPaid;
        for (const auto& o : all(data::FileId::PURORDER, PUR)) {
            EXPECT_DOUBLE_EQ(o.AmountPaid, paid[o.POrderNo]) << round << " order " << o.POrderNo;
            if (o.Date != 0) {
                owed += o.AmountOwed;
                orders_total += o.TOTALDUE;
            }
        }
        for (const auto& a : all(data::FileId::ACCOUNT, ACC)) expenses += a.AmountPaid;
        EXPECT_DOUBLE_EQ(vendor_balance(), owed) << round;
        EXPECT_DOUBLE_EQ(total(17).TOTALCOST, expenses) << round;
        EXPECT_DOUBLE_EQ(total(2).TOTALDUE, orders_total) << round;
    }
};

// The child, a fresh process of this program: the test's process has threads, whose locks a
// fork would inherit held.
TEST_F(PostingKill, Worker) {
    if (!fresh_process::worker_for("PostingKill.Worker"))
        GTEST_SKIP() << "started by PostingKill.KilledReceiptsAndPaymentsLeaveNothingHalfPosted";
    post_forever(fresh_process::ready_fd());
}

TEST_F(PostingKill, KilledReceiptsAndPaymentsLeaveNothingHalfPosted) {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> pause(20, 160);
    for (int round = 0; round < 12; ++round) {
        const auto worker = fresh_process::start_worker("PostingKill.Worker");
        const pid_t child = worker.pid;
        ASSERT_GT(child, 0);
        // Killed only once it is posting, however slowly a loaded machine starts it.
        pollfd started{worker.from, POLLIN, 0};
        EXPECT_EQ(::poll(&started, 1, 60000), 1) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ::close(worker.from);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        expect_consistent(round);
    }
    // Work was done in all that time.
    EXPECT_GT(all(data::FileId::STSTREND, STS).size(), 0u);
}

}  // namespace
}  // namespace purchasing_test

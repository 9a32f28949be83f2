// A process saving invoices (number, lines with stock and a serial number, ledger row, balance,
// running totals, all in one transaction) is killed at random moments; after each kill the
// files hold whole invoices only and agree with them.
#include "tests/tables/fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "postings/sales.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/fresh_process.h"
#include "tests/support/posting.h"

using namespace postings::sales;
using data::FileId;

namespace {

constexpr int kLines = 4;
constexpr double kOnHand = 100000;

// One invoice as a save writes it: its amounts by the firm's rules, the number reserved, its
// lines, the document, one commit.
bool save_one(int k, const SetUpRecord& setup, const CustomerRecord& customer) {
    InvoiceRecord d{};
    d.CustomerNo = "C1";
    d.LName = "Carter";
    d.Date = rt::TODAY();
    d.TAXRATE = 0.05;
    d.DISPLAYREBILLCYCLE = "None";
    std::vector<DescriptionRecord> lines;
    for (int i = 0; i < kLines; ++i) {
        DescriptionRecord l{};
        l.CustomerNo = "C1";
        l.StockNo = i == 0 ? "SER" : "S" + std::to_string(i);
        l.QUANTITY = i == 0 ? 1 : 1 + (k + i) % 3;
        l.PRICE = 10.35 + i;  // taxes of a third of a cent each, rounded once per document
        l.TAXABLE = 1;
        l.Date = d.Date;
        lines.push_back(l);
    }
    test_posting::make_invoice(d, lines, setup, customer);
    PostingFiles files;
    abc::Transaction tx(nullptr, posting_files());
    if (!tx) return false;
    INV = {};
    if (ACCESS_INVOICE->TryPrimeAutoInc() != abc::Level::Benign) return false;
    d.InvoiceNo = INV.InvoiceNo;
    for (auto& l : lines) {
        l.InvoiceNo = d.InvoiceNo;
        if (l.StockNo == "SER") l.SERIALNO = "K" + std::to_string(d.InvoiceNo);
        if (store_line(l, false)) return false;
    }
    if (save_document(d).failure) return false;
    return tx.commit();
}

// The worker the test starts in a process of its own (skipped when run any other way).
TEST(KillDuringSave, Worker) {
    const char* dir = std::getenv("SALES_KILL_WORKER_DIR");
    if (!dir) GTEST_SKIP() << "started by KillDuringSave.NoHalfPostedInvoice";
    std::filesystem::current_path(dir);
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "worker.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    rt::wait_thread(rt::START([] {
                        const SetUpRecord setup = test_posting::setup_on_file();
                        const CustomerRecord customer = test_posting::customer_on_file("C1");
                        std::ofstream("worker-started") << "1";
                        for (int k = 0;; ++k) save_one(k, setup, customer);
                    }),
                    std::chrono::hours(1));
}

class KillSave : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }

    // What the files say, read on a thread of its own (its files open and close there).
    void expect_whole(int kill) {
        rt::wait_thread(rt::START([&] { check(kill); }), std::chrono::seconds(60));
    }
    void check(int kill) {
        std::map<int32_t, InvoiceRecord> docs;
        each(FileId::INVOICE, [&] { docs[INV.InvoiceNo] = INV; });
        std::map<int32_t, int> lines;
        std::map<std::string, double> sold;
        each(FileId::DESCRIPTION, [&] {
            ++lines[DEC.InvoiceNo];
            sold[rt::CLIP(DEC.StockNo)] += DEC.QUANTITY;
        });
        double total = 0;
        for (const auto& [no, d] : docs) {
            EXPECT_NE(d.Date, 0) << "a reserved number left behind, kill " << kill;
            EXPECT_EQ(lines[no], kLines) << "invoice " << no << ", kill " << kill;
            total += d.TOTALDUE;
        }
        for (const auto& [no, n] : lines) EXPECT_TRUE(docs.count(no)) << "lines without invoice " << no;
        std::map<int32_t, double> charged;
        int rows = 0;
        each(FileId::FINANCE, [&] {
            ++rows;
            charged[FIN.InvoiceNo] += FIN.AmountDue;
        });
        EXPECT_EQ(rows, int(docs.size())) << "kill " << kill;
        for (const auto& [no, d] : docs) EXPECT_NEAR(charged[no], d.TOTALDUE, 1e-9) << no;
        each(FileId::STOCK, [&] {
            EXPECT_NEAR(STO.AmountInStock, kOnHand - sold[rt::CLIP(STO.StockNo)], 1e-9) << STO.StockNo << ", kill " << kill;
        });
        int serials_sold = 0;
        each(FileId::SERIALNO, [&] {
            if (SEN.COUNTER != 0) return;
            ++serials_sold;
            EXPECT_TRUE(docs.count(SEN.INVOICENO) && "K" + std::to_string(SEN.INVOICENO) == rt::CLIP(SEN.SERIALNO))
                << SEN.SERIALNO;
        });
        EXPECT_EQ(serials_sold, int(docs.size()));
        each(FileId::CUSTOMER, [&] {
            if (rt::CLIP(CUS.CustomerNo) == "C1") { EXPECT_NEAR(CUS.Balance, total, 1e-6) << "kill " << kill; }
        });
        each(FileId::TOTALINV, [&] {
            if (TOT.RECORDNO != 1) return;
            EXPECT_NEAR(TOT.TOTALDUE, total, 1e-6) << "kill " << kill;
            EXPECT_EQ(TOT.TOTALITEMS, int32_t(docs.size()));
        });
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "") << "kill " << kill;
        saved_ = int(docs.size());
    }
    template <class F>
    void each(FileId id, F f) {
        auto* fm = data::access(id);
        ASSERT_EQ(fm->Open(), abc::Level::Benign);
        rt::file::SET(fm->file());
        while (fm->TryNext() == abc::Level::Benign) f();
        fm->Close();
    }
    int saved_ = 0;
};

TEST_F(KillSave, NoHalfPostedInvoice) {
    add_customers({{"C1", "Carter", "Cy"}});
    for (const char* no : {"SER", "S1", "S2", "S3"}) {
        STO = {};
        STO.StockNo = no;
        STO.AmountInStock = kOnHand;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
    }
    // The numbers the worker's invoices sell, added as the serial-number form adds them.
    std::vector<std::string> serials;
    for (int i = 1; i <= 1000; ++i) serials.push_back("K" + std::to_string(i));
    ASSERT_TRUE(test_posting::add_serials("SER", serials));
    ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");

    const std::string here = std::filesystem::current_path().string();
    std::mt19937 random(20261218);
    const int kKills = 12;
    // A loaded machine may start the worker slowly: a round that saved nothing gives the next
    // one longer, so the kills still fall between and inside saves.
    int base_ms = 20;
    for (int kill = 0; kill < kKills; ++kill) {
        const int saved_before = saved_;
        std::filesystem::remove("worker-started");
        // This process has threads: the worker is a fresh one, not a fork.
        const pid_t pid = fresh_process::start_self({"--gtest_filter=KillDuringSave.Worker"},
                                                    {"SALES_KILL_WORKER_DIR=" + here});
        ASSERT_GT(pid, 0);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists("worker-started") && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(base_ms + random() % 250));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the worker ended by itself";
        expect_whole(kill);
        if (HasFailure()) break;
        if (saved_ == saved_before) base_ms = std::min(base_ms * 2, 8000);
    }
    EXPECT_GT(saved_, 0);  // the worker got invoices written between the kills
}

}  // namespace

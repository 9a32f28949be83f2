// Purchasing at size, driven as a person uses it: receiving 1,000 tagged order lines in one run,
// and the purchase order browse over many orders, the time from opening the window until its
// first page is shown on each of its fourteen tabs. Run by hand:
//   purchasing_bench [orders] [folder]     (defaults: 1000000 orders in ./bench_purchasing)
// Medians printed with the load average. The data folder is built once and kept for later runs;
// the program exits with 2 when, at a million orders, the receipt takes 2 s or more or a first
// page 50 ms or more (with 1 when a step fails).
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/login.h"
#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "tables/frame/startup.h"
#include "postings/purchasing.h"
#include "tables/purchasing/windows.h"

namespace {

namespace fs = rt::file;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, rt::ERROR().c_str());
    std::exit(1);
}

// Orders much like a busy buyer's: 500 vendors, a customer on one in three, a sales
// representative on every other one, an invoice number on one in ten.
void ensure_orders(long orders) {
    fs::OPEN(PURORDER);
    bool have = fs::RECORDS(PURORDER) >= orders;
    fs::CLOSE(PURORDER);
    if (have) return;
    std::printf("Writing %ld purchase orders (once)...\n", orders);
    std::fflush(stdout);
    fs::OPEN(PURORDER);
    fs::EMPTY(PURORDER);
    fs::STREAM(PURORDER);
    uint32_t seed = 4711;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    char buf[64];
    const int32_t today = rt::TODAY();
    for (long i = 0; i < orders; ++i) {
        PUR = {};
        PUR.RECORDNO = int32_t(i + 1);
        PUR.POrderNo = int32_t(i + 1);
        PUR.Date = today - int32_t((orders - i) / 300);
        const unsigned v = (next() >> 8) % 500;
        std::snprintf(buf, sizeof buf, "Vendor %03u", v);
        PUR.Vendor = buf;
        std::snprintf(buf, sizeof buf, "AC-%03u", v);
        PUR.AccountNo = buf;
        if (i % 3 == 0) {
            std::snprintf(buf, sizeof buf, "Customer %05u", (next() >> 8) % 20000);
            PUR.Customer = buf;
            PUR.CustomerLName = buf;
            std::snprintf(buf, sizeof buf, "C%05u", (next() >> 8) % 20000);
            PUR.CustomerNo = buf;
        }
        if (i % 2 == 0) {
            std::snprintf(buf, sizeof buf, "R%02u", (next() >> 8) % 40);
            PUR.SalesmanNo = buf;
        }
        if (i % 10 == 0) PUR.InvoiceNo = int32_t(i / 10 + 1);
        PUR.COST = PUR.TOTALDISCOUNT = PUR.TOTALDUE = double((next() >> 8) % 100000) / 100;
        if (i % 4 == 0) PUR.AmountPaid = PUR.TOTALDUE;
        PUR.AmountOwed = PUR.TOTALDUE - PUR.AmountPaid;
        fs::ADD(PURORDER);
        if (rt::ERRORCODE()) fail("cannot write the orders");
        if (i % 50000 == 49999) {
            fs::FLUSH(PURORDER);
            fs::STREAM(PURORDER);
            std::printf("  %ld\n", i + 1);
            std::fflush(stdout);
        }
    }
    fs::FLUSH(PURORDER);
    fs::CLOSE(PURORDER);
}

void ensure_setup() {
    fs::OPEN(SETUP);
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    if (rt::ERRORCODE()) {
        SET = {};
        SET.RECORDNO = 1;
        SET.REDLINEPURCHASEORDER = 1;
        SET.SETSCROLLBAR = 1;
        fs::ADD(SETUP);
    }
    fs::CLOSE(SETUP);
    totals::ensure_records();
}

// One order of 1,000 lines, each of its own stock item, its received-stock rows made and all
// tagged; the time of the Update run that posts them (the tag walk and the posting).
double receive_thousand() {
    namespace pur = postings::purchasing;
    const int kLines = 1000;
    pur::OrderFiles files;
    // Items of this run's own (a run on a kept folder adds its own).
    const long run = long(fs::RECORDS(STOCK)) / kLines;
    fs::STREAM(STOCK);
    char buf[32];
    for (int i = 0; i < kLines; ++i) {
        STO = {};
        std::snprintf(buf, sizeof buf, "R%ld-%05d", run, i);
        STO.StockNo = buf;
        STO.PartNo = buf;
        STO.AmountInStock = 3;
        STO.Cost = 2;
        ACCESS_STOCK->TryInsert();
    }
    fs::FLUSH(STOCK);
    PUR = {};
    if (ACCESS_PURORDER->TryPrimeAutoInc() != abc::Level::Benign) fail("cannot number the order");
    PurOrderRecord order = PUR;
    order.Date = rt::TODAY();
    order.Vendor = "Vendor 001";
    fs::STREAM(PURDESCRIPTION);
    for (int i = 0; i < kLines; ++i) {
        PUD = {};
        PUD.PurOrderNo = order.POrderNo;
        PUD.ItemNo = i + 1;
        std::snprintf(buf, sizeof buf, "R%ld-%05d", run, i);
        PUD.StockNo = buf;
        PUD.PARTNO = buf;
        PUD.QUANTITY = 4;
        PUD.COST = 2.5;
        PUD.Date = order.Date;
        if (ACCESS_PURDESCRIPTION->TryInsert() != abc::Level::Benign) fail("cannot write the lines");
    }
    fs::FLUSH(PURDESCRIPTION);
    if (pur::save_order(order)) fail("cannot save the order");
    if (pur::make_receipt_rows(order.POrderNo) != kLines) fail("the received-stock rows were not made");
    fs::OPEN(TAGFILE_);
    NEWTAG_(tags::TagReceiveLines);
    STS = {};
    STS.PORDERNO = order.POrderNo;
    fs::SET(STS_PurOrderNo_Key, STS_PurOrderNo_Key);
    STREAMTAG_();
    while (ACCESS_STSTREND->TryNext() == abc::Level::Benign && STS.PORDERNO == order.POrderNo)
        SETTAG_(tags::TagReceiveLines, STS.RECORDNO);
    FLUSHTAG_();

    auto begun = Clock::now();
    std::vector<int32_t> tagged;
    for (int32_t p = FSTTAG_(tags::TagReceiveLines); p; p = NXTTAG_(tags::TagReceiveLines)) tagged.push_back(p);
    auto r = pur::receive_rows(tagged, order.POrderNo, rt::TODAY());
    NEWTAG_(tags::TagReceiveLines);
    double took = ms(Clock::now() - begun);
    fs::CLOSE(TAGFILE_);
    if (r.failure || r.posted != kLines) fail("the receipt did not post every line");
    STO = {};
    std::snprintf(buf, sizeof buf, "R%ld-%05d", run, kLines - 1);
    STO.StockNo = buf;
    if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) != abc::Level::Benign || STO.AmountInStock != 7) fail("stock wrong");
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    long orders = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::filesystem::path folder = argc > 2 ? argv[2] : "bench_purchasing";
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || !bench::log_in()) return 1;

    ensure_orders(orders);
    ensure_setup();
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    bench::Runs receipts;
    for (int i = 0; i < 3; ++i) receipts.add(receive_thousand());
    bool ok = receipts.median() < 2000;
    std::printf("receipt of 1,000 tagged lines: %s   %s\n", receipts.summary().c_str(), ok ? "" : "MISSED");
    std::fflush(stdout);

    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(60);
    const int kRounds = 5;
    for (int tab = 1; tab <= 14; ++tab) {
        bench::Runs opens;
        for (int round = 0; round < kRounds; ++round) {
            settings.Update("Quorvix", "PurTabChoice", double(tab));
            auto begun = Clock::now();
            rt::START(BRW_PURCHASEORDER);
            auto w = ui->wait_window("Purchase Orders...");
            if (!w || !ui->wait_for([&] { return !w.rows("?LIST").empty(); })) {
                std::fprintf(stderr, "the browse did not open on tab %d\n", tab);
                return 1;
            }
            opens.add(ms(Clock::now() - begun));
            if (w.selected("?CURRENTTAB") != tab) {
                std::fprintf(stderr, "tab %d was not chosen\n", tab);
                return 1;
            }
            w.close();
            ui->wait_closed(w);
            rt::wait_all_threads(std::chrono::seconds(10));
        }
        const bool met = opens.median() < 50;  // medians: one loaded run does not decide
        ok = ok && met;
        std::printf("tab %2d: first page %s   %s\n", tab, opens.summary().c_str(), met ? "" : "MISSED");
        std::fflush(stdout);
    }
    rt::ui::set_presenter(nullptr);
    std::printf("%s\n", ok ? "targets met (receipt under 2 s, first page under 50 ms)" : "TARGET MISSED");
    return bench::verdict(true, orders >= 1000000, ok);
}

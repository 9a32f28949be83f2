// The check register over many entries, run as a person runs it, headless: the time from
// starting the window until it shows its first page with the balance, and the time of each page
// down (the new row chosen, the running totals read again and the balance coloured).
// Run by hand:
//   checkbook_bench [entries] [folder]     (defaults: 1000000 entries in ./bench_checkbook)
// Medians printed with the load average. The data folder is built once and kept. Exits with 2
// when, at a million entries, a median misses its target (opening 50 ms, a page 10 ms), with 1
// when the window shows a wrong balance.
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
#include "data/managers/managers.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/picture.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;

// `entries` entries of every kind over four years, and record 18 summed from them.
double ensure_data(long entries) {
    fs::OPEN(CHCKBOOK);
    bool have = fs::RECORDS(CHCKBOOK) == entries;
    fs::CLOSE(CHCKBOOK);
    double balance = 0;
    if (!have) {
        std::printf("Writing %ld entries (once)...\n", entries);
        std::fflush(stdout);
        fs::OPEN(CHCKBOOK);
        fs::EMPTY(CHCKBOOK);
        fs::STREAM(CHCKBOOK);
        const char* kinds[] = {"Check", "Deposit", "Service Charge", "Credit Card", "Check"};
        int32_t first = rt::DATE(1, 1, 2022), check = 1000;
        double deposits = 0, checks = 0, charges = 0, count = 0;
        for (long i = 0; i < entries; ++i) {
            CHE = {};
            CHE.RECORDNO = int32_t(i + 1);
            std::string kind = kinds[i % 5];
            CHE.DisplayItem = kind;
            CHE.Date = first + int32_t(i * 1460 / entries);
            CHE.Amount = double(i % 997) + 0.25;
            CHE.PaidTo = kind == "Deposit" ? "Deposit" : "Payee " + std::to_string(i % 5000);
            CHE.Category = "Cat " + std::to_string(i % 40);
            if (i % 7 == 0) CHE.Reconciled = "R";
            if (kind == "Deposit") {
                CHE.Deposit = 1;
                deposits += CHE.Amount;
                balance += CHE.Amount;
            } else if (kind == "Check") {
                CHE.CheckNo = ++check;
                checks += CHE.Amount;
                count += 1;
                balance -= CHE.Amount;
            } else if (kind == "Service Charge") {
                charges += CHE.Amount;
                balance -= CHE.Amount;
            } else {
                balance -= CHE.Amount;
            }
            fs::ADD(CHCKBOOK);
            if (rt::ERRORCODE()) {
                std::fprintf(stderr, "cannot write the entries: %s\n", rt::ERROR().c_str());
                std::exit(1);
            }
            if (i % 50000 == 49999) {
                fs::FLUSH(CHCKBOOK);
                fs::STREAM(CHCKBOOK);
            }
        }
        fs::FLUSH(CHCKBOOK);
        fs::CLOSE(CHCKBOOK);
        totals::ensure_records();
        ACCESS_TOTALINV->Open();
        TOT.RECORDNO = totals::CheckBook;
        ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key);
        TOT.TOTALCOST = balance;
        TOT.LABOR = deposits;
        TOT.TOTALDUE = checks;
        TOT.RETAIL = charges;
        TOT.GST = count;
        ACCESS_TOTALINV->Update();
        ACCESS_TOTALINV->Close();
    }
    ACCESS_TOTALINV->Open();
    TOT.RECORDNO = totals::CheckBook;
    ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key);
    ACCESS_TOTALINV->Close();
    return TOT.TOTALCOST;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    long entries = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::filesystem::path folder = argc > 2 ? argv[2] : "bench_checkbook";
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || !bench::log_in()) return 1;

    double balance = ensure_data(entries);
    static abc::INIClass ini;
    ini.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &ini);
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(60);

    // Opening: from the start of the procedure until the first page and the balance are shown.
    bench::Runs opens;
    std::string shown_balance;
    for (int run = 0; run < 7; ++run) {
        auto t0 = Clock::now();
        rt::START(BRW_CHECKBOOK);
        auto w = ui->wait_window("Check Book...");
        if (!w || w.rows("?LIST").empty()) {
            std::fprintf(stderr, "the register did not open with rows\n");
            return 1;
        }
        opens.add(ms(Clock::now() - t0));
        shown_balance = w.text("?TOT:TOTALCOST");
        if (run < 6) {
            w.close();
            ui->wait_closed(w);
            rt::wait_all_threads(std::chrono::seconds(10));
        }
    }
    auto w = ui->window("Check Book...");
    // Paging down the register: each page chooses a new row, which reads record 18 again.
    bench::Runs pages;
    for (int i = 0; i < 200; ++i) {
        auto t0 = Clock::now();
        w.scroll("?LIST", rt::Event::PageDown);
        pages.add(ms(Clock::now() - t0));
    }
    std::string last_date = w.column("?LIST", 4).back();
    // And back up from the end of the file.
    bench::Runs ups;
    w.scroll("?LIST", rt::Event::ScrollBottom);
    for (int i = 0; i < 50; ++i) {
        auto t0 = Clock::now();
        w.scroll("?LIST", rt::Event::PageUp);
        ups.add(ms(Clock::now() - t0));
    }
    w.close();
    ui->wait_closed(w);
    rt::wait_all_threads(std::chrono::seconds(10));
    rt::ui::set_presenter(nullptr);

    std::string expected = rt::FORMAT(balance, "@n-15.2");
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    bool right = trim(shown_balance) == trim(expected);
    std::printf("entries: %ld  balance shown: %s (%s)\n", entries, trim(shown_balance).c_str(),
                right ? "matches record 18" : "WRONG");
    std::printf("open to first page: %s\n", opens.summary().c_str());
    std::printf("page down over %zu pages: %s, last date shown %s\n", pages.count(), pages.summary().c_str(),
                trim(last_date).c_str());
    std::printf("page up from the end: %s\n", ups.summary().c_str());
    bool ok = opens.median() < 50 && pages.median() < 10 && ups.median() < 10;
    std::printf("%s\n", ok ? "targets met (open under 50 ms, a page under 10 ms)" : "TARGET MISSED");
    return bench::verdict(right, entries >= 1000000, ok);
}

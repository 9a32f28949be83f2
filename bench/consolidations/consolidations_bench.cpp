// The sales consolidations against their target. Run by hand:
//   consolidations_bench [folder [rows]]   (default ./bench_consolidations and 1,000,000; built once)
// The daily and the annual sales consolidation of one year over 1,000,000 ledger rows, one in
// four the posting row of an invoice, with a business expense a day (target: each under 3 s to
// page files, memory not growing with the rows); the median of three runs, printed with the load
// average. Exits with 2 when a target is missed at a million rows or more, with 1 when a run
// does not complete with pages.
#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/consolidations/consolidations.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;
using bench::rss_mb;

const char* const kKinds[] = {"Cash", "Check", "Visa", "MasterCard", "American Express", "Discover", "Diners", "Debit",
                              "Money Order", "PayPal", "Credit Card", "Wire Transfer", "On Account", "CREDIT"};

bool ensure_ledger(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    fs::OPEN(FINANCE);
    fs::OPEN(INVOICE);
    fs::OPEN(ACCOUNT);
    if (rt::ERRORCODE()) return false;
    const bool built = fs::RECORDS(FINANCE) == n;
    if (!built) {
        std::printf("Writing %d ledger rows, %d invoices and 365 expenses (once)...\n", n, n / 4);
        std::fflush(stdout);
        for (fs::File* f : {&FINANCE, &INVOICE, &ACCOUNT}) fs::EMPTY(*f);
        const int32_t first = rt::DATE(1, 1, 2025);
        fs::STREAM(FINANCE);
        fs::STREAM(INVOICE);
        for (int i = 0; i < n; ++i) {
            const int32_t day = first + int32_t(int64_t(i) * 365 / n);
            FIN = {};
            FIN.CustomerNo = "C" + std::to_string(i % 5000);
            FIN.Date = day;
            FIN.Year = rt::YEAR(day);
            FIN.MONTH = rt::MONTH(day);
            FIN.DisplayPaymentTerms = kKinds[i % std::size(kKinds)];
            if (i % 4 == 0) {
                INV = {};
                INV.InvoiceNo = i / 4 + 1;
                INV.Date = day;
                INV.COST = 40 + i % 17;
                INV.RETAIL = 100 + i % 23;
                INV.TOTALDISCOUNT = INV.RETAIL - 5;
                INV.TAX = 6.25;
                INV.COUNTYTAX = 1.1;
                INV.LABOR = i % 3;
                INV.SHIPPING = 4.5;
                INV.TOTALDUE = INV.TOTALDISCOUNT + 11.85;
                INV.VoidInvoice = i % 400 == 0;
                fs::ADD(INVOICE);
                FIN.InvoiceNo = INV.InvoiceNo;
                FIN.CheckInvoice = 1;
                FIN.AmountDue = INV.TOTALDUE;
            } else {
                FIN.AmountPaid = 10 + i % 90;
                if (i % 50 == 1) FIN.CreditMemoNo = i;
            }
            fs::ADD(FINANCE);
            if (i % 50000 == 49999) {
                fs::FLUSH(FINANCE);
                fs::FLUSH(INVOICE);
                fs::STREAM(FINANCE);
                fs::STREAM(INVOICE);
            }
        }
        fs::FLUSH(FINANCE);
        fs::FLUSH(INVOICE);
        for (int d = 0; d < 365; ++d) {
            ACC = {};
            ACC.Date = first + d;
            ACC.Year = rt::YEAR(ACC.Date);
            ACC.MONTH = rt::MONTH(ACC.Date);
            ACC.AmountPaid = 25;
            fs::ADD(ACCOUNT);
        }
    }
    for (fs::File* f : {&FINANCE, &INVOICE, &ACCOUNT}) fs::CLOSE(*f);
    return rt::ERRORCODE() == 0;
}

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The member as the menu starts it, its prompt answered with the year 2025, three times; `cpu`
// the median processor time (a busy machine stretches the wall time more than this). False when
// a run does not complete with pages.
bool three_runs(const char* name, bench::PageCounter& printer, bench::Runs& runs, bench::Runs& cpu) {
    reports::listing::Listing l = *reports::consolidations::member(name);
    l.prompt = reports::listing::Prompt::None;
    bool correct = true;
    for (int i = 0; i < 3; ++i) {
        GLO.STARTDATE = rt::DATE(1, 1, 2025);
        GLO.ENDDATE = rt::DATE(12, 31, 2025);
        printer.pages = 0;
        const double cpu_begun = cpu_ms();
        runs.time([&] { correct = reports::listing::run(l) == 1 && correct; });
        cpu.add(cpu_ms() - cpu_begun);
        correct = correct && printer.pages > 0;
    }
    return correct;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_consolidations");
    if (sodium_init() < 0) return 1;
    auto ui = rt::ui::headless::install();
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000000;
    if (n <= 0 || !ensure_ledger(root, n)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    bench::PageCounter printer;
    bool met = true, correct = true;
    for (const char* name : {"PRN:CONSOLIDATIONDAILYSALE", "PRN:CONSOLIDATIONANNUALSALE"}) {
        const long before = rss_mb();
        bench::Runs runs, cpu;
        correct = three_runs(name, printer, runs, cpu) && correct;
        std::printf("%s over %d ledger rows of one year: %s (%.0f ms of processor time), %d pages; "
                    "resident %ld MB before, %ld MB after (target: under 3,000 ms a million rows)\n",
                    name, n, runs.summary().c_str(), cpu.median(), printer.pages, before, rss_mb());
        std::fflush(stdout);
        met = met && runs.median() * 1000000.0 / n < 3000;
    }
    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "a run did not complete with pages\n");
    return bench::verdict(correct, n >= 1000000, met);
}

// The sales-representative period totals against their target. Run by hand:
//   salesreps_bench [folder [invoices]]   (default ./bench_salesreps and 1,000,000; built once)
// 1,000,000 invoices of one year by 50 representatives, every representative tagged; the annual
// totals over the year (target: under 3 s), then the monthly totals of one month and the
// daily/weekly totals of one week (figures only); each the median of three runs, printed with
// the load average. Exits with 2 when the target is missed at a million invoices or more, with
// 1 when a run does not complete.
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/login.h"
#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/salesreports/rep_listings.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;
using bench::rss_mb;

constexpr int kReps = 50;

std::string rep_no(int r) {
    char no[16];
    std::snprintf(no, sizeof no, "R%04d", r + 1);
    return no;
}

bool ensure_data(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (!bench::log_in()) return false;
    fs::OPEN(SALESMAN);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(SALESMAN) != kReps) {
        fs::EMPTY(SALESMAN);
        for (int r = 0; r < kReps; ++r) {
            SAL = {};
            SAL.SalesNo = rep_no(r);
            SAL.LName = "Rep" + std::to_string(r + 1);
            SAL.FName = "Sam";
            SAL.Salesman = "Sam Rep" + std::to_string(r + 1);
            static const char* const bases[] = {"Total Gross", "Total Retail", "Total Profit"};
            SAL.DISPLAYGROSSPROFITCOMMISSION = bases[r % 3];
            SAL.ALLOWCOMMISSION = r % 7 != 0;
            SAL.COMMISSIONRATE = 2.5 + r % 5;
            fs::ADD(SALESMAN);
        }
    }
    fs::CLOSE(SALESMAN);
    fs::OPEN(INVOICE);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(INVOICE) == n) {
        fs::CLOSE(INVOICE);
        return true;
    }
    std::printf("Writing %d invoices (once)...\n", n);
    std::fflush(stdout);
    fs::EMPTY(INVOICE);
    fs::STREAM(INVOICE);
    const int32_t first = rt::DATE(1, 1, 2025);
    for (int i = 0; i < n; ++i) {
        INV = {};
        INV.InvoiceNo = i + 1;
        INV.CustomerNo = "C" + std::to_string(i % 10000);
        INV.Customer = "Customer " + std::to_string(i % 10000);
        INV.SalesmanNo = rep_no(i % kReps);
        INV.Date = first + int32_t(int64_t(i) * 365 / n);  // the year in invoice-number order
        INV.Year = rt::YEAR(INV.Date);
        INV.Month = rt::MONTH(INV.Date);
        INV.RETAIL = 50 + i % 400;
        INV.USEPERCENTDISCOUNT = i % 4 == 0;
        INV.CUSTOMERDISCOUNT = 5;
        INV.TOTALDISCOUNT = i % 4 == 0 ? 0 : 1.5;
        INV.COST = INV.RETAIL * 0.6;
        INV.TAX = INV.RETAIL * 0.0725;
        INV.LABOR = i % 3 ? 0 : 12.5;
        INV.SHIPPING = 4.95;
        INV.TOTALDUE = INV.RETAIL + INV.TAX + INV.LABOR + INV.SHIPPING;
        INV.AmountOwed = i % 10 == 0 ? INV.TOTALDUE : 0;
        INV.Quotes = i % 20 == 7;
        INV.VoidInvoice = i % 50 == 11;
        fs::ADD(INVOICE);
        if (i % 50000 == 49999) {
            fs::FLUSH(INVOICE);
            fs::STREAM(INVOICE);
        }
    }
    fs::FLUSH(INVOICE);
    fs::CLOSE(INVOICE);
    return rt::ERRORCODE() == 0;
}

// Tags every representative, runs the report on a thread of its own answering its date prompt
// the way a person does; the time from the start until the thread has ended. False when the run
// did not complete.
bool run(rt::ui::headless::Headless& ui, bench::Runs& runs, const std::string& name, const char* start, const char* end) {
    for (int r = 0; r < kReps; ++r) SETTAGPOS_(tags::TagPosSalesReps, rep_no(r));
    const auto begun = Clock::now();
    std::atomic<int> response{0};
    const int t = rt::START([name, &response] {
        rt::call_procedure(name);
        response = GLOBALRESPONSE;
    });
    auto w = ui.wait_window("Select Dates...");
    if (!w) return false;
    w.type("?GLO:STARTDATE", start);
    if (*end) w.type("?GLO:ENDDATE", end);
    w.press("?OK");
    if (!rt::wait_thread(t, std::chrono::minutes(10))) return false;
    runs.add(ms(Clock::now() - begun));
    return response == 1;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_salesreps");
    if (sodium_init() < 0) return 1;
    auto ui = rt::ui::headless::install();
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000000;
    if (n <= 0 || !ensure_data(root, n)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    bench::PageCounter printer;
    const long before = rss_mb();
    bench::Runs annual, monthly, weekly;
    bool correct = true;
    int annual_pages = 0;
    for (int i = 0; i < 3; ++i) {
        correct = run(*ui, annual, "PRN:SALESPERSONTOTALANNUAL", "01/01/2025", "12/31/2025") && correct;
        annual_pages = printer.pages;
    }
    correct = correct && annual_pages > 0;
    const double per_million = annual.median() * 1000000.0 / n;
    std::printf("annual totals of %d representatives over %d invoices: %s, %d pages, %.0f ms a million invoices; resident "
                "%ld MB before, %ld MB after (target: under 3,000 ms a million)\n",
                kReps, n, annual.summary().c_str(), annual_pages, per_million, before, rss_mb());
    std::fflush(stdout);
    for (int i = 0; i < 3; ++i) correct = run(*ui, monthly, "PRN:SALESPERSONTOTALMONTHLY", "06/15/2025", "") && correct;
    std::printf("monthly totals (June): %s, %d pages\n", monthly.summary().c_str(), printer.pages);
    for (int i = 0; i < 3; ++i) correct = run(*ui, weekly, "PRN:SALESPERSONTOTALDAILYWEEKLY", "06/02/2025", "06/08/2025") && correct;
    std::printf("daily/weekly totals (one week): %s, %d pages\n", weekly.summary().c_str(), printer.pages);
    std::fflush(stdout);
    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "a run did not complete with pages\n");
    return bench::verdict(correct, n >= 1000000, per_million < 3000);
}

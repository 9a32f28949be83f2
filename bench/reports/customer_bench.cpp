// Customer reports against their targets. Run by hand:
//   customer_bench [folder [invoices [walk]]]   (default ./bench_customers and 1,000,000; built once)
//   with "walk": the aging walks its key, as it did before its rows were sorted (for comparison).
// 1. invoice aging over 1,000,000 invoices of 10,000 customers, one in ten still owing
//    (target: under 3 s a million invoices at any size from a million up, memory not growing
//    with the rows).
// Prints the median of three runs with the load average. Exits with 2 when a target is missed
// at a million invoices or more, with 1 when a run does not complete with pages.
#include <sodium.h>

#include <chrono>
#include <cstdio>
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
#include "platform/rt/print/printer.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/customerreports/balances.h"
#include "reports/listing/sorted_walk.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::rss_mb;

bool ensure_invoices(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    const int32_t today = rt::TODAY();
    return bench::fill_once(INVOICE, "invoices", n, [today](int i) {
        INV = {};
        const int customer = i % 10000;
        char no[16];
        std::snprintf(no, sizeof no, "C%05d", customer);
        INV.InvoiceNo = i + 1;
        INV.CustomerNo = no;
        INV.LName = "Name" + std::to_string(customer);
        INV.FName = "First";
        INV.Customer = "First Name" + std::to_string(customer);
        INV.Date = today - int32_t((int64_t(i) * 7919) % 400);
        INV.TOTALDUE = 100 + (i % 500);
        INV.AmountOwed = i % 10 == 0 ? INV.TOTALDUE / 2 : 0;
        INV.AmountPaid = INV.TOTALDUE - INV.AmountOwed;
        INV.POnumber = "PO" + std::to_string(i);
    });
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_customers");
    if (sodium_init() < 0) return 1;
    auto ui = rt::ui::headless::install();
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000000;
    if (n <= 0 || !ensure_invoices(root, n)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    bench::PageCounter printer;
    GLO.QBEFILTER.clear();
    const long before = rss_mb();
    bench::Runs runs;
    bool correct = true;
    const bool walk = argc > 3 && std::string(argv[3]) == "walk";
    reports::listing::Listing walked;
    for (const auto& l : reports::balance_listings())
        if (l.procedure == "Prn:CustomerInvoiceAging") walked = l;
    walked.scan_and_sort = false;
    for (int i = 0; i < 3; ++i) {
        printer.pages = 0;
        runs.time([&] {
            if (walk) reports::listing::run(walked);
            else reports::PRN_CUSTOMERINVOICEAGING();
        });
        correct = correct && GLOBALRESPONSE == 1 && printer.pages > 0;
    }
    const auto sorted = reports::listing::last_sorted_walk();
    const double per_million = runs.median() * 1000000.0 / n;
    std::printf("aging of %d invoices (%d owing) %s: %s, %d pages, %.0f ms a million invoices; resident %ld MB before, "
                "%ld MB after, peak %ld MB (target: under 3,000 ms a million)\n",
                n, (n + 9) / 10, walk ? "walking its key" : "sorted after a walk in file order", runs.summary().c_str(),
                printer.pages, per_million, before, rss_mb(), bench::peak_mb());
    if (!walk)
        std::printf("the last run read %lld invoices in file order and sorted %lld (%zu runs through temporary files)\n",
                    (long long)sorted.scanned, (long long)sorted.sorted, sorted.runs);
    std::fflush(stdout);
    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "the aging did not complete with pages\n");
    return bench::verdict(correct, n >= 1000000, per_million < 3000);
}

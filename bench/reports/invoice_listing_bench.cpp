// The invoice listing with taxes against its target. Run by hand:
//   invoice_listing_bench [folder [invoices]]   (default ./bench_invoice_listing and 1,000,000; built once)
// The listing runs as a person starts it: the date prompt answered with one year, the progress
// window, the pages handed to a printer that takes them. Timed from OK until the run ends
// (the median of three, printed with the load average); exits with 2 when a million invoices or
// more take 5 s a million or more, with 1 when a run does not complete with pages.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/salesreports/invoice_listings.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;
using bench::rss_mb;

const int32_t kFirstDay = rt::DATE(1, 1, 2025);

// Invoices spread over one year in no date order, nine in ten with tax; one in fifty void and
// one in a hundred a quote (the listing leaves both out).
bool ensure_invoices(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    return bench::fill_once(INVOICE, "invoices", n, [](int i) {
        INV = {};
        const int customer = i % 10000;
        char no[16];
        std::snprintf(no, sizeof no, "C%05d", customer);
        INV.InvoiceNo = i + 1;
        INV.CustomerNo = no;
        INV.LName = "Name" + std::to_string(customer);
        INV.Date = kFirstDay + int32_t((int64_t(i) * 7919) % 365);
        INV.CUSTOMERDISCOUNT = i % 4 == 0 ? 5 : 0;
        INV.COST = 40 + (i % 300) * 0.25;
        INV.RETAIL = 60 + (i % 400) * 0.37;
        INV.TOTALDISCOUNT = INV.CUSTOMERDISCOUNT ? INV.RETAIL * 0.05 : 0;
        INV.LABOR = i % 7 == 0 ? 25 : 0;
        INV.SHIPPING = i % 3 == 0 ? 7.5 : 0;
        INV.SHIPPINGTAX = INV.SHIPPING ? 0.45 : 0;
        INV.TAX = i % 10 == 0 ? 0 : (INV.RETAIL - INV.TOTALDISCOUNT) * 0.06;
        INV.TOTALDUE = INV.RETAIL - INV.TOTALDISCOUNT + INV.LABOR + INV.SHIPPING + INV.SHIPPINGTAX + INV.TAX;
        INV.VoidInvoice = i % 50 == 7;
        INV.Quotes = i % 100 == 13;
    });
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_invoice_listing");
    if (sodium_init() < 0) return 1;
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(120);
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000000;
    if (n <= 0 || !ensure_invoices(root, n)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    const long before = rss_mb();
    bench::Runs runs;
    int pages = 0;
    bool correct = true;
    for (int i = 0; i < 3; ++i) {
        std::mutex m;
        Clock::time_point ended;
        int response = 0;
        const int thread = rt::START([&] {
            bench::PageCounter printer;  // this thread prints without a preview
            GLO.QBEFILTER.clear();
            reports::PRN_INVOICELISTINGWITHTAX();
            std::lock_guard lk(m);
            ended = Clock::now();
            pages = printer.pages;
            response = GLOBALRESPONSE;
        });
        auto prompt = ui->wait_window("Select Dates...");
        if (!prompt) return 1;
        prompt.type("?GLO:STARTDATE", bench::date_text(kFirstDay));
        prompt.type("?GLO:ENDDATE", bench::date_text(kFirstDay + 364));
        const auto ok = Clock::now();
        prompt.press("?OK");
        if (!rt::wait_thread(thread, std::chrono::seconds(300))) return 1;
        std::lock_guard lk(m);
        runs.add(ms(ended - ok));
        correct = correct && response == 1 && pages > 0;
    }
    const double per_million = runs.median() * 1000000.0 / n;
    std::printf("invoice listing with taxes, %d invoices in one year: %s from OK, %d pages, %.0f ms a million invoices; "
                "resident %ld MB before, %ld MB after (target: under 5,000 ms a million)\n",
                n, runs.summary().c_str(), pages, per_million, before, rss_mb());
    std::fflush(stdout);
    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "the listing did not complete with pages\n");
    return bench::verdict(correct, n >= 1000000, per_million < 5000);
}

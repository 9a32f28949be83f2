// The tax consolidations against their target. Run by hand:
//   tax_bench [folder [lines] [member]]   (default ./bench_tax, 1,000,000 lines; built once)
// Each of the sixteen members over one year of invoices (five lines each, 10,000 customers,
// a credit memo for one invoice in a hundred) to page files, the date prompt answered: the time
// runs from OK to the last page, the median of three runs (printed with the load average).
// Target: under 3 s each for 1,000,000 lines. Exits with 2 when a member misses it at a million
// lines or more, with 1 when a run does not complete with pages.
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
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/taxreports/tax_consolidations.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;

// Each invoice gets exactly five lines, so the default 1,000,000 lines make 200,000 invoices,
// twenty for each of the 10,000 customers.
constexpr int kCustomers = 10000, kLinesPerInvoice = 5;
const int32_t kFirst = rt::DATE(1, 1, 2025), kLast = rt::DATE(12, 31, 2025);

// Besides building the data, this makes the folder the process's current directory, which main
// relies on when it places settings.ini. It returns false when the login fails or the line file
// cannot be opened.
bool ensure_data(const std::filesystem::path& folder, int lines) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (!bench::log_in()) return false;
    fs::OPEN(DESCRIPTION);
    if (rt::ERRORCODE()) return false;
    // Only the number of lines decides whether the data is kept. After changing the values
    // generated below, delete the folder, or a data set of the same size is used as it stands.
    const bool ready = fs::RECORDS(DESCRIPTION) == lines;
    fs::CLOSE(DESCRIPTION);
    if (ready) return true;
    const int invoices = lines / kLinesPerInvoice;
    std::printf("Writing %d customers, %d invoices, %d lines (once)...\n", kCustomers, invoices, lines);
    std::fflush(stdout);
    fs::OPEN(CUSTOMER);
    fs::EMPTY(CUSTOMER);
    fs::STREAM(CUSTOMER);
    for (int c = 0; c < kCustomers; ++c) {
        CUS = {};
        // The numbers run from C10000 to C19999, all of one width. The invoice loop builds its
        // customer numbers from the same range, so both must change together.
        CUS.CustomerNo = "C" + std::to_string(10000 + c);
        // The moduli make values repeat, so that groups have several members: 50 states over
        // 10,000 customers give 200 customers to a state.
        CUS.LName = "Name" + std::to_string(c % 997);
        CUS.FName = "First";
        CUS.City = "City" + std::to_string(c % 89);
        CUS.State = "S" + std::to_string(c % 50);
        CUS.County = "County" + std::to_string(c % 300);
        CUS.Country = "Country" + std::to_string(c % 20);
        CUS.Company = "Company" + std::to_string(c % 2000);
        fs::ADD(CUSTOMER);
    }
    fs::FLUSH(CUSTOMER);
    fs::CLOSE(CUSTOMER);
    fs::OPEN(INVOICE);
    fs::OPEN(DESCRIPTION);
    fs::OPEN(CREDIT);
    fs::EMPTY(INVOICE);
    fs::EMPTY(DESCRIPTION);
    fs::EMPTY(CREDIT);
    fs::STREAM(INVOICE);
    fs::STREAM(DESCRIPTION);
    fs::STREAM(CREDIT);
    for (int i = 0; i < invoices; ++i) {
        INV = {};
        INV.InvoiceNo = i + 1;
        // 7919 shares no factor with 10,000, so consecutive invoices jump between customers yet
        // visit each once before repeating: invoice index 1 goes to C17919, index 2 to C15838.
        INV.CustomerNo = "C" + std::to_string(10000 + (i * 7919) % kCustomers);
        // Spreads the invoices in date order over the 365 days. With 200,000 invoices, index 0
        // falls on January 1 and index 199,999 on day offset 364, December 31. The product is
        // taken in 64 bits before the division.
        INV.Date = kFirst + int32_t((int64_t(i) * 365) / invoices);
        INV.Year = rt::YEAR(INV.Date);
        INV.Month = rt::MONTH(INV.Date);
        // One invoice in 200 is void (index 7, 207 and so on). Credit memos go to indexes ending
        // in 03, so no void invoice has one.
        INV.VoidInvoice = i % 200 == 7;
        double retail = 0, discount = 0, tax = 0;
        for (int l = 0; l < kLinesPerInvoice; ++l) {
            DEC = {};
            DEC.InvoiceNo = INV.InvoiceNo;
            DEC.ItemNo = l + 1;
            DEC.CustomerNo = INV.CustomerNo;
            DEC.StockNo = "STOCK" + std::to_string((i + l) % 5000);
            DEC.Date = INV.Date;
            DEC.QUANTITY = 1 + l;
            DEC.PRICE = 10 + (i + l) % 40;
            DEC.AMOUNT = DEC.QUANTITY * DEC.PRICE;
            DEC.DISCOUNTAMOUNT = l == 0 ? 1 : 0;
            // The fifth line is untaxed and the first carries the discount of 1. For index 0 the
            // amounts are 10, 22, 36, 52 and 70, so tax is charged on 9 + 22 + 36 + 52 = 119.
            DEC.TAX = l == 4 ? 0 : (DEC.AMOUNT - DEC.DISCOUNTAMOUNT) * 0.0625;
            DEC.COUNTYTAX = l == 4 ? 0 : (DEC.AMOUNT - DEC.DISCOUNTAMOUNT) * 0.01;
            // Summed from the record's own fields, so that the invoice's totals agree with its
            // lines as stored. The invoice is therefore added after its lines.
            retail += DEC.AMOUNT, discount += DEC.DISCOUNTAMOUNT, tax += DEC.TAX;
            fs::ADD(DESCRIPTION);
        }
        INV.RETAIL = retail;
        // This field takes the retail total less the discounts, not the discounts themselves: 190
        // - 1 = 189 for index 0.
        INV.TOTALDISCOUNT = retail - discount;
        INV.TAX = tax;
        INV.SHIPPING = i % 3 == 0 ? 7.5 : 0;
        INV.AmountOwed = i % 4 == 0 ? 10 : 0;
        fs::ADD(INVOICE);
        if (i % 100 == 3) {
            CRE = {};
            CRE.CreditMemoNo = i / 100 + 1;
            CRE.INVOICENO = INV.InvoiceNo;
            CRE.TAX = 0.5;
            fs::ADD(CREDIT);
        }
        // Writes in batches of 20,000 invoices (100,000 lines). Each flush closes a batch, so
        // streaming is started again for the next; the loop after this one flushes what remains.
        if (i % 20000 == 19999) {
            for (fs::File* f : {&INVOICE, &DESCRIPTION, &CREDIT}) {
                fs::FLUSH(*f);
                fs::STREAM(*f);
            }
        }
    }
    for (fs::File* f : {&INVOICE, &DESCRIPTION, &CREDIT}) {
        fs::FLUSH(*f);
        fs::CLOSE(*f);
    }
    return rt::ERRORCODE() == 0;
}

// One run from OK on the date prompt to the pages handed to the printer; false when it did not
// complete.
bool run(rt::ui::headless::Headless& ui, bench::Runs& runs, const std::string& name, int32_t start, int32_t end) {
    // Set on the report's thread and read here only once wait_thread has reported that thread
    // finished.
    std::atomic<int> response{0};
    int t = rt::START([name, &response] {
        rt::call_procedure(name);
        response = GLOBALRESPONSE;
    });
    auto w = ui.wait_window("Select Dates...", std::chrono::seconds(30));
    if (!w) return false;
    w.type("?GLO:STARTDATE", rt::FORMAT(double(start), "@d2"));
    w.type("?GLO:ENDDATE", rt::FORMAT(double(end), "@d2"));
    // Started after both dates are typed, so opening and filling in the prompt are not counted.
    const auto begun = Clock::now();
    w.press("?OK");
    // A run that passes the limit adds no time, which leaves the member short of its three runs.
    if (!rt::wait_thread(t, std::chrono::seconds(120))) return false;
    runs.add(ms(Clock::now() - begun));
    return response == 1;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_tax");
    if (sodium_init() < 0) return 1;
    auto ui = rt::ui::headless::install();
    // Text that is not a number gives 0, which the check below turns into exit code 1.
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const std::string only = argc > 3 ? argv[3] : "";
    if (lines <= 0 || !ensure_data(root, lines)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    bench::PageCounter printer;
    GLO.QBEFILTER.clear();
    GLO.DATENAME = "@d2";
    int missed = 0;
    bool correct = true;
    std::printf("%-38s %10s %17s %7s %8s\n", "member", "median ms", "range ms", "pages", "RSS MB");
    for (const std::string& name : reports::tax_consolidation_names()) {
        if (!only.empty() && name != only) continue;
        // The monthly members take the start date's month; the others the whole year.
        const bool month = name.find("MONTHLY") != std::string::npos && name.find("TOTALSALE") == std::string::npos;
        bench::Runs runs;
        for (int i = 0; i < 3; ++i) {
            // Reset before each run, so that a run without pages is not hidden by the one before;
            // the table shows the last run's count.
            printer.pages = 0;
            // run stands first so that it is still called after an earlier failure, and the old
            // value stands last so that one failure is never forgotten.
            correct = run(*ui, runs, name, month ? rt::DATE(6, 1, 2025) : kFirst, kLast) && printer.pages > 0 && correct;
        }
        // The median is scaled to a million lines: 700 ms for 200,000 lines counts as 3,500 ms and
        // misses. Fewer than three timed runs is a miss too.
        const bool ok = runs.count() == 3 && runs.median() * 1000000.0 / lines < 3000;
        if (!ok) ++missed;
        std::printf("%-38s %10.0f %8.0f - %6.0f %7d %8ld%s\n", name.c_str(), runs.median(), runs.fastest(), runs.slowest(),
                    printer.pages, bench::rss_mb(), ok ? "" : "  (over 3 s a million lines)");
        std::fflush(stdout);
    }
    std::printf("median of three runs each; load average %.1f at the end\n", bench::load_average());
    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "a run did not complete with pages\n");
    // Below a million lines a miss is still printed in the table but does not change the exit
    // code.
    return bench::verdict(correct, lines >= 1000000, missed == 0);
}

// Customer statements against their target. Run by hand:
//   QT_QPA_PLATFORM=offscreen statement_bench [folder [customers]]   (default ./bench_statements, 10,000)
// The finance statements of 10,000 tagged customers, ten ledger rows each (three before the
// period, seven within it), printed to one PDF file by PRN:CUSTOMERFINANCESTATEMENTTAGGED
// (target: under 10 s, memory not growing with the rows: for 100,000 customers a peak under
// 300 MB). The first run also books a finance charge for every customer; the runs after it find
// those charges and book none. Prints the median of three runs with the load average. Exits
// with 2 when a target is missed at 10,000 customers or more, with 1 when no PDF is written.
#include <sodium.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/printout/output.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/customerreports/statements.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;
using bench::rss_mb;

// The ledger dates below are counted from kStart, and main types the same two days into the
// report's prompt as 03/01/2026 and 03/31/2026, so the constants and the typed text have to change
// together.
const int32_t kStart = rt::DATE(3, 1, 2026), kEnd = rt::DATE(3, 31, 2026);

// Zero-padded to five digits, so number(7) is "S00007". The ledger, the customer record and
// tag_all take the number from here; a tag in another form would match no customer.
std::string number(int i) {
    char no[16];
    std::snprintf(no, sizeof no, "S%05d", i);
    return no;
}

// The customer count alone decides whether the folder is written again. With the same count the
// ledger stays as the last run left it, finance charges included; another count empties the three
// files and starts afresh.
bool ensure_data(int customers) {
    fs::OPEN(CUSTOMER);
    fs::OPEN(FINANCE);
    fs::OPEN(SETUP);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(CUSTOMER) != customers) {
        std::printf("Writing %d customers and their ledgers (once)...\n", customers);
        std::fflush(stdout);
        fs::EMPTY(SETUP);
        SET = {};
        SET.RECORDNO = 1;
        SET.COMPANYNAME = "Northwind Supply";
        SET.PHONENO = "503-555-0100";
        SET.EMAILADDRESS = "office@northwind.example";
        SET.DISPLAYTAXTYPE = "United States (TAX)";
        SET.FINANCECHARGE = 1.5;
        fs::ADD(SETUP);
        fs::EMPTY(CUSTOMER);
        fs::EMPTY(FINANCE);
        fs::STREAM(CUSTOMER);
        fs::STREAM(FINANCE);
        // Counts on through the whole file, not per customer, so no two ledger rows share an
        // invoice number.
        int32_t invoice = 0;
        for (int i = 0; i < customers; ++i) {
            CUS = {};
            CUS.CustomerNo = number(i);
            CUS.LName = "Name" + std::to_string(i);
            CUS.FName = "First";
            CUS.Customer = "First Name" + std::to_string(i);
            CUS.Company = "Company " + std::to_string(i);
            CUS.Address = std::to_string(i) + " Harbor Road";
            CUS.City = "Portland";
            CUS.State = "OR";
            CUS.ZipCode = "97201";
            CUS.CreditLimit = 1000;
            CUS.CreditLeft = 500;
            fs::ADD(CUSTOMER);
            for (int r = 0; r < 10; ++r) {
                FIN = {};
                FIN.CustomerNo = CUS.CustomerNo;
                // Rows 0 to 2 fall on January 30, January 31 and February 1; rows 3 to 9 fall on
                // March 10, 13 and so on to March 28, inside the period.
                FIN.Date = r < 3 ? kStart - 30 + r : kStart + r * 3;
                // Rows 2, 5 and 8 are payments of 22, 25 and 28; the other seven are invoices of
                // 50 to 139. Before the period that makes two invoices, together at least 101,
                // against one payment of 22, so a balance is left to charge on.
                const bool payment = r % 3 == 2;
                if (payment) {
                    FIN.DisplayPaymentTerms = "Check";
                    FIN.AmountPaid = FIN.AmountDue = 20 + r;
                } else {
                    FIN.InvoiceNo = ++invoice;
                    FIN.INVOICETOTAL = FIN.AmountDue = 50 + (i + r) % 90;
                }
                fs::ADD(FINANCE);
            }
            // Writes out a batch after customers 1999, 3999 and so on, which holds a batch to
            // 2,000 customers and 20,000 ledger rows however large the run is.
            if (i % 2000 == 1999) {
                fs::FLUSH(CUSTOMER);
                fs::FLUSH(FINANCE);
                fs::STREAM(CUSTOMER);
                fs::STREAM(FINANCE);
            }
        }
        // Writes the last, shorter batch: with 2,500 customers, the final 500.
        fs::FLUSH(CUSTOMER);
        fs::FLUSH(FINANCE);
    }
    fs::CLOSE(SETUP);
    fs::CLOSE(FINANCE);
    fs::CLOSE(CUSTOMER);
    return rt::ERRORCODE() == 0;
}

// Run before each round, so that every run starts from the same full set of tagged customers.
void tag_all(int customers) {
    fs::OPEN(TAGFILEPOS_);
    NEWTAGPOS_(tags::TagPosCustomers, 1);
    STREAMTAGPOS_();
    for (int i = 0; i < customers; ++i) SETTAGPOS_(tags::TagPosCustomers, number(i));
    FLUSHTAGPOS_();
    fs::CLOSE(TAGFILEPOS_);
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    QApplication app(argc, argv);
    // Made absolute before the working folder changes below, while a relative argument still means
    // the caller's folder.
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_statements");
    const int customers = argc > 2 ? std::atoi(argv[2]) : 10000;
    std::filesystem::create_directories(root / "data");
    std::filesystem::current_path(root);
    // The count is tested before ensure_data is called: an argument that is no number becomes 0
    // and must not lead to the files being emptied.
    if (sodium_init() < 0 || customers <= 0 || !ensure_data(customers)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    printout::install();
    auto ui = rt::ui::headless::install();

    reports::PreviewChoice no_preview{false};  // print at once, whatever the report setup says
    bench::Runs runs;
    uintmax_t size = 0;
    long before = 0, after = 0, own_peak = 0, own_before = 0;
    const std::string pdf = (std::filesystem::current_path() / "statements.pdf").string();
    for (int round = 0; round < 3; ++round) {
        tag_all(customers);
        // With the old file gone, the size read after the run belongs to this run; a run that
        // writes nothing gives 0 instead of the last round's size.
        std::filesystem::remove(pdf);
        // Read after the first run, so that what the first run loads and books is not counted as
        // growth over the later two.
        if (round == 1) before = rss_mb(), own_before = bench::heap_mb();
        ui->expect_message("Report Printed", rt::Button::Ok);  // where the file went
        std::optional<bench::HeapPeak> own;
        if (round > 0) own.emplace();  // the first run books the charges
        const auto begun = Clock::now();
        // The report runs on its own thread because it stops at the date prompt, which this thread
        // has to fill in. The time taken therefore includes the prompt.
        const int t = rt::START([pdf] {
            // The printer settings belong to the report's thread.
            rt::print::PRINTER().print_to_file = true;
            rt::print::PRINTER().file_name = pdf;
            PRN_CUSTOMERFINANCESTATEMENTTAGGED();
        });
        auto prompt = ui->wait_window("Select Dates...");
        if (!prompt || !prompt.type("?GLO:STARTDATE", "03/01/2026") || !prompt.type("?GLO:ENDDATE", "03/31/2026") ||
            !prompt.press("?OK"))
            return 1;
        if (!rt::wait_thread(t, std::chrono::minutes(30))) return 1;
        const double took = ms(Clock::now() - begun);
        runs.add(took);
        after = rss_mb();
        // The first round has no peak sampler, so its figure is one reading at the end of the run
        // and stays out of own_peak.
        const long own_mb = own ? own->mb() : bench::heap_mb();
        if (own) own_peak = std::max(own_peak, own_mb);
        size = std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0;
        std::printf("run %d: %.0f ms, %ju bytes, own memory at most %ld MB\n", round + 1, took, size, own_mb);
        std::fflush(stdout);
    }
    // Scales the median to 10,000 customers so one target fits any size: 1,500 ms for 2,000
    // customers counts as 7,500 ms.
    const double per_10k = runs.median() * 10000.0 / customers;
    std::printf("finance statements of %d customers (%d ledger rows) to one PDF (%ju bytes): %s, %.0f ms for 10,000; "
                "own (anonymous) memory %ld MB before the second run, at most %ld MB during the second and third (sampled RssAnon); "
                "resident %ld MB before the second run, %ld MB after the third, peak %ld MB (target: under 10,000 ms for "
                "10,000, peak under 300 MB for 100,000)\n",
                customers, customers * 10, size, runs.summary().c_str(), per_10k, own_before, own_peak, before, after,
                bench::peak_mb());
    rt::ui::set_presenter(nullptr);
    if (size == 0) std::fprintf(stderr, "no PDF was written\n");
    // The memory limit is tested from 100,000 customers up; below that the time alone decides.
    return bench::verdict(size > 0, customers >= 10000, per_10k < 10000 && (customers < 100000 || bench::peak_mb() < 300));
}

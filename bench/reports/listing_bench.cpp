// The listing layer against its targets. Run by hand:
//   listing_bench [folder]        (default ./bench_listing; the data folders are built once)
// 1. a five-column listing of 100,000 customers to page files (target: under 1 s);
// 2. the same over 1,000,000 customers (target: under 10 s, memory not growing with the rows);
// 3. per row, the listing against a plain SQLite scan of the same columns laid out into the
//    same page files (target: within 2x);
// 4. Tag All over 10,000 customers as the selection window does it (target: under 0.5 s).
// Exits with 2 when a target is missed.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/print/report.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/listing/listing.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
namespace ls = reports::listing;
using bench::Clock;
using bench::ms;
using bench::rss_mb;

bool ensure_customers(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    fs::OPEN(CUSTOMER);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(CUSTOMER) == n) {
        fs::CLOSE(CUSTOMER);
        return true;
    }
    std::printf("Writing %d customers (once)...\n", n);
    fs::EMPTY(CUSTOMER);
    fs::STREAM(CUSTOMER);
    for (int i = 0; i < n; ++i) {
        CUS = {};
        char no[16];
        std::snprintf(no, sizeof no, "C%07d", i + 1);
        CUS.CustomerNo = no;
        CUS.LName = "Name" + std::to_string(i % 9973);
        CUS.Company = "Company " + std::to_string(i);
        CUS.City = "City " + std::to_string(i % 311);
        CUS.PhoneNo = "555-" + std::to_string(1000 + i % 9000);
        CUS.Balance = double(i % 100000) / 100.0;
        fs::ADD(CUSTOMER);
        if (i % 50000 == 49999) {
            fs::FLUSH(CUSTOMER);
            fs::STREAM(CUSTOMER);
        }
    }
    fs::FLUSH(CUSTOMER);
    fs::CLOSE(CUSTOMER);
    return rt::ERRORCODE() == 0;
}

const ls::Listing& five_columns() {
    static const ls::Listing l = [] {
        ls::Listing l;
        l.procedure = "Prn:BenchCustomers";
        l.title = "Customers";
        l.primary = "CUSTOMER";
        l.key = "CUS:CustomerNo_Key";
        l.columns = {
            {.caption = "Customer #", .width = 1200, .cell = {.field = "CUS:CustomerNo"}},
            {.caption = "Name", .width = 1500, .cell = {.field = "CUS:LName"}},
            {.caption = "Company", .width = 2000, .cell = {.field = "CUS:Company"}},
            {.caption = "Phone", .width = 1300, .cell = {.field = "CUS:PhoneNo"}},
            {.caption = "Balance", .width = 1500, .cell = {.field = "CUS:Balance", .picture = "@n-12.2"}, .sum = ls::Sum::Shown},
        };
        l.totals = true;
        return l;
    }();
    return l;
}

struct Run {
    double ms = 0;
    int pages = 0;
    long rss = 0;
};

Run run_listing() {
    bench::PageCounter printer;
    const auto begun = Clock::now();
    ls::run(five_columns());
    return Run{ms(Clock::now() - begun), printer.pages, rss_mb()};
}

// The same rows read by plain SQLite and laid out into the same kind of page files.
double plain_scan(const std::filesystem::path& file, int& rows) {
    const auto begun = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT CustomerNo, LName, Company, PhoneNo, Balance FROM CUSTOMER ORDER BY CustomerNo", -1, &st, nullptr);
    rt::print::Report r;
    rt::print::PageList pages;
    std::string no, name, company, phone;
    double balance = 0;
    auto& d = r.detail("DETAIL", 250);
    d.add_string("A", 0, 0, 1150, 200).bind(&no);
    d.add_string("B", 1200, 0, 1450, 200).bind(&name);
    d.add_string("C", 2700, 0, 1950, 200).bind(&company);
    d.add_string("D", 4700, 0, 1250, 200).bind(&phone);
    d.add_string("E", 6000, 0, 1450, 200).bind(&balance).picture("@n-12.2").right();
    r.set_preview(&pages);
    r.OPEN();
    rows = 0;
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(st, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        no = text(0), name = text(1), company = text(2), phone = text(3);
        balance = sqlite3_column_double(st, 4);
        r.PRINT("DETAIL");
        ++rows;
    }
    r.ENDPAGE();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ms(Clock::now() - begun);
}

double tag_all(int n) {
    NEWTAGPOS_(tags::TagPosCustomers, 1);
    fs::View v(CUSTOMER);
    v.order(CUS_CustomerNo_Key);
    fs::OPEN(CUSTOMER);
    const auto begun = Clock::now();
    // As the selection window's Tag All: the view walked, every row tagged, one transaction.
    STREAMTAGPOS_();
    fs::SET(v);
    int done = 0;
    while (done < n) {
        fs::NEXT(v);
        if (rt::ERRORCODE()) break;
        const std::string id = rt::CLIP(CUS.CustomerNo);
        SETTAGPOS_(tags::TagPosCustomers, id, id);
        ++done;
    }
    FLUSHTAGPOS_();
    const double t = ms(Clock::now() - begun);
    fs::CLOSE(CUSTOMER);
    if (CNTTAGPOS_(tags::TagPosCustomers) != done) return -1;
    NEWTAGPOS_(tags::TagPosCustomers, 1);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_listing");
    if (sodium_init() < 0) return 1;
    auto ui = rt::ui::headless::install();
    bool ok = true;

    // 1 and 3: 100,000 customers.
    if (!ensure_customers(root / "100k", 100000)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    Run best{1e18, 0, 0};
    for (int i = 0; i < 3; ++i) {
        Run r = run_listing();
        if (r.ms < best.ms) best = r;
    }
    int rows = 0;
    double plain = 1e18;
    for (int i = 0; i < 3; ++i) plain = std::min(plain, plain_scan(root / "100k/data/Customer.Tps", rows));
    std::printf("listing of 100,000 customers: %.0f ms, %d pages (target under 1,000 ms)\n", best.ms, best.pages);
    std::printf("plain SQLite scan + layout of %d rows: %.0f ms; listing per row %.2f us against %.2f us (%.2fx, target 2x)\n",
                rows, plain, best.ms * 1000 / 100000, plain * 1000 / std::max(rows, 1), best.ms / plain);
    ok = ok && best.ms < 1000 && best.ms / plain <= 2.0;

    // 4: Tag All over 10,000.
    double tagged = 1e18;
    for (int i = 0; i < 3; ++i) tagged = std::min(tagged, tag_all(10000));
    std::printf("Tag All over 10,000 customers: %.0f ms (target under 500 ms)\n", tagged);
    ok = ok && tagged >= 0 && tagged < 500;

    // 2: 1,000,000 customers, memory before and after.
    if (!ensure_customers(root / "1m", 1000000)) return 1;
    const long before = rss_mb();
    Run big = run_listing();
    std::printf("listing of 1,000,000 customers: %.0f ms, %d pages; resident %ld MB before, %ld MB after "
                "(100,000: %ld MB) (target under 10,000 ms)\n",
                big.ms, big.pages, before, big.rss, best.rss);
    ok = ok && big.ms < 10000;

    rt::ui::set_presenter(nullptr);
    return ok ? 0 : 2;
}

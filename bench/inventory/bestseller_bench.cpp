// The best-seller computation over many invoice lines, run as a person runs it: the date prompt
// answered, the progress window updating, and the time from OK until the report starts; then
// the best-seller listing itself, laid out into page files for a printer that takes them.
// Run by hand:
//   inventory_bench [lines] [folder]     (defaults: 1000000 lines in ./bench_inventory)
//   inventory_bench --walks [lines] [folder]   times plain walks over the lines instead
// The median of three runs, printed with the load average. The data folder is built once and
// kept for later runs; the program exits with 2 when, at a million lines, the run and its listing
// take 3 seconds or more, with 1 when the sums are not all there.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "platform/rt/date.h"
#include "platform/rt/file/view.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/inventoryreports/stock_listings.h"
#include "tables/frame/startup.h"
#include "tables/inventory/bestseller.h"

namespace {

namespace fs = rt::file;
using bench::Clock;

constexpr int kItems = 10000;
const int32_t kFirstDay = rt::DATE(1, 1, 2025);

// The report the run starts: notes when it began and what the run's file holds (read apart from
// the timing), then runs the best-seller listing, which removes the file when it ends.
struct Report {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Clock::time_point begun;
    double listing_s = 0;
    int pages = 0;
    long rows = 0;
    double quantity = 0;
} g_report;

void report() {
    auto begun = Clock::now();
    long rows = 0;
    double quantity = 0;
    fs::OPEN(TEMPFILE);
    fs::SET(TEMPFILE, TEM_StockNo_Key);
    while (fs::NEXT(TEMPFILE), !rt::ERRORCODE()) {
        ++rows;
        quantity += TEM.Quantity;
    }
    fs::CLOSE(TEMPFILE);
    int pages = 0;
    const auto listing = Clock::now();
    {
        bench::PageCounter printer;  // this thread prints without a preview
        reports::listing::run(*reports::stock_listing("PRN:INVENTORYBESTSELLER"));
        pages = printer.pages;
    }
    const double listing_s = std::chrono::duration<double>(Clock::now() - listing).count();
    std::lock_guard lk(g_report.m);
    g_report.begun = begun;
    g_report.listing_s = listing_s;
    g_report.pages = pages;
    g_report.rows = rows;
    g_report.quantity = quantity;
    g_report.done = true;
    g_report.cv.notify_all();
}

// The stock items and `lines` invoice lines (quantity 1 each, dates over one year), unless the
// folder has them already.
void ensure_data(long lines) {
    fs::OPEN(DESCRIPTION);
    bool have = fs::RECORDS(DESCRIPTION) == lines;
    fs::CLOSE(DESCRIPTION);
    if (have) return;
    std::printf("Writing %ld invoice lines (once)...\n", lines);
    std::fflush(stdout);
    fs::OPEN(STOCK);
    fs::EMPTY(STOCK);
    fs::STREAM(STOCK);
    for (int i = 0; i < kItems; ++i) {
        STO = {};
        STO.RECORDNO = i + 1;
        char no[16];
        std::snprintf(no, sizeof no, "S%05d", i);
        STO.StockNo = no;
        STO.PartNo = std::string("P") + no;
        fs::ADD(STOCK);
    }
    fs::FLUSH(STOCK);
    fs::CLOSE(STOCK);
    fs::OPEN(DESCRIPTION);
    fs::EMPTY(DESCRIPTION);
    fs::STREAM(DESCRIPTION);
    uint32_t seed = 12345;
    for (long i = 0; i < lines; ++i) {
        seed = seed * 1664525u + 1013904223u;
        DEC = {};
        DEC.RECORDNO = int32_t(i + 1);
        DEC.InvoiceNo = int32_t(i / 5 + 1);
        DEC.ItemNo = int32_t(i % 5 + 1);
        char no[16];
        std::snprintf(no, sizeof no, "S%05u", (seed >> 8) % kItems);
        DEC.StockNo = no;
        DEC.Date = kFirstDay + int32_t(i % 365);
        DEC.QUANTITY = 1;
        DEC.Vendor = "Vendor";
        DEC.DESCRIPTION = "An item sold";
        fs::ADD(DESCRIPTION);
        if (rt::ERRORCODE()) {
            std::fprintf(stderr, "cannot write the lines: %s\n", rt::ERROR().c_str());
            std::exit(1);
        }
        if (i % 50000 == 49999) {
            fs::FLUSH(DESCRIPTION);
            fs::STREAM(DESCRIPTION);
        }
    }
    fs::FLUSH(DESCRIPTION);
    fs::CLOSE(DESCRIPTION);
}

// Reading the lines and nothing else, in the orders and ways a walk can take.
void time_walks() {
    const std::vector<std::string> used{"StockNo", "Date", "QUANTITY", "Vendor", "VENDORNO", "DESCRIPTION"};
    struct Walk {
        const char* what;
        bool key_order, quick, some_fields;
    };
    std::printf("%-48s %10s %12s\n", "walk over the lines", "seconds", "us per line");
    for (Walk w : {Walk{"stock-number order, every field", true, false, false},
                   Walk{"stock-number order, every field, quick scan", true, true, false},
                   Walk{"stock-number order, the run's fields, quick scan", true, true, true},
                   Walk{"file order, every field", false, false, false},
                   Walk{"file order, every field, quick scan", false, true, false},
                   Walk{"file order, the run's fields, quick scan", false, true, true}}) {
        fs::OPEN(DESCRIPTION);
        fs::SEND(DESCRIPTION, w.quick ? "QUICKSCAN=on" : "QUICKSCAN=off");
        fs::View v(DESCRIPTION);
        if (w.key_order) v.order(DEC_StockNo_Key);
        if (w.some_fields) v.fields(used);
        auto begun = Clock::now();
        long n = 0;
        double quantity = 0;
        fs::SET(v);
        while (fs::NEXT(v), !rt::ERRORCODE()) {
            ++n;
            quantity += DEC.QUANTITY;
        }
        double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
        fs::CLOSE(DESCRIPTION);
        std::printf("%-48s %10.3f %12.2f%s\n", w.what, seconds, n ? seconds * 1e6 / double(n) : 0.0,
                    quantity == double(n) ? "" : "  (sums wrong)");
    }
}


}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    bool walks = argc > 1 && std::string(argv[1]) == "--walks";
    if (walks) {
        --argc;
        ++argv;
    }
    long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::filesystem::path folder = argc > 2 ? argv[2] : "bench_inventory";
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);

    ensure_data(lines);
    if (walks) {
        time_walks();
        return 0;
    }
    auto ui = rt::ui::headless::install();
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    rt::register_procedure({"PRN:INVENTORYBESTSELLER", "", "", report});
    ui->timeout = std::chrono::seconds(60);

    bench::Runs runs, walk_times, listings;
    bool correct = true;
    std::set<std::string> shown;
    for (int round = 0; round < 3; ++round) {
        {
            std::lock_guard lk(g_report.m);
            g_report.done = false;
        }
        rt::START([] {
            GLO.STARTUP = data::Startup::BestSellers;
            WIN_BESTSELLER();
        });
        auto prompt = ui->wait_window("Select Dates...");
        if (!prompt) return 1;
        prompt.type("?GLO:STARTDATE", bench::date_text(kFirstDay));
        prompt.type("?GLO:ENDDATE", bench::date_text(kFirstDay + 364));
        auto ok_pressed = Clock::now();
        prompt.press("?OK");

        // What the person sees meanwhile: every percentage the window shows.
        auto progress = ui->wait_window("Processing Records");
        for (;;) {
            {
                std::unique_lock lk(g_report.m);
                if (g_report.cv.wait_for(lk, std::chrono::milliseconds(5), [] { return g_report.done; })) break;
            }
            if (progress && progress.is_open()) shown.insert(progress.text("?PROGRESS:PCTTEXT"));
            if (Clock::now() - ok_pressed > std::chrono::seconds(120)) {
                std::fprintf(stderr, "no report after two minutes\n");
                return 1;
            }
        }
        rt::wait_all_threads(std::chrono::seconds(30));
        std::lock_guard lk(g_report.m);
        const double walk = bench::ms(g_report.begun - ok_pressed);
        walk_times.add(walk);
        listings.add(g_report.listing_s * 1000);
        runs.add(walk + g_report.listing_s * 1000);
        correct = correct && g_report.quantity == double(lines) && g_report.rows > 0 && g_report.rows <= kItems &&
                  g_report.pages > 0;
    }
    rt::ui::set_presenter(nullptr);

    std::printf("lines: %ld  rows: %ld  quantity: %.0f\n", lines, g_report.rows, g_report.quantity);
    std::printf("from OK to the report: %s (%.0f lines/s)\n", walk_times.summary().c_str(), lines / walk_times.median() * 1000);
    std::printf("the listing: %s, %d pages\n", listings.summary().c_str(), g_report.pages);
    std::printf("together: %s\n", runs.summary().c_str());
    std::printf("progress texts seen: %zu (", shown.size());
    for (const auto& t : shown) std::printf(" %s;", t.c_str());
    std::printf(" )\n");
    const bool met = runs.median() < 3000;
    std::printf("%s\n", met ? "target met (under 3 s)" : "TARGET MISSED");
    if (!correct) std::fprintf(stderr, "the sums are not all there\n");
    return bench::verdict(correct, lines >= 1000000, met);
}

// The stock on hand listing by category against its target. Run by hand:
//   stock_listing_bench [items] [folder] [pairs] [pairs|sorted|walked] [listing]   (default
//   1,000,000 in ./bench_stock_listing, built once; 3 pairs; PRN:INVENTORYONHANDCATEGORY)
// Lays the listing out into page files (a printer that takes the pages) in interleaved pairs:
// the file read in its own order and sorted (the listing's way) and, for comparison, the key
// walked on a thread of its own ahead of the layout (the way before). Prints the medians with
// the load average; exits with 2 when the median of a million items sorted takes 5 s or more,
// with 1 when a run does not complete with pages or the two ways lay out different page counts.
// With "sorted" or "walked", runs that way alone, `pairs` times, and prints the process's own
// memory at its largest (sampled RssAnon).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/inventoryreports/stock_listings.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;

// Items over 40 categories of 5 sub-categories, nine in ten with stock on hand, one in fifty
// with two serial numbers (one sold).
bool ensure_stock(int n) {
    std::filesystem::create_directories("data");
    fs::OPEN(STOCK);
    fs::OPEN(SERIALNO);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(STOCK) == n) {
        fs::CLOSE(STOCK);
        fs::CLOSE(SERIALNO);
        return true;
    }
    std::printf("Writing %d stock items (once)...\n", n);
    fs::EMPTY(STOCK);
    fs::EMPTY(SERIALNO);
    fs::STREAM(STOCK);
    fs::STREAM(SERIALNO);
    for (int i = 0; i < n; ++i) {
        STO = {};
        char no[16];
        std::snprintf(no, sizeof no, "S%07d", i + 1);
        STO.StockNo = no;
        STO.Catagory = "Category " + std::to_string(i % 40);
        STO.SubCatagory = i % 11 == 0 ? std::string() : "Sub " + std::to_string(i % 5);
        STO.Description = "Item " + std::to_string(i) + " of the bench stock";
        STO.Location = "L" + std::to_string(i % 97);
        STO.AmountInStock = i % 10 == 0 ? 0 : 1 + i % 17;
        STO.MinAmount = i % 7;
        STO.MaxAmount = i % 3 == 0 ? 0 : 40;
        STO.Cost = double(i % 5000) / 100.0;
        STO.Retail = STO.Cost * 1.4;
        fs::ADD(STOCK);
        if (i % 50 == 0)
            for (int k = 0; k < 2; ++k) {
                SEN = {};
                SEN.STOCKNO = no;
                SEN.SERIALNO = "SN" + std::to_string(i) + "-" + std::to_string(k);
                SEN.COUNTER = uint8_t(k == 0);
                fs::ADD(SERIALNO);
            }
        if (i % 50000 == 49999) {
            fs::FLUSH(STOCK);
            fs::FLUSH(SERIALNO);
            fs::STREAM(STOCK);
            fs::STREAM(SERIALNO);
        }
    }
    fs::FLUSH(STOCK);
    fs::FLUSH(SERIALNO);
    fs::CLOSE(STOCK);
    fs::CLOSE(SERIALNO);
    return rt::ERRORCODE() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::stoi(argv[1]) : 1000000;
    const std::filesystem::path root = std::filesystem::absolute(argc > 2 ? argv[2] : "bench_stock_listing");
    auto ui = rt::ui::headless::install();
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
    if (!ensure_stock(n)) return 1;
    abc::INIClass settings;
    settings.Init((root / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);

    const int pairs = argc > 3 ? std::max(1, std::stoi(argv[3])) : 3;
    const std::string alone = argc > 4 && std::string(argv[4]) != "pairs" ? argv[4] : "";
    const std::string name = argc > 5 ? argv[5] : "PRN:INVENTORYONHANDCATEGORY";
    const reports::listing::Listing* declared = reports::stock_listing(name);
    if (!declared) return 1;
    const reports::listing::Listing& sorted = *declared;
    reports::listing::Listing walked = sorted;
    walked.scan_and_sort = false;  // the key's walk, read ahead
    if (!alone.empty()) {
        if (alone != "sorted" && alone != "walked") return 1;
        bench::PageCounter printer;
        bench::Runs times;
        bench::HeapPeak heap;
        bool done = true;
        for (int i = 0; i < pairs; ++i)
            times.time([&] { done = reports::listing::run(alone == "sorted" ? sorted : walked) == 1 && done; });
        std::printf("%s, %d items, %s: %s; own memory at most %ld MB (sampled RssAnon); %d pages\n", name.c_str(), n,
                    alone == "sorted" ? "read in file order and sorted" : "the key walked ahead", times.summary().c_str(),
                    heap.mb(), printer.pages);
        rt::ui::set_presenter(nullptr);
        return done && printer.pages > 0 ? 0 : 1;
    }
    int pages[2] = {0, 0};
    bench::Pairs runs;
    bool correct = true;
    {
        bench::PageCounter printer;
        for (int i = 0; i < pairs; ++i) {
            double ms[2] = {0, 0};
            for (int j = 0; j < 2; ++j) {
                const int way = (i + j) % 2;  // 1: sorted (the listing's own way)
                printer.pages = 0;
                const auto t = Clock::now();
                correct = reports::listing::run(way == 1 ? sorted : walked) == 1 && correct;
                ms[way] = bench::ms(Clock::now() - t);
                correct = correct && printer.pages > 0;
                pages[way] = printer.pages;
            }
            runs.add(ms[0], ms[1]);
        }
    }
    correct = correct && pages[0] == pages[1];
    std::printf("%s, %d items, read in file order and sorted against the key walked ahead: %s; "
                "%d pages (target under 5,000 ms for 1,000,000)\n",
                name.c_str(), n, runs.summary().c_str(), pages[1]);
    if (!correct) std::fprintf(stderr, "a run did not complete with pages, or the two ways' page counts differ\n");
    const double subject = runs.subject().median();
    rt::ui::set_presenter(nullptr);
    return bench::verdict(correct, n >= 1000000, subject < 5000);
}

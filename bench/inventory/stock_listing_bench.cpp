// The stock on hand listing by category against its target. Run by hand:
//   stock_listing_bench [items] [folder] [pairs]   (default 1,000,000 in ./bench_stock_listing,
//   built once; 3 pairs)
// Lays the listing out into page files (a printer that takes the pages) in interleaved pairs:
// the key's walk read ahead on a thread of its own (the listing's way) and, for comparison, on
// the listing's own thread. Prints the medians with the load average; exits with 2 when the
// median of a million items read ahead takes 5 s or more, with 1 when a run does not complete
// with pages or the two ways lay out different page counts.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/memory.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/inventoryreports/stock_listings.h"
#include "reports/listing/sorted_walk.h"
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
    rt::set_up_memory();  // before any thread starts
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
    int pages[2] = {0, 0};
    bench::Pairs runs;
    bool correct = true;
    {
        bench::PageCounter printer;
        for (int i = 0; i < pairs; ++i) {
            double ms[2] = {0, 0};
            for (int j = 0; j < 2; ++j) {
                const int way = (i + j) % 2;  // 1: read ahead (the listing's own way)
                printer.pages = 0;
                const auto t = Clock::now();
                {
                    // One thread for the walks: the key is walked on the listing's thread.
                    std::optional<reports::listing::ScanThreads> one;
                    if (way == 0) one.emplace(1, 0);
                    correct = reports::listing::run(*reports::stock_listing("PRN:INVENTORYONHANDCATEGORY")) == 1 && correct;
                }
                ms[way] = bench::ms(Clock::now() - t);
                correct = correct && printer.pages > 0;
                pages[way] = printer.pages;
            }
            runs.add(ms[0], ms[1]);
        }
    }
    correct = correct && pages[0] == pages[1];
    std::printf("stock on hand by category, %d items, read ahead against the walk on the listing's thread: %s; "
                "%d pages (target under 5,000 ms for 1,000,000)\n",
                n, runs.summary().c_str(), pages[1]);
    if (!correct) std::fprintf(stderr, "a run did not complete with pages, or the two ways' page counts differ\n");
    const double subject = runs.subject().median();
    rt::ui::set_presenter(nullptr);
    return bench::verdict(correct, n >= 1000000, subject < 5000);
}

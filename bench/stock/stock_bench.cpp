// The stock browse over many stock items, driven as a person uses it: the time from opening the
// window until its first page is shown, on each of its fourteen tabs, and the time a page move
// takes. Run by hand:
//   stock_bench [items] [folder]     (defaults: 1000000 items in ./bench_stock)
// Medians printed with the load average. The data folder is built once and kept for later runs;
// the program exits with 2 when, at a million items, a first page takes 50 ms or more, or a page
// move 10 ms or more (with 1 when the browse does not open).
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/login.h"
#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/abc/ini/ini.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "tables/frame/startup.h"
#include "tables/inventory/inventory.h"

namespace {

namespace fs = rt::file;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Items much like a shop's: about one in a thousand without a category, manufacturer or
// sub-category, so the tabs that leave those out have a few to pass over.
void ensure_data(long items) {
    fs::OPEN(STOCK);
    bool have = fs::RECORDS(STOCK) == items;
    fs::CLOSE(STOCK);
    if (have) return;
    std::printf("Writing %ld stock items (once)...\n", items);
    std::fflush(stdout);
    static const char* words[] = {"bolt", "drill", "saw", "paint", "brush", "cable", "lamp", "valve",
                                  "pipe", "screw", "glue", "tape", "hinge", "lock", "chain", "hose"};
    fs::OPEN(STOCK);
    fs::EMPTY(STOCK);
    fs::STREAM(STOCK);
    uint32_t seed = 4711;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    char buf[64];
    for (long i = 0; i < items; ++i) {
        STO = {};
        STO.RECORDNO = int32_t(i + 1);
        std::snprintf(buf, sizeof buf, "S%07ld", i);
        STO.StockNo = buf;
        std::snprintf(buf, sizeof buf, "P%07u", next() % 10000000u);
        STO.PartNo = buf;
        bool blank = i % 1000 == 999;
        if (!blank) {
            std::snprintf(buf, sizeof buf, "Category %02u", (next() >> 8) % 50);
            STO.Catagory = buf;
            std::snprintf(buf, sizeof buf, "Sub %03u", (next() >> 8) % 200);
            STO.SubCatagory = buf;
            std::snprintf(buf, sizeof buf, "Maker %02u", (next() >> 8) % 100);
            STO.Manufactur = buf;
        }
        std::snprintf(buf, sizeof buf, "Vendor %03u", (next() >> 8) % 500);
        STO.Vendor = buf;
        STO.Description = std::string(words[(next() >> 8) % 16]) + " " + words[(next() >> 8) % 16] + " " +
                          std::to_string(next() % 100000);
        STO.Location = "A" + std::to_string(i % 40);
        STO.AmountInStock = double((next() >> 8) % 50);
        STO.MinAmount = 5;
        STO.Cost = 1.5;
        STO.Retail = 3;
        fs::ADD(STOCK);
        if (rt::ERRORCODE()) {
            std::fprintf(stderr, "cannot write the items: %s\n", rt::ERROR().c_str());
            std::exit(1);
        }
        if (i % 50000 == 49999) {
            fs::FLUSH(STOCK);
            fs::STREAM(STOCK);
            std::printf("  %ld\n", i + 1);
            std::fflush(stdout);
        }
    }
    fs::FLUSH(STOCK);
    fs::CLOSE(STOCK);
}

void ensure_setup() {
    fs::OPEN(SETUP);
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    if (rt::ERRORCODE()) {
        SET = {};
        SET.RECORDNO = 1;
        SET.PRICE1 = "Retail";
        SET.REDLINEINVENTORY = 1;
        SET.SETSCROLLBAR = 1;
        fs::ADD(SETUP);
    }
    fs::CLOSE(SETUP);
    totals::ensure_records();
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    long items = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::filesystem::path folder = argc > 2 ? argv[2] : "bench_stock";
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || !bench::log_in()) return 1;

    ensure_data(items);
    ensure_setup();
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(60);

    const int kRounds = 5, kPages = 40;
    bool ok = true;
    for (int tab = 1; tab <= 14; ++tab) {
        bench::Runs opens, moves;
        for (int round = 0; round < kRounds; ++round) {
            settings.Update("Quorvix", "InvTabChoice", double(tab));
            auto begun = Clock::now();
            rt::START(BRW_INVENTORY);
            auto w = ui->wait_window("Inventory...");
            if (!w || !ui->wait_for([&] { return !w.rows("?LIST").empty(); })) {
                std::fprintf(stderr, "the browse did not open on tab %d\n", tab);
                return 1;
            }
            opens.add(ms(Clock::now() - begun));
            if (w.selected("?CURRENTTAB") != tab) {
                std::fprintf(stderr, "tab %d was not chosen\n", tab);
                return 1;
            }
            // Page down through the list, then back up.
            for (int p = 0; p < kPages; ++p) {
                auto t = Clock::now();
                w.scroll("?LIST", p < kPages / 2 ? rt::Event::PageDown : rt::Event::PageUp);
                moves.add(ms(Clock::now() - t));
            }
            w.close();
            ui->wait_closed(w);
            rt::wait_all_threads(std::chrono::seconds(10));
        }
        bool met = opens.median() < 50 && moves.median() < 10;  // medians: one loaded run does not decide
        ok = ok && met;
        std::printf("tab %2d: first page %s; page move median %5.2f ms, 90%% %5.2f ms   %s\n", tab, opens.summary().c_str(),
                    moves.median(), moves.at(0.9), met ? "" : "MISSED");
        std::fflush(stdout);
    }
    rt::ui::set_presenter(nullptr);
    std::printf("%s\n", ok ? "targets met (first page under 50 ms, page move under 10 ms)" : "TARGET MISSED");
    return bench::verdict(true, items >= 1000000, ok);
}

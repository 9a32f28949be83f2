// Credit memos at size: the credit memo browse over many memos, opened on each of its twelve
// tabs the way a person opens it (time until the first page shows), and the posting of a memo of
// 100 lines (filled from an invoice, saved, voided, deleted), each step one transaction. Run by
// hand:
//   credit_bench [memos] [folder]     (defaults: 1000000 memos in ./bench_credits)
// Each step the median of its runs, printed with the load average. The data folder is built once
// and kept; the program exits with 2 when, at a million memos, an opening or a posting step takes
// 50 ms or more (with 1 when a step fails).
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
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "postings/credits.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/startup.h"
#include "postings/sales.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;

// Memos much like a shop's: one in a thousand without a last name, company or sales
// representative, so the tabs that leave those out have a few to pass over.
void ensure_memos(long memos) {
    fs::OPEN(CREDIT);
    bool have = fs::RECORDS(CREDIT) >= memos;
    fs::CLOSE(CREDIT);
    if (have) return;
    std::printf("Writing %ld credit memos (once)...\n", memos);
    std::fflush(stdout);
    fs::OPEN(CREDIT);
    fs::EMPTY(CREDIT);
    fs::STREAM(CREDIT);
    uint32_t seed = 4711;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    char buf[64];
    static const char* names[] = {"Archer", "Baker", "Carter", "Dale", "Evans", "Fisher", "Grant", "Hill"};
    for (long i = 0; i < memos; ++i) {
        CRE = {};
        CRE.RECORDNO = int32_t(i + 1);
        CRE.CreditMemoNo = int32_t(i + 1);
        const bool blank = i % 1000 == 999;
        std::snprintf(buf, sizeof buf, "C%06u", (next() >> 8) % 200000);
        CRE.CustomerNo = buf;
        if (!blank) {
            CRE.LName = std::string(names[(next() >> 8) % 8]) + std::to_string((next() >> 8) % 5000);
            CRE.FName = "Pat";
            CRE.Company = "Company " + std::to_string((next() >> 8) % 20000);
            std::snprintf(buf, sizeof buf, "R%03u", (next() >> 8) % 300);
            CRE.SalesmanNo = buf;
        }
        CRE.Customer = CRE.LName;
        CRE.Date = rt::DATE(1, 1, 2020) + int32_t((next() >> 8) % 2000);
        CRE.RETAIL = double((next() >> 8) % 1000);
        CRE.TOTALDISCOUNT = CRE.RETAIL;
        CRE.COST = CRE.RETAIL / 2;
        CRE.TotalDue = CRE.RETAIL;
        CRE.DISPLAYPAYMENTTERMS = postings::credits::kCreditToAccount;
        fs::ADD(CREDIT);
        if (rt::ERRORCODE()) {
            std::fprintf(stderr, "cannot write the memos: %s\n", rt::ERROR().c_str());
            std::exit(1);
        }
        if (i % 50000 == 49999) {
            fs::FLUSH(CREDIT);
            fs::STREAM(CREDIT);
            std::printf("  %ld\n", i + 1);
            std::fflush(stdout);
        }
    }
    fs::FLUSH(CREDIT);
    fs::CLOSE(CREDIT);
}

void ensure_setup() {
    fs::OPEN(SETUP);
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    if (rt::ERRORCODE()) {
        SET = {};
        SET.RECORDNO = 1;
        SET.SETSCROLLBAR = 1;
        SET.DISPLAYTAXTYPE = "United States (TAX)";
        fs::ADD(SETUP);
    }
    fs::CLOSE(SETUP);
    totals::ensure_records();
}

// An invoice of 100 lines over 100 items (some with serial numbers) of one customer.
int32_t hundred_line_invoice() {
    ACCESS_CUSTOMER->Open();
    CUS = {};
    CUS.CustomerNo = "BENCH";
    if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) != abc::Level::Benign) {
        CUS = {};
        CUS.CustomerNo = "BENCH";
        CUS.LName = "Bench";
        CUS.CreditLimit = 1e9;
        ACCESS_CUSTOMER->Insert();
    }
    ACCESS_CUSTOMER->Close();
    ACCESS_STOCK->Open();
    ACCESS_SERIALNO->Open();
    for (int i = 0; i < 100; ++i) {
        STO = {};
        STO.StockNo = "BENCH" + std::to_string(i);
        if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign) continue;
        STO = {};
        STO.StockNo = "BENCH" + std::to_string(i);
        STO.AmountInStock = 1e6;
        STO.SerialNoHistory = i % 10 == 0;
        ACCESS_STOCK->Insert();
    }
    ACCESS_SERIALNO->Close();
    ACCESS_STOCK->Close();
    ACCESS_INVOICE->Open();
    INV = {};
    ACCESS_INVOICE->PrimeAutoInc();
    const int32_t no = INV.InvoiceNo;
    ACCESS_INVOICE->Close();
    double total = 0;
    for (int i = 0; i < 100; ++i) {
        DescriptionRecord l{};
        l.InvoiceNo = no;
        l.StockNo = "BENCH" + std::to_string(i);
        l.QUANTITY = 2;
        l.PRICE = 10;
        l.AMOUNT = 20;
        l.Date = rt::TODAY();
        if (postings::sales::store_line(l, false)) return 0;
        total += 20;
    }
    InvoiceRecord d{};
    d.InvoiceNo = no;
    d.CustomerNo = "BENCH";
    d.LName = "Bench";
    d.Date = rt::TODAY();
    d.RETAIL = d.TOTALDISCOUNT = d.TOTALDUE = total;
    d.AmountOwed = total;
    if (postings::sales::save_document(d).failure) return 0;
    return no;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    long memos = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::filesystem::path folder = argc > 2 ? argv[2] : "bench_credits";
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || !bench::log_in()) return 1;

    ensure_memos(memos);
    ensure_setup();
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    bool ok = true;

    // Posting a memo of 100 lines, five times over.
    const int32_t inv = hundred_line_invoice();
    if (!inv) {
        std::fprintf(stderr, "cannot write the invoice: %s\n", rt::ERROR().c_str());
        return 1;
    }
    bench::Runs fill, save, voiding, removal;
    for (int round = 0; round < 5; ++round) {
        ACCESS_CREDIT->Open();
        CRE = {};
        ACCESS_CREDIT->PrimeAutoInc();
        const int32_t no = CRE.CreditMemoNo;
        ACCESS_CREDIT->Close();
        auto t = Clock::now();
        int added = 0;
        if (postings::credits::return_invoice_lines(no, inv, rt::TODAY(), &added) || added != 100) return 1;
        fill.add(ms(Clock::now() - t));
        CreditRecord m{};
        m.CreditMemoNo = no;
        m.CustomerNo = "BENCH";
        m.LName = "Bench";
        m.SalesmanNo = "R001";
        m.Date = rt::TODAY();
        m.INVOICENO = inv;
        m.DISPLAYPAYMENTTERMS = postings::credits::kCreditToAccount;
        m.RETAIL = m.TOTALDISCOUNT = m.TotalDue = 2000;
        t = Clock::now();
        if (postings::credits::save_credit_memo(m)) return 1;
        save.add(ms(Clock::now() - t));
        t = Clock::now();
        if (postings::credits::void_credit_memo(no, rt::TODAY(), "R001")) return 1;
        voiding.add(ms(Clock::now() - t));
        t = Clock::now();
        if (postings::credits::delete_credit_memo(no, true)) return 1;
        removal.add(ms(Clock::now() - t));
    }
    for (auto [name, timing] : {std::pair{"fill 100 lines from the invoice", fill}, {"save (post)", save},
                                {"void (100 lines out of stock)", voiding}, {"delete", removal}}) {
        bool met = timing.median() < 50;  // medians: one loaded run does not decide
        ok = ok && met;
        std::printf("%-34s %s   %s\n", name, timing.summary().c_str(), met ? "" : "MISSED");
    }
    std::fflush(stdout);

    // The browse, opened on each tab five times.
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(60);
    for (int tab = 1; tab <= 12; ++tab) {
        bench::Runs open;
        for (int round = 0; round < 5; ++round) {
            settings.Update("Quorvix", "CreTabChoice", double(tab));
            auto begun = Clock::now();
            rt::START(BRW_CREDITMEMO);
            auto w = ui->wait_window("Credit Memos...");
            if (!w || !ui->wait_for([&] { return !w.rows("?LIST").empty(); })) {
                std::fprintf(stderr, "the browse did not open on tab %d\n", tab);
                return 1;
            }
            open.add(ms(Clock::now() - begun));
            if (w.selected("?CURRENTTAB") != tab) {
                std::fprintf(stderr, "tab %d was not chosen\n", tab);
                return 1;
            }
            w.close();
            ui->wait_closed(w);
            rt::wait_all_threads(std::chrono::seconds(10));
        }
        bool met = open.median() < 50;
        ok = ok && met;
        std::printf("tab %2d: first page %s   %s\n", tab, open.summary().c_str(), met ? "" : "MISSED");
        std::fflush(stdout);
    }
    rt::ui::set_presenter(nullptr);
    std::printf("%s\n", ok ? "targets met (under 50 ms)" : "TARGET MISSED");
    return bench::verdict(true, memos >= 1000000, ok);
}

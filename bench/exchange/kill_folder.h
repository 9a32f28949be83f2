#pragma once
// What the closeout and restore kill loops share: their folders and a year of business made
// through the invoice posting (customers, invoices with a line each, payments), made once and
// kept in <folder>/seed.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/stats.h"
#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "postings/customers.h"
#include "postings/posting.h"
#include "postings/sales.h"
#include "tests/exchange/whole_folder_kill.h"

namespace kill_folder {

namespace stdfs = std::filesystem;

struct Folders {
    stdfs::path root, work, seed, moved;
};

// <root>/work is the working folder (and the current one on return), <root>/seed the folder
// each round starts from, <root>/moved where the folder goes between a kill and the next start.
// The libraries are started on a settings file in <root>.
inline bool start(const std::string& folder, Folders& f, abc::INIClass& settings) {
    f.root = stdfs::absolute(folder);
    f.work = f.root / "work";
    f.seed = f.root / "seed";
    f.moved = f.root / "moved";
    stdfs::remove_all(f.work);
    stdfs::remove_all(f.moved);
    stdfs::create_directories(f.work / "data");
    stdfs::current_path(f.work);
    if (sodium_init() < 0 || ACCESS_SETUP->Open() != abc::Level::Benign) return false;
    SET = {};
    SET.RECORDNO = 1;
    SET.DISPLAYTAXTYPE = "United States (TAX)";
    const bool ok = ACCESS_SETUP->Insert() == abc::Level::Benign;
    ACCESS_SETUP->Close();
    settings.Init((f.root / "settings.ini").string(), abc::INIClass::NVD_INI);
    ROUTINES_INIT(nullptr, &settings);
    return ok && totals::ensure_records();
}

inline std::string customer(int i) { return "C" + std::to_string(1000 + i); }

// A year of business in the working folder: each customer has `invoices` invoices over 2003
// (and one in 2004), saved through the invoice posting, and a payment against the first.
inline bool make_year(int customers, int invoices) {
    int32_t no = 0;
    for (int c = 0; c < customers; ++c) {
        if (ACCESS_CUSTOMER->Open() != abc::Level::Benign) return false;
        CUS = {};
        CUS.CustomerNo = customer(c);
        CUS.LName = "Customer " + std::to_string(c);
        const bool added = ACCESS_CUSTOMER->Insert() == abc::Level::Benign;
        ACCESS_CUSTOMER->Close();
        if (!added) return false;
        for (int i = 0; i <= invoices; ++i) {
            postings::sales::PostingFiles files;
            if (!files.ok()) return false;
            const int32_t date = i == invoices ? rt::DATE(2, 1, 2004) : rt::DATE(1 + (c + i) % 12, 1 + i % 28, 2003);
            const double total = 20 + (c * 7 + i * 13) % 200;
            DescriptionRecord line{};
            line.InvoiceNo = ++no;
            line.CustomerNo = customer(c);  // as the line form writes its invoice's customer
            line.Date = date;
            line.DESCRIPTION = "Service";
            line.QUANTITY = 1;
            line.PRICE = total;
            line.AMOUNT = line.AMOUNTWITHTAX = total;  // one untaxed service, as the line form prices it
            if (postings::sales::store_line(line, false)) return false;
            InvoiceRecord doc{};
            doc.InvoiceNo = no;
            doc.CustomerNo = customer(c);
            doc.Date = date;
            doc.RETAIL = doc.TOTALDISCOUNT = doc.TOTALDUE = doc.AmountOwed = total;
            if (postings::sales::save_document(doc).failure) return false;
        }
        // A payment against the customer's first invoice, as the payment form stores it.
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER})
            if (m->Open() != abc::Level::Benign) return false;
        bool paid = false;
        {
            abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
            FIN = {};
            FIN.InvoiceNo = no - invoices;
            FIN.CustomerNo = customer(c);
            FIN.Date = rt::DATE(11, 1, 2003);
            FIN.DisplayPaymentTerms = "Cash";
            FIN.AmountPaid = 10;
            FIN.AmountDue = FIN.INVOICETOTAL - FIN.AmountPaid;
            paid = tx && ACCESS_FINANCE->Insert() == abc::Level::Benign &&
                   !postings::customers::apply_ledger_row(FIN, nullptr) && tx.commit();
        }
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) m->Close();
        if (!paid) return false;
    }
    return true;
}

// The seed made once: the year, then `after` (what happens to the folder beyond the year). A
// seed made by an earlier make_year (without this mark) is made again.
inline constexpr const char* kSeedMark = "made-by-year-3";

// Running total 19 counts the customers on file, as the customer form keeps it.
inline bool count_customers() {
    for (auto* m : {ACCESS_CUSTOMER, ACCESS_TOTALINV})
        if (m->Open() != abc::Level::Benign) return false;
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&TOTALINV});
        ok = tx && !postings::store_count(totals::CustomerCount, data::FileId::CUSTOMER) && tx.commit();
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_CUSTOMER}) m->Close();
    return ok;
}
template <class After>
bool seed_once(const Folders& f, int customers, int invoices, After after) {
    if (stdfs::exists(f.seed / "data" / "Invoice.Tps") && stdfs::exists(f.seed / kSeedMark)) {
        whole_folder_kill::copy_data(f.seed, f.work);
        return true;
    }
    std::printf("Making a year of %d customers with %d invoices each (once)...\n", customers, invoices + 1);
    std::fflush(stdout);
    if (!make_year(customers, invoices) || !count_customers() || !after() || !count_customers()) return false;
    whole_folder_kill::copy_data(f.work, f.seed);
    std::FILE* mark = std::fopen((f.seed / kSeedMark).c_str(), "w");
    if (!mark) return false;
    std::fclose(mark);
    return true;
}

inline double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

inline void print(const char* what, const whole_folder_kill::Tally& t, double s) {
    std::printf("%s: %d kills, %d left it marked half done, after the start: %d as before, %d done, %d half done, "
                "%d not usable; %d records added or changed after a start lost; %.1f s, load average %.1f\n",
                what, t.kills, t.inside, t.before, t.done, t.half_done, t.not_usable, t.lost, s, bench::load_average());
    if (!t.first_problem.empty()) std::printf("first problem: %s\n", t.first_problem.c_str());
}

}  // namespace kill_folder

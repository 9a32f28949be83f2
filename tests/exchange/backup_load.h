#pragma once
// A station saving invoices in a process of its own, and the check of an archive restored into
// a folder of its own: every file whole, every invoice line with its invoice, each customer's
// balance equal to its ledger, running total 1 counting the posted invoices and their amounts.
// Used by the exchange tests and the backup benchmark.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "domain/ledger.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"
#include "routines/exchange/archive.h"
#include "postings/sales.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"
#include "tests/support/fresh_process.h"

namespace backup_load {

namespace stdfs = std::filesystem;

inline int backups_from_env(int otherwise) {
    const char* n = std::getenv("BACKUP_LOAD_BACKUPS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}

// Saves invoices of customer C1 as the invoice form does (the number reserved, the line
// stored, the invoice saved with its ledger row, balance and totals) until killed. The longest
// save so far (milliseconds) and the invoices saved are kept in "station.txt".
inline void post_forever() {
    double longest = 0;
    postings::sales::PostingFiles files;
    if (!files.ok()) _exit(2);
    SetUpRecord setup{};
    CustomerRecord customer{};
    customer.CustomerNo = "C1";
    for (int i = 0;; ++i) {
        const auto began = std::chrono::steady_clock::now();
        INV = {};
        if (ACCESS_INVOICE->TryPrimeAutoInc() != abc::Level::Benign) _exit(3);
        InvoiceRecord doc = INV;
        DescriptionRecord line{};
        line.InvoiceNo = doc.InvoiceNo;
        line.Date = rt::DATE(3, 1, 2003);
        line.CustomerNo = "C1";  // as the line form writes its invoice's customer
        line.DESCRIPTION = "Service";
        line.QUANTITY = 1;
        line.PRICE = 10 + i % 7;
        std::vector<DescriptionRecord> lines{line};
        doc.CustomerNo = "C1";
        doc.Date = line.Date;
        test_posting::make_invoice(doc, lines, setup, customer);
        if (postings::sales::store_line(lines[0], false)) _exit(4);
        if (postings::sales::save_document(doc).failure) _exit(5);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        longest = std::max(longest, ms);
        if (std::FILE* out = std::fopen("station.txt", "w")) {
            std::fprintf(out, "%.1f %d\n", longest, i + 1);
            std::fclose(out);
        }
    }
}

// The longest save of the station in milliseconds and how many it made (from "station.txt").
inline std::pair<double, int> station_figures() {
    double ms = 0;
    int saves = 0;
    if (std::FILE* in = std::fopen("station.txt", "r")) {
        if (std::fscanf(in, "%lf %d", &ms, &saves) != 2) ms = 0, saves = 0;
        std::fclose(in);
    }
    return {ms, saves};
}

// The station is this program started afresh, not a fork: the process that starts it has threads
// (its own station's heartbeat among them), whose locks a fork would inherit held. A gtest
// binary runs the worker test below; a benchmark sets its own mode.
inline std::vector<std::string> station_args{"--gtest_filter=BackupStation.Worker"};
inline constexpr const char* kStationVariable = "BACKUP_LOAD_STATION";
inline bool is_station() { return std::getenv(kStationVariable) != nullptr; }

// The station's process: in its starter's folder, with its settings, saves until killed.
inline int station_main() {
    stdfs::current_path(std::getenv(kStationVariable));
    abc::INIClass settings;
    const char* file = std::getenv("BACKUP_LOAD_SETTINGS");
    if (file && *file) settings.Init(file, abc::INIClass::NVD_INI);
    ROUTINES_INIT(nullptr, file && *file ? &settings : nullptr);
    post_forever();
    return 0;
}

inline pid_t start_station() {
    std::vector<std::string> env{std::string(kStationVariable) + "=" + stdfs::current_path().string()};
    if (auto* s = routines::settings()) env.push_back("BACKUP_LOAD_SETTINGS=" + s->FileName());
    const pid_t child = fresh_process::start_self(station_args, env);
    // Let it get going.
    ::usleep(200000);
    return child;
}

inline bool stop_station(pid_t station) {
    int status = 0;
    // Still posting: it did not die of a refused save.
    const bool alive = ::waitpid(station, &status, WNOHANG) == 0;
    ::kill(station, SIGKILL);
    ::waitpid(station, &status, 0);
    return alive;
}

struct Found {
    std::string problem;  // "" when the folder holds one moment
    int invoices = 0;     // posted invoices in it
};

inline long long cents(double v) { return std::llround(v * 100); }

// Restores `zip` into `folder` (made afresh, the working folder meanwhile) and checks it.
inline Found restore_and_check(const std::string& zip, const stdfs::path& folder) {
    Found out;
    const stdfs::path home = stdfs::current_path();
    stdfs::remove_all(folder);
    stdfs::create_directories(folder / "data");
    stdfs::current_path(folder);
    auto done = [&](std::string problem) {
        out.problem = std::move(problem);
        stdfs::current_path(home);
        stdfs::remove_all(folder);
        return out;
    };
    exchange::archive::RestorePlan plan;
    std::string error;
    // The restore reads every file through (integrity and schema) before it puts any in.
    if (exchange::archive::plan_restore(zip, plan, error, true) || exchange::archive::restore(zip, plan, error))
        return done("the restore refused it: " + error);
    for (auto* m : {ACCESS_INVOICE, ACCESS_DESCRIPTION, ACCESS_FINANCE, ACCESS_CUSTOMER, ACCESS_TOTALINV})
        if (m->Open() != abc::Level::Benign) return done("a file cannot be opened: " + rt::ERROR());
    auto close = [] {
        for (auto* m : {ACCESS_INVOICE, ACCESS_DESCRIPTION, ACCESS_FINANCE, ACCESS_CUSTOMER, ACCESS_TOTALINV}) m->Close();
    };
    std::string problem;
    std::set<int32_t> invoices;
    long long posted_due = 0;
    rt::file::SET(INVOICE);
    while (rt::file::NEXT(INVOICE), !rt::ERRORCODE()) {
        invoices.insert(INV.InvoiceNo);
        if (INV.Date != 0) ++out.invoices, posted_due += cents(INV.TOTALDUE);
    }
    rt::CLEARERROR();
    rt::file::SET(DESCRIPTION);
    while (rt::file::NEXT(DESCRIPTION), !rt::ERRORCODE())
        if (problem.empty() && !invoices.count(DEC.InvoiceNo))
            problem = "a line of invoice " + std::to_string(DEC.InvoiceNo) + ", which the archive does not hold";
    rt::CLEARERROR();
    std::map<std::string, domain::Balance> ledger;
    rt::file::SET(FINANCE);
    while (rt::file::NEXT(FINANCE), !rt::ERRORCODE()) ledger[rt::CLIP(FIN.CustomerNo)].add(FIN);
    rt::CLEARERROR();
    rt::file::SET(CUSTOMER);
    while (rt::file::NEXT(CUSTOMER), !rt::ERRORCODE()) {
        const auto& l = ledger[rt::CLIP(CUS.CustomerNo)];
        if (problem.empty() && cents(CUS.Balance) != l.cents())
            problem = "customer " + rt::CLIP(CUS.CustomerNo) + " owes " + std::to_string(cents(CUS.Balance)) +
                      " cents by its balance, " + std::to_string(l.cents()) + " by its ledger";
    }
    rt::CLEARERROR();
    TOT = {};
    TOT.RECORDNO = 1;
    if (ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key) != abc::Level::Benign) {
        if (problem.empty()) problem = "running total 1 is missing";
    } else if (problem.empty() && (TOT.TOTALITEMS != out.invoices || cents(TOT.TOTALDUE) != posted_due)) {
        problem = "running total 1 counts " + std::to_string(TOT.TOTALITEMS) + " invoices; the archive holds " +
                  std::to_string(out.invoices);
    }
    close();
    // The folder's invariants, each file's integrity check among them.
    if (problem.empty())
        if (const auto broken = invariants::check_folder(folder / "data"); !broken.empty()) problem = broken.front();
    // Each file as the standard tool's integrity check sees it.
    for (const auto& e : stdfs::directory_iterator("data")) {
        if (!problem.empty()) break;
        if (!e.is_regular_file() || !exchange::archive::is_data_file_name(e.path().filename().string())) continue;
        if (std::string bad = exchange::archive::check_data_file(e.path().string(), e.path().filename().string());
            !bad.empty())
            problem = e.path().filename().string() + ": " + bad;
    }
    return done(problem);
}

}  // namespace backup_load

#pragma once
// The tagged finance statements, which book a finance charge ("FC" ledger row) for every
// customer that owed before the period, killed with SIGKILL at random moments of the run; after
// each kill the folder is moved (a start from another path) and checked: the ledger intact, the
// run's charges all booked or none, none twice; then a payment is recorded and the run made
// again to its end, which must book each charge exactly once and keep the payment, the folder
// then passing the check (its documents and payments made through the postings). Used by the
// statement tests (a short run) and by statement_kill_loop (a long one).
//
// Works in the current working folder; the caller has started the libraries (TABLES_INIT) on a
// settings file, which each run's process (a fresh one of the same program) starts on as well.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/routines/startup.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/customerreports/statements.h"
#include "reports/frame/files.h"
#include "reports/frame/report_frame.h"
#include "tables/frame/startup.h"
#include "postings/posting.h"
#include "tests/support/fresh_process.h"
#include "tests/support/posting.h"

namespace statement_kill {

namespace fs = rt::file;
namespace stdfs = std::filesystem;

inline const int32_t kStart = rt::DATE(3, 1, 2026), kEnd = rt::DATE(3, 31, 2026);

inline std::string number(int i) {
    char no[16];
    std::snprintf(no, sizeof no, "S%05d", i);
    return no;
}

// The company charges 1.5 %; each customer has two invoices and a payment on account before
// March (so it owes, and is charged) and two invoices in March, each saved as its form saves it.
// False when a posting failed or the folder does not pass the check.
inline bool make_folder(int customers) {
    fs::OPEN(SETUP);
    if (rt::ERRORCODE()) return false;
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    const bool had = !rt::ERRORCODE();
    if (!had) {
        SET = {};
        SET.RECORDNO = 1;
    }
    SET.COMPANYNAME = "Northwind Supply";
    SET.DISPLAYTAXTYPE = "United States (TAX)";
    SET.FINANCECHARGE = 1.5;
    had ? fs::PUT(SETUP) : fs::ADD(SETUP);
    fs::CLOSE(SETUP);
    if (rt::ERRORCODE()) return false;
    fs::OPEN(CUSTOMER);
    if (rt::ERRORCODE()) return false;
    fs::STREAM(CUSTOMER);
    for (int i = 0; i < customers; ++i) {
        CUS = {};
        CUS.CustomerNo = number(i);
        CUS.LName = "Name" + std::to_string(i);
        fs::ADD(CUSTOMER);
    }
    fs::FLUSH(CUSTOMER);
    fs::CLOSE(CUSTOMER);
    if (rt::ERRORCODE()) return false;
    ACCESS_CUSTOMER->Open();
    ACCESS_TOTALINV->Open();
    const bool counted = !postings::store_count(totals::CustomerCount, data::FileId::CUSTOMER);
    ACCESS_TOTALINV->Close();
    ACCESS_CUSTOMER->Close();
    if (!counted) return false;
    for (int i = 0; i < customers; ++i) {
        for (int r = 0; r < 5; ++r) {
            const int32_t date = r < 3 ? kStart - 30 + r : kStart + r * 3;
            if (r == 2) {
                if (!test_posting::post_payment(0, number(i), 20, date)) return false;
                continue;
            }
            InvoiceRecord doc{};
            doc.CustomerNo = number(i);
            doc.Date = date;
            DescriptionRecord line{};
            line.ItemNo = 1;
            line.DESCRIPTION = "Service";
            line.QUANTITY = 1;
            line.PRICE = 50 + (i + r) % 90;
            std::vector<DescriptionRecord> lines{line};
            if (!test_posting::post_invoice(doc, lines)) return false;
        }
    }
    return checking::check_folder("data").empty();
}

inline void tag_all(int customers) {
    fs::OPEN(TAGFILEPOS_);
    NEWTAGPOS_(tags::TagPosCustomers, 1);
    STREAMTAGPOS_();
    for (int i = 0; i < customers; ++i) SETTAGPOS_(tags::TagPosCustomers, number(i));
    FLUSHTAGPOS_();
    fs::CLOSE(TAGFILEPOS_);
}

// The tagged finance statements of March, printed at once to a printer that takes every page;
// returns when the run is over.
inline bool run_statements(rt::ui::headless::Headless& ui) {
    rt::print::OutputBackend b;
    b.print = [](const rt::print::PageList&, const rt::print::PrinterSettings&, const std::string&) {
        return rt::print::PrintResult{true, {}, {}};
    };
    rt::print::set_output_backend(b);
    reports::PreviewChoice no_preview{false};
    const int t = rt::START([] { PRN_CUSTOMERFINANCESTATEMENTTAGGED(); });
    auto prompt = ui.wait_window("Select Dates...");
    const bool ok = prompt && prompt.type("?GLO:STARTDATE", "03/01/2026") && prompt.type("?GLO:ENDDATE", "03/31/2026") &&
                    prompt.press("?OK");
    return rt::wait_thread(t, std::chrono::minutes(5)) && ok;
}

// The run's process is this program started afresh, not a fork: the process that starts it has
// threads, whose locks a fork would inherit held, and the run starts threads of its own. A gtest
// binary runs its worker test (StatementRun.Worker); a benchmark sets its own mode.
inline std::vector<std::string> worker_args{"--gtest_filter=StatementRun.Worker"};
inline constexpr const char* kRunVariable = "STATEMENT_KILL_RUN";
inline bool is_worker() { return std::getenv(kRunVariable) != nullptr; }

// The run's process: in its starter's folder, with its settings, the libraries and the headless
// presenter started; says "s" on its pipe, then tags every customer and runs the statements.
// Ends the process: 0 when the run ended well.
[[noreturn]] inline void worker_main() {
    auto var = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    const int customers = std::atoi(var(kRunVariable).c_str());
    const int fd = std::atoi(var("STATEMENT_KILL_FD").c_str());
    stdfs::current_path(var("STATEMENT_KILL_FOLDER"));
    static abc::INIClass settings;
    const std::string file = var("STATEMENT_KILL_SETTINGS");
    if (!file.empty()) settings.Init(file, abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, file.empty() ? nullptr : &settings);
    GLO.PRINTPREVIEW = 0;
    GLO.SENDEMAIL = 0;
    GLO.THREADNO = 0;
    GLO.STARTUP = 0;
    GLO.PRINTCHOICE = 0;
    GLO.PAPERSIZE = 0;
    static auto ui = rt::ui::headless::install();
    // A run that ends the program (a file it cannot open) fails here, saying why.
    reports::set_halt_handler([](const std::string& text) {
        for (const auto& m : ui->messages()) std::fprintf(stderr, "%s: %s\n", m.request.caption.c_str(), m.request.text.c_str());
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        _exit(4);
    });
    (void)!::write(fd, "s", 1);
    tag_all(customers);
    const bool ok = run_statements(*ui);
    std::fflush(nullptr);
    _exit(ok ? 0 : 3);
}

// Runs the statements in a process of their own; killed `wait_us` after the run began unless
// `kill` is false. Returns the run's time in microseconds (to its end, or to the kill), counted
// from when it began (the process's own start left out); -1 when it did not end well.
inline long run_child(int customers, bool kill, int wait_us) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> env{std::string(kRunVariable) + "=" + std::to_string(customers),
                                 "STATEMENT_KILL_FD=" + std::to_string(ready[1]),
                                 "STATEMENT_KILL_FOLDER=" + stdfs::current_path().string()};
    if (auto* s = routines::settings()) env.push_back("STATEMENT_KILL_SETTINGS=" + s->FileName());
    const pid_t child = fresh_process::start_self(worker_args, env, ready[1]);
    ::close(ready[1]);
    if (child < 0) {
        ::close(ready[0]);
        return -1;
    }
    char c = 0;
    const bool began = ::read(ready[0], &c, 1) == 1 && c == 's';
    ::close(ready[0]);
    const auto begun = std::chrono::steady_clock::now();
    if (kill) {
        if (began) ::usleep(useconds_t(wait_us));
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!began || (!kill && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))) return -1;
    return long(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun).count());
}

// A station's change after the start that followed a kill: a payment of 1.00 on account on the
// 21st, as the payment form posts it (the only such row: the folder's own payments are of 20.00
// before March).
inline const int32_t kPaidAfterKill = kStart + 20;
inline bool record_payment(int round) { return test_posting::post_payment(0, number(round % 7), 1, kPaidAfterKill); }
inline bool paid_after_kill(const FinanceRecord& r) {
    return r.InvoiceNo == 0 && r.CreditMemoNo == 0 && r.Date == kPaidAfterKill && r.AmountPaid == 1 &&
           rt::CLIP(r.DisplayPaymentTerms) != "FC";
}

struct Ledger {
    std::string problem;                  // the ledger cannot be read, or is damaged
    std::map<std::string, int> charges;   // customer: its charge rows within March
    int payments_after = 0;               // payments recorded after a kill, found
    int64_t rows = 0;
};

// The ledger as the next station to open it finds it (a save cut short rolled back).
inline Ledger ledger() {
    Ledger l;
    fs::OPEN(FINANCE);
    if (rt::ERRORCODE()) return {"open: " + rt::ERROR(), {}, 0, 0};
    if (std::string r = fs::integrity_check(FINANCE); r != "ok") l.problem = "damaged: " + r;
    fs::SET(FINANCE);
    for (fs::NEXT(FINANCE); !rt::ERRORCODE(); fs::NEXT(FINANCE)) {
        ++l.rows;
        const std::string kind = rt::CLIP(FIN.DisplayPaymentTerms);
        if (kind == "FC" && FIN.Date >= kStart && FIN.Date <= kEnd) ++l.charges[rt::CLIP(FIN.CustomerNo)];
        if (paid_after_kill(FIN)) ++l.payments_after;
    }
    fs::CLOSE(FINANCE);
    rt::CLEARERROR();
    return l;
}

// The data folder of `from` copied into `to` ("data" in each). The stations' register stays out:
// a copied entry of a live process, its lock not copied, would make the next station to join
// take the share for one that does not pass locks.
inline void copy_data(const stdfs::path& from, const stdfs::path& to) {
    stdfs::create_directories(to / "data");
    for (const auto& e : stdfs::directory_iterator(from / "data"))
        if (e.path().filename() != "stations")
            stdfs::copy(e.path(), to / "data" / e.path().filename(), stdfs::copy_options::recursive);
}

struct Tally {
    int kills = 0;
    int none = 0;        // the kill came before the charges were booked
    int all = 0;         // after they were booked
    int half_done = 0;   // some booked, some not, or one twice, or the ledger damaged
    int lost = 0;        // a payment recorded after a kill gone
    int wrong_rerun = 0; // the run made again did not leave exactly one charge each
    int unsound = 0;     // the folder after the run made again fails the check
    long run_us = 0;     // one whole run
    std::string first_problem;
};

// Kills the run `kills` times, each after a random wait of up to 1.3 times a whole run. The
// folder is put back to `seed` (a copy made before any charge) before each round, and moved to
// `other` between the kill and the checks.
inline Tally kill_loop(int customers, const stdfs::path& seed, const stdfs::path& other, int kills,
                       unsigned seed_no) {
    Tally t;
    const stdfs::path here = stdfs::current_path();
    auto reset = [&] {
        stdfs::remove_all(here / "data");
        copy_data(seed, here);
    };
    auto problem = [&](int round, const std::string& what) {
        if (t.first_problem.empty()) t.first_problem = "round " + std::to_string(round) + ": " + what;
    };
    reset();
    t.run_us = run_child(customers, false, 0);
    if (t.run_us < 0) {
        t.first_problem = "the statements do not run to their end";
        return t;
    }
    std::mt19937 rng(seed_no);
    for (int round = 0; round < kills; ++round) {
        reset();
        run_child(customers, true, int(rng() % unsigned(t.run_us * 13 / 10 + 1)));
        ++t.kills;
        {
            std::error_code ec;
            stdfs::remove_all(other, ec);  // what a run killed here before left
        }
        stdfs::rename(here, other);
        stdfs::current_path(other);
        Ledger l = ledger();
        int charged = 0;
        bool twice = false;
        for (const auto& [c, n] : l.charges) {
            charged += n > 0;
            twice = twice || n > 1;
        }
        if (!l.problem.empty() || twice || (charged != 0 && charged != customers)) {
            ++t.half_done;
            problem(round, l.problem.empty() ? std::to_string(charged) + " of " + std::to_string(customers) + " charged"
                                             : l.problem);
        } else {
            (charged ? t.all : t.none) += 1;
        }
        if (!record_payment(round)) problem(round, "cannot record a payment: " + rt::ERROR());
        if (run_child(customers, false, 0) < 0) problem(round, "the run after the kill did not end well");
        l = ledger();
        if (l.payments_after != 1) {
            ++t.lost;
            problem(round, "the payment recorded after the kill is gone");
        }
        bool once = int(l.charges.size()) == customers;
        for (const auto& [c, n] : l.charges) once = once && n == 1;
        if (!once) {
            ++t.wrong_rerun;
            problem(round, "the run made again did not book each charge once");
        }
        // The charges booked as the statements post them, beside the payment: the folder sound.
        if (const auto v = checking::check_folder("data"); !v.empty()) {
            ++t.unsound;
            problem(round, "the folder after the run made again:\n" + checking::describe(v));
        }
        stdfs::rename(other, here);
        stdfs::current_path(here);
    }
    return t;
}

}  // namespace statement_kill

#pragma once
// A customer payment's path through three data files, saved over and over by a child process
// that is killed with SIGKILL at random moments; after each kill every file must pass the
// integrity check and the files must agree: the customer's balance and the invoice's amount paid
// both equal the sum of the ledger rows. Used by the storage tests (a short run) and by
// bench/storage's storage_kill_loop (a long one).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "tests/support/fresh_process.h"

namespace payment_path {

using namespace rt::file;

#define PP_LEDGER_FIELDS(F) F(RecordNo, Long, 0) F(InvoiceNo, Long, 0) F(Amount, Real, 0)
#define PP_INVOICE_FIELDS(F) F(InvoiceNo, Long, 0) F(AmountPaid, Real, 0) F(AmountOwed, Real, 0)
#define PP_CUSTOMER_FIELDS(F) F(CustomerNo, String, 10) F(Balance, Real, 0)
RT_RECORD(LedgerRecord, PP_LEDGER_FIELDS)
RT_RECORD(InvoiceRecord, PP_INVOICE_FIELDS)
RT_RECORD(CustomerRecord, PP_CUSTOMER_FIELDS)

inline KeyDecl unique_key(std::string label, std::string field) {
    KeyDecl k;
    k.label = std::move(label);
    k.components = {{std::move(field)}};
    k.dup = false;
    return k;
}

template <class R>
FileDecl make_decl(const std::string& dir, const char* label, const char* name, KeyDecl key) {
    FileDecl d;
    d.label = label;
    d.path = dir + "/" + name;
    d.version = 1;
    bind_record<R>(d);
    d.keys = {std::move(key)};
    return d;
}

// The three files of one folder, opened by this process.
struct Files {
    FileDecl ledger_decl, invoice_decl, customer_decl;
    LedgerRecord fin;
    InvoiceRecord inv;
    CustomerRecord cus;
    File ledger, invoice, customer;
    Key ledger_key, invoice_key, customer_key;
    explicit Files(const std::string& dir)
        : ledger_decl(make_decl<LedgerRecord>(dir, "FINANCE", "Finance.Tps", unique_key("FIN:RecordNo_Key", "RecordNo"))),
          invoice_decl(make_decl<InvoiceRecord>(dir, "INVOICE", "Invoice.Tps", unique_key("INV:InvoiceNo_Key", "InvoiceNo"))),
          customer_decl(make_decl<CustomerRecord>(dir, "CUSTOMER", "Customer.Tps", unique_key("CUS:CustomerNo_Key", "CustomerNo"))),
          ledger(ledger_decl, &fin), invoice(invoice_decl, &inv), customer(customer_decl, &cus),
          ledger_key{&ledger_decl, 0}, invoice_key{&invoice_decl, 0}, customer_key{&customer_decl, 0} {}
    bool open() {
        for (File* f : {&ledger, &invoice, &customer}) {
            SEND(*f, "Recover=30");
            OPEN(*f);
            if (rt::ERRORCODE()) return false;
        }
        return true;
    }
};

// An invoice owing a large amount and its customer; no payments yet.
inline bool setup(const std::string& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Files f(dir);
    if (!f.open()) return false;
    f.inv = {1, 0, 1e9};
    ADD(f.invoice);
    f.cus = {"C1", 1e9};
    ADD(f.customer);
    return rt::ERRORCODE() == 0;
}

// One payment: the ledger row, the invoice's amount paid, the customer's balance, together.
inline bool save_payment(Files& f, int32_t row, double amount, int lock_wait = 30) {
    LOGOUT(lock_wait, {&f.ledger, &f.invoice, &f.customer});
    if (rt::ERRORCODE()) return false;
    f.fin = {row, 1, amount};
    ADD(f.ledger);
    bool ok = !rt::ERRORCODE();
    f.inv.InvoiceNo = 1;
    if (ok) GET(f.invoice, f.invoice_key);
    if (ok && !rt::ERRORCODE()) {
        f.inv.AmountPaid += amount;
        f.inv.AmountOwed -= amount;
        PUT(f.invoice);
    }
    ok = ok && !rt::ERRORCODE();
    f.cus.CustomerNo = "C1";
    if (ok) GET(f.customer, f.customer_key);
    if (ok && !rt::ERRORCODE()) {
        f.cus.Balance -= amount;
        PUT(f.customer);
    }
    ok = ok && !rt::ERRORCODE();
    if (!ok) {
        ROLLBACK();
        return false;
    }
    COMMIT();
    return rt::ERRORCODE() == 0;
}

// Microseconds one payment takes here (the disk's sync time rules it), from a few saved now.
inline int payment_us(const std::string& dir) {
    Files f(dir);
    if (!f.open()) return 0;
    SET(f.ledger_key);
    PREVIOUS(f.ledger);
    int32_t row = rt::ERRORCODE() ? 0 : f.fin.RecordNo;
    auto start = std::chrono::steady_clock::now();
    const int n = 5;
    for (int i = 1; i <= n; ++i) save_payment(f, row + i, 1);
    return static_cast<int>(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n);
}

// The child's work until it is killed: payments one after another.
[[noreturn]] inline void pay_forever(const std::string& dir, unsigned seed) {
    Files f(dir);
    if (!f.open()) _exit(3);
    std::mt19937 rng(seed);
    SET(f.ledger_key);
    PREVIOUS(f.ledger);
    int32_t row = rt::ERRORCODE() ? 0 : f.fin.RecordNo;
    for (;;) {
        if (!save_payment(f, row + 1, 1 + static_cast<int>(rng() % 99))) _exit(4);
        ++row;
    }
}

struct State {
    std::string problem;  // empty: every file sound and the files agree
    int64_t rows = 0;     // payments saved
};

// Opens the files as the next start of the program would (undoing an interrupted commit) and
// checks them.
inline State check(const std::string& dir) {
    State s;
    Files f(dir);
    if (!f.open()) return {"open: " + rt::ERROR() + " " + rt::FILEERROR(), 0};
    for (File* file : {&f.ledger, &f.invoice, &f.customer}) {
        std::string r = integrity_check(*file);
        if (r != "ok") return {"corrupt " + file->name() + ": " + r, 0};
    }
    double sum = 0;
    SET(f.ledger);
    for (NEXT(f.ledger); !rt::ERRORCODE(); NEXT(f.ledger)) {
        sum += f.fin.Amount;
        ++s.rows;
    }
    f.inv.InvoiceNo = 1;
    GET(f.invoice, f.invoice_key);
    f.cus.CustomerNo = "C1";
    GET(f.customer, f.customer_key);
    if (f.inv.AmountPaid != sum || f.inv.AmountOwed != 1e9 - sum || f.cus.Balance != 1e9 - sum)
        s.problem = "half-posted: ledger " + std::to_string(sum) + ", invoice paid " + std::to_string(f.inv.AmountPaid) +
                    ", customer balance " + std::to_string(1e9 - f.cus.Balance);
    return s;
}

inline bool hot_journal(const std::string& dir) {
    for (const char* name : {"Finance.Tps", "Invoice.Tps", "Customer.Tps"}) {
        struct stat st {};
        if (::stat((dir + "/" + name + "-journal").c_str(), &st) == 0 && st.st_size > 0) return true;
    }
    return false;
}

// A super-journal not seen before: the process died inside a commit. (One the process made
// before any file's journal named it stays behind, harmless, so names are remembered.)
inline bool new_super_journal(const std::string& dir, std::set<std::string>& seen) {
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find("-mj") != std::string::npos && seen.insert(name).second) found = true;
    }
    return found;
}

// Where the folder is between kills: left in place; moved to another path after each kill (the
// next start finds it there); or moved, and a second station saves a few payments at the new
// path while the first is dead, before the check.
enum class Move { None, Folder, Station };

// The folder's other path: the one it is moved to and back from.
inline std::string other_path(const std::string& dir, const std::string& here) {
    return here == dir ? dir + "-moved" : dir;
}

inline int super_journals(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().find("-mj") != std::string::npos;
    return n;
}

struct Tally {
    int kills = 0;
    int interrupted = 0;  // killed with a transaction's journal on disk
    int in_commit = 0;    // of those, killed inside the commit itself
    int half_posted = 0;
    int corrupt = 0;
    int64_t rows = 0;
    int leftover = 0;  // super-journals still there after the last check removed the stale ones
    std::string first_problem;
};

// Kills a paying child `kills` times, each after a random wait of up to max_wait_us, and checks
// the files after each kill.
// With a move, the folder is back at dir at the end.
inline Tally kill_loop(const std::string& dir, int kills, int max_wait_us, unsigned seed, Move move = Move::None) {
    Tally t;
    std::mt19937 rng(seed);
    std::set<std::string> seen;
    std::string here = dir;
    if (move != Move::None) std::filesystem::remove_all(other_path(dir, dir));
    for (int i = 0; i < kills; ++i) {
        std::string why;
        pid_t pid = fresh_process::fork_alone(why);
        if (pid < 0) {
            t.first_problem = why;
            ++t.corrupt;
            break;
        }
        if (pid == 0) pay_forever(here, static_cast<unsigned>(rng()));
        ::usleep(static_cast<useconds_t>(rng() % static_cast<unsigned>(max_wait_us + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            t.first_problem = "the child stopped by itself: " + std::to_string(status);
            ++t.corrupt;
            break;
        }
        ++t.kills;
        t.interrupted += hot_journal(here);
        t.in_commit += new_super_journal(here, seen);
        if (move != Move::None) {
            std::string there = other_path(dir, here);
            std::filesystem::rename(here, there);
            here = there;
        }
        if (move == Move::Station) {
            pid_t second = fresh_process::fork_alone(why);
            if (second < 0) {
                t.first_problem = why;
                ++t.corrupt;
                break;
            }
            if (second == 0) {
                Files f(here);
                if (!f.open()) _exit(3);
                SET(f.ledger_key);
                PREVIOUS(f.ledger);
                int32_t row = rt::ERRORCODE() ? 0 : f.fin.RecordNo;
                for (int k = 1; k <= 3; ++k)
                    if (!save_payment(f, row + k, 1)) _exit(4);
                _exit(0);
            }
            int st = 0;
            ::waitpid(second, &st, 0);
            if (!(WIFEXITED(st) && WEXITSTATUS(st) == 0)) {
                if (t.first_problem.empty()) t.first_problem = "the second station could not save: " + std::to_string(st);
                ++t.corrupt;
            }
        }
        State s = check(here);
        if (!s.problem.empty()) {
            (s.problem.rfind("corrupt", 0) == 0 || s.problem.rfind("open", 0) == 0 ? t.corrupt : t.half_posted) += 1;
            if (t.first_problem.empty()) t.first_problem = s.problem;
        }
        t.rows = s.rows;
    }
    remove_stale_super_journals(here);
    t.leftover = super_journals(here);
    if (here != dir) std::filesystem::rename(here, dir);
    return t;
}

// Several stations (processes) saving payments to the same invoice and customer at full speed
// for a while, each save waiting up to `lock_wait` seconds for the others. The first
// `importers` of them import customers instead, `batch` to a transaction, as the import window
// does, each batch waiting for the others as long.
struct Stations {
    int64_t saves = 0;
    int failed = 0;        // saves that failed
    int failed_early = 0;  // of those, ones that failed before the lock wait was over
    double longest_ms = 0;  // the longest save
    int64_t batches = 0;   // import batches stored
    int batches_failed = 0;
    double longest_batch_ms = 0;
    int64_t imported = 0;  // customers the stored batches added
    std::string first_problem;
};

inline Stations stations(const std::string& dir, int count, double seconds, int lock_wait, int importers = 0,
                         int batch = 10000) {
    struct Report {
        int64_t saves;
        int failed, failed_early, code;
        double longest_ms;
        int64_t batches;
        int batches_failed;
        double longest_batch_ms;
    };
    std::vector<std::pair<pid_t, int>> children;
    std::string refused;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; i < count; ++i) {
        int fds[2];
        if (::pipe(fds) != 0) break;
        std::string why;
        pid_t pid = fresh_process::fork_alone(why);
        if (pid < 0) {
            refused = why;
            ::close(fds[0]);
            ::close(fds[1]);
            break;
        }
        if (pid == 0) {
            ::close(fds[0]);
            Report r{0, 0, 0, 0, 0, 0, 0, 0};
            Files f(dir);
            if (!f.open()) {
                r.failed = r.failed_early = 1;
                r.code = rt::ERRORCODE();
            } else if (i < importers) {
                for (int64_t k = 0; std::chrono::steady_clock::now() < until; ++k) {
                    auto start = std::chrono::steady_clock::now();
                    LOGOUT(lock_wait, {&f.customer});
                    bool ok = !rt::ERRORCODE();
                    for (int n = 0; ok && n < batch; ++n) {
                        f.cus = {"I" + std::to_string(i) + "-" + std::to_string(k * batch + n), 0};
                        ADD(f.customer);
                        ok = !rt::ERRORCODE();
                    }
                    if (ok) COMMIT();
                    else if (in_transaction()) ROLLBACK();
                    ok = ok && !rt::ERRORCODE();
                    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    r.longest_batch_ms = std::max(r.longest_batch_ms, ms);
                    if (ok) {
                        ++r.batches;
                        continue;
                    }
                    ++r.batches_failed;
                    if (!r.code) r.code = rt::ERRORCODE();
                    if (ms < lock_wait * 1000.0) ++r.failed_early;
                }
            } else {
                for (int64_t k = 0; std::chrono::steady_clock::now() < until; ++k) {
                    auto start = std::chrono::steady_clock::now();
                    // Row numbers of their own per station, so no two saves ever clash.
                    bool ok = save_payment(f, static_cast<int32_t>(k * count + i + 1), 1, lock_wait);
                    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    r.longest_ms = std::max(r.longest_ms, ms);
                    if (ok) {
                        ++r.saves;
                        continue;
                    }
                    ++r.failed;
                    if (!r.code) r.code = rt::ERRORCODE();
                    if (ms < lock_wait * 1000.0) ++r.failed_early;
                }
            }
            (void)!::write(fds[1], &r, sizeof r);
            _exit(0);
        }
        ::close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    Stations s;
    if (!refused.empty()) {
        s.first_problem = refused;
        ++s.failed;
    }
    for (auto [pid, fd] : children) {
        Report r{};
        if (::read(fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {0, 1, 1, -1, 0, 0, 0, 0};
        ::close(fd);
        ::waitpid(pid, nullptr, 0);
        s.saves += r.saves;
        s.failed += r.failed;
        s.failed_early += r.failed_early;
        s.longest_ms = std::max(s.longest_ms, r.longest_ms);
        s.batches += r.batches;
        s.batches_failed += r.batches_failed;
        s.longest_batch_ms = std::max(s.longest_batch_ms, r.longest_batch_ms);
        if ((r.failed || r.batches_failed) && s.first_problem.empty()) s.first_problem = "error " + std::to_string(r.code);
    }
    s.imported = s.batches * batch;
    return s;
}

// Customers in the folder besides the one the payments go to.
inline int64_t imported_customers(const std::string& dir) {
    Files f(dir);
    if (!f.open()) return -1;
    return RECORDS(f.customer) - 1;
}

}  // namespace payment_path

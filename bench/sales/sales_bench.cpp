// Invoice benchmarks. Run by hand:
//   sales_bench save [folder] [saves]          an invoice of 100 lines saved with stock, serial
//                                              numbers and ledger posting, 40 times, each paired
//                                              with a bare sqlite3 commit of the same rows
//   sales_bench browse [invoices] [folder]     the invoice browse over 1,000,000 invoices: first
//                                              page on each of its 16 tabs, page moves
//   sales_bench recurring [invoices] [folder]  the recurring run over 100,000 invoices
//   sales_bench stations [seconds] [folder]    two processes entering invoices at once for 60 s,
//                                              then the files checked: no number twice, totals
//                                              and balances the sums of the documents
// Each prints medians with the load average, and exits with 2 when its target is missed at its
// full size (1 on any other failure); a smaller size checks only that the run is right.
#include <signal.h>
#include <sqlite3.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/sales/syncs.h"
#include "bench/support/login.h"
#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/ini/ini.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "tables/frame/startup.h"
#include "tables/sales/invoice_browse.h"
#include "postings/sales.h"
#include "tables/sales/recurring.h"
#include "tests/support/fresh_process.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;
using abc::Level;
using namespace tables::sales;
using namespace postings::sales;

// Built at first use and kept until the process ends, because TABLES_INIT is handed its address.
// bench_browse changes the tab choice through this same object.
abc::INIClass& settings() {
    static abc::INIClass s;
    return s;
}

// The data folder, the setup record, the running totals and a logged-in operator.
bool start(const std::filesystem::path& folder, bool login = true) {
    // The working folder is set before anything else is opened, since the data files and
    // settings.ini are found relative to it. A second start in the same process would move that
    // folder again, so the benchmarks prepare their other folders in child processes.
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || (login && !bench::log_in())) return false;
    fs::OPEN(SETUP);
    // The record is cleared and given its key before the GET. If record 1 is found it is left as
    // it is, so a folder used before keeps its setup; if not, the buffer is cleared again and a
    // new record added.
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    if (rt::ERRORCODE()) {
        SET = {};
        SET.RECORDNO = 1;
        SET.DISPLAYTAXTYPE = "United States (TAX)";
        SET.SETSCROLLBAR = 1;
        SET.CURRENCYSYMBOL = "$";
        fs::ADD(SETUP);
    }
    fs::CLOSE(SETUP);
    totals::ensure_records();
    settings().Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings());
    return true;
}

// Customers are numbered from C1000, so add_customers(5) makes C1000 to C1004. The tax rate of
// 0.05 is the one enter_invoice reckons with.
void add_customers(int n) {
    ACCESS_CUSTOMER->Open();
    for (int i = 0; i < n; ++i) {
        CUS = {};
        CUS.CustomerNo = "C" + std::to_string(1000 + i);
        // Benign means the customer was found, so a second call on the same folder adds no
        // duplicates. After a miss the record is cleared and filled from the start, with nothing
        // left over from the lookup.
        if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign) continue;
        CUS = {};
        CUS.CustomerNo = "C" + std::to_string(1000 + i);
        CUS.LName = "Customer" + std::to_string(i);
        CUS.TaxAmount = 0.05;
        ACCESS_CUSTOMER->Insert();
    }
    ACCESS_CUSTOMER->Close();
}

// Makes items S1000 onwards, each with its own serial numbers counted from 0: with serials_each at
// 3, item S1000 gets S1000-0, S1000-1 and S1000-2. Existing items are skipped together with their
// serial numbers.
void add_stock(int n, double on_hand, int serials_each) {
    ACCESS_STOCK->Open();
    ACCESS_SERIALNO->Open();
    for (int i = 0; i < n; ++i) {
        STO = {};
        STO.StockNo = "S" + std::to_string(1000 + i);
        if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign) continue;
        STO = {};
        STO.StockNo = "S" + std::to_string(1000 + i);
        STO.AmountInStock = on_hand;
        STO.Retail = 10;
        STO.Cost = 4;
        // Serial numbers are tracked just for items that are given some; with serials_each at 0
        // the item is plain stock and the loop below adds nothing.
        STO.SerialNoHistory = serials_each > 0;
        ACCESS_STOCK->Insert();
        for (int k = 0; k < serials_each; ++k) {
            SEN = {};
            SEN.STOCKNO = STO.StockNo;
            SEN.SERIALNO = STO.StockNo + "-" + std::to_string(k);
            SEN.COUNTER = 1;
            ACCESS_SERIALNO->Insert();
        }
    }
    ACCESS_SERIALNO->Close();
    ACCESS_STOCK->Close();
}

// An invoice as the form stores it: number reserved, lines, then the document; `serial` > 0
// sells that serial number on every line. With one_transaction, all of it commits at once.
Failure enter_invoice(const std::string& customer, int lines, int serial, bool one_transaction, int32_t* number) {
    // Declared before the transaction, so on every way out, early returns included, the
    // transaction is destroyed first and the files after it.
    PostingFiles files;
    std::optional<abc::Transaction> tx;
    if (one_transaction) tx.emplace(nullptr, posting_files());
    INV = {};
    // Reserves the number by storing a record that holds little else. Without the surrounding
    // transaction that record remains when a later step fails; its date is then still 0, which is
    // how bench_stations tells it from a finished document.
    if (ACCESS_INVOICE->TryPrimeAutoInc() != Level::Benign)
        return abc::failure_of(ACCESS_INVOICE);
    // Copied out at once, because the lines and the document below need the number and INV is a
    // buffer shared with the code they call.
    const int32_t no = INV.InvoiceNo;
    double retail = 0;
    for (int i = 0; i < lines; ++i) {
        DescriptionRecord l{};
        l.InvoiceNo = no;
        l.CustomerNo = customer;
        // Line i sells item S(1000 + i), so add_stock must have made at least as many items as the
        // invoice has lines: 100 for the save, 3 for the stations.
        l.StockNo = "S" + std::to_string(1000 + i);
        l.QUANTITY = 1;
        l.PRICE = 10;
        l.AMOUNT = 10;
        l.COST = 4;
        l.AMOUNTCOST = 4;
        l.TAXABLE = 1;
        l.TAX = 0.5;
        l.Date = rt::TODAY();
        // `serial` counts from 1 and the stored numbers from 0: serial 1 sells S1000-0 on the
        // first line and S1001-0 on the second. Each invoice needs a serial of its own, as each
        // number exists once per item.
        if (serial > 0) l.SERIALNO = l.StockNo + "-" + std::to_string(serial - 1);
        // A Failure with a value is an error and an empty one is success, so this leaves at the
        // first line that cannot be stored.
        if (auto f = store_line(l, false)) return f;
        retail += l.AMOUNT;
    }
    InvoiceRecord d{};
    d.InvoiceNo = no;
    d.CustomerNo = customer;
    d.LName = "Customer";
    d.SalesmanNo = "bench";
    d.Date = rt::TODAY();
    d.Month = rt::MONTH(d.Date);
    d.Year = rt::YEAR(d.Date);
    // The document must agree with its lines. For 100 lines of 10 that is a retail of 1,000, tax
    // of 50, cost of 400 and 1,050 due; for the stations' three lines it is 30, 1.5, 12 and 31.5.
    d.RETAIL = d.TOTALDISCOUNT = retail;
    d.TAX = retail * 0.05;
    d.COST = lines * 4.0;
    d.TOTALDUE = retail + d.TAX;
    d.AmountOwed = d.TOTALDUE;
    d.DISPLAYREBILLCYCLE = "None";
    if (auto f = save_document(d).failure) return f;
    // Without one_transaction there is nothing to commit here: the number, the lines and the
    // document have been written one by one.
    if (tx && !tx->commit()) return abc::failure_of(ACCESS_INVOICE);
    // Set on success alone; after a failure the caller's variable keeps its old value.
    if (number) *number = no;
    return std::nullopt;
}

// ---- save ----
// The save against a bare SQLite commit of the same rows over the same files. Three copies of
// one folder: in C a process of its own saves the invoices once with every write statement of
// their transactions recorded (with its values); then, pair by pair, the save runs in A
// through the storage engine, and in B a plain sqlite3 connection over the same files,
// attached the same way, commits that save's recorded statements, prepared before it is timed:
// the same rows, indexes and commit, without the save's reads and the engine. The syncs of each
// side are counted (bench/sales/syncs.cpp).

struct Recorded {
    // Kept in the order of the connection, "main" first. BareCommit opens the first and attaches
    // the rest under the same schema names, so a statement that names a schema reaches the
    // matching file.
    std::vector<std::pair<std::string, std::string>> files;  // schema name, file
    std::vector<std::string> statements;                      // with their values
};

// Null means that nothing is recorded, although the trace stays in place on the connections. While
// it is set, the list must hold at least one entry, since trace_write adds to the last.
std::vector<Recorded>* g_recording = nullptr;

// SQLite calls this as a statement starts to run, with the statement in p and its text in x. At
// that moment BEGIN has not yet left autocommit mode, so the autocommit test drops it along with
// anything run outside a transaction.
int trace_write(unsigned, void*, void* p, void* x) {
    if (!g_recording) return 0;
    auto* st = static_cast<sqlite3_stmt*>(p);
    sqlite3* db = sqlite3_db_handle(st);
    const char* sql = static_cast<const char*>(x);
    // Reads, transaction control, settings and a trigger's own steps are not the rows written.
    if (sqlite3_stmt_readonly(st) || sqlite3_get_autocommit(db) || !sql || !std::strncmp(sql, "--", 2) ||
        !std::strncmp(sql, "PRAGMA", 6))
        return 0;
    Recorded& r = g_recording->back();
    // The files are listed once per save, at its first write, when the connection has them
    // attached. Names without a database give null and those without a file give an empty string;
    // both are passed over.
    if (r.files.empty()) {
        for (int i = 0; i <= 10; ++i) {
            const std::string name = i ? "rt" + std::to_string(i) : "main";
            if (const char* f = sqlite3_db_filename(db, name.c_str()); f && *f) r.files.emplace_back(name, f);
        }
    }
    // The text with the bound values filled in, so that it can be run again with no bindings.
    // SQLite allocates it, so it goes back through sqlite3_free, which accepts null as well.
    char* expanded = sqlite3_expanded_sql(st);
    if (expanded) r.statements.emplace_back(expanded);
    sqlite3_free(expanded);
    return 0;
}

// Has the signature of an SQLite extension's entry point, because bench_save registers it as an
// automatic extension: SQLite then calls it for each connection as it is opened, and the trace is
// on before the first statement.
int trace_connection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace_write, nullptr);
    return SQLITE_OK;
}

// Each string goes out as an 8-byte length and its bytes, counts included: the count "3" takes 9
// bytes. Lengths are used instead of separators because a statement may hold line breaks or
// quotes. The order of fields must match read_recorded.
bool write_recorded(const std::vector<Recorded>& saves, const std::filesystem::path& to) {
    std::FILE* f = std::fopen(to.c_str(), "wb");
    if (!f) return false;
    auto put = [&](const std::string& t) {
        const uint64_t n = t.size();
        std::fwrite(&n, sizeof n, 1, f);
        std::fwrite(t.data(), 1, t.size(), f);
    };
    for (const Recorded& r : saves) {
        put(std::to_string(r.files.size()));
        for (auto& [name, file] : r.files) put(name), put(file);
        put(std::to_string(r.statements.size()));
        for (auto& t : r.statements) put(t);
    }
    // Text still buffered is written by fclose, so a full disk may show up just here.
    return std::fclose(f) == 0;
}

// Reads back what write_recorded wrote. A file that cannot be opened gives an empty list, which
// bench_save reports as a failed recording.
std::vector<Recorded> read_recorded(const std::filesystem::path& from) {
    std::vector<Recorded> saves;
    std::FILE* f = std::fopen(from.c_str(), "rb");
    if (!f) return saves;
    auto get = [&](std::string& t) {
        uint64_t n = 0;
        if (std::fread(&n, sizeof n, 1, f) != 1) return false;
        t.resize(n);
        return std::fread(t.data(), 1, n, f) == n;
    };
    std::string t;
    // The end of the file is where no further length can be read, so a failing get is the normal
    // way out of this loop. Otherwise t now holds the count of files.
    while (get(t)) {
        Recorded r;
        const int files = std::atoi(t.c_str());
        for (int i = 0; i < files; ++i) {
            std::string name, file;
            get(name), get(file);
            r.files.emplace_back(name, file);
        }
        get(t);
        const int n = std::atoi(t.c_str());
        for (int i = 0; i < n && get(t); ++i) r.statements.push_back(t);
        saves.push_back(std::move(r));
    }
    std::fclose(f);
    return saves;
}

// Runs `work` in a process of its own (the engine's folder, stations and threads are its own).
template <class F>
bool in_child(F&& work) {
    // Text still in the buffer at the fork would be copied into the child and could be printed
    // twice.
    std::fflush(stdout);
    std::string why;
    const pid_t pid = fresh_process::fork_alone(why);
    if (pid < 0) std::fprintf(stderr, "%s\n", why.c_str());
    // The child ends here without the exit handlers and destructors it inherited from the parent.
    // Whatever `work` changes in memory is lost with it: results come back through the exit status
    // or a file, which is why the recorded saves go through recorded.bin.
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    // True just for a child that ended by itself with status 0; one killed by a signal, or a fork
    // that failed, counts as a failure.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The data files of one folder copied to another (the station entries and journals stay).
bool copy_data(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::create_directories(to / "data", ec);
    for (auto& e : std::filesystem::directory_iterator(from / "data", ec)) {
        const std::string name = e.path().filename().string();
        // SQLite names a rollback journal with "-journal" and the journal that ties a commit over
        // several files together with "-mj". They belong to the databases of their own folder and
        // would be wrong beside a copy.
        if (!e.is_regular_file() || name.find("-journal") != std::string::npos || name.find("-mj") != std::string::npos) continue;
        std::filesystem::copy_file(e.path(), to / "data" / name, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return true;
}

// A plain sqlite3 connection over the recorded files, found in another folder.
class BareCommit {
public:
    // Each recorded path is made relative to the recording's folder and looked up under `here`:
    // record/data/x becomes bare/data/x. Callers pass canonical folders, since the recorded names
    // are full paths and a symbolic link in one of them would spoil the relative path. On any
    // failure ok_ stays false and commit refuses to run.
    BareCommit(const Recorded& first, const std::filesystem::path& recorded_in, const std::filesystem::path& here) {
        for (auto& [name, file] : first.files) {
            const std::string rel = std::filesystem::path(file).lexically_relative(recorded_in).string();
            const std::string path = (here / rel).string();
            if (!db_) {
                // Opened without the create flag, so a missing file is an error and not a new,
                // empty database. A failed open can still leave a handle, from which error() reads
                // the reason.
                if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
                continue;
            }
            char* sql = sqlite3_mprintf("ATTACH %Q AS %w", path.c_str(), name.c_str());
            const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
            sqlite3_free(sql);
            if (rc != SQLITE_OK) return;
        }
        ok_ = db_ != nullptr;
    }
    const char* error() const { return db_ ? sqlite3_errmsg(db_) : "not opened"; }
    ~BareCommit() { sqlite3_close_v2(db_); }
    BareCommit(const BareCommit&) = delete;
    BareCommit& operator=(const BareCommit&) = delete;

    // The save's statements committed at once: the time from BEGIN to the end of COMMIT (-1
    // when a statement fails or changes nothing: then the copy is not the save's).
    double commit(const Recorded& r) {
        if (!ok_) return -1;
        // An empty save costs nothing, which lets bench_save call commit({}) to find out whether
        // the files could be opened.
        if (r.statements.empty()) return 0;
        std::vector<sqlite3_stmt*> prepared;
        bool ok = true;
        // Parsing and planning stay outside the clock. A statement that cannot be prepared leaves
        // a null in the list and clears ok, so nothing is begun; sqlite3_finalize accepts the
        // null.
        for (auto& t : r.statements) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, t.c_str(), int(t.size()), &st, nullptr) != SQLITE_OK) ok = false;
            prepared.push_back(st);
        }
        const auto begun = Clock::now();
        // Takes the write lock at the start. From here each step runs only if the ones before it
        // succeeded, and COMMIT is reached when every statement has changed something.
        ok = ok && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (sqlite3_stmt* st : prepared) {
            if (!ok) break;
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db_) > 0;
        }
        ok = ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        const double took = ms(Clock::now() - begun);
        if (!ok) {
            std::fprintf(stderr, "bare commit: %s\n", sqlite3_errmsg(db_));
            // Some errors make SQLite roll back by itself; autocommit is then on again and a
            // second ROLLBACK would fail.
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        for (sqlite3_stmt* st : prepared) sqlite3_finalize(st);
        return ok ? took : -1;
    }
    // Rows in each of the files' tables, to compare with the engine's folder.
    std::string counts() {
        std::string out;
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(db_, "SELECT schema, name FROM pragma_table_list WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY 1, 2",
                           -1, &list, nullptr);
        while (list && sqlite3_step(list) == SQLITE_ROW) {
            const std::string schema = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
            const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
            if (schema == "temp") continue;
            char* sql = sqlite3_mprintf("SELECT count(*) FROM \"%w\".\"%w\"", schema.c_str(), table.c_str());
            sqlite3_stmt* n = nullptr;
            sqlite3_prepare_v2(db_, sql, -1, &n, nullptr);
            sqlite3_free(sql);
            if (n && sqlite3_step(n) == SQLITE_ROW) out += table + "=" + std::to_string(sqlite3_column_int64(n, 0)) + " ";
            sqlite3_finalize(n);
        }
        sqlite3_finalize(list);
        return out;
    }

private:
    // db_ is set by the first file opened, ok_ after the last is attached, so a connection with
    // some files missing is not used.
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

int bench_save(const std::filesystem::path& folder, int saves) {
    std::filesystem::remove_all(folder);
    // At least one save is made, also when the argument is 0 or no number.
    const int kRuns = std::max(1, saves);
    const auto seed = folder / "seed", engine = folder / "engine", bare = folder / "bare", record = folder / "record";
    const auto recorded_file = folder / "recorded.bin";
    // Made in a child that has ended before the copying starts, so nothing has the seed's files
    // open while they are copied, and the engine in this process opens no folder but `engine`.
    const bool seeded = in_child([&] {
        if (!start(seed, false)) return false;
        add_customers(1);
        // One serial number per item for each timed save and one more for the invoice saved here:
        // 41 with the usual 40 saves. The first invoice takes the last of them, leaving 1 to kRuns
        // for the runs.
        add_stock(100, 1000, kRuns + 1);
        // One invoice saved before: every file of the save exists (a firm's do), and each copy
        // starts where the others do.
        bool ok = false;
        // ok starts false and is set by the thread alone, so a save that does not finish within
        // the five minutes counts as a failure.
        rt::wait_thread(rt::START([&] { ok = !enter_invoice("C1000", 100, kRuns + 1, true, nullptr); }), std::chrono::minutes(5));
        return ok;
    });
    if (!seeded || !copy_data(seed, engine) || !copy_data(seed, bare) || !copy_data(seed, record)) {
        std::fprintf(stderr, "the folder could not be made\n");
        return 1;
    }
    const bool recorded = in_child([&] {
        if (!start(record, false)) return false;
        // SQLite applies this to connections opened from now on, so it has to come before the
        // thread that makes the saves.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection));
        std::vector<Recorded> saves;
        g_recording = &saves;
        bool ok = true;
        rt::wait_thread(rt::START([&] {
                            for (int run = 1; run <= kRuns && ok; ++run) {
                                // A new entry before each save: trace_write adds to the last one,
                                // so this is what keeps the saves apart.
                                saves.emplace_back();
                                ok = !enter_invoice("C1000", 100, run, true, nullptr);
                            }
                        }),
                        std::chrono::minutes(5));
        // Cleared before `saves` is written out and goes out of scope, as a later trace call must
        // not reach it.
        g_recording = nullptr;
        return ok && write_recorded(saves, recorded_file);
    });
    const std::vector<Recorded> copies = recorded ? read_recorded(recorded_file) : std::vector<Recorded>{};
    // One recording is needed per timed run, and the first must name its files, because both bare
    // connections are opened from that list.
    if (int(copies.size()) != kRuns || copies.front().files.empty()) {
        std::fprintf(stderr, "the saves could not be recorded\n");
        return 1;
    }
    if (!start(engine, false)) {
        std::fprintf(stderr, "the engine's folder could not be opened\n");
        return 1;
    }
    bench::Pairs pairs;  // the bare commit the base, the save the subject
    // These and `statements` are overwritten in each run, so the report shows the last save's
    // counts, not a sum or a median.
    int64_t save_syncs = -1, bare_syncs = -1;
    size_t statements = 0;
    int result = 0;
    rt::wait_thread(rt::START([&] {
                        BareCommit base(copies.front(), std::filesystem::weakly_canonical(record), std::filesystem::weakly_canonical(bare));
                        // Commits nothing; -1 here means that a file could not be opened or
                        // attached.
                        if (base.commit({}) < 0) {
                            std::fprintf(stderr, "the bare folder could not be opened: %s\n", base.error());
                            result = 1;
                        }
                        for (int run = 1; run <= kRuns && !result; ++run) {
                            // Run 1 replays the first recording, and so on. The copies start from
                            // one seed and use the same serial in the same run, so the recorded
                            // keys and numbers fit the rows that `bare` holds at that point.
                            // Skipping or reordering a run would break this.
                            const Recorded& copy = copies[size_t(run - 1)];
                            statements = copy.statements.size();
                            double save = 0, commit = 0;
                            auto time_save = [&] {
                                // The counter is read before the clock starts and again after it
                                // stops; the difference is this save's syncs.
                                const int64_t before = bench::syncs();
                                const auto t = Clock::now();
                                if (auto f = enter_invoice("C1000", 100, run, true, nullptr)) {
                                    std::fprintf(stderr, "save failed: %s\n", f->text.c_str());
                                    result = 1;
                                }
                                save = ms(Clock::now() - t);
                                save_syncs = bench::syncs() - before;
                            };
                            auto time_bare = [&] {
                                const int64_t before = bench::syncs();
                                commit = base.commit(copy);
                                // A failed replay ends the benchmark, as the bare folder would no
                                // longer match the engine's for the runs that follow.
                                if (commit < 0) result = 1;
                                bare_syncs = bench::syncs() - before;
                            };
                            // The first of the two alternates: a burst of load falls on both alike.
                            if (run % 2) time_save(), time_bare();
                            else time_bare(), time_save();
                            // The bare commit goes first, as the base, and the save second;
                            // swapped, the ratio would be turned upside down.
                            pairs.add(commit, save);
                        }
                        if (result) return;
                        // Both folders hold the same rows: the engine's tables counted through the same connection kind.
                        BareCommit mine(copies.front(), std::filesystem::weakly_canonical(record), std::filesystem::weakly_canonical(engine));
                        const std::string a = mine.counts(), b = base.counts();
                        // Two connections that both list no tables would compare equal, so an
                        // empty result is refused as well.
                        if (a != b || a.empty()) {
                            std::fprintf(stderr, "the folders differ: engine %s; bare %s\n", a.c_str(), b.c_str());
                            result = 1;
                        }
                    }),
                    std::chrono::minutes(10));
    if (result) return result;
    // A save of 12 ms against a bare commit of 10 ms is just within the target.
    const bool met = pairs.ratio() <= 1.2;
    std::printf("invoice of 100 lines (stock, serial numbers, ledger, balance, totals): %s\n", pairs.subject().summary().c_str());
    std::printf("bare sqlite3 commit of its %zu write statements over the same %zu files: %s\n", statements,
                copies.front().files.size(), pairs.base().summary().c_str());
    std::printf("save against bare commit: %s; syncs (fsync + fdatasync) %lld a save, %lld a bare commit   %s\n",
                pairs.summary().c_str(), static_cast<long long>(save_syncs), static_cast<long long>(bare_syncs),
                met ? "target met (within 1.2x)" : "TARGET MISSED (within 1.2x)");
    // From 20 saves up, a save that syncs more or less often than the bare commit counts as a
    // wrong result, not as a missed target. With fewer runs neither the syncs nor the ratio
    // decides the exit.
    return bench::verdict(save_syncs == bare_syncs || kRuns < 20, kRuns >= 20, met);
}

// ---- browse ----

void ensure_invoices(long n) {
    // The number of records alone decides whether the folder can be used again; asking for another
    // size writes the whole file anew.
    fs::OPEN(INVOICE);
    bool have = fs::RECORDS(INVOICE) == n;
    fs::CLOSE(INVOICE);
    if (have) return;
    std::printf("Writing %ld invoices (once)...\n", n);
    std::fflush(stdout);
    fs::OPEN(INVOICE);
    fs::EMPTY(INVOICE);
    fs::STREAM(INVOICE);
    // A fixed seed gives the same customers and amounts each time the file is written, so runs can
    // be compared; just the dates move with today. The multiplication wraps at 32 bits, which is
    // well defined for unsigned numbers.
    uint32_t seed = 815;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    static const char* last[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Frank", "Green", "Hill",
                                 "Irwin", "Jones", "King", "Lewis", "Moore", "Nash", "Owen", "Price"};
    const int32_t today = rt::TODAY();
    for (long i = 0; i < n; ++i) {
        INV = {};
        INV.RECORDNO = int32_t(i + 1);
        INV.InvoiceNo = int32_t(i + 1);
        // The low bits of such a generator repeat after short periods, so they are shifted away.
        // The names follow from c, so a customer has the same ones on each invoice: c = 17 gives
        // C10017, Baker, F17 and Company 17.
        const uint32_t c = (next() >> 8) % 20000;
        INV.CustomerNo = "C" + std::to_string(10000 + c);
        INV.LName = last[c % 16];
        INV.FName = "F" + std::to_string(c % 97);
        if (c % 2) INV.Company = "Company " + std::to_string(c % 3000);
        // About 300 invoices a day, in the order of their numbers: of 1,000,000 the first is dated
        // 3,333 days back and the last ones today.
        INV.Date = today - int32_t((n - i) / 300);
        INV.Month = rt::MONTH(INV.Date);
        INV.Year = rt::YEAR(INV.Date);
        INV.Quotes = i % 20 == 7;
        if (i % 3) INV.POnumber = "PO" + std::to_string(next() % 1000000);
        if (i % 50 == 3) {
            INV.REBILL = 1;
            INV.DISPLAYREBILLCYCLE = "Monthly";
        } else {
            INV.DISPLAYREBILLCYCLE = "None";
        }
        // One invoice in ten has no salesman, as one in three has no PO number and customers with
        // an even c have no company, so the browse meets blank values too.
        if (i % 10) {
            INV.SalesmanNo = "R" + std::to_string(c % 40);
            INV.Salesman = "Rep " + std::to_string(c % 40);
        }
        INV.RETAIL = INV.TOTALDISCOUNT = double(next() % 100000) / 100;
        INV.TAX = INV.RETAIL * 0.05;
        INV.TOTALDUE = INV.RETAIL + INV.TAX;
        // Three invoices in four are paid in full and every fourth is owed in full.
        INV.AmountPaid = i % 4 ? INV.TOTALDUE : 0;
        INV.AmountOwed = INV.TOTALDUE - INV.AmountPaid;
        INV.PRINTED = "P";
        fs::ADD(INVOICE);
        // Checked after each record: going on would leave a file of the wrong size after a long
        // wait.
        if (rt::ERRORCODE()) {
            std::fprintf(stderr, "cannot write the invoices: %s\n", rt::ERROR().c_str());
            std::exit(1);
        }
        // Writes out a batch of 50,000 and starts the next, with a line of progress.
        if (i % 50000 == 49999) {
            fs::FLUSH(INVOICE);
            fs::STREAM(INVOICE);
            std::printf("  %ld\n", i + 1);
            std::fflush(stdout);
        }
    }
    fs::FLUSH(INVOICE);
    fs::CLOSE(INVOICE);
}

// Unlike the other modes this one keeps its folder, since writing a million invoices takes far
// longer than measuring them. For each tab it takes 5 openings and 200 page moves.
int bench_browse(long n, const std::filesystem::path& folder) {
    if (!start(folder)) return 1;
    ensure_invoices(n);
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(60);
    const int kRounds = 5, kPages = 40, kTabs = 16;
    bool ok = true;
    for (int tab = 1; tab <= kTabs; ++tab) {
        bench::Runs opens, moves;
        for (int round = 0; round < kRounds; ++round) {
            // The browse is sent to its tab through the saved setting, before it starts, so the
            // time covers opening straight on that tab. The check of ?CURRENTTAB below shows that
            // the choice was followed.
            settings().Update(tables::kSettingsSection, "InvoiceTabChoice", double(tab));
            auto begun = Clock::now();
            rt::START(BRW_INVOICE);
            auto w = ui->wait_window("Invoices...");
            // The clock runs until the list has rows, not just until the window is there.
            if (!w || !ui->wait_for([&] { return !w.rows("?LIST").empty(); })) {
                std::fprintf(stderr, "the browse did not open on tab %d\n", tab);
                return 1;
            }
            opens.add(ms(Clock::now() - begun));
            if (w.selected("?CURRENTTAB") != tab) {
                std::fprintf(stderr, "tab %d was not chosen\n", tab);
                return 1;
            }
            for (int p = 0; p < kPages; ++p) {
                auto t = Clock::now();
                // Twenty pages down and then twenty up, so both directions count alike and the
                // list ends near where it began.
                w.scroll("?LIST", p < kPages / 2 ? rt::Event::PageDown : rt::Event::PageUp);
                moves.add(ms(Clock::now() - t));
            }
            w.close();
            // The browse's thread must have ended before the next round, or its closing work would
            // overlap the next opening and be timed with it.
            ui->wait_closed(w);
            rt::wait_all_threads(std::chrono::seconds(10));
        }
        const bool met = opens.median() < 50 && moves.median() < 10;  // medians: one loaded run does not decide
        ok = ok && met;
        std::printf("tab %2d: first page %s; page move median %5.2f ms, 90%% %5.2f ms   %s\n", tab, opens.summary().c_str(),
                    moves.median(), moves.at(0.9), met ? "" : "MISSED");
        std::fflush(stdout);
    }
    rt::ui::set_presenter(nullptr);
    std::printf("%s\n", ok ? "targets met (first page under 50 ms, page move under 10 ms)" : "TARGET MISSED");
    // The result is passed as right because a browse that fails to open, or opens on the wrong
    // tab, has already returned 1.
    return bench::verdict(true, n >= 1000000, ok);
}

// ---- recurring ----

int bench_recurring(long n, const std::filesystem::path& folder) {
    // Begun from an empty folder, as the runs add invoices and lines.
    std::filesystem::remove_all(folder);
    if (!start(folder)) return 1;
    add_customers(1);
    add_stock(2, 1e9, 0);
    // n invoices; one in 500 recurs monthly and is due (dated the first of last month: a monthly
    // invoice renews in the month after its own), with two lines.
    const int32_t today = rt::TODAY(), old = rt::DATE(rt::MONTH(today) - 1, 1, rt::YEAR(today));
    // Counted by write_invoices and compared with the result after each run. With 100,000
    // invoices, i = 1, 501, 1001 and so on make 200 due.
    long due = 0;
    // Written again before each run: a run hands the recurrence of each invoice it renews on.
    auto write_invoices = [&] {
        // Set back because the function runs three times; otherwise the second round would expect
        // twice as many new invoices.
        due = 0;
        fs::OPEN(INVOICE);
        fs::OPEN(DESCRIPTION);
        fs::EMPTY(INVOICE);
        fs::EMPTY(DESCRIPTION);
        fs::STREAM(INVOICE);
        fs::STREAM(DESCRIPTION);
        int32_t line_no = 0;
        for (long i = 0; i < n; ++i) {
            INV = {};
            INV.RECORDNO = INV.InvoiceNo = int32_t(i + 1);
            INV.CustomerNo = "C1000";
            INV.LName = "Customer0";
            // The others are dated yesterday and have no cycle, so they are there to be passed
            // over: they measure what finding the due ones costs.
            INV.Date = i % 500 == 1 ? old : today - 1;
            INV.RETAIL = INV.TOTALDISCOUNT = 20;
            INV.TOTALDUE = INV.AmountOwed = 20;
            if (i % 500 == 1) {
                ++due;
                INV.REBILL = 1;
                INV.DISPLAYREBILLCYCLE = "Monthly";
                // Two lines of 10 make up the 20 that the document shows as its total.
                for (int k = 0; k < 2; ++k) {
                    DEC = {};
                    DEC.RECORDNO = ++line_no;
                    DEC.InvoiceNo = INV.InvoiceNo;
                    DEC.ItemNo = k + 1;
                    DEC.CustomerNo = "C1000";
                    DEC.StockNo = "S" + std::to_string(1000 + k);
                    DEC.QUANTITY = 1;
                    DEC.PRICE = DEC.AMOUNT = 10;
                    DEC.Date = INV.Date;
                    fs::ADD(DESCRIPTION);
                }
            } else {
                INV.DISPLAYREBILLCYCLE = "None";
            }
            fs::ADD(INVOICE);
        }
        fs::FLUSH(DESCRIPTION);
        fs::FLUSH(INVOICE);
        fs::CLOSE(DESCRIPTION);
        fs::CLOSE(INVOICE);
    };
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(120);
    bench::Runs runs;
    for (int round = 0; round < 3; ++round) {
        write_invoices();
        // The invoices fell due on a day before today: the run says how many it billed late.
        ui->expect_message("Recurring Invoices", rt::Button::Ok);
        auto t = Clock::now();
        rt::START(WIN_RECURRINGINVOICE);
        // The time ends when the run's thread has, with the answer to its message included.
        if (!rt::wait_all_threads(std::chrono::minutes(5))) return 1;
        runs.add(ms(Clock::now() - t));
        fs::OPEN(INVOICE);
        const long after = long(fs::RECORDS(INVOICE));
        fs::CLOSE(INVOICE);
        // Each due invoice must give exactly one new one: 100,000 with 200 due must end as
        // 100,200. This is read after the clock has stopped.
        if (after != n + due) {
            std::fprintf(stderr, "expected %ld new invoices, found %ld\n", due, after - n);
            return 1;
        }
    }
    rt::ui::set_presenter(nullptr);
    const bool met = runs.median() < 5000;
    std::printf("recurring run over %ld invoices, %ld due and renewed: %s   %s\n", n, due, runs.summary().c_str(),
                met ? "target met (under 5 s)" : "TARGET MISSED");
    return bench::verdict(true, n >= 100000, met);
}

// ---- two stations ----

// One station: enters invoices of three lines for `seconds`, as the form stores them (number,
// lines, document, each written on its own); a write refused while the other station writes is
// tried again. Prints how many it entered.
int station(const std::filesystem::path& folder, int seconds, int which) {
    // Needs no login, as it calls the posting code directly and opens no window.
    if (!start(folder, false)) return 1;
    int entered = 0, retried = 0;
    int result = 0;
    rt::wait_thread(rt::START([&] {
                        const auto until = Clock::now() + std::chrono::seconds(seconds);
                        int k = 0;
                        while (Clock::now() < until) {
                            // Station 1 begins at C1001 and station 2 at C1002, and both go round
                            // the same five customers. They keep meeting on the same balances,
                            // which is what the test is for.
                            const std::string customer = "C" + std::to_string(1000 + (k++ + which) % 5);
                            int32_t no = 0;
                            // A refused invoice is given up, and the next pass starts a new one
                            // with a new number for the next customer. What had been written by
                            // then stays in the files, and the checks in bench_stations allow for
                            // it.
                            if (auto f = enter_invoice(customer, 3, 0, false, &no)) {
                                ++retried;
                                continue;
                            }
                            // Counted once the document is stored, so abandoned invoices are not
                            // in this figure.
                            ++entered;
                        }
                    }),
                    std::chrono::seconds(seconds + 120));
    std::printf("station %d: %d invoices entered, %d writes tried again\n", which, entered, retried);
    return result;
}

int bench_stations(int seconds, const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    {
        std::string why;
        pid_t pid = fresh_process::fork_alone(why);  // the folder is prepared by a process of its own
        if (pid < 0) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        if (pid == 0) {
            if (!start(folder, false)) _exit(1);
            add_customers(5);
            add_stock(3, 1000000, 0);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // The stations are not started unless the customers and the stock were written.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    std::vector<pid_t> pids;
    // Both are started before either is waited for, so that they write at the same time.
    for (int which = 1; which <= 2; ++which) {
        // The arguments are in the order in which main reads them for "station": seconds, folder,
        // number. The folder is a full path, so it does not depend on where the child starts.
        const pid_t pid =
            fresh_process::start_self({"station", std::to_string(seconds), folder.string(), std::to_string(which)}, {});
        if (pid < 0) return 1;
        pids.push_back(pid);
    }
    for (pid_t p : pids) {
        int status = 0;
        waitpid(p, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    // This process opens the folder only now that both stations have ended, so the counts below
    // are of files at rest.
    if (!start(folder, false)) return 1;

    // The files against the documents.
    std::set<int32_t> numbers;
    long documents = 0;
    double total = 0;
    std::map<std::string, double> balance;
    fs::OPEN(INVOICE);
    fs::SET(INVOICE);
    for (fs::NEXT(INVOICE); !rt::ERRORCODE(); fs::NEXT(INVOICE)) {
        // Counted before the date test, so reserved numbers take part in the check for repeats:
        // numbers 1, 2 and 2 give three documents but a set of two.
        ++documents;
        numbers.insert(INV.InvoiceNo);
        if (INV.Date == 0) continue;  // a number reserved by a station that stopped
        total += INV.TOTALDUE;
        // Both uses of this map trim the customer number, so the same customer gives the same key
        // from either file.
        balance[rt::CLIP(INV.CustomerNo)] += INV.TOTALDUE;
    }
    fs::CLOSE(INVOICE);
    // Lines of invoices that were given up are summed too: stock and lines have to agree for
    // whatever was stored, finished or not.
    double sold = 0;
    fs::OPEN(DESCRIPTION);
    fs::SET(DESCRIPTION);
    for (fs::NEXT(DESCRIPTION); !rt::ERRORCODE(); fs::NEXT(DESCRIPTION)) sold += DEC.QUANTITY;
    fs::CLOSE(DESCRIPTION);
    double on_hand = 0;
    fs::OPEN(STOCK);
    fs::SET(STOCK);
    for (fs::NEXT(STOCK); !rt::ERRORCODE(); fs::NEXT(STOCK)) on_hand += STO.AmountInStock;
    fs::CLOSE(STOCK);
    // No payments are entered in this test, so the amounts due in the ledger must add up to the
    // totals of the finished documents.
    double ledger = 0;
    fs::OPEN(FINANCE);
    fs::SET(FINANCE);
    for (fs::NEXT(FINANCE); !rt::ERRORCODE(); fs::NEXT(FINANCE)) ledger += FIN.AmountDue;
    fs::CLOSE(FINANCE);
    fs::OPEN(TOTALINV);
    // The record stays in TOT after the file is closed and is compared further down, so nothing in
    // between may read TOTALINV again.
    TOT = {};
    TOT.RECORDNO = totals::Invoices;
    fs::GET(TOTALINV, TOT_RecordNo_Key);
    fs::CLOSE(TOTALINV);
    bool balances_ok = true;
    fs::OPEN(CUSTOMER);
    fs::SET(CUSTOMER);
    // A customer with no invoices gets 0 from the map, so that customer's balance must be 0 as
    // well.
    for (fs::NEXT(CUSTOMER); !rt::ERRORCODE(); fs::NEXT(CUSTOMER))
        if (std::fabs(CUS.Balance - balance[rt::CLIP(CUS.CustomerNo)]) > 1e-6) balances_ok = false;
    fs::CLOSE(CUSTOMER);

    const bool unique = long(numbers.size()) == documents;
    // The sums are of floating-point numbers added in different orders, so they are compared
    // within a small tolerance and not for equality.
    const bool totals_ok = std::fabs(TOT.TOTALDUE - total) < 1e-6 && std::fabs(ledger - total) < 1e-6;
    // The 3 and the 1,000,000 repeat the add_stock call above and must change with it. After 400
    // invoices of three lines, 1,200 pieces are sold and 2,998,800 must be left.
    const bool stock_ok = std::fabs(on_hand - (3 * 1000000.0 - sold)) < 1e-6;
    std::printf("two stations, %d s: %ld invoices; numbers %s; running total %.2f, ledger %.2f, documents %.2f: %s; "
                "balances %s; stock %s\n",
                seconds, documents, unique ? "all distinct" : "REPEATED", TOT.TOTALDUE, ledger, total,
                totals_ok ? "equal" : "DIFFER", balances_ok ? "equal" : "DIFFER", stock_ok ? "equal" : "DIFFERS");
    // Any disagreement gives 2, whatever the length of the run, and so does a run that entered
    // nothing, which would otherwise pass with sums of zero.
    return unique && totals_ok && balances_ok && stock_ok && documents > 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::string mode = argc > 1 ? argv[1] : "";
    auto arg = [&](int i, const char* d) { return std::string(argc > i ? argv[i] : d); };
    // Taken before start changes the working folder, so the folders stay full paths throughout. An
    // absolute folder argument replaces `here` when the two are joined.
    const auto here = std::filesystem::current_path();
    // This mode takes the folder first and then the count; the ones below take the number first.
    if (mode == "save") return bench_save(here / arg(2, "bench_sales_save"), std::atoi(arg(3, "40").c_str()));
    if (mode == "browse") return bench_browse(std::atol(arg(2, "1000000").c_str()), here / arg(3, "bench_sales_browse"));
    if (mode == "recurring")
        return bench_recurring(std::atol(arg(2, "100000").c_str()), here / arg(3, "bench_sales_recurring"));
    if (mode == "stations") return bench_stations(std::atoi(arg(2, "60").c_str()), here / arg(3, "bench_sales_stations"));
    // Started by bench_stations for its two processes, and for that reason not named in the usage
    // line.
    if (mode == "station") return station(arg(3, "."), std::atoi(arg(2, "60").c_str()), std::atoi(arg(4, "1").c_str()));
    std::fprintf(stderr, "usage: sales_bench save|browse|recurring|stations ...\n");
    return 1;
}

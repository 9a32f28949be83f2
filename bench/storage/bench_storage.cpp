// The storage engine against plain SQLite doing the same work with hand-written SQL, in one run.
// Usage: bench_storage [records] [folder]   (defaults: 1000000, ./bench_storage_data)
// Each operation in interleaved pairs (3 for the inserts, 7 for the rest), decided by the median
// of the pairs' ratios, with the load average. Exits with 2 when a goal is missed at a million
// records, with 1 when an operation fails.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/stats.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/memory.h"

using namespace rt::file;
using bench::Clock;

#define BENCH_FIELDS(F) \
    F(RecordNo, Long, 0)   \
    F(Code, String, 10)    \
    F(Name, String, 30)    \
    F(City, String, 20)    \
    F(Amount, Real, 0)     \
    F(Date, Long, 0)
RT_RECORD(BenchRecord, BENCH_FIELDS)

namespace {

KeyDecl key(std::string label, std::vector<KeyComponent> comps, bool dup) {
    KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(comps);
    k.dup = dup;
    return k;
}

FileDecl bench_decl(const std::string& path) {
    FileDecl d;
    d.label = "BENCH";
    d.path = path;
    d.version = 1;
    bind_record<BenchRecord>(d);
    d.keys = {key("BEN:RecordNo_Key", {{"RecordNo"}}, false), key("BEN:Code_Key", {{"Code"}}, false),
              key("BEN:Name_Key", {{"Name"}, {"City"}}, true), key("BEN:Date_Key", {{"Date", true}, {"RecordNo"}}, true)};
    return d;
}

const char* kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "we", "zu", "bar", "den", "fil", "gor"};
const char* kCities[] = {"Springfield", "Riverton", "Lakeside", "Hillview", "Oakdale", "Fairmont", "Brookfield"};

BenchRecord make(int i, std::mt19937& rng) {
    BenchRecord r;
    r.RecordNo = i;
    char code[16];
    std::snprintf(code, sizeof code, "C%08d", i);
    r.Code = code;
    std::string name;
    for (int s = 0; s < 3; ++s) name += kSyllables[rng() % 14];
    name[0] = static_cast<char>(name[0] - 32);
    r.Name = name + " " + std::to_string(rng() % 1000);
    r.City = kCities[rng() % 7];
    r.Amount = (rng() % 1000000) / 100.0;
    r.Date = 70000 + static_cast<int>(rng() % 5000);
    return r;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s (%d %s %s)\n", what, rt::ERRORCODE(), rt::ERROR().c_str(), rt::FILEERROR().c_str());
    std::exit(1);
}

// ---- Plain SQLite, by hand ----
struct Plain {
    sqlite3* db = nullptr;
    explicit Plain(const std::string& path) {
        // The engine's connections take no mutex of their own (each is used by one thread).
        // SQLite's own file layer: the engine's default one looks for moved super-journals,
        // and what that costs is part of what is measured.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, "unix");
        exec("PRAGMA cache_size=-4096");  // the engine's own settings, for a fair comparison
        exec("CREATE TABLE t(id INTEGER PRIMARY KEY, RecordNo INTEGER NOT NULL DEFAULT 0, "
             "Code TEXT NOT NULL DEFAULT '' COLLATE NOCASE, Name TEXT NOT NULL DEFAULT '' COLLATE NOCASE, "
             "City TEXT NOT NULL DEFAULT '' COLLATE NOCASE, Amount REAL NOT NULL DEFAULT 0, Date INTEGER NOT NULL DEFAULT 0)");
        exec("CREATE UNIQUE INDEX k1 ON t(RecordNo)");
        exec("CREATE UNIQUE INDEX k2 ON t(Code)");
        exec("CREATE INDEX k3 ON t(Name, City)");
        exec("CREATE INDEX k4 ON t(Date DESC, RecordNo)");
    }
    ~Plain() { sqlite3_close(db); }
    void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db)); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
        return s;
    }
    static void read(sqlite3_stmt* s, BenchRecord& r) {
        r.RecordNo = sqlite3_column_int(s, 1);
        r.Code.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), static_cast<size_t>(sqlite3_column_bytes(s, 2)));
        r.Name.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)), static_cast<size_t>(sqlite3_column_bytes(s, 3)));
        r.City.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)), static_cast<size_t>(sqlite3_column_bytes(s, 4)));
        r.Amount = sqlite3_column_double(s, 5);
        r.Date = sqlite3_column_int(s, 6);
    }
};

struct Result {
    const char* what;
    bench::Pairs pairs;  // seconds: ours the base, plain SQLite the subject
    int count = 0;       // operations timed, for the time per operation
};

constexpr double kRatioGoal = 0.8;
// Interleaved pairs per operation: a million inserts take seconds a side, so fewer of those.
constexpr int kInsertPairs = 3, kPairs = 7;
constexpr double kPageGoalMs = 0.3;

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::string dir = argc > 2 ? argv[2] : "bench_storage_data";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::printf("storage benchmark: %d records, 4 keys, folder %s\n", n, dir.c_str());

    std::mt19937 rng(42);
    std::vector<BenchRecord> data;
    data.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) data.push_back(make(i, rng));

    FileDecl decl = bench_decl(dir + "/Bench.Tps");
    BenchRecord rec;
    File f(decl, &rec);
    Key code_key{&decl, 1}, name_key{&decl, 2};
    Plain plain(dir + "/plain.db");
    std::vector<Result> results;

    // Each operation runs on both sides in interleaved pairs, the first of the two alternating,
    // and is decided by the median of the pairs' ratios: a burst of load on one side of one pair
    // does not decide it.
    auto in_pairs = [](int pairs, auto ours, auto theirs) {
        bench::Pairs p;
        for (int i = 0; i < pairs; ++i) {
            double a, b;
            if (i % 2) {
                b = theirs();
                a = ours();
            } else {
                a = ours();
                b = theirs();
            }
            p.add(a, b);  // subject / base: plain's time over ours, our rate relative to plain's
        }
        return p;
    };

    // 1. Insert in batch mode, each time into an empty file.
    auto our_insert = [&] {
        EMPTY(f);
        check(!rt::ERRORCODE(), "empty");
        auto t = Clock::now();
        STREAM(f);
        for (const auto& r : data) {
            rec = r;
            ADD(f);
        }
        FLUSH(f);
        const double took = seconds_since(t);
        check(!rt::ERRORCODE() && RECORDS(f) == n, "insert");
        return took;
    };
    auto plain_insert = [&] {
        plain.exec("DELETE FROM t");
        auto t = Clock::now();
        plain.exec("PRAGMA cache_size=-65536");  // as the engine does in batch mode
        plain.exec("BEGIN");
        sqlite3_stmt* s = plain.prepare("INSERT INTO t(RecordNo,Code,Name,City,Amount,Date) VALUES(?,?,?,?,?,?)");
        for (const auto& r : data) {
            sqlite3_bind_int(s, 1, r.RecordNo);
            sqlite3_bind_text(s, 2, r.Code.data(), static_cast<int>(r.Code.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 3, r.Name.data(), static_cast<int>(r.Name.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 4, r.City.data(), static_cast<int>(r.City.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 5, r.Amount);
            sqlite3_bind_int(s, 6, r.Date);
            check(sqlite3_step(s) == SQLITE_DONE, "plain insert");
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        plain.exec("COMMIT");
        const double took = seconds_since(t);
        plain.exec("PRAGMA cache_size=-4096");
        return took;
    };
    OPEN(f);
    check(!rt::ERRORCODE(), "open");
    results.push_back({"insert (batch)", in_pairs(kInsertPairs, our_insert, plain_insert), n});

    // 2. GET by a unique key; 3. SET + NEXT over 100,000 records in key order. Each side runs
    // three times, taking turns, and keeps its median time, so neither gains from going second.
    const int lookups = 100000;
    std::vector<std::string> codes;
    for (int i = 0; i < lookups; ++i) codes.push_back(data[rng() % static_cast<unsigned>(n)].Code);
    auto our_get = [&] {
        auto t = Clock::now();
        for (const auto& c : codes) {
            rec.Code = c;
            GET(f, code_key);
        }
        check(!rt::ERRORCODE(), "get");
        return seconds_since(t);
    };
    // Autocommit, as every look-up of a multi-user engine is; in_one_read = true shows what a
    // single long read transaction would give, which no station sharing the files may hold.
    auto plain_get = [&](bool in_one_read = false) {
        BenchRecord r;
        auto t = Clock::now();
        if (in_one_read) plain.exec("BEGIN");
        sqlite3_stmt* s = plain.prepare("SELECT * FROM t WHERE Code=?");
        for (const auto& c : codes) {
            sqlite3_bind_text(s, 1, c.data(), static_cast<int>(c.size()), SQLITE_STATIC);
            check(sqlite3_step(s) == SQLITE_ROW, "plain get");
            Plain::read(s, r);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        if (in_one_read) plain.exec("COMMIT");
        return seconds_since(t);
    };
    const int walk = std::min(100000, n / 2);
    auto our_walk = [&] {
        rec = BenchRecord{};
        rec.Name = "L";
        auto t = Clock::now();
        SET(name_key, name_key);
        int got = 0;
        for (; got < walk; ++got) {
            NEXT(f);
            if (rt::ERRORCODE()) break;
        }
        check(got == walk, "walk");
        return seconds_since(t);
    };
    auto plain_walk = [&] {
        BenchRecord r;
        auto t = Clock::now();
        sqlite3_stmt* s = plain.prepare("SELECT * FROM t WHERE Name>=? ORDER BY Name, City, id LIMIT ?");
        sqlite3_bind_text(s, 1, "L", 1, SQLITE_STATIC);
        sqlite3_bind_int(s, 2, walk);
        int got = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            Plain::read(s, r);
            ++got;
        }
        sqlite3_finalize(s);
        check(got == walk, "plain walk");
        return seconds_since(t);
    };
    results.push_back({"GET by unique key", in_pairs(kPairs, our_get, [&] { return plain_get(); }), lookups});
    bench::Runs one_reads;
    for (int round = 0; round < 3; ++round) one_reads.add(plain_get(true));
    const double one_read = one_reads.median();
    results.push_back({"SET + NEXT 100,000 in key order", in_pairs(kPairs, our_walk, plain_walk), walk});

    // 4. Position by a partial key, then read a page of 30.
    const int pages = 2000;
    double page_ms = 0;
    {
        auto t = Clock::now();
        for (int i = 0; i < pages; ++i) {
            rec = BenchRecord{};
            rec.Name = std::string(1, static_cast<char>('A' + rng() % 26)) + kSyllables[rng() % 14];
            SET(name_key, name_key);
            for (int row = 0; row < 30; ++row) {
                NEXT(f);
                if (rt::ERRORCODE()) break;
            }
        }
        page_ms = seconds_since(t) * 1000.0 / pages;
    }
    CLOSE(f);

    std::printf("\n%-32s %10s %10s %9s %9s %7s %s\n", "operation", "ours (s)", "SQLite (s)", "ours (us)",
                "SQLite(us)", "ratio", "(>= 0.80 required; medians over interleaved pairs)");
    bool ok = true;
    for (const auto& r : results) {
        const double ours = r.pairs.base().median(), theirs = r.pairs.subject().median();
        const double ratio = r.pairs.ratio();  // our rate relative to plain SQLite's in autocommit
        ok = ok && ratio >= kRatioGoal;
        std::printf("%-32s %10.3f %10.3f %9.2f %9.2f %7.2f %s (%zu pairs, ratios %.2f - %.2f)\n", r.what, ours, theirs,
                    ours * 1e6 / r.count, theirs * 1e6 / r.count, ratio, ratio >= kRatioGoal ? "ok" : "TOO SLOW",
                    r.pairs.count(), r.pairs.ratios().fastest(), r.pairs.ratios().slowest());
    }
    std::printf("%-32s %10s %10.3f %9s %9.2f %7s (plain SQLite inside one read transaction, for reference)\n",
                "GET, one read transaction", "", one_read, "", one_read * 1e6 / lookups, "");
    std::printf("%-32s %10.3f ms per page (< %.1f ms required) %s\n", "partial key SET + page of 30", page_ms,
                kPageGoalMs, page_ms < kPageGoalMs ? "ok" : "TOO SLOW");
    ok = ok && page_ms < kPageGoalMs;
    std::printf("load average %.1f\n", bench::load_average());
    std::filesystem::remove_all(dir);
    return bench::verdict(true, n >= 1000000, ok);
}

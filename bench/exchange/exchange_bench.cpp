// Data exchange benchmarks: a comma file of customers imported beside the sqlite3 tool's own
// .import, a million invoice lines exported, and the data folder backed up beside `zip -5` and
// restored.
//
//   exchange_bench [import|export|backup|all] [folder [divisor]]   (default: all in ./bench_exchange)
// A divisor makes every size that many times smaller (the CTest run). Exits with 1 when an import,
// export or restore does not hold every row, and, without a divisor, with 2 when a goal is missed.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/strings.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"

namespace {

namespace stdfs = std::filesystem;
namespace fs = rt::file;
using Clock = std::chrono::steady_clock;

// The goals this run missed (each part adds its own): a run at full size exits 2 when any is.
std::vector<std::string> missed;

void goal(bool met, const std::string& what) {
    if (!met) missed.push_back(what);
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Processor seconds (user and system) of this process, or of its finished children.
double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a command through the shell (the benchmark's own fixed text) and the seconds it took.
double timed(const std::string& command) {
    const auto t = Clock::now();
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return seconds_since(t);
}

// ---- Import -----------------------------------------------------------------------------------

// 100,000 customers with every field the customer import offers, as a spreadsheet would write
// them (text quoted, numbers plain, a header line).
void write_customers(const std::string& file, int n) {
    const auto& m = exchange::member('C');
    const auto& fields = exchange::field_list(m);
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << '"' << fields[i].name << '"';
    out << "\r\n";
    for (int r = 1; r <= n; ++r) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out << ',';
            const fs::FieldDecl* f = exchange::record_field(data::file_decl(data::FileId::CUSTOMER), fields[i].name);
            const std::string& p = fields[i].picture;
            if (p[1] == 'd' || p[1] == 'D') {
                out << '"' << (1 + r % 12) << '/' << (1 + r % 28) << '/' << (1990 + r % 30) << '"';
            } else if (fields[i].name.find("CreditCard") != std::string::npos ||
                       fields[i].name.find("BankAccount") != std::string::npos ||
                       fields[i].name.find("VinNo") != std::string::npos) {
                out << (f->type == fs::FieldType::String ? "\"\"" : "0");  // card and bank details: not in a customer list
            } else if (f->type == fs::FieldType::String) {
                std::string v = fields[i].name == "CUS:CustomerNo" ? "C" + std::to_string(r)
                                : fields[i].name == "CUS:State"    ? "NY"
                                : fields[i].name.find("Comment") != std::string::npos
                                    ? "Note for customer " + std::to_string(r) + ", with a comma"
                                    : fields[i].name.substr(4) + " " + std::to_string(r % 9973);
                if (int(v.size()) > f->width) v.resize(size_t(f->width));
                out << '"' << v << '"';
            } else if (f->type == fs::FieldType::Byte) {
                out << (r % 2);
            } else if (f->type != fs::FieldType::Real) {
                out << (r % 1000);
            } else {
                out << (r % 1000) << '.' << (r % 100);
            }
        }
        out << "\r\n";
    }
}

// The sqlite3 tool's side: a table of the same columns with the customer file's indexes (those
// on the record number left out, as the comma file has none), filled by .import.
double sqlite_import(const std::string& csv, const std::string& folder, double* cpu_used) {
    const std::string db = folder + "/sqlite_customers.db";
    stdfs::remove(db);
    const auto& m = exchange::member('C');
    std::string sql = "CREATE TABLE CUSTOMER(";
    bool first = true;
    for (const auto& f : exchange::field_list(m)) {
        const fs::FieldDecl* d = exchange::record_field(data::file_decl(data::FileId::CUSTOMER), f.name);
        sql += std::string(first ? "" : ",") + "\"" + d->name + "\" " +
               (d->type == fs::FieldType::String ? "TEXT NOT NULL DEFAULT '' COLLATE NOCASE"
                : d->type == fs::FieldType::Real ? "REAL NOT NULL DEFAULT 0"
                                                 : "INTEGER NOT NULL DEFAULT 0");
        first = false;
    }
    sql += ");\n";
    // The indexes as the storage engine made them in our own file.
    const std::string ours = folder + "/import/data/Customer.Tps";
    const std::string idx_file = folder + "/indexes.sql";
    std::system(("sqlite3 " + ours + " \"SELECT sql || ';' FROM sqlite_master WHERE type='index' AND sql NOT LIKE " +
                 "'%RECORDNO%' AND sql NOT LIKE '%rt_id%'\" > " + idx_file)
                    .c_str());
    std::ifstream in(idx_file);
    for (std::string l; std::getline(in, l);) sql += l + "\n";
    std::ofstream(folder + "/schema.sql") << sql;
    std::system(("sqlite3 " + db + " < " + folder + "/schema.sql").c_str());
    const double cpu = cpu_seconds(RUSAGE_CHILDREN);
    const double wall = timed("sqlite3 " + db + " \".import --csv --skip 1 " + csv + " CUSTOMER\"");
    *cpu_used = cpu_seconds(RUSAGE_CHILDREN) - cpu;
    return wall;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Our import of the comma file into an empty data folder: wall and processor seconds.
std::pair<double, double> our_import(const std::string& folder, const std::string& csv, int64_t* stored, bool* complete) {
    const std::string home = stdfs::current_path().string();
    stdfs::remove_all(folder + "/import");
    stdfs::create_directories(folder + "/import/data");
    stdfs::current_path(folder + "/import");
    const auto& m = exchange::member('C');
    std::vector<exchange::Pairing> pairings;
    const auto& fields = exchange::field_list(m);
    for (size_t i = 0; i < fields.size(); ++i) pairings.push_back({fields[i].name, int(i + 1), fields[i].picture});
    ACCESS_CUSTOMER->Open();
    const double cpu = cpu_seconds(RUSAGE_SELF);
    const auto t = Clock::now();
    IMPORTBASIC_OPENFILE(csv);
    exchange::ImportRun run(m, pairings, {.strip_header = true});
    if (run.start())
        while (run.step(2000)) {
        }
    IMPORTBASIC_CLOSEFILE();
    const double wall = seconds_since(t);
    const double used = cpu_seconds(RUSAGE_SELF) - cpu;
    *stored = fs::RECORDS(CUSTOMER);
    ACCESS_CUSTOMER->Close();
    stdfs::current_path(home);
    *complete = run.result().complete();
    if (!*complete) std::fprintf(stderr, "%s\n", run.summary().c_str());
    return {wall, used};
}

// Both imports side by side, `rounds` times (IMPORT_ROUNDS), each in turn, the first of the two
// alternating; the medians, the ratio the median of the rounds' ratios. Whether every round
// stored every line.
bool bench_import(const std::string& folder, int n) {
    const std::string csv = stdfs::absolute(folder + "/customers.csv").string();
    if (!stdfs::exists(csv)) write_customers(csv, n);
    const int rounds = std::max(1, std::atoi(std::getenv("IMPORT_ROUNDS") ? std::getenv("IMPORT_ROUNDS") : "5"));
    std::vector<double> ours, ours_cpu, theirs, theirs_cpu, ratios;
    int64_t stored = 0;
    bool correct = true;
    const double load_before = bench::load_average();
    for (int r = 0; r < rounds; ++r) {
        // In interleaved pairs: the first of the two alternates from round to round.
        bool complete = false;
        double their_cpu = 0, their_wall = 0;
        if (r % 2) their_wall = sqlite_import(csv, stdfs::absolute(folder).string(), &their_cpu);
        const auto [wall, cpu] = our_import(folder, csv, &stored, &complete);
        correct = correct && complete && stored == n;
        if (r % 2 == 0) their_wall = sqlite_import(csv, stdfs::absolute(folder).string(), &their_cpu);
        ours.push_back(wall), ours_cpu.push_back(cpu), theirs.push_back(their_wall), theirs_cpu.push_back(their_cpu);
        ratios.push_back(wall / their_wall);
        std::printf("  round %d: ours %.2f s (%.2f s CPU), sqlite3 .import %.2f s (%.2f s CPU), ratio %.2f\n", r + 1, wall,
                    cpu, their_wall, their_cpu, wall / their_wall);
    }
    const double ratio = median(ratios);  // of the pairs: one loaded round does not decide it
    std::printf("import %d customers (%zu columns), medians of %d interleaved pairs, load average %.1f to %.1f: %.2f s, %.2f s "
                "CPU (%lld stored); sqlite3 .import: %.2f s, %.2f s CPU; ratio %.2f, CPU %.2f (goal: at most 1.2)\n",
                n, exchange::field_list(exchange::member('C')).size(), rounds, load_before, bench::load_average(), median(ours),
                median(ours_cpu), static_cast<long long>(stored), median(theirs), median(theirs_cpu), ratio,
                median(ours_cpu) / median(theirs_cpu));
    goal(ratio <= 1.2, "import: ratio at most 1.2");
    return correct;
}

// ---- Export -----------------------------------------------------------------------------------

// A data folder of `n` invoice lines, made once and kept.
void make_lines(const std::string& folder, int n) {
    const std::string home = stdfs::current_path().string();
    stdfs::create_directories(folder + "/data");
    stdfs::current_path(folder);
    fs::OPEN(DESCRIPTION);
    if (fs::RECORDS(DESCRIPTION) < n) {
        fs::STREAM(DESCRIPTION);
        for (int i = int(fs::RECORDS(DESCRIPTION)) + 1; i <= n; ++i) {
            DEC = {};
            DEC.RECORDNO = i;
            DEC.InvoiceNo = 1 + i / 10;
            DEC.ItemNo = 1 + i % 10;
            DEC.Date = rt::DATE(1 + i % 12, 1 + i % 28, 2003);
            DEC.CustomerNo = "C" + std::to_string(i % 50000);
            DEC.StockNo = "STK-" + std::to_string(i % 20000);
            DEC.DESCRIPTION = "Item " + std::to_string(i % 20000) + ", \"boxed\"";
            DEC.QUANTITY = 1 + i % 7;
            DEC.PRICE = 9.99 + i % 100;
            DEC.COST = 4.5 + i % 50;
            fs::ADD(DESCRIPTION);
            if (i % 50000 == 0) {
                fs::FLUSH(DESCRIPTION);
                fs::STREAM(DESCRIPTION);
            }
        }
        fs::FLUSH(DESCRIPTION);
    }
    fs::CLOSE(DESCRIPTION);
    stdfs::current_path(home);
}

// Our export of every invoice line, every field with a picture by its type, in the order of the
// record-number key: wall and processor seconds, the lines written.
std::pair<double, double> our_export(const std::string& out, int64_t* written) {
    fs::OPEN(DESCRIPTION, fs::mode::ReadOnly | fs::mode::DenyNone);
    const double cpu = cpu_seconds(RUSAGE_SELF);
    const auto t = Clock::now();
    EXPORTBASIC_OPENFILE(out);
    exchange::ExportRun run(DESCRIPTION, &DEC_RecordNo_Key, exchange::all_fields(DESCRIPTION_DECL), true);
    if (run.start())
        while (run.step(1000)) {
        }
    EXPORTBASIC_CLOSEFILE();
    const double wall = seconds_since(t);
    const double used = cpu_seconds(RUSAGE_SELF) - cpu;
    fs::CLOSE(DESCRIPTION);
    *written = run.written();
    return {wall, used};
}

// The sqlite3 tool's side: the same fields of the same file in the same order, `sqlite3 -csv`.
double sqlite_export(const std::string& out, double* cpu_used) {
    std::string columns;
    for (const auto& f : exchange::all_fields(DESCRIPTION_DECL)) {
        const fs::FieldDecl* d = exchange::record_field(DESCRIPTION_DECL, f.name);
        if (!d) continue;
        columns += std::string(columns.empty() ? "" : ",") + "\\\"" + d->name + "\\\"";
    }
    const double cpu = cpu_seconds(RUSAGE_CHILDREN);
    const double wall = timed("sqlite3 -csv data/Descript.Tps \"SELECT " + columns +
                              " FROM DESCRIPTION WHERE NOT (RECORDNO=0) ORDER BY RECORDNO\" > " + out);
    *cpu_used = cpu_seconds(RUSAGE_CHILDREN) - cpu;
    return wall;
}

// Both exports in interleaved pairs (EXPORT_ROUNDS, 3 by default; the first of the two
// alternating): the medians and the median of the pairs' ratios.
bool bench_export(const std::string& folder, int n) {
    make_lines(folder + "/lines", n);
    const std::string home = stdfs::current_path().string();
    stdfs::current_path(folder + "/lines");
    const int rounds = std::max(1, std::atoi(std::getenv("EXPORT_ROUNDS") ? std::getenv("EXPORT_ROUNDS") : "3"));
    const std::string ours_file = stdfs::absolute("../lines.csv").string(), theirs_file = stdfs::absolute("../lines_sqlite.csv").string();
    std::vector<double> ours, ours_cpu, theirs, theirs_cpu, ratios;
    int64_t written = 0;
    bool correct = true;
    const double load_before = bench::load_average();
    for (int r = 0; r < rounds; ++r) {
        double their_cpu = 0, their_wall = 0;
        if (r % 2) their_wall = sqlite_export(theirs_file, &their_cpu);
        const auto [wall, cpu] = our_export(ours_file, &written);
        correct = correct && written == n;
        if (r % 2 == 0) their_wall = sqlite_export(theirs_file, &their_cpu);
        ours.push_back(wall), ours_cpu.push_back(cpu), theirs.push_back(their_wall), theirs_cpu.push_back(their_cpu);
        ratios.push_back(wall / their_wall);
        std::printf("  round %d: ours %.2f s (%.2f s CPU), sqlite3 -csv %.2f s (%.2f s CPU), ratio %.3f\n", r + 1, wall, cpu,
                    their_wall, their_cpu, wall / their_wall);
    }
    stdfs::current_path(home);
    const double ratio = median(ratios);
    std::printf("export %lld invoice lines (%zu fields each), medians of %d interleaved pairs, load average %.1f to %.1f: "
                "%.2f s, %.2f s CPU, %.0f MB written; sqlite3 -csv: %.2f s, %.2f s CPU; ratio %.3f (goal: at most 0.5)\n",
                static_cast<long long>(written), exchange::all_fields(DESCRIPTION_DECL).size(), rounds, load_before,
                bench::load_average(), median(ours), median(ours_cpu), double(stdfs::file_size(ours_file)) / 1e6,
                median(theirs), median(theirs_cpu), ratio);
    goal(ratio <= 0.5, "export: at most 0.5 times sqlite3 -csv");
    return correct;
}

// ---- Backup -----------------------------------------------------------------------------------

// Byte for byte, but for the words of the database head that SQLite's online backup writes anew
// in its copy (the change counter at 24, the schema cookie at 40, the counter and library
// version at 92).
bool same_file(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    for (bool head = true;; head = false) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (head && x.gcount() >= 100 && y.gcount() >= 100) {
            for (size_t i : {24, 25, 26, 27, 40, 41, 42, 43, 92, 93, 94, 95, 96, 97, 98, 99}) p[i] = q[i] = 0;
        }
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
        if (x.gcount() == 0) return true;
    }
}

// The backup beside `zip -5` on the same files in interleaved pairs (BACKUP_ROUNDS, 5 by
// default; the first of the two alternates), medians of each side and of the pairs' ratios; then
// the last archive restored into a folder of its own beside `unzip` of it, in pairs the same way,
// and the files of the last restore compared with the files backed up.
bool bench_backup(const std::string& folder, int lines, bool backups) {
    make_lines(folder + "/backup", lines);  // a folder of its own: the export's stays at its size
    const std::string home = stdfs::current_path().string();
    const std::string top = stdfs::absolute(folder).string(), dir = top + "/backup";
    stdfs::current_path(dir);
    uint64_t bytes = 0;
    for (const auto& f : exchange::archive::data_files()) bytes += stdfs::file_size(f.path);
    const int rounds = std::max(1, std::atoi(std::getenv("BACKUP_ROUNDS") ? std::getenv("BACKUP_ROUNDS") : "5"));
    bench::Pairs pairs;
    std::vector<double> ours_cpu;
    std::string error;
    int code = 0;
    // "restore" alone takes the archive of an earlier run when there is one.
    if (!backups && !stdfs::exists("../ours.zip")) backups = true;
    for (int r = 0; r < rounds && !code && backups; ++r) {
        stdfs::remove("../ours.zip");
        stdfs::remove("../theirs.zip");
        double theirs = 0;
        auto zip = [&] { theirs = timed("zip -5 -q ../theirs.zip data/*.Tps"); };
        if (r % 2) zip();
        const double cpu = cpu_seconds(RUSAGE_SELF);
        const auto t = Clock::now();
        code = exchange::archive::write_data_archive("../ours.zip", error);
        const double ours = seconds_since(t);
        ours_cpu.push_back(cpu_seconds(RUSAGE_SELF) - cpu);
        if (code) std::fprintf(stderr, "backup failed: %s\n", error.c_str());
        if (r % 2 == 0) zip();
        pairs.add(theirs * 1000, ours * 1000);
        std::printf("  round %d: backup %.2f s (%.2f s CPU), zip -5 %.2f s, ratio %.2f\n", r + 1, ours, ours_cpu.back(),
                    theirs, ours / theirs);
    }
    if (backups) {
        std::printf("backup of %.0f MB (written and read back), medians of %zu interleaved pairs, %s: %.2f s (%.2f s CPU), "
                    "%.0f MB archive; zip -5: %.2f s, %.0f MB; ratio %.2f (%.2f - %.2f) (goal: at most 1.2)\n",
                    double(bytes) / 1e6, pairs.count(), pairs.ratios().load().c_str(), pairs.subject().median() / 1000,
                    median(ours_cpu), code ? 0.0 : double(stdfs::file_size(top + "/ours.zip")) / 1e6,
                    pairs.base().median() / 1000, double(stdfs::file_size(top + "/theirs.zip")) / 1e6, pairs.ratio(),
                    pairs.ratios().fastest(), pairs.ratios().slowest());
        goal(pairs.ratio() <= 1.2, "backup: at most 1.2 times zip -5");
    }
    // The restore, each round into a folder of its own, beside unzip of the same archive.
    const std::string archive = top + "/ours.zip";
    bench::Pairs restores;
    std::vector<double> restore_cpu;
    exchange::archive::RestorePlan plan;
    int rc = code;
    for (int r = 0; r < rounds && !rc; ++r) {
        stdfs::current_path(dir);
        stdfs::remove_all("../restored");
        stdfs::remove_all("../unzipped");
        stdfs::create_directories("../restored/data");
        double theirs = 0;
        auto unzip = [&] { theirs = timed("unzip -q -o " + archive + " -d ../unzipped"); };
        if (r % 2) unzip();
        stdfs::current_path("../restored");
        const double cpu = cpu_seconds(RUSAGE_SELF);
        const auto t = Clock::now();
        plan = {};
        rc = exchange::archive::plan_restore(archive, plan, error);
        if (!rc) rc = exchange::archive::restore(archive, plan, error);
        const double ours = seconds_since(t);
        restore_cpu.push_back(cpu_seconds(RUSAGE_SELF) - cpu);
        if (rc) std::fprintf(stderr, "restore failed: %s\n", error.c_str());
        stdfs::current_path(dir);
        if (r % 2 == 0) unzip();
        restores.add(theirs * 1000, ours * 1000);
        std::printf("  round %d: restore %.2f s (%.2f s CPU), unzip %.2f s, ratio %.2f\n", r + 1, ours, restore_cpu.back(),
                    theirs, ours / theirs);
    }
    // The last restore compared byte for byte with the files backed up.
    stdfs::current_path(dir + "/../restored");
    bool same = !rc;
    for (const auto& f : plan.accepted) same = same && same_file(f, dir + "/" + f);
    stdfs::current_path(home);
    std::printf("restore (read, every file checked whole, extracted, swapped in), medians of %zu interleaved pairs, %s: "
                "%.2f s (%.2f s CPU); unzip: %.2f s; ratio %.2f (%.2f - %.2f) (goal: at most 1.5); files identical "
                "(but for the head's counters): %s\n",
                restores.count(), restores.ratios().load().c_str(), restores.subject().median() / 1000, median(restore_cpu),
                restores.base().median() / 1000, restores.ratio(), restores.ratios().fastest(), restores.ratios().slowest(),
                same ? "yes" : "NO");
    goal(restores.ratio() <= 1.5, "restore: at most 1.5 times unzip");
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::string what = argc > 1 ? argv[1] : "all";
    const std::string folder = argc > 2 ? argv[2] : "bench_exchange";
    const int divisor = std::max(1, argc > 3 ? std::atoi(argv[3]) : 1);
    const int backup_lines = std::atoi(std::getenv("BACKUP_LINES") ? std::getenv("BACKUP_LINES") : "2000000");
    stdfs::create_directories(folder);
    data::DataLayerInit();
    bool correct = true;
    if (what == "import" || what == "all") correct = bench_import(folder, 100000 / divisor) && correct;
    if (what == "export" || what == "all") correct = bench_export(folder, 1000000 / divisor) && correct;
    if (what == "backup" || what == "restore" || what == "all")
        correct = bench_backup(folder, backup_lines / divisor, what != "restore") && correct;
    data::DataLayerKill();
    std::printf("load average %.1f\n", bench::load_average());
    for (const auto& m : missed) std::printf("goal not met: %s\n", m.c_str());
    return bench::verdict(correct, divisor == 1, missed.empty());
}

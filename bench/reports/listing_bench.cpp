// The listing layer against its targets. Run by hand:
//   listing_bench [folder [customers]]   (default ./bench_listing and 1,000,000; data folders built once)
// 1. a five-column listing of a tenth of the customers (100,000) to page files (target: under 1 s);
// 2. the same over all of them (1,000,000; target: under 10 s, memory not growing with the rows);
// 3. per row, the listing against a plain SQLite scan of the same columns laid out into the
//    same page files (target: within 2x);
// 4. Tag All over 10,000 customers as the selection window does it (target: under 0.5 s);
// 5. the listing of all the customers printed to a PDF file, and of a tenth of them, each in a
//    process of its own (target: under 10 s for 1,000,000; its own memory, sampled RssAnon,
//    within 1.5x the tenth's).
// Each the median of three runs (the 100,000 listing and its plain scan: of five, run in pairs;
// the million to page files: of one), printed with the load average.
// Exits with 2 when a target is missed at 1,000,000 customers, with 1 when the output is wrong.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/report_bench.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/printout/output.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/memory.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/print/report.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/message.h"
#include "reports/listing/listing.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
namespace ls = reports::listing;
using bench::Clock;
using bench::ms;
using bench::rss_mb;

bool ensure_customers(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    fs::OPEN(CUSTOMER);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(CUSTOMER) == n) {
        fs::CLOSE(CUSTOMER);
        return true;
    }
    std::printf("Writing %d customers (once)...\n", n);
    fs::EMPTY(CUSTOMER);
    fs::STREAM(CUSTOMER);
    for (int i = 0; i < n; ++i) {
        CUS = {};
        char no[16];
        std::snprintf(no, sizeof no, "C%07d", i + 1);
        CUS.CustomerNo = no;
        CUS.LName = "Name" + std::to_string(i % 9973);
        CUS.Company = "Company " + std::to_string(i);
        CUS.City = "City " + std::to_string(i % 311);
        CUS.PhoneNo = "555-" + std::to_string(1000 + i % 9000);
        CUS.Balance = double(i % 100000) / 100.0;
        fs::ADD(CUSTOMER);
        if (i % 50000 == 49999) {
            fs::FLUSH(CUSTOMER);
            fs::STREAM(CUSTOMER);
        }
    }
    fs::FLUSH(CUSTOMER);
    fs::CLOSE(CUSTOMER);
    return rt::ERRORCODE() == 0;
}

const ls::Listing& five_columns() {
    static const ls::Listing l = [] {
        ls::Listing l;
        l.procedure = "Prn:BenchCustomers";
        l.title = "Customers";
        l.primary = "CUSTOMER";
        l.key = "CUS:CustomerNo_Key";
        l.columns = {
            {.caption = "Customer #", .width = 1200, .cell = {.field = "CUS:CustomerNo"}},
            {.caption = "Name", .width = 1500, .cell = {.field = "CUS:LName"}},
            {.caption = "Company", .width = 2000, .cell = {.field = "CUS:Company"}},
            {.caption = "Phone", .width = 1300, .cell = {.field = "CUS:PhoneNo"}},
            {.caption = "Balance", .width = 1500, .cell = {.field = "CUS:Balance", .picture = "@n-12.2"}, .sum = ls::Sum::Shown},
        };
        l.totals = true;
        return l;
    }();
    return l;
}

struct Run {
    double ms = 0;
    int pages = 0;
    long rss = 0;
    bool completed = false;
};

Run run_listing() {
    bench::PageCounter printer;
    const auto begun = Clock::now();
    const int response = ls::run(five_columns());
    return Run{ms(Clock::now() - begun), printer.pages, rss_mb(), response == 1};
}

// The listing printed to a PDF file through the program's own output (as "print to file").
Run listing_to_pdf(rt::ui::headless::Headless& ui, const std::string& pdf, uintmax_t& size, long& heap_peak) {
    printout::install();
    reports::PreviewChoice no_preview{false};
    rt::print::PRINTER().print_to_file = true;
    rt::print::PRINTER().file_name = pdf;
    std::filesystem::remove(pdf);
    ui.expect_message("Report Printed", rt::Button::Ok);  // the note of where the file went
    bench::HeapPeak heap;
    const auto begun = Clock::now();
    const int response = ls::run(five_columns());
    const double took = ms(Clock::now() - begun);
    heap_peak = heap.mb();
    rt::print::PRINTER() = rt::print::PrinterSettings{};
    rt::print::set_output_backend({});
    size = std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0;
    return Run{took, 0, rss_mb(), response == 1 && size > 0};
}

// The same rows read by plain SQLite and laid out into the same kind of page files.
double plain_scan(const std::filesystem::path& file, int& rows) {
    const auto begun = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT CustomerNo, LName, Company, PhoneNo, Balance FROM CUSTOMER ORDER BY CustomerNo", -1, &st, nullptr);
    rt::print::Report r;
    rt::print::PageList pages;
    std::string no, name, company, phone;
    double balance = 0;
    auto& d = r.detail("DETAIL", 250);
    d.add_string("A", 0, 0, 1150, 200).bind(&no);
    d.add_string("B", 1200, 0, 1450, 200).bind(&name);
    d.add_string("C", 2700, 0, 1950, 200).bind(&company);
    d.add_string("D", 4700, 0, 1250, 200).bind(&phone);
    d.add_string("E", 6000, 0, 1450, 200).bind(&balance).picture("@n-12.2").right();
    r.set_preview(&pages);
    r.OPEN();
    rows = 0;
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(st, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        no = text(0), name = text(1), company = text(2), phone = text(3);
        balance = sqlite3_column_double(st, 4);
        r.PRINT("DETAIL");
        ++rows;
    }
    r.ENDPAGE();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ms(Clock::now() - begun);
}

double tag_all(int n) {
    NEWTAGPOS_(tags::TagPosCustomers, 1);
    fs::View v(CUSTOMER);
    v.order(CUS_CustomerNo_Key);
    fs::OPEN(CUSTOMER);
    const auto begun = Clock::now();
    // As the selection window's Tag All: the view walked, every row tagged, one transaction.
    STREAMTAGPOS_();
    fs::SET(v);
    int done = 0;
    while (done < n) {
        fs::NEXT(v);
        if (rt::ERRORCODE()) break;
        const std::string id = rt::CLIP(CUS.CustomerNo);
        SETTAGPOS_(tags::TagPosCustomers, id, id);
        ++done;
    }
    FLUSHTAGPOS_();
    const double t = ms(Clock::now() - begun);
    fs::CLOSE(CUSTOMER);
    if (CNTTAGPOS_(tags::TagPosCustomers) != done) return -1;
    NEWTAGPOS_(tags::TagPosCustomers, 1);
    return t;
}

}  // namespace

// Run in a process of its own (`listing_bench --pdf <data folder> <customers> <runs>`), so the
// own memory it reports is the PDF listing's and not what earlier parts left in the heap: the
// listing to PDF `runs` times; prints "pdf <median ms> <own memory peak MB> <bytes>".
int pdf_child(const std::filesystem::path& folder, int n, int runs) {
    if (sodium_init() < 0 || !ensure_customers(folder, n)) return 1;
    auto ui = rt::ui::headless::install();
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    bench::Runs times;
    long peak = 0;
    uintmax_t size = 0;
    bool correct = true;
    for (int i = 0; i < runs; ++i) {
        long heap_peak = 0;
        Run pdf = listing_to_pdf(*ui, (folder / "listing.pdf").string(), size, heap_peak);
        correct = correct && pdf.completed;
        times.add(pdf.ms);
        peak = std::max(peak, heap_peak);
    }
    std::filesystem::remove(folder / "listing.pdf");
    rt::ui::set_presenter(nullptr);
    std::printf("pdf %.1f %ld %ju %s\n", times.median(), peak, size, times.load().c_str());
    return correct ? 0 : 1;
}

struct PdfFigure {
    double ms = -1;
    long own_mb = 0;
    uintmax_t bytes = 0;
    std::string load;
};
// The child above, run and read.
PdfFigure pdf_in_child(const std::filesystem::path& folder, int n, int runs) {
    PdfFigure f;
    char self[4096];
    const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return f;
    self[len] = 0;
    int out[2];
    if (::pipe(out) != 0) return f;
    // Made before the fork: the child may only exec (the benchmark has threads).
    const std::string folder_text = folder.string(), n_text = std::to_string(n), runs_text = std::to_string(runs);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(self, self, "--pdf", folder_text.c_str(), n_text.c_str(), runs_text.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t got; (got = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(got));
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return f;
    const size_t at = text.rfind("pdf ");
    char load[128] = {};
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "pdf %lf %ld %ju %127[^\n]", &f.ms, &f.own_mb, &f.bytes, load) < 3)
        f.ms = -1;
    f.load = load;
    return f;
}

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    if (argc >= 5 && std::string(argv[1]) == "--pdf") return pdf_child(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_listing");
    const int all = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int tenth = all / 10, tagged = std::min(10000, tenth);
    const bool full = all >= 1000000;
    if (sodium_init() < 0 || tenth <= 0) return 1;
    auto ui = rt::ui::headless::install();
    bool met = true, correct = true;

    // 1 and 3: a tenth of the customers.
    if (!ensure_customers(root / "tenth", tenth)) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    bench::Runs tag;
    bench::Pairs pairs;  // the plain scan the base, the listing the subject
    Run small;
    int rows = 0;
    // In interleaved pairs, the first of the two alternating: a shared machine's speed moves
    // from minute to minute, and the ratio is the median of the pairs'.
    for (int i = 0; i < 5; ++i) {
        double scan = 0;
        if (i % 2) scan = plain_scan(root / "tenth/data/Customer.Tps", rows);
        small = run_listing();
        correct = correct && small.completed && small.pages > 0;
        if (i % 2 == 0) scan = plain_scan(root / "tenth/data/Customer.Tps", rows);
        pairs.add(scan, small.ms);
    }
    const bench::Runs &listing = pairs.subject(), &plain = pairs.base();
    correct = correct && rows == tenth;
    std::printf("listing of %d customers: %s, %d pages (target for 100,000: under 1,000 ms)\n", tenth,
                listing.summary().c_str(), small.pages);
    std::printf("plain SQLite scan + layout of %d rows: %s; listing per row %.2f us against %.2f us (%.2fx, the median of 5 interleaved pairs' ratios; target 2x)\n",
                rows, plain.summary().c_str(), listing.median() * 1000 / tenth, plain.median() * 1000 / std::max(rows, 1),
                pairs.ratio());
    met = met && listing.median() < 1000 && pairs.ratio() <= 2.0;

    // 4: Tag All.
    for (int i = 0; i < 3; ++i) {
        const double t = tag_all(tagged);
        correct = correct && t >= 0;
        tag.add(t);
    }
    std::printf("Tag All over %d customers: %s (target for 10,000: under 500 ms)\n", tagged, tag.summary().c_str());
    met = met && tag.median() < 500;

    // 2: all the customers, memory before and after.
    if (!ensure_customers(root / "all", all)) return 1;
    const long before = rss_mb();
    Run big = run_listing();
    correct = correct && big.completed && big.pages > 0;
    std::printf("listing of %d customers: %.0f ms (load average %.1f), %d pages; resident %ld MB before, %ld MB after "
                "(a tenth: %ld MB) (target for 1,000,000: under 10,000 ms)\n",
                all, big.ms, bench::load_average(), big.pages, before, big.rss, small.rss);
    met = met && big.ms < 10000;

    // 5: the same to a PDF file, and a tenth of it, each in a process of its own: the own memory
    // of the million's run within 1.5x the tenth's.
    const PdfFigure pdf_tenth = pdf_in_child(root / "tenth", tenth, 3), pdf_all = pdf_in_child(root / "all", all, 3);
    correct = correct && pdf_tenth.ms >= 0 && pdf_all.ms >= 0 && pdf_all.bytes > 0;
    const double own_ratio = pdf_tenth.own_mb > 0 ? double(pdf_all.own_mb) / double(pdf_tenth.own_mb) : 0;
    std::printf("listing of %d customers to a PDF file (%ju bytes): median %.0f ms of 3, %s; own (anonymous) memory at most %ld MB "
                "(sampled RssAnon) (target for 1,000,000: under 10,000 ms)\n",
                all, pdf_all.bytes, pdf_all.ms, pdf_all.load.c_str(), pdf_all.own_mb);
    std::printf("the same for %d customers (%ju bytes): median %.0f ms of 3, %s; own memory at most %ld MB; the whole's own "
                "memory %.2fx the tenth's (target: within 1.5x)\n",
                tenth, pdf_tenth.bytes, pdf_tenth.ms, pdf_tenth.load.c_str(), pdf_tenth.own_mb, own_ratio);
    met = met && pdf_all.ms < 10000 && own_ratio <= 1.5;

    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "a run did not complete with its output\n");
    return bench::verdict(correct, full, met);
}

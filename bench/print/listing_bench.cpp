// A 1,000-page listing: laid out into page files (target under 2 s), written to PDF (under 5 s).
// Run by hand: print_bench [--pages=N] (default 1,000). Reports the median of three repetitions;
// exits with 1 when the page count is wrong or the PDF cannot be written.
#include "bench/support/gbench.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>

#include "platform/printout/output.h"
#include "platform/rt/memory.h"
#include "platform/rt/print/report.h"

using namespace rt::print;

namespace {

// Sets the body height too: 45 lines of 200 each make 9,000, so a page is full after exactly this
// many rows and the page count can be checked.
constexpr int kLinesPerPage = 45;

// The report keeps the addresses of row's members and of pages, and the amount's lambda captures
// this, so a Listing must stay where it was built and not be copied or moved.
struct Listing {
    Report r{"Stock Listing"};
    PageList pages;
    struct Row {
        std::string code, description;
        double quantity = 0, price = 0;
    } row;

    Listing() {
        r.set_paper(1);
        r.set_body(500, 1000, 7500, kLinesPerPage * 200);
        auto& h = r.header(500, 400, 7500, 500);
        h.add_string("?TITLE", 0, 0, 4000, 300, "Stock Listing").font("Arial", 14, FONT::bold);
        h.add_line("?LINE", 0, 450, 7500, 0);
        auto& f = r.footer(500, 10300, 7500, 300);
        f.add_string("?PAGE", 5600, 0, 450, 200, "Page");
        f.add_string("?PAGENO", 6050, 0, 400, 200).pageno();
        f.add_string("?OF", 6500, 0, 250, 200, "of");
        // The total is unknown while pages are being laid out, so this text holds the place until
        // run() calls ASSGNPGOFPG on the finished pages.
        f.add_string("?PP", 6750, 0, 600, 200, "?PP?");
        auto& d = r.detail("DETAIL", 200);
        d.add_string("?CODE", 0, 0, 1400, 200).bind(&row.code);
        d.add_string("?DESC", 1500, 0, 3000, 200).bind(&row.description);
        d.add_string("?QTY", 4600, 0, 800, 200).bind(&row.quantity).picture("@n-9.2").right();
        d.add_string("?PRICE", 5500, 0, 900, 200).bind(&row.price).picture("@n10.2").right();
        // Worked out from the current row: for i = 100 the quantity is 3 and the price 25.75,
        // giving 77.25.
        d.add_string("?AMOUNT", 6500, 0, 1000, 200).use([this] { return Value(row.quantity * row.price); })
            .picture("@n12.2").right();
        r.set_preview(&pages);
    }
    // Each row is filled before PRINT because the detail's fields read it through their bindings;
    // 1,000 pages take 45,000 rows.
    void run(int pages_wanted) {
        r.OPEN();
        for (int i = 0; i < pages_wanted * kLinesPerPage; ++i) {
            row.code = "ST-" + std::to_string(100000 + i);
            row.description = "Stock item number " + std::to_string(i) + " of the listing";
            row.quantity = i % 97;
            row.price = 1.25 + (i % 31) * 3.5;
            r.PRINT("DETAIL");
        }
        r.ENDPAGE();
        ASSGNPGOFPG(pages);
    }
};

int g_pages = 1000;

void BM_LayoutThousandPages(benchmark::State& state) {
    for (auto _ : state) {
        // Built anew in each iteration, so the count covers one run's pages only and the time
        // includes declaring the report.
        Listing l;
        l.run(g_pages);
        if (l.pages.size() != size_t(g_pages)) bench::fail(state, "wrong page count");
    }
}
BENCHMARK(BM_LayoutThousandPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PdfThousandPages(benchmark::State& state) {
    Listing l;
    // Laid out before the timed loop, so only the PDF writing is measured.
    l.run(g_pages);
    std::string path = (std::filesystem::temp_directory_path() / "print_bench_listing.pdf").string();
    for (auto _ : state) {
        auto r = printout::write_pdf(l.pages, path);
        if (!r.ok) bench::fail(state, r.error.c_str());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_PdfThousandPages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    // Must come before QGuiApplication, which picks its platform when constructed; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Read before the benchmarks run, since both take their size from g_pages.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--pages=", 8) == 0) g_pages = std::atoi(argv[i] + 8);
    return bench::run_benchmarks(argc, argv);
}

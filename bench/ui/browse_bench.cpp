// A browse over a file of 1,000,000 records: opening with its first page, moving a page, and
// an incremental locator finding a typed prefix. Run by hand: ui_bench [--records=N]
// (the file is built once in the current folder and kept for later runs). Reports the median of
// three repetitions; exits with 1 when a page is not full or a prefix is not found.
#include "bench/support/gbench.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/abc/window/browse.h"
#include "platform/demo/demo.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"

namespace {

int g_records = 1000000;

struct Fixture {
    rt::ui::Window w{"Bench"};
    int list = w.add(rt::ui::ControlKind::List, "?LIST");
    abc::WindowManager wm;
    rt::file::View view{demo::DEMO()};
    rt::ui::Queue queue;
    abc::BrowseClass brw;
    abc::StepStringClass step;
    abc::IncrementalLocatorClass loc;
    Fixture() {
        demo::RELATE_DEMO().Open();
        w.set_items(list, 20);
        w.set_format(list, "50L(2)|M~Code~@s10@#1#120L(2)|M~Name~@s30@#2#60R(2)~Amount~@n-12.2@#3#");
        wm.SetWindow(w);
        brw.Init(list, view, queue, &demo::RELATE_DEMO(), wm);
        step.Init(1);
        brw.AddSortOrder(&step, demo::demo_key(1));
        brw.AddLocator(&loc);
        auto& rec = demo::DEM();
        brw.AddField(rec.Code);
        brw.AddField(rec.Name);
        brw.AddField(rec.Amount);
    }
    ~Fixture() { demo::RELATE_DEMO().Close(); }
};

void ensure_file() {
    static bool done = false;
    if (done) return;
    demo::set_path("bench_ui/Demo.tps");
    demo::make_sample(g_records);
    done = true;
}

// Opening the file, building the browse and reading its first page.
void BM_OpenFirstPage(benchmark::State& state) {
    ensure_file();
    for (auto _ : state) {
        Fixture f;
        f.brw.ResetSort(true);
        benchmark::DoNotOptimize(f.queue.size());
        if (f.queue.size() != 20) bench::fail(state, "first page not full");
    }
}

void BM_PageDown(benchmark::State& state) {
    ensure_file();
    Fixture f;
    f.brw.ResetSort(true);
    for (auto _ : state) {
        f.brw.ScrollPage(rt::Event::PageDown);
        benchmark::DoNotOptimize(f.queue.front());
    }
}

void BM_LocatePrefix(benchmark::State& state) {
    ensure_file();
    Fixture f;
    f.brw.ResetSort(true);
    int n = 0;
    char prefix[16];
    for (auto _ : state) {
        // Codes are C000000 on: prefixes of four characters that the file has.
        std::snprintf(prefix, sizeof prefix, "C%03d", (n++ * 7919) % std::max(1, std::min(1000, g_records / 1000)));
        f.brw.Locate(prefix);
        if (f.queue.empty() || f.queue.front()[0].compare(0, std::strlen(prefix), prefix) != 0)
            bench::fail(state, "prefix not found");
    }
}

BENCHMARK(BM_OpenFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatePrefix)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--records=", 10) == 0) g_records = std::atoi(argv[i] + 10);
    return bench::run_benchmarks(argc, argv);
}

// Labels and price sheets against their targets. Run by hand:
//   labels_bench [folder [customers items]]   (default ./bench_labels, 3,000 and 10,000; built once)
// 1. 3,000 tagged customers as address labels with their postal bar code to one PDF (target:
//    under 3 s);
// 2. a landscape price sheet of 10,000 tagged stock items with pictures to PDF (target: under
//    10 s), its size against the same sheet without pictures (each picture embedded once).
// Each the median of three runs, printed with the load average. Exits with 2 when a target is
// missed at full size, with 1 when a PDF is not written.
#include <sodium.h>

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/login.h"
#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/printout/output.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/frame/report_frame.h"
#include "reports/pricesheets/price_sheets.h"
#include "tables/frame/startup.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;

int kCustomers = 3000, kItems = 10000;
constexpr int kPictures = 25;

bool ensure_data(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "pictures");
    std::filesystem::current_path(folder);
    if (!bench::log_in()) return false;
    for (int p = 0; p < kPictures; ++p) {
        const auto file = folder / "pictures" / ("item" + std::to_string(p) + ".png");
        if (std::filesystem::exists(file)) continue;
        QImage img(300, 300, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(p * 14, 200, 220));
        if (!img.save(QString::fromStdString(file.string()))) return false;
    }
    fs::OPEN(CUSTOMER);
    fs::OPEN(STOCK);
    if (rt::ERRORCODE()) return false;
    if (fs::RECORDS(CUSTOMER) != kCustomers) {
        std::printf("Writing %d customers (once)...\n", kCustomers);
        fs::EMPTY(CUSTOMER);
        fs::STREAM(CUSTOMER);
        for (int i = 0; i < kCustomers; ++i) {
            CUS = {};
            char no[16];
            std::snprintf(no, sizeof no, "C%06d", i + 1);
            CUS.CustomerNo = no;
            CUS.LName = "Name" + std::to_string(i);
            CUS.FName = "Pat";
            CUS.Company = "Company " + std::to_string(i);
            CUS.Address = std::to_string(i % 900 + 1) + " Main Street";
            CUS.City = "City " + std::to_string(i % 311);
            CUS.State = "OR";
            CUS.ZipCode = "97" + std::to_string(100 + i % 900);
            CUS.Country = "USA";
            CUS.SUPSCSVALUE = "97" + std::to_string(10000000 + i);
            fs::ADD(CUSTOMER);
        }
        fs::FLUSH(CUSTOMER);
    }
    if (fs::RECORDS(STOCK) != kItems) {
        std::printf("Writing %d stock items (once)...\n", kItems);
        fs::EMPTY(STOCK);
        fs::STREAM(STOCK);
        for (int i = 0; i < kItems; ++i) {
            STO = {};
            char no[16];
            std::snprintf(no, sizeof no, "S%06d", i + 1);
            STO.StockNo = no;
            STO.Description = "Item " + std::to_string(i) + ", a description of a few words";
            STO.Retail = 10 + i % 100;
            STO.Retail2 = 9 + i % 100;
            STO.Price1 = "Retail";
            STO.Price2 = "Trade";
            STO.ItemPicture = (folder / "pictures" / ("item" + std::to_string(i % kPictures) + ".png")).string();
            fs::ADD(STOCK);
        }
        fs::FLUSH(STOCK);
    }
    fs::CLOSE(STOCK);
    fs::CLOSE(CUSTOMER);
    return rt::ERRORCODE() == 0;
}

void tag(int32_t list, const char* prefix, int n) {
    NEWTAGPOS_(list, 1);
    STREAMTAGPOS_();
    for (int i = 0; i < n; ++i) {
        char no[16];
        std::snprintf(no, sizeof no, "%s%06d", prefix, i + 1);
        SETTAGPOS_(list, no, no);
    }
    FLUSHTAGPOS_();
}

void set_report_setup(bool pictures) {
    fs::OPEN(SETREP);
    SER = {};
    SER.RECORDNO = 1;
    fs::GET(SETREP, SER_RecordNo_Key);
    const bool exists = rt::ERRORCODE() == 0;
    SER.RECORDNO = 1;
    SER.DISPLAYLABELTYPE = "Avery 8160 Laser/InkJet - 2.625\"";
    SER.UPSCSVALUE = 1;
    SER.PRINTPRICEA = SER.PRINTPRICEB = 1;
    SER.DONOTPRINTPHOTO = !pictures;
    exists ? fs::PUT(SETREP) : fs::ADD(SETREP);
    fs::CLOSE(SETREP);
}

// The pages of this run written to `pdf`; returns the milliseconds from start to the file.
double to_pdf(const std::function<void()>& start, const std::string& pdf) {
    rt::print::OutputBackend b;
    b.print = [pdf](const rt::print::PageList& pages, const rt::print::PrinterSettings&, const std::string&) {
        // A stand-in printer: the file is the bench's, so no "written to" note waits for an answer.
        rt::print::PrintResult r = printout::write_pdf(pages, pdf);
        r.output.clear();
        return r;
    };
    rt::print::set_output_backend(b);
    reports::PreviewChoice no_preview{false};  // print at once, whatever the report setup says
    const auto begun = Clock::now();
    start();
    const double t = ms(Clock::now() - begun);
    rt::print::set_output_backend({});
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_labels");
    if (argc > 3) kCustomers = std::atoi(argv[2]), kItems = std::atoi(argv[3]);
    const bool full = kCustomers >= 3000 && kItems >= 10000;
    if (sodium_init() < 0 || kCustomers <= 0 || kItems <= 0) return 1;
    QGuiApplication app(argc, argv);
    auto ui = rt::ui::headless::install();
    if (!ensure_data(root)) return 1;
    abc::INIClass settings;
    settings.Init((root / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    bool met = true;
    auto size_of = [](const std::filesystem::path& p) { return std::filesystem::exists(p) ? std::filesystem::file_size(p) : 0; };

    // 1: the labels; the time includes answering the start prompt at once.
    set_report_setup(true);
    bench::Runs labels;
    for (int i = 0; i < 3; ++i) {
        tag(tags::TagPosCustomers, "C", kCustomers);
        GLO.STARTUP = data::Startup::CustomerAddressLabels;
        std::filesystem::remove(root / "labels.pdf");
        labels.add(to_pdf([&] {
            int t = rt::START([] { rt::call_procedure("PRN:CUSTOMERLABELWITHBARCODE"); });
            auto w = ui->wait_window("Starting Cutomer Address Label Position...");
            if (w) w.press("?OK");
            rt::wait_thread(t, std::chrono::seconds(120));
        }, (root / "labels.pdf").string()));
    }
    const uintmax_t labels_size = size_of(root / "labels.pdf");
    std::printf("%d customer labels with bar codes to one PDF: %s, %.1f MB (target for 3,000: under 3,000 ms)\n",
                kCustomers, labels.summary().c_str(), labels_size / 1e6);
    met = met && labels.median() < 3000;

    // 2: the price sheet with and without pictures.
    bench::Runs with, without;
    for (int i = 0; i < 3; ++i)
        for (bool pictures : {true, false}) {
            tag(tags::TagPosStock, "S", kItems);
            const std::string name = pictures ? "PRN:INVENTORYPRICESHEETSTOCKNO" : "PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT";
            const std::string pdf = (root / (pictures ? "sheet.pdf" : "sheet_plain.pdf")).string();
            std::filesystem::remove(pdf);
            (pictures ? with : without).add(to_pdf([&] { rt::call_procedure(name); }, pdf));
        }
    const uintmax_t with_size = size_of(root / "sheet.pdf"), without_size = size_of(root / "sheet_plain.pdf");
    std::printf("price sheet of %d items with %d pictures to PDF: %s, %.1f MB (target for 10,000: under 10,000 ms)\n",
                kItems, kPictures, with.summary().c_str(), with_size / 1e6);
    std::printf("the same without pictures (portrait): %s, %.1f MB\n", without.summary().c_str(), without_size / 1e6);
    met = met && with.median() < 10000;

    rt::ui::set_presenter(nullptr);
    const bool correct = labels_size > 0 && with_size > 0 && without_size > 0;
    if (!correct) std::fprintf(stderr, "a PDF was not written\n");
    return bench::verdict(correct, full, met);
}

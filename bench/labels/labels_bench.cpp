// Labels and price sheets against their targets. Run by hand:
//   labels_bench [folder]        (default ./bench_labels; the data folder is built once)
// 1. 3,000 tagged customers as address labels with their postal bar code to one PDF (target:
//    under 3 s);
// 2. a landscape price sheet of 10,000 tagged stock items with pictures to PDF (target: under
//    10 s), its size against the same sheet without pictures (each picture embedded once).
// Exits with 2 when a target is missed.
#include <sodium.h>

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/printout/output.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/pricesheets/price_sheets.h"
#include "tables/frame/startup.h"
#include "reports/frame/report_frame.h"

namespace {

namespace fs = rt::file;
using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kCustomers = 3000, kItems = 10000, kPictures = 25;

bool ensure_data(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "pictures");
    std::filesystem::current_path(folder);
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
    const std::filesystem::path root = std::filesystem::absolute(argc > 1 ? argv[1] : "bench_labels");
    if (sodium_init() < 0) return 1;
    QGuiApplication app(argc, argv);
    auto ui = rt::ui::headless::install();
    if (!ensure_data(root)) return 1;
    abc::INIClass settings;
    settings.Init((root / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    bool ok = true;

    // 1: 3,000 labels; the time includes answering the start prompt at once.
    set_report_setup(true);
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        tag(tags::TagPosCustomers, "C", kCustomers);
        GLO.STARTUP = data::Startup::CustomerAddressLabels;
        best = std::min(best, to_pdf([&] {
            int t = rt::START([] { rt::call_procedure("PRN:CUSTOMERLABELWITHBARCODE"); });
            auto w = ui->wait_window("Starting Cutomer Address Label Position...");
            if (w) w.press("?OK");
            rt::wait_thread(t, std::chrono::seconds(120));
        }, (root / "labels.pdf").string()));
    }
    std::printf("3,000 customer labels with bar codes to one PDF: %.0f ms, %.1f MB (target under 3,000 ms)\n", best,
                std::filesystem::file_size(root / "labels.pdf") / 1e6);
    ok = ok && best < 3000;

    // 2: the price sheet with and without pictures.
    double with = 0, without = 0;
    for (bool pictures : {true, false}) {
        tag(tags::TagPosStock, "S", kItems);
        const std::string name = pictures ? "PRN:INVENTORYPRICESHEETSTOCKNO" : "PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT";
        const std::string pdf = (root / (pictures ? "sheet.pdf" : "sheet_plain.pdf")).string();
        (pictures ? with : without) = to_pdf([&] { rt::call_procedure(name); }, pdf);
    }
    const double with_mb = std::filesystem::file_size(root / "sheet.pdf") / 1e6;
    const double without_mb = std::filesystem::file_size(root / "sheet_plain.pdf") / 1e6;
    std::printf("price sheet of 10,000 items with %d pictures to PDF: %.0f ms, %.1f MB (target under 10,000 ms)\n",
                kPictures, with, with_mb);
    std::printf("the same without pictures (portrait): %.0f ms, %.1f MB\n", without, without_mb);
    ok = ok && with < 10000;

    rt::ui::set_presenter(nullptr);
    return ok ? 0 : 2;
}

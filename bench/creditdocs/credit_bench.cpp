// Every tagged credit memo printed in one run to one PDF file, headless: the time from starting
// PRN:CREDITMEMOTAGGED until the PDF is written and the memos are marked printed.
// Run by hand:
//   creditdocs_bench [memos] [folder]     (defaults: 1000 memos of 3 lines in ./bench_creditdocs)
// The median of three runs, printed with the load average. Exits with 2 when a run of 1,000 memos
// or more takes 10 s or more, with 1 when the output is not what was asked for.
#include <QGuiApplication>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/login.h"
#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/access/access.h"
#include "platform/printout/output.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "reports/frame/report_frame.h"
#include "tables/frame/startup.h"

// Builds a folder holding one customer's credit memos, then times the tagged-memo report over them
// and passes the result to bench::verdict. The report takes no arguments: its input reaches it
// through the tag file, the stored setup records and the shared printer settings, and its outcome
// is read back from GLOBALRESPONSE and the PDF on disk. The working folder, login and tables are
// therefore set up first, and tags, printer and expected message are prepared before each timed
// call.
void PRN_CREDITMEMOTAGGED();

namespace {

namespace fs = rt::file;

// A record 1 already in the folder is kept as stored, so changing a text here has no effect on a
// folder built earlier.
void setup_records() {
    ACCESS_SETUP->Open();
    SET = {};
    SET.RECORDNO = 1;
    SET.COMPANYNAME = "Hollow Oak Supply";
    SET.ADDRESS = "12 Mill Lane";
    SET.DISPLAYCURRENCYTYPE = "x,xxx.xx";
    SET.DISPLAYDATENAME = "mm/dd/yyyy";
    SET.DISPLAYTAXTYPE = "United States (TAX)";
    if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != abc::Level::Benign) ACCESS_SETUP->Insert();
    ACCESS_SETUP->Close();
    ACCESS_SETREP->Open();
    SER = {};
    SER.RECORDNO = 1;
    if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != abc::Level::Benign) {
        // The record is blanked and its key set again after the failed fetch, so only the values
        // below differ from blank.
        SER = {};
        SER.RECORDNO = 1;
        SER.CREDITMEMOSTRING = "CREDIT MEMO";
        SER.DESCRIPTIONSTRING = "Description";
        SER.QUANTITYSTRING = "Quantity";
        SER.UNITSTRING = "Unit";
        SER.ITNOSTRING = "It #";
        SER.TOTALCREDITSTRING = "Total Credit:";
        SER.PAGENODISPLAY = 1;
        SER.PRINTSHIPPING = 1;
        ACCESS_SETREP->Insert();
    }
    ACCESS_SETREP->Close();
}

// Only the number of memos is compared: a kept folder with the same count is reused even if the
// field values below have changed. Any other count empties both files, so no lines of earlier
// memos remain.
void ensure_memos(int memos) {
    fs::OPEN(CREDIT);
    const bool have = fs::RECORDS(CREDIT) == memos;
    fs::CLOSE(CREDIT);
    if (have) return;
    std::printf("Writing %d credit memos (once)...\n", memos);
    fs::OPEN(CREDIT), fs::EMPTY(CREDIT), fs::STREAM(CREDIT);
    fs::OPEN(CRSCRIPTION), fs::EMPTY(CRSCRIPTION), fs::STREAM(CRSCRIPTION);
    for (int n = 1; n <= memos; ++n) {
        CRE = {};
        CRE.CreditMemoNo = n;
        CRE.CustomerNo = "C1";
        CRE.Date = 80000 + n % 300;
        // Odd memos get rate 1 and even ones 1.25, so a run covers both.
        CRE.CURRENCYRATE = n % 2 ? 1 : 1.25;
        double retail = 0;
        for (int i = 1; i <= 3; ++i) {
            CRS = {};
            CRS.CreditMemoNo = n;
            CRS.ItemNo = i;
            CRS.STOCKNO = "S" + std::to_string(i);
            CRS.QUANTITY = i;
            CRS.PRICE = 2.5 * i;
            CRS.AMOUNT = CRS.QUANTITY * CRS.PRICE;
            CRS.DESCRIPTION = "Returned part " + std::to_string(i);
            fs::ADD(CRSCRIPTION);
            retail += CRS.AMOUNT;
        }
        // The lines come to 1 x 2.50, 2 x 5.00 and 3 x 7.50, so retail is 35.00, tax 1.75 and the
        // total due 36.75 on each memo.
        CRE.RETAIL = CRE.TOTALDISCOUNT = retail;
        CRE.TAX = retail * 0.05, CRE.TAXRATE = 0.05;
        CRE.TotalDue = retail + CRE.TAX;
        fs::ADD(CREDIT);
    }
    fs::FLUSH(CRSCRIPTION), fs::CLOSE(CRSCRIPTION);
    fs::FLUSH(CREDIT), fs::CLOSE(CREDIT);
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    // Qt reads this when the application object is built, so it must be set before; a platform
    // already chosen in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int memos = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : "bench_creditdocs";
    std::filesystem::create_directories(folder / "data");
    // From here relative names such as tagged.pdf resolve inside the bench folder.
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || !bench::log_in()) return 1;
    static abc::INIClass ini;
    ini.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &ini);
    auto ui = rt::ui::headless::install();
    printout::install();
    setup_records();
    ensure_memos(memos);

    const std::string pdf = (std::filesystem::current_path() / "tagged.pdf").string();
    reports::PreviewChoice no_preview{false};  // print at once, whatever the report setup says
    bench::Runs runs;
    bool correct = true;
    uintmax_t size = 0;
    for (int round = 0; round < 3; ++round) {
        // Tagging is repeated each round, outside the timing, so every run starts from memos 1 to
        // `memos`.
        fs::OPEN(TAGFILE_);
        NEWTAG_(10);
        for (int n = 1; n <= memos; ++n) SETTAG_(10, n);
        fs::CLOSE(TAGFILE_);
        // Without this, the PDF of the round before would pass the size check below.
        std::filesystem::remove(pdf);
        rt::print::PRINTER().print_to_file = true;
        rt::print::PRINTER().file_name = pdf;
        // Registered beforehand because the message appears during the timed call.
        ui->expect_message("Report Printed", rt::Button::Ok);  // the note of where the file went
        runs.time([] { PRN_CREDITMEMOTAGGED(); });
        size = std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0;
        // One failed round keeps this false for good.
        correct = correct && GLOBALRESPONSE == 1 && size > 0;
    }
    std::printf("%d tagged credit memos to one PDF (%.1f MB): %s (target for 1,000: under 10,000 ms)\n", memos,
                size / 1048576.0, runs.summary().c_str());
    rt::ui::set_presenter(nullptr);
    if (!correct) std::fprintf(stderr, "the PDF was not written\n");
    // The limit is not scaled: 2,000 memos must also finish within 10,000 ms.
    return bench::verdict(correct, memos >= 1000, runs.median() < 10000);
}

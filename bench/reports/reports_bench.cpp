// The invoice documents against their targets. Run by hand:
//   reports_bench [folder [tagged]]   (default ./bench_reports and 1,000; the data folder is built once)
// 1. an invoice of 200 lines, from the start of PRN:INVOICE until the previewer has its pages
//    (median of ten; target under 200 ms);
// 2. 1,000 tagged invoices of 5 lines printed to one PDF file, from start to end of the run
//    (median of three; target under 2 s);
// 3. a one-page invoice as the PDF an e-mail takes (target under 12 KB; 20 KB or more is wrong).
// Each printed with the load average. Exits with 2 when a target is missed at 1,000 invoices or
// more, with 1 when the output is wrong (the one-page invoice at 20 KB or more among them).
#include <sodium.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/access/access.h"
#include "platform/printout/output.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/ui/headless/headless.h"
#include "tables/frame/startup.h"
#include "reports/frame/report_frame.h"

void PRN_INVOICE();
void PRN_INVOICETAGGED();

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;

constexpr int32_t kLong = 1;
constexpr int32_t kFirstTagged = 1001;
int32_t kTagged = 1000;

bool ensure_data() {
    fs::OPEN(INVOICE);
    const bool have = fs::RECORDS(INVOICE) == 1 + kTagged;
    fs::CLOSE(INVOICE);
    if (have) return true;
    std::printf("Writing the invoices (once)...\n");
    fs::OPEN(SETUP);
    fs::EMPTY(SETUP);
    SET = {};
    SET.RECORDNO = 1;
    SET.COMPANYNAME = "Hollow Oak Supply";
    SET.ADDRESS = "12 Mill Lane";
    SET.CITY = "Springfield";
    SET.STATE = "IL";
    SET.ZIPCODE = "62701";
    SET.PHONENO = "555-0100";
    SET.DISPLAYTAXTYPE = "United States (TAX)";
    SET.DISPLAYCURRENCYTYPE = "x,xxx.xx";
    SET.CURRENCYSYMBOL = "$";
    SET.DISPLAYDATENAME = "mm/dd/yyyy";
    fs::ADD(SETUP);
    fs::CLOSE(SETUP);
    fs::OPEN(SETREP);
    fs::EMPTY(SETREP);
    SER = {};
    SER.RECORDNO = 1;
    SER.INVOICESTRING = "INVOICE";
    SER.SUBTOTALSTRING = "SubTotal:";
    SER.TOTALSTRING = "Total:";
    SER.TOTALDUESTRING = "Total Due:";
    SER.ITNOSTRING = "It #";
    SER.STOCKNOSTRING = "Stock #";
    SER.QUANTITYSTRING = "Quantity";
    SER.UNITSTRING = "Unit";
    SER.DESCRIPTIONSTRING = "Description";
    SER.PRICESTRING = "Price";
    SER.AMOUNTSTRING = "Amount";
    SER.PAGENODISPLAY = 1;
    SER.PRINTSHIPPING = 1;
    SER.COPIESINVOICE = 1;
    fs::ADD(SETREP);
    fs::CLOSE(SETREP);
    fs::OPEN(CUSTOMER);
    fs::EMPTY(CUSTOMER);
    for (int c = 1; c <= 50; ++c) {
        CUS = {};
        CUS.CustomerNo = "C" + std::to_string(c);
        CUS.LName = "Customer " + std::to_string(c);
        CUS.Address = std::to_string(c) + " Elm St";
        CUS.City = "Peoria";
        CUS.State = "IL";
        CUS.ZipCode = "61602";
        fs::ADD(CUSTOMER);
    }
    fs::CLOSE(CUSTOMER);
    fs::OPEN(INVOICE);
    fs::EMPTY(INVOICE);
    fs::OPEN(DESCRIPTION);
    fs::EMPTY(DESCRIPTION);
    fs::STREAM(INVOICE);
    fs::STREAM(DESCRIPTION);
    auto invoice = [](int32_t no, int lines) {
        double retail = 0;
        for (int l = 1; l <= lines; ++l) {
            DEC = {};
            DEC.InvoiceNo = no;
            DEC.ItemNo = l;
            DEC.StockNo = "S" + std::to_string(l * 7 % 1000);
            DEC.DESCRIPTION = "Stock item number " + std::to_string(l) + " of the bench";
            DEC.QUANTITY = 1 + l % 4;
            DEC.PRICE = 2.5 + l % 10;
            DEC.AMOUNT = DEC.QUANTITY * DEC.PRICE;
            DEC.PACKAGESIZE = "Each";
            retail += DEC.AMOUNT;
            fs::ADD(DESCRIPTION);
        }
        INV = {};
        INV.InvoiceNo = no;
        INV.CustomerNo = "C" + std::to_string(no % 50 + 1);
        INV.Date = 80000 + no % 300;
        INV.CURRENCYRATE = 1;
        INV.RETAIL = retail;
        INV.TAX = retail * 0.05;
        INV.TAXRATE = 0.05;
        INV.TOTALDUE = INV.AmountOwed = retail * 1.05;
        fs::ADD(INVOICE);
    };
    invoice(kLong, 200);
    for (int32_t n = kFirstTagged; n < kFirstTagged + kTagged; ++n) invoice(n, 5);
    fs::FLUSH(DESCRIPTION);
    fs::FLUSH(INVOICE);
    fs::CLOSE(DESCRIPTION);
    fs::CLOSE(INVOICE);
    return rt::ERRORCODE() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    QApplication app(argc, argv);
    std::filesystem::path folder = argc > 1 ? argv[1] : "bench_reports";
    if (argc > 2) kTagged = std::atoi(argv[2]);
    if (kTagged <= 0) return 1;
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0) return 1;
    if (!ensure_data()) return 1;
    abc::INIClass settings;
    settings.Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings);
    printout::install();
    auto ui = rt::ui::headless::install();

    // 1. The long invoice to preview pages.
    bench::Runs previews;
    size_t pages = 0;
    Clock::time_point begun;
    rt::print::set_preview_handler([&](const rt::print::PreviewRequest& r) {
        previews.add(ms(Clock::now() - begun));
        pages = r.pages.size();
        return 0;
    });
    auto preview = std::make_unique<reports::PreviewChoice>(true);  // whatever the report setup says
    for (int round = 0; round < 10; ++round) {
        GLO.INVOICENO = kLong;
        begun = Clock::now();
        PRN_INVOICE();
    }
    std::printf("invoice of 200 lines to %zu preview pages: %s (target under 200 ms)\n", pages, previews.summary().c_str());
    std::fflush(stdout);

    // 2. The tagged invoices to one PDF.
    preview.reset();
    reports::PreviewChoice no_preview{false};
    bench::Runs runs;
    uintmax_t size = 0;
    const std::string pdf = (std::filesystem::current_path() / "tagged.pdf").string();
    for (int round = 0; round < 3; ++round) {
        fs::OPEN(TAGFILE_);
        for (int32_t n = kFirstTagged; n < kFirstTagged + kTagged; ++n) SETTAG_(3, n);
        fs::CLOSE(TAGFILE_);
        std::filesystem::remove(pdf);
        rt::print::PRINTER().print_to_file = true;
        rt::print::PRINTER().file_name = pdf;
        ui->expect_message("Report Printed", rt::Button::Ok);  // the note of where the file went
        runs.time([] { PRN_INVOICETAGGED(); });
        rt::print::PRINTER() = rt::print::PrinterSettings{};
        size = std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0;
    }
    std::printf("%d tagged invoices to one PDF (%ju bytes): %s (target for 1,000: under 2,000 ms)\n", kTagged, size,
                runs.summary().c_str());

    // 3. One invoice of five lines as the PDF an e-mail takes.
    GLO.INVOICENO = kFirstTagged;
    GLO.SENDEMAIL = 1;
    ui->expect_message("Report Printed", rt::Button::Ok);  // no mail takes the PDF: where it went
    PRN_INVOICE();
    GLO.SENDEMAIL = 0;
    const std::filesystem::path one = std::filesystem::current_path() / "Pdf" / "IN00001001.pdf";
    const uintmax_t one_size = std::filesystem::exists(one) ? std::filesystem::file_size(one) : 0;
    std::printf("one-page invoice as PDF: %ju bytes (target under 12 KB)\n", one_size);
    std::fflush(stdout);

    rt::print::set_preview_handler({});
    rt::ui::set_presenter(nullptr);
    // The one-page file's size is the output's own (no machine makes it larger): checked at
    // any size; the times only at the full one.
    const bool correct = pages > 0 && size > 0 && one_size > 0 && one_size < 20 * 1024;
    if (!correct) std::fprintf(stderr, "an output is missing or the one-page invoice is too large\n");
    return bench::verdict(correct, kTagged >= 1000,
                          previews.median() < 200 && runs.median() < 2000 && one_size < 12 * 1024);
}

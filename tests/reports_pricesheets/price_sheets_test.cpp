// The price sheets over data/stock.txt: each member's pages against expected/<case>.txt, the
// price rows by their own price and the setup, the tax-inclusive prices, and the catalog PDF
// whose mail starts only after this run wrote it.
#include "tests/support/source_tree.h"
#include <filesystem>
#include <fstream>

#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/pricesheets/price_sheets.h"
#include "tests/mail/fake_smtp.h"
#include "tests/reports_listing/listing_support.h"
#include "tests/support/fixture_data.h"
#include "tests/support/page_fit.h"

namespace reports_test {
namespace {

const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_pricesheets";

class PriceSheets : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kHere / "data/stock.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.SENDEMAIL = 0;
        // The picture named by the item, in the data folder.
        std::filesystem::copy_file(kHere / "data/item.png", "item.png");
        set_stock_picture("BOLT-10", (std::filesystem::current_path() / "item.png").string());
        set_report_setup([](SetRepRecord& s) {
            s.PRINTPRICEA = s.PRINTPRICEB = s.PRINTPRICEC = s.PRINTPRICED = s.PRINTPRICEE = s.PRINTPRICEF = 1;
            s.PHONESTRING = "Phone:";
            s.PAGENODISPLAY = 1;
        });
    }
    void set_stock_picture(const char* no, const std::string& file) {
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = no;
        ASSERT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign);
        STO.ItemPicture = file;
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }
    static void tag_all() {
        for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5", "WASHER-10", "CLIP-1"}) SETTAGPOS_(tags::TagPosStock, s);
    }
    std::vector<std::string> run(const std::string& procedure, Capture& cap) {
        tag_all();
        EXPECT_TRUE(rt::call_procedure(procedure));
        EXPECT_FALSE(GETTAGPOS_(tags::TagPosStock, "BOLT-10"));  // the list is empty after every run
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    std::string run(const std::string& procedure) {
        Capture cap;
        return golden::join_pages(run(procedure, cap));
    }
};

TEST_F(PriceSheets, EachMemberPrintsItsExpectedPages) {
    const std::pair<const char*, const char*> cases[] = {
        {"PRN:INVENTORYPRICESHEETSTOCKNO", "stockno"},
        {"PRN:INVENTORYPRICESHEETMANUFACTURER", "manufacturer"},
        {"PRN:INVENTORYPRICESHEETDESCRIPTION", "description"},
        {"PRN:INVENTORYPRICESHEETCATEGORY", "category"},
        {"PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT", "stockno_portrait"},
        {"PRN:INVENTORYPRICESHEETCATEGORYPORTRAIT", "category_portrait"},
    };
    for (const auto& [procedure, expected] : cases) {
        SCOPED_TRACE(procedure);
        Capture cap;
        golden::expect_pages("tests/reports_pricesheets/expected", expected, run(procedure, cap));
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const bool landscape = std::string(procedure).find("PORTRAIT") == std::string::npos;
        ASSERT_FALSE(cap.out.printed[0].drawn.empty());
        EXPECT_EQ(cap.out.printed[0].drawn[0].width, landscape ? 11000 : 8500);
        // The picture only on the landscape members, once, for the one item that names one.
        int images = 0;
        for (const auto& page : cap.out.printed[0].drawn)
            for (const auto& op : page.ops) {
                if (op.type != rt::print::PageOp::Image) continue;
                ++images;
                // Clear of the prices beside it.
                for (const auto& t : page_fit::spans(page))
                    if (t.text == "$0.45") {
                        EXPECT_GE(op.x - t.right, 200) << t.right << " " << op.x;
                    }
            }
        EXPECT_EQ(images, landscape ? 1 : 0);
    }
    EXPECT_EQ(reports::pricesheets::price_sheets().size(), 8u);
}

TEST_F(PriceSheets, PriceRowsShowByTheirOwnPriceAndTheSetup) {
    // Levels B and D only: row 1 is the trade price, row 2 the bulk price; an item without them
    // shows no price row at all.
    set_report_setup([](SetRepRecord& s) {
        s.PRINTPRICEA = s.PRINTPRICEC = s.PRINTPRICEE = s.PRINTPRICEF = 0;
        s.PRINTPRICEB = s.PRINTPRICED = 1;
    });
    const std::string pages = run("PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT");
    EXPECT_NE(pages.find("BOLT-10 | Hex bolt, zinc plated, 10 mm | Trade: | $0.40"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Bulk: | $0.30"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("Retail:"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("$0.15"), std::string::npos) << pages;
    EXPECT_NE(pages.find("NUT-10 | Hex nut, zinc plated, 10 mm\n"), std::string::npos) << pages;

    // No level chosen: no row, not a zero without a label.
    set_report_setup([](SetRepRecord& s) { s.PRINTPRICEB = s.PRINTPRICED = 0; });
    const std::string none = run("PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT");
    EXPECT_EQ(none.find("$0.00"), std::string::npos) << none;
    EXPECT_NE(none.find("ROPE-5 | Nylon rope, 5 m\n"), std::string::npos) << none;
}

TEST_F(PriceSheets, AustralianPricesIncludeTheTaxAndSaySo) {
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.DISPLAYTAXTYPE = "Australia (GST)";
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    const std::string pages = run("PRN:INVENTORYPRICESHEETSTOCKNOPORTRAIT");
    EXPECT_NE(pages.find("Prices Include Local Tax."), std::string::npos) << pages;
    EXPECT_NE(pages.find("Each: | $13.75"), std::string::npos) << pages;  // 12.50 and 10 %
    EXPECT_NE(pages.find("Club: | $10.99"), std::string::npos) << pages;
}

TEST_F(PriceSheets, TheCatalogIsMailedOnlyAfterThisRunWroteIt) {
    abc::INIClass ini;
    ini.Init((std::filesystem::current_path() / "mail.ini").string());
    mail::set_settings(&ini);
    mail::set_composer(nullptr);
    mailtest::FakeSmtp server(mailtest::FakeSmtp::Outcome::Accept);
    ini.Update("Mail", "Server", "127.0.0.1");
    ini.Update("Mail", "Port", std::to_string(server.port()));
    ini.Update("Mail", "Security", "none");
    ini.Update("Mail", "Timeout", "10");
    // The company setup's "send attachments" (its catalog's subject set once).
    auto make_pdf = [](bool on) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.MAKEPDF = on;
        SET.EMAILCATALOGESUBJECT = "Our catalog";
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    };
    make_pdf(true);
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    auto writer = [](const rt::print::PageList&, const std::string& path) {
        std::ofstream out(path);
        out << "%PDF-1.4\n";
        return rt::print::PrintResult{bool(out), out ? std::string() : std::string("cannot write"), path};
    };
    // The price sheet by stock number, its catalog going to `writer`.
    auto run_sheet = [&](Capture& cap) {
        cap.out.pdf_writer = writer;
        tag_all();
        EXPECT_TRUE(rt::call_procedure("PRN:INVENTORYPRICESHEETSTOCKNO"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    };

    // The catalog cannot be written (its folder is taken by a file): no mail, and the e-mail
    // switch is not left on.
    std::ofstream("Pdf") << "in the way";
    rt::print::PRINTER().device = "office";
    GLO.SENDEMAIL = 1;
    {
        Capture cap;
        ui->expect_message("Catalog", rt::Button::Ok);
        run_sheet(cap);
        EXPECT_EQ(cap.out.pdfs.size(), 1u);
    }
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_TRUE(GETTAGPOS_(tags::TagPosCustomers, "C1"));  // not mailed
    std::filesystem::remove("Pdf");

    // The setup's "print only PDF" while the company sends no attachments: the catalog is only
    // written; the customers still tagged get no mail.
    set_report_setup([](SetRepRecord& s) { s.PRINTONLYPDF = 1; });
    make_pdf(false);
    {
        Capture cap;
        run_sheet(cap);
        EXPECT_TRUE(cap.out.printed.empty());
        EXPECT_EQ(cap.out.pdfs.size(), 1u);
    }
    EXPECT_TRUE(GETTAGPOS_(tags::TagPosCustomers, "C1"));  // not mailed

    // With attachments: the catalog is written, then the mail goes with it.
    make_pdf(true);
    Capture cap;
    run_sheet(cap);
    server.finish();
    EXPECT_TRUE(cap.out.printed.empty());
    ASSERT_EQ(cap.out.pdfs.size(), 1u);
    EXPECT_EQ(cap.out.pdfs[0].first, reports::pricesheets::catalog_path());
    EXPECT_NE(golden::join_pages(cap.out.pdfs[0].second).find("BOLT-10"), std::string::npos);
    EXPECT_NE(server.data().find("Subject: Our catalog"), std::string::npos);
    EXPECT_NE(server.data().find("filename=\"Catalog.pdf\""), std::string::npos);
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C1"));  // mailed
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_EQ(rt::print::PRINTER().device, "office");  // the printer as it was found
    mail::set_settings(nullptr);
}

}  // namespace
}  // namespace reports_test

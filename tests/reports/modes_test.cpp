// The library's start-up, and the invoice document's memo, stationery and bar-code modes.
#include "data/routines/startup.h"
#include "platform/rt/procedures.h"
#include "reports/frame/startup.h"
#include "tests/reports/support.h"

void PRN_INVOICE();

namespace reports_test {
namespace {

using ModesTest = ReportFixture;

TEST_F(ModesTest, TheTablesStartUpPassesItsObjectsDownThroughReportsOnce) {
    ASSERT_TRUE(reports::init_done());
    // The fixture gave settings but no error manager: the library keeps its own.
    EXPECT_EQ(reports::settings(), &process_settings());
    abc::ErrorClass* own = reports::errors();
    ASSERT_NE(own, nullptr);
    abc::ErrorClass other_errors;
    abc::INIClass other_settings;
    REPORTS_INIT(&other_errors, &other_settings);
    EXPECT_EQ(reports::errors(), own);
    EXPECT_EQ(reports::settings(), &process_settings());
    EXPECT_NE(ACCESS_INVOICE->Errors(), &other_errors);
    for (const char* name : {"REPORTS:INIT", "REPORTS:KILL", "PRN:INVOICE", "PRN:INVOICEREVERSE", "PRN:INVOICETAGGED",
                             "PRN:INVOICETAGGEDREVERSE", "PRN:INVOICERECEIPT", "WIN:PROCESSTAGGEDINVOICE"})
        EXPECT_TRUE(rt::find_procedure(name)) << name;
    REPORTS_KILL();
    REPORTS_KILL();
    EXPECT_TRUE(reports::kill_done());
    EXPECT_TRUE(routines::kill_done());
}

class InvoiceModes : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy", "Carter Tools"}});
        add_invoices({{21, "C1", {{"BOLT", 2, 1.25, "Bolt"}}}});
        edit_invoice(21, [](InvoiceRecord& i) { i.SName = "Cy"; i.SADDRESS = "Dock 3"; });
    }
    std::string run() {
        Capture cap;
        GLO.INVOICENO = 21;
        PRN_INVOICE();
        if (cap.out.printed.size() != 1) return "<nothing printed>";
        drawn = cap.out.printed[0].drawn;
        return join_pages(cap.out.printed[0].pages);
    }
    void edit_customer_zip(const std::string& zip) {
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS = {};
        CUS.CustomerNo = "C1";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.ZipCode = zip;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    std::vector<rt::print::Page> drawn;
};

TEST_F(InvoiceModes, AMemoLetterShowsTheMemoAndLeavesTheInvoiceUnmarked) {
    GLO.STARTUP = 5;
    GLO.MEMOS = "Season's greetings to all our customers";
    GLO.THREADNO = 1;
    const std::string page = run();
    EXPECT_NE(page.find("Season's greetings"), std::string::npos) << page;
    EXPECT_EQ(page.find("Carter Tools"), std::string::npos) << page;
    EXPECT_EQ(page.find("Dock 3"), std::string::npos);
    EXPECT_EQ(printed_mark(21), "");
    EXPECT_EQ(GLO.STARTUP, 0);
    EXPECT_EQ(std::string(GLO.MEMOS), "");
    EXPECT_EQ(GLO.PRINTCHOICE, 1);  // the memo window's flag, handed over
    EXPECT_EQ(GLO.THREADNO, 0);
}

TEST_F(InvoiceModes, PrePrintedStationeryLeavesOutTheFormAndHiddenLinesKeepTheCaptions) {
    GLO.PRINTCHOICE = 1;
    std::string page = run();
    for (const char* gone : {"SOLD TO", "Date:", "INVOICE", "Description"})
        EXPECT_EQ(page.find(gone), std::string::npos) << gone << "\n" << page;
    EXPECT_NE(page.find("Bolt"), std::string::npos);

    GLO.PRINTCHOICE = 0;
    set_report_setup([](SetRepRecord& s) { s.HIDEGRAPHICLINES = 1; });
    page = run();
    EXPECT_NE(page.find("Date:"), std::string::npos);
    EXPECT_NE(page.find("Description"), std::string::npos);
    EXPECT_EQ(page.find("SOLD TO"), std::string::npos);
    for (const auto& op : drawn.at(0).ops) EXPECT_NE(op.type, rt::print::PageOp::Rect) << "a box printed";
}

TEST_F(InvoiceModes, TheBarCodeOfTheCustomersZipPrintsWhenTheSetupAsksForIt) {
    edit_customer_zip("61602-1234");
    auto bars = [&] {
        int n = 0;
        for (const auto& op : drawn.at(0).ops)
            if (op.type == rt::print::PageOp::Rect && op.y > 3200 && op.y < 3400 && op.w < 40) ++n;
        return n;
    };
    run();
    EXPECT_EQ(bars(), 0);
    set_report_setup([](SetRepRecord& s) { s.UPSCSVALUE = 1; });
    run();
    // POSTNET: a frame bar at each end and five bars for each of the nine digits and the check digit.
    EXPECT_EQ(bars(), 52);
}

// The text ops of the first drawn page, by their text.
int text_x(const std::vector<rt::print::Page>& pages, const std::string& text) {
    for (const auto& op : pages.at(0).ops)
        if (op.type == rt::print::PageOp::Text && op.text == text) return op.x;
    return -1;
}
int text_y(const std::vector<rt::print::Page>& pages, const std::string& text) {
    for (const auto& op : pages.at(0).ops)
        if (op.type == rt::print::PageOp::Text && op.text == text) return op.y;
    return -1;
}

// An invoice that is not there prints its form, and no customer an earlier run left behind.
TEST_F(InvoiceModes, AMissingInvoiceShowsNoCustomerOfAnEarlierRun) {
    EXPECT_NE(run().find("C1"), std::string::npos);
    Capture cap;
    GLO.INVOICENO = 99;
    PRN_INVOICE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& page = cap.out.printed[0].pages.at(0);
    EXPECT_NE(page.find("Customer #:"), std::string::npos) << page;
    EXPECT_EQ(page.find("C1"), std::string::npos) << page;
}

// Without item-number and quantity headings the stock number takes the line from its left edge,
// and its heading moves with it, not to the quantity's place.
TEST_F(InvoiceModes, WithoutItemAndQuantityHeadingsTheStockHeadingMovesLeftWithItsNumber) {
    set_report_setup([](SetRepRecord& s) {
        s.ITNOSTRING = s.ITNOSTRING1 = "";
        s.QUANTITYSTRING = s.QUANTITYSTRING1 = "";
    });
    run();
    EXPECT_EQ(text_x(drawn, "BOLT"), 479 + 50);
    EXPECT_EQ(text_x(drawn, "Stock #"), 646);
}

// An invoice without lines gets its totals, but no empty line before them.
TEST_F(InvoiceModes, AnInvoiceWithoutLinesPrintsItsTotalsWithoutABlankLine) {
    add_invoices({{22, "C1", {}}});
    auto subtotal_y = [&] {
        Capture cap;
        GLO.INVOICENO = 22;
        PRN_INVOICE();
        return cap.out.printed.size() == 1 ? text_y(cap.out.printed[0].drawn, "SubTotal:") : -2;
    };
    const int plain = subtotal_y();
    EXPECT_GT(plain, 0);
    set_report_setup([](SetRepRecord& s) { s.ADDBLANKITEMLINE = 1; });
    EXPECT_EQ(subtotal_y(), plain);
}

// A memo letter shows the invoice's percentage discount as the invoice does.
TEST_F(InvoiceModes, AMemoLetterShowsThePercentDiscountAsTheInvoiceDoes) {
    add_invoices({{23, "C1", {{"BOLT", 4, 2.5, "Bolt"}}}}, 0.05, [](InvoiceRecord& i) {
        i.CUSTOMERDISCOUNT = 5;
        i.USEPERCENTDISCOUNT = 1;
    });
    auto page = [&](bool memo) {
        Capture cap;
        GLO.INVOICENO = 23;
        GLO.STARTUP = memo ? 5 : 0;
        GLO.MEMOS = memo ? "Season's greetings" : "";
        GLO.THREADNO = memo ? 1 : 0;
        PRN_INVOICE();
        return cap.out.printed.size() == 1 ? join_pages(cap.out.printed[0].pages) : std::string("<nothing printed>");
    };
    EXPECT_NE(page(false).find("Disc: 5.00%"), std::string::npos) << page(false);
    const std::string letter = page(true);
    EXPECT_NE(letter.find("Season's greetings"), std::string::npos) << letter;
    EXPECT_NE(letter.find("Disc: 5.00%"), std::string::npos) << letter;
}

}  // namespace
}  // namespace reports_test

// The label reports over data/labels.txt: each member's pages against expected/<case>.txt, the
// positions on a used sheet, copies, the sizes, the prompt's Cancel and the tag lists after.
#include <functional>

#include "reports/labels/label_run.h"
#include "tests/reports_labels/label_support.h"

namespace reports_test {
namespace {

const char* const k8160 = "Avery 8160 Laser/InkJet - 2.625\"";
const char* const k8161 = "Avery 8161 Laser/InkJet - 4\"";
const char* const k4144 = "Avery 4144 Dot Matrix - 2.5\"";
const char* const kJ8163 = "Avery J8163 Laser/InkJet - 99.1mm";
const char* const k8163 = "Avery 8163 Laser/InkJet - 2 x 4\"";

class LabelsTest : public LabelFixture {
protected:
    void tag_all() {
        for (const char* c : {"C1", "C2", "C3"}) SETTAGPOS_(tags::TagPosCustomers, c);
        for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5"}) SETTAGPOS_(tags::TagPosStock, s);
        for (const char* v : {"Acme Parts", "Bolt Co"}) SETTAGPOS_(tags::TagPosVendors, v);
    }
    void sizes(const char* address, const char* shipping = "", std::function<void(SetRepRecord&)> more = {}) {
        set_report_setup([&](SetRepRecord& s) {
            s.DISPLAYLABELTYPE = address;
            s.DISPLAYLABEL1TYPE = shipping;
            s.LABELPRINTER = "labels";
            if (more) more(s);
        });
    }
};

TEST_F(LabelsTest, EachMemberPrintsItsExpectedPages) {
    struct Case {
        const char* procedure;
        uint8_t startup;
        const char* prompt;
        const char* first;
        const char* copies;
        const char* address_size;
        const char* shipping_size;
        bool price;
        int32_t list;  // the tag list the member walks (0: none)
        const char* expected;
    };
    const Case cases[] = {
        {"PRN:CUSTOMERLABEL", data::Startup::CustomerAddressLabels, kCustomerPrompt, "1", "1", k8160, "", false, tags::TagPosCustomers, "customer_address"},
        {"PRN:CUSTOMERLABEL", data::Startup::CustomerShippingLabels, kCustomerPrompt, "2", "1", k8160, k8163, false, tags::TagPosCustomers, "customer_shipping"},
        {"PRN:CUSTOMERLABELWITHBARCODE", data::Startup::CustomerAddressLabels, kCustomerPrompt, "1", "1", k8161, "", false, tags::TagPosCustomers, "customer_barcode"},
        {"PRN:INVENTORYLABEL", 0, kStockPrompt, "1", "1", k8160, "", true, tags::TagPosStock, "stock_text"},
        {"PRN:INVENTORYLABELBARCODE", 0, kStockPrompt, "1", "1", kJ8163, "", false, tags::TagPosStock, "stock_barcode"},
        {"PRN:VENDORLABEL", 0, kVendorPrompt, "1", "1", k8161, "", false, tags::TagPosVendors, "vendor"},
        {"PRN:VENDORLABELWITHBARCODE", 0, kVendorPrompt, "1", "1", k8160, "", false, tags::TagPosVendors, "vendor_barcode"},
        {"PRN:USERLABEL", 0, kCompanyPrompt, "1", "3", k4144, "", false, 0, "company"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        sizes(c.address_size, c.shipping_size, [&](SetRepRecord& s) { s.ADDPRICETOINVENTORYLABELS = c.price; });
        tag_all();
        GLO.STARTUP = c.startup;
        Capture cap;
        run(c.procedure, c.prompt, c.first, c.copies);
        ASSERT_EQ(cap.out.printed.size(), 1u);
        golden::expect_pages("tests/reports_labels/expected", c.expected, cap.out.printed[0].pages);
        EXPECT_EQ(cap.out.printed[0].printer.device, "labels");
        // Every end leaves the tag lists empty and the modes reset.
        EXPECT_EQ(GLO.STARTUP, 0);
        EXPECT_EQ(GLO.TESTDATA, 0);
        if (c.list) {
            for (const char* no : {"C1", "BOLT-10", "Acme Parts"}) EXPECT_FALSE(GETTAGPOS_(c.list, no));
        } else {
            EXPECT_TRUE(GETTAGPOS_(tags::TagPosCustomers, "C1"));  // the company labels walk no list
        }
    }
}

TEST_F(LabelsTest, LabelsLandWherePositionsCountOnAUsedSheet) {
    struct Case {
        const char* size;
        const char* first;
        size_t page;    // the page the first label lands on
        int column, row;  // its place there, from 0
    };
    const Case cases[] = {
        {k8160, "5", 0, 1, 1},   // positions 1..4 left blank
        {k8160, "40", 1, 0, 3},  // a whole sheet of 30 blank, then position 10 of the second
        {k8160, "", 0, 0, 0},    // no entry: no blanks
        {k8161, "4", 0, 1, 1},   // two across
        {k4144, "5", 0, 0, 0},   // continuous dot-matrix stock skips nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " from " + c.first);
        sizes(c.size);
        SETTAGPOS_(tags::TagPosCustomers, "C1");
        GLO.STARTUP = data::Startup::CustomerAddressLabels;
        Capture cap;
        run("PRN:CUSTOMERLABEL", kCustomerPrompt, c.first, "1");
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const auto& drawn = cap.out.printed[0].drawn;
        ASSERT_EQ(drawn.size(), c.page + 1);
        const auto* size = reports::labels::label_size(c.size);
        ASSERT_TRUE(size);
        int found = 0;
        for (const Placed& p : placed(drawn[c.page]))
            if (p.text == "Abbott Farms") {
                ++found;
                EXPECT_EQ(p.x, 115 + c.column * size->width + 198);
                EXPECT_GE(p.y, 490 + c.row * size->height);
                EXPECT_LT(p.y, 490 + (c.row + 1) * size->height);
            }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(LabelsTest, CopiesFollowOneAnotherAndZeroPrintsNone) {
    sizes(k8161);
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    SETTAGPOS_(tags::TagPosCustomers, "C2");
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    {
        Capture cap;
        run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "3");
        ASSERT_EQ(cap.out.printed.size(), 1u);
        // Two across: A A / A B / B B.
        const std::string page = cap.out.printed[0].pages.at(0);
        EXPECT_NE(page.find("Abbott Farms | Abbott Farms\n"), std::string::npos) << page;
        EXPECT_NE(page.find("Abbott Farms | Baker & Sons\n"), std::string::npos) << page;
        EXPECT_NE(page.find("Baker & Sons | Baker & Sons\n"), std::string::npos) << page;
    }
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    Capture cap;
    ui->expect_message("NOTE...", rt::Button::Ok);  // "Nothing to Print."
    run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "0");
    const std::string pages = cap.out.printed.empty() ? std::string() : golden::join_pages(cap.out.printed[0].pages);
    EXPECT_EQ(pages.find("Abbott Farms"), std::string::npos) << pages;
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C1"));
}

TEST_F(LabelsTest, StockCopiesFromTheAmountOnHand) {
    sizes(k8160);
    for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5"}) SETTAGPOS_(tags::TagPosStock, s);
    Capture cap;
    int t = rt::START([] { rt::call_procedure("PRN:INVENTORYLABEL"); });
    auto w = ui->wait_window(kStockPrompt);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.check("?ONHAND", true));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string pages = golden::join_pages(cap.out.printed[0].pages);
    // 2.7 on hand gives two labels, none on hand none; categories first (CORDAGE, HARDWARE).
    EXPECT_NE(pages.find("CORDAGE | HARDWARE | HARDWARE\n"), std::string::npos) << pages;
    EXPECT_NE(pages.find("ROPE-5 | BOLT-10 | BOLT-10\n"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("NUT-10"), std::string::npos) << pages;
}

TEST_F(LabelsTest, ASizeNotOfferedAndACancelPrintNothing) {
    // The address size on a shipping run, or a size the setup does not offer.
    for (const char* size : {"", "Letter"}) {
        SCOPED_TRACE(size);
        sizes(size, size);
        SETTAGPOS_(tags::TagPosCustomers, "C1");
        GLO.STARTUP = data::Startup::CustomerShippingLabels;
        Capture cap;
        ui->expect_message("NOTE...", rt::Button::Ok);
        run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "1");
        const std::string pages = cap.out.printed.empty() ? std::string() : golden::join_pages(cap.out.printed[0].pages);
        EXPECT_EQ(pages.find("Abbott"), std::string::npos) << pages;
        EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C1"));
    }
    sizes(k8160);
    SETTAGPOS_(tags::TagPosVendors, "Acme Parts");
    GLO.STARTUP = 5;
    Capture cap;
    run("PRN:VENDORLABEL", kVendorPrompt, "", "", true);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_TRUE(cap.out.previewed.empty());
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosVendors, "Acme Parts"));
    EXPECT_EQ(GLO.STARTUP, 0);
    EXPECT_EQ(GLO.TESTDATA, 0);
    EXPECT_EQ(response, 2);
}

TEST_F(LabelsTest, BarCodesKeepTheirFaceWhenTheSetupSetsFonts) {
    sizes(k8160, "", [](SetRepRecord& s) {
        s.SETFONTS = 1;
        s.TYPEFACE = "Courier New";
        s.FONTSIZE = 8;
    });
    SETTAGPOS_(tags::TagPosStock, "ROPE-5");
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    Capture cap;
    run("PRN:INVENTORYLABELBARCODE", kStockPrompt, "1", "1");
    run("PRN:CUSTOMERLABELWITHBARCODE", kCustomerPrompt, "1", "1");
    ASSERT_EQ(cap.out.printed.size(), 2u);
    for (const auto& job : cap.out.printed) {
        int bars = 0;
        bool digits_as_text = false;
        const auto& page = job.drawn.at(0);
        for (const auto& op : page.ops) {
            bars += op.type == rt::print::PageOp::Rect;
            if (op.type == rt::print::PageOp::Text) {
                digits_as_text |= rt::CLIP(op.text) == "9730112345";
                if (rt::CLIP(op.text) == "*ROPE-5*" || rt::CLIP(op.text) == "Abbott Farms") {
                    EXPECT_EQ(page.fonts.at(op.font).face, "Courier New");
                }
            }
        }
        EXPECT_GT(bars, 20) << job.title;
        EXPECT_FALSE(digits_as_text);
    }
}

// Invoice lines: one label per line of the tagged invoices, in invoice and line order, each
// line's copies together; an invoice without lines gives none.
TEST_F(LabelsTest, InvoiceLinesPrintInInvoiceAndLineOrder) {
    sizes(k8160, "", [](SetRepRecord& s) {
        s.ADDPRICETOINVENTORYLABELS = 1;
        s.STOCKNOSTRING = "STOCK #";
        s.PRICESTRING = "PRICE";
        s.QUANTITYSTRING = "QUANTITY";
    });
    GLO.CURRENCYNAME = "@n$-15.2";
    for (int32_t invoice : {12, 14, 10}) SETTAG_(tags::TagInvoices, invoice);
    SETTAGPOS_(tags::TagPosStock, "ROPE-5");
    Capture cap;
    run("PRN:INVOICELABEL", kStockPrompt, "2", "2");
    EXPECT_EQ(response, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    golden::expect_pages("tests/reports_labels/expected", "invoice_lines", cap.out.printed[0].pages);
    EXPECT_EQ(cap.out.printed[0].printer.device, "labels");
    std::vector<std::string> order;
    for (const auto& page : cap.out.printed[0].drawn)
        for (const Placed& p : placed(page))
            if (p.text.rfind("STOCK # ", 0) == 0) order.push_back(p.text);
    // Rows of three: the blank first position, then the copies side by side.
    EXPECT_EQ(order, (std::vector<std::string>{"STOCK # BOLT-10", "STOCK # BOLT-10", "STOCK # NUT-10", "STOCK # NUT-10",
                                               "STOCK # WASHER-FLAT-10-STAIN", "STOCK # WASHER-FLAT-10-STAIN",
                                               "STOCK # ROPE-5", "STOCK # ROPE-5", "STOCK # HOOK-2", "STOCK # HOOK-2"}));
    for (int32_t invoice : {10, 12, 14}) EXPECT_FALSE(GETTAG_(tags::TagInvoices, invoice));
    EXPECT_TRUE(GETTAGPOS_(tags::TagPosStock, "ROPE-5"));  // only its own list is cleared
    EXPECT_EQ(GLO.TESTDATA, 0);
}

TEST_F(LabelsTest, InvoiceLineLabelsLandOnTheirPositions) {
    struct Case {
        const char* size;
        const char* first;
        int column, row;  // where the first line's label lands, from 0
        int stock_y;      // the stock number's top within the label
    };
    const Case cases[] = {
        {kJ8163, "3", 0, 1, 365},  // two blank positions
        {k4144, "3", 0, 0, 104},   // continuous stock: none
        {k8161, "1", 0, 0, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " from " + c.first);
        sizes(c.size, "", [](SetRepRecord& s) {
            s.STOCKNOSTRING = "STOCK #";
            s.QUANTITYSTRING = "QUANTITY";
        });
        SETTAG_(tags::TagInvoices, 12);
        Capture cap;
        run("PRN:INVOICELABEL", kStockPrompt, c.first, "1");
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const auto* size = reports::labels::label_size(c.size);
        ASSERT_TRUE(size);
        std::vector<Placed> got;
        for (const Placed& p : placed(cap.out.printed[0].drawn.at(0)))
            if (p.text == "STOCK # ROPE-5" || p.text == "Nylon rope, 5 m" || p.text == "QUANTITY 25") got.push_back(p);
        ASSERT_EQ(got.size(), 3u) << cap.out.printed[0].pages.at(0);
        const int left = 115 + c.column * size->width + 198, top = 500 + c.row * size->height;
        for (const Placed& p : got) EXPECT_EQ(p.x, left) << p.text;
        EXPECT_EQ(got[0].y, top + c.stock_y);
        EXPECT_LT(got[0].y, got[1].y);
        EXPECT_LT(got[1].y, got[2].y);           // the quantity on its own line
        EXPECT_LT(got[2].y, top + size->height);  // inside the label
    }
}

TEST_F(LabelsTest, InvoiceLineLabelsCancelledOrWithoutTagsPrintNothingAndClearTheList) {
    sizes(k8160);
    SETTAG_(tags::TagInvoices, 10);
    {
        Capture cap;
        run("PRN:INVOICELABEL", kStockPrompt, "", "", true);
        EXPECT_TRUE(cap.out.printed.empty());
        EXPECT_EQ(response, 2);
        EXPECT_FALSE(GETTAG_(tags::TagInvoices, 10));
        EXPECT_EQ(GLO.TESTDATA, 0);
    }
    // Only an invoice without lines tagged: no label.
    SETTAG_(tags::TagInvoices, 14);
    Capture cap;
    run("PRN:INVOICELABEL", kStockPrompt, "1", "1");
    const std::string pages = cap.out.printed.empty() ? std::string() : golden::join_pages(cap.out.printed[0].pages);
    EXPECT_EQ(pages.find("Quantity"), std::string::npos) << pages;
    EXPECT_FALSE(GETTAG_(tags::TagInvoices, 14));
}

TEST_F(LabelsTest, ThePrintedInvoiceIsFollowedByItsLineLabels) {
    sizes(k8160, "", [](SetRepRecord& s) { s.PRINTINVOICELABELS = 1; });
    SETTAG_(tags::TagInvoices, 12);
    GLO.INVOICENO = 12;
    Capture cap;
    ui->expect_message("Excuse me...", rt::Button::Ok);  // blank labels in, please
    run("PRN:INVOICE", kStockPrompt, "1", "1");
    ASSERT_EQ(cap.out.printed.size(), 2u);
    const std::string labels = golden::join_pages(cap.out.printed[1].pages);
    EXPECT_NE(labels.find("Nylon rope, 5 m | Cup hook"), std::string::npos) << labels;
    EXPECT_FALSE(GETTAG_(tags::TagInvoices, 12));
}

TEST_F(LabelsTest, InvoiceLineStockNumberIsCutAfterALongCaption) {
    sizes(k8161, "", [](SetRepRecord& s) { s.STOCKNOSTRING = "SHELF AND STOCK NO.:"; });
    SETTAG_(tags::TagInvoices, 10);
    Capture cap;
    run("PRN:INVOICELABEL", kStockPrompt, "1", "1");
    ASSERT_EQ(cap.out.printed.size(), 1u);
    // 20 characters of caption, a blank, and 9 of the stock number.
    EXPECT_NE(cap.out.printed[0].pages.at(0).find("SHELF AND STOCK NO.: WASHER-FL\n"), std::string::npos)
        << cap.out.printed[0].pages.at(0);
}

}  // namespace
}  // namespace reports_test

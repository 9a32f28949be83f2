// The label reports over data/labels.txt: each member's pages against expected/<case>.txt, the
// positions on a used sheet, copies, the sizes, the prompt's Cancel and the tag lists after.
#include <functional>

#include "reports/labels/label_run.h"
#include "tests/reports_labels/label_support.h"
#include "tests/support/page_fit.h"

namespace reports_test {
namespace {

// These names do double duty: sizes() writes them into the report setup for the member to read,
// and the tests hand the same text to label_size() for the measurements. A change of spelling has
// to reach both.
const char* const k8160 = "Avery 8160 Laser/InkJet - 2.625\"";
const char* const k8161 = "Avery 8161 Laser/InkJet - 4\"";
const char* const k4144 = "Avery 4144 Dot Matrix - 2.5\"";
const char* const kJ8163 = "Avery J8163 Laser/InkJet - 99.1mm";
const char* const k8163 = "Avery 8163 Laser/InkJet - 2 x 4\"";
const char* const k8164 = "Avery 8164 Laser/InkJet - 3 1/3 x 4\"";
const char* const kJ8165 = "Avery J8165 Laser/InkJet - 99.1 x 67.7mm";

// The usual order in a test: sizes() writes the report setup, tags and GLO.STARTUP say what to
// print, a Capture is opened, and run() from LabelFixture starts the member and answers its
// prompt. Tags and mode have to be set again before a further run, because a run clears its own
// list and resets the mode.
class LabelsTest : public LabelFixture {
protected:
    // Fills three lists although a member walks one at most. For the company labels the customer
    // tags are there to be found untouched afterwards.
    void tag_all() {
        for (const char* c : {"C1", "C2", "C3"}) SETTAGPOS_(tags::TagPosCustomers, c);
        for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5"}) SETTAGPOS_(tags::TagPosStock, s);
        for (const char* v : {"Acme Parts", "Bolt Co"}) SETTAGPOS_(tags::TagPosVendors, v);
    }
    // Without a shipping size the setting becomes blank, not left as it was. The `more` edit comes
    // last, so it can also override the sizes and the printer set here.
    void sizes(const char* address, const char* shipping = "", std::function<void(SetRepRecord&)> more = {}) {
        set_report_setup([&](SetRepRecord& s) {
            s.DISPLAYLABELTYPE = address;
            s.DISPLAYLABEL1TYPE = shipping;
            s.LABELPRINTER = "labels";
            if (more) more(s);
        });
    }
    // The company setup as the tests change it.
    template <class F>
    void company(F edit) {
        // The ASSERT macros return from the function they stand in, which is why this helper is
        // void and reports nothing to its caller.
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        // The key value has to be in the record buffer before the fetch, which finds the company
        // record by it.
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
        // The edit works on the fetched record, so fields it doesn't name keep their stored
        // values. Changes from several calls in one test therefore add up.
        edit(SET);
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }
    // The texts of the first label of the first page, top to bottom (left to right on a line).
    std::vector<std::string> first_label(const Output::Job& job, const char* size) {
        // The size must be one that label_size() knows, since the result is used without a check.
        const auto* s = reports::labels::label_size(size);
        std::vector<Placed> in;
        // The first label lies in the top left corner, its left edge at 115 and its top at 500 in
        // thousandths of an inch, so upper bounds are enough. A text counts by its left edge: one
        // that starts in this label but runs into the next is still taken.
        for (const Placed& p : placed(job.drawn.at(0)))
            if (p.x < 115 + s->width && p.y < 500 + s->height) in.push_back(p);
        // Texts share a line only when their y is exactly equal; x decides between them, and a
        // full tie keeps the order in which the page drew them.
        std::stable_sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        std::vector<std::string> lines;
        for (const Placed& p : in) lines.push_back(p.text);
        return lines;
    }
};

// A table of runs, one per member and mode, with the printed pages compared to stored ones and the
// global state checked after each run.
TEST_F(LabelsTest, EachMemberPrintsItsExpectedPages) {
    struct Case {
        const char* procedure;
        // The mode put in GLO.STARTUP, which tells the customer member whether address or shipping
        // labels are wanted; the stock, vendor and company cases pass 0.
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
    // The shipping case sets a different size for each setting, so its pages show which of the two
    // was read. It also starts at position 2, which leaves one blank label in front.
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
    // The price lines are formatted with this picture, and the label fixture's own SetUp sets
    // none.
    GLO.CURRENCYNAME = "@n$-15.2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        sizes(c.address_size, c.shipping_size, [&](SetRepRecord& s) { s.ADDPRICETOINVENTORYLABELS = c.price; });
        // Tagged again on each turn, as the member before has emptied the list it walked.
        tag_all();
        GLO.STARTUP = c.startup;
        // A Capture for each case keeps the jobs apart, so that printed[0] below is this case's
        // job and not an earlier one.
        Capture cap;
        run(c.procedure, c.prompt, c.first, c.copies);
        ASSERT_EQ(cap.out.printed.size(), 1u);
        golden::expect_pages("tests/reports_labels/expected", c.expected, cap.out.printed[0].pages);
        // The device is the name that sizes() stored as the label printer, so the job did not go
        // to some other printer.
        EXPECT_EQ(cap.out.printed[0].printer.device, "labels");
        // Every end leaves the tag lists empty and the modes reset.
        EXPECT_EQ(GLO.STARTUP, 0);
        EXPECT_EQ(GLO.TESTDATA, 0);
        if (c.list) {
            // Asks the one list for a name of each kind. Only the name that belongs to the list
            // was tagged in it, so one of the three does the work and the table needs no column
            // for it.
            for (const char* no : {"C1", "BOLT-10", "Acme Parts"}) EXPECT_FALSE(GETTAGPOS_(c.list, no));
        } else {
            EXPECT_TRUE(GETTAGPOS_(tags::TagPosCustomers, "C1"));  // the company labels walk no list
        }
    }
}

// Prints a single customer from a given first position and works out from the label size where the
// name has to land.
TEST_F(LabelsTest, LabelsLandWherePositionsCountOnAUsedSheet) {
    struct Case {
        const char* size;
        const char* first;
        size_t page;    // the page the first label lands on
        int column, row;  // its place there, from 0
    };
    // The first label's index is the position less one; the column is the remainder by the labels
    // across, the row the quotient. Position 5 on a sheet three across: index 4, column 1, row 1.
    // Position 40: 39 blanks, 30 of them fill the first sheet, and index 9 on the second gives
    // column 0, row 3.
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
        // The blank sheet in front counts as a drawn page, and no page may follow the one that
        // holds the label.
        ASSERT_EQ(drawn.size(), c.page + 1);
        const auto* size = reports::labels::label_size(c.size);
        ASSERT_TRUE(size);
        int found = 0;
        for (const Placed& p : placed(drawn[c.page]))
            if (p.text == "Abbott Farms") {
                ++found;
                // The label width serves as the step from column to column, and 198 is the indent
                // of the name within its label. In column 0 the name starts at 115 + 198 = 313.
                EXPECT_EQ(p.x, 115 + c.column * size->width + 198);
                // Across the page the place is exact, but down the page the name need only fall in
                // the band of its row, since the line it takes within the label is not the matter
                // here.
                EXPECT_GE(p.y, 490 + c.row * size->height);
                EXPECT_LT(p.y, 490 + (c.row + 1) * size->height);
            }
        // The checks above run only for a name that was found, so the count keeps a page without
        // the name from passing; it also rules out a second copy.
        EXPECT_EQ(found, 1);
    }
}

TEST_F(LabelsTest, CopiesFollowOneAnotherAndZeroPrintsNone) {
    // Two labels across make the order of copies visible. Three copies of two customers kept
    // together give the rows A A, A B, B B; whole sets in turn would give A B three times.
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
        // The page text joins what stands on one line with " | ", so each search is for a pair of
        // neighbouring labels.
        EXPECT_NE(page.find("Abbott Farms | Abbott Farms\n"), std::string::npos) << page;
        EXPECT_NE(page.find("Abbott Farms | Baker & Sons\n"), std::string::npos) << page;
        EXPECT_NE(page.find("Baker & Sons | Baker & Sons\n"), std::string::npos) << page;
    }
    // The run above emptied the list and reset the mode. Without these two lines the second run
    // would have no customer, and its result would say nothing about zero copies.
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    Capture cap;
    // Has to be set up before run(), because the message appears while run() is still waiting for
    // the member's thread.
    ui->expect_message("NOTE...", rt::Button::Ok);  // "Nothing to Print."
    run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "0");
    // Passes with no job at all as well as with a job that carries no label, so the guard on an
    // empty list is needed before the first job is read.
    const std::string pages = cap.out.printed.empty() ? std::string() : golden::join_pages(cap.out.printed[0].pages);
    EXPECT_EQ(pages.find("Abbott Farms"), std::string::npos) << pages;
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C1"));
}

TEST_F(LabelsTest, StockCopiesFromTheAmountOnHand) {
    sizes(k8160);
    for (const char* s : {"BOLT-10", "NUT-10", "ROPE-5"}) SETTAGPOS_(tags::TagPosStock, s);
    Capture cap;
    // Starts the member itself instead of calling run(), which would type a first position; here
    // the prompt's proposals stay and only the on-hand box is ticked.
    int t = rt::START([] { rt::call_procedure("PRN:INVENTORYLABEL"); });
    auto w = ui->wait_window(kStockPrompt);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.check("?ONHAND", true));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string pages = golden::join_pages(cap.out.printed[0].pages);
    // 2.7 on hand gives two labels, none on hand none; categories first (CORDAGE, HARDWARE).
    EXPECT_NE(pages.find("Category: CORDAGE | Category: HARDWARE | Category: HARDWARE\n"), std::string::npos) << pages;
    // One row of three across: the rope comes first through its category, although BOLT-10 was
    // tagged before it, and the two bolt labels stand side by side.
    EXPECT_NE(pages.find("Stock #: ROPE-5 | Stock #: BOLT-10 | Stock #: BOLT-10\n"), std::string::npos) << pages;
    // NUT-10 was tagged like the others, so its absence comes from the amount on hand and not from
    // the tag list.
    EXPECT_EQ(pages.find("NUT-10"), std::string::npos) << pages;
}

TEST_F(LabelsTest, ASizeNotOfferedAndACancelPrintNothing) {
    // The address size on a shipping run, or a size the setup does not offer.
    for (const char* size : {"", "Letter"}) {
        SCOPED_TRACE(size);
        // Both settings get the same unusable size, so the run can't find a good one in the other
        // setting.
        sizes(size, size);
        SETTAGPOS_(tags::TagPosCustomers, "C1");
        GLO.STARTUP = data::Startup::CustomerShippingLabels;
        Capture cap;
        ui->expect_message("NOTE...", rt::Button::Ok);
        // The prompt is answered as usual; the size is only turned down by the message expected
        // above, and the tag list must be empty even then.
        run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "1");
        const std::string pages = cap.out.printed.empty() ? std::string() : golden::join_pages(cap.out.printed[0].pages);
        EXPECT_EQ(pages.find("Abbott"), std::string::npos) << pages;
        EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C1"));
    }
    sizes(k8160);
    SETTAGPOS_(tags::TagPosVendors, "Acme Parts");
    // Any mode but 0 would do; it has to differ from 0 for the check after the cancel to show that
    // the mode was reset.
    GLO.STARTUP = 5;
    Capture cap;
    // With cancel set, run() presses Cancel and types neither the position nor the copies, so both
    // are passed empty.
    run("PRN:VENDORLABEL", kVendorPrompt, "", "", true);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_TRUE(cap.out.previewed.empty());
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosVendors, "Acme Parts"));
    EXPECT_EQ(GLO.STARTUP, 0);
    EXPECT_EQ(GLO.TESTDATA, 0);
    // The member's thread stores its answer before it ends, and run() waits for that thread, so
    // the value read here belongs to this run.
    EXPECT_EQ(response, 2);
}

// The typeface in the setup applies to the texts of a label, while the bars are drawn as
// rectangles and so do not depend on a font.
TEST_F(LabelsTest, BarCodesKeepTheirFaceWhenTheSetupSetsFonts) {
    sizes(k8160, "", [](SetRepRecord& s) {
        s.SETFONTS = 1;
        s.TYPEFACE = "Courier New";
        s.FONTSIZE = 8;
    });
    SETTAGPOS_(tags::TagPosStock, "ROPE-5");
    SETTAGPOS_(tags::TagPosCustomers, "C1");
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    // One Capture spans both runs, so the stock job and the customer job are gathered in one list
    // and checked by the same loop.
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
                // These are the digits of the customer's postal bar code. Found as a text, they
                // would mean that the code had been written out in the setup's typeface instead of
                // drawn.
                digits_as_text |= rt::CLIP(op.text) == "9730112345";
                // One ordinary text from each job, to show that the setup's typeface did take
                // effect and the bars were tested under it.
                if (rt::CLIP(op.text) == "*ROPE-5*" || rt::CLIP(op.text) == "Abbott Farms") {
                    EXPECT_EQ(page.fonts.at(op.font).face, "Courier New");
                }
            }
        }
        // A lower limit, not the exact number of bars; it is enough to tell a drawn code from a
        // few stray lines.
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
    // Tagged out of order, so that labels in the order 10, 12 can't come from the order of
    // tagging. Invoice 14 has no lines and adds nothing to the list expected below.
    for (int32_t invoice : {12, 14, 10}) SETTAG_(tags::TagInvoices, invoice);
    // A tag in a list that this member does not walk, there to be found again at the end.
    SETTAGPOS_(tags::TagPosStock, "ROPE-5");
    Capture cap;
    // Five invoice lines with two copies make ten labels; with the blank first position they take
    // eleven places, which is four rows of three.
    run("PRN:INVOICELABEL", kStockPrompt, "2", "2");
    EXPECT_EQ(response, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    golden::expect_pages("tests/reports_labels/expected", "invoice_lines", cap.out.printed[0].pages);
    EXPECT_EQ(cap.out.printed[0].printer.device, "labels");
    // Gathers the stock numbers as the pages drew them, without sorting, so the comparison checks
    // the order of printing itself.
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
    // Position 3 on a sheet two across leaves two blanks: index 2, so column 0 of row 1. The last
    // number is measured from the top of the label, because the sizes place their lines
    // differently.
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
        // Takes only the texts of the invoice's first line; the label for its other line is passed
        // over, as none of its texts is in this list.
        for (const Placed& p : placed(cap.out.printed[0].drawn.at(0)))
            if (p.text == "STOCK # ROPE-5" || p.text == "Nylon rope, 5 m" || p.text == "QUANTITY 25") got.push_back(p);
        // Has to stop the test here, because the lines below read three entries by index. They
        // rely on the drawing order too: stock number, description, quantity.
        ASSERT_EQ(got.size(), 3u) << cap.out.printed[0].pages.at(0);
        // The indent is 146 for the three sizes, so in column 0 the texts start at 115 + 146 =
        // 261.
        const int left = 115 + c.column * size->width + 146, top = 500 + c.row * size->height;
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
        // The block ends this Capture before the next one is opened for the second run.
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
    // Registered ahead of the run, since the member shows it between the invoice and the label
    // prompt, while run() is waiting for that prompt's window.
    ui->expect_message("Excuse me...", rt::Button::Ok);  // blank labels in, please
    run("PRN:INVOICE", kStockPrompt, "1", "1");
    // Two jobs from one call: the invoice first, then its labels, which is why the labels are read
    // from the second.
    ASSERT_EQ(cap.out.printed.size(), 2u);
    const std::string labels = golden::join_pages(cap.out.printed[1].pages);
    // The two lines of invoice 12 side by side, in line order, with one copy of each.
    EXPECT_NE(labels.find("Nylon rope, 5 m | Cup hook"), std::string::npos) << labels;
    EXPECT_FALSE(GETTAG_(tags::TagInvoices, 12));
}

TEST_F(LabelsTest, InvoiceLineStockNumberIsCutAfterALongCaption) {
    // The caption and the number share 30 characters: 20 + 1 leave 9. With "STOCK #" the same
    // 20-character number fits whole, as 7 + 1 + 20 is 28.
    sizes(k8161, "", [](SetRepRecord& s) { s.STOCKNOSTRING = "SHELF AND STOCK NO.:"; });
    SETTAG_(tags::TagInvoices, 10);
    Capture cap;
    run("PRN:INVOICELABEL", kStockPrompt, "1", "1");
    ASSERT_EQ(cap.out.printed.size(), 1u);
    // 20 characters of caption, a blank, and 9 of the stock number.
    EXPECT_NE(cap.out.printed[0].pages.at(0).find("SHELF AND STOCK NO.: WASHER-FL\n"), std::string::npos)
        << cap.out.printed[0].pages.at(0);
}

// The lines of a stock label by the label's kind and the setup: captions before the values,
// the description (or short description) with its price, the bar-code label's lines in order.
TEST_F(LabelsTest, StockLabelLinesFollowTheSetup) {
    struct Case {
        const char* procedure;
        const char* item;
        // The first two go into the report setup, the third into the company record; the last two
        // both concern the short description but act on different kinds of label.
        bool price, short_for_part, short_description;
        std::vector<std::string> lines;
    };
    // On the bar-code label the price takes the place of the category and the short description
    // that of the part number, so its number of lines stays at three. On the text label both act
    // on the description line instead.
    const Case cases[] = {
        {"PRN:INVENTORYLABEL", "BOLT-10", true, false, false,
         {"Category: HARDWARE", "Stock #: BOLT-10", "Part #: B10", "Hex bolt, zinc, 10 mm - Price: $0.45"}},
        {"PRN:INVENTORYLABEL", "BOLT-10", false, false, true, {"Category: HARDWARE", "Stock #: BOLT-10", "Part #: B10", "Bolt 10"}},
        // A blank short description leaves only the price.
        {"PRN:INVENTORYLABEL", "HOOK-2", true, false, true, {"Category: HARDWARE", "Stock #: HOOK-2", "Part #: H2", "- Price: $0.90"}},
        // A description past 40 characters goes on, wrapped in its box.
        {"PRN:INVENTORYLABEL", "HOOK-2", false, false, false,
         {"Category: HARDWARE", "Stock #: HOOK-2", "Part #: H2", "Cup hook, brass plated, in a box of one hundred", "with screws"}},
        {"PRN:INVENTORYLABELBARCODE", "BOLT-10", false, false, false, {"Category: HARDWARE", "Part #: B10", "*BOLT-10*"}},
        {"PRN:INVENTORYLABELBARCODE", "BOLT-10", true, true, false, {"Price: $0.45", "Bolt 10", "*BOLT-10*"}},
        // No short description: the part number stays.
        {"PRN:INVENTORYLABELBARCODE", "HOOK-2", false, true, false, {"Category: HARDWARE", "Part #: H2", "*HOOK-2*"}},
    };
    GLO.CURRENCYNAME = "@n$-15.2";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + c.item);
        sizes(k8161, "", [&](SetRepRecord& s) {
            s.ADDPRICETOINVENTORYLABELS = c.price;
            s.ADDSHORTDESCRIPTIONTOSTOCKNO = c.short_for_part;
        });
        // Written on each turn, also when false, because the company record keeps the value of the
        // case before.
        company([&](SetUpRecord& s) { s.USESHORTDESCRIPTION = c.short_description; });
        SETTAGPOS_(tags::TagPosStock, c.item);
        Capture cap;
        run(c.procedure, kStockPrompt, "1", "1");
        ASSERT_EQ(cap.out.printed.size(), 1u);
        // Compares the whole list, so an extra, missing or misplaced line fails as well as a wrong
        // one.
        EXPECT_EQ(first_label(cap.out.printed[0], k8161), c.lines);
    }
}

// A description too long for its box gives up its end, marked "...", so that the price printed
// after it stays on the label, on every text label size.
TEST_F(LabelsTest, ALongDescriptionKeepsThePriceOnTheLabel) {
    // Changes the stock item in the file, and closes it, before the first run, since the member
    // reads the item from there and not from this test.
    ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
    STO.StockNo = "HOOK-2";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    STO.Description = "Cup hook, brass plated, for cup boards, shelves and hanging rails, sold in a box of one hundred "
                      "with the screws, the wall plugs and a drilling guide";
    ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
    ACCESS_STOCK->Close();
    GLO.CURRENCYNAME = "@n$-15.2";
    for (const char* size : {k8161, kJ8163, k8160, k4144}) {
        SCOPED_TRACE(size);
        sizes(size, "", [](SetRepRecord& s) { s.ADDPRICETOINVENTORYLABELS = 1; });
        SETTAGPOS_(tags::TagPosStock, "HOOK-2");
        Capture cap;
        run("PRN:INVENTORYLABEL", kStockPrompt, "1", "1");
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const auto lines = first_label(cap.out.printed[0], size);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Category: HARDWARE");
        std::string description;
        for (size_t i = 3; i < lines.size(); ++i) description += (i > 3 ? " " : "") + lines[i];
        const std::string tail = "... - Price: $0.90";
        // The length is tested first because the subtraction is unsigned and would wrap on a
        // shorter text. Asking for more than the tail also demands some description before the
        // dots.
        EXPECT_TRUE(description.size() > tail.size() && description.compare(description.size() - tail.size(), tail.size(), tail) == 0)
            << description;
        // The beginning has to survive, so the text lost to make room comes from the end of the
        // description.
        EXPECT_EQ(description.rfind("Cup hook, brass plated", 0), 0u) << description;
        for (const auto& page : cap.out.printed[0].drawn) {
            const auto* s = reports::labels::label_size(size);
            // Compared with an empty list instead of testing a flag, so that a failure prints the
            // entries found.
            EXPECT_EQ(page_fit::outside_labels(page, 115, s->width), std::vector<std::string>{});
        }
    }
}

// The company's own labels and the return address of a shipping label: their lines by the tax
// system, the address lines set and the telephone settings.
TEST_F(LabelsTest, CompanyAddressLinesFollowTheTaxSystemAndSetup) {
    struct Case {
        const char* tax;
        const char* address2;
        const char* address3;
        const char* fax;
        bool no_phone;
        std::vector<std::string> company_label;  // PRN:USERLABEL
        std::vector<std::string> return_address;  // PRN:CUSTOMERLABEL, shipping
    };
    const std::string us = "United States (TAX)";
    // No company label here runs past five lines: with both extra address lines set, the telephone
    // line is dropped. The third address line appears only when the second is set too, and the
    // return address shows a telephone only in the case where the second is blank and telephones
    // are allowed.
    const Case cases[] = {
        {"Canadian (HST)", "Suite 5", "", "503-555-0109", false,
         {"Northwind Supply", "400 Harbor Way", "Portland OR", "97209  USA", "Ph: 503-555-0100 / Fax: 503-555-0109"},
         {"Northwind Supply", "400 Harbor Way", "Suite 5", "Portland, OR   97209 USA"}},
        {"United States (TAX)", "", "Dock 3", "", false,
         {"Northwind Supply", "400 Harbor Way", "Portland OR 97209  USA", "Ph: 503-555-0100"},
         {"Northwind Supply", "400 Harbor Way", "Portland, OR   97209 USA", "Phone: 503-555-0100"}},
        {"United States (TAX)", "Suite 5", "", "503-555-0109", false,
         {"Northwind Supply", "400 Harbor Way", "Suite 5", "Portland OR 97209  USA", "Ph: 503-555-0100 / Fax: 503-555-0109"},
         {"Northwind Supply", "400 Harbor Way", "Suite 5", "Portland, OR   97209 USA"}},
        {"United States (TAX)", "Suite 5", "Dock 3", "503-555-0109", false,
         {"Northwind Supply", "400 Harbor Way", "Suite 5", "Dock 3", "Portland OR 97209  USA"},
         {"Northwind Supply", "400 Harbor Way", "Suite 5", "Dock 3", "Portland, OR   97209 USA"}},
        {"European (VAT)", "", "", "503-555-0109", true,
         {"Northwind Supply", "400 Harbor Way", "97209 Portland OR  USA"},
         // The country once, on its own line.
         {"Northwind Supply", "400 Harbor Way", "Portland Multnomah 97209 OR", "USA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tax) + " " + c.address2 + "/" + c.address3);
        // Sets all the varying fields on each turn, blank ones too, so nothing is left from the
        // case before; the telephone number stays as the fixture has it.
        company([&](SetUpRecord& s) {
            s.DISPLAYTAXTYPE = c.tax;
            s.ADDRESS2 = c.address2;
            s.ADDRESS3 = c.address3;
            s.COUNTY = "Multnomah";
            s.FAXNO = c.fax;
        });
        // The two runs below read different settings: the company label takes the address size,
        // the shipping label the shipping size.
        sizes(k4144, k8163, [&](SetRepRecord& s) {
            s.NOCOMPANYPHONENO = c.no_phone;
            s.PHONESTRING = "Phone:";
        });
        Capture cap;
        run("PRN:USERLABEL", kCompanyPrompt, "1", "1");
        SETTAGPOS_(tags::TagPosCustomers, "C3");  // no ship-to address: the label carries only the return address
        GLO.STARTUP = data::Startup::CustomerShippingLabels;
        run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "1");
        ASSERT_EQ(cap.out.printed.size(), 2u);
        EXPECT_EQ(first_label(cap.out.printed[0], k4144), c.company_label);
        std::vector<std::string> from = first_label(cap.out.printed[1], k8163);
        // Needed before the caption lines are cut off: with fewer than two entries the range from
        // begin() + 1 to end() - 1 would be invalid.
        ASSERT_GE(from.size(), 2u);
        EXPECT_EQ(from.front(), "FROM:");
        EXPECT_EQ(from.back(), "TO:");
        EXPECT_EQ(std::vector<std::string>(from.begin() + 1, from.end() - 1), c.return_address);
    }
    // A fax alone is no telephone line.
    company([](SetUpRecord& s) {
        // The address lines are not set here because the last case above left both blank; a case
        // added after it would change the lines expected below.
        s.DISPLAYTAXTYPE = "United States (TAX)";
        s.PHONENO = "";
        s.FAXNO = "503-555-0109";
    });
    sizes(k4144);
    Capture cap;
    run("PRN:USERLABEL", kCompanyPrompt, "1", "1");
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(first_label(cap.out.printed[0], k4144),
              (std::vector<std::string>{"Northwind Supply", "400 Harbor Way", "Portland OR 97209  USA"}));
}

// Each address size puts the customer's lines where its layout has them: the name first on the
// 8161 size, the ship-to address and its telephone on the J8163 size.
TEST_F(LabelsTest, AddressSizesPrintTheirOwnLines) {
    // The same customer and mode throughout, so the differences between the lists come from the
    // size alone.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {k8160, {"Abbott Farms", "12 Mill Road", "Salem OR  97301 USA", "Ruth Abbott"}},
        {k8161, {"Ruth Abbott", "Abbott Farms", "12 Mill Road", "Salem OR  97301 USA"}},
        {kJ8163, {"Abbott Farms Barn", "88 Orchard Lane", "Keizer OR  97303 USA", "Ruth Abbott", "503-555-0177"}},
    };
    for (const auto& [size, lines] : cases) {
        SCOPED_TRACE(size);
        sizes(size);
        SETTAGPOS_(tags::TagPosCustomers, "C1");
        GLO.STARTUP = data::Startup::CustomerAddressLabels;
        Capture cap;
        run("PRN:CUSTOMERLABEL", kCustomerPrompt, "1", "1");
        ASSERT_EQ(cap.out.printed.size(), 1u);
        EXPECT_EQ(first_label(cap.out.printed[0], size), lines);
    }
}

// Values as wide as their fields, in the widest letter, on every member and every size: each
// text stays inside its own label, apart from the texts beside it and clear of the bar codes.
TEST_F(LabelsTest, NoTextLeavesItsLabelOnAnySize) {
    reports_fixture::load(kLabelTests / "data/wide.txt");
    // The stock number in the wide data, twenty letters long; the vendors' key there is forty
    // letters and is built in their own entries.
    const std::string wide(20, 'W');
    struct Member {
        const char* procedure;
        const char* prompt;
        uint8_t startup;
        bool shipping;
        // A function, because the lists differ in their calls and keys; the company labels walk no
        // list, so theirs does nothing.
        std::function<void()> tag;
    };
    const Member members[] = {
        {"PRN:CUSTOMERLABEL", kCustomerPrompt, data::Startup::CustomerAddressLabels, false, [] { SETTAGPOS_(tags::TagPosCustomers, "W1"); }},
        {"PRN:CUSTOMERLABEL", kCustomerPrompt, data::Startup::CustomerShippingLabels, true, [] { SETTAGPOS_(tags::TagPosCustomers, "W1"); }},
        {"PRN:CUSTOMERLABELWITHBARCODE", kCustomerPrompt, data::Startup::CustomerAddressLabels, false, [] { SETTAGPOS_(tags::TagPosCustomers, "W1"); }},
        {"PRN:INVENTORYLABEL", kStockPrompt, 0, false, [&] { SETTAGPOS_(tags::TagPosStock, wide); }},
        {"PRN:INVENTORYLABELBARCODE", kStockPrompt, 0, false, [&] { SETTAGPOS_(tags::TagPosStock, wide); }},
        {"PRN:VENDORLABEL", kVendorPrompt, 0, false, [] { SETTAGPOS_(tags::TagPosVendors, std::string(40, 'W')); }},
        {"PRN:VENDORLABELWITHBARCODE", kVendorPrompt, 0, false, [] { SETTAGPOS_(tags::TagPosVendors, std::string(40, 'W')); }},
        {"PRN:USERLABEL", kCompanyPrompt, 0, false, [] {}},
        {"PRN:INVOICELABEL", kStockPrompt, 0, false, [] { SETTAG_(tags::TagInvoices, 20); }},
    };
    // Shipping labels have sizes of their own, so that member runs on three and the other eight on
    // four: 35 runs in all.
    for (const Member& m : members)
        for (const char* size : m.shipping ? std::vector<const char*>{k8163, k8164, kJ8165}
                                           : std::vector<const char*>{k4144, k8160, k8161, kJ8163}) {
            SCOPED_TRACE(std::string(m.procedure) + " on " + size);
            // Both settings get the size under test, so it applies whichever of them the member
            // reads. The price is switched on to make the stock texts longer.
            sizes(size, size, [](SetRepRecord& s) { s.ADDPRICETOINVENTORYLABELS = 1; });
            // Belongs inside the inner loop, as does the mode below: the run on the size before
            // has emptied the list and reset the mode.
            m.tag();
            GLO.STARTUP = m.startup;
            Capture cap;
            // Three copies: a full row on every size, each label beside another.
            run(m.procedure, m.prompt, "1", "3");
            ASSERT_EQ(cap.out.printed.size(), 1u);
            const auto* s = reports::labels::label_size(size);
            // All the pages are checked, not just the first, because three copies on a size with
            // one label across may need more than one.
            for (const auto& page : cap.out.printed[0].drawn) {
                EXPECT_EQ(page_fit::outside_labels(page, 115, s->width), std::vector<std::string>{});
                EXPECT_EQ(page_fit::crowded(page, 115), std::vector<std::string>{});
                EXPECT_EQ(page_fit::struck_by_bars(page), std::vector<std::string>{});
            }
        }
}

}  // namespace
}  // namespace reports_test

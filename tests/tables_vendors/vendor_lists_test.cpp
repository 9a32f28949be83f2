// The vendor's stock items, its purchase history and the tagged vendor selection.
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tables/frame/calls.h"
#include "tables/vendors/vendors.h"
#include "tests/tables_vendors/vendor_fixture.h"

using namespace vendors_test;
using rt::ui::headless::Driven;

namespace {

class VendorLists : public VendorFixture {
protected:
    void SetUp() override {
        VendorFixture::SetUp();
        add_vendors({{"Acme Supply", "AC-1"}, {"Bolt Works", "BW-7"}});
    }
    // A stock item as the stock form saves it (its on hand and the count of items posted).
    void add_stock(const std::string& no, const std::string& part, const std::string& vendor, double on_hand = 10,
                   double min = 0) {
        StockRecord item{};
        item.StockNo = no;
        item.PartNo = part;
        item.Vendor = vendor;
        item.AmountInStock = on_hand;
        item.MinAmount = min;
        item.Description = "Item " + no;
        ASSERT_TRUE(test_posting::add_stock_item(item)) << no;
        expect_sound("stock item " + no);
    }
    StockRecord stock(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        EXPECT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), Level::Benign);
        ACCESS_STOCK->Close();
        return STO;
    }
    // Adds the stock item `no` through the stock picker; `answer` for the question, 0 when none.
    void add_through_picker(Driven& w, const std::string& no, int answer) {
        if (answer) ui->expect_message("Excuse me...", answer);
        ASSERT_TRUE(w.press("?INSERT"));
        auto p = ui->wait_window("Select an Item for the Vendors Inventory...");
        ASSERT_TRUE(p);
        int row = 0;
        auto rows = p.rows("?LIST");
        for (size_t i = 0; i < rows.size(); ++i)
            for (const auto& cell : rows[i])
                if (rt::CLIP(cell.text) == no) row = int(i) + 1;
        ASSERT_GT(row, 0) << no;
        ASSERT_TRUE(p.select_row("?LIST", row));
        ASSERT_TRUE(p.press("?SELECT"));
        ASSERT_TRUE(ui->wait_closed(p));
    }
};

TEST_F(VendorLists, StockOfOneVendorAndItemsAddedToIt) {
    add_stock("S1", "P9", "Acme Supply", 5, 5);
    add_stock("S2", "P8", "Bolt Works");
    add_stock("S3", "P7", "");
    add_stock("S4", "P6", "acme supply");
    make_setup();
    ACCESS_SETUP->Open();
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), Level::Benign);
    SET.REDLINEINVENTORY = 1;
    SET.PRICE4 = "";
    ASSERT_EQ(ACCESS_SETUP->Update(), Level::Benign);
    ACCESS_SETUP->Close();

    GLO.VENDORNAME = "Acme Supply";
    GLO.VENDORACCOUNTNO = "AC-1";
    rt::START(BRW_VENDORINVENTORY, 25000);
    auto w = ui->wait_window("Browse Acme Supply Inventory Items...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"S1", "S4"}));
    EXPECT_EQ(w.rows("?LIST")[0][0].fg, rt::Color::Red);  // at its minimum
    EXPECT_EQ(w.text("?STO:RETAIL:PROMPT"), "Retail:");
    EXPECT_TRUE(w.hidden("?STO:RETAIL4"));
    // The vendor browse closing meanwhile changes neither the list nor where items go.
    GLO.VENDORNAME.clear();
    GLO.VENDORACCOUNTNO.clear();

    add_through_picker(w, "S3", 0);  // no vendor yet: no question
    EXPECT_EQ(stock("S3").Vendor, "Acme Supply");
    EXPECT_EQ(stock("S3").AccountNo, "AC-1");
    add_through_picker(w, "S2", rt::Button::No);
    EXPECT_EQ(stock("S2").Vendor, "Bolt Works");
    add_through_picker(w, "S2", rt::Button::Yes);
    EXPECT_EQ(stock("S2").Vendor, "Acme Supply");
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"S1", "S2", "S3", "S4"}));

    // The part number tab and its reverse twin by a right click over the tab strip.
    ASSERT_TRUE(w.choose_tab("?TAB3"));
    EXPECT_EQ(w.column("?LIST", 1)[0], "P6");
    ASSERT_TRUE(w.right_click("?CURRENTTAB"));
    EXPECT_EQ(w.column("?LIST", 1)[0], "P9");
    ASSERT_TRUE(w.close());
}

TEST_F(VendorLists, PurchaseHistoryListsTheVendorsLines) {
    // Three orders of one line each, saved as the order form saves them.
    for (auto [order, vendor, stock_no] : std::vector<std::tuple<int, const char*, const char*>>{
             {7, "Acme Supply", "S1"}, {8, "Acme Supply", "S2"}, {9, "Bolt Works", "S3"}}) {
        add_stock(stock_no, std::string("P-") + stock_no, vendor);
        std::vector<PurDescriptionRecord> lines(1);
        lines[0].StockNo = stock_no;
        lines[0].PARTNO = std::string("P-") + stock_no;
        lines[0].QUANTITY = 3;
        lines[0].COST = 2.5;
        post_order(order, vendor, lines, 0);
    }
    expect_sound("the orders");

    auto open = [&](const std::string& name) {
        rt::START([name] {
            VEN = {};
            VEN.Vendor = name;
            GLO.VENDORNAME = name;
            BRW_VENDORINVENTORYHISTORY();
        });
        return ui->wait_window("Browse Vendors Inventory History of " + name);
    };
    auto w = open("Acme Supply");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(rt::CLIP(w.column("?LIST", 3)[0]), "00000007");
    EXPECT_FALSE(w.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));

    add_vendors({{"Calm Tools", "CT-1"}});
    w = open("Calm Tools");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.rows("?LIST").empty());
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(w.close());
}

TEST_F(VendorLists, SelectionTagsVendorsForTheChosenReport) {
    add_vendors({{"Calm Tools With A Very Long Name", "CT-1"}});
    auto open = [&](int code) {
        GLO.STARTUP = uint8_t(code);
        rt::START(BRW_GETVENDORPRINTLABELINVENTORY);
    };
    auto tagged = [] {
        std::vector<std::string> out;
        ACCESS_TAGFILEPOS_->Open();
        TP_ = {};
        rt::file::SET(TAGFILEPOS_);
        for (rt::file::NEXT(TAGFILEPOS_); rt::ERRORCODE() == 0; rt::file::NEXT(TAGFILEPOS_))
            if (TP_.Tbl == tags::TagPosVendors) out.push_back(rt::CLIP(TP_.Pos));
        ACCESS_TAGFILEPOS_->Close();
        return out;
    };

    open(data::Startup::VendorLabels);
    auto w = ui->wait_window("Select Vendor(s) for Vendor Address Labels...");
    ASSERT_TRUE(w);
    EXPECT_EQ(rt::CLIP(w.column("?LIST", 2)[2]), "Calm Tools With A Very Long Name");  // the name whole
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.select_row("?LIST", 3));
    ASSERT_TRUE(w.press("?TAGONE"));
    EXPECT_EQ(tagged(), (std::vector<std::string>{"Acme Supply", "Calm Tools With A Very Long Name"}));
    // Print starts the vendor labels, which ask where on the sheet to start; cancelled, they
    // print nothing and empty the list.
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_closed(w));
    auto start = ui->wait_window("Starting Vendor Address Label Position...");
    ASSERT_TRUE(start);
    EXPECT_EQ(tagged().size(), 2u);  // the report reads them
    ASSERT_TRUE(start.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(start));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_TRUE(tagged().empty());

    // Closing with the close box empties the list.
    open(data::Startup::PurchasesByVendor);
    w = ui->wait_window("Select Vendor(s)...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_TRUE(tagged().empty());
}

}  // namespace

namespace {

// The vendor picker shows a vendor's name whole, as long as the vendor list holds it.
TEST_F(VendorLists, ThePickerShowsLongNamesWhole) {
    add_vendors({{"Prairie Electric Wholesale Supply", "PE-1"}});
    rt::START([] {
        GLO.SELECTSTRING = "PurchaseOrder";
        GLOBALREQUEST = abc::Request::Select;
        tables::call_by_name("BRW:GETVENDOR");
    });
    auto p = ui->wait_window("Select a Vendor for the Purchase Order...");
    ASSERT_TRUE(p);
    const auto names = p.column("?LIST", 1);
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [](const std::string& n) { return rt::CLIP(n) == "Prairie Electric Wholesale Supply"; }),
              names.end());
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
}

}  // namespace

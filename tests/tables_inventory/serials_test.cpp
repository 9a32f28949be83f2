// The serial numbers of a stock item: the picker a document form calls, and the list with its
// form, whose close brings the item's on-hand amount and tracking flag into line.
#include "data/tags/tag_files.h"
#include "tables/inventory/serials.h"
#include "tests/support/posting.h"
#include "tests/tables_inventory/side_files_fixture.h"
#include "tests/tables_inventory/stock_postings.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class SerialPicker : public SideFilesFixture {
protected:
    void SetUp() override {
        SideFilesFixture::SetUp();
        add_items({{.no = "CAM", .on_hand = 2, .serials = 1}, {.no = "LENS", .on_hand = 1, .serials = 1},
                   {.no = "BARE", .serials = 1}});
        add_serials({{"CAM", "C-1"}, {"CAM", "C-2"}, {"CAM", "C-3", 0, 77}, {"LENS", "L-1"}});
    }
    // Calls the picker as a form does: the item in the STOCK buffer, GLO.TESTDATA reset.
    Driven open(const std::string& item) {
        rt::START([this, item] {
            STO = {};
            STO.StockNo = item;
            GLO.TESTDATA = 0;
            BRW_GETINVENTORYSERIALNO();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window("Select Serial #'(s)...");
    }
    static std::vector<int32_t> tags() {
        std::vector<int32_t> out;
        rt::file::OPEN(TAGFILE_);
        for (int32_t p = FSTTAG_(tags::TagSerialNumbers); p; p = NXTTAG_(tags::TagSerialNumbers)) out.push_back(p);
        rt::file::CLOSE(TAGFILE_);
        std::sort(out.begin(), out.end());
        return out;
    }
    void finish(Driven& w, const std::string& button) {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }
    int response = 0;
};

TEST_F(SerialPicker, ListsTheItemsSerialsInStockAndHandsBackTheTags) {
    // Left from earlier picks: a tag of another item, and one of a serial number sold since.
    rt::file::OPEN(TAGFILE_);
    SETTAG_(tags::TagSerialNumbers, serial_numbers_["L-1"]);
    SETTAG_(tags::TagSerialNumbers, serial_numbers_["C-3"]);
    rt::file::CLOSE(TAGFILE_);

    auto w = open("CAM");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"T", "Serial #", "Comments"}));
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"C-1", "C-2"}));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"", ""}));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?TAGONE"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"", "*"}));

    // Tag All tags this item's rows and leaves the other tags; Untag All clears the list.
    ASSERT_TRUE(w.press("?TAGALL"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"*", "*"}));
    EXPECT_EQ(tags(), (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_TRUE(w.press("?UNTAGALL"));
    EXPECT_EQ(tags(), std::vector<int32_t>{});
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?TAGONE"));
    finish(w, "?CLOSE");
    EXPECT_EQ(response, 2);
    EXPECT_EQ(GLO.TESTDATA, 1);
    EXPECT_EQ(tags(), (std::vector<int32_t>{serial_numbers_["C-1"]}));

    // Tags of an earlier pick show as tagged; Cancel keeps the new ones and says nothing.
    w = open("CAM");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"*", ""}));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?TAGONE"));
    finish(w, "?CANCEL");
    EXPECT_EQ(response, 2);
    EXPECT_EQ(GLO.TESTDATA, 0);
    EXPECT_EQ(tags(), (std::vector<int32_t>{1, 2}));
}

TEST_F(SerialPicker, AnItemWithNothingInStockOffersNoTagging) {
    auto w = open("BARE");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.rows("?LIST").empty());
    for (const char* b : {"?TAGONE", "?UNTAGONE", "?TAGALL", "?UNTAGALL"}) EXPECT_TRUE(w.disabled(b)) << b;
    finish(w, "?CLOSE");
    EXPECT_EQ(response, 2);
    EXPECT_EQ(GLO.TESTDATA, 1);
    EXPECT_EQ(tags(), std::vector<int32_t>{});
}

class SerialList : public SideFilesFixture {
protected:
    void SetUp() override {
        SideFilesFixture::SetUp();
        add_items({{.no = "CAM", .on_hand = 9}, {.no = "SOLD", .on_hand = 7, .serials = 1},
                   {.no = "NONE", .on_hand = 4, .serials = 1}, {.no = "OTHER", .on_hand = 1}});
        add_serials({{"CAM", "C-1"}, {"CAM", "C-2"}, {"CAM", "C-3"}, {"CAM", "C-4", 0, 120, 80000},
                     {"CAM", "C-5", 0, 121, 80001}, {"SOLD", "S-1", 0, 5, 70000}, {"OTHER", "O-1"}});
    }
    // Opens the list on a thread of its own with the item in the STOCK buffer, as the stock
    // browse does; `unsaved` changes the buffer's description first, as an open stock form has.
    Driven open(const std::string& item, const std::string& unsaved = {}) {
        rt::START([item, unsaved] {
            ACCESS_STOCK->Open();
            STO.StockNo = item;
            ACCESS_STOCK->Fetch(STO_StockNo_Key);
            if (!unsaved.empty()) STO.Description = unsaved;
            BRW_INVENTORYSERIALNO();
            ACCESS_STOCK->Close();
        });
        return ui->wait_window("Browse Stock #: " + item + " Serial #s...");
    }
    void close(Driven& w) {
        ASSERT_TRUE(w.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }
};

// An older version kept a serial item's on hand apart from its numbers: SOLD kept 7 with its one
// number sold, NONE 4 with none at all. The check names SOLD's (NONE has no numbers to hold its
// figure to); the list's close brings every item into line.
TEST_F(SerialList, CountsAndCloseBringAnOlderFoldersItemsIntoLine) {
    for (auto [no, units] : {std::pair{"SOLD", 7.0}, {"NONE", 4.0}}) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
        STO.AmountInStock = units;
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }
    EXPECT_EQ(invariants::check_folder("data"),
              (std::vector<std::string>{"stock SOLD: on hand 7, its serial numbers in stock 0"}));
    struct Case {
        const char* item;
        const char* available;
        const char* on_hand;
        double stock_after;
        uint8_t tracked_after;
    } cases[] = {
        {"CAM", "3", "5", 3, 1},   // serial numbers in stock give the quantity on hand
        {"SOLD", "0", "1", 7, 1},  // all sold: the item keeps what it has
        {"NONE", "0", "0", 4, 0},  // none at all: no longer tracked
    };
    for (const auto& c : cases) {
        auto w = open(c.item, "Not saved yet");
        ASSERT_TRUE(w) << c.item;
        EXPECT_EQ(rt::CLIP(w.text("?TOTALAVAILABLE")), c.available) << c.item;
        EXPECT_EQ(rt::CLIP(w.text("?TOTALONHAND")), c.on_hand) << c.item;
        close(w);
        StockRecord s = item(c.item);
        EXPECT_EQ(s.AmountInStock, c.stock_after) << c.item;
        EXPECT_EQ(s.SerialNoHistory, c.tracked_after) << c.item;
        // Only the two fields are written: the caller's unsaved change stays the caller's.
        EXPECT_EQ(rt::CLIP(s.Description), "Item " + std::string(c.item)) << c.item;
    }
}

// The counts are not read again on each page move, but a window come back to shows what
// another station posted meanwhile. The fixture's item keeps no count yet: the list counts it
// once and the item keeps it from then on.
TEST_F(SerialList, CountsFollowAnotherStationsChangeWhenTheWindowIsComeBackTo) {
    // CAM as a folder converted from an older version holds it: no count kept yet.
    ACCESS_STOCK->Open();
    STO = {};
    STO.StockNo = "CAM";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    STO.SerialNoCounted = 0;
    STO.SerialNoCount = 0;
    STO.SerialNoInStock = 0;
    ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
    ACCESS_STOCK->Close();
    stock_postings::expect_checked("CAM keeping no count of its numbers");
    EXPECT_EQ(item("CAM").SerialNoCounted, 0);
    auto w = open("CAM");
    ASSERT_TRUE(w);
    EXPECT_EQ(rt::CLIP(w.text("?TOTALAVAILABLE")), "3");
    const StockRecord counted = item("CAM");
    EXPECT_EQ(counted.SerialNoCounted, 1);
    EXPECT_EQ(counted.SerialNoCount, 5);
    EXPECT_EQ(counted.SerialNoInStock, 3);
    ASSERT_TRUE(test_posting::add_serial("CAM", "C-7"));
    ASSERT_TRUE(test_posting::add_serial("CAM", "C-8"));
    ASSERT_TRUE(w.activate_window());
    EXPECT_EQ(rt::CLIP(w.text("?TOTALAVAILABLE")), "5");
    EXPECT_EQ(rt::CLIP(w.text("?TOTALONHAND")), "7");
    ASSERT_TRUE(w.scroll("?LIST", rt::Event::ScrollBottom));
    EXPECT_EQ(w.column("?LIST", 1).back(), "C-8");
    EXPECT_EQ(rt::CLIP(w.text("?TOTALONHAND")), "7");
    close(w);
    EXPECT_EQ(item("CAM").AmountInStock, 5);
}

TEST_F(SerialList, AddingChangingAndDeletingSerialNumbers) {
    auto w = open("CAM");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Serial #", "Invoice #", "Date", "Comments"}));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"C-1", "C-2", "C-3", "C-4", "C-5"}));
    EXPECT_EQ(w.column("?LIST", 2)[3], "00000120");

    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add New Serial Number...");
    ASSERT_TRUE(f);
    EXPECT_EQ(rt::CLIP(f.text("?SEN:STOCKNO")), "CAM");
    // No serial number: the form says so and keeps the focus on it.
    ui->expect_message("Whoops...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.is_open());
    EXPECT_EQ(ui->messages().back().request.text, "You must enter a Serial # for the Stock Item.");
    // One the item has, in another case: refused by the key, the form stays.
    ASSERT_TRUE(f.type("?SEN:SERIALNO", "c-2"));
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.is_open());
    ASSERT_TRUE(f.type("?SEN:SERIALNO", "C-6"));
    ASSERT_TRUE(f.type("?SEN:COMENTS", "Demo unit"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));

    ASSERT_EQ(w.rows("?LIST").size(), 6u);
    EXPECT_EQ(w.column("?LIST", 1)[5], "C-6");
    EXPECT_EQ(rt::CLIP(w.column("?LIST", 2)[5]), "");  // no invoice, no date sold
    EXPECT_EQ(rt::CLIP(w.column("?LIST", 3)[5]), "");
    EXPECT_EQ(rt::CLIP(w.text("?TOTALAVAILABLE")), "4");
    EXPECT_EQ(rt::CLIP(w.text("?TOTALONHAND")), "6");

    ASSERT_TRUE(w.select_row("?LIST", 1));
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(rt::CLIP(w.text("?TOTALAVAILABLE")), "3");
    EXPECT_EQ(w.column("?LIST", 1).front(), "C-2");
    close(w);
    EXPECT_EQ(item("CAM").AmountInStock, 3);
    EXPECT_EQ(item("OTHER").AmountInStock, 1);

    // The new serial number is in stock, with nothing sold.
    rt::file::OPEN(SERIALNO);
    SEN = {};
    SEN.STOCKNO = "CAM";
    SEN.SERIALNO = "C-6";
    rt::file::GET(SERIALNO, SEN_StockNo_Key);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    EXPECT_EQ(SEN.COUNTER, 1);
    EXPECT_EQ(SEN.INVOICENO, 0);
    EXPECT_EQ(SEN.DATESOLD, 0);
    EXPECT_EQ(rt::CLIP(SEN.COMENTS), "Demo unit");
    rt::file::CLOSE(SERIALNO);
}

// A document form opens the list to choose the serial number it sells: one in stock.
TEST_F(SerialList, ChoosingASerialNumberInStock) {
    int response = 0;
    std::string chosen;
    rt::START([&] {
        ACCESS_STOCK->Open();
        STO.StockNo = "CAM";
        ACCESS_STOCK->Fetch(STO_StockNo_Key);
        GLOBALREQUEST = abc::Request::Select;
        BRW_INVENTORYSERIALNO();
        response = GLOBALRESPONSE;
        chosen = rt::CLIP(SEN.SERIALNO);
        ACCESS_STOCK->Close();
    });
    auto w = ui->wait_window("Browse Stock #: CAM Serial #s...");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w.hidden("?SELECT"));
    ASSERT_TRUE(w.select_row("?LIST", 4));  // sold
    EXPECT_TRUE(w.disabled("?SELECT"));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_FALSE(w.disabled("?SELECT"));
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(chosen, "C-2");

    // Opened to keep the serial numbers, the list offers no Select.
    w = open("CAM");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.hidden("?SELECT"));
    close(w);
}

// A cancelled add clears the serial buffer the list's range is read from: the list keeps to
// its item all the same.
TEST_F(SerialList, KeepsToItsItemAfterACancelledAdd) {
    auto w = open("CAM");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add New Serial Number...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.activate_window());
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"C-1", "C-2", "C-3", "C-4", "C-5"}));
    EXPECT_EQ(rt::CLIP(w.text("?TOTALONHAND")), "5");
}

// The rights sit at places of their own (Add 2, Change 3, Delete 4): each opens its own request.
TEST_F(SerialList, RightsFollowTheirPlacesInTheList) {
    log_in_user("Brw:InventorySerialNo", 1u | 4u);  // Access and Add
    auto w = open("CAM");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w.disabled("?INSERT"));
    EXPECT_TRUE(w.disabled("?CHANGE"));
    EXPECT_TRUE(w.disabled("?DELETE"));
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add New Serial Number...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    close(w);
}

}  // namespace

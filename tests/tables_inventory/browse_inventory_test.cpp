// The stock browse driven the way a person uses it, with stand-ins for the stock form and the
// item's side windows.
#include <sqlite3.h>
#include <filesystem>

#include "tests/tables_inventory/stock_fixture.h"
#include "tests/tables_inventory/stock_postings.h"

#include "platform/rt/error.h"
#include "tables/inventory/inventory.h"

using namespace stock_test;
using rt::ui::headless::Driven;

namespace {

using Texts = std::vector<std::string>;

class StockBrowse : public StockFixture {
protected:
    Driven open_browse() {
        rt::START(BRW_INVENTORY);
        return ui->wait_window("Inventory...");
    }
};

TEST_F(StockBrowse, ListsEveryTabInItsOrderAndRemembersTheTab) {
    GLO.VENDORNAME = "Left by a vendor window";
    add_items({{"B200", "Tools", "Saws", "Acme", "Bench saw"},
               {"A100", "", "Drills", "", "Angle drill"},
               {"C300", "Paint", "", "Bolt", "Chalk paint"}});
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);
    EXPECT_EQ(w.font_color("?TAB1"), rt::Color::Red);
    EXPECT_TRUE(w.find("?TAB2")->hidden);
    EXPECT_EQ(w.headers("?LIST"), (Texts{"D", "S", "I", "Stock #", "Category", "Location", "Description"}));
    EXPECT_EQ(w.column("?LIST", 4), (Texts{"A100", "B200", "C300"}));
    EXPECT_EQ(GLO.VENDORNAME, "");
    EXPECT_EQ(rt::CLIP(GLO.STOCKNO), "A100");  // the first row shown is the chosen one
    // First use: a right click on the strip reverses nothing until a tab is chosen.
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);
    EXPECT_TRUE(w.find("?TAB2")->hidden);

    ASSERT_TRUE(w.type("?SSTOCKNO", "c"));
    EXPECT_EQ(w.selected("?LIST"), 3);
    EXPECT_EQ(rt::CLIP(GLO.STOCKNO), "C300");

    // Category, sub-category and manufacturer tabs leave out items without one.
    struct Case {
        int tab;
        Texts header_start;
        int column;
        Texts shown;
    };
    for (const Case& c : {Case{5, {"D", "S", "I", "Category", "SubCategory"}, 6, {"C300", "B200"}},
                          Case{7, {"D", "S", "I", "SubCategory", "Stock #"}, 5, {"A100", "B200"}},
                          Case{11, {"D", "S", "I", "Manufacturer", "Part #"}, 4, {"Acme", "Bolt"}},
                          Case{13, {"D", "S", "I", "Description", "Category"}, 6, {"A100", "B200", "C300"}}}) {
        ASSERT_TRUE(w.choose_tab("?CURRENTTAB", c.tab)) << c.tab;
        auto headers = w.headers("?LIST");
        EXPECT_EQ(Texts(headers.begin(), headers.begin() + long(c.header_start.size())), c.header_start) << c.tab;
        EXPECT_EQ(w.column("?LIST", c.column), c.shown) << c.tab;
    }

    // A right click on the strip reverses the pair; the reverse tab is remembered.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 7));
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_TRUE(w.find("?TAB7")->hidden);
    EXPECT_FALSE(w.find("?TAB8")->hidden);
    EXPECT_EQ(w.column("?LIST", 5), (Texts{"B200", "A100"}));
    close(w);
    EXPECT_EQ(process_settings().Fetch("Quorvix", "InvTabChoice"), "8");
    EXPECT_EQ(GLO.STOCKNO, "");

    auto again = open_browse();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.selected("?CURRENTTAB"), 8);
    EXPECT_TRUE(again.find("?TAB7")->hidden);
}

TEST_F(StockBrowse, ValueOfTheHighlightedItemPriceNamesAndRedLines) {
    update_setup([] {
        SET.REDLINEINVENTORY = 1;
        SET.PRICE3 = "";
    });
    add_items({{.no = "A1", .on_hand = 5, .minimum = 5, .cost = 2, .price1 = 3},
               {.no = "A2", .on_hand = 6, .minimum = 5},
               {.no = "A3", .on_hand = 0, .minimum = 5, .do_not_track = true},
               {.no = "A4", .on_hand = 0, .cost = 4, .price1 = 9}});
    update_item("A2", [] { STO.Price2 = "Wholesale"; });
    auto w = open_browse();
    ASSERT_TRUE(w);
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][3].fg, rt::Color::Red);  // at its minimum
    EXPECT_EQ(rows[0][3].sel_bg, rt::Color::Aqua);
    EXPECT_EQ(rows[1][3].fg, -1);  // above it
    EXPECT_EQ(rows[2][3].fg, -1);  // keeps no stock
    EXPECT_EQ(rows[3][3].fg, rt::Color::Red);

    // On hand 5, cost 2, price 1 of 3.
    EXPECT_EQ(w.text("?TOTALCOST"), "10.000");
    EXPECT_EQ(w.text("?TOTALRETAIL"), "15.000");
    EXPECT_EQ(w.font_color("?STO:AMOUNTINSTOCK"), rt::Color::Black);
    EXPECT_EQ(w.text("?STO:AMOUNTINSTOCK"), "5");
    // The item's own figures are per unit: the box names the unit, not "On Hand" over it.
    EXPECT_EQ(w.text("?STO:PACKAGESIZE:PROMPT"), "Unit");
    EXPECT_EQ(w.text("?STO:RETAIL:PROMPT"), "Retail");
    EXPECT_EQ(w.text("?STO:RETAIL2:PROMPT"), "Dealer");
    EXPECT_EQ(w.text("?TOTALRETAIL3:PROMPT"), "");  // no third price in the setup
    EXPECT_TRUE(w.hidden("?STO:RETAIL3"));
    EXPECT_TRUE(w.hidden("?TOTALRETAIL3"));

    ASSERT_TRUE(w.select_row("?LIST", 2));  // its own name for price 2, on both captions
    EXPECT_EQ(w.text("?STO:RETAIL2:PROMPT"), "Wholesale");
    EXPECT_EQ(w.text("?TOTALRETAIL2:PROMPT"), "Wholesale");
    ASSERT_TRUE(w.select_row("?LIST", 4));  // nothing on hand: no value, and the figure red
    EXPECT_EQ(w.text("?STO:RETAIL2:PROMPT"), "Dealer");
    EXPECT_EQ(w.text("?TOTALCOST"), "0.000");
    EXPECT_EQ(w.text("?TOTALRETAIL"), "0.000");
    EXPECT_EQ(w.font_color("?STO:AMOUNTINSTOCK"), rt::Color::Red);
    EXPECT_EQ(rt::CLIP(GLO.STOCKNO), "A4");
    ASSERT_TRUE(w.select_row("?LIST", 3));  // keeps no stock: nothing is missing
    EXPECT_EQ(w.font_color("?STO:AMOUNTINSTOCK"), rt::Color::Black);
}

TEST_F(StockBrowse, ButtonsFollowTheItemAndTheRights) {
    auto empty = open_browse();
    ASSERT_TRUE(empty);
    for (const char* b : {"?QUERY", "?SPECIALITEMBUTTON", "?COPYBUTTON", "?VENDORHISTORYBUTTON",
                          "?CUSTOMERHISTORYBUTTON", "?SERIALNOBUTTON", "?CHANGE", "?DELETE"})
        EXPECT_TRUE(empty.disabled(b)) << b;
    EXPECT_FALSE(empty.disabled("?INSERT"));
    close(empty);

    add_items({{.no = "K1", .special = "S"}, {.no = "P1"}});
    update_item("P1", [] {
        STO.SoldVendorHistory = 1;
        STO.SerialNoHistory = 1;
    });
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w.disabled("?SPECIALITEMBUTTON"));  // a special item: no copy
    EXPECT_TRUE(w.disabled("?COPYBUTTON"));
    EXPECT_TRUE(w.disabled("?SERIALNOBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    EXPECT_TRUE(w.disabled("?SPECIALITEMBUTTON"));
    EXPECT_FALSE(w.disabled("?COPYBUTTON"));
    EXPECT_FALSE(w.disabled("?VENDORHISTORYBUTTON"));
    EXPECT_TRUE(w.disabled("?CUSTOMERHISTORYBUTTON"));
    EXPECT_FALSE(w.disabled("?SERIALNOBUTTON"));
    EXPECT_FALSE(w.hidden("?GROUP2"));
    close(w);

    // Access, Change and Serial # only: no totals box, no copy, no delete; a right never enables.
    log_in_user_with({{"Brw:Inventory", 0b1000000101}});
    auto r = open_browse();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r.select_row("?LIST", 2));
    EXPECT_TRUE(r.hidden("?GROUP2"));
    EXPECT_FALSE(r.hidden("?TOTALSCAPTION"));
    EXPECT_TRUE(r.disabled("?COPYBUTTON"));
    EXPECT_TRUE(r.disabled("?DELETE"));
    EXPECT_TRUE(r.disabled("?VENDORHISTORYBUTTON"));
    EXPECT_FALSE(r.disabled("?SERIALNOBUTTON"));
    EXPECT_FALSE(r.press("?DELETE"));
    ASSERT_TRUE(r.activate_window());  // rights read again: still the same
    EXPECT_TRUE(r.hidden("?GROUP2"));
    EXPECT_TRUE(r.disabled("?COPYBUTTON"));
}

TEST_F(StockBrowse, CopyStartsANewItemFromTheHighlightedOne) {
    EXPECT_EQ(tables::inventory::copy_stock_no("ABC   "), "ABC-1");
    EXPECT_EQ(tables::inventory::copy_stock_no("1234567890123456789"), "1234567890123456789-");
    EXPECT_EQ(tables::inventory::copy_stock_no("12345678901234567890"), "12345678901234567890");

    add_items({{.no = "ABC", .category = "Tools", .sub = "Saws", .manufacturer = "Acme", .description = "Bench saw", .on_hand = 7, .cost = 2, .price1 = 3}});
    update_item("ABC", [] {
        STO.SoldCustomerHistory = 1;
        STO.BackOrdered = 1;
        STO.AmountBackOrdered = 4;
    });
    auto& form = stand_in_form();
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return !form.requests.empty(); }));
    ASSERT_EQ(form.requests, (std::vector<int>{1}));
    EXPECT_EQ(form.copy_flags, (std::vector<int>{1}));
    const StockRecord& copy = form.given[0];
    EXPECT_EQ(copy.StockNo, "ABC-1");
    EXPECT_EQ(copy.Description, "Bench saw");
    EXPECT_EQ(copy.Catagory, "Tools");
    EXPECT_EQ(copy.Cost, 2);
    EXPECT_EQ(copy.Retail, 3);
    EXPECT_NE(copy.RECORDNO, item("ABC")->RECORDNO);
    // The copy has received nothing, owes nothing and has no history of its own.
    EXPECT_EQ(copy.AmountInStock, 0);
    EXPECT_EQ(copy.BackOrdered, 0);
    EXPECT_EQ(copy.AmountBackOrdered, 0);
    EXPECT_EQ(copy.SoldCustomerHistory, 0);
    EXPECT_EQ(w.column("?LIST", 4), (Texts{"ABC", "ABC-1"}));
    EXPECT_EQ(item("ABC")->AmountInStock, 7);  // the original is as it was

    // A second copy of the item would take the same number: refused with a message.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ui->expect_message("Whoops...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_NE(ui->messages().back().request.text.find("ABC-1"), std::string::npos);
    EXPECT_EQ(form.requests.size(), 1u);
    EXPECT_EQ(w.column("?LIST", 4), (Texts{"ABC", "ABC-1"}));

    // A plain Add afterwards is not a copy.
    ASSERT_TRUE(w.press("?INSERT"));
    ASSERT_TRUE(ui->wait_for([&] { return form.requests.size() == 2; }));
    EXPECT_EQ(form.copy_flags[1], 0);
    EXPECT_EQ(form.given[1].StockNo, "");
}

// A copy saved through the stock form leaves the form on a new item of its own, as after any new
// item: no box, the copy on file with what was given it, and the next item saved as typed.
TEST_F(StockBrowse, ASavedCopyLeavesTheFormOnANewItem) {
    add_items({{.no = "ABC", .on_hand = 7, .cost = 2, .price1 = 3}});
    ui->expect_message("*", rt::Button::No);  // any box, answered as a clerk who wants no retry
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    auto f = ui->wait_window("Add an Inventory Item...");
    ASSERT_TRUE(f);
    ASSERT_EQ(rt::CLIP(f.text("?STO:STOCKNO")), "ABC-1");
    ASSERT_TRUE(f.type("?STO:AMOUNTINSTOCK", "3"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return !f.is_open() || rt::trim(f.text("?STO:STOCKNO")).empty(); }));
    EXPECT_TRUE(ui->messages().empty()) << ui->messages().front().request.caption << ": "
                                        << ui->messages().front().request.text;
    ASSERT_TRUE(f.is_open());
    ASSERT_TRUE(item("ABC-1"));
    EXPECT_EQ(item("ABC-1")->AmountInStock, 3);
    ASSERT_TRUE(f.type("?STO:STOCKNO", "B2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return rt::trim(f.text("?STO:STOCKNO")).empty(); }));
    EXPECT_TRUE(item("B2"));
    EXPECT_EQ(item("ABC")->AmountInStock, 7);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
}

// Runs `sql` on the data file whose name is `file` (matched without regard to case).
void data_file_sql(const std::string& file, const std::string& sql) {
    for (const auto& e : std::filesystem::directory_iterator("data")) {
        if (!rt::equal_nocase(e.path().filename().string(), file)) continue;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(e.path().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        return;
    }
    ADD_FAILURE() << file;
}

TEST_F(StockBrowse, DeletingAnItemReturnsItsComponentsAndRemovesItsSerials) {
    // One KIT on hand holds 3 of C1 and 2 of C2; no KIT2 is on hand.
    add_items({{.no = "KIT", .on_hand = 1, .special = "S"}, {.no = "KIT2", .special = "S"}, {.no = "C1", .on_hand = 1}, {.no = "C2", .on_hand = 0}});
    update_item("C2", [] {
        STO.BackOrdered = 1;
        STO.AmountBackOrdered = 2;
    });
    add_special_rows({{"KIT", "C1", 3}, {"KIT", "C2", 2}, {"KIT", "GONE", 1}, {"KIT2", "C1", 5}});
    add_serials("KIT", {"SN1", "SN2"});
    add_serials("C1", {"SN9"});
    const int32_t count = stock_count();
    auto w = open_browse();
    ASSERT_TRUE(w);

    // Declined, or failing part way (a serial number that cannot go): the item stays whole.
    ASSERT_TRUE(w.select_row("?LIST", 3));  // KIT
    EXPECT_EQ(rt::CLIP(GLO.STOCKNO), "KIT");
    ui->expect_message("Confirm Delete", rt::Button::No);
    ASSERT_TRUE(w.press("?DELETE"));
    data_file_sql("SerialNo.Tps", "CREATE TRIGGER keep BEFORE DELETE ON SERIALNO BEGIN SELECT RAISE(ABORT, 'kept'); END");
    ASSERT_TRUE(w.select_row("?LIST", 3));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() == 3; }));
    EXPECT_TRUE(item("KIT"));
    EXPECT_EQ(item("C1")->AmountInStock, 1);
    EXPECT_EQ(special_rows().size(), 4u);
    EXPECT_EQ(serial_count(), 3);
    EXPECT_EQ(stock_count(), count);
    data_file_sql("SerialNo.Tps", "DROP TRIGGER keep");

    ASSERT_TRUE(w.select_row("?LIST", 3));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 4).size() == 3; }));
    EXPECT_EQ(w.column("?LIST", 4), (Texts{"C1", "C2", "KIT2"}));
    EXPECT_FALSE(item("KIT"));
    EXPECT_EQ(item("C1")->AmountInStock, 4);
    EXPECT_EQ(item("C2")->AmountInStock, 2);
    // A component's back order is what its invoices' lines owe: the kit's units move on hand only.
    EXPECT_EQ(item("C2")->BackOrdered, 1);
    EXPECT_EQ(item("C2")->AmountBackOrdered, 2);
    // The row of a component that is gone stays; the other kit is untouched.
    EXPECT_EQ(special_rows(), (std::vector<std::pair<std::string, std::string>>{{"KIT", "GONE"}, {"KIT2", "C1"}}));
    EXPECT_EQ(serial_count(), 1);
    EXPECT_EQ(stock_count(), 3);
    EXPECT_EQ(w.text("?TOT:TOTALITEMS"), "3");

    // A kit of which none is on hand holds nothing: its rows go, no component gains stock.
    ASSERT_TRUE(w.select_row("?LIST", 3));  // KIT2
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 4).size() == 2; }));
    EXPECT_EQ(item("C1")->AmountInStock, 4);
    EXPECT_EQ(special_rows(), (std::vector<std::pair<std::string, std::string>>{{"KIT", "GONE"}}));
}

TEST_F(StockBrowse, ItemWindowsKeepToTheItemTheyWereOpenedFor) {
    add_items({{.no = "A1", .on_hand = 1, .special = "S"}, {.no = "B2"}});
    update_item("B2", [] {
        STO.SerialNoHistory = 1;
        STO.SoldCustomerHistory = 1;
    });
    struct Seen {
        std::string name, glo, buffer, argument;
    };
    std::vector<Seen> seen;
    for (const char* name : {"BRW:INVENTORYSPECIALITEM", "BRW:INVENTORYSERIALNO", "BRW:INVENTORYCUSTOMERHISTORY"})
        stand_in(name, [&seen, name = std::string(name)] {
            seen.push_back({name, rt::CLIP(GLO.STOCKNO), rt::CLIP(STO.StockNo), tables::call_argument(0)});
            if (name == "BRW:INVENTORYSPECIALITEM") {  // a kit built meanwhile, counted as the mass change counts it
                ASSERT_TRUE(test_posting::count_item("A1", 4));
            }
        });
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?SPECIALITEMBUTTON"));
    EXPECT_EQ(w.text("?STO:AMOUNTINSTOCK"), "4");  // the list shows the item as the window left it
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?SERIALNOBUTTON"));
    ui->expect_popup("Customer");  // the right-click item does what the button does
    ASSERT_TRUE(w.right_click("?LIST"));
    ASSERT_TRUE(ui->wait_for([&] { return seen.size() == 3; }));
    for (const auto& s : seen) {
        std::string want = s.name == "BRW:INVENTORYSPECIALITEM" ? "A1" : "B2";
        EXPECT_EQ(s.glo, want) << s.name;
        EXPECT_EQ(s.buffer, want) << s.name;
        EXPECT_EQ(s.argument, want) << s.name;
    }
}

}  // namespace

// The mass change of stock records, driven as a person uses it.
#include "tests/tables_inventory/stock_fixture.h"

#include "tables/utilities/utilities.h"

using namespace stock_test;
using rt::ui::headless::Driven;

namespace {

// Sets up three stock items and drives the mass change window by its control names while it runs
// in a procedure started by rt::START. Most tests call run(), which goes from opening the window
// to its closing; tests that look at the window between steps call open() and close_window()
// themselves. Results are read back from the stock records with item() and price(). Successive
// runs in one test build on each other, so an expected price often starts from what the run before
// left.
class ChangeStock : public StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        add_items({{.no = "A1", .category = "TOOLS", .manufacturer = "BOLTCO", .on_hand = 5, .minimum = 1, .cost = 10,
                    .price1 = 20, .vendor = "ACME"},
                   {.no = "A2", .category = "TOOLS", .manufacturer = "boltco", .on_hand = 7, .cost = 4, .price1 = 8,
                    .vendor = "ACME"},
                   {.no = "B1", .category = "PAINT", .manufacturer = "HUE", .on_hand = 3, .cost = 2, .price1 = 5,
                    .vendor = "ACME2"}});
        // A1 gets a second price so the tests can tell a column that was kept (30) from one that
        // was set to 0.
        update_item("A1", [] { STO.Retail2 = 30; });
        // The query is a global, so it is emptied here and again in TearDown; otherwise one test's
        // query would reach the next.
        GLO.QBEFILTER.clear();
    }
    void TearDown() override {
        GLO.QBEFILTER.clear();
        StockFixture::TearDown();
    }
    Driven open() {
        // The window waits for the person, so it runs in its own started procedure while the test
        // drives it. GLOBALRESPONSE is copied once the window procedure returns: the tests see 1
        // after Ok and 2 after Cancel.
        rt::START([this] {
            WIN_CHANGEINVENTORYRECORD();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window("Change Inventory Items...");
    }
    // Chooses the filter and change, types the values and presses Ok; true when the window closed.
    bool run(const std::string& filter, const std::string& change, const std::vector<std::pair<std::string, std::string>>& typed,
             const std::string& name = {}) {
        Driven w = open();
        if (!w) return false;
        EXPECT_TRUE(w.choose("?FILTERCHOICE", filter));
        // The name comes after the filter because the name box is disabled under "All Inventory
        // Items"; an empty name means the box is not touched.
        if (!name.empty()) { EXPECT_TRUE(w.type("?FILTERNAME", name)); }
        EXPECT_TRUE(w.choose("?CHANGETYPE", change));
        for (const auto& [control, text] : typed) EXPECT_TRUE(w.type(control, text));
        EXPECT_TRUE(w.press("?OK"));
        bool closed = ui->wait_closed(w, std::chrono::seconds(5));
        // A refused change leaves the window open. It is cancelled here so that the next run() can
        // open a new one, and the caller learns of the refusal from the false result.
        if (!closed) close_window(w);
        return closed;
    }
    void close_window(Driven& w) {
        w.press("?CANCEL");
        ui->wait_closed(w);
    }
    // Taking a pointer to member lets one helper read Cost, Retail or Retail2.
    static double price(const std::string& no, double StockRecord::*field) { return item(no).value().*field; }
    int response = 0;
};

TEST_F(ChangeStock, PercentAndAmountChangesTouchOnlyTheColumnsGiven) {
    // 10 % on Retail alone: A1 goes from 20 to 22 and B1 from 5 to 5.5, while Cost and Retail2
    // were given no value and stay.
    ASSERT_TRUE(run("All Inventory Items", "Increase Cost/Price by a PerCent", {{"?PRICE1", "10"}}));
    EXPECT_EQ(response, 1);
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail), 22);
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Cost), 10);
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail2), 30);
    EXPECT_DOUBLE_EQ(price("B1", &StockRecord::Retail), 5.5);

    // The amount comes off the cost as it stands, 10 - 1 = 9; Retail still holds the 22 of the run
    // before.
    ASSERT_TRUE(run("All Inventory Items", "Decrease Cost/Price by an Amount", {{"?COST", "1"}}));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Cost), 9);
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail), 22);
    // Amounts entered replace the stored ones; 0 leaves them.
    EXPECT_DOUBLE_EQ(item("A1")->AmountInStock, 5);

    // Set all: the columns given take their values; those left at 0 are asked about, and kept
    // unless the person says to set them to 0 as well.
    ui->expect_message("Change Inventory Items...", rt::Button::No);
    // The answer had to be queued before this call, because the question comes up while run() is
    // waiting for the window to close.
    ASSERT_TRUE(run("All Inventory Items", "Set All Items to Cost/Price", {{"?PRICE1", "12"}, {"?MAXAMOUNT", "50"}}));
    // One message in the log also shows that the two earlier runs asked nothing.
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text,
              "Cost and Dealer are left at 0.\nSet them to 0 on every item changed? (No keeps each item's own.)");
    // After No, Cost keeps 9 and Retail2 keeps 30. MaxAmount takes the 50 typed, and the on hand,
    // which the question does not mention, stays at 5.
    auto a1 = item("A1").value();
    EXPECT_DOUBLE_EQ(a1.Retail, 12);
    EXPECT_DOUBLE_EQ(a1.Cost, 9);
    EXPECT_DOUBLE_EQ(a1.Retail2, 30);
    EXPECT_DOUBLE_EQ(a1.MaxAmount, 50);
    EXPECT_DOUBLE_EQ(a1.AmountInStock, 5);
    ui->expect_message("Change Inventory Items...", rt::Button::Cancel);
    // Cancel at the question goes back to the open window, so run() returns false and the 13 is
    // not written.
    EXPECT_FALSE(run("All Inventory Items", "Set All Items to Cost/Price", {{"?PRICE1", "13"}}));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail), 12);
    ui->expect_message("Change Inventory Items...", rt::Button::Yes);
    // The same change answered with Yes: Cost goes from 9 to 0 and Retail2 from 30 to 0.
    ASSERT_TRUE(run("All Inventory Items", "Set All Items to Cost/Price", {{"?PRICE1", "12"}}));
    a1 = item("A1").value();
    EXPECT_DOUBLE_EQ(a1.Cost, 0);
    EXPECT_DOUBLE_EQ(a1.Retail2, 0);
}

// A percent of a price is kept to the cent, and a decrease past 100 % is refused.
TEST_F(ChangeStock, PercentChangesKeepToTheCentAndCannotGoBelowZero) {
    // These prices give results with more than two decimals. 4.35 plus 10 % is 4.785, exactly half
    // a cent, and has to go up.
    update_item("A1", [] { STO.Retail = 4.35; STO.Cost = 1.99; });
    ASSERT_TRUE(run("All Inventory Items", "Increase Cost/Price by a PerCent", {{"?PRICE1", "10"}, {"?COST", "12.5"}}));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail), 4.79);  // 4.785
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Cost), 2.24);    // 2.23875
    // The decrease starts from the rounded price that was stored: 4.79 x 0.6667 = 3.193493. B1 was
    // raised from 5 to 5.5 by the first run.
    ASSERT_TRUE(run("All Inventory Items", "Decrease Cost/Price by a PerCent", {{"?PRICE1", "33.33"}}));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail), 3.19);  // 3.193493
    EXPECT_DOUBLE_EQ(price("B1", &StockRecord::Retail), 3.67);  // 5.5 - 1.83315

    // The log is emptied so that the count below covers the refusal alone.
    ui->clear_messages();
    ui->expect_message("Change Inventory Items...", rt::Button::Ok);
    EXPECT_FALSE(run("All Inventory Items", "Decrease Cost/Price by a PerCent", {{"?PRICE2", "150"}}));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "Dealer: a decrease of more than 100 % would make the prices negative.");
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail2), 30);
    // Exactly 100 % is the limit still accepted: 30 - 30 = 0.
    ASSERT_TRUE(run("All Inventory Items", "Decrease Cost/Price by a PerCent", {{"?PRICE2", "100"}}));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail2), 0);
}

TEST_F(ChangeStock, OkWaitsForAValueAndPriceColumnsFollowTheSetup) {
    Driven w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PRICE1:PROMPT"), "Retail:");
    EXPECT_EQ(w.text("?PRICE2:PROMPT"), "Dealer:");
    // The setup names two price columns here, so the boxes and prompts of the later ones are
    // hidden.
    EXPECT_TRUE(w.hidden("?PRICE3"));
    EXPECT_TRUE(w.hidden("?PRICE6:PROMPT"));
    EXPECT_TRUE(w.disabled("?OK"));
    ASSERT_TRUE(w.choose("?FILTERCHOICE", "All Inventory Items"));
    EXPECT_TRUE(w.disabled("?FILTERNAME"));
    ASSERT_TRUE(w.choose("?CHANGETYPE", "Increase Cost/Price by a PerCent"));
    EXPECT_FALSE(w.hidden("?COST:PERCENT"));
    EXPECT_FALSE(w.hidden("?PRICE2:PERCENT"));
    // A filter and a kind of change are not enough: with no value typed and no flag ticked there
    // is nothing to do yet.
    EXPECT_TRUE(w.disabled("?OK"));
    // A ticked flag counts as something to change, even with the number boxes empty.
    ASSERT_TRUE(w.check("?AUTOTAX", true));
    EXPECT_FALSE(w.disabled("?OK"));
    ASSERT_TRUE(w.check("?AUTOTAX", false));
    ASSERT_TRUE(w.choose("?CHANGETYPE", "Set All AMounts to Zero"));
    // Setting to zero needs no typed value, so Ok is ready at once and the boxes for costs and
    // amounts are closed.
    EXPECT_FALSE(w.disabled("?OK"));
    EXPECT_TRUE(w.disabled("?COST"));
    EXPECT_TRUE(w.disabled("?AMOUNTONHAND"));
    ASSERT_TRUE(w.choose("?FILTERCHOICE", "Vendors Name"));
    EXPECT_FALSE(w.disabled("?FILTERNAME"));
    close_window(w);
    // 2 is the answer of a cancelled window, and the zero change chosen above must not have
    // touched the stock.
    EXPECT_EQ(response, 2);
    EXPECT_DOUBLE_EQ(item("A1")->AmountInStock, 5);
}

TEST_F(ChangeStock, NamesMatchExactlyAndANameMatchingNothingIsSaid) {
    // The window is driven by hand because it has to survive a refusal and be corrected; run()
    // would cancel it.
    Driven w = open();
    ASSERT_TRUE(w.choose("?FILTERCHOICE", "Vendors Name"));
    // The lower-case name matches no item, since the stored vendor is "ACME".
    ASSERT_TRUE(w.type("?FILTERNAME", "acme"));
    ASSERT_TRUE(w.choose("?CHANGETYPE", "Increase Cost/Price by an Amount"));
    ASSERT_TRUE(w.type("?COST", "1"));
    ui->expect_message("Change Inventory Items...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    // The message comes from the window's own procedure, so the test waits for it before reading
    // the log.
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_NE(ui->messages().back().request.text.find("No inventory item matches"), std::string::npos);
    EXPECT_TRUE(w.is_open());
    // Only the name is typed again. The change and the cost of 1 are still in the window, which
    // gives 10 + 1 = 11 and 4 + 1 = 5.
    ASSERT_TRUE(w.type("?FILTERNAME", "ACME"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Cost), 11);
    EXPECT_DOUBLE_EQ(price("A2", &StockRecord::Cost), 5);
    EXPECT_DOUBLE_EQ(price("B1", &StockRecord::Cost), 2);  // "ACME2" is another vendor

    // Manufacturer: only the one written the same way.
    ASSERT_TRUE(run("Manufactures Name", "Set All AMounts to Zero", {}, "BOLTCO"));
    // A2 is stored as "boltco" and keeps its 8, while A1 goes from 20 to 21.
    ASSERT_TRUE(run("Manufactures Name", "Increase Cost/Price by an Amount", {{"?PRICE1", "1"}}, "BOLTCO"));
    EXPECT_DOUBLE_EQ(price("A1", &StockRecord::Retail), 21);
    EXPECT_DOUBLE_EQ(price("A2", &StockRecord::Retail), 8);
    // The zero change with a name filter leaves the amounts.
    EXPECT_DOUBLE_EQ(item("A1")->AmountInStock, 5);
}

TEST_F(ChangeStock, QueryResultsKeepToTheStockListsQueryAndAllItemsIgnoreIt) {
    // A1 (TOOLS, cost 10) passes both conditions. A2 fails on its cost of 4 and B1 on its
    // category.
    GLO.QBEFILTER = "(UPPER(STO:Catagory) = 'TOOLS') AND (STO:Cost >= 5)";
    ASSERT_TRUE(run("Query Results", "Set All AMounts to Zero", {}));
    EXPECT_DOUBLE_EQ(item("A1")->AmountInStock, 0);
    EXPECT_DOUBLE_EQ(item("A1")->MinAmount, 0);
    EXPECT_DOUBLE_EQ(item("A2")->AmountInStock, 7);
    EXPECT_DOUBLE_EQ(item("B1")->AmountInStock, 3);

    // A query left behind by the stock list does not narrow "All Inventory Items".
    ASSERT_TRUE(run("All Inventory Items", "Increase Cost/Price by an Amount", {{"?COST", "1"}}));
    // The query is still set, yet A2 and B1, which it leaves out, are raised as well: 4 + 1 = 5
    // and 2 + 1 = 3.
    EXPECT_DOUBLE_EQ(price("A2", &StockRecord::Cost), 5);
    EXPECT_DOUBLE_EQ(price("B1", &StockRecord::Cost), 3);
}

TEST_F(ChangeStock, AQueryThatCannotBeEvaluatedChangesNothing) {
    // Three ways to fail: a field that is not the stock record's, a comparison without its right
    // side, and a function call. Each must be refused before any item is written.
    for (const char* query : {"CUS:Balance > 0", "STO:Cost >", "RUNPROGRAM('x') = 1"}) {
        SCOPED_TRACE(query);
        GLO.QBEFILTER = query;
        Driven w = open();
        ASSERT_TRUE(w.choose("?FILTERCHOICE", "Query Results"));
        ASSERT_TRUE(w.choose("?CHANGETYPE", "Set All AMounts to Zero"));
        ui->expect_message("Change Inventory Items...", rt::Button::Ok);
        // Without this, the message left by the previous query would end the wait below before the
        // new one had come.
        ui->clear_messages();
        ASSERT_TRUE(w.press("?OK"));
        ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
        EXPECT_NE(ui->messages().back().request.text.find("cannot be used"), std::string::npos);
        // The refusal leaves the window open, so it is closed before the next query opens another.
        close_window(w);
        EXPECT_DOUBLE_EQ(item("A1")->AmountInStock, 5);
    }
}

TEST_F(ChangeStock, FlagsAreSwitchedOnForTheChosenItems) {
    Driven w = open();
    ASSERT_TRUE(w.choose("?FILTERCHOICE", "Category Type"));
    ASSERT_TRUE(w.type("?FILTERNAME", "PAINT"));
    // No percent is typed, so the two flags are the whole change and B1's cost stays at 2.
    ASSERT_TRUE(w.choose("?CHANGETYPE", "Increase Cost/Price by a PerCent"));
    ASSERT_TRUE(w.check("?AUTOMARKUP", true));
    ASSERT_TRUE(w.check("?AUTOTAX", true));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(item("B1")->INVENTORYMARKUP, 1);
    EXPECT_EQ(item("B1")->Taxable, 1);
    EXPECT_EQ(item("A1")->Taxable, 0);
    EXPECT_DOUBLE_EQ(price("B1", &StockRecord::Cost), 2);
}

}  // namespace

namespace {

// The count of on hand is the item's posting: a kit's components follow the kits it adds or
// takes away, and a serial-tracked item keeps the on hand its numbers in stock give.
class ChangeStockCount : public ChangeStock {
protected:
    void SetUp() override {
        ChangeStock::SetUp();
        add_items({{.no = "K", .category = "KITS", .on_hand = 2, .special = "S"},
                   {.no = "P", .category = "PARTS", .on_hand = 20},
                   {.no = "SR", .category = "KITS", .on_hand = 2}});
        // One kit K takes three of part P.
        add_special_rows({{"K", "P", 3}});
        // Two numbers match the on hand of 2. SR shares K's category, so the same run reaches both
        // items.
        add_serials("SR", {"R-1", "R-2"});
        update_item("SR", [] { STO.SerialNoHistory = 1; });
    }
};

TEST_F(ChangeStockCount, AKitsComponentsFollowItsCountAndSerialItemsKeepTheirNumbers) {
    struct Case {
        const char* change;
        std::vector<std::pair<std::string, std::string>> typed;
        double kits, part, serial_item;
    } cases[] = {
        {"Increase Cost/Price by a PerCent", {{"?AMOUNTONHAND", "5"}}, 5, 11, 2},  // 3 kits more: 9 parts
        {"Increase Cost/Price by a PerCent", {{"?AMOUNTONHAND", "1"}}, 1, 23, 2},  // 4 fewer: 12 back
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run("Category Type", c.change, c.typed, "KITS"));
        EXPECT_DOUBLE_EQ(item("K")->AmountInStock, c.kits) << c.typed[0].second;
        EXPECT_DOUBLE_EQ(item("P")->AmountInStock, c.part) << c.typed[0].second;
        // SR is in the chosen category too, yet stays at 2 whichever count is typed.
        EXPECT_DOUBLE_EQ(item("SR")->AmountInStock, c.serial_item) << c.typed[0].second;
    }
}

}  // namespace

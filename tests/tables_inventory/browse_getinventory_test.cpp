// The stock picker: the caller's caption, the item handed back, and the out-of-stock refusal.
#include "tests/tables_inventory/stock_fixture.h"

#include "tables/inventory/inventory.h"

using namespace stock_test;
using rt::ui::headless::Driven;

namespace {

using Texts = std::vector<std::string>;

// The rule is called directly, without a window or data files. A refusal needs all of these at
// once: the clipped caller word is Invoice, the item is tracked, selling out of stock is
// prohibited, and the quantity is zero or less or below the minimum. So 3 against a minimum of 5
// is refused, while 5 against 5 and 0.5 against 0 pass.
TEST(StockPickerRule, RefusesOnlyInvoicesForItemsOutOfStock) {
    using tables::inventory::out_of_stock_refused;
    struct Case {
        const char* caller;
        bool do_not_track, prohibit;
        double on_hand, minimum;
        bool refused;
    };
    const Case cases[] = {
        {"Invoice", false, true, 0, 0, true},      // nothing on hand
        {"Invoice", false, true, 3, 5, true},      // below the minimum
        {"Invoice", false, true, 5, 5, false},     // at the minimum
        {"Invoice", false, true, 0.5, 0, false},
        {"Invoice", false, true, -2, 0, true},
        {"Invoice", true, true, 0, 5, false},      // keeps no stock
        {"Invoice   ", false, true, 0, 0, true},   // the caller's word is clipped
        {"Invoice", false, false, 0, 0, false},    // selling out of stock allowed
        {"CreditMemo", false, true, 0, 0, false},
        {"PurchaseOrder", false, true, -2, 0, false},
        {"VendorInventory", false, true, 0, 5, false},
        {"", false, true, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(out_of_stock_refused(c.caller, c.do_not_track, c.prohibit, c.on_hand, c.minimum), c.refused)
            << "'" << c.caller << "' " << c.on_hand << "/" << c.minimum << " track " << !c.do_not_track;
}

class StockPicker : public StockFixture {
protected:
    // Runs the picker on a thread of its own, so the caller word is captured by copy and outlives
    // this call. The request globals are set before the picker starts, and response and chosen are
    // filled only after it returns. A test must let that thread end before it reads either of
    // them.
    Driven open(const std::string& caller) {
        rt::START([this, caller] {
            GLO.SELECTSTRING = caller;
            GLOBALREQUEST = abc::Request::Select;
            BRW_GETINVENTORY();
            response = GLOBALRESPONSE;
            chosen = STO;
        });
        // The caption differs by caller, but each one begins with Select, so one pattern finds
        // them all.
        return ui->wait_window("Select*");
    }
    int response = 0;
    StockRecord chosen;
};

TEST_F(StockPicker, HandsBackTheWholeChosenItemAndTheCallerWordGoes) {
    add_items({{.no = "A1", .category = "Tools", .on_hand = 4}, {.no = "B2", .category = "Paint", .on_hand = 9}});
    // Comments is not a column of the list, so finding it in the chosen record later shows that
    // the whole item came back, not just the row shown.
    update_item("B2", [] { STO.Comments = "kept with the item"; });
    const std::pair<const char*, const char*> captions[] = {
        {"CreditMemo", "Select an Item for the Credit Memo..."},
        {"PurchaseOrder", "Select an Item for the Purchase Order..."},
        {"VendorInventory", "Select an Item for the Vendors Inventory..."},
        {"", "Select Inventory Item(s)..."},
    };
    for (auto [caller, caption] : captions) {
        auto w = open(caller);
        ASSERT_TRUE(w);
        EXPECT_EQ(w.caption(), caption);
        close(w);
        // Closing without a choice answers 2; choosing an item answers 1, as checked below.
        EXPECT_EQ(response, 2);
        EXPECT_EQ(GLO.SELECTSTRING, "");  // the next caller sets it again
    }

    auto w = open("Invoice");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.caption(), "Select an Item for the Invoice...");
    EXPECT_EQ(w.headers("?LIST"), (Texts{"D", "S", "Stock #", "Category", "Description"}));
    EXPECT_EQ(w.text("?STO:RETAIL:PROMPT"), "Retail:");  // the setup's name, with its colon
    EXPECT_TRUE(w.hidden("?STO:RETAIL3"));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    // Selecting a row replaces the opening prompt, so the check with the colon has to come before
    // the selection.
    EXPECT_EQ(w.text("?STO:RETAIL:PROMPT"), "Retail");
    ASSERT_TRUE(w.activate_row("?LIST", 2));  // a double click selects
    ASSERT_TRUE(ui->wait_closed(w));
    // A closed window is not enough: response and chosen are written after the picker returns, so
    // the thread must finish first.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(chosen.StockNo, "B2");
    EXPECT_EQ(chosen.Comments, "kept with the item");
}

TEST_F(StockPicker, AnInvoiceCannotTakeAnItemOutOfStock) {
    // Without this setting the rule refuses nothing, whatever is on hand.
    update_setup([] { SET.PROHIBITESELLING = 1; });
    // A1 is below its minimum, 3 against 5, and is refused; B2 is exactly at it and can be chosen.
    add_items({{.no = "A1", .on_hand = 3, .minimum = 5}, {.no = "B2", .on_hand = 5, .minimum = 5}});
    auto w = open("Invoice ");
    ASSERT_TRUE(w);
    // Another window clearing the caller word meanwhile changes nothing here.
    GLO.SELECTSTRING.clear();
    // The answer has to be queued before the press that raises the box.
    ui->expect_message("Whoops...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().request.text, "This Item is Out of Stock; Please select another Item!");
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(w.selected("?LIST"), 1);
    ui->expect_message("Whoops...", rt::Button::Ok);  // a double click chooses as much as Select
    ASSERT_TRUE(w.activate_row("?LIST", 1));
    // The message list keeps growing, so 2 means that the double click raised a box of its own.
    EXPECT_EQ(ui->messages().size(), 2u);
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(chosen.StockNo, "B2");

    // An item deleted here takes its dependants along, as from the stock list.
    add_items({{.no = "KIT", .on_hand = 1, .special = "S"}});  // one kit on hand holds 3 of B2
    add_special_rows({{"KIT", "B2", 3}});
    add_serials("KIT", {"SN1"});
    auto d = open("PurchaseOrder");
    ASSERT_TRUE(d);
    // Rows run by stock number: A1, B2, KIT.
    ASSERT_TRUE(d.select_row("?LIST", 3));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(d.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return d.column("?LIST", 3).size() == 2; }));
    EXPECT_EQ(d.column("?LIST", 3), (Texts{"A1", "B2"}));
    // The one kit on hand gives back its 3 units: 5 + 3 = 8.
    EXPECT_EQ(item("B2")->AmountInStock, 8);
    EXPECT_TRUE(special_rows().empty());
    EXPECT_EQ(serial_count(), 0);
    EXPECT_EQ(stock_count(), 2);
    close(d);

    // Without the Select right nothing can be chosen.
    log_in_user_with({{"Brw:GetInventory", 0b00001}});
    auto r = open("CreditMemo");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.disabled("?SELECT"));
    EXPECT_TRUE(r.disabled("?INSERT"));
    // A credit memo is never refused for stock, so only the missing right can block this press.
    EXPECT_FALSE(r.press("?SELECT"));
}

}  // namespace

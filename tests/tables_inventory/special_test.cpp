// Special items: a kit's components, what storing, changing and deleting a component does to
// the component's stock (kits on hand x amount, in the same transaction as the row), and the
// kit's cost when the list closes.
#include "data/tags/tag_files.h"
#include "tables/inventory/special.h"
#include "postings/inventory.h"
#include "tests/tables_inventory/side_files_fixture.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class SpecialItems : public SideFilesFixture {
protected:
    void SetUp() override {
        SideFilesFixture::SetUp();
        add_items({{.no = "KIT", .on_hand = 4, .cost = 3, .special = "S"},
                   {.no = "KIT0", .on_hand = 0, .special = "S"},
                   {.no = "OTHER", .on_hand = 1, .cost = 9, .special = "S"},
                   {.no = "A", .on_hand = 20, .cost = 2.5, .retail = 4},
                   {.no = "B", .on_hand = 5, .cost = 1, .retail = 2},
                   {.no = "T", .on_hand = 2, .cost = 10, .retail = 15, .serials = 1}});
        add_serials({{"T", "T-1"}, {"T", "T-2"}});
        // The stock picker: the item the test names is the one chosen.
        stand_in("BRW:GETINVENTORY", [this] {
            STO = {};
            STO.StockNo = pick;
            ACCESS_STOCK->UseFile();
            bool found = !pick.empty() && ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
            GLOBALRESPONSE = found ? abc::Response::Completed : abc::Response::Cancelled;
        });
    }

    // Opens the list of `kit` on a thread of its own, as the stock form starts it.
    Driven open(const std::string& kit, bool stock_read_only = false) {
        GLO.STOCKNO = kit;
        rt::START([stock_read_only] {
            if (stock_read_only) ACCESS_STOCK->OpenMode = rt::file::mode::ReadOnly | rt::file::mode::DenyNone;
            BRW_INVENTORYSPECIALITEM();
        });
        return ui->wait_window("Browsing Special Items List of Stock #: " + kit);
    }
    void close(Driven& w) {
        ASSERT_TRUE(w.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }

    // The form of a new component (row 0) or of a listed one; `item` "" keeps the component.
    Driven form(Driven& w, int row, const std::string& item) {
        if (row) {
            EXPECT_TRUE(w.select_row("?LIST", row));
            EXPECT_TRUE(w.press("?CHANGE"));
        } else {
            EXPECT_TRUE(w.press("?INSERT"));
        }
        auto f = ui->wait_window(row ? "Change an Inventory Item..." : "Add an Inventory Item...");
        if (f && !item.empty()) {
            pick = item;
            EXPECT_TRUE(f.press("?ITEMBUTTON"));
        }
        return f;
    }

    std::string pick;
};

// One list session, step by step: the component's stock after each step.
TEST_F(SpecialItems, ComponentStockMovesWithTheStoredRow) {
    enum class Do { Add, Change, ChangeCancelled, Delete, DeleteDeclined };
    struct Step {
        const char* what;
        Do action;
        const char* item;  // the component picked ("" keeps it)
        const char* quantity;
        double a_on_hand, b_on_hand, b_back_ordered;
    } steps[] = {
        {"4 kits x 2 of A", Do::Add, "A", "2", 12, 5, 0},
        {"2 -> 3 takes 4 more", Do::Change, "", "3", 8, 5, 0},
        {"3 -> 1 gives 8 back", Do::Change, "", "1", 16, 5, 0},
        {"a cancelled change moves nothing", Do::ChangeCancelled, "", "5", 16, 5, 0},
        // Short of B: on hand below 0, its back order what its lines owe (none).
        {"A replaced by 2 of B", Do::Change, "B", "2", 20, -3, 0},
        {"a declined delete moves nothing", Do::DeleteDeclined, "", "", 20, -3, 0},
        {"the delete gives B back", Do::Delete, "", "", 20, 5, 0},
    };
    auto w = open("KIT");
    ASSERT_TRUE(w);
    // The stock browse highlights another item meanwhile: the list keeps to its own.
    GLO.STOCKNO = "OTHER";
    EXPECT_TRUE(w.disabled("?CHANGE"));
    EXPECT_TRUE(w.disabled("?DELETE"));
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action == Do::Delete || s.action == Do::DeleteDeclined) {
            ASSERT_TRUE(w.select_row("?LIST", 1));
            ui->expect_message("*", s.action == Do::Delete ? rt::Button::Yes : rt::Button::No);
            ASSERT_TRUE(w.press("?DELETE"));
        } else {
            auto f = form(w, s.action == Do::Add ? 0 : 1, s.item);
            ASSERT_TRUE(f);
            ASSERT_TRUE(f.type("?SPE:AMOUNT", s.quantity));
            ASSERT_TRUE(f.press(s.action == Do::ChangeCancelled ? "?CANCEL" : "?OK"));
            ASSERT_TRUE(ui->wait_closed(f));
        }
        EXPECT_EQ(item("A").AmountInStock, s.a_on_hand);
        EXPECT_EQ(item("B").AmountInStock, s.b_on_hand);
        EXPECT_EQ(item("B").AmountBackOrdered, s.b_back_ordered);
        auto rows = components("KIT");
        EXPECT_EQ(w.rows("?LIST").size(), rows.size());
        EXPECT_TRUE(components("OTHER").empty());
        if (s.action == Do::Change) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].AMOUNT, std::stod(s.quantity));
            // Cost and retail follow the quantity.
            EXPECT_EQ(rows[0].COST, rows[0].SINGLECOST * rows[0].AMOUNT);
            EXPECT_EQ(rows[0].RETAIL, rows[0].SINGLERETAIL * rows[0].AMOUNT);
        }
    }
    // Closed without components: the kit costs nothing; the other item keeps its cost.
    close(w);
    EXPECT_EQ(item("KIT").Cost, 0);
    EXPECT_EQ(item("OTHER").Cost, 9);
}

TEST_F(SpecialItems, WithoutKitsOnHandOnlyTheCostFollows) {
    auto w = open("KIT0");
    ASSERT_TRUE(w);
    for (auto [component, quantity] : {std::pair{"A", "2"}, {"B", "3"}}) {
        auto f = form(w, 0, component);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?SPE:AMOUNT", quantity));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
    }
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rt::CLIP(w.text("?TOTALCOST")), "8.00");      // 2 x 2.50 + 3 x 1
    EXPECT_EQ(rt::CLIP(w.text("?TOTALRETAIL")), "14.00");  // 2 x 4 + 3 x 2
    close(w);
    EXPECT_EQ(item("A").AmountInStock, 20);
    EXPECT_EQ(item("B").AmountInStock, 5);
    EXPECT_EQ(item("KIT0").Cost, 8);
}

// A component that cannot be written keeps the row from being stored: all or nothing.
TEST_F(SpecialItems, AComponentWriteThatFailsStoresNoRow) {
    auto w = open("KIT", true);
    ASSERT_TRUE(w);
    auto f = form(w, 0, "A");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?SPE:AMOUNT", "2"));
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_TRUE(components("KIT").empty());
    EXPECT_EQ(item("A").AmountInStock, 20);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ui->expect_message("*", rt::Button::Ok);  // the kit's cost cannot be written either
    close(w);
    EXPECT_TRUE(components("KIT").empty());
    EXPECT_EQ(item("A").AmountInStock, 20);
}

TEST_F(SpecialItems, PickingTheComponent) {
    GLO.TESTDATA = 1;  // as while the stock form has the list open
    auto w = open("KIT");
    ASSERT_TRUE(w);
    ui->expect_message("Hmmm...", rt::Button::Ok);
    auto f = form(w, 0, "OTHER");
    ASSERT_TRUE(f);
    EXPECT_EQ(ui->messages().back().request.text, "You cannot use another Special Item to create a Special Item!");
    EXPECT_EQ(rt::CLIP(f.text("?SPE:STOCKNO1")), "");

    // A tracked item needs exactly one of its serial numbers.
    pick = "T";
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?ITEMBUTTON"));
    auto p = ui->wait_window("Select Serial #'(s)...");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p.press("?TAGALL"));
    ASSERT_TRUE(p.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(p));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() >= 2; }));
    EXPECT_EQ(ui->messages().back().request.text, "You can only select a single serial #!");
    EXPECT_EQ(rt::CLIP(f.text("?SPE:STOCKNO1")), "");

    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?ITEMBUTTON"));
    p = ui->wait_window("Select Serial #'(s)...");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(p));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() >= 3; }));
    EXPECT_EQ(ui->messages().back().request.text, "You must select a Serial # for this Inventory Item!");

    ASSERT_TRUE(f.press("?ITEMBUTTON"));
    p = ui->wait_window("Select Serial #'(s)...");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.column("?LIST", 2), (std::vector<std::string>{"T-1", "T-2"}));
    ASSERT_TRUE(p.select_row("?LIST", 2));
    ASSERT_TRUE(p.press("?TAGONE"));
    ASSERT_TRUE(p.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(p));
    EXPECT_EQ(rt::CLIP(f.text("?SPE:STOCKNO1")), "T");
    EXPECT_EQ(rt::CLIP(f.text("?SPE:SERIALNO")), "T-2");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));

    // The row belongs to the kit and moved the stock although the variable said 1 all along.
    auto rows = components("KIT");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rt::CLIP(rows[0].STOCKNO), "KIT");
    EXPECT_EQ(rt::CLIP(rows[0].SERIALNO), "T-2");
    EXPECT_EQ(rows[0].AMOUNT, 1);
    EXPECT_EQ(item("T").AmountInStock, -2);
    EXPECT_EQ(GLO.TESTDATA, 1);
    rt::file::OPEN(TAGFILE_);
    EXPECT_EQ(CNTTAG_(tags::TagSerialNumbers), 0);
    rt::file::CLOSE(TAGFILE_);
    close(w);
    EXPECT_EQ(item("KIT").Cost, 10);
}

}  // namespace

// The stock form driven as a person uses it: new items with their defaults, receiving stock with
// and without average cost, special items (kits) and their components, the item states, the
// picture, the categories, and what a save writes or leaves alone.
#include "tests/tables/fixture.h"
#include "tests/tables_inventory/stock_postings.h"

#include <cmath>
#include <limits>

#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "postings/inventory.h"
#include "tables/inventory/update_stock.h"

using namespace tables_test;
using namespace tables::inventory;
using rt::ui::headless::Driven;

namespace {

TEST(StockRules, AverageCostNeverDividesByZero) {
    struct Case {
        double on_hand, old_cost, added, new_cost, expected;
    } cases[] = {
        {10, 4, 10, 6, 5},       // weighted
        {10, 4, 0, 6, 4},        // nothing received: the cost stays
        {0, 4, 0, 6, 6},         // nothing on hand, nothing received: the new cost
        {0, 0, 10, 6, 6},        // a first receipt
        {-5, 4, 5, 6, 6},        // on hand and received add up to 0
        {-5, 4, 10, 6, 6},       // sold short: no stock left at the old cost
        {10, 4, -10, 6, 4},      // a negative quantity leaves at the cost it had
        {10, 4, -3, 6, 4},
        {3, 2, 1, 6, 3},
    };
    for (const auto& c : cases) {
        double cost = average_cost(c.on_hand, c.old_cost, c.added, c.new_cost);
        EXPECT_TRUE(std::isfinite(cost)) << c.on_hand << " + " << c.added;
        EXPECT_DOUBLE_EQ(cost, c.expected) << c.on_hand << " + " << c.added;
    }
}

TEST(StockRules, MarkUp) {
    EXPECT_NEAR(marked_up_price(8, 25), 10.00, 1e-9);
    EXPECT_NEAR(marked_up_price(3.333, 25), 4.163, 1e-9);  // the mark-up is rounded to cents first

}

struct Item {
    std::string no;
    double on_hand = 0, cost = 0;
    std::string special = {};
    double back_ordered = 0;
    uint8_t serials = 0, no_tracking = 0;
    std::string category = {}, subcategory = {};
};

class StockForm : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        GLO.VENDORNAME = "";
        GLO.VENDORACCOUNTNO = "";
    }

    void setup(const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }

    // Items as the stock form saves new ones: a serial item's on hand is the numbers added on its
    // serial-number form, a back order what a sale short of stock left (then counted back).
    void add_items(const std::vector<Item>& items) {
        for (const auto& i : items) {
            StockRecord s{};
            s.StockNo = i.no;
            s.AmountInStock = i.serials ? 0 : i.on_hand;
            s.Cost = i.cost;
            s.SPECIALITEM = i.special;
            s.SerialNoHistory = i.serials;
            s.DoNotTrackStock = i.no_tracking;
            s.Catagory = i.category;
            s.SubCatagory = i.subcategory;
            ASSERT_TRUE(test_posting::add_stock_item(s)) << "stock " << i.no;
            if (i.serials) {
                for (int k = 1; k <= int(i.on_hand); ++k)
                    ASSERT_TRUE(test_posting::add_serial(i.no, i.no + "-" + std::to_string(k))) << i.no;
            }
            if (i.back_ordered > 0) {
                if (rt::CLIP(test_posting::customer_on_file("C1").CustomerNo).empty()) add_customers({{"C1", "Carter"}});
                ASSERT_NE(stock_postings::leave_on_back_order(i.no, i.back_ordered, "C1"), 0) << i.no;
            }
        }
        stock_postings::expect_checked("the stock form tests' items");
    }

    // A kit's component row as its form stores it (the kits on hand hold their components).
    void add_component(const std::string& kit, const std::string& part, double per_kit) {
        ASSERT_TRUE(test_posting::add_kit_row(kit, part, per_kit)) << kit << " " << part;
        stock_postings::expect_checked("the kit row " + kit + " " + part);
    }

    StockRecord item(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        bool found = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
        StockRecord r = STO;
        ACCESS_STOCK->Close();
        if (!found) ADD_FAILURE() << "no stock item " << no;
        return r;
    }

    // The receipt rows of an item: the quantities in file order.
    std::vector<double> receipts(const std::string& no) {
        std::vector<double> out;
        ACCESS_STSTREND->Open();
        rt::file::SET(STSTREND);
        while (ACCESS_STSTREND->TryNext() == abc::Level::Benign)
            if (rt::CLIP(STS.StockNo) == no) {
                out.push_back(STS.AMOUNTRECEIVED);
                EXPECT_EQ(STS.DATERECEIVED, rt::TODAY());
                EXPECT_EQ(STS.MONTH, rt::MONTH(rt::TODAY()));
            }
        ACCESS_STSTREND->Close();
        return out;
    }

    int32_t item_count() {
        ACCESS_TOTALINV->Open();
        TOT.RECORDNO = totals::StockCount;
        ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key);
        ACCESS_TOTALINV->Close();
        return TOT.TOTALITEMS;
    }

    // The form on a thread of its own, for the item `no` (a new item when `no` is empty, the
    // record reserved first as the stock browse does).
    Driven run_form(const std::string& no, int request, int* response = nullptr) {
        rt::START([no, request, response] {
            ACCESS_STOCK->Open();
            STO = {};
            if (no.empty()) {
                ACCESS_STOCK->PrimeRecord();
            } else {
                STO.StockNo = no;
                ACCESS_STOCK->Fetch(STO_StockNo_Key);
            }
            GLOBALREQUEST = uint8_t(request);
            UPD_INVENTORY();
            if (response) *response = GLOBALRESPONSE;
            ACCESS_STOCK->Close();
        });
        if (request == abc::Request::Delete) return {};
        return ui->wait_window(request == abc::Request::Insert   ? "Add an Inventory Item..."
                               : request == abc::Request::Change ? "Change an Inventory Item..."
                                                                 : "View Record");
    }

    bool close(Driven& f) { return f.press("?CANCEL") && ui->wait_closed(f); }

    static std::string shown(const Driven& f, const std::string& control) {
        std::string t = f.text(control);
        size_t start = t.find_first_not_of(' ');
        return start == std::string::npos ? "" : rt::CLIP(t.substr(start));
    }
};

TEST_F(StockForm, NewItemsTakeTheSetupDefaultsAndFollowTheMarkUp) {
    setup([] {
        SET.INVENTORYMARKUP = 25;
        SET.MINAMOUNT = 2;
        SET.AUTOTAXITEM = 1;
    });
    auto f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.value("?STO:INVENTORYMARKUP"), "1");
    EXPECT_EQ(f.value("?STO:TAXABLE"), "1");
    EXPECT_EQ(f.value("?STO:GST"), "1");
    EXPECT_TRUE(f.hidden("?STO:GST"));
    EXPECT_EQ(shown(f, "?STO:MINAMOUNT"), "2.00");
    EXPECT_TRUE(f.disabled("?STO:DISCONTINUEITEM"));
    EXPECT_EQ(f.font_color("?TAB1"), rt::Color::Red);
    EXPECT_EQ(shown(f, "?STO:PRICE1"), "Retail");
    EXPECT_EQ(shown(f, "?STO:PRICE2"), "Dealer");

    ASSERT_TRUE(f.type("?STO:STOCKNO", "A1"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(f.type("?STO:COST", "8"));
    EXPECT_EQ(shown(f, "?STO:RETAIL"), "10.000");
    ASSERT_TRUE(f.type("?STO:COST", "3.333"));
    EXPECT_EQ(shown(f, "?STO:RETAIL"), "4.163");
    ASSERT_TRUE(f.type("?STO:RETAIL", "99"));  // typed over: the mark-up puts it back
    EXPECT_EQ(shown(f, "?STO:RETAIL"), "4.163");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.is_open());  // batch entry
    EXPECT_EQ(f.text("?CANCEL"), "&Close");
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    EXPECT_EQ(shown(f, "?STO:STOCKNO"), "");
    ASSERT_TRUE(f.type("?STO:STOCKNO", "A2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(close(f));

    StockRecord a1 = item("A1");
    EXPECT_NEAR(a1.Retail, 4.163, 1e-9);
    EXPECT_EQ(a1.DateAdded, rt::TODAY());
    EXPECT_EQ(a1.MinAmount, 2);
    EXPECT_EQ(a1.Taxable, 1);
    item("A2");
    // Two items, not counting the record reserved for a third that was never typed.
    EXPECT_EQ(item_count(), 2);
    ACCESS_STOCK->Open();
    EXPECT_EQ(rt::file::RECORDS(STOCK), 2);
    ACCESS_STOCK->Close();
}

// Enter saves an item of a batch; the next one starts on its stock number, where the clerk types
// next, and so does the form as it opens.
TEST_F(StockForm, EachNewItemStartsOnItsStockNumber) {
    auto f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.snapshot()->focus, f.find("?STO:STOCKNO")->feq);
    ASSERT_TRUE(f.type("?STO:STOCKNO", "B1"));
    ASSERT_TRUE(f.focus("?STO:AMOUNTINSTOCK"));
    ASSERT_TRUE(f.type("?STO:AMOUNTINSTOCK", "3"));
    ASSERT_TRUE(f.key(rt::Key::Enter));
    ASSERT_TRUE(ui->wait_for([&] { return shown(f, "?STO:STOCKNO").empty(); }));
    EXPECT_EQ(item("B1").AmountInStock, 3);
    EXPECT_EQ(f.snapshot()->focus, f.find("?STO:STOCKNO")->feq);
    ASSERT_TRUE(close(f));
}

// Serial numbers added from a new item's form count its stock: the form shows them on hand, no
// longer editable, and the item is saved as one with serial numbers.
TEST_F(StockForm, SerialNumbersOfANewItemCountItsStock) {
    auto f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STO:STOCKNO", "CAM9"));
    ASSERT_FALSE(f.disabled("?SERIALNOBUTTON"));
    ASSERT_TRUE(f.press("?SERIALNOBUTTON"));
    auto w = ui->wait_window("Browse Stock #: CAM9 Serial #s...");
    ASSERT_TRUE(w);
    for (const char* no : {"S-1", "S-2"}) {
        ASSERT_TRUE(w.press("?INSERT"));
        auto s = ui->wait_window("Add New Serial Number...");
        ASSERT_TRUE(s);
        ASSERT_TRUE(s.type("?SEN:SERIALNO", no));
        ASSERT_TRUE(s.press("?OK"));
        if (s.is_open()) {
            ASSERT_TRUE(s.press("?CANCEL"));
            ASSERT_TRUE(ui->wait_closed(s));
        }
    }
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(ui->wait_for([&] { return rt::CLIP(shown(f, "?STO:AMOUNTINSTOCK")) == "2.00"; }))
        << shown(f, "?STO:AMOUNTINSTOCK");
    EXPECT_TRUE(f.disabled("?STO:AMOUNTINSTOCK"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(close(f));
    StockRecord cam = item("CAM9");
    EXPECT_DOUBLE_EQ(cam.AmountInStock, 2);
    EXPECT_EQ(cam.SerialNoHistory, 1);
}

TEST_F(StockForm, ABlankStockNumberIsRefusedAndCountsNothing) {
    auto f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STO:SHORTDESCRIPTION", "Widget"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ui->expect_message("Pardon me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(f.snapshot()->focus, f.find("?STO:STOCKNO")->feq);
    EXPECT_FALSE(f.hidden("?STO:STOCKNO"));  // its tab is brought forward
    ASSERT_TRUE(close(f));
    EXPECT_EQ(item_count(), 0);
    ACCESS_STOCK->Open();
    EXPECT_EQ(rt::file::RECORDS(STOCK), 0);
    ACCESS_STOCK->Close();
}

TEST_F(StockForm, ReceivedStockIsKeptOnlyWithTheSavedItem) {
    add_items({{"W1", 10, 4}});
    auto f = run_form("W1", abc::Request::Change);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.snapshot()->focus, f.find("?ADDITEMS")->feq);
    ASSERT_TRUE(f.type("?ADDITEMS", "5"));
    EXPECT_EQ(shown(f, "?STO:AMOUNTINSTOCK"), "15.00");
    EXPECT_EQ(shown(f, "?ADDITEMS"), "0.00");
    ASSERT_TRUE(close(f));
    EXPECT_EQ(item("W1").AmountInStock, 10);
    EXPECT_TRUE(receipts("W1").empty());

    int response = 0;
    f = run_form("W1", abc::Request::Change, &response);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?ADDITEMS", "5"));
    ASSERT_TRUE(f.type("?ADDITEMS", "0"));  // accepting again records nothing new
    ASSERT_TRUE(f.type("?ADDITEMS", "2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(item("W1").AmountInStock, 17);
    EXPECT_EQ(receipts("W1"), (std::vector<double>{5, 2}));
}

TEST_F(StockForm, AverageCostReceivesWithTheNewCost) {
    setup([] { SET.USEAVERAGECOST = 1; });
    add_items({{"W1", 10, 4}, {"Z0", 0, 3}});
    auto f = run_form("W1", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    EXPECT_FALSE(f.hidden("?OLDCOST"));
    EXPECT_TRUE(f.find("?STO:COST")->readonly);
    EXPECT_TRUE(f.find("?STO:AMOUNTINSTOCK")->readonly);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(f.type("?ADDITEMS", "10"));
    EXPECT_EQ(shown(f, "?STO:AMOUNTINSTOCK"), "10.00");  // waits for its cost
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(f.type("?NEWCOST", "6"));
    EXPECT_EQ(shown(f, "?STO:COST"), "5.000");
    EXPECT_EQ(shown(f, "?OLDCOST"), "5.000");
    EXPECT_EQ(shown(f, "?NEWCOST"), "0.000");
    EXPECT_EQ(shown(f, "?STO:AMOUNTINSTOCK"), "20.00");
    EXPECT_EQ(shown(f, "?ADDITEMS"), "0.00");
    // A new cost equal to the old one changes nothing: the quantity stays pending.
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(f.type("?ADDITEMS", "4"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(f.type("?NEWCOST", "5"));
    EXPECT_EQ(shown(f, "?STO:AMOUNTINSTOCK"), "20.00");
    EXPECT_EQ(shown(f, "?ADDITEMS"), "4.00");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    StockRecord w = item("W1");
    EXPECT_EQ(w.AmountInStock, 20);
    EXPECT_DOUBLE_EQ(w.Cost, 5);
    // Only the quantity that reached the stock has a receipt.
    EXPECT_EQ(receipts("W1"), (std::vector<double>{10}));

    // Nothing on hand and nothing received: the new cost is the cost, not 0 / 0.
    f = run_form("Z0", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(f.type("?NEWCOST", "7"));
    EXPECT_EQ(shown(f, "?STO:COST"), "7.000");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(item("Z0").Cost, 7);
}

TEST_F(StockForm, KitsTakeTheirComponentsBySignedDifference) {
    add_items({{"A", 5, 1}, {"B", 10, 1, "", 2}});
    add_component("K", "A", 2);
    add_component("K", "B", 1);
    add_component("K", "GONE", 1);  // a component no longer in stock is skipped
    auto f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.check("?STO:SPECIALITEM", true));
    ASSERT_TRUE(f.type("?STO:STOCKNO", "K"));
    ASSERT_TRUE(f.type("?STO:AMOUNTINSTOCK", "3"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(close(f));
    // A component's back order is what its invoices' lines owe: kits built move on hand only.
    EXPECT_EQ(item("A").AmountInStock, -1);
    EXPECT_EQ(item("A").AmountBackOrdered, 0);
    EXPECT_EQ(item("B").AmountInStock, 7);
    EXPECT_EQ(item("B").AmountBackOrdered, 2);

    struct Step {
        const char* kits;
        double a_on_hand, a_back, b_on_hand, b_back;
    } steps[] = {
        {"1", 3, 0, 9, 2},   // lowering the kit count gives the components back
        {"3", -1, 0, 7, 2},  // raising it takes them again
        {"3", -1, 0, 7, 2},  // unchanged: nothing moves
    };
    for (const auto& s : steps) {
        f = run_form("K", abc::Request::Change);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?STO:AMOUNTINSTOCK", s.kits));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        EXPECT_EQ(item("A").AmountInStock, s.a_on_hand) << s.kits;
        EXPECT_EQ(item("A").AmountBackOrdered, s.a_back) << s.kits;
        EXPECT_EQ(item("B").AmountInStock, s.b_on_hand) << s.kits;
        EXPECT_EQ(item("B").AmountBackOrdered, s.b_back) << s.kits;
    }
    // A change that is cancelled moves nothing.
    f = run_form("K", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STO:AMOUNTINSTOCK", "10"));
    ASSERT_TRUE(close(f));
    EXPECT_EQ(item("A").AmountInStock, -1);
    EXPECT_EQ(item("K").AmountInStock, 3);
}

// A kit's row stays when its component is deleted; an item added again under that number is held
// by the kits on hand from then on: its figure on hand starts from what it is given, as the
// stored movements make it (opening + received - what the kits hold).
TEST_F(StockForm, AnItemAddedUnderANumberKitsHoldStartsFromWhatItIsGiven) {
    add_items({{"K", 2, 1, "S"}});
    add_component("K", "C", 3);  // the records of C and D deleted, their rows kept
    add_component("K", "D", 3);
    for (const char* no : {"C", "D"}) {
        const bool typed = std::string(no) == "C";  // D's units received
        auto f = run_form("", abc::Request::Insert);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?STO:STOCKNO", no));
        ASSERT_TRUE(f.type(typed ? "?STO:AMOUNTINSTOCK" : "?ADDITEMS", "5"));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(close(f));
        const StockRecord c = item(no);
        EXPECT_EQ(c.AmountInStock, 5) << no;
        EXPECT_EQ(c.OpeningKept, 1) << no;
        EXPECT_EQ(c.OpeningAmount + (typed ? 0 : 5) - 2 * 3, c.AmountInStock) << no;
    }
}

TEST_F(StockForm, ASaveThatFailsWritesNothingAndTheNextWritesOnce) {
    add_items({{"A1", 1, 1}, {"P", 10, 1}});
    add_component("K2", "P", 1);
    auto f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.check("?STO:SPECIALITEM", true));
    ASSERT_TRUE(f.type("?STO:STOCKNO", "A1"));  // already taken
    ASSERT_TRUE(f.type("?STO:AMOUNTINSTOCK", "2"));
    ui->expect_message("Duplicate Key Error", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_EQ(item("P").AmountInStock, 10);
    EXPECT_EQ(item_count(), 2);  // A1 and P, as they were saved: the refused save counted none
    ASSERT_TRUE(f.type("?STO:STOCKNO", "K2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(close(f));
    EXPECT_EQ(item("P").AmountInStock, 8);
    EXPECT_EQ(item("K2").AmountInStock, 2);
    EXPECT_EQ(item_count(), 3);
}

TEST_F(StockForm, ItemStatesFollowTheCheckBoxes) {
    // V1 has 5 on back order from a sale; its words and its back-order mark are typed.
    add_items({{"V1", 4, 1, "", 5}, {"SN", 3, 1, "", 0, 1}, {"NT", 3, 1, "", 0, 0, 1}});
    ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
    STO.StockNo = "V1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    STO.Vendor = "Acme";
    STO.Manufactur = "Maker";
    STO.PartNo = "P-1";
    STO.BackOrdered = 1;
    ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
    ACCESS_STOCK->Close();

    auto f = run_form("V1", abc::Request::Change);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?SPECIALITEMSLISTBUTTON"));
    ASSERT_TRUE(f.check("?STO:SPECIALITEM", true));
    for (const char* c : {"?STO:VENDOR", "?STO:MANUFACTUR", "?STO:PARTNO"}) {
        EXPECT_EQ(shown(f, c), "") << c;
        EXPECT_TRUE(f.disabled(c)) << c;
    }
    for (const char* c : {"?VENDORBUTTON", "?SERIALNOBUTTON", "?STO:MINAMOUNT", "?STO:BACKORDERED",
                          "?STO:AMOUNTBACKORDERED"})
        EXPECT_TRUE(f.disabled(c)) << c;
    EXPECT_FALSE(f.disabled("?SPECIALITEMSLISTBUTTON"));
    ASSERT_TRUE(f.check("?STO:SPECIALITEM", false));
    EXPECT_FALSE(f.disabled("?STO:PARTNO"));

    ASSERT_TRUE(f.check("?STO:DISCONTINUEITEM", true));
    for (const char* c : {"?STO:DATEADDED", "?STO:STOCKNO", "?LOOKUPFILE", "?STO:COMMENTS", "?STO:COST"})
        EXPECT_TRUE(f.disabled(c)) << c;
    for (const char* c : {"?STO:DISCONTINUEITEM", "?OK", "?CANCEL", "?HELPBUTTON"}) EXPECT_FALSE(f.disabled(c)) << c;
    ASSERT_TRUE(f.check("?STO:DISCONTINUEITEM", false));
    EXPECT_FALSE(f.disabled("?STO:STOCKNO"));
    EXPECT_FALSE(f.disabled("?STO:DATEADDED"));
    ASSERT_TRUE(close(f));
    EXPECT_EQ(rt::CLIP(item("V1").Vendor), "Acme");  // cancelled: the item is as it was

    // Serial numbers count a tracked item's stock.
    f = run_form("SN", abc::Request::Change);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?ADDITEMS"));
    EXPECT_TRUE(f.disabled("?STO:AMOUNTINSTOCK"));
    EXPECT_FALSE(f.disabled("?STO:MINAMOUNT"));
    ASSERT_TRUE(close(f));
    // An item that does not track its stock has no amounts.
    f = run_form("NT", abc::Request::Change);
    ASSERT_TRUE(f);
    for (const char* c : {"?STO:MINAMOUNT", "?STO:MAXAMOUNT", "?ADDITEMS", "?STO:AMOUNTINSTOCK"}) {
        EXPECT_TRUE(f.disabled(c)) << c;
        EXPECT_EQ(shown(f, c), "0.00") << c;
    }
    ASSERT_TRUE(close(f));
}

// The component list, on its own thread, stores the kit's cost as it closes while the form
// on the kit is still open.
TEST_F(StockForm, KitCostStoredMeanwhileIsTakenOverOtherChangesAreReported) {
    add_items({{"K1", 0, 10, "S"}});
    auto store = [&](const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = "K1";
        ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    };
    auto f = run_form("K1", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STO:LOCATION", "A-1"));
    store([] { STO.Cost = 42; });
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    for (const auto& m : ui->messages()) EXPECT_NE(m.request.caption, "Record Was Not Updated");
    EXPECT_EQ(rt::CLIP(item("K1").Location), "A-1");
    EXPECT_EQ(item("K1").Cost, 42);

    // Another change than the cost is never overwritten.
    f = run_form("K1", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STO:LOCATION", "B-2"));
    store([] {
        STO.Cost = 46;
        STO.Location = "C-3";
    });
    ui->expect_message("Record Was Not Updated", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_EQ(shown(f, "?STO:LOCATION"), "C-3");
    // Saved again, the form writes over the version it now shows.
    ASSERT_TRUE(f.type("?STO:LOCATION", "D-4"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(rt::CLIP(item("K1").Location), "D-4");
    EXPECT_EQ(item("K1").Cost, 46);
}

TEST_F(StockForm, ListsOfTheItemKeepWhatWasTyped) {
    add_items({{"S1", 2, 1}});
    // The serial-number list: seven numbers added as their form adds them, and as it closes the
    // item's amount and serial mark settled by them (the form's unsaved item following).
    rt::register_procedure({"BRW:INVENTORYSERIALNO", "", "", [] {
                                const std::string no = rt::CLIP(STO.StockNo);
                                for (int k = 1; k <= 7; ++k)
                                    if (!test_posting::add_serial(no, "N" + std::to_string(k))) return;
                                if (postings::inventory::settle_serial_item(no, &STO)) return;
                                GLOBALRESPONSE = abc::Response::Completed;
                            }});
    auto f = run_form("S1", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STO:LOCATION", "B-9"));
    ASSERT_TRUE(f.press("?SERIALNOBUTTON"));
    EXPECT_EQ(shown(f, "?STO:AMOUNTINSTOCK"), "7.00");
    EXPECT_EQ(shown(f, "?STO:LOCATION"), "B-9");
    EXPECT_TRUE(f.disabled("?STO:AMOUNTINSTOCK"));  // its serial numbers count it now
    // The components need the item's number first.
    ASSERT_TRUE(f.check("?STO:SPECIALITEM", true));
    ASSERT_TRUE(f.type("?STO:STOCKNO", ""));
    ui->expect_message("Whoops!...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?SPECIALITEMSLISTBUTTON"));
    EXPECT_EQ(f.snapshot()->focus, f.find("?STO:STOCKNO")->feq);
    ASSERT_TRUE(f.type("?STO:STOCKNO", "S1"));
    ASSERT_TRUE(f.check("?STO:SPECIALITEM", false));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    for (const auto& m : ui->messages()) EXPECT_NE(m.request.caption, "Record Was Not Updated");
    StockRecord s1 = item("S1");
    EXPECT_EQ(rt::CLIP(s1.Location), "B-9");
    EXPECT_EQ(s1.AmountInStock, 7);
    EXPECT_EQ(s1.SerialNoHistory, 1);

    // A vendor handed in by the vendor's stock list is the new item's vendor.
    GLO.VENDORNAME = "Acme Supply";
    GLO.VENDORACCOUNTNO = "AC-1";
    f = run_form("", abc::Request::Insert);
    ASSERT_TRUE(f);
    EXPECT_EQ(shown(f, "?STO:VENDOR"), "Acme Supply");
    EXPECT_TRUE(f.disabled("?STO:VENDOR"));
    EXPECT_TRUE(f.disabled("?VENDORBUTTON"));
    ASSERT_TRUE(close(f));
}

TEST_F(StockForm, TaxWordingBySystem) {
    add_items({{"T1", 1, 1}});
    struct Case {
        const char* system;
        const char* taxable;
        bool gst_shown;
    } cases[] = {
        {"Canadian (GST/PST)", "PST Taxable", true},
        {"Canadian (HST)", "HST Taxable", false},
        {"European (VAT)", "VAT Taxable", false},
        {"Australia (GST)", "GST Taxable", false},
        {"United States (TAX)", " Taxable Item", false},
    };
    for (const auto& c : cases) {
        setup([&] { SET.DISPLAYTAXTYPE = c.system; });
        auto f = run_form("T1", abc::Request::Change);
        ASSERT_TRUE(f);
        EXPECT_EQ(f.find("?STO:TAXABLE")->text, c.taxable) << c.system;
        EXPECT_EQ(!f.hidden("?STO:GST"), c.gst_shown) << c.system;
        ASSERT_TRUE(close(f));
    }
}

TEST_F(StockForm, ThePictureIsChosenFromThePictureFolderAndKeptOnCancel) {
    add_items({{"P1", 1, 1}});
    auto f = run_form("P1", abc::Request::Change);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?LARGEVIEWBUTTON"));
    ui->expect_file(std::string("data/pic/chair.png"));
    ASSERT_TRUE(f.press("?LOOKUPFILE"));
    auto asked = ui->file_dialogs();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Select the File for this Stock Item...");
    EXPECT_EQ(asked[0].directory, "data/pic");
    EXPECT_NE(asked[0].filter.find("*.png"), std::string::npos);
    EXPECT_EQ(f.text("?IMAGE1"), "data/pic/chair.png");
    EXPECT_FALSE(f.disabled("?LARGEVIEWBUTTON"));
    ui->expect_file(std::nullopt);  // cancelled: the picture stays
    ASSERT_TRUE(f.press("?LOOKUPFILE"));
    EXPECT_EQ(f.text("?IMAGE1"), "data/pic/chair.png");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    StockRecord p = item("P1");
    EXPECT_EQ(rt::CLIP(p.ItemPicture), "data/pic/chair.png");
    EXPECT_EQ(rt::CLIP(p.Picture), "I");
}

TEST_F(StockForm, CategoriesComeFromTheInventoryGroup) {
    ASSERT_EQ(ACCESS_CATEGORY->Open(), abc::Level::Benign);
    for (auto [group, name] : {std::pair{"INVENTORY", "Chairs"}, {"VENDOR", "Wholesale"}}) {
        CAT = {};
        ASSERT_EQ(ACCESS_CATEGORY->PrimeAutoInc(), abc::Level::Benign);
        CAT.PreCategoryFull = group;
        CAT.CATEGORYNAME = name;
        ASSERT_EQ(ACCESS_CATEGORY->Insert(), abc::Level::Benign);
    }
    ACCESS_CATEGORY->Close();
    ASSERT_EQ(ACCESS_SCATEGORY->Open(), abc::Level::Benign);
    SCA = {};
    SCA.CATEGORY = "Chairs";
    SCA.SUBCATEGORY = "Folding";
    ASSERT_EQ(ACCESS_SCATEGORY->Insert(), abc::Level::Benign);
    ACCESS_SCATEGORY->Close();
    // The item's own category and sub-category join the lists when the form opens.
    add_items({{"C1", 1, 1, "", 0, 0, 0, "Tables", "Round"}});
    // The category form: adds the typed name to the group it is handed, or is cancelled.
    static bool accept_new = true;
    rt::register_procedure({"UPD:SMLCATEGORY", "", "", [] {
                                if (!accept_new) {
                                    GLOBALRESPONSE = abc::Response::Cancelled;
                                    return;
                                }
                                std::string name = rt::CLIP(CAT.CATEGORYNAME);
                                CAT = {};
                                ACCESS_CATEGORY->PrimeAutoInc();
                                CAT.PreCategoryFull = std::string(GLO.CATEGORY);
                                CAT.CATEGORYNAME = name;
                                ACCESS_CATEGORY->Insert();
                                GLOBALRESPONSE = abc::Response::Completed;
                            }});

    auto f = run_form("C1", abc::Request::Change);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.column("?STO:CATAGORY", 1), (std::vector<std::string>{"Chairs", "Tables"}));
    EXPECT_EQ(f.column("?STO:SUBCATAGORY", 1), (std::vector<std::string>{"Round"}));
    ASSERT_TRUE(f.type("?STO:CATAGORY", "chairs"));
    EXPECT_EQ(shown(f, "?STO:CATAGORY"), "Chairs");
    EXPECT_EQ(f.column("?STO:SUBCATAGORY", 1), (std::vector<std::string>{"Folding"}));
    accept_new = false;
    ASSERT_TRUE(f.type("?STO:CATAGORY", "Lamps"));
    EXPECT_EQ(shown(f, "?STO:CATAGORY"), "");
    accept_new = true;
    ASSERT_TRUE(f.type("?STO:CATAGORY", "Lamps"));
    EXPECT_EQ(shown(f, "?STO:CATAGORY"), "Lamps");
    EXPECT_EQ(f.column("?STO:CATAGORY", 1), (std::vector<std::string>{"Chairs", "Lamps", "Tables"}));
    ASSERT_TRUE(close(f));
    EXPECT_EQ(GLO.CATEGORY, "");
}

TEST_F(StockForm, LabelPriceFollowsThePrices) {
    add_items({{"L1", 1, 1}});
    ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
    STO.StockNo = "L1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    STO.Retail2 = 12;
    STO.Retail3 = 15;
    ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
    ACCESS_STOCK->Close();
    auto f = run_form("L1", abc::Request::Change);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    // Unset: the first price that is not 0.
    EXPECT_EQ(shown(f, "?STO:LABELPRICE"), "12.000");
    EXPECT_EQ(f.find("?STO:LABELPRICE")->choices.size(), 6u);
    ASSERT_TRUE(f.type("?STO:RETAIL2", "13"));
    EXPECT_EQ(shown(f, "?STO:LABELPRICE"), "13.000");
    ASSERT_TRUE(f.choose("?STO:LABELPRICE", f.find("?STO:LABELPRICE")->choices[2]));
    ASSERT_TRUE(f.type("?STO:RETAIL2", "14"));  // another price: the label price stays
    EXPECT_EQ(shown(f, "?STO:LABELPRICE"), "15.000");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(item("L1").LabelPrice, 15);
}

TEST_F(StockForm, DeleteAsksAndTakesTheReceiptsWithIt) {
    add_items({{"D1", 1, 1}});
    ASSERT_TRUE(stock_postings::receive_stock("D1", 1));
    stock_postings::expect_checked("D1 received");
    for (int answer : {rt::Button::No, rt::Button::Yes}) {
        int response = 0;
        GLO.STOCKNO = "D1";
        ui->expect_message("Confirm Delete", answer);
        run_form("D1", abc::Request::Delete, &response);
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_TRUE(ui->windows().empty());
        EXPECT_EQ(response, answer == rt::Button::Yes ? 1 : 2);
        EXPECT_EQ(GLO.STOCKNO, "");
        EXPECT_EQ(receipts("D1").size(), answer == rt::Button::Yes ? 0u : 1u);
    }
    ACCESS_STOCK->Open();
    EXPECT_EQ(rt::file::RECORDS(STOCK), 0);
    ACCESS_STOCK->Close();
}

}  // namespace

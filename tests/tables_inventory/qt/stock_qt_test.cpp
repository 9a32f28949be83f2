// The stock browse shown by the Qt presenter over a real data folder.
#include "tests/qtui/support.h"
#include "tests/tables_inventory/stock_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "tables/inventory/inventory.h"

using namespace qtui_test;

namespace {

// Drives the stock browse in a real Qt window over forty stored items and reads the result back
// through Qt's own widgets. SetUp stores the items before the test starts the browse on a thread
// of its own, so the test waits for the window and its first rows. TearDown ends that thread
// before the base fixture goes.
class StockQt : public stock_test::StockFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        StockFixture::SetUp();
        presenter();
        std::vector<stock_test::Item> list;
        for (int i = 1; i <= 40; ++i) {
            // Zero padding makes text order follow the count, so S0010 lands in row 9, counted
            // from 0.
            char no[16];
            std::snprintf(no, sizeof no, "S%04d", i);
            // For i = 10: 10 % 3 is 1, so Tools; 10 % 7 gives 3 on hand; 10 % 10 is 0, so it is
            // special.
            list.push_back({.no = no,
                            .category = i % 3 ? "Tools" : "Paint",
                            .description = "Item number " + std::to_string(i),
                            .on_hand = double(i % 7),
                            .minimum = 2,
                            .cost = 1.25 * i,
                            .price1 = 2.5 * i,
                            .special = i % 10 == 0 ? "S" : ""});
        }
        add_items(list);
    }
    void TearDown() override {
        // Close first: a browse's thread runs until its window closes, so the wait below would
        // otherwise fail.
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        StockFixture::TearDown();
    }
};

TEST_F(StockQt, BrowseShowsTheItemsAndTheirValue) {
    update_setup([] { SET.REDLINEINVENTORY = 1; });
    rt::START(BRW_INVENTORY);
    qtui::WindowView* v = wait_view("Inventory...");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(1000, 640);
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    auto* model = list->model();
    auto cell = [&](int row, int col) { return model->index(row, col).data().toString().trimmed(); };
    ASSERT_TRUE(wait_for([&] { return model->rowCount() > 5 && cell(0, 3) == "S0001"; }));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Stock #");
    EXPECT_EQ(cell(0, 4), "Tools");
    EXPECT_EQ(cell(9, 1), "S");  // a special item's marker
    // S0001: 1 on hand at 1.25 and 2.50.
    auto* cost = child<QLabel>(v, "?TOTALCOST");
    ASSERT_NE(cost, nullptr);
    EXPECT_TRUE(wait_for([&] { return cost->text().trimmed() == "1.250"; })) << cost->text().toStdString();
    // Saves a picture only when the variable is set; no check depends on it.
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        v->frame()->grab().save(QString(dir) + "/stock_browse.png");
}

}  // namespace

// The sold and purchased history of a stock item: rows of the item the list opened for, the
// customer name built per row, the paired tabs, and the report Print starts.
#include <mutex>

#include "tables/inventory/history.h"
#include "tests/support/fixture_data.h"
#include "tests/tables_inventory/side_files_fixture.h"
#include "tests/tables_inventory/stock_postings.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : rt::CLIP(s.substr(b));
}

std::vector<std::string> trimmed(std::vector<std::string> v) {
    for (auto& s : v) s = trim(s);
    return v;
}

class StockHistory : public SideFilesFixture {
protected:
    void SetUp() override {
        SideFilesFixture::SetUp();
        add_customers({{"A100", "Adams", "Ann", "Acme"}, {"C300", "", "", "Crane Co"}});
        // Invoices 11 to 14 of three X or one Y each at 5.00 (cost 2.00), saved as the invoice
        // form saves them; X and Y are not stock items (the clerk kept them off the list).
        for (auto [stock, customer, invoice, date] : {std::tuple{"X", "A100", 11, 80010}, {"X", "C300", 12, 80020},
                                                      {"X", "A100", 13, 80030}, {"Y", "A100", 14, 80040}}) {
            InvoiceRecord doc{};
            doc.InvoiceNo = invoice;
            doc.CustomerNo = customer;
            doc.SalesmanNo = "boss";
            doc.Date = date;
            std::vector<DescriptionRecord> lines(1);
            lines[0].ItemNo = 1;
            lines[0].StockNo = stock;
            lines[0].COST = 2;
            lines[0].PRICE = 5;
            lines[0].QUANTITY = 3;
            reports_fixture::post_invoice(doc, lines);
        }
        // Orders 501 and 502 of four at 2.00, received on one day, saved as the order form saves them.
        add_vendors({"Vend A", "Vend B"});
        for (auto [po, vendor, date, stocks] : {std::tuple{501, "Vend B", 80050, std::vector<std::string>{"X", "Y"}},
                                                {502, "Vend A", 80060, std::vector<std::string>{"X"}}}) {
            reports_fixture::reserve("PURORDER", "POrderNo", po);
            PurOrderRecord order{};
            order.POrderNo = po;
            order.Vendor = vendor;
            order.Date = date;
            order.DateRecveived = 80100;
            std::vector<PurDescriptionRecord> lines;
            for (const auto& stock : stocks) {
                PurDescriptionRecord l{};
                l.StockNo = stock;
                l.COST = 2;
                l.QUANTITY = 4;
                lines.push_back(l);
            }
            ASSERT_EQ(test_posting::post_order(order, lines), po);
        }
        stock_postings::expect_checked("the history's invoices and orders");
        for (const char* r : {"PRN:INVENTORYSOLDHISTORYBYCUSTOMER", "PRN:INVENTORYSOLDHISTORYBYDATE",
                              "PRN:INVENTORYVENDORHISTORYBYVENDOR", "PRN:INVENTORYVENDORHISTORYBYDATE"})
            stand_in(r, [this, name = std::string(r)] {
                std::lock_guard lk(m);
                started.push_back(name + " " + rt::CLIP(GLO.STOCKNO));
            });
    }

    // Vendors as the vendor form saves them (running total 20 counting them).
    void add_vendors(const std::vector<std::string>& names) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        for (const auto& n : names) {
            VEN = {};
            VEN.Vendor = n;
            ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        }
        ACCESS_VENDOR->Close();
        store_count(totals::VendorCount, data::FileId::VENDOR);
    }

    void hide_cost() {
        ACCESS_SETUP->Open();
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.HIDECOST = 1;
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }

    Driven open(bool sold, const std::string& item) {
        GLO.STOCKNO = item;
        rt::START([sold] { sold ? BRW_INVENTORYCUSTOMERHISTORY() : BRW_INVENTORYVENDORHISTORY(); });
        return ui->wait_window(sold ? "Browse Customer Inventory Sold History of Stock #: " + item
                                    : "Browse Inventory Purchase History of Stock #: " + item);
    }
    void close(Driven& w) {
        ASSERT_TRUE(w.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }
    std::vector<std::string> reports() {
        std::lock_guard lk(m);
        return started;
    }

    std::mutex m;
    std::vector<std::string> started;
};

TEST_F(StockHistory, SoldHistoryKeepsToItsItemThroughTabsAndPrint) {
    auto w = open(true, "X");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"),
              (std::vector<std::string>{"Customer Name", "Inv #", "Date", "Cost EA", "Price EA", "Quantity"}));
    // By customer number; a customer without a last name shows the company.
    EXPECT_EQ(trimmed(w.column("?LIST", 1)), (std::vector<std::string>{"Adams, Ann", "Adams, Ann", "Crane Co"}));
    EXPECT_EQ(trimmed(w.column("?LIST", 4)), (std::vector<std::string>{"2.00", "2.00", "2.00"}));
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);
    EXPECT_EQ(w.font_color("?TAB1"), rt::Color::Red);
    // No tab chosen yet: a right click on the strip reverses nothing.
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);

    // The stock browse moves on to another item: this list stays with X.
    GLO.STOCKNO = "Y";
    ASSERT_TRUE(w.activate_window());
    EXPECT_EQ(w.rows("?LIST").size(), 3u);

    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(w.headers("?LIST").front(), "Date");
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"00000011", "00000012", "00000013"}));
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(w.selected("?CURRENTTAB"), 4);
    EXPECT_TRUE(w.hidden("?TAB3"));
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"00000013", "00000012", "00000011"}));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return reports().size() == 1; }));
    EXPECT_EQ(reports().back(), "PRN:INVENTORYSOLDHISTORYBYDATE X");
    close(w);

    // The tab is remembered; the name tabs start the report by customer.
    w = open(true, "X");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.selected("?CURRENTTAB"), 4);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return reports().size() == 2; }));
    EXPECT_EQ(reports().back(), "PRN:INVENTORYSOLDHISTORYBYCUSTOMER X");
    close(w);

    // An item never sold: an empty list, and Print still starts the report.
    w = open(true, "NEVER");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.rows("?LIST").empty());
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return reports().size() == 3; }));
    close(w);
}

TEST_F(StockHistory, PurchaseHistoryShowsTheCostThatTheSoldHistoryHides) {
    hide_cost();
    auto w = open(true, "X");
    ASSERT_TRUE(w);
    EXPECT_EQ(trimmed(w.column("?LIST", 4)), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(trimmed(w.column("?LIST", 5)), (std::vector<std::string>{"5.00", "5.00", "5.00"}));
    close(w);

    w = open(false, "X");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"),
              (std::vector<std::string>{"Vendor Name", "PO #", "PO Date", "Received", "Cost EA", "Quantity"}));
    EXPECT_EQ(trimmed(w.column("?LIST", 1)), (std::vector<std::string>{"Vend A", "Vend B"}));
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"00000502", "00000501"}));
    EXPECT_EQ(trimmed(w.column("?LIST", 5)), (std::vector<std::string>{"2.00", "2.00"}));
    EXPECT_FALSE(trim(w.column("?LIST", 4)[0]).empty());
    GLO.STOCKNO = "Y";
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return reports().size() == 1; }));
    EXPECT_EQ(reports().back(), "PRN:INVENTORYVENDORHISTORYBYVENDOR X");
    close(w);

    // A caller that names the item (the stock browse) is followed over GLO.STOCKNO.
    GLO.STOCKNO = "Y";
    rt::START([] { tables::call_by_name("BRW:INVENTORYVENDORHISTORY", {"X"}); });
    w = ui->wait_window("Browse Inventory Purchase History of Stock #: X");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    close(w);
}

}  // namespace

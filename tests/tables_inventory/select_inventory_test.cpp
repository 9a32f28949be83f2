// The tagged stock selection and the removal of tagged items it starts.
#include <filesystem>

#include "platform/rt/print/page.h"
#include "platform/rt/print/printer.h"
#include "tests/tables_inventory/stock_fixture.h"
#include "tests/tables_inventory/stock_postings.h"

#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "tables/frame/calls.h"
#include "tables/inventory/inventory.h"

using namespace stock_test;
using rt::ui::headless::Driven;

namespace {

using Texts = std::vector<std::string>;

class StockSelection : public StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        NEWTAGPOS_(tags::TagPosStock);
    }
    Driven open(int code) {
        rt::START([this, code] {
            GLO.STARTUP = uint8_t(code);
            BRW_GETINVENTORYPRINTLABLEALLONHAND();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window("Select Inventory*");
    }
    static Texts tagged(const Texts& of) {
        Texts out;
        for (const auto& no : of)
            if (GETTAGPOS_(tags::TagPosStock, no)) out.push_back(no);
        return out;
    }
    int response = 0;
};

TEST_F(StockSelection, CodesChooseCaptionTabFilterAndWhatPrintStarts) {
    update_setrep([] {
        SER.PRINTITEMSABOVEMIN = 1;
        SER.DONOTPRINTPHOTO = 1;
    });
    update_setup([] { SET.REDLINEINVENTORY = 1; });
    add_items({{.no = "A1", .category = "Electronics Tools", .on_hand = 2, .minimum = 2},
               {.no = "B2", .category = "", .on_hand = 5},
               {.no = "C3", .category = "Paint", .on_hand = 0}});
    auto w = open(data::Startup::OnHandByCategory);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.caption(), "Select Inventory Items for OnHand by Category...");
    EXPECT_EQ(w.selected("?CURRENTTAB"), 4);
    EXPECT_EQ(w.font_color("?TAB4"), rt::Color::Red);
    EXPECT_EQ(w.headers("?LIST"), (Texts{"T", "D", "S", "Category", "Stock #", "Description"}));
    // Only items with stock, and on this tab only those with a category, from the first fill.
    EXPECT_EQ(w.column("?LIST", 5), (Texts{"A1"}));
    EXPECT_EQ(w.column("?LIST", 4), (Texts{"Electronics Tools"}));  // the category whole
    auto row = w.rows("?LIST")[0];
    EXPECT_EQ(row[1].fg, -1);  // "D" keeps the default colours
    EXPECT_EQ(row[3].fg, rt::Color::Red);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 1));
    EXPECT_EQ(w.column("?LIST", 4), (Texts{"A1", "B2"}));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);  // the on-hand codes start nothing

    auto sheet = open(data::Startup::PriceSheetByDescription);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet.selected("?CURRENTTAB"), 5);
    ASSERT_TRUE(sheet.press("?TAGALL"));
    EXPECT_EQ(tagged({"A1", "B2", "C3"}), (Texts{"A1", "B2"}));
    EXPECT_EQ(tags::tagpos_batch_depth(), 0);
    // The price sheet prints: the member Print started, upright, its job named as a clerk reads it.
    std::string job;
    bool upright = false;
    rt::print::OutputBackend printer;
    printer.print = [&job, &upright](const rt::print::PageList& pages, const rt::print::PrinterSettings&,
                                     const std::string& title) {
        job = title;
        if (auto p = pages.empty() ? std::nullopt : rt::print::Page::load(pages.front())) upright = p->width < p->height;
        return rt::print::PrintResult{true, {}, {}};
    };
    rt::print::set_output_backend(printer);
    ASSERT_TRUE(sheet.press("?PRINTBUTTON"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    rt::print::set_output_backend({});
    EXPECT_EQ(job, "Price Listing - Description");
    EXPECT_TRUE(upright);
    EXPECT_EQ(tagged({"A1", "B2", "C3"}), Texts{});  // the sheet empties the list

    auto mail = open(data::Startup::CatalogByStockNo);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail.text("?PRINTBUTTON"), "Email");
    ASSERT_TRUE(mail.press("?UNTAGALL"));
    EXPECT_EQ(tagged({"A1", "B2", "C3"}), Texts{});
    ASSERT_TRUE(mail.press("?TAGONE"));
    ASSERT_TRUE(mail.press("?CANCEL"));  // Cancel clears the list: nothing is started
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);
    EXPECT_EQ(tagged({"A1", "B2", "C3"}), Texts{});

    // E-mail: the price sheet is written as the catalog, not printed.
    mail = open(data::Startup::CatalogByStockNo);
    ASSERT_TRUE(mail);
    ASSERT_TRUE(mail.press("?TAGONE"));
    std::vector<std::string> catalogs;
    job.clear();
    printer.write_pdf = [&catalogs](const rt::print::PageList&, const std::string& path) {
        catalogs.push_back(path);
        return rt::print::PrintResult{true, {}, path};
    };
    rt::print::set_output_backend(printer);
    ASSERT_TRUE(mail.press("?PRINTBUTTON"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    rt::print::set_output_backend({});
    EXPECT_EQ(job, "");
    ASSERT_EQ(catalogs.size(), 1u);
    EXPECT_EQ(std::filesystem::path(catalogs[0]).filename(), "Catalog.pdf");
    EXPECT_EQ(GLO.SENDEMAIL, 0);
}

class StockRemovalWithADriftedCount : public StockSelection {
protected:
    void SetUp() override {
        StockSelection::SetUp();
        // C1's 3 less the 2 the one KIT on hand holds once its row is stored: 1 left.
        add_items({{.no = "KIT", .on_hand = 1, .special = "S"}, {.no = "C1", .on_hand = 3}, {.no = "P2"}, {.no = "P3"}});
        ASSERT_TRUE(test_posting::add_kit_row("KIT", "C1", 2));
        ASSERT_EQ(item("C1")->AmountInStock, 1);
        ASSERT_TRUE(test_posting::add_serial("P2", "SN-1"));
        ASSERT_TRUE(stock_postings::receive_stock("P2", 1));
        // Record 21 drifted, as a damaged folder holds it: the removal counts again. The check
        // names that damage alone.
        ASSERT_EQ(ACCESS_TOTALINV->Open(), abc::Level::Benign);
        TOT.RECORDNO = totals::StockCount;
        ASSERT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), abc::Level::Benign);
        TOT.TOTALITEMS = 9;
        ASSERT_EQ(ACCESS_TOTALINV->Update(), abc::Level::Benign);
        ACCESS_TOTALINV->Close();
        EXPECT_EQ(invariants::check_folder("data"),
                  (std::vector<std::string>{"running total 21: counts 9 stock items, the stock file holds 4"}));
    }
    static int64_t records(rt::file::File& f, abc::FileManager* fm) {
        fm->Open();
        int64_t n = rt::file::RECORDS(f);
        fm->Close();
        return n;
    }
};

TEST_F(StockRemovalWithADriftedCount, DeleteRemovesTheTaggedItemsWithAllThatBelongsToThem) {
    auto w = open(data::Startup::RemoveStock);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.caption(), "Select Inventory Items to Delete...");
    EXPECT_EQ(w.text("?PRINTBUTTON"), "&Delete");
    EXPECT_EQ(w.find("?PRINTBUTTON")->tip, "Delete Tagged Items...");
    for (int row : {2, 3, 4}) {  // C1 is left; KIT, P2, P3 go
        ASSERT_TRUE(w.select_row("?LIST", row));
        ASSERT_TRUE(w.press("?TAGONE"));
    }
    EXPECT_EQ(tagged({"C1", "KIT", "P2", "P3"}), (Texts{"KIT", "P2", "P3"}));
    update_item("P3", [] { STO.StockNo = "P3-RENAMED"; });  // gone from under its tag meanwhile
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->answer("Confirm Delete", rt::Button::Yes));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));

    EXPECT_FALSE(item("KIT"));
    EXPECT_FALSE(item("P2"));
    EXPECT_TRUE(item("P3-RENAMED"));
    EXPECT_EQ(item("C1")->AmountInStock, 3);  // the kit's component is back in stock
    EXPECT_EQ(records(SPECIAL, ACCESS_SPECIAL), 0);
    EXPECT_EQ(records(SERIALNO, ACCESS_SERIALNO), 0);
    EXPECT_EQ(records(STSTREND, ACCESS_STSTREND), 0);
    EXPECT_EQ(stock_count(), 2);
    // A removed item's tag goes with it; a later item of that number is not tagged from the start.
    EXPECT_EQ(tagged({"C1", "KIT", "P2", "P3"}), (Texts{"P3"}));
}

TEST_F(StockRemovalWithADriftedCount, OnlyWhoMayDeleteStockMayRemoveIt) {
    // The selection's Print right alone is not enough.
    log_in_user_with({{"Brw:GetInventoryPrintLableAllOnHand", 0b11}, {"Brw:Inventory", 0b0111}});
    auto w = open(data::Startup::RemoveStock);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?TAGALL"));
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    EXPECT_FALSE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(w.activate_window());  // the rights read again do not enable it
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    close(w);

    // Started by its name, the removal asks for the right too.
    ui->expect_message("Access Restricted", rt::Button::Ok);
    rt::START(WIN_REMOVEINVENTORYRECORD);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(records(STOCK, ACCESS_STOCK), 4);
}

TEST_F(StockRemovalWithADriftedCount, NothingTaggedOrNotConfirmedRemovesNothing) {
    ui->expect_message("Remove Inventory Records", rt::Button::Ok);
    rt::START(WIN_REMOVEINVENTORYRECORD);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().request.text, "No tags found!  Aborting...");

    SETTAGPOS_(tags::TagPosStock, "P2", "P2");
    ui->expect_message("Confirm Delete", rt::Button::No);
    rt::START(WIN_REMOVEINVENTORYRECORD);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(records(STOCK, ACCESS_STOCK), 4);
    EXPECT_EQ(records(SERIALNO, ACCESS_SERIALNO), 1);
}

}  // namespace

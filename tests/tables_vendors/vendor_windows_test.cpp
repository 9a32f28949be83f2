// The vendor list, its form and the picker, driven the way a person uses them.
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tables/frame/calls.h"
#include "tables/vendors/vendors.h"
#include "tests/tables_vendors/vendor_fixture.h"

using namespace vendors_test;
using rt::ui::headless::Driven;

namespace {

// Drives the vendor list, its form, the windows they open and the vendor picker through a headless
// window layer, then checks both what the windows show and what reached the tables. A test first
// seeds the records it needs, starts a procedure with rt::START and waits for its window by title.
// Presses, typed text and row choices then go in by control name. Results come from the window,
// from records fetched afresh, from the running vendor total and from shared globals such as
// GLO.VENDORNAME. Windows are closed before a test ends, so that no started procedure outlives it.
class VendorWindows : public VendorFixture {
protected:
    Driven open_browse() {
        rt::START(BRW_VENDOR);
        return ui->wait_window("Vendors...");
    }
    // Inserts the item straight into the stock table, past the stock form. The account number
    // "KEEP" is a marker: the delete test reads it back to show that releasing an item blanks its
    // vendor name and nothing else it checks.
    void add_stock(const std::string& no, const std::string& vendor) {
        ASSERT_EQ(ACCESS_STOCK->Open(), Level::Benign);
        STO = {};
        STO.StockNo = no;
        STO.Vendor = vendor;
        STO.AccountNo = "KEEP";
        ASSERT_EQ(ACCESS_STOCK->Insert(), Level::Benign);
        ACCESS_STOCK->Close();
    }
    // Reads the item afresh by its number, so the caller sees what is stored and not what a window
    // shows. STO is cleared first, since the fetch takes its key from that buffer. The record
    // comes back by value, so a later fetch doesn't change it.
    StockRecord stock(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        EXPECT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), Level::Benign);
        ACCESS_STOCK->Close();
        return STO;
    }
};

// One opening of the form saves two vendors. The second gets no last name, so any value carried
// over from the first would show in its contact name.
TEST_F(VendorWindows, TwoVendorsAddedInOneOpeningOfTheForm) {
    auto w = open_browse();
    ASSERT_TRUE(w);
    // These buttons act on a highlighted vendor, so with no rows they must be off, while Insert
    // must stay on or no first vendor could be added.
    for (const char* c : {"?FINANCEBUTTON", "?INVENTORYBUTTON", "?EMAILBUTTON", "?WEBSITEBUTTON", "?QUERY"})
        EXPECT_TRUE(w.disabled(c)) << c;  // an empty file
    EXPECT_FALSE(w.disabled("?INSERT"));

    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add New Vendor...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?VEN:SALESNO"), "boss");  // the operator is the representative
    EXPECT_EQ(f.text("?VENDORINVENTORYBUTTON"), "Add Inventory");
    EXPECT_EQ(f.text("?VEN:STATE:PROMPT"), "ST:");
    ASSERT_TRUE(f.choose_tab("?TAB2"));
    EXPECT_FALSE(f.hidden("?VEN:COUNTYTAX"));
    ASSERT_TRUE(f.choose_tab("?TAB1"));
    ASSERT_TRUE(f.type("?VEN:VENDOR", "Acme Supply"));
    // Tabbing onto OK without an account number.
    ASSERT_TRUE(f.focus("?OK"));
    ASSERT_TRUE(ui->answer("Whoops...", rt::Button::Ok));
    ASSERT_TRUE(f.type("?VEN:ACCOUNTNO", "AC-1"));
    ASSERT_TRUE(f.type("?VEN:LNAME", "Smith"));
    ASSERT_TRUE(f.type("?VEN:FNAME", "Anne"));
    ASSERT_TRUE(f.type("?VEN:ZIPCODE", "12345-6789"));
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());  // batch: ready for the next vendor
    EXPECT_EQ(f.text("?CANCEL"), "&Close");
    ASSERT_TRUE(f.type("?VEN:VENDOR", "Bolt Works"));
    ASSERT_TRUE(f.type("?VEN:ACCOUNTNO", "BW-7"));
    ASSERT_TRUE(f.type("?VEN:FNAME", "Bob"));
    ASSERT_TRUE(f.type("?VEN:ZIPCODE", "10001"));
    ASSERT_TRUE(f.press("?OK"));
    // After a saved vendor this button reads Close. Pressing it with the form ready for a third
    // vendor must add nothing, which the count of 2 below proves.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));

    VendorRecord a = vendor("Acme Supply"), b = vendor("Bolt Works");
    // The contact is built from last and first name: "Smith" and "Anne" give "Smith, Anne", while
    // "Bob" alone gives "Bob" with no comma.
    EXPECT_EQ(a.VendorPOC, "Smith, Anne");
    // The value is the zip code's digits without the dash, plus a check digit that brings their
    // sum to a multiple of ten. 1 to 9 add up to 45, so 5 follows; 10001 adds up to 2, so 8
    // follows.
    EXPECT_EQ(a.VUpscsValue, "1234567895");
    EXPECT_EQ(a.AccountNo, "AC-1");
    EXPECT_EQ(a.SalesNo, "boss");
    EXPECT_EQ(a.Salesman, "Bess Boss");
    EXPECT_EQ(a.CurrencyRate, 1.0);
    EXPECT_EQ(b.VendorPOC, "Bob");
    EXPECT_EQ(b.VUpscsValue, "100018");  // its own check digit
    // The table's own count and the stored running total are kept separately, so both are checked,
    // and then the figure shown in the browse.
    EXPECT_EQ(count(ACCESS_VENDOR), 2);
    EXPECT_EQ(total(totals::VendorCount).TOTALITEMS, 2);
    ASSERT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(w.text("?TOT:TOTALITEMS"), "2");
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    // Closing the browse must blank the shared vendor name, or a later window could take up a
    // vendor that is no longer highlighted.
    EXPECT_TRUE(rt::CLIP(GLO.VENDORNAME).empty());
}

TEST_F(VendorWindows, CurrencyAndTaxWordingFollowTheChoices) {
    // The tax setting is saved before any window opens. It turns the state wording into PROV,
    // renames the tax rate to VAT and hides the county and city rates, which the form shows in the
    // test above.
    make_setup("European (VAT)");
    add_vendors({{"Euro Parts", "EU-1"}});
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST")[3], "PROV");
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Change Vendor Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?VEN:STATE:PROMPT"), "PROV:");
    EXPECT_FALSE(f.hidden("?VEN:COUNTY"));
    EXPECT_EQ(f.text("?VENDORINVENTORYBUTTON"), "Browse Inventory");
    ASSERT_TRUE(f.choose_tab("?TAB2"));
    // The vendor's stock items on a thread of their own; the form goes on.
    ASSERT_TRUE(f.press("?VENDORINVENTORYBUTTON"));
    // The stock list takes its title from the vendor being edited. After it closes, the checks go
    // on in the same form, still on its second tab.
    auto stock_list = ui->wait_window("Browse Euro Parts Inventory Items...");
    ASSERT_TRUE(stock_list);
    ASSERT_TRUE(stock_list.close());
    EXPECT_EQ(f.text("?VEN:TAXAMOUNT:PROMPT"), "VAT Tax Rate:");
    EXPECT_TRUE(f.hidden("?VEN:COUNTYTAX"));
    EXPECT_TRUE(f.hidden("?VEN:CITYTAX"));
    EXPECT_EQ(f.find("?VEN:NOPSTTAX")->text, "Do Not Charge VAT");
    // A listed currency fills in its symbol and locks the field. "O - Other" empties the field for
    // typing, so CHF can be entered. The escaped bytes are the euro sign in UTF-8.
    ASSERT_TRUE(f.choose("?VEN:DISPLAYCURRENCYSYMBOLOTHER", "\xE2\x82\xAC - Euro"));
    EXPECT_EQ(f.text("?VEN:CURRENCYSYMBOL"), "\xE2\x82\xAC");
    EXPECT_TRUE(f.disabled("?VEN:CURRENCYSYMBOL"));
    EXPECT_FALSE(f.hidden("?VEN:CURRENCYRATE"));  // not the company's symbol
    ASSERT_TRUE(f.choose("?VEN:DISPLAYCURRENCYSYMBOLOTHER", "O - Other"));
    EXPECT_EQ(f.text("?VEN:CURRENCYSYMBOL"), "");
    ASSERT_TRUE(f.type("?VEN:CURRENCYSYMBOL", "CHF"));
    ASSERT_TRUE(f.check("?VEN:USESHIPPINGPERCENT", true));
    EXPECT_EQ(f.text("?VEN:SHIPPINGAMOUNT:PROMPT"), "Vendor Per Cent Rate:");
    EXPECT_FALSE(f.hidden("?SHIPPINGPERCENT"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(vendor("Euro Parts").CurrencySymbol, "CHF");

    // Opened again, the typed symbol of "O - Other" stays.
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Vendor Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?TAB2"));
    EXPECT_EQ(f.text("?VEN:CURRENCYSYMBOL"), "CHF");
    // Choosing the dollar changes only the open form. Cancel must drop the choice, so the stored
    // symbol is still CHF afterwards.
    ASSERT_TRUE(f.choose("?VEN:DISPLAYCURRENCYSYMBOLOTHER", "$ - Dollar"));
    EXPECT_TRUE(f.hidden("?VEN:CURRENCYRATE"));  // the company's own symbol
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(vendor("Euro Parts").CurrencySymbol, "CHF");
    ASSERT_TRUE(w.close());
}

// The two ways of choosing a representative store different names for the same person: the button
// gives "Archer, A", the typed number gives "Ann Archer".
TEST_F(VendorWindows, SalesRepresentativeByButtonOrByNumber) {
    ASSERT_EQ(ACCESS_SALESMAN->Open(), Level::Benign);
    SAL = {};
    SAL.SalesNo = "ann";
    SAL.LName = "Archer";
    SAL.FName = "Ann";
    SAL.Salesman = "Ann Archer";
    ASSERT_EQ(ACCESS_SALESMAN->Insert(), Level::Benign);
    ACCESS_SALESMAN->Close();
    add_vendors({{"Acme Supply", "AC-1"}});
    auto w = open_browse();
    ASSERT_TRUE(w);
    // Shared by both routes, since the same picker opens from the button and from an unknown
    // number. It finds the row by the number "ann" instead of assuming a position. Rows are chosen
    // from 1, so an index of 0 becomes row 1, and 0 is left to mean not found.
    auto pick_ann = [&] {
        auto p = ui->wait_window("Select a Sales Representive for the Vendor...");
        ASSERT_TRUE(p);
        int row = 0;
        auto rows = p.rows("?LIST");
        for (size_t i = 0; i < rows.size(); ++i)
            for (const auto& cell : rows[i])
                if (rt::CLIP(cell.text) == "ann") row = int(i) + 1;
        ASSERT_GT(row, 0);
        ASSERT_TRUE(p.select_row("?LIST", row));
        ASSERT_TRUE(p.press("?SELECT"));
        ASSERT_TRUE(ui->wait_closed(p));
    };
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Change Vendor Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?SALESREPBUTTON"));
    pick_ann();
    EXPECT_EQ(f.text("?VEN:SALESNO"), "ann");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(vendor("Acme Supply").Salesman, "Archer, A");  // last name and initial from the button

    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Vendor Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?VEN:SALESNO", "nobody"));  // unknown: the picker opens
    pick_ann();
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(vendor("Acme Supply").SalesNo, "ann");
    EXPECT_EQ(vendor("Acme Supply").Salesman, "Ann Archer");  // the stored name from the number
    ASSERT_TRUE(w.close());
}

TEST_F(VendorWindows, ButtonsFollowTheHighlightedVendor) {
    // The number after the account is the balance, and the last two flags switch the finance and
    // inventory buttons. Each vendor has a different mix, so a button that kept its state from the
    // previous row would be caught.
    add_vendors({{"Acme Supply", "AC-1", 25.5, "Smith", "", "sales@acme.test", "acme.test", 1, 0},
                 {"Bolt Works", "BW-7", -3, "", "", "", "", 0, 1},
                 {"Calm Tools", "", 0}});
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_EQ(w.rows("?LIST").size(), 3u);
    // What the browse must show for one row. The colour follows the sign of the balance: 25.5 is
    // red, -3 is blue and 0 is black.
    struct Case {
        int row;
        const char* name;
        bool finance, inventory, email, web;
        int32_t color;
    } cases[] = {
        {1, "Acme Supply", true, false, true, true, rt::Color::Red},
        {2, "Bolt Works", false, true, false, false, rt::Color::Blue},
        {3, "Calm Tools", false, false, false, false, rt::Color::Black},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(w.select_row("?LIST", c.row));
        EXPECT_EQ(rt::CLIP(GLO.VENDORNAME), c.name);
        EXPECT_EQ(!w.disabled("?FINANCEBUTTON"), c.finance) << c.name;
        EXPECT_EQ(!w.disabled("?INVENTORYBUTTON"), c.inventory) << c.name;
        EXPECT_EQ(!w.disabled("?EMAILBUTTON"), c.email) << c.name;
        EXPECT_EQ(!w.disabled("?WEBSITEBUTTON"), c.web) << c.name;
        EXPECT_EQ(w.font_color("?VEN:BALANCE"), c.color) << c.name;
    }
    // The loop ends on Calm Tools, which has no e-mail address, so the shared address must be
    // blank and not still hold the one from Acme Supply.
    EXPECT_TRUE(rt::CLIP(GLO.VENDOREMAILADDRESS).empty());
    // No account number: not on the account tabs.
    ASSERT_TRUE(w.choose_tab("?TAB3"));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    ASSERT_TRUE(w.close());
}

// Both history flags are 1, so both buttons can be pressed. The web address has a scheme that is
// not for web pages, to reach the refusal.
TEST_F(VendorWindows, ContactAndHistoryButtonsReachTheHighlightedVendor) {
    add_vendors({{"Acme Supply", "AC-1", 0, "", "", "sales@acme.test", "javascript:alert(1)", 1, 1}});
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?EMAILBUTTON"));
    auto m = ui->wait_window("New Message");
    ASSERT_TRUE(m);
    EXPECT_EQ(m.value("?MAIL:TO"), "sales@acme.test");
    ASSERT_TRUE(m.press("?MAIL:CANCEL"));
    ASSERT_TRUE(ui->wait_closed(m));
    ASSERT_TRUE(w.press("?WEBSITEBUTTON"));  // not a web address: refused with a message
    ASSERT_TRUE(ui->answer("Web Site", rt::Button::Ok));

    ASSERT_TRUE(w.press("?FINANCEBUTTON"));
    auto ledger = ui->wait_window("Browsing Finance History of Acme Supply");
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(ledger.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(ledger));
    ASSERT_TRUE(w.press("?INVENTORYBUTTON"));
    auto lines = ui->wait_window("Browse Vendors Inventory History of Acme Supply");
    ASSERT_TRUE(lines);
    ASSERT_TRUE(lines.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(lines));
    // The mail, finance and purchase windows have all come and gone by now, and the browse must
    // have stayed open behind them.
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.close());
}

TEST_F(VendorWindows, DeletedVendorLeavesItsStockItemsOnlyWhenAsked) {
    add_vendors({{"Acme Supply", "AC-1"}, {"Bolt Works", "BW-7"}});
    add_stock("S1", "Acme Supply");
    add_stock("S2", "Acme Supply");
    add_stock("S3", "Bolt Works");
    auto w = open_browse();
    ASSERT_TRUE(w);
    // Declining the delete asks nothing about stock.
    ui->expect_message("Confirm Delete", rt::Button::No);
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(count(ACCESS_VENDOR), 2);

    // A confirmed delete asks a second question, about the vendor's stock items. The highlight is
    // still on row 2, Bolt Works; answering No deletes the vendor but leaves its name on S3.
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("Pardon me...", rt::Button::No);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(stock("S3").Vendor, "Bolt Works");
    EXPECT_EQ(total(totals::VendorCount).TOTALITEMS, 1);

    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?DELETE"));
    // Yes must release every item of the vendor, so both S1 and S2 are checked. The total went
    // from 2 to 1 with Bolt Works and now reaches 0.
    EXPECT_EQ(stock("S1").Vendor, "");
    EXPECT_EQ(stock("S1").AccountNo, "KEEP");
    EXPECT_EQ(stock("S2").Vendor, "");
    EXPECT_EQ(total(totals::VendorCount).TOTALITEMS, 0);
    EXPECT_EQ(w.text("?TOT:TOTALITEMS"), "0");
    ASSERT_TRUE(w.close());
}

TEST_F(VendorWindows, PickerHandsBackTheWholeVendorOrNothing) {
    add_vendors({{"Acme Supply", "AC-1", 10, "Smith", "Anne"}, {"Bolt Works", "BW-7", 20, "Jones", "Bob"}});
    // The record has fields the list does not read.
    ACCESS_VENDOR->Open();
    VEN.Vendor = "Bolt Works";
    ASSERT_EQ(ACCESS_VENDOR->Fetch(VEN_Vendor_Key), Level::Benign);
    VEN.Address = "1 Bolt Road";
    VEN.DisplayCurrencyType = "x.xxx,xx";
    ASSERT_EQ(ACCESS_VENDOR->Update(), Level::Benign);
    ACCESS_VENDOR->Close();

    // What the caller of the picker finds once it returns: the response, the vendor buffer and the
    // select string.
    struct Result {
        int response = 0;
        VendorRecord buffer;
        std::string select_string;
    };
    auto pick = [&](bool choose) {
        Result r;
        rt::START([&r] {
            // The buffer starts with a vendor that is not in the table, so a cancelled pick can
            // prove that the caller's record was left as it was.
            VEN = {};
            VEN.Vendor = "Before";
            GLO.SELECTSTRING = "PurchaseOrder";
            GLOBALREQUEST = abc::Request::Select;
            tables::call_by_name("BRW:GETVENDOR");
            // Copied on the started thread right after the picker returns, before that thread
            // ends.
            r.response = GLOBALRESPONSE;
            r.buffer = VEN;
            r.select_string = rt::CLIP(GLO.SELECTSTRING);
        });
        auto p = ui->wait_window("Select a Vendor for the Purchase Order...");
        EXPECT_TRUE(p);
        if (!p) return r;
        EXPECT_FALSE(p.hidden("?SELECT"));
        if (choose) {
            EXPECT_TRUE(p.select_row("?LIST", 2));
            EXPECT_TRUE(p.press("?SELECT"));
        } else {
            EXPECT_TRUE(p.press("?CANCEL"));
        }
        // The thread writes into r by reference, so r is complete only when the thread has
        // finished.
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        return r;
    };
    Result chosen = pick(true);
    EXPECT_EQ(chosen.response, abc::Response::Completed);
    EXPECT_EQ(chosen.buffer.Vendor, "Bolt Works");
    // The address and the currency format show that the picker hands back the full record, not
    // just the columns it lists.
    EXPECT_EQ(chosen.buffer.Address, "1 Bolt Road");
    EXPECT_EQ(chosen.buffer.DisplayCurrencyType, "x.xxx,xx");
    EXPECT_EQ(chosen.select_string, "");
    // A vendor deleted through the picker is uncounted.
    rt::START([] {
        // No select string is set here. The pick above left it blank, so the picker opens under
        // its general title instead of the purchase order one.
        GLOBALREQUEST = abc::Request::Select;
        tables::call_by_name("BRW:GETVENDOR");
    });
    auto p = ui->wait_window("Select Vendor(s)...");
    ASSERT_TRUE(p);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(p.select_row("?LIST", 1));
    ASSERT_TRUE(p.press("?DELETE"));
    EXPECT_EQ(count(ACCESS_VENDOR), 1);
    EXPECT_EQ(total(totals::VendorCount).TOTALITEMS, 1);
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));

    // Row 1, Acme Supply, is gone by now, but Bolt Works remains, so the picker still has a vendor
    // to offer when it is cancelled.
    Result cancelled = pick(false);
    EXPECT_EQ(cancelled.response, abc::Response::Cancelled);
    EXPECT_EQ(cancelled.buffer.Vendor, "Before");
    EXPECT_EQ(cancelled.select_string, "");
}

}  // namespace

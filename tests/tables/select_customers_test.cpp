// The tagged customer selection: tagging by click and buttons, Print and Cancel, the mode codes.
#include "tests/tables/fixture.h"

#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"
#include "tables/frame/calls.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class CustomerSelection : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"A100", "Adams", "Ann", "Acme", 0, "NY", "Kings", "ann@acme.test"},
                       {"B200", "Baker", "Bob", "Bolt", 0.01, "", "", ""},
                       {"C300", "Clark", "Cy", "Crane", 0, "OH", "Lake", "cy@crane.test"},
                       {"D400", "Dunn", "Di", "Delta", 0, "", "", ""}});
        NEWTAGPOS_(1);
    }
    Driven open(int code) {
        rt::START([this, code] {
            GLO.STARTUP = uint8_t(code);
            BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window("Select Customer(s)*");
    }
    // As the menu program opens an entry of Customers > Select Customer(s).
    Driven open_from_menu(const std::string& caption) {
        for (const auto& p : rt::procedures())
            if (p.menu == "Customers|Select Customer(s)" && p.caption == caption) {
                rt::START(p.run);
                return ui->wait_window("Select Customer(s)*");
            }
        ADD_FAILURE() << "no menu entry " << caption;
        return {};
    }
    bool click(Driven& w, int row, int column, int zone = 0) {
        rt::ui::Input in;
        in.kind = rt::ui::Input::Kind::Key;
        in.key = rt::Key::MouseLeft;
        in.name = "?LIST";
        in.row = row;
        in.column = column;
        in.zone = zone;
        return ui->drive(w.id(), in);
    }
    // The customers tagged in list 1 (read afresh: counts are cached per thread).
    static std::vector<std::string> tagged() {
        std::vector<std::string> out;
        for (const char* no : {"A100", "B200", "C300", "D400"})
            if (GETTAGPOS_(1, no)) out.push_back(no);
        return out;
    }
    int response = 0;
};
using Tags = std::vector<std::string>;

TEST_F(CustomerSelection, TagByClickAndButtonsThenPrintStartsTheChosenProcedure) {
    SETTAGPOS_(1, "C300", "C300");
    auto w = open(44);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.caption(), "Select Customer(s) for MailMerge...");
    EXPECT_EQ(w.text("?PRINTBUTTON"), "&Merge");
    EXPECT_EQ(w.headers("?LIST")[0], "T");
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"", "", "*", ""}));  // tags made earlier
    EXPECT_EQ(w.rows("?LIST")[2][0].icon, 2);
    EXPECT_EQ(w.rows("?LIST")[1][1].fg, rt::Color::Red);

    ASSERT_TRUE(click(w, 1, 1));  // tag column: tagged, highlight moves on
    EXPECT_EQ(w.column("?LIST", 1)[0], "*");
    EXPECT_EQ(w.selected("?LIST"), 2);
    ASSERT_TRUE(click(w, 1, 1));
    EXPECT_EQ(w.column("?LIST", 1)[0], "");
    ASSERT_TRUE(click(w, 1, 2));     // another column
    ASSERT_TRUE(click(w, 1, 1, 1));  // the column's border
    ASSERT_TRUE(click(w, 0, 1));     // the header
    EXPECT_EQ(w.column("?LIST", 1)[0], "");

    ASSERT_TRUE(w.select_row("?LIST", 4));
    ASSERT_TRUE(w.press("?TAGONE"));
    EXPECT_EQ(w.column("?LIST", 1)[3], "*");
    ASSERT_TRUE(w.select_row("?LIST", 3));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"", "", "", "*"}));
    EXPECT_EQ(tagged(), Tags{"D400"});

    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    // The mail merge started: it takes the tagged customer and offers its letters.
    Driven letters = ui->wait_window("Document List...");
    ASSERT_TRUE(letters);
    ASSERT_TRUE(letters.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(tagged(), Tags{});  // used up by the merge
}

TEST_F(CustomerSelection, TagAllKeepsToTheTabAndCancelClearsTheList) {
    auto w = open(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.caption(), "Select Customer(s) for Address/Shipping Labels...");
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 6));  // County: only customers with one
    EXPECT_EQ(w.font_color("?TAB6"), rt::Color::Red);
    EXPECT_EQ(w.headers("?LIST")[1], "County");
    ASSERT_TRUE(w.press("?TAGALL"));
    EXPECT_EQ(tagged(), (Tags{"A100", "C300"}));
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"*", "", "*", ""}));
    ASSERT_TRUE(w.press("?UNTAGALL"));
    EXPECT_EQ(tagged(), Tags{});
    EXPECT_FALSE(w.disabled("?TAGALL"));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);
    EXPECT_EQ(tagged(), Tags{});
    EXPECT_EQ(process_settings().Fetch("Quorvix", "GetCusPrnTabChoice"), "3");
}

TEST_F(CustomerSelection, CodesChooseTheTabAndTheListAndPrintNeedsItsRight) {
    ASSERT_TRUE(process_settings().Update("Quorvix", "GetCusPrnTabChoice", "5"));
    auto w = open(31);  // statements by e-mail: the e-mail tab, not remembered
    ASSERT_TRUE(w);
    EXPECT_EQ(w.selected("?CURRENTTAB"), 4);
    EXPECT_EQ(w.headers("?LIST")[1], "Email Address");
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(process_settings().Fetch("Quorvix", "GetCusPrnTabChoice"), "5");

    auto bulk = open(39);  // bulk e-mail: only customers with an address, on any tab
    ASSERT_TRUE(bulk);
    ASSERT_TRUE(bulk.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(bulk.column("?LIST", 2), (std::vector<std::string>{"A100", "C300"}));
    ASSERT_TRUE(bulk.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    log_in_user("Brw:GetCustomerPrintBillingLabelInventoryEnvelope", 0b01);  // Access only
    auto p = open(2);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p.disabled("?PRINTBUTTON"));
    EXPECT_FALSE(p.press("?PRINTBUTTON"));
    ASSERT_TRUE(p.press("?TAGALL"));  // tagging still works
    EXPECT_EQ(tagged().size(), 4u);
}

TEST_F(CustomerSelection, EachOpeningTakesItsPurposeFromItsCaller) {
    // A fresh run: the menu's entry brings its purpose, and Print starts what it names.
    GLO.STARTUP = 0;
    auto labels = open_from_menu("Address/Shipping Labels...");
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels.caption(), "Select Customer(s) for Address/Shipping Labels...");
    ASSERT_TRUE(labels.press("?TAGALL"));
    ASSERT_TRUE(labels.press("?PRINTBUTTON"));
    // The label report asks where on the sheet to start; cancelled, it prints nothing.
    auto start = ui->wait_window("Starting Cutomer Address Label Position...");
    ASSERT_TRUE(start);
    ASSERT_TRUE(start.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_TRUE(tagged().empty());
    EXPECT_EQ(GLO.STARTUP, 0);

    // The code a mail merge left behind changes nothing for the next opening from the menu.
    GLO.STARTUP = data::Startup::MailMergeOrVendorBackOrders;
    auto billing = open_from_menu("Billing...");
    ASSERT_TRUE(billing);
    EXPECT_EQ(billing.caption(), "Select Customer(s) for Billing...");
    EXPECT_EQ(billing.text("?PRINTBUTTON"), "&Print");
    ASSERT_TRUE(billing.close());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    // The invoice listings of tagged customers have entries of their own, and Print starts
    // each: its date prompt asks for the range.
    for (const char* caption : {"Invoice Listing...", "Paid In Full Invoice Listing..."}) {
        SCOPED_TRACE(caption);
        auto listing = open_from_menu(caption);
        ASSERT_TRUE(listing);
        ASSERT_TRUE(listing.press("?TAGALL"));
        ASSERT_TRUE(listing.press("?PRINTBUTTON"));
        auto dates = ui->wait_window("Select Dates...");
        ASSERT_TRUE(dates);
        ASSERT_TRUE(dates.press("?CANCEL"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_EQ(tagged().size(), 4u);  // a cancelled prompt keeps the tags
        NEWTAGPOS_(1);
    }

    // Nor does a code set on another thread while a selection is open.
    auto bulk = open(data::Startup::EmailCustomers);
    ASSERT_TRUE(bulk);
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    ASSERT_TRUE(bulk.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(bulk.column("?LIST", 2), (std::vector<std::string>{"A100", "C300"}));  // only those with e-mail
}

}  // namespace

// The customer browse driven the way a person uses it.
#include "tests/tables/fixture.h"

#include "checking/check.h"
#include "platform/rt/procedures.h"
#include "tables/customers/customers.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// These tests start the customer browse on a thread of its own, drive its window through the
// headless ui, and check the list, the buttons and the GLO fields it shares with other windows.
// All but two tests fill the customer file from this table, so its rows are often named by
// position: row 3 is C300. The balances sit on and around one cent, and the blank states,
// addresses and web sites are there to switch tabs' filters and buttons off. A test that reopens
// the browse first waits for the old window and its thread to end.
const std::vector<Customer> kCustomers = {
    {"A100", "Adams", "Ann", "Acme", 0.01, "NY", "Kings", "ann@acme.test", "www.acme.test"},
    {"B200", "Baker", "Bob", "Bolt", -0.01, "", "", "", ""},
    {"C300", "Clark", "Cy", "Crane", 0, "OH", "", "cy@crane.test", "javascript:alert(1)"},
    {"D400", "Dunn", "Di", "Delta", -2.5, "CA", "Marin", "", ""},
    {"E500", "Eden", "Eve", "Echo", 0, "", "", "", ""},
};

class CustomerBrowse : public TablesFixture {
protected:
    // ASSERT macros need a void function, so a window that never appears comes back as an empty
    // handle. Callers therefore assert the handle before they drive it.
    Driven open_browse() {
        rt::START(BRW_CUSTOMER);
        return ui->wait_window("Customers...");
    }
    // Whether the customer has ledger rows, as the payment form and the invoices mark it.
    void set_finance_present(const std::string& no, bool present) {
        // The key field is set first and the fetch then fills the whole buffer, so the update
        // changes this one field and keeps the rest of the record. A failed ASSERT here returns
        // from the helper only; the calling test goes on.
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS.CustomerNo = no;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.FinancePresent = present;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    // An older file's balance of half a cent, which no ledger row makes: written as it stands.
    static void older_file_balance(const std::string& no, double balance) {
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS.CustomerNo = no;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.Balance = balance;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    void set_mail_merge_program(const std::string& path) {
        ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
        // The buffer is cleared so that nothing left in it from earlier goes into the new setup
        // record. Both callers store the path before they open the browse they expect to see it.
        SER = {};
        SER.RECORDNO = 1;
        SER.MAILMERGEPROGRAMPATH = path;
        ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }
    // Ends a browse completely: the window first, then its thread. What the browse clears on its
    // way out may be checked only after this. The last wait covers all threads, so it fails if
    // another started procedure is still running.
    void close(Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }
};

TEST_F(CustomerBrowse, ShowsCustomersSearchesAndSortsByTab) {
    add_customers(kCustomers);
    ASSERT_TRUE(rt::find_procedure("BRW:CUSTOMER"));
    auto w = open_browse();
    ASSERT_TRUE(w);
    // First opening: tab 1 in red, its reverse twin hidden.
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);
    EXPECT_EQ(w.font_color("?TAB1"), rt::Color::Red);
    EXPECT_EQ(w.font_color("?TAB3"), rt::Color::Black);
    // Tabs come in pairs, the odd one ascending and the even one after it descending: 1 and 2, 3
    // and 4, 11 and 12. One of each pair is hidden at a time.
    EXPECT_TRUE(w.find("?TAB2")->hidden);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"A100", "B200", "C300", "D400", "E500"}));
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Cust #", "Customer", "Phone #", "Company", "Email"}));

    // A lower-case letter finds the upper-case number: "c" lands on C300, the third row.
    ASSERT_TRUE(w.type("?SCUSTOMERNO", "c"));
    EXPECT_EQ(w.selected("?LIST"), 3);
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMERNO), "C300");  // the located row is the chosen one: Print follows it

    // The State tab: only customers with a state, state column headed ST.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 11));
    EXPECT_EQ(w.font_color("?TAB11"), rt::Color::Red);
    EXPECT_EQ(w.font_color("?TAB1"), rt::Color::Black);
    EXPECT_EQ(w.headers("?LIST")[0], "ST");
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"D400", "A100", "C300"}));
    ASSERT_TRUE(w.type("?SSTATE", "ny"));
    // The selection counts from 1 and the vector from 0, hence the minus one. "ny" selects row 2,
    // which is index 1, A100.
    EXPECT_EQ(w.column("?LIST", 3)[w.selected("?LIST") - 1], "A100");

    // A right click on the tab strip reverses the pair.
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_FALSE(w.find("?TAB12")->hidden);
    EXPECT_TRUE(w.find("?TAB11")->hidden);
    // The two bytes are the UTF-8 form of the left guillemet, which marks the reverse tab's
    // caption.
    EXPECT_EQ(w.text("?TAB12"), "&State \xC2\xAB");
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"C300", "A100", "D400"}));
    EXPECT_EQ(w.font_color("?TAB12"), rt::Color::Red);
}

TEST_F(CustomerBrowse, RowColoursAndTheBalanceFollowTheCustomer) {
    add_customers(kCustomers);
    // An older file's half cent: beside its ledger (shown rounded) and as no whole number of cents.
    older_file_balance("C300", 0.005);
    EXPECT_EQ(checking::describe(checking::check_folder("data")),
              "  customer C300: balance 0.01, its ledger 0.00\n"
              "  customer C300: balance 0.005 is not a whole number of cents\n");
    auto w = open_browse();
    ASSERT_TRUE(w);
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 5u);
    // In the list one whole cent is enough for a colour: 0.01 is red and -0.01 is blue, in each
    // cell of the row. Half a cent reaches neither limit, and its cells report -1 for both
    // colours.
    for (const auto& cell : rows[0]) EXPECT_EQ(cell.fg, rt::Color::Red);   // 0.01
    for (const auto& cell : rows[1]) EXPECT_EQ(cell.fg, rt::Color::Blue);  // -0.01
    EXPECT_EQ(rows[0][0].sel_bg, rt::Color::Aqua);
    EXPECT_EQ(rows[2][0].fg, -1);  // 0.005
    EXPECT_EQ(rows[2][0].sel_bg, -1);

    // The order of these selections matters. The balance field keeps its colour when the balance
    // is exactly one cent either way, which shows only if the row before left a different one:
    // 0.01 comes after a blue row, and -0.01 after a black one.
    ASSERT_TRUE(w.select_row("?LIST", 4));  // -2.5: blue
    EXPECT_EQ(w.font_color("?CUS:BALANCE"), rt::Color::Blue);
    ASSERT_TRUE(w.select_row("?LIST", 1));  // 0.01 is not above 0.01: unchanged
    EXPECT_EQ(w.font_color("?CUS:BALANCE"), rt::Color::Blue);
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMERNO), "A100");
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMEREMAILADDRESS), "ann@acme.test");
    EXPECT_FALSE(w.disabled("?EMAILBUTTON"));
    EXPECT_FALSE(w.disabled("?WEBSITEBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", 5));  // exactly 0: black
    EXPECT_EQ(w.font_color("?CUS:BALANCE"), rt::Color::Black);
    ASSERT_TRUE(w.select_row("?LIST", 2));  // -0.01 is not below -0.01: unchanged
    EXPECT_EQ(w.font_color("?CUS:BALANCE"), rt::Color::Black);
    EXPECT_TRUE(w.disabled("?EMAILBUTTON"));
    EXPECT_TRUE(w.disabled("?WEBSITEBUTTON"));
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMERWEBSITEADDRESS), "");
    EXPECT_TRUE(w.disabled("?MAILMERGEBUTTON"));  // no mail-merge program in the report setup
    EXPECT_EQ(w.text("?TOT:TOTALITEMS"), "5");  // the customers on file
}

TEST_F(CustomerBrowse, WebSiteOpensOnlyWebAddresses) {
    using tables::customers::web_address;
    EXPECT_EQ(web_address("https://acme.test/shop"), "https://acme.test/shop");
    EXPECT_EQ(web_address("HTTP://acme.test"), "HTTP://acme.test");
    EXPECT_EQ(web_address("www.acme.test  "), "http://www.acme.test");
    // Besides other schemes and plain words, the list holds three near misses: a scheme with no
    // host after it, a blank inside the address, and an empty field.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "/usr/bin/xterm", "mailto:a@b.test",
                            "-e evil.sh", "acme", "http://", "www.acme.test now", ""})
        EXPECT_EQ(web_address(bad), "") << bad;

    add_customers(kCustomers);
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", 3));  // a script address is refused with a message
    // C300 has something in its web site field, so the button can be pressed; the address itself
    // is judged only at the press.
    ASSERT_TRUE(w.press("?WEBSITEBUTTON"));
    ASSERT_TRUE(ui->answer("Web Site", rt::Button::Ok));
}

TEST_F(CustomerBrowse, EmailButtonWritesToTheHighlightedCustomer) {
    add_customers(kCustomers);
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", 3));
    ASSERT_TRUE(w.press("?EMAILBUTTON"));
    auto m = ui->wait_window("New Message");
    ASSERT_TRUE(m);
    // The address comes from the row selected just before, not from A100, which was the first row
    // at opening.
    EXPECT_EQ(m.value("?MAIL:TO"), "cy@crane.test");
    ASSERT_TRUE(m.press("?MAIL:CANCEL"));
    ASSERT_TRUE(ui->wait_closed(m));
    EXPECT_TRUE(w.is_open());
}

TEST_F(CustomerBrowse, DeleteRecountsTheCustomersAndFinanceOpensTheLedger) {
    add_customers(kCustomers);  // A100's balance is its initial balance row
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", 3));
    EXPECT_TRUE(w.disabled("?FINANCEBUTTON"));  // no ledger rows
    ASSERT_TRUE(w.select_row("?LIST", 5));  // the one customer owing nothing and owed nothing
    // The answer is queued before the press because the confirmation comes up while the press is
    // being handled. The star stands for whatever caption the message has.
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"A100", "B200", "C300", "D400"}));
    EXPECT_EQ(w.text("?TOT:TOTALITEMS"), "4");

    ASSERT_TRUE(w.select_row("?LIST", 3));  // a customer with an e-mail address
    ASSERT_TRUE(w.right_click("?LIST"));  // the right-click menu carries the buttons too
    auto menus = ui->popups();
    // Calling back() on an empty vector is undefined, so this check must stop the test before the
    // next line looks into the last menu.
    ASSERT_FALSE(menus.empty());
    EXPECT_NE(std::find(menus.back().begin(), menus.back().end(), "Email"), menus.back().end());

    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?FINANCEBUTTON"));
    auto ledger = ui->wait_window("Browse Finance History of Ann Adams");
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger.rows("?LIST").size(), 1u);  // the initial balance
    EXPECT_FALSE(ledger.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(ledger.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(ledger));
    EXPECT_EQ(w.selected("?LIST"), 1);
}

TEST_F(CustomerBrowse, QueryFiltersAndMailMergeOpensTheSelection) {
    add_customers(kCustomers);
    set_mail_merge_program("/usr/bin/true");
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?QUERY"));
    auto q = ui->wait_window("Query");
    ASSERT_TRUE(q);
    // The pattern ignores case and matches the company, not the name: Crane fits "c*", while Acme,
    // Bolt, Delta and Echo do not.
    ASSERT_TRUE(q.type("?QBE4", "c*"));  // Company
    ASSERT_TRUE(q.press("?QBE:OK"));
    ASSERT_TRUE(ui->wait_closed(q));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"C300"}));
    ASSERT_TRUE(w.select_row("?LIST", 1));
    // The filter text is held in a shared GLO field while the browse is open. The last line of the
    // test checks that closing the browse empties it again.
    EXPECT_NE(std::string(GLO.QBEFILTER), "");

    EXPECT_FALSE(w.disabled("?MAILMERGEBUTTON"));
    ASSERT_TRUE(w.press("?MAILMERGEBUTTON"));
    auto sel = ui->wait_window("Select Customer(s) for MailMerge...");
    ASSERT_TRUE(sel);
    EXPECT_EQ(GLO.STARTUP, 44);
    EXPECT_TRUE(w.is_open());  // the browse goes on while the selection runs on its own thread
    ASSERT_TRUE(sel.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(sel));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    // The selection and the browse each run on a thread of their own, so both windows must be
    // closed before this wait can succeed.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(std::string(GLO.QBEFILTER), "");
}

TEST_F(CustomerBrowse, RemembersTheTabAcrossOpenings) {
    add_customers(kCustomers);
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    // The right click turns tab 3 into its twin, so the number to be remembered is 4 and not the 3
    // that was chosen.
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));  // the reverse name tab
    ASSERT_EQ(w.selected("?CURRENTTAB"), 4);
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
    // The stored setting is read only once the browse's thread has ended, so it has had its chance
    // to write it.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(process_settings().Fetch("Quorvix", "CusTabChoice"), "4");

    auto again = open_browse();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.selected("?CURRENTTAB"), 4);
    EXPECT_TRUE(again.find("?TAB3")->hidden);
    EXPECT_FALSE(again.find("?TAB4")->hidden);
    EXPECT_EQ(again.column("?LIST", 1), (std::vector<std::string>{"Eden, Eve", "Dunn, Di", "Clark, Cy", "Baker, Bob", "Adams, Ann"}));
}

TEST_F(CustomerBrowse, SecondOpenBringsTheFirstForwardAndAPickerOpenIsAllowed) {
    add_customers(kCustomers);
    auto w = open_browse();
    ASSERT_TRUE(w);
    // The second start brings no new window to wait for. The count of activations is taken
    // beforehand, and a rise above it shows that the first window came forward.
    uint64_t before = w.snapshot()->activations;
    rt::START(BRW_CUSTOMER);
    // The snapshot is tested before it is used, because the condition runs repeatedly and the
    // window might have none at that moment.
    ASSERT_TRUE(ui->wait_for([&] { return w.snapshot() && w.snapshot()->activations > before; }));
    int open = 0;
    for (const auto& s : ui->windows()) open += s->caption == "Customers...";
    EXPECT_EQ(open, 1);

    // Minimized, it is restored by the next open.
    ASSERT_TRUE(w.iconize(true));
    ASSERT_TRUE(ui->wait_for([&] { return w.snapshot() && w.snapshot()->iconized; }));
    rt::START(BRW_CUSTOMER);
    ASSERT_TRUE(ui->wait_for([&] { return w.snapshot() && !w.snapshot()->iconized; }));

    // The request is set inside the started function, directly before the call, so that it is set
    // on the same thread that runs the browse. With this request a second window under the same
    // caption is expected beside the first.
    rt::START([] {
        GLOBALREQUEST = 4;
        BRW_CUSTOMER();
    });
    ASSERT_TRUE(ui->wait_for([&] {
        int n = 0;
        for (const auto& s : ui->windows()) n += s->caption == "Customers...";
        return n == 2;
    }));
}

TEST_F(CustomerBrowse, RightsDisableButtonsAndNoAccessRefusesTheWindow) {
    add_customers(kCustomers);
    // The rights are bits counted from the lowest: access, add, change, delete. 0b0111 lacks
    // delete, and 0b1111 below adds it.
    log_in_user("Brw:Customer", 0b0111);  // Access, Add, Change: no Delete
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?DELETE"));
    EXPECT_FALSE(w.disabled("?CHANGE"));
    EXPECT_TRUE(w.disabled("?QUERY"));
    // Pressing a disabled button reports false and does nothing to the window, so no confirmation
    // needs an answer here.
    EXPECT_FALSE(w.press("?DELETE"));
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    // A right granted while the window is open takes effect when it regains focus.
    auto again = open_browse();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.disabled("?DELETE"));
    // Granting a right takes a change of login while the browse stays open: out as the clerk, in
    // as the supervisor, then back again. The clerk's number found here serves once more below,
    // when all rights are taken away.
    security::ds_Logout(0);
    ASSERT_TRUE(security::login("boss", "boss-password"));
    int32_t ann = 0;
    std::vector<security::UserEntry> users;
    security::ds_UsersEx(0, users);
    for (const auto& u : users)
        if (u.LOGIN == "ann") ann = u.NUMBER;
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 0b1111, "Brw:Customer"));
    security::ds_Logout(0);
    ASSERT_TRUE(security::login("ann", "ann-password"));
    // The buttons still show the rights read at opening until this focus event, so the check must
    // come after it.
    ASSERT_TRUE(again.activate_window(true));
    EXPECT_FALSE(again.disabled("?DELETE"));
    ASSERT_TRUE(again.close());
    ASSERT_TRUE(ui->wait_closed(again));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    security::ds_Logout(0);
    ASSERT_TRUE(security::login("boss", "boss-password"));
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 0, "Brw:Customer"));
    security::ds_Logout(0);
    ASSERT_TRUE(security::login("ann", "ann-password"));
    int response = 0;
    // The response is copied on the browse's own thread, into a local variable captured by
    // reference. It is therefore read only after the wait for all threads. The refused browse
    // answers 2 and never shows its window.
    rt::START([&] {
        BRW_CUSTOMER();
        response = GLOBALRESPONSE;
    });
    auto box = ui->wait_message("");
    ASSERT_TRUE(box);
    ui->answer("", rt::Button::Ok);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);
    EXPECT_FALSE(ui->window("Customers..."));
}

TEST_F(CustomerBrowse, DoubleClickOnADividerFitsTheColumn) {
    add_customers(kCustomers);
    auto w = open_browse();
    ASSERT_TRUE(w);
    // Column 2 ("Customer", 84 wide) holds at most "Clark, Cy" / "Adams, Ann" (10 characters).
    rt::ui::Input in;
    // The input is built by hand: a double click of the left button on the list, aimed at a
    // column's divider.
    in.kind = rt::ui::Input::Kind::Key;
    in.key = rt::Key::MouseLeft2;
    in.name = "?LIST";
    in.zone = 1;
    in.column = 2;
    ASSERT_TRUE(ui->drive(w.id(), in));
    int widest = rt::ui::text_width("Adams, Ann") + 2 * 1 + 1;
    int header = rt::ui::text_width("Customer") + 2;
    // Column 2 of the input is index 1 here, since the input counts from 1. The fitted width is
    // the larger of the widest cell and the heading, each with its own margin.
    EXPECT_EQ(w.find("?LIST")->columns.columns[1].width, std::max(widest, header));
    // The double click on the divider does not count as one on a row: the selection stays where it
    // was.
    EXPECT_EQ(w.selected("?LIST"), 1);
}

TEST_F(CustomerBrowse, TheFirstRowShownCountsAsChosenAtOpening) {
    // The first row has a balance above one cent and an e-mail address, so the colour and the
    // shared fields can be checked without selecting anything.
    add_customers({{"A100", "Adams", "Ann", "Acme", 12.5, "", "", "ann@acme.test"}, {"B200", "Baker", "Bob", "Bolt", 0}});
    auto w = open_browse();
    ASSERT_TRUE(w);
    // Nothing clicked yet: the ledger's report and the menu take this customer.
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMERNO), "A100");
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMEREMAILADDRESS), "ann@acme.test");
    EXPECT_EQ(w.font_color("?CUS:BALANCE"), rt::Color::Red);
    close(w);
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMERNO), "");
}

TEST_F(CustomerBrowse, FinanceFollowsTheLedgerRowsOnEveryPath) {
    add_customers({{"A100", "Adams", "Ann", "Acme", 0}, {"B200", "Baker", "Bob", "Bolt", 0}});
    // Only the mark on the customer record is set and no ledger row is written: the button goes by
    // this mark.
    set_finance_present("B200", true);
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?FINANCEBUTTON"));  // at opening: A100 has no ledger rows
    ASSERT_TRUE(w.select_row("?LIST", 2));
    EXPECT_FALSE(w.disabled("?FINANCEBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", 1));
    EXPECT_TRUE(w.disabled("?FINANCEBUTTON"));
    // Re-reading the rights must not switch on a button that the selected customer keeps off. The
    // clerk's rights and the customer's mark both have to allow it.
    ASSERT_TRUE(w.activate_window(true));  // regaining focus re-reads the rights
    EXPECT_TRUE(w.disabled("?FINANCEBUTTON"));
    close(w);

    set_finance_present("A100", true);  // a payment recorded for A100 meanwhile
    auto again = open_browse();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again.disabled("?FINANCEBUTTON"));
    ASSERT_TRUE(again.press("?FINANCEBUTTON"));
    auto ledger = ui->wait_window("Browse Finance History of Ann Adams");
    ASSERT_TRUE(ledger);
    ASSERT_TRUE(ledger.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(ledger));
    EXPECT_FALSE(again.disabled("?FINANCEBUTTON"));
}

TEST_F(CustomerBrowse, MailMergeNeedsItsProgramAlsoAfterRegainingFocus) {
    add_customers(kCustomers);
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?MAILMERGEBUTTON"));
    // The same rule as for the finance button: regaining focus applies the rights again, and the
    // missing program must still keep this button off.
    ASSERT_TRUE(w.activate_window(true));
    EXPECT_TRUE(w.disabled("?MAILMERGEBUTTON"));
    EXPECT_FALSE(w.press("?MAILMERGEBUTTON"));
    EXPECT_FALSE(ui->window("Select Customer(s)*"));
    close(w);

    set_mail_merge_program("/usr/bin/true");
    auto with = open_browse();
    ASSERT_TRUE(with);
    ASSERT_TRUE(with.activate_window(true));
    EXPECT_FALSE(with.disabled("?MAILMERGEBUTTON"));
}

}  // namespace

namespace {

// The finance statement entry prints for the list's highlighted customer only; a number another
// window left behind (the statement batch, the customer history's print) makes it ask.
TEST_F(CustomerBrowse, TheFinanceStatementEntryTakesOnlyTheListsHighlightedCustomer) {
    add_customers(kCustomers);
    StandIn statement("PRN:CUSTOMERFINANCESTATEMENT"), picker("BRW:GETCUSTOMER");
    auto entry = [] {
        rt::START([] { tables::call_by_name("PRN:CUSTOMERFINANCESTATEMENT:MENU"); });
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    };
    GLO.CUSTOMERNO = std::string("D400");  // as the statement batch leaves it
    // No customer list is open, so the number left in the shared field does not count and the
    // entry goes to the picker.
    entry();
    EXPECT_EQ(statement.runs, 0);
    EXPECT_EQ(picker.runs, 1);

    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(ui->wait_for([] { return tables::customers::highlighted_customer() == "B200"; }));
    rt::START([] { tables::call_by_name("PRN:CUSTOMERFINANCESTATEMENT:MENU"); });
    ASSERT_TRUE(ui->wait_for([&] { return statement.runs == 1; }));
    EXPECT_EQ(picker.runs, 1);
    close(w);
    EXPECT_EQ(tables::customers::highlighted_customer(), "");
}

}  // namespace

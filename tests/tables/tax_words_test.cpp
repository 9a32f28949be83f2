// The words that differ by tax system, as the windows show them under the United States' system
// and under another: checks or cheques, a state or a province, the tax prompts of the customer
// and vendor forms.
#include "tests/tables/fixture.h"

#include <algorithm>

#include "tables/bookkeeping/bookkeeping.h"
#include "tables/customers/customers.h"
#include "tables/setup/setup.h"
#include "tables/vendors/vendors.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Checks that window texts follow the tax system chosen in the setup. A table holds the expected
// words, one row for each system; for each row the test writes the setup, then opens the windows
// one after another and compares tabs, tips, column heads and prompts. Each procedure is started
// on a thread of its own through open, and close waits until the threads have ended, so the next
// setup is written with no window left running. The customer and the vendor stored in SetUp serve
// both rounds.
class TaxWords : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"A100", "Adams", "Ann", "Acme", 0, "NY"}});
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = "Acme Supply";
        VEN.AccountNo = "AC-1";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
    }
    // The result tests false when no such window came up, so callers assert it before they read a
    // control.
    Driven open(std::function<void()> procedure, const std::string& caption) {
        rt::START(std::move(procedure));
        return ui->wait_window(caption);
    }
    // A form opened for a new record on a thread of its own.
    Driven open_new(void (*form)(), const std::string& caption) {
        // The request is set inside the lambda so that it is assigned on the form's own thread,
        // directly before the form is called.
        return open([form] {
            GLOBALREQUEST = abc::Request::Insert;
            form();
        }, caption);
    }
    // Browses are closed without a button; the forms opened for a new record are given ?CANCEL, so
    // that they store nothing. An ASSERT that fails in here leaves only this helper, and the
    // calling test goes on with the failure recorded.
    void close(Driven& w, const char* button = nullptr) {
        ASSERT_TRUE(button ? w.press(button) : w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    // Looks for the exact heading in any column, so a test does not depend on where the column
    // stands.
    static bool heads(const Driven& w, const std::string& header) {
        const auto h = w.headers("?LIST");
        return std::find(h.begin(), h.end(), header) != h.end();
    }
    // The control must exist in the window, since the result of find is dereferenced at once.
    static std::string tip(const Driven& w, const std::string& control) { return w.find(control)->tip; }
};

TEST_F(TaxWords, EachWindowSpeaksItsTaxSystem) {
    // The rows are filled by position, so a field added or moved here needs the same change in
    // both rows. An & marks the access key and is part of the compared text: the tab reads "Chec&k
    // #" where the column head reads "Check #".
    struct Case {
        const char* tax;
        const char *state_column, *customer_city_tab, *customer_city_tip, *vendor_city_tab, *vendor_city_tip;
        bool county_tab;
        const char *rep_column, *rep_prompt;
        const char *check_tab, *check_column, *checks_count, *check_search;
        const char *check_book_button, *check_book_tip, *check_prompt;
        const char *vendor_check_prompt;
        const char *rate_prompt, *number_prompt, *no_tax, *state_prompt;
    } cases[] = {
        {"United States (TAX)", "ST", "&State", "Sort Customers by State...", "&City and State",
         "Sort Vendors by City and State...", true, "State", "ST:", "Chec&k #", "Check #", "Total # Checks",
         "Search for Check #:", "Check &Book", "Start CheckBook...", "Check #", "Check#:", "State Tax Rate:", "Tax #:",
         "Do Not Charge Tax", "ST:"},
        {"Canadian (HST)", "PROV", "&City and Prov", "Sort Customers by City and Province...", "&City and Prov",
         "Sort Vendors by City and Province...", false, "PROV", "Prov:", "&Cheque #", "Cheque #", "# of Cheques",
         "Search by Cheque #:", "Che&que Book", "Start Cheque Book...", "Che&que #", "Cheque#:", "HST Tax Rate:",
         "HST #:", "Do Not Charge HST", "PROV:"},
    };
    for (const Case& c : cases) {
        // Both rounds run the same lines, so the trace is what tells in a failure which tax system
        // was being checked.
        SCOPED_TRACE(c.tax);
        make_setup(c.tax);

        auto w = open(BRW_CUSTOMER, "Customers...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?TAB11"), c.customer_city_tab);
        EXPECT_EQ(tip(w, "?TAB11"), c.customer_city_tip);
        ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 11));
        EXPECT_TRUE(heads(w, c.state_column));
        close(w);

        // The caption goes on with the purpose of the selection, which the * leaves open; code 1
        // opens it for address labels.
        w = open([] {
            GLO.STARTUP = 1;
            BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE();
        }, "Select Customer(s)*");
        ASSERT_TRUE(w);
        // The county tab belongs to the United States round only. In the Canadian round tab 6 is
        // hidden and the tip of tab 7 speaks of city and province.
        EXPECT_EQ(w.hidden("?TAB6"), !c.county_tab);
        EXPECT_EQ(tip(w, "?TAB7"), std::string(c.county_tab ? "Sort Customers by State..." : c.customer_city_tip));
        close(w);

        w = open(BRW_VENDOR, "Vendors...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?TAB9"), c.vendor_city_tab);
        EXPECT_EQ(tip(w, "?TAB9"), c.vendor_city_tip);
        ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 9));
        EXPECT_TRUE(heads(w, c.state_column));
        close(w);

        w = open(BRW_SALESPERSON, "Sales Representives...");
        ASSERT_TRUE(w);
        // The browse and the form use the same control name with different texts: "State" here and
        // "ST:" on the form in the first round.
        EXPECT_EQ(w.text("?SAL:STATE:PROMPT"), c.rep_column);
        close(w);
        w = open_new(UPD_SALESMAN, "Add New Sales Representive...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?SAL:STATE:PROMPT"), c.rep_prompt);
        close(w, "?CANCEL");

        w = open(BRW_CHECKBOOK, "Check Book...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?TAB3"), c.check_tab);
        // Despite its name this control carries the label for the number of checks.
        EXPECT_EQ(w.text("?TOT:GST:PROMPT"), c.checks_count);
        EXPECT_EQ(w.text("?SCHECKNO:PROMPT"), c.check_search);
        EXPECT_TRUE(heads(w, c.check_column));
        close(w);

        w = open(BRW_BUSINESSEXPENSE, "Business Expenses...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?CHECKBOOKBUTTON"), c.check_book_button);
        EXPECT_EQ(tip(w, "?CHECKBOOKBUTTON"), c.check_book_tip);
        EXPECT_EQ(w.text("?ACC:CHECKNO:PROMPT"), c.check_prompt);
        close(w);

        // The history is that of the vendor in the current record, so the vendor is fetched on the
        // same thread first and the file stays open until the procedure returns. The caption names
        // that vendor.
        w = open([] {
            ACCESS_VENDOR->Open();
            VEN.Vendor = "Acme Supply";
            ACCESS_VENDOR->Fetch(VEN_Vendor_Key);
            BRW_VENDORFINANCEHISTORY();
            ACCESS_VENDOR->Close();
        }, "Browsing Finance History of Acme Supply");
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?INSERT"));
        // The prompt is on the form behind Insert. That form has to be closed before the history
        // window under it can be.
        auto pay = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(pay);
        EXPECT_EQ(pay.text("?VEF:CHECKNO:PROMPT"), c.vendor_check_prompt);
        ASSERT_TRUE(pay.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(pay));
        close(w);

        w = open_new(UPD_CUSTOMER, "Add a New Customer...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?CUS:TAXAMOUNT:PROMPT"), c.rate_prompt);
        EXPECT_EQ(w.text("?CUS:TAXNUMBER:PROMPT"), c.number_prompt);
        EXPECT_EQ(w.find("?CUS:NOPSTTAX")->text, c.no_tax);
        // The billing and the shipping address must both use the word of the tax system.
        EXPECT_EQ(w.text("?CUS:STATE:PROMPT"), c.state_prompt);
        EXPECT_EQ(w.text("?CUS:SSTATE:PROMPT"), c.state_prompt);
        close(w, "?CANCEL");

        w = open_new(UPD_VENDOR, "Add New Vendor...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?VEN:TAXAMOUNT:PROMPT"), c.rate_prompt);
        EXPECT_EQ(w.find("?VEN:NOPSTTAX")->text, c.no_tax);
        EXPECT_EQ(w.text("?VEN:STATE:PROMPT"), c.state_prompt);
        close(w, "?CANCEL");
    }
}

}  // namespace

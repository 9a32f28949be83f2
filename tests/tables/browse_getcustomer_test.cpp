// The customer picker as a document form calls it.
#include "tests/tables/fixture.h"

#include "platform/rt/strings.h"
#include "tables/customers/customers.h"

using namespace tables_test;

namespace {

// Opens the customer picker as a calling form does and checks what the caller gets back. The call
// helper sets the caller's word and the request, runs the picker on its own thread, and copies the
// response and the customer number into the fixture when the picker returns. The test meanwhile
// finds the window by its caption, chooses or cancels, and waits for the threads to end before it
// reads either result. A choice answers 1; cancelling or being refused answers 2.
class CustomerPicker : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"A100", "Adams", "Ann", "Acme", 0, "NY"}, {"B200", "Baker", "Bob", "Bolt", 0, "OH"},
                       {"C300", "Clark", "Cy", "Crane", 0, ""}});
    }
    // Calls the picker on a thread of its own as a form would; the chosen number comes back.
    void call(int request, const std::string& caller) {
        // The request and the word are captured by value because call returns while the thread may
        // not have started yet. The customer buffer is cleared first, so a number found in it
        // afterwards was put there by the picker.
        rt::START([this, request, caller] {
            GLO.SELECTSTRING = caller;
            CUS = {};
            GLOBALREQUEST = uint8_t(request);
            BRW_GETCUSTOMER();
            response = GLOBALRESPONSE;
            chosen = rt::CLIP(CUS.CustomerNo);
        });
    }
    // Both are written on the picker's thread and keep their values between calls, so read them
    // only after waiting for all threads.
    int response = 0;
    std::string chosen;
};

TEST_F(CustomerPicker, ChoosingLeavesTheCustomerInTheBuffer) {
    call(4, "Invoice");
    auto w = ui->wait_window("Select a Customer for the Invoice...");
    ASSERT_TRUE(w);
    // The picker takes the caller's word for its caption and blanks the shared field, so the word
    // cannot carry over to the next call.
    EXPECT_EQ(rt::CLIP(GLO.SELECTSTRING), "");
    EXPECT_FALSE(w.hidden("?SELECT"));
    EXPECT_TRUE(w.find("?SELECT")->is_default);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Customer", "Company", "Cust #"}));
    // The search goes by name on this tab: "ba" finds Baker, which is B200.
    ASSERT_TRUE(w.type("?SCUSTOMERNAME", "ba"));
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(chosen, "B200");

    call(4, "Invoice");
    auto again = ui->wait_window("Select a Customer for the Invoice...");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.activate_row("?LIST", 3));  // a double click chooses too
    ASSERT_TRUE(ui->wait_closed(again));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(chosen, "C300");
}

TEST_F(CustomerPicker, CallerWordsSetTheCaption) {
    struct Case {
        const char* word;
        // The word must match exactly. "CreditMemo" has a caption of its own, but "Credit Memo"
        // with a blank is not known and gets the general one.
        const char* caption;
    } cases[] = {{"CreditMemo", "Select a Customer for the Credit Memo..."},
                 {"PurchaseOrder", "Select a Customer for the Purchase Order..."},
                 {"Credit Memo", "Select Customer for Invoice..."}};
    for (const auto& c : cases) {
        call(4, c.word);
        auto w = ui->wait_window(c.caption);
        ASSERT_TRUE(w) << c.word;
        ASSERT_TRUE(w.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_EQ(response, 2);
        EXPECT_EQ(rt::CLIP(GLO.SELECTSTRING), "");
    }
}

TEST_F(CustomerPicker, WithoutSelectingOrTheRightNothingIsChosen) {
    // Without a selecting request there is nothing to hand back, so the Select button is hidden
    // and not just disabled.
    call(0, "");
    auto w = ui->wait_window("Select Customer for Invoice...");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.hidden("?SELECT"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    log_in_user("Brw:GetCustomer", 0b01111);  // everything but Select
    call(4, "Invoice");
    auto p = ui->wait_window("Select a Customer for the Invoice...");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p.disabled("?SELECT"));
    // The double click has two meanings: with the Select right it chooses the row, without it the
    // customer's form opens and the picker stays open behind.
    ASSERT_TRUE(p.activate_row("?LIST", 1));  // opens the customer instead of choosing it
    auto form = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(form));
    EXPECT_TRUE(p.is_open());
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(p));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);
}

TEST_F(CustomerPicker, TaxSystemNamesTheStateTabsAndColumn) {
    struct Case {
        const char* tax;
        const char* tab9;
        const char* header;
    } cases[] = {{"European (VAT)", "&City and Prov", "ST"},
                 {"Canadian (GST/PST)", "&City and Prov", "PROV"},
                 {"United States (TAX)", "&State", "ST"}};
    for (const auto& c : cases) {
        // The tax system is stored before the picker opens, because its tab and column names are
        // checked as they stand at opening.
        make_setup(c.tax);
        call(4, "");
        auto w = ui->wait_window("Select Customer for Invoice...");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?TAB9"), c.tab9) << c.tax;
        ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 9));
        EXPECT_EQ(w.headers("?LIST")[0], c.header) << c.tax;
        // In order of state, NY comes before OH; C300 has no state and is left out.
        EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"A100", "B200"}));  // no blank states
        ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 1));
        ASSERT_TRUE(w.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }
}

}  // namespace

namespace {

// A clerk without the picker's own right is told which window it is, so that the supervisor
// knows what to grant.
TEST_F(CustomerPicker, ARefusalNamesTheWindow) {
    log_in_user("Brw:Customer", 0b11111);  // the customer list, not its picker
    // The answer is queued before the call, since the refusal comes up in place of the window and
    // the picker's thread waits for it.
    ui->expect_message("Access Restricted", rt::Button::Ok);
    call(4, "Invoice");
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].request.text.find("\"Select Customer for Invoice...\""), std::string::npos)
        << ui->messages()[0].request.text;
    EXPECT_EQ(response, 2);
}

}  // namespace

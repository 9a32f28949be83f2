// The customer form: its rules, batch entry through the browse, change, view and delete.
#include "tests/tables/fixture.h"

#include "platform/rt/strings.h"
#include "tables/customers/customers.h"

using namespace tables_test;
using namespace tables::customers;
using rt::ui::headless::Driven;

namespace {

// Tests the customer form and the rules behind it. The rule functions are checked with plain
// values first; the other tests start the browse or the form on its own thread, work its controls
// by name and mostly read the stored record back through ACCESS_CUSTOMER. To read a record, the
// key goes into CUS before Fetch, which fills the same buffer. The form reports through
// GLOBALRESPONSE: 1 when the request was carried out, 2 when it was not. That value and the file
// are reliable once the window has closed and the threads have ended, hence the waits before the
// final checks.
TEST(CustomerRules, NumberNameAndPostalValue) {
    // A last name wins over the company and gives its first letter and nine digits: smith and 57
    // make S000000057. A company alone gives up to two letters and eight digits, so acme makes
    // AC00000057 and the single letter a with 9 makes A00000009, one character shorter. With
    // neither name there is no number.
    struct NoCase {
        const char *last, *company;
        int32_t record;
        const char* expected;
    } numbers[] = {
        {"smith", "", 57, "S000000057"},   {"", "acme", 57, "AC00000057"}, {"smith", "acme", 3, "S000000003"},
        {"", "", 57, ""},                  {"", "a", 9, "A00000009"},
    };
    for (const auto& c : numbers) EXPECT_EQ(derived_customer_no(c.last, c.company, c.record), c.expected) << c.last;

    // The comma appears only when both names are there, and blanks at the end of the last name are
    // dropped before it is added.
    EXPECT_EQ(printed_name("smith", ""), "smith");
    EXPECT_EQ(printed_name("smith  ", "john"), "smith, john");
    EXPECT_EQ(printed_name("", "john"), "john");
    EXPECT_EQ(printed_name("", ""), "");

    // The added digit brings the digit sum to a multiple of ten: 1 to 9 add up to 45, so 5 is
    // appended; 12345 adds up to 15, so again 5.
    EXPECT_EQ(postal_barcode_value("123456789"), "1234567895");
    EXPECT_EQ(postal_barcode_value("12345"), "123455");
    EXPECT_EQ(postal_barcode_value("12345-6789"), "1234567895");  // formatting characters dropped
    EXPECT_EQ(postal_barcode_value("1234567890"), "1234567890");  // ten digits: no room for the check digit
}

class CustomerForm : public TablesFixture {
protected:
    Driven open_browse() {
        rt::START(BRW_CUSTOMER);
        return ui->wait_window("Customers...");
    }
    // Runs the form on a thread of its own on the customer `no` with `request`.
    void run_form(const std::string& no, int request, int* response) {
        // Returns at once, before the form is up, so callers wait for the window or for the
        // threads. The response is written through the pointer when the form returns, so the
        // variable must still exist then. The number must be that of a stored customer, as the
        // form works on the record fetched here.
        rt::START([no, request, response] {
            ACCESS_CUSTOMER->Open();
            CUS.CustomerNo = no;
            ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
            GLOBALREQUEST = uint8_t(request);
            UPD_CUSTOMER();
            *response = GLOBALRESPONSE;
            ACCESS_CUSTOMER->Close();
        });
    }
    int64_t customers() {
        ACCESS_CUSTOMER->Open();
        // Counts the records in the file itself, as a check on the separately kept total below.
        int64_t n = rt::file::RECORDS(ACCESS_CUSTOMER->file());
        ACCESS_CUSTOMER->Close();
        return n;
    }
    int32_t customer_count_total() {
        ACCESS_TOTALINV->Open();
        // The running total of customers is kept in record 19 of this file, apart from the
        // customers themselves, so the form has to keep it in step with each save. TOT still holds
        // the fetched record after the file is closed.
        TOT.RECORDNO = 19;
        ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key);
        ACCESS_TOTALINV->Close();
        return TOT.TOTALITEMS;
    }
};

TEST_F(CustomerForm, BatchEntryStoresEachCustomerAndKeepsTheCount) {
    auto b = open_browse();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add a New Customer...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.font_color("?TAB1"), rt::Color::Red);
    EXPECT_EQ(f.text("?CUS:DISPLAYPAYMENTTERMS"), "Cash");
    EXPECT_TRUE(f.hidden("?CUS:BANK"));
    ASSERT_TRUE(f.type("?CUS:LNAME", "smith"));
    // The suggested number depends on the record number, so it is read from the form and kept for
    // finding the customer later. Only its shape is checked: S and nine digits.
    std::string no = f.text("?CUS:CUSTOMERNO");
    ASSERT_EQ(no.size(), 10u);
    EXPECT_EQ(no[0], 'S');
    ASSERT_TRUE(f.type("?CUS:FNAME", "john"));
    ASSERT_TRUE(f.type("?CUS:ZIPCODE", "123456789"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.is_open());  // batch entry: ready for the next customer
    EXPECT_EQ(f.text("?CANCEL"), "Close");
    EXPECT_EQ(f.text("?CUS:LNAME"), "");
    ASSERT_TRUE(f.type("?CUS:COMPANY", "acme"));
    // With only a company filled in, the number starts with two letters of the company.
    std::string second = f.text("?CUS:CUSTOMERNO");
    EXPECT_EQ(second.substr(0, 2), "AC");
    ASSERT_TRUE(f.type("?CUS:ZIPCODE", "123456789"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));

    // The list is ordered by number, and AC comes before S, so the customer entered last stands
    // first.
    EXPECT_EQ(b.column("?LIST", 1), (std::vector<std::string>{second, no}));
    // The count is checked in three places: on the browse, in the customer file and in the stored
    // total.
    EXPECT_EQ(b.text("?TOT:TOTALITEMS"), "2");
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(customer_count_total(), 2);
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = no;
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    // The form stores the results of the rules tested above: the joined name, and the postal value
    // with its check digit.
    EXPECT_EQ(rt::CLIP(CUS.Customer), "smith, john");
    EXPECT_EQ(rt::CLIP(CUS.SUPSCSVALUE), "1234567895");
    // The second customer has the same postal code, which shows that the value is worked out for
    // each record of a batch and not just for the first.
    CUS.CustomerNo = second;
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(CUS.SUPSCSVALUE), "1234567895");
    ACCESS_CUSTOMER->Close();
}

// The operator is a sales representative only when the login names one on file: otherwise a
// new customer starts with no representative, and OK saves it without asking for one.
TEST_F(CustomerForm, ANewCustomersSalesRepIsTheOperatorOnlyWhenOnFile) {
    auto b = open_browse();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add a New Customer...");
    ASSERT_TRUE(f);
    // The login boss has a sales representative's record at this point, so the form fills it in.
    EXPECT_EQ(rt::CLIP(f.text("?CUS:SALESNO")), "boss");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));

    // The representative is deleted while the browse stays open, so the next Insert must look at
    // the file again. Fetch makes the record current before DeleteRecord removes it.
    ASSERT_EQ(ACCESS_SALESMAN->Open(), abc::Level::Benign);
    SAL = {};
    SAL.SalesNo = "boss";
    ASSERT_EQ(ACCESS_SALESMAN->Fetch(SAL_SalesmanNo_Key), abc::Level::Benign);
    ASSERT_EQ(ACCESS_SALESMAN->DeleteRecord(false), abc::Level::Benign);
    ACCESS_SALESMAN->Close();
    ASSERT_TRUE(b.press("?INSERT"));
    f = ui->wait_window("Add a New Customer...");
    ASSERT_TRUE(f);
    EXPECT_EQ(rt::CLIP(f.text("?CUS:SALESNO")), "");
    ASSERT_TRUE(f.type("?CUS:LNAME", "smith"));
    // The number of windows is taken before OK, so that a picker opened by the save would show as
    // one more.
    const size_t windows = ui->windows().size();
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_EQ(ui->windows().size(), windows);  // no picker
    // OK has already stored smith, and Cancel only ends the batch entry. The earlier form was
    // cancelled without a save, so one customer is on file.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(customers(), 1);
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
}

TEST_F(CustomerForm, CancelBeforeAnySaveLeavesNothingAndABlankNumberIsRefused) {
    auto b = open_browse();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add a New Customer...");
    ASSERT_TRUE(f);
    // A city gives no number, which is made from the last name or the company, so the number is
    // still blank when OK is pressed.
    ASSERT_TRUE(f.type("?CUS:CITY", "Leeds"));
    // The answer has to be arranged before OK is pressed, because the message comes up during the
    // press.
    ui->expect_message("Pardon me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());
    // The refused save puts the clerk on the field that has to be filled in.
    EXPECT_EQ(f.snapshot()->focus, f.find("?CUS:CUSTOMERNO")->feq);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_TRUE(b.rows("?LIST").empty());
    EXPECT_EQ(customers(), 0);
    EXPECT_EQ(customer_count_total(), 0);
}

// Beside the rate stands what it is as a percent of the amount; a rate few firms mean ("1" or
// "0.5" typed for 1 % or 0.5 %, "6.25" for 6.25 %) is questioned: No puts the former rate back,
// Yes keeps it; a likely rate passes without a word. The customer keeps what the clerk settled on.
TEST_F(CustomerForm, ATaxRateAFirmIsUnlikelyToMeanIsQuestionedBeforeItIsKept) {
    add_customers({{"C1", "Carter"}});
    int response = 0;
    run_form("C1", abc::Request::Change, &response);
    auto f = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?TAB2"));
    EXPECT_EQ(f.text("?CUS:TAXAMOUNT:UNIT"), "= 0 % of the amount");
    EXPECT_FALSE(f.hidden("?CUS:TAXAMOUNT:UNIT"));
    // The cases build on one another, as No goes back to the rate left by the case before: 6.25, 1
    // and 0.5 all return to 0.0625. The field shows that rate rounded as 0.063, while the hint
    // still says 6.25 %, so the hint comes from the full value. 0.25 passes and 0.3 is questioned,
    // so exactly 25 % is still accepted.
    struct {
        const char* typed;
        int answer;  // 0: not asked
        const char* shown;
        const char* hint;
    } cases[] = {
        {"0.07", 0, "0.070", "= 7 % of the amount"},
        {"0.0625", 0, "0.063", "= 6.25 % of the amount"},  // a rate keeps its decimals
        {"6.25", rt::Button::No, "0.063", "= 6.25 % of the amount"},
        {"1", rt::Button::No, "0.063", "= 6.25 % of the amount"},
        {"0.5", rt::Button::No, "0.063", "= 6.25 % of the amount"},
        {"0.25", 0, "0.250", "= 25 % of the amount"},
        {"0.3", rt::Button::Yes, "0.300", "= 30 % of the amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Old messages are dropped so that the count and messages()[0] below belong to this case
        // alone.
        ui->clear_messages();
        if (c.answer) ui->expect_message("Rate Above 25 %", c.answer);
        ASSERT_TRUE(f.type("?CUS:TAXAMOUNT", c.typed));
        // Checks both directions: a doubtful rate brings exactly one question and a likely one
        // brings none.
        ASSERT_EQ(ui->messages().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            const std::string asked = ui->messages()[0].request.text;
            EXPECT_NE(asked.find(std::string("A rate of ") + c.typed + " is "), std::string::npos) << asked;
            EXPECT_EQ(f.snapshot()->focus, f.find("?CUS:TAXAMOUNT")->feq);
        }
        EXPECT_EQ(rt::trim(f.text("?CUS:TAXAMOUNT")), c.shown);
        EXPECT_EQ(f.text("?CUS:TAXAMOUNT:UNIT"), c.hint);
    }
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    // The last case was answered with Yes, so its 0.3 is the rate that OK stores.
    EXPECT_DOUBLE_EQ(CUS.TaxAmount, 0.3);
    ACCESS_CUSTOMER->Close();
}

TEST_F(CustomerForm, RulesFollowEveryChange) {
    // The tax system is set before the form opens, since the form words its prompts by it.
    make_setup("Canadian (GST/PST)");
    // The 200 is the customer's balance, which the credit check further down counts on.
    add_customers({{"S1", "Smith", "John", "Acme", 200}});
    int response = 0;
    run_form("S1", abc::Request::Change, &response);
    auto f = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(f);
    // Canadian wording.
    EXPECT_EQ(f.text("?CUS:TAXAMOUNT:PROMPT"), "PST Tax Rate:");
    EXPECT_EQ(f.text("?CUS:TAXNUMBER:PROMPT"), "PST #:");
    EXPECT_EQ(f.text("?CUS:STATE:PROMPT"), "PROV:");
    EXPECT_TRUE(f.hidden("?CUS:COUNTY"));

    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    EXPECT_FALSE(f.hidden("?CUS:LONGDISTANCE"));
    EXPECT_FALSE(f.hidden("?CUS:NOGSTTAX"));
    EXPECT_TRUE(f.hidden("?CUS:COUNTYTAX"));
    EXPECT_EQ(f.font_color("?TAB2"), rt::Color::Red);
    EXPECT_EQ(f.font_color("?TAB1"), rt::Color::Black);
    // Payment kinds: cash hides the card fields, a card shows them (empty).
    ASSERT_TRUE(f.choose("?CUS:DISPLAYPAYMENTTERMS", "Visa"));
    EXPECT_FALSE(f.hidden("?CUS:CREDITCARDNO"));
    // A number is typed and the kind switched to cash and back, to show that leaving the card kind
    // empties the field and does not merely hide it.
    ASSERT_TRUE(f.type("?CUS:CREDITCARDNO", "4111111111111111"));
    ASSERT_TRUE(f.choose("?CUS:DISPLAYPAYMENTTERMS", "Cash"));
    EXPECT_TRUE(f.hidden("?CUS:CREDITCARDNO"));
    ASSERT_TRUE(f.choose("?CUS:DISPLAYPAYMENTTERMS", "Visa"));
    EXPECT_EQ(f.text("?CUS:CREDITCARDNO"), "");
    // Currency: the home symbol hides the rate, a foreign one shows it; "Other" clears once.
    ASSERT_TRUE(f.choose("?CUS:DISPLAYCURRENCYSYMBOLOTHER", "$ - Dollar"));
    EXPECT_TRUE(f.hidden("?CUS:CURRENCYRATE"));
    // The two escaped bytes are the pound sign in UTF-8.
    ASSERT_TRUE(f.choose("?CUS:DISPLAYCURRENCYSYMBOLOTHER", "\xC2\xA3 - Pound"));
    EXPECT_FALSE(f.hidden("?CUS:CURRENCYRATE"));
    EXPECT_TRUE(f.disabled("?CUS:CURRENCYSYMBOL"));
    ASSERT_TRUE(f.choose("?CUS:DISPLAYCURRENCYSYMBOLOTHER", "O - Other"));
    EXPECT_EQ(f.text("?CUS:CURRENCYSYMBOL"), "");
    ASSERT_TRUE(f.type("?CUS:CURRENCYSYMBOL", "kr"));
    // An edit in another field makes the form apply its rules again. The symbol typed under
    // "Other" must survive that, so the clearing may happen only at the moment of choosing.
    ASSERT_TRUE(f.type("?CUS:TAXNUMBER", "T1"));
    EXPECT_EQ(f.text("?CUS:CURRENCYSYMBOL"), "kr");
    // Available credit is what the limit leaves after the balance; without a limit there is none,
    // not minus the balance.
    EXPECT_EQ(rt::CLIP(f.text("?CUS:CREDITLEFT")), "0.00");
    // The limit of 500 less the balance of 200 leaves 300.
    ASSERT_TRUE(f.type("?CUS:CREDITLIMIT", "500"));
    EXPECT_EQ(rt::CLIP(f.text("?CUS:CREDITLEFT")), "300.00");

    // Copying the billing address, then clearing it.
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(f.text("?COPYADDRESSBUTTON"), "Copy B&illing Address");
    // One button does both jobs: once the address is copied its text changes, and the next press
    // clears the shipping fields.
    ASSERT_TRUE(f.press("?COPYADDRESSBUTTON"));
    // The shipping name puts the first name first, unlike the "last, first" form of printed_name.
    EXPECT_EQ(f.text("?CUS:SNAME"), "John Smith");
    EXPECT_EQ(f.text("?CUS:SCOMPANY"), "Acme");
    EXPECT_EQ(f.text("?COPYADDRESSBUTTON"), "Clear &Shipping Address");
    ASSERT_TRUE(f.press("?COPYADDRESSBUTTON"));
    EXPECT_EQ(f.text("?CUS:SNAME"), "");
    ASSERT_TRUE(f.check("?CUS:USESHIPPINGPERCENT", true));
    EXPECT_EQ(f.text("?CUS:SHIPPINGAMOUNT:PROMPT"), "Customer Per Cent Rate:");
    EXPECT_FALSE(f.hidden("?SHIPPINGPERCENT"));

    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = "S1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(CUS.CurrencySymbol), "kr");
    // The credit left is stored with the record, not only shown on the form.
    EXPECT_DOUBLE_EQ(CUS.CreditLeft, 300);
    EXPECT_EQ(CUS.VINNO, 0);
    ACCESS_CUSTOMER->Close();
}

TEST_F(CustomerForm, LookupListsTakeOnlyTheirEntries) {
    add_customers({{"S1", "Smith", "John", "Acme"}});
    ASSERT_EQ(ACCESS_REFERER->Open(), abc::Level::Benign);
    // The record is emptied before it is filled, so that no value left from earlier use is stored
    // with the new one.
    REF = {};
    REF.SHORTNAME = "WEB";
    REF.FULLNAME = "Web site";
    ASSERT_EQ(ACCESS_REFERER->Insert(), abc::Level::Benign);
    ACCESS_REFERER->Close();
    ASSERT_EQ(ACCESS_SHIPPING->Open(), abc::Level::Benign);
    SHI = {};
    SHI.SHIPPINGMETHOD = "Courier";
    ASSERT_EQ(ACCESS_SHIPPING->Insert(), abc::Level::Benign);
    ACCESS_SHIPPING->Close();

    int response = 0;
    run_form("S1", abc::Request::Change, &response);
    auto f = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(f);
    // The entry is matched without regard to case and replaced by the spelling on file; the
    // shipping method below behaves the same way.
    ASSERT_TRUE(f.type("?CUS:SHORTNAME", "web"));
    EXPECT_EQ(f.text("?CUS:SHORTNAME"), "WEB");
    ASSERT_TRUE(f.type("?CUS:SHORTNAME", "TV"));  // no such referer: cleared at once
    EXPECT_EQ(f.text("?CUS:SHORTNAME"), "");
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 3));
    ASSERT_TRUE(f.type("?CUS:SHIPPINGMETHOD", "courier"));
    EXPECT_EQ(f.text("?CUS:SHIPPINGMETHOD"), "Courier");
    // A new method goes to the shipping-method form; cancelled there, it is cleared.
    ASSERT_TRUE(f.type("?CUS:SHIPPINGMETHOD", "Drone"));
    auto method = ui->wait_window("Record will be Added");
    ASSERT_TRUE(method);
    ASSERT_TRUE(method.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(method));
    // The field is cleared by the form's own thread after the method window has closed, so the
    // test waits for it and does not read it at once.
    ASSERT_TRUE(ui->wait_for([&] { return f.text("?CUS:SHIPPINGMETHOD").empty(); }));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(f.type("?CUS:SALESNO", "boss"));  // on file: its name comes along
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = "S1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    // The field had been filled with TV, so the empty value shows that the clearing reaches the
    // stored record too.
    EXPECT_EQ(rt::CLIP(CUS.ShortName), "");
    EXPECT_EQ(rt::CLIP(CUS.SHIPPINGMETHOD), "");  // the unknown method was cleared
    EXPECT_EQ(rt::CLIP(CUS.Salesman), "Bess Boss");
    ACCESS_CUSTOMER->Close();
}

// The referer drop-down shows each referer's short and full name; choosing takes the short one.
TEST_F(CustomerForm, RefererListShowsNameAndFullName) {
    add_customers({{"S1", "Smith", "John", "Acme"}});
    ASSERT_EQ(ACCESS_REFERER->Open(), abc::Level::Benign);
    // Naming std::pair in the first element settles the type of the list, which lets the second be
    // written with braces alone.
    for (auto [shortname, full] : {std::pair{"WEB", "Web site"}, {"TV", "Television advert"}}) {
        REF = {};
        REF.SHORTNAME = shortname;
        REF.FULLNAME = full;
        ASSERT_EQ(ACCESS_REFERER->Insert(), abc::Level::Benign);
    }
    ACCESS_REFERER->Close();
    int response = 0;
    run_form("S1", abc::Request::Change, &response);
    auto f = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.headers("?CUS:SHORTNAME"), (std::vector<std::string>{"Name", "Full Name"}));
    // Columns and rows count from 1. The referers stand in the order they were stored, WEB before
    // TV, so row 2 chosen below is TV.
    EXPECT_EQ(f.column("?CUS:SHORTNAME", 1), (std::vector<std::string>{"WEB", "TV"}));
    EXPECT_EQ(f.column("?CUS:SHORTNAME", 2), (std::vector<std::string>{"Web site", "Television advert"}));
    ASSERT_TRUE(f.select_row("?CUS:SHORTNAME", 2));
    EXPECT_EQ(f.text("?CUS:SHORTNAME"), "TV");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
}

TEST_F(CustomerForm, ChangeWithoutEditsViewAndDelete) {
    add_customers({{"S1", "Smith", "John", "Acme"}, {"T2", "Todd", "Tim", "Tops"}});
    int response = 0;
    run_form("S1", abc::Request::Change, &response);
    auto f = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(f);
    // OK with nothing changed still counts as carried out, so the caller gets 1.
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);

    run_form("S1", abc::Request::View, &response);
    auto v = ui->wait_window("View Record");
    ASSERT_TRUE(v);
    EXPECT_EQ(v.text("?CUS:LNAME"), "Smith");
    // Text can be typed in view mode, but OK stores nothing and the response is 2; the fetch at
    // the end of the test still finds Smith.
    ASSERT_TRUE(v.type("?CUS:LNAME", "Other"));
    ASSERT_TRUE(v.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(v));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);

    // Declined, then confirmed: the window never shows.
    ui->expect_message("*", rt::Button::No);
    run_form("T2", abc::Request::Delete, &response);
    // With no window to wait for, the end of the threads is the sign that the form has finished
    // and the response can be read.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // After No the customer must still be on file; only the run answered with Yes returns 1 and
    // brings the count from two to one.
    EXPECT_EQ(response, 2);
    EXPECT_EQ(customers(), 2);
    ui->expect_message("*", rt::Button::Yes);
    run_form("T2", abc::Request::Delete, &response);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(customers(), 1);
    for (const auto& m : ui->messages()) EXPECT_NE(m.request.caption, "Update the Customer File");

    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = "S1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(CUS.LName), "Smith");
    ACCESS_CUSTOMER->Close();
}

TEST_F(CustomerForm, DoubleClickRecallsTheLastStoredValueButNoCardNumber) {
    auto b = open_browse();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add a New Customer...");
    ASSERT_TRUE(f);
    // A double click recalls the value of the last stored customer, and in this window none has
    // been stored so far.
    ASSERT_TRUE(f.key(rt::Key::MouseLeft2, "?CUS:CITY"));  // nothing stored yet: empty
    EXPECT_EQ(f.text("?CUS:CITY"), "");
    ASSERT_TRUE(f.type("?CUS:LNAME", "smith"));
    ASSERT_TRUE(f.type("?CUS:CITY", "Leeds"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(f.choose("?CUS:DISPLAYPAYMENTTERMS", "Visa"));
    ASSERT_TRUE(f.type("?CUS:CREDITCARDNO", "4111111111111111"));
    // The save stores the city and the card number together and leaves the form empty, so a value
    // that appears afterwards can only come from the recall.
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(f.key(rt::Key::MouseLeft2, "?CUS:CITY"));
    EXPECT_EQ(f.text("?CUS:CITY"), "Leeds");
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    // The new record starts with cash, which hides the card field, so the card kind has to be
    // chosen again before the double click.
    ASSERT_TRUE(f.choose("?CUS:DISPLAYPAYMENTTERMS", "Visa"));
    ASSERT_TRUE(f.key(rt::Key::MouseLeft2, "?CUS:CREDITCARDNO"));
    // The card number was stored in the same save as the city, yet it must not be brought back for
    // the next customer.
    EXPECT_EQ(f.text("?CUS:CREDITCARDNO"), "");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
}

}  // namespace

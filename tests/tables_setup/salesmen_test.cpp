// The sales representatives: form, list, picker (also from the customer form) and the tagged
// selection for the sales reports.
#include "tests/tables/fixture.h"

#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"
#include "tables/frame/calls.h"
#include "tables/setup/setup.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Checks the sales representatives from the rule that derives their id up to the windows that use
// it. SalesReps supplies the steps: add_reps() fills the table, open_browse() and call_picker()
// start the list or the picker on a thread, and stored() reads a record back into the shared SAL.
// The tests act as a user would in the headless UI, then look at the table. SalesSelection builds
// on this for the tagged printing. Results set by a thread may be read only after waiting for it
// to end.
TEST(SalesRules, DerivedIdKeepsEveryDigitOfTheRecordNumber) {
    struct Case {
        const char* last;
        int32_t record;
        const char* id;
    } cases[] = {{"smith", 12, "S0012"},      {"smith", 9999, "S9999"}, {"smith", 10000, "S10000"},
                 {"o'hara", 123456789, "O123456789"}, {"", 12, ""},  {"  ", 12, ""}};
    // The id is the capital first letter and the record number padded to four digits: smith with
    // 12 gives S0012. Larger numbers are not cut, so 10000 gives S10000. An empty or blank last
    // name gives no id at all.
    for (const auto& c : cases) EXPECT_EQ(tables::setup::derived_sales_id(c.last, c.record), c.id) << c.record;
    // The longest case is one letter and nine digits, which just fills the ten characters.
    EXPECT_LE(tables::setup::derived_sales_id("z", 999999999).size(), 10u);  // fits SAL:SalesNo
}

class SalesReps : public TablesFixture {
protected:
    // Each tuple is id, last name, first name, commission flag and postal code. The flag also
    // decides the rate (5 or 0) and the base, so the commission fields agree with one another. The
    // fixture's own representative "boss" is in the table besides these.
    void add_reps(const std::vector<std::tuple<std::string, std::string, std::string, uint8_t, std::string>>& reps) {
        ASSERT_EQ(ACCESS_SALESMAN->Open(), abc::Level::Benign);
        for (const auto& [no, last, first, commission, zip] : reps) {
            SAL = {};
            SAL.SalesNo = no;
            SAL.LName = last;
            SAL.FName = first;
            SAL.Salesman = last + ", " + first;
            SAL.ALLOWCOMMISSION = commission;
            SAL.COMMISSIONRATE = commission ? 5 : 0;
            SAL.DISPLAYGROSSPROFITCOMMISSION = commission ? "Total Retail" : "";
            SAL.ZipCode = zip;
            ASSERT_EQ(ACCESS_SALESMAN->Insert(), abc::Level::Benign);
        }
        ACCESS_SALESMAN->Close();
    }
    // Besides the answer, this leaves the fetched record in SAL; tests rely on that and check its
    // fields straight after the call.
    bool stored(const std::string& no) {
        ACCESS_SALESMAN->Open();
        SAL.SalesNo = no;
        bool found = ACCESS_SALESMAN->TryFetch(SAL_SalesmanNo_Key) == abc::Level::Benign;
        ACCESS_SALESMAN->Close();
        return found;
    }
    Driven open_browse() {
        // The window is found by its title, so the text must match the program's spelling exactly.
        rt::START(BRW_SALESPERSON);
        return ui->wait_window("Sales Representives...");
    }
    void call_picker(const std::string& caller) {
        // The caller's word, the cleared record and the request are set on the new thread just
        // before the call, and the results are taken there just after it. The caller string is
        // captured by value because this function returns while the picker is still open.
        rt::START([this, caller] {
            GLO.SELECTSTRING = caller;
            SAL = {};
            GLOBALREQUEST = abc::Request::Select;
            tables::call_by_name("BRW:GETSALESPERSON");
            response = GLOBALRESPONSE;
            chosen = rt::CLIP(SAL.SalesNo);
        });
    }
    // These two are plain members written by the picker's thread, so a test must wait for all
    // threads before reading them.
    int response = 0;
    std::string chosen;
};

TEST_F(SalesReps, FormDerivesIdNameAndCommissionAndStaysOpenForTheNext) {
    // A Canadian tax system makes the address prompt "Prov:"; the list test without this call sees
    // "State".
    make_setup("Canadian (HST)");
    auto b = open_browse();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add New Sales Representive...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?SAL:STATE:PROMPT"), "Prov:");
    ASSERT_TRUE(f.type("?SAL:LNAME", "smith"));
    std::string id = f.text("?SAL:SALESNO");
    // The letter and four digits make five characters, as long as the record number is below
    // 10000.
    ASSERT_EQ(id.size(), 5u);
    EXPECT_EQ(id[0], 'S');
    ASSERT_TRUE(f.type("?SAL:LNAME", "jones"));  // an id once given stays
    EXPECT_EQ(f.text("?SAL:SALESNO"), id);
    // Typed so that the next record has an earlier value it could recall; the double click further
    // down must still leave the field empty.
    ASSERT_TRUE(f.type("?SAL:SSAN", "123-45"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    EXPECT_EQ(f.text("?SAL:DISPLAYGROSSPROFITCOMMISSION"), "");  // no commission: base cleared
    EXPECT_TRUE(f.disabled("?SAL:COMMISSIONRATE"));
    ASSERT_TRUE(f.check("?SAL:ALLOWCOMMISSION", true));
    EXPECT_FALSE(f.disabled("?SAL:COMMISSIONRATE"));
    EXPECT_FALSE(f.disabled("?SAL:DISPLAYGROSSPROFITCOMMISSION"));
    ASSERT_TRUE(f.type("?SAL:COMMISSIONRATE", "7.5"));
    ASSERT_TRUE(f.choose("?SAL:DISPLAYGROSSPROFITCOMMISSION", "Total Retail"));
    EXPECT_EQ(f.font_color("?TAB2"), rt::Color::Red);
    // When adding, Ok saves the record and goes on to a new one in the same window.
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.is_open());  // ready for the next one
    EXPECT_EQ(f.text("?CANCEL"), "&Close");
    // The next record: its own number, the default base; the personal id is not recalled.
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(f.key(rt::Key::MouseLeft2, "?SAL:SSAN"));
    EXPECT_EQ(f.text("?SAL:SSAN"), "");
    ASSERT_TRUE(f.key(rt::Key::MouseLeft2, "?SAL:LNAME"));
    EXPECT_EQ(f.text("?SAL:LNAME"), "jones");
    ASSERT_TRUE(f.type("?SAL:FNAME", "ann"));
    // The second record has the same last name, jones, so the ids can differ just by the record
    // number.
    EXPECT_NE(f.text("?SAL:SALESNO"), id);
    // Cancel gives up the second record; the first was already saved by Ok.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(stored(id));
    // No first name was entered for this record, so the full name is the last name alone, without
    // a comma.
    EXPECT_EQ(rt::CLIP(SAL.Salesman), "jones");
    EXPECT_DOUBLE_EQ(SAL.COMMISSIONRATE, 7.5);
    EXPECT_EQ(rt::CLIP(SAL.DISPLAYGROSSPROFITCOMMISSION), "Total Retail");
    // Unticking the commission clears rate and base.
    ASSERT_TRUE(b.type("?SSALESID", id));
    ASSERT_TRUE(b.press("?CHANGE"));
    auto c = ui->wait_window("Change Sales Representive...");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(c.check("?SAL:ALLOWCOMMISSION", false));
    // The rate drops to 0.00 on the form at once, before Ok; the fetch below then shows that the
    // table got it too.
    EXPECT_EQ(rt::CLIP(c.text("?SAL:COMMISSIONRATE")), "0.00");
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(c));
    ASSERT_TRUE(stored(id));
    EXPECT_EQ(SAL.COMMISSIONRATE, 0);
    EXPECT_EQ(rt::CLIP(SAL.DISPLAYGROSSPROFITCOMMISSION), "");
}

TEST_F(SalesReps, ListCountsWhatTheQueryKeepsAndShowsCommission) {
    add_reps({{"A1", "Adams", "Al", 1, "12345"}, {"B2", "Baker", "Bo", 0, "ab-12"}, {"C3", "Clark", "Cy", 0, "AB-99"}});
    auto b = open_browse();
    ASSERT_TRUE(b);
    EXPECT_EQ(b.text("?SAL:STATE:PROMPT"), "State");
    // "boss" stands between B2 and C3, so the ids sort without regard to case. Four rows are
    // expected: the three added and the fixture's own.
    EXPECT_EQ(b.column("?LIST", 1), (std::vector<std::string>{"A1", "B2", "boss", "C3"}));
    EXPECT_EQ(b.column("?LIST", 4), (std::vector<std::string>{"Yes", "", "", ""}));
    EXPECT_EQ(rt::CLIP(b.text("?TOTALREPS")), "4");
    // A query on the postal code, whatever its case.
    ASSERT_TRUE(b.press("?QUERY"));
    auto q = ui->wait_window("Query");
    ASSERT_TRUE(q);
    // "ab*" keeps ab-12 and AB-99 and drops 12345; the total follows the query and goes from 4 to
    // 2.
    ASSERT_TRUE(q.type("?QBE6", "ab*"));
    ASSERT_TRUE(q.press("?QBE:OK"));
    ASSERT_TRUE(ui->wait_closed(q));
    EXPECT_EQ(b.column("?LIST", 1), (std::vector<std::string>{"B2", "C3"}));
    EXPECT_EQ(rt::CLIP(b.text("?TOTALREPS")), "2");
    EXPECT_NE(rt::CLIP(GLO.QBEFILTER), "");
    // A second opening brings the first one forward.
    rt::START(BRW_SALESPERSON);
    // The second start opens no new window but raises the activation count of the first, which
    // happens on another thread and so is polled.
    ASSERT_TRUE(ui->wait_for([&] { return b.snapshot()->activations > 0; }));
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
}

TEST_F(SalesReps, EmptyFileCountsNone) {
    ACCESS_SALESMAN->Open();
    // The fixture's own representative has to go first, or the table would not be empty.
    SAL.SalesNo = "boss";
    ASSERT_EQ(ACCESS_SALESMAN->Fetch(SAL_SalesmanNo_Key), abc::Level::Benign);
    ASSERT_EQ(ACCESS_SALESMAN->DeleteRecord(false), abc::Level::Benign);
    ACCESS_SALESMAN->Close();
    auto b = open_browse();
    ASSERT_TRUE(b);
    EXPECT_EQ(rt::CLIP(b.text("?TOTALREPS")), "0");
    // With no row to act on, Change must be locked.
    EXPECT_TRUE(b.disabled("?CHANGE"));
}

TEST_F(SalesReps, PickerCaptionByCallerAndAddedRepCanBeChosen) {
    call_picker("Vendor");
    auto p = ui->wait_window("Select a Sales Representive for the Vendor...");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p.hidden("?SELECT"));
    ASSERT_TRUE(p.press("?INSERT"));
    auto f = ui->wait_window("Add New Sales Representive...");
    ASSERT_TRUE(f);
    // The id is entered by hand before the last name, so the name must not replace it with a
    // derived one; "NEW1" is what the picker returns at the end.
    ASSERT_TRUE(f.type("?SAL:SALESNO", "NEW1"));
    ASSERT_TRUE(f.type("?SAL:LNAME", "Newman"));
    ASSERT_TRUE(f.press("?OK"));
    // Ok left the form open for another record, so Cancel is needed to get back to the picker.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The locator finds NEW1 from "new", whatever the case.
    ASSERT_TRUE(p.type("?SSALESID", "new"));
    ASSERT_TRUE(p.press("?SELECT"));
    ASSERT_TRUE(ui->wait_closed(p));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(chosen, "NEW1");

    // Without a caller's word: the window's own caption; without request 4 no Select button.
    rt::START([] {
        // The request is set on the picker's own thread, and 0 asks for no selection.
        GLOBALREQUEST = 0;
        BRW_GETSALESPERSON();
    });
    auto plain = ui->wait_window("Select Sales Representive(s)...");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain.hidden("?SELECT"));
    ASSERT_TRUE(plain.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(plain));
}

TEST_F(SalesReps, SpreadsheetStyleKeepsTheNameFirstOnTheNameTab) {
    add_reps({{"A1", "Adams", "Al", 0, ""}});
    ACCESS_SETUP->Open();
    SET.RECORDNO = 1;
    // The setup record is fetched before one field is changed, so that the update keeps its other
    // settings. This must be done before the picker opens to take effect there.
    ACCESS_SETUP->Fetch(SET_RecordNo_Key);
    SET.SPREADSHEETSTYLE = 1;
    ACCESS_SETUP->Update();
    ACCESS_SETUP->Close();
    // An empty caller gives the window its general caption.
    call_picker("");
    auto p = ui->wait_window("Select Sales Representive(s)...");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p.choose_tab("?TAB3"));
    EXPECT_EQ(p.headers("?LIST"), (std::vector<std::string>{"Name", "Sales ID #"}));
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(p));
}

// A clerk whose login is no representative: the form starts with no representative, the picker
// lets the clerk choose one, or leave the field empty.
TEST_F(SalesReps, CustomerFormPicksARepresentativeForAClerk) {
    // The new user has a login but no entry in the representatives table, which is the situation
    // under test.
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_NE(ann, 0);
    // The rights are given while the fixture's user is still logged in; the clerk then logs in
    // with access to the customer list and the picker.
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 0xF, "Brw:Customer"));
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 0x1F, "Brw:GetSalesPerson"));
    security::ds_Logout(0);
    ASSERT_TRUE(security::login("ann", "ann-password"));
    rt::START(BRW_CUSTOMER);
    auto b = ui->wait_window("Customers...");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add a New Customer...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?CUS:SALESNO"), "");
    // The text equals the clerk's login, which shows that a login name alone is not accepted as a
    // representative.
    ASSERT_TRUE(f.type("?CUS:SALESNO", "ann"));  // not a representative: the picker opens
    auto p = ui->wait_window("Select a Sales Representive for the Customer...");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(p));
    EXPECT_EQ(f.text("?CUS:SALESNO"), "");  // cancelled: cleared
    ASSERT_TRUE(f.press("?SALESREPBUTTON"));
    auto again = ui->wait_window("Select a Sales Representive for the Customer...");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.type("?SSALESID", "boss"));
    ASSERT_TRUE(again.press("?SELECT"));
    ASSERT_TRUE(ui->wait_closed(again));
    EXPECT_EQ(f.text("?CUS:SALESNO"), "boss");
    ASSERT_TRUE(f.type("?CUS:LNAME", "smith"));
    // The number is read before Ok, because the form then moves on to a new customer and would
    // show another one.
    std::string no = f.text("?CUS:CUSTOMERNO");
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = no;
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(CUS.SalesNo), "boss");
    // The name was never typed: choosing "boss" also filled in the representative's name on the
    // customer.
    EXPECT_EQ(rt::CLIP(CUS.Salesman), "Bess Boss");
    ACCESS_CUSTOMER->Close();
}

// The personal ID number shows whole only to whoever may change representatives in their
// list, in the form as in the reports; a clerk who reaches the form through the picker's Change
// sees it masked and cannot type over it, and saving keeps the number stored.
TEST_F(SalesReps, ThePickersChangeShowsThePersonalIdByTheListsRight) {
    add_reps({{"A1", "Adams", "Al", 0, ""}});
    ACCESS_SALESMAN->Open();
    SAL.SalesNo = "A1";
    ASSERT_EQ(ACCESS_SALESMAN->Fetch(SAL_SalesmanNo_Key), abc::Level::Benign);
    // add_reps() has no place for the personal number, so it is added by an update.
    SAL.SSAN = "123-45-6789";
    ASSERT_EQ(ACCESS_SALESMAN->Update(), abc::Level::Benign);
    ACCESS_SALESMAN->Close();
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_NE(ann, 0);
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 0x1F, "Brw:GetSalesPerson"));
    // The rights in a row are the clerk's, even where boss logs in. 0x1 lets the clerk open the
    // list; 0x5 also lets the clerk change in it, and the number then shows whole. Boss sees it
    // whole whatever the clerk has.
    struct Case {
        const char* who;
        uint32_t list_rights;  // of "Brw:SalesPerson"
        const char* shown;
    } cases[] = {
        {"ann", 0x1, "***-**-6789"},  // may open the list, not change in it
        {"ann", 0x5, "123-45-6789"},
        {"boss", 0, "123-45-6789"},
    };
    for (const auto& c : cases) {
        // Rights are changed as boss and take part in the next login, so each round logs out, logs
        // in as boss, sets them, and then logs in as the user under test.
        security::ds_Logout(0);
        ASSERT_TRUE(security::login("boss", "boss-password"));
        ASSERT_TRUE(security::ds_SetAccessEx(0, ann, c.list_rights, "Brw:SalesPerson"));
        security::ds_Logout(0);
        ASSERT_TRUE(security::login(c.who, std::string(c.who) + "-password"));
        call_picker("Vendor");
        auto p = ui->wait_window("Select a Sales Representive for the Vendor...");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p.press("?CHANGE"));
        auto f = ui->wait_window("Change Sales Representive...");
        ASSERT_TRUE(f);
        EXPECT_EQ(f.text("?SAL:SSAN"), c.shown) << c.who << " " << c.list_rights;
        // The field is read-only exactly when it is masked, so the asterisks cannot be edited and
        // saved.
        EXPECT_EQ(f.find("?SAL:SSAN")->readonly, std::string(c.shown) != "123-45-6789");
        // Another field is changed so that Ok has something to save; the fetch below shows that
        // the masked text did not overwrite the stored number.
        ASSERT_TRUE(f.type("?SAL:FNAME", "Albert"));
        ASSERT_TRUE(f.press("?OK"));
        // Unlike adding, a change closes the form on Ok, so no Cancel is needed here.
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(p.press("?CANCEL"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        ACCESS_SALESMAN->Open();
        SAL.SalesNo = "A1";
        ASSERT_EQ(ACCESS_SALESMAN->Fetch(SAL_SalesmanNo_Key), abc::Level::Benign);
        EXPECT_EQ(rt::CLIP(SAL.SSAN), "123-45-6789") << c.who;
        EXPECT_EQ(rt::CLIP(SAL.FName), "Albert");
        ACCESS_SALESMAN->Close();
    }
}

class SalesSelection : public SalesReps {
protected:
    // Counts how many of the three known representatives are tagged, so 3 means all and 0 means
    // none. It looks ids up one by one and would not notice a tag on another id.
    int tags() {
        int n = 0;
        for (const char* no : {"A1", "B2", "boss"}) n += GETTAGPOS_(tags::TagPosSalesReps, no) ? 1 : 0;
        return n;
    }
};

TEST_F(SalesSelection, PrintStartsTheCodesReportAndCancelClearsTheTags) {
    add_reps({{"A1", "Adams", "Al", 0, ""}, {"B2", "Baker", "Bo", 0, ""}});
    std::atomic<int> started{0};
    // Registers a report under the name the print button is expected to call. It only counts its
    // runs; the counter is atomic because the run is on another thread.
    rt::register_procedure({"PRN:SALESPERSONTOTALINVOICE", "", "", [&] { ++started; }});
    // The startup code picks the report and must be set before the window starts; 52 leads to the
    // one registered above.
    GLO.STARTUP = 52;
    rt::START(BRW_GETSALESPERSONPRINTSALE);
    auto w = ui->wait_window("Select Sales Representive(s)...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?TAGALL"));
    // Three stars: the two added representatives and the fixture's "boss".
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"*", "*", "*"}));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(started, 1);
    // The counting report leaves the tags alone, so all three remain, which shows that Print
    // itself does not clear them.
    EXPECT_EQ(tags(), 3);  // the report reads and clears them

    // A code without a report starts nothing and leaves the tags; Cancel clears them.
    GLO.STARTUP = 7;
    rt::START(BRW_GETSALESPERSONPRINTSALE);
    auto other = ui->wait_window("Select Sales Representive(s)...");
    ASSERT_TRUE(other);
    ASSERT_TRUE(other.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_closed(other));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // Still 1 from the first round: code 7 closed the window without starting the report again.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(tags(), 3);
    // Code 22 brings the annual caption. The three tags are still set at this point, so the 0 at
    // the end is the work of Cancel.
    GLO.STARTUP = 22;
    rt::START(BRW_GETSALESPERSONPRINTSALE);
    auto annual = ui->wait_window("Select Sales Representive(s) for Annual Report...");
    ASSERT_TRUE(annual);
    ASSERT_TRUE(annual.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(annual));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(tags(), 0);
}

}  // namespace

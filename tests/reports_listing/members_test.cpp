// The customer and vendor listings by key, run headless over the fixture data/customers.txt;
// every page is compared with expected/<case>.txt.
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/customerreports/listings_by_key.h"
#include "tests/reports_listing/listing_support.h"

namespace reports_test {
namespace {

// Calls the customer and vendor listings by exported name and checks the text they print, either
// whole against stored pages or by searching the joined pages. ListingFixture loads the parties
// and resets the query globals before each test, and run() returns the pages of the single
// document one call prints. A query reaches a listing as the call's argument or through
// GLO.QBEFILTER. The date window is answered from the test thread while the procedure runs in a
// thread of its own.
class MembersTest : public ListingFixture {
protected:
    MembersTest() : ListingFixture("@n$-12.2") {}
    // Runs a member by its exported name with the browse's query as its argument.
    std::vector<std::string> run(const std::string& name, const std::string& query = {}) {
        // Has to exist before the call, because the printed pages are read from it afterwards.
        Capture cap;
        // An empty query passes no argument at all, not one empty argument.
        EXPECT_TRUE(rt::call_procedure(name, query.empty() ? std::vector<std::string>{} : std::vector<std::string>{query}));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        // The EXPECT above does not stop the test, so an empty result is handled before [0] is
        // read.
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
};

TEST_F(MembersTest, EachMemberPrintsItsExpectedPages) {
    struct Case {
        const char* procedure;
        const char* expected;
        const char* query;
    };
    // Only the date listing gets a query. Called without one it opens the "Select Dates..."
    // window, and nothing in this loop would answer it.
    const Case cases[] = {
        {"PRN:CUSTOMERNAMELISTING", "name", ""},
        {"PRN:CUSTOMERTELEPHONELISTING", "telephone", ""},
        {"PRN:CUSTOMERZIPCODELISTING", "zipcode", ""},
        {"PRN:CUSTOMEREMAILLISTING", "email", ""},
        {"PRN:CUSTOMERSTATELISTING", "state", ""},
        {"PRN:CUSTOMERCOMPANYLISTING", "company", ""},
        {"PRN:CUSTOMERCOUNTRYLISTING", "country", ""},
        {"PRN:CUSTOMERDATELISTING", "date_with_query", "Cus:Date<>0"},
        {"PRN:VENDORNAMELISTING", "vendor_name", ""},
        {"PRN:VENDOREMAILLISTING", "vendor_email", ""},
    };
    // With a query handed over no window fills these in, so the test sets the range itself.
    GLO.STARTDATE = rt::DATE(3, 1, 2026);
    GLO.ENDDATE = rt::DATE(3, 31, 2026);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        golden::expect_pages("tests/reports_listing/expected", c.expected, run(c.procedure, c.query));
        // SetUp runs once for the whole table, so a filter or test flag left behind by one case
        // would carry over into the next.
        EXPECT_TRUE(GLO.QBEFILTER.empty());
        EXPECT_EQ(GLO.TESTDATA, 0);
    }
}

TEST_F(MembersTest, AHandedOverQueryReplacesTheDefaultFilter) {
    // The default leaves out the customer without a last name; a query that selects it keeps it.
    const auto plain = golden::join_pages(run("PRN:CUSTOMERNAMELISTING"));
    EXPECT_EQ(plain.find("Cobalt Ltd"), std::string::npos);
    // This time the query travels through the global, since run() gets no second argument.
    GLO.QBEFILTER = "Cus:CustomerNo='C3'";
    const auto picked = golden::join_pages(run("PRN:CUSTOMERNAMELISTING"));
    EXPECT_NE(picked.find("Cobalt Ltd"), std::string::npos);
    // Cobalt Ltd alone could also appear if the default filter were merely dropped; a missing
    // Abbott Farms shows that the query really selects.
    EXPECT_EQ(picked.find("Abbott Farms"), std::string::npos);
    // The query serves one run only: the listing clears it, so a later call starts from its
    // default again.
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(MembersTest, RecordsWithABlankKeyComeFirstInTheTelephoneAndVendorListings) {
    // Their optional keys leave such records out of the key order; the listings still print them.
    reports_fixture::store("CUSTOMER", {{"CustomerNo", "C9"}, {"Customer", "Nell Quiet"}, {"LName", "Quiet"}});
    // The vendor has neither name nor e-mail, so it is blank in both vendor listings and can be
    // found in the pages only by its account number.
    reports_fixture::store("VENDOR", {{"AccountNo", "V9"}, {"PhoneNo", "360-555-0199"}});
    reports_fixture::count_parties();
    reports_fixture::expect_checked("a customer and a vendor of blank keys added");
    const auto phones = golden::join_pages(run("PRN:CUSTOMERTELEPHONELISTING"));
    const size_t quiet = phones.find("Nell Quiet | C9"), first = phones.find("Ada Dunn");
    ASSERT_NE(quiet, std::string::npos) << phones;
    EXPECT_LT(quiet, first);
    for (const char* name : {"PRN:VENDORNAMELISTING", "PRN:VENDOREMAILLISTING"}) {
        const auto pages = golden::join_pages(run(name));
        const size_t blank = pages.find("V9"), acme = pages.find("Acme Parts");
        ASSERT_NE(blank, std::string::npos) << name << pages;
        EXPECT_LT(blank, acme) << name;
    }
}

TEST_F(MembersTest, TheStateListingSaysProvinceUnderTheCanadianTaxSystem) {
    // Set before the run, which takes its title and column caption from the tax system.
    set_company([](SetUpRecord& s) { s.DISPLAYTAXTYPE = "Canadian (GST/PST)"; });
    const auto pages = golden::join_pages(run("PRN:CUSTOMERSTATELISTING"));
    EXPECT_NE(pages.find("Customer Listing (By Province)"), std::string::npos);
    EXPECT_NE(pages.find("Province | City"), std::string::npos);
    const auto country = golden::join_pages(run("PRN:CUSTOMERCOUNTRYLISTING"));
    EXPECT_NE(country.find("Customer Listing - Country"), std::string::npos);
}

TEST_F(MembersTest, TheDateListingAsksForTheRangeAndACancelPrintsNothing) {
    // One capture spans both runs, so its count goes to 1 after the first and must still be 1
    // after the cancelled one.
    Capture cap;
    // Atomic because the started thread writes it and the test thread reads it.
    std::atomic<int> response{0};
    // The procedure waits in its date window, so it runs in its own thread and leaves this one
    // free to type and press.
    int t = rt::START([&] {
        rt::call_procedure("PRN:CUSTOMERDATELISTING");
        response = GLOBALRESPONSE;
    });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:STARTDATE", "03/01/2026"));
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "03/03/2026"));
    ASSERT_TRUE(w.press("?OK"));
    // The pages may be read only once the thread has ended; until then the listing may still be
    // printing.
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto pages = golden::join_pages(cap.out.printed[0].pages);
    EXPECT_NE(pages.find("Abbott Farms"), std::string::npos);
    EXPECT_NE(pages.find("Baker & Sons"), std::string::npos);
    EXPECT_EQ(pages.find("Cobalt Ltd"), std::string::npos);  // 5 March lies outside
    // Typed as 03/01/2026, the month prints without its leading zero. The newline in the pattern
    // pins the end of the value.
    EXPECT_NE(pages.find("Start Date: | 3/01/2026\n"), std::string::npos);
    EXPECT_NE(pages.find("End Date: | 3/03/2026\n"), std::string::npos);

    t = rt::START([&] {
        rt::call_procedure("PRN:CUSTOMERDATELISTING");
        response = GLOBALRESPONSE;
    });
    w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    // The second thread has overwritten the first run's value, so this is the response left by the
    // cancel.
    EXPECT_EQ(response, 2);
    EXPECT_EQ(cap.out.printed.size(), 1u);  // nothing more printed
}

TEST_F(MembersTest, TheDemonstrationReportIsADeclarationToo) {
    golden::expect_pages("tests/reports_listing/expected", "demo", run("PRN:DEMO"));
}

TEST_F(MembersTest, MembersAreRegisteredForTheMenuAndTheSelections) {
    for (const auto& l : reports::listings_by_key()) {
        const rt::ProcedureInfo* p = rt::find_procedure(rt::UPPER(l.procedure));
        ASSERT_NE(p, nullptr) << l.procedure;
        // rfind with position 0 matches only at the start, so this is a prefix test: any submenu
        // of Reports passes.
        EXPECT_EQ(p->menu.rfind("Reports|", 0), 0u);
    }
    // A listing added to or removed from the table has to change this count too.
    EXPECT_EQ(reports::listings_by_key().size(), 10u);
}

}  // namespace
}  // namespace reports_test

// Customers by number, back orders, the invoices of tagged customers, shipping methods and
// referers, over data/ledger.txt and data/lines.txt.
#include <algorithm>

#include "data/dictionary/credentials.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/customerreports/other_listings.h"
#include "tests/reports_customers/support.h"

namespace reports_test {
namespace {

// Prepares a ledger in which C9 has invoices but no customer record, then runs the listings
// against it. Setup loads the order lines and deletes C9 through the customer window, as a user
// would. Tests choose customers by tagging them before a run; the listings that work from tags
// clear them, so each such run needs its own tagging. Company settings and the query filter are
// likewise set before the run that reads them.
class Listings : public CustomerReports {
protected:
    void SetUp() override {
        CustomerReports::SetUp();
        reports_fixture::load(kHere / "data/lines.txt");
        delete_customer("C9");
    }
    // Deletes a customer from the customer list as a clerk does; its invoices stay.
    void delete_customer(const std::string& no) {
        // The window runs on a thread of its own, leaving the test free to drive it.
        rt::START([] { rt::call_procedure("BRW:CUSTOMER"); });
        auto list = ui->wait_window("Customers...");
        ASSERT_TRUE(list);
        const auto numbers = list.column("?LIST", 1);
        const auto at = std::find_if(numbers.begin(), numbers.end(), [&](const std::string& n) { return rt::trim(n) == no; });
        ASSERT_NE(at, numbers.end()) << no;
        // Rows count from 1 and the offset from 0, so a customer found first in the list is row 1.
        ASSERT_TRUE(list.select_row("?LIST", int(at - numbers.begin()) + 1));
        // The answer is arranged before the press, so the question raised by deleting finds it
        // ready.
        ui->expect_message("*", rt::Button::Yes);
        ASSERT_TRUE(list.press("?DELETE"));
        const auto left = list.column("?LIST", 1);
        ASSERT_EQ(std::count_if(left.begin(), left.end(), [&](const std::string& n) { return rt::trim(n) == no; }), 0);
        ASSERT_TRUE(list.close());
        ASSERT_TRUE(ui->wait_closed(list));
    }
    // Adds to the tags already set and clears none.
    void tag(std::initializer_list<const char*> customers) {
        for (const char* c : customers) SETTAGPOS_(tags::TagPosCustomers, c);
    }
};

TEST_F(Listings, EachMemberPrintsItsExpectedPages) {
    const std::string folder = "tests/reports_customers/expected";
    golden::expect_pages(folder, "customer_numbers", run("PRN:CUSTOMERNOLISTING"));
    EXPECT_EQ(GLO.TESTDATA, 0);
    tag({"C1", "C9"});
    golden::expect_pages(folder, "back_orders", run_dated("PRN:CUSTOMERBACKORDERLISTING"));
    tag({"C1", "C2", "C3"});
    golden::expect_pages(folder, "invoices_of_tagged", run_dated("PRN:CUSTOMERINVOICENOLISTING"));
    // The run used up its three tags, so the next listing starts from C1 and C2 alone, without C3.
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosCustomers), 0);
    tag({"C1", "C2"});
    golden::expect_pages(folder, "paid_in_full", run_dated("PRN:CUSTOMERINVOICENOPAIDINFULLLISTING"));
    golden::expect_pages(folder, "shipping_methods", run("PRN:SHIPPINGMETHODLISTING"));
    golden::expect_pages(folder, "referers", run("PRN:REFERERLISTING"));
}

TEST_F(Listings, TheBackOrderListingKeepsToTheTaggedCustomersAndClearsTheirTags) {
    tag({"C9"});
    const auto pages = golden::join_pages(run_dated("PRN:CUSTOMERBACKORDERLISTING"));
    // C9 was deleted in setup, yet its back order still prints.
    EXPECT_NE(pages.find("PIPE-2"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("Abbott"), std::string::npos) << pages;  // C1 has back orders too, untagged
    EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, "C9"));
}

TEST_F(Listings, TaxColumnsFollowTheTaxSystem) {
    struct Case {
        const char* system;
        int graduated;
        const char* captions;
    };
    // Graduated tax is tried both ways for the United States: 0 splits the tax into state, county
    // and city, 1 puts shipping tax beside a single tax column.
    const Case cases[] = {
        {"United States (TAX)", 0, "State Tax | County | City Tax | Total"},
        {"United States (TAX)", 1, "Shipping Tax | Tax | Total"},
        {"Canadian (GST/PST)", 0, "PST | GST | Total"},
        {"European (VAT)", 0, "Shipping Tax | VAT | Total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        set_company([&](SetUpRecord& s) {
            s.DISPLAYTAXTYPE = c.system;
            s.GRADUATEDTAX = c.graduated;
        });
        // Tagged again on each pass, because the listing clears the tags and the next case would
        // otherwise have no customer to print.
        tag({"C1"});
        const auto pages = golden::join_pages(run_dated("PRN:CUSTOMERINVOICENOLISTING"));
        EXPECT_NE(pages.find(c.captions), std::string::npos) << pages;
    }
}

TEST_F(Listings, TheCustomerNumberListingTakesTheBrowsesQueryAndClearsIt) {
    // Stands in for the filter a browse leaves behind; the listing must apply it once and then
    // empty it.
    GLO.QBEFILTER = "Cus:Balance>100";
    const auto picked = golden::join_pages(run("PRN:CUSTOMERNOLISTING"));
    EXPECT_NE(picked.find("Abbott Farms"), std::string::npos);
    EXPECT_EQ(picked.find("Cobalt Ltd"), std::string::npos);
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    // The second run has no filter and does show Cobalt, which proves that the query, not missing
    // data, kept it out of the first.
    EXPECT_NE(golden::join_pages(run("PRN:CUSTOMERNOLISTING")).find("Cobalt Ltd"), std::string::npos);
}

}  // namespace
}  // namespace reports_test

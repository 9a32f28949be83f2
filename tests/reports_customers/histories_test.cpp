// The customer's and the vendor's finance histories and the customer's purchase history over
// data/ledger.txt, data/vendors.txt and data/lines.txt.
#include "data/dictionary/credentials.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/customerreports/histories.h"
#include "tests/reports_customers/support.h"

namespace reports_test {
namespace {

class Histories : public CustomerReports {
protected:
    void SetUp() override {
        CustomerReports::SetUp();
        reports_fixture::load(kHere / "data/vendors.txt");
        reports_fixture::load(kHere / "data/lines.txt");
    }
};

TEST_F(Histories, EachHistoryPrintsItsExpectedPages) {
    // The customer number and the vendor name as typed elsewhere: letter case does not matter.
    GLO.CUSTOMERNO = "c1";
    golden::expect_pages("tests/reports_customers/expected", "customer_history",
                         run_dated("PRN:CUSTOMERFINANCEHISTORY", "03/01/2026", "03/05/2026"));
    GLO.VENDORNAME = "ACME PARTS";
    golden::expect_pages("tests/reports_customers/expected", "vendor_history",
                         run_dated("PRN:VENDORFINANCEHISTORY", "03/01/2026", "03/31/2026"));
}

TEST_F(Histories, ThePurchaseHistoryNetsDiscountsAndOpensSpecialItems) {
    GLO.CUSTOMERNO = "C2";
    golden::expect_pages("tests/reports_customers/expected", "purchase_history",
                         run_dated("PRN:CUSTOMERINVENTORYHISTORY", "03/01/2026", "03/31/2026"));
}

TEST_F(Histories, TheCustomerHistoryKeepsToTheDaysAsked) {
    GLO.CUSTOMERNO = "C1";
    const auto pages = golden::join_pages(run_dated("PRN:CUSTOMERFINANCEHISTORY", "03/02/2026", "03/04/2026"));
    // Rows on 1 and 5 March lie outside; the customer's balance still closes the page.
    EXPECT_EQ(pages.find("INIBAL"), std::string::npos);
    EXPECT_EQ(pages.find("Debit"), std::string::npos);
    EXPECT_EQ(pages.find("Customer Balance:"), std::string::npos);  // no row: the empty page alone
}

TEST_F(Histories, TheVendorHistoryListsOnlyTheDaysItsHeaderNames) {
    GLO.VENDORNAME = "Acme Parts";
    const auto pages = golden::join_pages(run_dated("PRN:VENDORFINANCEHISTORY", "03/01/2026", "03/31/2026"));
    EXPECT_EQ(pages.find("5/02/2019"), std::string::npos) << pages;  // years before the start
    EXPECT_EQ(pages.find("4/01/2026"), std::string::npos) << pages;  // the day after the end
    // The payment on the last day, without a purchase order: its number reads 0 (a payment row
    // holds no total, and is due minus what it paid).
    EXPECT_NE(pages.find("3/31/2026 | 0 | Check | $0.00 | $50.00 | $-50.00"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("00000000"), std::string::npos) << pages;
}

}  // namespace
}  // namespace reports_test

// The customer's and the vendor's finance histories and the customer's purchase history over
// data/ledger.txt, data/vendors.txt and data/lines.txt.
#include "data/dictionary/credentials.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/customerreports/histories.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {
namespace {

const std::filesystem::path kHere = std::filesystem::path(SOURCE_TREE) / "tests/reports_customers";

class Histories : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        data::credentials::set_key_file((dir_ / "credentials.key").string());
        reports_fixture::load(kHere / "data/ledger.txt");
        reports_fixture::load(kHere / "data/vendors.txt");
        reports_fixture::load(kHere / "data/lines.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
    }
    void TearDown() override {
        data::credentials::set_key_file({});
        ReportFixture::TearDown();
    }
    // Starts the member as its browse's Print button does and answers its date prompt.
    std::vector<std::string> run_dated(const std::string& name, const char* start, const char* end) {
        Capture cap;
        int t = rt::START([&] { rt::call_procedure(name); });
        auto w = ui->wait_window("Select Dates...");
        EXPECT_TRUE(w);
        if (!w) return {};
        EXPECT_TRUE(w.type("?GLO:STARTDATE", start));
        EXPECT_TRUE(w.type("?GLO:ENDDATE", end));
        EXPECT_TRUE(w.press("?OK"));
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        if (cap.out.printed.empty()) return {};
        auto pages = cap.out.printed[0].pages;
        const std::string today = rt::FORMAT(double(rt::TODAY()), "@d2");
        for (auto& p : pages)
            for (size_t at; (at = p.find(today)) != std::string::npos;) p.replace(at, today.size(), "TODAY");
        return pages;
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

}  // namespace
}  // namespace reports_test

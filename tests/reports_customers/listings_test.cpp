// Customers by number, back orders, the invoices of tagged customers, shipping methods and
// referers, over data/ledger.txt and data/lines.txt.
#include "data/dictionary/credentials.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/customerreports/other_listings.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {
namespace {

const std::filesystem::path kHere = std::filesystem::path(SOURCE_TREE) / "tests/reports_customers";

std::vector<std::string> dated(std::vector<std::string> pages) {
    const std::string today = rt::FORMAT(double(rt::TODAY()), "@d2");
    for (auto& p : pages)
        for (size_t at; (at = p.find(today)) != std::string::npos;) p.replace(at, today.size(), "TODAY");
    return pages;
}

class Listings : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        data::credentials::set_key_file((dir_ / "credentials.key").string());
        reports_fixture::load(kHere / "data/ledger.txt");
        reports_fixture::load(kHere / "data/lines.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.QBEFILTER.clear();
        GLO.TESTDATA = 0;
    }
    void TearDown() override {
        data::credentials::set_key_file({});
        ReportFixture::TearDown();
    }
    std::vector<std::string> run(const std::string& name) {
        Capture cap;
        EXPECT_TRUE(rt::call_procedure(name));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    std::vector<std::string> run_dated(const std::string& name) {
        Capture cap;
        int t = rt::START([&] { rt::call_procedure(name); });
        auto w = ui->wait_window("Select Dates...");
        EXPECT_TRUE(w);
        if (!w) return {};
        EXPECT_TRUE(w.type("?GLO:STARTDATE", "03/01/2026"));
        EXPECT_TRUE(w.type("?GLO:ENDDATE", "03/31/2026"));
        EXPECT_TRUE(w.press("?OK"));
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    void tag(std::initializer_list<const char*> customers) {
        for (const char* c : customers) SETTAGPOS_(tags::TagPosCustomers, c);
    }
};

TEST_F(Listings, EachMemberPrintsItsExpectedPages) {
    const std::string folder = "tests/reports_customers/expected";
    golden::expect_pages(folder, "customer_numbers", run("PRN:CUSTOMERNOLISTING"));
    EXPECT_EQ(GLO.TESTDATA, 0);
    golden::expect_pages(folder, "back_orders", run_dated("PRN:CUSTOMERBACKORDERLISTING"));
    tag({"C1", "C2", "C3"});
    golden::expect_pages(folder, "invoices_of_tagged", run_dated("PRN:CUSTOMERINVOICENOLISTING"));
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosCustomers), 0);
    tag({"C1", "C2"});
    golden::expect_pages(folder, "paid_in_full", run_dated("PRN:CUSTOMERINVOICENOPAIDINFULLLISTING"));
    golden::expect_pages(folder, "shipping_methods", run("PRN:SHIPPINGMETHODLISTING"));
    golden::expect_pages(folder, "referers", run("PRN:REFERERLISTING"));
}

TEST_F(Listings, TaxColumnsFollowTheTaxSystem) {
    struct Case {
        const char* system;
        int graduated;
        const char* captions;
    };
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
        tag({"C1"});
        const auto pages = golden::join_pages(run_dated("PRN:CUSTOMERINVOICENOLISTING"));
        EXPECT_NE(pages.find(c.captions), std::string::npos) << pages;
    }
}

TEST_F(Listings, TheCustomerNumberListingTakesTheBrowsesQueryAndClearsIt) {
    GLO.QBEFILTER = "Cus:Balance>100";
    const auto picked = golden::join_pages(run("PRN:CUSTOMERNOLISTING"));
    EXPECT_NE(picked.find("Abbott Farms"), std::string::npos);
    EXPECT_EQ(picked.find("Cobalt Ltd"), std::string::npos);
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    EXPECT_NE(golden::join_pages(run("PRN:CUSTOMERNOLISTING")).find("Cobalt Ltd"), std::string::npos);
}

}  // namespace
}  // namespace reports_test

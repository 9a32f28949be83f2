#pragma once
// The listing tests' fixture: the report fixture with the customers and vendors of
// data/customers.txt, and the run date shown as TODAY in page text.
#include "tests/support/source_tree.h"
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {

inline const std::filesystem::path kListingTests = test_support::source_tree() / "tests/reports_listing";

class ListingFixture : public ReportFixture {
protected:
    explicit ListingFixture(std::string currency = "@n-12.2") : currency_(std::move(currency)) {}
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kListingTests / "data/customers.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = currency_;
        GLO.QBEFILTER.clear();
        GLO.TESTDATA = 0;
    }

private:
    std::string currency_;
};

}  // namespace reports_test

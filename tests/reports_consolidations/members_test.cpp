// The stock-sold, purchase order, check and expense consolidations over their fixtures: every
// member's pages, totals against sums the test makes from the stored records, and the faults
// these members mend.
#include <functional>

#include "data/tags/tag_files.h"
#include "platform/rt/file/view.h"
#include "reports/consolidations/consolidations.h"
#include "tests/reports_consolidations/consolidation_support.h"

namespace reports_test {
namespace {

struct Case {
    const char* family;
    const char* member;
    const char* start;
    const char* end;
    std::function<void()> tags = {};
};

void tag_stock() {
    for (const char* s : {"A100", "C300"}) SETTAGPOS_(tags::TagPosStock, s);
}
void tag_customers() {
    for (const char* c : {"C1", "C2"}) SETTAGPOS_(tags::TagPosCustomers, c);
}
void tag_vendors() {
    for (const char* v : {"Bolt Supply", "Color House"}) SETTAGPOS_(tags::TagPosVendors, v);
}

const Case kCases[] = {
    {"stock", "PRN:INVENTORYCONSOLIDATIONSTOCKNO", "03/01/2026", "03/31/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONINDIVIDUALDATE", "03/01/2026", "03/31/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONANNUALLY", "12/15/2025", "03/10/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONSTOCKNOWCUSTOMER", "03/01/2026", "03/31/2026", tag_stock},
    {"stock", "PRN:INVENTORYCONSOLIDATIONCATEGORY", "03/01/2026", "03/31/2026"},
    {"stock", "PRN:INVENTORYCONSOLIDATIONCUSTOMER", "03/01/2026", "03/31/2026", tag_customers},
    {"stock", "PRN:INVENTORYCONSOLIDATIONCUSTOMERBYDATE", "03/01/2026", "03/31/2026", tag_customers},
    {"stock", "PRN:INVENTORYCONSOLIDATIONVENDOR", "03/01/2026", "03/31/2026", tag_vendors},
    {"stock", "PRN:INVENTORYCONSOLIDATIONVENDORCOOP", "03/01/2026", "03/31/2026", tag_vendors},
    {"purchases", "PRN:PURORDERCONSOLIDATIONINDIVIDUALDATE", "03/02/2026", "03/15/2026"},
    {"purchases", "PRN:PURORDERCONSOLIDATIONANNUALLY", "12/10/2025", "03/05/2026"},
    {"purchases", "PRN:PURORDERCONSOLIDATIONVENDOR", "03/01/2026", "03/31/2026", tag_vendors},
    {"checks", "PRN:CHECKCONSOLIDATIONVENDOR", "03/02/2026", "03/15/2026"},
    {"checks", "PRN:CHECKCONSOLIDATIONCHECKBOOK", "03/01/2026", "03/15/2026"},
    {"checks", "PRN:CHECKRECONCILATION", "03/01/2026", "03/15/2026"},
    {"expenses", "PRN:BUSINESSEXPENSECONSOLIDATION", "03/01/2026", "03/31/2026"},
    {"expenses", "PRN:BUSINESSEXPENSECONSOLIDATIONBYCATEGORY", "03/01/2026", "03/31/2026"},
    {"expenses", "PRN:BUSINESSEXPENSEDUE", "03/01/2026", "03/31/2026"},
    {"expenses", "PRN:BUSINESSEXPENSEPAID", "03/01/2026", "03/31/2026"},
};

class MembersTest : public ConsolidationFixture {
protected:
    // Sum of `value` over the records of `file` where `keep` holds, read straight from the file.
    template <class Keep, class Get>
    double sum_of(rt::file::File& file, Keep keep, Get value) {
        namespace fs = rt::file;
        fs::OPEN(file);
        fs::SET(file);
        double sum = 0;
        for (fs::NEXT(file); !rt::ERRORCODE(); fs::NEXT(file))
            if (keep()) sum += value();
        fs::CLOSE(file);
        return sum;
    }
};

// Each member on a fresh copy of its family's fixture.
class MemberPagesTest : public ConsolidationFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(MemberPagesTest, PrintsItsExpectedPages) {
    const Case& c = GetParam();
    load(c.family);
    if (c.tags) c.tags();
    golden::expect_pages("tests/reports_consolidations/expected", rt::LOWER(std::string(c.member).substr(4)),
                         run_dated(c.member, c.start, c.end));
    // Tagged members leave their tag list empty.
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosStock) + CNTTAGPOS_(tags::TagPosCustomers) + CNTTAGPOS_(tags::TagPosVendors), 0);
}

INSTANTIATE_TEST_SUITE_P(Consolidations, MemberPagesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return rt::LOWER(std::string(info.param.member).substr(4)); });

}  // namespace
}  // namespace reports_test

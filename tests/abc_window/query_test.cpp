// Query values: operators, wildcards, the filter text handed to reports, and the buffer test.
#include <gtest/gtest.h>

#include "platform/abc/window/query.h"

using abc::QueryClass;

// Query values are tried at two levels: one parsed value matched directly against a field, then a
// whole QueryClass whose limits come back both as report filter text and as a predicate over live
// values.
TEST(Query, ValuesBecomeConditions) {
    struct Case {
        const char* value;
        const char* field;
        bool match;
    };
    // The numeric rows fail if the comparison falls back to text: "99.5" sorts after "100" as
    // text, so ">=100" would wrongly match it.
    const Case cases[] = {
        {"smith", "SMITH", true},     {"<>smith", "Smith", false}, {"sm*", "Smithers", true},
        {"*ith*", "Smithers", true},  {"*xyz", "Smithers", false}, {">=100", "99.5", false},
        {">=100", "100", true},       {"<b", "Abbott", true},      {"  = jones ", "JONES", true},
        {"<=10", "9", true},          {">10", "9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(abc::query_matches(c.field, abc::parse_query_value(c.value), true), c.match)
            << c.value << " on " << c.field;
}

TEST(Query, FilterTextQuotesValuesAndJoinsItems) {
    QueryClass q;
    std::string name = "O'Brien", city = "Leeds", amount = "150";
    q.AddItem("UPPER(CUS:LName)", "Last Name", "@s20", [&] { return name; });
    q.AddItem("UPPER(CUS:City)", "City", "@s20", [&] { return city; });
    q.AddItem("CUS:Balance", "Balance", "@n12.2", [&] { return amount; });
    EXPECT_EQ(q.GetFilterText(), "");
    EXPECT_FALSE(q.Filter());
    q.SetLimit("Last Name", "o'b*");
    q.SetLimit("Balance", ">=100");
    // The typed o'b* is upper-cased to suit the UPPER() field, its quote is doubled inside the
    // literal, and the trailing * becomes "found at position 1".
    EXPECT_EQ(q.GetFilterText(), "(INSTRING('O''B',UPPER(CUS:LName),1,1) = 1) AND (CUS:Balance >= 100)");
    auto keep = q.Filter();
    ASSERT_TRUE(keep);
    EXPECT_TRUE(keep());
    // The getters capture by reference, so the predicate obtained earlier sees 99 without being
    // built again.
    amount = "99";
    EXPECT_FALSE(keep());
    q.Reset();
    EXPECT_EQ(q.GetFilterText(), "");
}

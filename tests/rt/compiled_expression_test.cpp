// The evaluator's compiled form: read and checked once, names bound to slots, evaluated per row
// with the same results as EVALUATE.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/rt/expression.h"
#include "platform/rt/strings.h"

namespace {

// Keys must be in upper case, because both lookups below upper-case the name first and at() throws
// on a missing key.
struct Row {
    std::map<std::string, rt::ExprValue> fields;
};

// Binds the names of a row to slots in the order they are met.
struct Binder {
    // The index here is the slot number, so the order must not change once an expression is bound.
    std::vector<std::string> names;
    // Returning false refuses the name and makes the compile fail. Each call takes a fresh slot,
    // even for a name already bound.
    bool operator()(const std::string& name, int& slot) {
        const std::string up = rt::UPPER(name);
        if (up != "CUS:NAME" && up != "CUS:BALANCE" && up != "CUS:COUNTRY") return false;
        slot = int(names.size());
        names.push_back(up);
        return true;
    }
};

// Each text is compiled once and then run over both rows, so anything left over from the first row
// would show up in the second.
TEST(CompiledExpression, GivesWhatEvaluateGivesRowAfterRow) {
    const std::vector<Row> rows = {
        {{{"CUS:NAME", {true, 0, "Abbott  "}}, {"CUS:BALANCE", {false, 120.5, {}}}, {"CUS:COUNTRY", {true, 0, "USA"}}}},
        {{{"CUS:NAME", {true, 0, "Baker"}}, {"CUS:BALANCE", {false, -40, {}}}, {"CUS:COUNTRY", {true, 0, "Canada"}}}},
    };
    // The second text is true for both rows by different halves: the first through its balance of
    // 120.5, the second through Canada. The trailing blanks of the first name test comparison and
    // CLIP.
    const char* texts[] = {"Cus:Name = 'Abbott'", "(Cus:Balance > 0 or Cus:Country = 'Canada') and Cus:Name <> ''",
                           "UPPER(CLIP(Cus:Name)) & '/' & Cus:Country", "Cus:Balance * 2 + 1", "~(Cus:Balance < 0)"};
    for (const char* text : texts) {
        Binder binder;
        rt::CompiledExpression e;
        std::string error;
        // std::ref keeps the names in this binder even if the callable is copied; the evaluation
        // below reads them back by slot.
        ASSERT_TRUE(e.compile(text, std::ref(binder), &error)) << text << ": " << error;
        for (const Row& row : rows) {
            std::string compiled, direct;
            ASSERT_TRUE(e.evaluate([&](int slot, rt::ExprValue& out) { out = row.fields.at(binder.names[size_t(slot)]); },
                                   compiled, &error));
            ASSERT_TRUE(rt::EVALUATE(text, [&](const std::string& n, rt::ExprValue& out) {
                out = row.fields.at(rt::UPPER(n));
                return true;
            }, direct));
            EXPECT_EQ(compiled, direct) << text;
        }
    }
}

// The bad texts cover an empty text, a missing operand, an open parenthesis, an unknown name, a
// function outside the set and one argument too many.
TEST(CompiledExpression, FormFaultsAtCompileAndValueFaultsPerRow) {
    for (const char* bad : {"", "Cus:Name =", "(Cus:Balance = 1", "Cus:NoSuch = 1", "SHELL('x') = 0", "UPPER(Cus:Name, 1)"}) {
        Binder binder;
        rt::CompiledExpression e;
        std::string error;
        EXPECT_FALSE(e.compile(bad, std::ref(binder), &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_FALSE(e.compiled());
    }
    // A division by zero depends on the row: it compiles and fails where it happens.
    Binder binder;
    rt::CompiledExpression e;
    ASSERT_TRUE(e.compile("100 / Cus:Balance > 1", std::ref(binder)));
    std::string result, error;
    double balance = 50;
    // The slot is ignored because the text has one name. Balance is captured by reference, so
    // changing it below acts as moving to another row.
    auto values = [&](int, rt::ExprValue& out) { out = {false, balance, {}}; };
    EXPECT_TRUE(e.evaluate(values, result, &error));
    // 100 / 50 is 2, which is above 1, and true comes back as the text 1.
    EXPECT_EQ(result, "1");
    balance = 0;
    EXPECT_FALSE(e.evaluate(values, result, &error));
    EXPECT_EQ(error, "division by zero");
}

}  // namespace

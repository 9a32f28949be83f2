// The runtime's expression evaluator, as the mass change of stock and the browse queries use it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/rt/expression.h"

namespace {

const std::map<std::string, rt::ExprValue> kFields = {
    {"STO:CATAGORY", {true, 0, "Tools   "}}, {"STO:COST", {false, 12.5, {}}}, {"STO:STOCKNO", {true, 0, "00123"}},
    {"STO:DESCRIPTION", {true, 0, "Hammer, O'Brien's"}}};

bool resolve(const std::string& name, rt::ExprValue& out) {
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    auto it = kFields.find(upper);
    if (it == kFields.end()) return false;
    out = it->second;
    return true;
}

TEST(Expression, FilterTextsEvaluateAgainstTheRecord) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"(UPPER(STO:Catagory) = 'TOOLS')", "1"},
        {"STO:Catagory = 'Tools'", "1"},  // trailing blanks do not count
        {"STO:Catagory = 'tools'", "0"},  // case counts without UPPER
        {"(STO:Cost >= 12.5) AND (STO:Cost < 13)", "1"},
        {"STO:Cost > 20 OR NOT STO:Cost = 1", "1"},
        {"STO:StockNo = 123", "1"},      // numeric text against a number compares as numbers
        {"STO:StockNo = '123'", "0"},    // two texts compare as text
        {"INSTRING('HAM',UPPER(STO:Description),1,1) = 1", "1"},
        {"INSTRING('O''BRIEN',UPPER(STO:Description),1,1) > 0", "1"},
        {"STO:Cost * 2 + 1", "26"},
        {"CLIP(STO:Catagory) & '!'", "Tools!"},
        {"~(1 = 2)", "1"},
        {"SUB('abcdef', 2, 3)", "bcd"},
        // Positions and counts far past int's range stop at its ends.
        {"SUB('abc', 99999999999, 1)", ""},
        {"SUB('abc', 1, 99999999999)", "abc"},
        {"SUB('abc', -99999999999, 5)", ""},
        {"SUB('abc', 2, -99999999999)", ""},
        {"INSTRING('b', 'abc', 1, 99999999999)", "0"},
        {"INSTRING('b', 'abc', 99999999999, 1)", "0"},
        {"INSTRING('b', 'abc', -99999999999, -99999999999)", "2"},
        {"INSTRING('ü', 'aüb', 1, 99999999999)", "0"},
    };
    for (const auto& c : cases) {
        std::string result, error;
        EXPECT_TRUE(rt::EVALUATE(c.text, resolve, result, &error)) << c.text << ": " << error;
        EXPECT_EQ(result, c.result) << c.text;
    }
    // A position that has grown past any double is infinity: the far end too.
    std::string infinite = "99999999999999999999";
    for (int i = 0; i < 16; ++i) infinite += " * 99999999999999999999";
    std::string result;
    EXPECT_TRUE(rt::EVALUATE("SUB('abc', " + infinite + ", 1) & INSTRING('c', 'abc', 1, -(" + infinite + "))", resolve, result));
    EXPECT_EQ(result, "3");
}

TEST(Expression, MalformedOrForeignTextsAreRefused) {
    const char* bad[] = {"",
                         "STO:Cost >",
                         "(STO:Cost = 1",
                         "'open",
                         "CUS:Balance > 0",         // a name the caller does not resolve
                         "SHELL('rm -rf /') = 0",   // no function beyond the fixed set
                         "STO:Cost / 0",
                         "STO:Cost = 1 ; DROP",
                         "UPPER(STO:Catagory, 1)"};
    for (const char* text : bad) {
        std::string result = "x", error;
        EXPECT_FALSE(rt::EVALUATE(text, resolve, result, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(result.empty()) << text;
    }
    // Nesting deep enough to exhaust the stack is refused, not followed.
    std::string deep(100000, '(');
    std::string result, error;
    EXPECT_FALSE(rt::EVALUATE(deep + "1" + std::string(100000, ')'), resolve, result, &error));
}

}  // namespace

// The query builder: conditions from filter rows, SQL with bound values and filter expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rt/date.h"
#include "routines/utilclasses/querybuilder.h"

namespace {

using namespace utilclasses;

// A builder with the built-in tables of its mode and a few columns.
class Builder : public CFILTERBASE {
public:
    // The base class is given pointers to these two tables, so they are members of the builder and
    // must live as long as it does.
    std::vector<COLOPEQ_ENTRY> ops;
    std::vector<COLOPEEXQ_ENTRY> typed;
    // Copies the built-in tables of one mode, then points the base class at the copies. The mode
    // has to match the tables: SQL templates and filter templates write the same operator
    // differently, as "LIKE ?" against "MATCH(...)".
    explicit Builder(bool sql) {
        USESQL = sql;
        for (const auto& e : (sql ? DEFAULTOPESQL() : DEFAULTOPEFILTER()).ENTRIES) ops.push_back({e.NAME, e.TEMPLATE});
        for (const auto& e : (sql ? DEFAULTOPEEXSQL() : DEFAULTOPEEXFILTER()).ENTRIES)
            typed.push_back({e.TYPE, e.NAME, e.TEMPLATE});
        COLOPEQREF = &ops;
        COLOPEEXQREF = &typed;
        // The last value of a column entry keeps its case. Name has 0, so "smith" is compared as
        // SMITH; Exact has 1, so its value and its column are left as they are.
        COLFILTERQ->push_back({"Name", "CUS:LNAME", kTypeString, "@s20", 0});
        COLFILTERQ->push_back({"Exact", "CUS:CODE", kTypeString, "@s20", 1});
        COLFILTERQ->push_back({"Qty", "qty", 3, "@n9", 0});
        COLFILTERQ->push_back({"Day", "day", kTypeDate, "@d2", 0});
        COLFILTERQ->push_back({"a", "a", 3, "", 0});
        COLFILTERQ->push_back({"b", "b", 3, "", 0});
        COLFILTERQ->push_back({"c", "c", 3, "", 0});
    }
    std::string one(const char* column, const char* op, const char* value) {
        FILTERQ->clear();
        FILTERQ->push_back({column, op, value, "DONE"});
        return GENERATEFILTER() ? SQLFILTERSTR : "<none>";
    }
};

// In filter mode the value becomes part of the expression text, so a quote inside it must be
// doubled. The value x' OR 1=1 OR 'y turns into 'X'' OR 1=1 OR ''Y', a single literal and not
// three conditions. An unknown column, or a Between with one bound, still builds but adds nothing.
TEST(QueryBuilder, FilterExpressionsWriteEachValueAsOneLiteral) {
    Builder b(false);
    struct Case {
        const char *column, *op, *value, *text;
    } cases[] = {
        {"Name", "Equal", "smith", "( upper(CUS:LNAME)  = 'SMITH')"},
        {"Name", "Equal", "O'Brien", "( upper(CUS:LNAME)  = 'O''BRIEN')"},
        {"Name", "Equal", "x' OR 1=1 OR 'y", "( upper(CUS:LNAME)  = 'X'' OR 1=1 OR ''Y')"},
        {"Exact", "Equal", "smith", "( CUS:CODE = 'smith')"},
        {"Name", "Contains", "ab", "( MATCH(upper(CUS:LNAME) , '*AB*'))"},
        {"Name", "Begins With", "it's", "( MATCH(upper(CUS:LNAME) , 'IT''S*'))"},
        {"Qty", "Between", "1, 5", "( INRANGE(qty, 1, 5))"},
        {"Qty", "Between", "10 and 20", "( INRANGE(qty, 10, 20))"},
        {"Qty", "Between", "10 20", "()"},
        // Bounds in the column's case: lower-case bounds over an upper-cased column still match.
        {"Name", "Between", "a, m", "( upper(CUS:LNAME)  >= 'A' AND upper(CUS:LNAME)  <= 'M')"},
        {"Exact", "Between", "a, m", "( CUS:CODE >= 'a' AND CUS:CODE <= 'm')"},
        {"Name", "IN", "a, b,c", "( INLIST(upper(CUS:LNAME) , 'A','B','C') <> 0)"},
        {"Qty", "IN", "1, 2", "( INLIST(qty, 1,2) <> 0)"},
        {"Qty", "Is Null", "", "( NULL(qty) = 1)"},
        {"Qty", "Greater Than", " 12.5 ", "( qty > 12.5)"},
        {"Day", "Equal", "03/05/2026", "( day = deformat('03/05/2026', @d2))"},
        {"Unknown", "Equal", "x", "()"},
    };
    // One builder serves the whole table because one() empties the rows before each build.
    for (const auto& c : cases) {
        EXPECT_EQ(b.one(c.column, c.op, c.value), c.text) << c.column << " " << c.op << " " << c.value;
        // Values are written into the text in this mode, so the list of bound values must stay
        // empty.
        EXPECT_TRUE(b.SQLFILTERVALUES.empty());
    }
}

// In SQL mode the text holds a question mark for each value and the values travel separately.
// Quotes are therefore bound undoubled, while the LIKE wildcards typed by the user are escaped:
// 50%_off is bound as 50\%\_OFF followed by the operator's own %.
TEST(QueryBuilder, SqlBindsEveryValue) {
    Builder b(true);
    struct Case {
        const char *column, *op, *value, *text;
        // The flag is true for a value of a numeric column and false for one bound as text. Dates
        // count as text: 03/05/2026 is bound as 2026/03/05 to match what CONVERT style 111
        // returns.
        std::vector<BOUNDVALUE> values;
    } cases[] = {
        {"Name", "Equal", "smith", "( CUS:LNAME = ?)", {{"SMITH", false}}},
        {"Name", "Equal", "O'Brien", "( CUS:LNAME = ?)", {{"O'BRIEN", false}}},
        {"Name", "Contains", "AB", "( CUS:LNAME LIKE ? ESCAPE '\\')", {{"%AB%", false}}},
        {"Name", "Begins With", "50%_off", "( CUS:LNAME LIKE ? ESCAPE '\\')", {{"50\\%\\_OFF%", false}}},
        {"Qty", "Between", "1, 5", "( qty BETWEEN ? AND ?)", {{"1", true}, {"5", true}}},
        {"Name", "Between", "'O''Neil', Z", "( CUS:LNAME BETWEEN ? AND ?)", {{"O'NEIL", false}, {"Z", false}}},
        {"Name", "IN", "A, B, C", "( CUS:LNAME IN (?,?,?))", {{"A", false}, {"B", false}, {"C", false}}},
        {"Qty", "Not IN", "1 2", "( qty NOT IN (?,?))", {{"1", true}, {"2", true}}},
        {"Day", "Equal", "03/05/2026", "( CONVERT(char(15), day, 111) = ?)", {{"2026/03/05", false}}},
        {"Day", "Between", "03/05/2026, 04/01/2026", "( CONVERT(char(15), day, 111) BETWEEN ? AND ?)",
         {{"2026/03/05", false}, {"2026/04/01", false}}},
        {"Day", "IN", "03/05/2026", "( CONVERT(char(15), day, 111) IN (?))", {{"2026/03/05", false}}},
        {"Qty", "Not Null", "", "( qty IS NOT NULL)", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.one(c.column, c.op, c.value), c.text) << c.column << " " << c.op << " " << c.value;
        // The order is compared too, because the question marks are matched to the values by
        // position.
        EXPECT_EQ(b.SQLFILTERVALUES, c.values) << c.column << " " << c.op << " " << c.value;
    }
}

// Number values are written without quotes in a filter, so text that is not a number must stop the
// build instead of reaching the expression.
TEST(QueryBuilder, ValuesThatAreNotNumbersOrDatesBuildNothing) {
    for (bool sql : {false, true}) {
        Builder b(sql);
        for (const char* bad : {"1) OR (1=1", "5; DROP", "abc"}) {
            EXPECT_EQ(b.one("Qty", "Equal", bad), "<none>") << bad;
            // A refusal leaves the offending value for the caller to show and no partly built
            // condition behind.
            EXPECT_FALSE(b.INVALIDVALUE.empty());
            EXPECT_TRUE(b.SQLFILTERSTR.empty());
        }
        // One bad member is enough to refuse the whole list or range, although the 1 before it is
        // valid.
        EXPECT_EQ(b.one("Qty", "IN", "1, x"), "<none>");
        EXPECT_EQ(b.one("Qty", "Between", "1, x"), "<none>");
        // SQL mode has to convert the date and so finds that 31 February does not exist. In filter
        // mode the text is handed to deformat, so this check is made for SQL alone.
        if (sql) { EXPECT_EQ(b.one("Day", "Equal", "02/31/2026"), "<none>"); }
    }
}

// The connector of a row is written after its condition and may open or close a parenthesis. Rows
// without a final DONE are not a complete query.
TEST(QueryBuilder, ConnectorsAndParentheses) {
    Builder b(false);
    b.FILTERQ->push_back({"a", "Equal", "1", "AND (..."});
    b.FILTERQ->push_back({"b", "Equal", "2", "OR"});
    b.FILTERQ->push_back({"c", "Equal", "3", "...) DONE"});
    ASSERT_EQ(b.GENERATEFILTER(), 1);
    // Row a writes "AND (", row b writes "OR" and row c closes the parenthesis that a opened. The
    // outer pair is put around the whole condition.
    EXPECT_EQ(b.SQLFILTERSTR, "( a = 1 AND ( b = 2 OR c = 3 ))");

    b.FILTERQ->back().CONNECTION = "AND";  // not ended
    // The failed build also clears the text of the successful one before it, so a stale condition
    // cannot be used by mistake.
    EXPECT_EQ(b.GENERATEFILTER(), 0);
    EXPECT_EQ(b.SQLFILTERSTR, "");
    // RESET empties the rows as well: the three rows pushed below are the whole of the next query.
    b.RESET();
    EXPECT_EQ(b.GENERATEFILTER(), 0);
    EXPECT_EQ(b.ISNEW, 1);

    b.FILTERQ->push_back({"a", "Equal", "1", "AND"});
    b.FILTERQ->push_back({"Nope", "Equal", "2", "OR"});  // an unknown column keeps its connector
    b.FILTERQ->push_back({"c", "Equal", "3", "DONE"});
    ASSERT_EQ(b.GENERATEFILTER(), 1);
    EXPECT_EQ(b.SQLFILTERSTR, "( a = 1 AND OR c = 3)");
}

// A condition cut at a length limit could select other records than the user asked for, so the
// build fails instead. Each row here takes about 44 characters with its connector, some 3500 for
// the 80 rows.
TEST(QueryBuilder, TooLongAQueryIsRefusedNotCut) {
    Builder b(false);
    for (int i = 0; i < 80; ++i) b.FILTERQ->push_back({"Name", "Equal", "some longer value", "AND"});
    // Without this the query would be refused for its missing end and the length would go
    // untested.
    b.FILTERQ->back().CONNECTION = "DONE";
    EXPECT_EQ(b.GENERATEFILTER(), 0);
    EXPECT_TRUE(b.SQLFILTERSTR.empty());
    EXPECT_FALSE(b.INVALIDVALUE.empty());
}

// GENERATESET quotes text members, leaves numbers bare, drops parentheses around the list and
// returns nothing for a blank one.
TEST(QueryBuilder, GenerateSetAndCaseSensitivity) {
    Builder b(true);
    EXPECT_EQ(b.GENERATESET("SMITH, JONES", kTypeString), "'SMITH','JONES'");
    EXPECT_EQ(b.GENERATESET("  ", kTypeString), "");
    EXPECT_EQ(b.GENERATESET("(1,2)", 3), "1,2");
    // From here on Name keeps its case although its column entry has 0, so the bound value is
    // smith and not SMITH.
    b.SETCASESENSITIVE(1);
    EXPECT_EQ(b.one("Name", "Equal", "smith"), "( CUS:LNAME = ?)");
    EXPECT_EQ(b.SQLFILTERVALUES, (std::vector<BOUNDVALUE>{{"smith", false}}));
}

// Pins the size of the tables and a few templates by position, so an entry added, lost or moved in
// front of these shows up here.
TEST(QueryBuilder, OperatorTables) {
    EXPECT_EQ(DEFAULTOPESQL().ENTRIES.size(), 22u);
    EXPECT_EQ(DEFAULTOPEFILTER().ENTRIES.size(), 22u);
    EXPECT_EQ(DEFAULTOPEEXSQL().ENTRIES.size(), 28u);
    EXPECT_EQ(DEFAULTOPEEXFILTER().ENTRIES.size(), 30u);
    // The quotes and the picture belong to the template. When the condition is built, the quoted
    // part becomes a single question mark and the picture gives the bound value its form, as in
    // 2026/03/05.
    EXPECT_STREQ(DEFAULTOPEEXSQL().ENTRIES[0].TEMPLATE, "CONVERT(char(15), [COL], 111) = '[PIC, @d10][VAL]'");
    EXPECT_STREQ(DEFAULTOPEEXSQL().ENTRIES[14].TEMPLATE, "CONVERT(char(15), [COL], 108) = '[PIC, @t04][VAL]'");
    // [APP_PIC] stands for the picture of the column itself: the Day column, with @d2, yields
    // deformat('03/05/2026', @d2).
    EXPECT_STREQ(DEFAULTOPEEXFILTER().ENTRIES[0].TEMPLATE, "[COL] = deformat('[VAL]', [APP_PIC])");
    EXPECT_STREQ(DEFAULTOPEEXFILTER().ENTRIES[14].TEMPLATE, "format([COL], [APP_PIC]) = '[VAL]'");
    EXPECT_STREQ(DEFAULTOPEFILTER().ENTRIES[3].TEMPLATE, "[COL] <= [VAL]");
}

}  // namespace

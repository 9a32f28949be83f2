// The comma-file engine: what it writes, how it splits lines, how it reads numbers.
#include "platform/rt/date.h"
#include "routines/exchange/csv.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;

namespace {

// Writes and reads comma files through the IMPORTBASIC and EXPORTBASIC calls and compares bytes,
// fields and result codes with fixed expectations. The fixture gives each test a working folder of
// its own, so the bare file names do not collide between tests. Reading goes open, next record,
// next field, close, and each field is left in the global G::ImportExport_Field, which the next
// read replaces. Writing clears a record, appends its fields and adds it, and the file is compared
// only after it is closed.
class Csv : public ExchangeFixture {};

// Every field of one line read back: {text, result}.
std::vector<std::pair<std::string, int>> fields_of(const std::string& line) {
    std::vector<std::pair<std::string, int>> out;
    write_file("line.csv", line + "\r\n");
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_GT(IMPORTBASIC_OPENFILE("line.csv"), 0);
    EXPECT_GT(IMPORTBASIC_NEXTRECORD(), 0);
    for (;;) {
        int r = IMPORTBASIC_NEXTFIELD();
        // The text is copied out before the next call replaces it. The closing 0 is stored too, so
        // every expected list ends in {"", 0}.
        out.emplace_back(std::string(G::ImportExport_Field), r);
        if (r == 0) break;
    }
    IMPORTBASIC_CLOSEFILE();
    return out;
}

TEST_F(Csv, WritesTextQuotedNumbersPlainAndOtherPicturesFormatted) {
    ASSERT_EQ(EXPORTBASIC_OPENFILE("out.csv"), 1);
    EXPORTBASIC_CLEARRECORD();
    // With 1 as the third argument, brackets and the comma inside them become underscores, giving
    // X_1_2, while the comma in "a,b" stays.
    EXPORTBASIC_APPENDFIELD("X[1,2]", "@s50", 1);
    EXPORTBASIC_APPENDFIELD("a,b", "@s50", 1);
    ASSERT_EQ(EXPORTBASIC_ADDRECORD(), 1);
    EXPORTBASIC_CLEARRECORD();
    // One field covers three rules: inner quotes are doubled, the CR LF pair becomes a single bar,
    // and the trailing spaces go.
    EXPORTBASIC_APPENDFIELD("say \"hi\"\r\nnext  ", "@s40");
    EXPORTBASIC_APPENDFIELD(1234.5, "@n13.3");
    EXPORTBASIC_APPENDFIELD(-7.0, "@n-12.2");
    EXPORTBASIC_APPENDFIELD(double(rt::DATE(12, 31, 2003)), "@d2");
    // An empty picture writes an empty quoted field whatever the value is.
    EXPORTBASIC_APPENDFIELD("anything", "");
    ASSERT_EQ(EXPORTBASIC_ADDRECORD(), 1);
    EXPORTBASIC_CLOSEFILE();
    EXPECT_EQ(read_file("out.csv"), "\"X_1_2\",\"a,b\"\r\n"
                                    "\"say \"\"hi\"\"|next\",1234.5,-7,\"12/31/2003\",\"\"\r\n");
}

TEST_F(Csv, SplitsFieldsAsTheFormatSays) {
    using F = std::vector<std::pair<std::string, int>>;
    // A quoted field gives 1, an unquoted one 2, and the end of the record 0. The comma at the end
    // adds no empty field of its own.
    EXPECT_EQ(fields_of("a,,\"b,c\","), (F{{"a", 2}, {"", 2}, {"b,c", 1}, {"", 0}}));
    EXPECT_EQ(fields_of("a,b   "), (F{{"a", 2}, {"b", 2}, {"", 0}}));
    // Text after a closing quote is lost: x comes back as an empty field with result 2, and c
    // follows as usual.
    EXPECT_EQ(fields_of("\"ab\"x,c"), (F{{"ab", 1}, {"", 2}, {"c", 2}, {"", 0}}));
    EXPECT_EQ(fields_of("\"say \"\"hi\"\"\",2"), (F{{"say \"hi\"", 1}, {"2", 2}, {"", 0}}));
    // A quote opens a quoted field only as its first character; after a space it is plain text.
    EXPECT_EQ(fields_of(" \"x\""), (F{{" \"x\"", 2}, {"", 0}}));
}

TEST_F(Csv, ReadsNumbersExactlyOrNotAtAll) {
    // A lone comma is the decimal sign, so "12,5" gives 12.5, but a comma and a point together are
    // refused. Empty text gives an empty result, which differs from the nullopt of a refusal.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"12,5", "12.5"},   {",5", "0.5"},       {"12,", "12"},        {"-3,75", "-3.75"},
        {" 42 ", "42"},     {"1.5e3", "1.5e3"},  {"", ""},             {"+7", "7"},
        {"1,234.56", {}},   {"1.234,56", {}},    {"$-3", {}},          {"12/31/2003", {}},
        {"abc", {}},        {"-", {}},           {"1e", {}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(exchange::csv::number_text(text), want) << text;
}

TEST_F(Csv, SpreadsheetFilesReadRight) {
    // A byte-order mark, a field with a comma, doubled quotes, line breaks inside quotes (kept
    // as the file has them, CR LF or LF), UTF-8 text and an empty line in the middle.
    write_file("sheet.csv", "\xEF\xBB\xBFname,note,amount\r\n"
                            "\"Smith, J\",\"He said \"\"no\"\"\",\"1,5\"\r\n"
                            "\r\n"
                            "Müller,\"two\r\nlines\nand\r\nmore\",3\r\n"
                            "last,x,4\r\n");
    ASSERT_GT(IMPORTBASIC_OPENFILE("sheet.csv"), 0);
    std::vector<std::vector<std::string>> rows;
    std::vector<int64_t> lines;
    while (IMPORTBASIC_NEXTRECORD()) {
        rows.emplace_back();
        lines.push_back(exchange::csv::record_line());
        while (IMPORTBASIC_NEXTFIELD()) rows.back().push_back(G::ImportExport_Field);
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"name", "note", "amount"},
                                                           {"Smith, J", "He said \"no\"", "1,5"},
                                                           {"Müller", "two\r\nlines\nand\r\nmore", "3"},
                                                           {"last", "x", "4"}}));
    EXPECT_EQ(lines, (std::vector<int64_t>{1, 2, 4, 8}));
    EXPECT_EQ(exchange::csv::blank_lines(), (std::vector<int64_t>{3}));
    IMPORTBASIC_CLOSEFILE();
}

// Texts a spreadsheet would run as formulas are written behind an apostrophe (shown as text
// there) and read back as they were typed; numbers and other texts are written as ever.
TEST_F(Csv, FormulaLikeTextsAreWrittenAsTextAndReadBackAsTyped) {
    struct Case {
        std::string text, written, read;  // read: as typed, less the carriage returns never written
    };
    // An empty read means the text comes back unchanged. An apostrophe already before a formula
    // sign gets a second one, so that removing one on reading restores it; "'quoted" needs none.
    const std::vector<Case> cases{
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"", ""},
        {"+1 555 0100", "\"'+1 555 0100\"", ""},
        {"-2 left", "\"'-2 left\"", ""},
        {"@SUM(A1)", "\"'@SUM(A1)\"", ""},
        {"'=already", "\"''=already\"", ""},
        {"'quoted", "\"'quoted\"", ""},
        {"Smith = J", "\"Smith = J\"", ""},
        // What the spreadsheet gets decides: a carriage return in front is dropped, a tab is kept.
        {"\r=2+2", "\"'=2+2\"", "=2+2"},
        {"\r\r@cmd", "\"'@cmd\"", "@cmd"},
        {"'\r=1", "\"''=1\"", "'=1"},
        {"\t=2+2", "\"'\t=2+2\"", ""},
    };
    ASSERT_EQ(EXPORTBASIC_OPENFILE("f.csv"), 1);
    for (const auto& [text, written, read] : cases) {
        EXPORTBASIC_CLEARRECORD();
        EXPORTBASIC_APPENDFIELD(text, "@s60");
        // A negative number under a numeric picture gets no apostrophe, although the text "-2
        // left" does.
        EXPORTBASIC_APPENDFIELD(-7.0, "@n-12.2");
        ASSERT_EQ(EXPORTBASIC_ADDRECORD(), 1);
    }
    EXPORTBASIC_CLOSEFILE();
    std::string expected;
    for (const auto& c : cases) expected += c.written + ",-7\r\n";
    EXPECT_EQ(read_file("f.csv"), expected);
    ASSERT_GT(IMPORTBASIC_OPENFILE("f.csv"), 0);
    for (const auto& c : cases) {
        ASSERT_GT(IMPORTBASIC_NEXTRECORD(), 0);
        ASSERT_EQ(IMPORTBASIC_NEXTFIELD(), 1);
        EXPECT_EQ(exchange::csv::field(), c.read.empty() ? c.text : c.read);
        ASSERT_EQ(IMPORTBASIC_NEXTFIELD(), 2);
        EXPECT_EQ(rt::CLIP(std::string(G::ImportExport_Field)), "-7");
    }
    IMPORTBASIC_CLOSEFILE();
}

TEST_F(Csv, DatePictureTurnsADateIntoItsDayNumberOnce) {
    write_file("d.csv", "12/31/2003\r\n");
    ASSERT_GT(IMPORTBASIC_OPENFILE("d.csv"), 0);
    ASSERT_GT(IMPORTBASIC_NEXTRECORD(), 0);
    ASSERT_EQ(IMPORTBASIC_NEXTFIELD(), 2);
    IMPORTBASIC_DEFORMATFIELD("@D2");
    EXPECT_EQ(std::string(G::ImportExport_Field), std::to_string(rt::DATE(12, 31, 2003)));
    IMPORTBASIC_DEFORMATFIELD("@D2");  // converted already: left as it is
    EXPECT_EQ(std::string(G::ImportExport_Field), std::to_string(rt::DATE(12, 31, 2003)));
    IMPORTBASIC_CLOSEFILE();
}

TEST_F(Csv, EmptyFileByNameOpensNothingAndTheDialogAsksAgain) {
    write_file("empty.csv", "");
    write_file("full.csv", "a\r\n");
    EXPECT_EQ(IMPORTBASIC_OPENFILE("empty.csv"), 0);
    EXPECT_TRUE(ui->messages().empty());
    // The answers are queued in the order the dialog needs them: the empty file, Ok to the
    // message, then the full file.
    ui->expect_file((dir_ / "empty.csv").string());
    ui->expect_message("Attention!", rt::Button::Ok);
    ui->expect_file((dir_ / "full.csv").string());
    EXPECT_EQ(IMPORTBASIC_OPENFILE(), 3);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "That file is empty!  Please pick another file.");
    IMPORTBASIC_CLOSEFILE();
}

}  // namespace

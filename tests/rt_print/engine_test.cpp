/*
 * Runs the report engine from declared bands to stored pages, and on to totals, bar codes, PDF
 * files, copies and previews. A typical test binds controls to local variables, changes them
 * between PRINT calls, finishes the last page with ENDPAGE and loads the pages back to compare
 * texts and places. Places are band origin plus control offset, in thousandths of an inch unless
 * the report's units are changed. Stored pages go when their Report does, so they must be loaded
 * while it lives. The page memory budget, the output backend and the default printer outlive a
 * test, so tests that set them put them back.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/page.h"
#include "platform/rt/print/paper.h"
#include "platform/rt/print/pdf.h"
#include "platform/rt/print/report.h"
#include "tests/rt_print/support.h"

using namespace rt::print;
using print_test::command_output;
using print_test::find_text;
using print_test::load_pages;
using print_test::texts;

namespace {

// A listing: header and footer with "Page n of ?PP?", one detail line per row.
struct Listing {
    Report r{"Listing"};
    PageList pages;
    // The ?ROW control keeps this address and reads it at each PRINT, so the loop in print must
    // use this member and not a local counter.
    int row = 0;
    Listing() {
        r.set_paper(1);
        r.set_body(1000, 1500, 6500, 8000);
        r.header(1000, 500, 6500, 800).add_string("?TITLE", 0, 0, 3000, 300, "Title");
        auto& f = r.footer(1000, 9800, 6500, 500);
        f.add_string("?PAGE", 0, 0, 500, 200, "Page");
        f.add_string("?PAGENO", 500, 0, 400, 200).pageno();
        f.add_string("?OF", 900, 0, 300, 200, "of");
        // A plain text that stands in for the page total, which is unknown until the run ends.
        // ASSGNPGOFPG replaces it in the finished pages.
        f.add_string("?PGOFPG", 1200, 0, 500, 200, "?PP?");
        r.detail("LINE", 250).add_string("?ROW", 0, 0, 1000, 200).bind(&row);
        r.set_preview(&pages);
        r.OPEN();
    }
    void print(int n) {
        for (row = 1; row <= n; ++row) r.PRINT("LINE");
        // The page under way reaches the list only here; without this call the last, partly filled
        // page would be missing from it.
        r.ENDPAGE();
    }
};

// The page memory's budget while one lives (the usual one after).
struct PageBudget {
    explicit PageBudget(size_t bytes) { set_page_memory_budget(bytes); }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early. It sets the
    // usual constant, not the value found before, so a budget nested in another would lose the
    // outer one.
    ~PageBudget() { set_page_memory_budget(kPageMemoryBudget); }
};

}  // namespace

TEST(PrintFlow, BandsThatDoNotFitStartANewPageWithHeaderAndFooter) {
    Listing l;
    l.print(70);  // 8000 / 250 = 32 lines a page
    ASSERT_EQ(l.pages.size(), 3u);
    auto pages = load_pages(l.pages);
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        auto title = find_text(pages[size_t(p)], "Title");
        ASSERT_EQ(title.size(), 1u) << "page " << p + 1;
        EXPECT_EQ(title[0]->x, 1000);
        EXPECT_EQ(title[0]->y, 500);
        // On page 1 the text "1" occurs twice, as a row and as the page number. The footer comes
        // last in the page, hence back() below.
        auto no = find_text(pages[size_t(p)], std::to_string(p + 1));
        ASSERT_FALSE(no.empty());
        EXPECT_EQ(no.back()->y, 9800);  // the page number in the footer
    }
    auto first = find_text(pages[1], "33");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->y, 1500);
    auto last = find_text(pages[2], "70");
    ASSERT_EQ(last.size(), 1u);
    // Pages 1 and 2 take rows 1 to 64, so row 70 is the sixth line of page 3 and lies five line
    // heights below the top of the body.
    EXPECT_EQ(last[0]->y, 1500 + 5 * 250);
    EXPECT_TRUE(find_text(pages[0], "33").empty());
}

TEST(PrintFlow, PageOfPagesIsFilledInOnEveryPage) {
    Listing l;
    l.print(40);
    ASSERT_EQ(l.pages.size(), 2u);
    // This changes the stored pages themselves, so it has to come after ENDPAGE, when the page
    // count is final, and before the pages are loaded.
    ASSGNPGOFPG(l.pages);
    auto pages = load_pages(l.pages);
    for (auto& p : pages) {
        auto t = texts(p);
        EXPECT_EQ(std::count(t.begin(), t.end(), "?PP?"), 0);
        // The total is looked up by place, footer left 1000 plus control offset 1200, because its
        // text "2" would also match a detail row.
        auto total = std::find_if(p.ops.begin(), p.ops.end(), [](auto& o) { return o.x == 2200 && o.y == 9800; });
        ASSERT_NE(total, p.ops.end());
        EXPECT_EQ(total->text, "2");
    }
    auto t = texts(pages[0]);
    auto pos = std::find(t.begin(), t.end(), "Page");
    ASSERT_NE(pos, t.end());
    EXPECT_EQ(std::vector<std::string>(pos, pos + 4), (std::vector<std::string>{"Page", "1", "of", "2"}));
}

TEST(PrintFlow, NothingPrintedMakesNoPageAndEndpageTwiceAddsNone) {
    Listing l;
    // With no band printed there is no page to finish, so the header and footer alone do not make
    // one.
    l.r.ENDPAGE();
    EXPECT_TRUE(l.pages.empty());
    l.print(1);
    l.r.ENDPAGE();
    EXPECT_EQ(l.pages.size(), 1u);
}

TEST(PrintFlow, BreakGroupsPrintHeadersFootersAndTotalsInOrder) {
    struct Row {
        std::string region, category;
        int amount;
    };
    std::vector<Row> rows = {{"A", "x", 1}, {"A", "x", 2}, {"A", "y", 3}, {"B", "y", 4}, {"B", "y", 5}};
    // The break values and controls read this one variable when a band prints. Each row must be
    // copied in before PRINT, which then compares the break values and closes or opens groups.
    Row cur;
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    Break& region = r.add_break("REGION", [&] { return Value(cur.region); });
    auto& rh = region.header(200);
    rh.add_string("?RH", 0, 0, 2000, 200).use([&] { return Value("Region " + cur.region); });
    auto& rf = region.footer(200);
    rf.add_string("?RF", 0, 0, 2000, 200).use([&] { return Value("End " + cur.region); });
    // The total adds this control's value at each detail and starts again with each REGION: 1 + 2
    // + 3 gives 6 for A, and 4 + 5 gives 9 for B.
    rf.add_string("?RT", 3000, 0, 1000, 200).use([&] { return Value(double(cur.amount)); }).total(Total::Sum, "REGION").picture("@n6");
    Break& cat = region.add_break("CATEGORY", [&] { return Value(cur.category); });
    cat.header(0);  // zero height: prints nothing, takes no room
    cat.footer(200).add_string("?CT", 3000, 0, 1000, 200).bind(&cur.amount).total(Total::Sum, "CATEGORY").picture("@n6");
    auto& d = cat.detail("DETAIL", 200);
    d.add_string("?AMT", 1000, 0, 1000, 200).bind(&cur.amount).picture("@n6");
    auto& grand = r.detail("GRAND", 200);
    // The tally ties adding to the DETAIL band. The amount still holds 5 when GRAND itself prints,
    // and the expected 15 shows it is not added once more; the count beside it likewise stays at
    // 5.
    grand.add_string("?GT", 3000, 0, 1000, 200).bind(&cur.amount).total(Total::Sum).tally("DETAIL").picture("@n6");
    grand.add_string("?CNT", 5000, 0, 1000, 200).total(Total::Count).tally("DETAIL");
    r.set_preview(&pages);
    r.OPEN();
    for (auto& row : rows) {
        cur = row;
        r.PRINT("DETAIL");
    }
    // The last category and region are still open after the loop. Closing them here puts their
    // footers before the grand total; the final texts show 9, End B, 9 and then 15.
    r.close_groups();
    r.PRINT("GRAND");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 1u);
    auto p = load_pages(pages)[0];
    // Category y runs on from region A into region B, yet its total is printed as 3 and then as 9.
    // A change of the outer value closes the inner group too, even when the inner value stays the
    // same.
    EXPECT_EQ(texts(p), (std::vector<std::string>{"Region A", "1", "2", "3", "3", "3", "End A", "6", "Region B", "4",
                                                   "5", "9", "End B", "9", "15", "5"}));
    // The zero-height category header leaves no gap: the first amount sits right under the region header.
    EXPECT_EQ(find_text(p, "1")[0]->y, 700);
}

// A group header that fits at the foot of a page while its first row does not moves to the next
// page with that row; the groups before it are left as they are.
TEST(PrintFlow, AGroupHeaderMovesToTheNextPageWithItsFirstRow) {
    std::string group;
    int row = 0;
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 1000);
    Break& b = r.add_break("GROUP", [&] { return Value(group); });
    b.header(300).add_string("?HEAD", 0, 0, 2000, 200).use([&] { return Value("Group " + group); });
    b.detail("DETAIL", 200).add_string("?ROW", 0, 0, 1000, 200).use([&] { return Value("Row " + std::to_string(row)); });
    r.set_preview(&pages);
    r.OPEN();
    // A: header and two rows (700); B's header would just fit (1000), its first row not.
    for (auto [g, n] : {std::pair{"A", 1}, {"A", 2}, {"B", 3}, {"B", 4}}) {
        // Both values are set before PRINT because the group header and the row take their texts
        // from them in that call. Row 3 would end at 300 + 400 + 300 + 200 = 1200 in a body of
        // 1000, so header B has to move with it.
        group = g, row = n;
        r.PRINT("DETAIL");
    }
    r.ENDPAGE();
    std::vector<std::vector<std::string>> text;
    for (const auto& p : load_pages(pages)) text.push_back(texts(p));
    EXPECT_EQ(text, (std::vector<std::vector<std::string>>{{"Group A", "Row 1", "Row 2"}, {"Group B", "Row 3", "Row 4"}}));
}

// A footer shows what its controls showed at the group's last detail, even when the run changes
// a value, a constant's text or a picture before the footer prints; a detail band with nothing
// visible takes no room yet counts in the totals.
TEST(PrintFlow, FootersShowTheLastDetailsValuesAndHiddenRowsStillCount) {
    std::string key;
    double amount = 0;
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    Break& grp = r.add_break("GRP", [&] { return Value(key); });
    auto& f = grp.footer(200);
    f.add_string("?KEY", 0, 0, 1000, 200).use([&] { return Value(key); });
    f.add_string("?AMT", 1000, 0, 1000, 200).bind(&amount).picture("@n6.1");
    f.add_string("?LABEL", 2000, 0, 1000, 200, "label");
    f.add_string("?NUM", 3000, 0, 1000, 200, "7").picture("@n3");
    f.add_string("?SUM", 4000, 0, 1000, 200).bind(&amount).total(Total::Sum, "GRP").picture("@n6");
    auto& d = grp.detail("DETAIL", 200);
    d.add_string("?ROW", 0, 0, 1000, 200).bind(&amount).picture("@n6");
    auto& feed = grp.detail("FEED", 0);
    // The hidden control still belongs to a printed detail band, so this band counts for the
    // group's total and also becomes the group's last detail, although it draws nothing.
    feed.add_string("?FEEDROW", 0, 0, 1000, 200).bind(&amount).hide();
    r.set_preview(&pages);
    r.OPEN();
    key = "a", amount = 1;
    r.PRINT("DETAIL");
    amount = 2;
    r.PRINT("FEED");
    // Changed after the last detail of "a": the footer of "a" still shows what that detail saw.
    r["?LABEL"].set_text("changed");
    r["?NUM"].set_picture("@n5.2");
    key = "b", amount = 4;
    r.PRINT("DETAIL");
    // There is no close_groups here, and the footer of "b" still appears in the expected texts, so
    // ENDPAGE closes the open group as well.
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 1u);
    auto p = load_pages(pages)[0];
    // The first footer shows 2.0, the hidden row's amount, and the sum 1 + 2 = 3. The changed text
    // and picture show up only in the footer of "b", as "changed" and "7.00".
    EXPECT_EQ(texts(p), (std::vector<std::string>{"1", "a", "2.0", "label", "7", "3", "4", "b", "4.0", "changed", "7.00", "4"}));
    // The hidden row took no room: the footer sits right under the first row.
    EXPECT_EQ(find_text(p, "a")[0]->y, 700);
}

TEST(PrintFlow, TextWrapsWithinItsWidthAndTheBandGrows) {
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    std::string memo = "The quick brown fox jumps over the lazy dog and keeps running far beyond the fence line";
    auto& d = r.detail("MEMO", 200);
    d.add_text("?MEMO", 0, 0, 2000, 200).use([&] { return Value(memo); });
    r.detail("AFTER", 200).add_string("?AFTER", 0, 0, 1000, 200, "after");
    r.set_preview(&pages);
    // OPEN is not called in this test: the first PRINT starts the report by itself.
    r.PRINT("MEMO");
    r.PRINT("AFTER");
    r.ENDPAGE();
    auto p = load_pages(pages)[0];
    // The control sets no font, so the expected height and widths are measured with the report's
    // default, Arial at 10 points.
    int lh = line_height("Arial", FONT::regular, 10);
    std::vector<const PageOp*> lines;
    std::string joined;
    // The lines are joined with one blank each, so equality with the memo proves that wrapping
    // breaks at blanks and loses or repeats no word.
    for (auto* o : p.texts_in_order())
        if (o->text != "after") lines.push_back(o), joined += (joined.empty() ? "" : " ") + o->text;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(joined, memo);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(text_width("Arial", FONT::regular, 10, lines[i]->text), 2000.0);
        EXPECT_EQ(lines[i]->y, 500 + int(i) * lh);
    }
    // The next band starts below the last wrapped line instead of at 500 + 200, which shows that
    // the declared height is a minimum that grows with the text.
    EXPECT_EQ(find_text(p, "after")[0]->y, 500 + int(lines.size()) * lh);
}

TEST(PrintFlow, LabelsPrintAcrossThenDownAndFillAPage) {
    Report r("Labels");
    PageList pages;
    r.set_paper(1);
    r.set_body(115, 490, 8250, 10000);
    int n = 0;
    // The band is 2750 wide in a body of 8250, so three fit side by side; ten rows of 1000 fill
    // the height. That makes 30 labels a page and leaves 5 of the 35 for the second page.
    r.detail("LABEL", 1000, 2750).add_string("?NAME", 100, 100, 2500, 200).bind(&n);
    r.set_preview(&pages);
    for (n = 1; n <= 35; ++n) r.PRINT("LABEL");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 2u);
    auto p = load_pages(pages);
    for (int k = 0; k < 30; ++k) {
        auto t = find_text(p[0], std::to_string(k + 1));
        ASSERT_EQ(t.size(), 1u) << k;
        // For k = 4, the fifth label, the column is 1 and the row is 1, which gives x = 115 + 2750
        // + 100 = 2965 and y = 490 + 1000 + 100 = 1590.
        EXPECT_EQ(t[0]->x, 115 + (k % 3) * 2750 + 100) << k;
        EXPECT_EQ(t[0]->y, 490 + (k / 3) * 1000 + 100) << k;
    }
    EXPECT_EQ(texts(p[1]), (std::vector<std::string>{"31", "32", "33", "34", "35"}));
    EXPECT_EQ(find_text(p[1], "34")[0]->y, 490 + 1000 + 100);
}

TEST(PrintFlow, ABandWithoutHeightIsAsHighAsItsLowestVisibleControl) {
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    auto& d = r.detail("ITEM", 0);
    d.add_string("?NAME", 0, 0, 3000, 200, "item");
    // The picture file does not exist, yet the control's declared 1258 still sets the height of
    // the band while the control is visible.
    d.add_image("?PICTURE", 0, 0, 1258, 1258, "none.png");
    r.set_preview(&pages);
    r.PRINT("ITEM");
    // Hiding affects the bands printed from here on: the first item keeps its height of 1258, the
    // second shrinks to the string's 200.
    r["?PICTURE"].hide();
    r.PRINT("ITEM");
    r.PRINT("ITEM");
    r.ENDPAGE();
    const auto page = load_pages(pages)[0];  // kept: find_text points into it
    auto items = find_text(page, "item");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->y, 500 + 1258);
    EXPECT_EQ(items[2]->y, 500 + 1258 + 200);
}

TEST(PrintFlow, FixedPlaceBandsAndPageBreakAttributes) {
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    r.detail("D", 200).add_string("?D", 0, 0, 1000, 200, "d");
    // These are coordinates on the page itself, not within the body. The band is drawn there and
    // leaves the place of the next band unchanged.
    r.detail("FIXED", 0).at_page(271, 8448).add_string("?F", 0, 0, 1000, 200, "fixed");
    // The page ends after this band, so the D printed next opens page 2 even though page 1 still
    // has plenty of room.
    r.detail("BREAK", 200).page_after().add_string("?B", 0, 0, 1000, 200, "b");
    r.set_preview(&pages);
    r.PRINT("D");
    r.PRINT("FIXED");
    r.PRINT("BREAK");
    r.PRINT("D");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 2u);
    auto p = load_pages(pages);
    EXPECT_EQ(find_text(p[0], "fixed")[0]->x, 271);
    EXPECT_EQ(find_text(p[0], "fixed")[0]->y, 8448);
    EXPECT_EQ(find_text(p[0], "b")[0]->y, 700);  // the fixed band took no room in the flow
    EXPECT_EQ(texts(p[1]), std::vector<std::string>{"d"});
}

TEST(PrintProperties, RunTimeChangesAndAControlAddedAtRunTime) {
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    auto& h = r.header(500, 100, 7500, 300);
    h.add_string("?HIDDEN", 0, 0, 1000, 200, "hidden");
    h.add_string("?CAPTION", 1000, 0, 2000, 200, "old");
    r.set_preview(&pages);
    // The header is drawn when the first band prints, so changes made by control name before that
    // PRINT still take effect in it.
    r["?HIDDEN"].hide();
    r["?CAPTION"].set_text("new");
    r["?CAPTION"].set_font("Times New Roman", 14, 0x0000ff, FONT::bold | FONT::italic);
    r["?CAPTION"].set_x(3000);
    // The empty-report band: made at run time, one invisible string.
    r.detail("EMPTY", 10).add_string("?X", 0, 0, 0, 0, "X");
    r.PRINT("EMPTY");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 1u);
    auto p = load_pages(pages)[0];
    EXPECT_EQ(texts(p), std::vector<std::string>{"new"});
    auto* op = find_text(p, "new")[0];
    EXPECT_EQ(op->x, 3500);
    const PageFont& f = p.fonts[size_t(op->font)];
    EXPECT_EQ(f.face, "Times New Roman");
    EXPECT_EQ(f.size, 14);
    EXPECT_EQ(f.style, FONT::bold | FONT::italic);
    EXPECT_EQ(f.rgb, 0xff0000u);  // COLORREF red -> RGB red
}

// A value met again prints the text it printed before; a new picture or value, its own.
TEST(PrintProperties, RepeatedValuesKeepTheirTextAndANewPictureTakesOver) {
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    double amount = 0;
    int64_t whole = 0;
    auto& d = r.detail("ROW", 250);
    d.add_string("?AMOUNT", 0, 0, 2000, 200).use([&] { return Value(amount); }).picture("@n10.2");
    d.add_string("?WHOLE", 3000, 0, 2000, 200).use([&] { return Value(whole); }).picture("@n6");
    r.set_preview(&pages);
    const struct {
        double amount;
        int64_t whole;
    } rows[] = {{1.5, 7}, {1.5, 7}, {-0.0, 0}, {0.0, 0}, {2, 2}, {2, 2}};
    // Each pair of rows repeats its values, so the second one may reuse the text already made.
    // Minus zero and zero compare equal as doubles, and both must print "0.00" without a sign.
    for (const auto& row : rows) {
        amount = row.amount, whole = row.whole;
        r.PRINT("ROW");
    }
    // The amount stays 2 while the picture changes, so a text remembered by value alone would
    // wrongly print "2.00" again where "2.000" is expected.
    r["?AMOUNT"].picture("@n-10.3");
    amount = 2;
    r.PRINT("ROW");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(load_pages(pages)[0]),
              (std::vector<std::string>{"1.50", "7", "1.50", "7", "0.00", "0", "0.00", "0", "2.00", "2", "2.00", "2",
                                        "2.000", "2"}));
}

TEST(PrintProperties, AlignmentPlacesTextWithinItsBox) {
    Report r;
    PageList pages;
    r.set_body(0, 0, 8000, 10000);
    auto& d = r.detail("D", 300);
    d.add_string("?L", 1000, 0, 2000, 200, "Left");
    d.add_string("?R", 1000, 0, 2000, 200, "Right").right();
    d.add_string("?C", 1000, 0, 2000, 200, "Centre").center();
    d.add_string("?PADDED", 1000, 200, 2000, 200, "Padded").picture("@s20").right();  // "Padded" + 14 blanks
    r.set_preview(&pages);
    r.PRINT("D");
    r.ENDPAGE();
    auto p = load_pages(pages)[0];
    auto width = [](const std::string& s) { return int(text_width("Arial", FONT::regular, 10, s) + 0.5); };
    EXPECT_EQ(p.text_left(*find_text(p, "Left")[0]), 1000);
    // The right edge of the box is 1000 + 2000 = 3000. The padded string below must end there too,
    // which holds only if the blanks added by its picture are left out of the measured width.
    EXPECT_EQ(p.text_left(*find_text(p, "Right")[0]), 3000 - width("Right"));
    EXPECT_EQ(p.text_left(*find_text(p, "Centre")[0]), 1000 + (2000 - width("Centre")) / 2);
    EXPECT_EQ(p.text_left(*find_text(p, "Padded")[0]), 3000 - width("Padded"));
}

TEST(PrintPages, LandscapeAndMillimetreLayouts) {
    Report r;
    PageList pages;
    r.set_units(Units::Millimetres);
    r.set_paper(27);  // DL envelope
    r.set_orientation(Landscape);
    // With the units set above, these numbers are millimetres. The name lies at 13 + 10 = 23 mm,
    // or 23 / 25.4 * 1000 = 905.5, rounded to 906, and at 6 + 10 = 16 mm, or 629.9, rounded to
    // 630.
    r.set_body(13, 6, 200, 100);
    r.detail("ENV", 50).add_string("?NAME", 10, 10, 100, 5, "Name");
    r.set_preview(&pages);
    r.PRINT("ENV");
    r.ENDPAGE();
    auto p = load_pages(pages)[0];
    EXPECT_EQ(p.width, paper_size(27).height);
    EXPECT_EQ(p.height, paper_size(27).width);
    EXPECT_GT(p.width, p.height);
    auto* op = find_text(p, "Name")[0];
    EXPECT_EQ(op->x, 906);  // 23 mm
    EXPECT_EQ(op->y, 630);  // 16 mm
}

TEST(PrintPages, PaperTable) {
    struct Case {
        int code, w, h;
    } cases[] = {{1, 8500, 11000}, {5, 8500, 14000}, {9, 8268, 11693}, {20, 4125, 9500}, {31, 4488, 6378}, {999, 8500, 11000}};
    for (auto& c : cases) {
        EXPECT_EQ(paper_size(c.code).width, c.w) << c.code;
        EXPECT_EQ(paper_size(c.code).height, c.h) << c.code;
    }
    // An unknown code still gets a usable size, the 8500 by 11000 of code 1, so this query is the
    // way to tell a fallback from a real match.
    EXPECT_FALSE(paper_known(999));
}

TEST(PrintPages, PageFileRoundTripAndDamage) {
    std::filesystem::create_directories("roundtrip");
    Page p;
    p.width = 11000, p.height = 8500;
    int f = p.font_index({"Courier New", 9.5, FONT::bold, 0x123456});
    PageOp t;
    t.type = PageOp::Text, t.x = 10, t.y = 20, t.w = 300, t.h = 150, t.align = 'R', t.font = f;
    // A backslash, two blanks in a row and a line break are the characters that a line-based page
    // file with blanks between its fields could damage, so they have to come back unchanged.
    t.text = "back\\slash, two  spaces\nand a line";
    p.ops.push_back(t);
    PageOp b;
    // No pen is a value of its own and must not come back as a colour, or a borderless box would
    // gain an outline.
    b.type = PageOp::Rect, b.x = 1, b.y = 2, b.w = 3, b.h = 4, b.pen = PageOp::kNone, b.fill = 0xabcdef;
    p.ops.push_back(b);
    PageOp i;
    i.type = PageOp::Image, i.text = "/some dir/logo.png";
    p.ops.push_back(i);
    ASSERT_TRUE(p.save("roundtrip/a.rpg"));
    auto q = Page::load("roundtrip/a.rpg");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->width, 11000);
    ASSERT_EQ(q->ops.size(), 3u);
    EXPECT_EQ(q->fonts[0], p.fonts[0]);
    EXPECT_EQ(q->ops[0].text, t.text);
    EXPECT_EQ(q->ops[0].align, 'R');
    EXPECT_EQ(q->ops[1].pen, PageOp::kNone);
    EXPECT_EQ(q->ops[1].fill, 0xabcdefu);
    EXPECT_EQ(q->ops[2].text, i.text);

    // The text operation refers to font 7 although no font is declared. The loader has to reject
    // the page with a message instead of keeping an index outside the font list.
    std::ofstream("roundtrip/bad.rpg") << "RPG 1\nS 1 1\nT 1 2 3 4 L 7 no such font\n";
    std::string err;
    EXPECT_FALSE(Page::load("roundtrip/bad.rpg", &err));
    EXPECT_NE(err.find("font"), std::string::npos);
    EXPECT_FALSE(Page::load("roundtrip/missing.rpg", &err));
    std::ofstream("roundtrip/other.rpg") << "hello\n";
    EXPECT_FALSE(Page::load("roundtrip/other.rpg"));
}

TEST(PrintPages, FilesAreUniqueAcrossThreadsAndDeletedWithTheReport) {
    PageList a, b;
    std::vector<std::string> kept;
    // Each thread owns its Report and its list. Bands of 3000 in a body of 9000 fit three to a
    // page, so 30 prints make the 10 pages expected from each thread.
    auto run = [](PageList& list, std::vector<std::string>* keep) {
        Report r;
        r.set_body(500, 500, 7500, 9000);
        r.detail("D", 3000).add_string("?D", 0, 0, 100, 100, "x");
        r.set_preview(&list);
        for (int i = 0; i < 30; ++i) r.PRINT("D");
        r.ENDPAGE();
        for (auto& n : list) EXPECT_TRUE(page_exists(n));
        // The names are copied while the report still lives; it ends with this call, and the check
        // after the join then finds none of the copied pages left.
        if (keep) *keep = list;
    };
    std::thread t1([&] { run(a, &kept); }), t2([&] { run(b, nullptr); });
    t1.join(), t2.join();
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    for (auto& n : a) EXPECT_EQ(std::count(b.begin(), b.end(), n), 0);
    for (auto& n : kept) EXPECT_FALSE(page_exists(n)) << n;
    auto perms = std::filesystem::status(page_folder()).permissions();
    // The page folder gives its owner full access and the group and other users none at all, since
    // printed pages may hold data not meant for other accounts.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// Pages past the first few are written by the page writer's thread: a page that cannot be
// written is told once the run waits for its pages, the others keep their order.
TEST(PrintPages, PageNamerNamesTheFiles) {
    std::filesystem::create_directories("namer");
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    r.detail("D", 9000).add_string("?D", 0, 0, 100, 100, "x");
    r.set_preview(&pages);
    r.set_page_namer([](int page) {
        // The folder namer/none is not created, so page 20 cannot be stored, while its neighbours
        // in namer can.
        return std::filesystem::absolute(page == 20 ? "namer/none/page20.rpg" : "namer/page" + std::to_string(page) + ".rpg").string();
    });
    for (int i = 0; i < 30; ++i) r.PRINT("D");
    r.ENDPAGE();
    // The error is read after ENDPAGE, which waits for the pages being written. Asked earlier,
    // last_error could still be empty although page 20 was bound to fail.
    EXPECT_NE(r.last_error().find("page20.rpg"), std::string::npos) << r.last_error();
    ASSERT_EQ(pages.size(), 29u);
    EXPECT_EQ(std::filesystem::path(pages[1]).filename(), "page2.rpg");
    EXPECT_EQ(std::filesystem::path(pages[18]).filename(), "page19.rpg");
    // The failed page leaves no gap in the list: 29 names remain, and index 19, where page 20
    // would have been, holds page 21.
    EXPECT_EQ(std::filesystem::path(pages[19]).filename(), "page21.rpg");
}

// A long run's pages past the memory's are stored by a thread of their own: they still come in
// order, in memory and in the spool, and every page goes with the report.
TEST(PrintPages, ALongRunsPagesComeInOrderAndGoWithTheReport) {
    for (size_t budget : {size_t(64) << 20, size_t(0)}) {
        // Declared before the Listing so that it is destroyed after it: the budget holds for the
        // whole run, including the removal of its pages. With 0 nothing may stay in memory, so the
        // second round goes through the spool.
        const PageBudget held(budget);
        PageList kept;
        {
            Listing l;
            // Exactly 1280 rows fill 40 pages of 32, so this also checks that a full last page is
            // not followed by an empty one.
            l.print(32 * 40);
            EXPECT_TRUE(l.r.last_error().empty()) << l.r.last_error();
            ASSERT_EQ(l.pages.size(), 40u);
            ASSGNPGOFPG(l.pages);
            auto pages = load_pages(l.pages);
            ASSERT_EQ(pages.size(), 40u);
            for (size_t i = 0; i < pages.size(); ++i) {
                std::vector<std::string> want{"Title"};
                // For i = 1, the second page, the rows run from 33 to 64. Texts are compared in
                // order, so a page stored out of turn or holding another page's rows fails here.
                for (size_t row = i * 32 + 1; row <= i * 32 + 32; ++row) want.push_back(std::to_string(row));
                want.insert(want.end(), {"Page", std::to_string(i + 1), "of", "40"});
                EXPECT_EQ(texts(pages[i]), want) << "page " << i + 1;
            }
            kept = l.pages;
        }
        for (auto& n : kept) EXPECT_FALSE(page_exists(n)) << n;
    }
}

// A page the engine keeps (in memory or spooled) is found by its own name only: a file of the
// same name elsewhere, even in a folder whose name begins with the page folder's, is that file.
TEST(PrintPages, OnlyItsOwnNameFindsAKeptPage) {
    for (size_t budget : {size_t(1) << 20, size_t(0)}) {
        const PageBudget held(budget);
        const std::string kept = make_page_file(1, "RPG 1\nkept\n");
        ASSERT_FALSE(kept.empty());
        // A key other than 0 marks a page held by the engine; names that belong to ordinary files
        // give 0, as checked below.
        ASSERT_NE(kept_page_key(kept), 0);
        const std::string name = std::filesystem::path(kept).filename().string();
        // The first folder's path begins with the page folder's own path, which would fool a plain
        // prefix comparison. The second lies somewhere else entirely.
        for (const std::string& dir : {page_folder() + "-other", std::filesystem::absolute("lookalike").string()}) {
            std::filesystem::create_directories(dir);
            const std::string theirs = dir + "/" + name;
            std::ofstream(theirs) << "theirs";
            std::string content;
            ASSERT_TRUE(read_page(theirs, content)) << theirs;
            EXPECT_EQ(content, "theirs");
            EXPECT_EQ(kept_page_key(theirs), 0);
            // Removing the outside file must delete that file on disk and leave the kept page of
            // the same name readable, which the next read proves.
            remove_page(theirs);
            EXPECT_FALSE(std::filesystem::exists(theirs));
            ASSERT_TRUE(read_page(kept, content)) << budget;
            EXPECT_EQ(content, "RPG 1\nkept\n");
            std::filesystem::remove_all(dir);
        }
        remove_kept_pages({kept_page_key(kept)});
        EXPECT_FALSE(page_exists(kept));
    }
}

// A number's text is made when its page is stored: it keeps the picture it was printed with,
// a zero blank under its picture prints nothing, and the page is the same as one made at once.
TEST(PrintPages, NumbersMadeTextLaterKeepThePictureTheyWerePrintedWith) {
    const PageBudget spooled(0);  // past the memory's pages: stored by the writer
    Report r;
    PageList pages;
    int64_t n = 0;
    r.set_body(500, 500, 7500, 9000);
    // Every fourth value is replaced by 0, and this picture leaves a zero blank. Ten rows of 900
    // fill a page, so page 1 shows 8 texts, without rows 4 and 8.
    r.detail("D", 900).add_string("?N", 0, 0, 1500, 200).right().use([&] { return Value(n % 4 == 0 ? 0 : n); }).picture("@n9.2b");
    r.set_preview(&pages);
    for (n = 1; n <= 100; ++n) {
        // Row 70 has just filled page 7, but that page is not finished until row 71 needs room.
        // The change thus comes while its numbers may still be waiting to be made into text.
        if (n == 71) r["?N"].picture("@n-9");
        r.PRINT("D");
    }
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 10u);
    auto loaded = load_pages(pages);
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(texts(loaded[0]), (std::vector<std::string>{"1.00", "2.00", "3.00", "5.00", "6.00", "7.00", "9.00", "10.00"}));
    // The seventh page (the writer's since the sixth) was under way when the picture changed: it
    // keeps the one it was printed with.
    EXPECT_EQ(texts(loaded[6]), (std::vector<std::string>{"61.00", "62.00", "63.00", "65.00", "66.00", "67.00", "69.00", "70.00"}));
    // The new picture does not blank zeros, so rows 72, 76 and 80 now show "0" where the earlier
    // pages show nothing.
    EXPECT_EQ(texts(loaded[7]), (std::vector<std::string>{"71", "0", "73", "74", "75", "0", "77", "78", "79", "0"}));
    Page once;
    once.width = loaded[6].width, once.height = loaded[6].height;
    once.fonts = loaded[6].fonts;
    once.ops = loaded[6].ops;
    std::string stored;
    ASSERT_TRUE(read_page(pages[6], stored));
    // Rebuilding the page from its loaded fonts and operations must give the stored bytes again,
    // so numbers turned into text later leave no trace in the file.
    EXPECT_EQ(once.serialize(), stored);
}

TEST(PrintBarcodes, BarCodeFontsDrawBarsInsideTheirBox) {
    Report r;
    PageList pages;
    r.set_body(0, 0, 8000, 10000);
    auto& d = r.detail("D", 1000);
    d.add_string("?BC", 100, 100, 2250, 385, "*AB-123*").font("Free 3 of 9", 24);
    d.add_string("?ZIP", 100, 600, 3000, 200, "1234567890").font("USPSTTF", 16);
    // A tilde is not in the Code 39 character set, so this one falls back to text. Its box lies
    // above y = 500 as well, so bars drawn for it would upset the code39 count.
    d.add_string("?BAD", 4000, 100, 2000, 300, "*a~b*").font("Free 3 of 9", 24);
    r.set_preview(&pages);
    r.PRINT("D");
    r.ENDPAGE();
    auto p = load_pages(pages)[0];
    int code39 = 0, postnet = 0;
    for (auto& o : p.ops) {
        if (o.type != PageOp::Rect) continue;
        // The two bar codes are told apart by height on the page: the first box ends at 100 + 385
        // = 485, and the second starts at 600.
        if (o.y < 500) {
            ++code39;
            EXPECT_GE(o.x, 100);
            // One unit of slack allows for rounding a bar's place and width to whole units.
            EXPECT_LE(o.x + o.w, 100 + 2250 + 1);
            EXPECT_LE(o.y + o.h, 100 + 385 + 1);
        } else ++postnet;
    }
    EXPECT_EQ(code39, 5 * 8);  // 6 characters + start + stop, 5 bars each
    EXPECT_EQ(postnet, 52);        // frame bars + 10 digits (9 + zint's check digit) * 5
    // A text Code 39 cannot hold prints as text rather than vanishing.
    EXPECT_EQ(texts(p), std::vector<std::string>{"*a~b*"});
}

TEST(PrintTotals, ResetPerPageAndAverageMinMax) {
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 1000);  // 5 lines a page
    int v = 0;
    r.detail("D", 200).add_string("?V", 0, 0, 500, 200).bind(&v);
    auto& f = r.footer(500, 1600, 7500, 300);
    // This sum starts again on each page, while the average, minimum and maximum beside it run
    // through the whole report.
    f.add_string("?PSUM", 0, 0, 1000, 200).bind(&v).total_per_page(Total::Sum);
    f.add_string("?AVG", 1000, 0, 1000, 200).bind(&v).total(Total::Average).picture("@n6.1");
    f.add_string("?MIN", 2000, 0, 1000, 200).bind(&v).total(Total::Min);
    f.add_string("?MAX", 3000, 0, 1000, 200).bind(&v).total(Total::Max);
    r.set_preview(&pages);
    // Printing 6 is what ends page 1, yet its footer shows 15, the sum of 1 to 5. The row that did
    // not fit must be added only after that footer is done.
    for (v = 1; v <= 7; ++v) r.PRINT("D");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), 2u);
    auto p = load_pages(pages);
    auto at = [](const Page& pg, int x) {
        for (auto& o : pg.ops)
            if (o.type == PageOp::Text && o.y == 1600 && o.x == x) {
                return print_test::trim(o.text);
            }
        return std::string("?");
    };
    EXPECT_EQ(at(p[0], 500), "15");
    EXPECT_EQ(at(p[1], 500), "13");  // 6 + 7: reset after page 1
    // The mean of all seven values, 28 / 7. A figure for page 2 alone would be 6.5.
    EXPECT_EQ(at(p[1], 1500), "4.0");
    EXPECT_EQ(at(p[1], 2500), "1");
    EXPECT_EQ(at(p[1], 3500), "7");
}

// Each amount is tallied in millionths, rounded half away from zero: amounts exactly at a half,
// negative ones, sums of inexact decimals, and amounts too large for the quick rounding.
TEST(PrintTotals, AmountsAreTalliedInMillionthsRoundedHalfAwayFromZero) {
    struct Case {
        std::vector<double> rows;
        const char* shown;
    } cases[] = {
        {{1.5e-06}, "0.000002"},
        {{-1.5e-06}, "-0.000002"},
        {{2.5e-06, 2.5e-06}, "0.000006"},
        {{1234567.8912345}, "1,234,567.891235"},
        {{-1234567.8912345}, "-1,234,567.891235"},
        {std::vector<double>(10, 0.1), "1.000000"},
        {{-2.675, 0.005}, "-2.670000"},
        {{9.1e12}, "9,100,000,000,000.000000"},
        {{0.0}, "0.000000"},
    };
    // Rounding comes before adding: 2.5e-06 twice gives 3 + 3 = 6 millionths, where rounding the
    // sum would give 5. Ten times 0.1 comes to exactly 1, because whole millionths are added
    // instead of inexact doubles.
    for (const auto& c : cases) {
        Report r;
        PageList pages;
        r.set_body(500, 500, 7500, 9000);
        double v = 0;
        r.detail("D", 200).add_string("?V", 0, 0, 500, 200).bind(&v);
        r.footer(500, 1600, 7500, 300).add_string("?SUM", 0, 0, 4000, 200).bind(&v).total(Total::Sum).picture("@n-26.6");
        r.set_preview(&pages);
        for (double row : c.rows) {
            v = row;
            r.PRINT("D");
        }
        r.ENDPAGE();
        auto p = load_pages(pages);
        // The pages are already loaded into p. Removing the files before the ASSERT means that a
        // failure leaves none behind.
        remove_page_files(pages);
        ASSERT_EQ(p.size(), 1u);
        std::string shown = "?";
        for (auto& o : p[0].ops)
            if (o.type == PageOp::Text && o.y == 1600) shown = print_test::trim(o.text);
        EXPECT_EQ(shown, c.shown) << c.rows.front();
    }
}

TEST(PrintKit, HandleCopiesRepeatsTheListOnlyWhenThePrinterCannot) {
    struct Case {
        int copies;
        bool supported, collate;
        size_t size;
        int printer_copies;
    } cases[] = {
        {1, false, false, 2, 3}, {3, true, false, 2, 3}, {3, true, true, 6, 1}, {3, false, false, 6, 1}, {0, false, true, 2, 3},
    };
    for (auto& c : cases) {
        OutputBackend b;
        b.supported = [&](const std::string&, int prop) { return prop == PROPPRINT::Copies && c.supported; };
        set_output_backend(b);
        // Preset to 3 so that a change can be seen: it drops to 1 when the list itself is
        // repeated, since leaving it would print 3 times 3 copies.
        PRINTER().copies = 3;
        PRINTER().collate = c.collate;
        PageList list{"a", "b"};
        // With three copies the list is repeated if the printer cannot make copies, and also if
        // collating is on, even when it can. One copy or 0 leaves both the list and the printer's
        // setting alone.
        HANDLECOPIES(list, c.copies);
        EXPECT_EQ(list.size(), c.size) << c.copies << c.supported << c.collate;
        if (list.size() == 6) {
            // Copies come as whole sets, a b a b a b, and not as a a a b b b, so each copy leaves
            // the printer in reading order.
            EXPECT_EQ(list, (PageList{"a", "b", "a", "b", "a", "b"}));
        }
        EXPECT_EQ(PRINTER().copies, c.printer_copies);
        EXPECT_EQ(SUPPORTED(PROPPRINT::Copies), c.supported ? 1 : 0);
    }
    set_output_backend({});
}

TEST(PrintKit, PreviewAnswersThroughTheHandler) {
    PageList pages{"p1", "p2"};
    EXPECT_EQ(PRINTPREVIEW(pages), 0);  // nobody to show it to
    {
        // The handler is in place only while this object lives. The same call answers 0 before the
        // block and again after it, so code without a viewer must expect 0.
        ScriptedPreview person(1);
        EXPECT_EQ(PRINTPREVIEW(pages, 75, "Invoices"), 1);
        ASSERT_EQ(person.seen.size(), 1u);
        EXPECT_EQ(person.seen[0].pages, pages);
        EXPECT_EQ(person.seen[0].zoom, 75);
        EXPECT_EQ(person.seen[0].title, "Invoices");
        EXPECT_EQ(PRINTPREVIEW(PageList{}), 0);  // an empty list is not shown
        EXPECT_EQ(person.seen.size(), 1u);
    }
    EXPECT_EQ(PRINTPREVIEW(pages), 0);
}

TEST(PrintKit, OutputWithoutABackendFailsWithAMessage) {
    // Cleared first so that the result does not depend on a backend left by an earlier test. Both
    // kinds of output then report failure through the result instead of throwing.
    set_output_backend({});
    PageList pages{"x"};
    auto r = write_pdf(pages, "out.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(print_pages(pages).ok);
    EXPECT_FALSE(write_pdf({}, "out.pdf").ok);
}

TEST(PrintKit, PrinterSettingsAreTheThreadsOwn) {
    PrinterSettings d;
    d.device = "Office";
    set_default_printer(d);
    std::string other_device;
    std::thread t([&] {
        PRINTER().device = "Labels";
        PRINTER().copies = 4;
    });
    t.join();
    // A new thread starts from the default printer, not from what the first thread set, so it sees
    // "Office" although "Labels" was chosen just before.
    std::thread t2([&] { other_device = PRINTER().device; });
    t2.join();
    EXPECT_EQ(other_device, "Office");
    set_default_printer({});
}

TEST(PrintFonts, ArialMeasuresAsLiberationSans) {
    EXPECT_EQ(resolve_face("Arial", FONT::regular).family, "Liberation Sans");
    EXPECT_EQ(resolve_face("Times New Roman", FONT::bold).family, "Liberation Serif");
    EXPECT_EQ(resolve_face("Courier New", FONT::regular).family, "Liberation Mono");
    // An unknown face gets a substitute instead of an error, so measuring and drawing go on with
    // the sans family.
    EXPECT_EQ(resolve_face("No Such Face", FONT::regular).family, "Liberation Sans");
    EXPECT_FALSE(resolve_face("Arial", FONT::bold | FONT::italic).file.empty());
    // H e l l o advance 1479+1139+455+455+1139 of 2048 units at 10 points.
    EXPECT_NEAR(text_width("Arial", FONT::regular, 10, "Hello"), 4667.0 / 2048 * 10 * 1000 / 72, 0.01);
    EXPECT_GT(text_width("Arial", FONT::bold, 10, "Hello"), text_width("Arial", FONT::regular, 10, "Hello"));
    EXPECT_NEAR(text_width("Arial", FONT::regular, 10, "€"), text_width("Arial", FONT::regular, 10, "0"), 0.01);
    EXPECT_EQ(barcode_face(" free 3 of 9 "), BarcodeFace::Code39);
    EXPECT_EQ(barcode_face("USPSTTF"), BarcodeFace::Postnet);
}


TEST(PrintPdf, TextStaysTextInItsPlaceAndMissingImagesAreLeftOut) {
    // Starting without the folder shows that write_pdf_file creates it, and keeps an old out.pdf
    // from passing for a new one.
    std::filesystem::remove_all("pdf");
    Report r;
    PageList pages;
    r.set_orientation(Landscape);
    r.set_body(500, 500, 10000, 7000);
    auto& d = r.detail("D", 400);
    d.add_string("?A", 0, 0, 3000, 200, "Prix: 12,50 € / £ «net»").font("Arial", 12, FONT::bold | FONT::underline);
    d.add_string("?B", 6000, 0, 2000, 200, "right side").right();
    d.add_image("?LOGO", 0, 200, 500, 200, "no/such/logo.png");
    d.add_ellipse("?E", 3000, 0, 500, 300).fill(0x00ff00);
    r.set_preview(&pages);
    r.PRINT("D");
    r.ENDPAGE();
    auto res = write_pdf_file(pages, "pdf/out.pdf", nullptr);
    ASSERT_TRUE(res.ok) << res.error;
    EXPECT_EQ(res.output, std::filesystem::absolute("pdf/out.pdf").string());
    std::string text = command_output("pdftotext -layout pdf/out.pdf -");
    EXPECT_NE(text.find("Prix: 12,50 € / £ «net»"), std::string::npos) << text;
    EXPECT_LT(text.find("Prix"), text.find("right side"));
    // Points are 72 to the inch, so the landscape page of 11 by 8.5 inches has to be reported as
    // 792 by 612.
    EXPECT_NE(command_output("pdfinfo pdf/out.pdf").find("792 x 612"), std::string::npos);
    // Where the text lands: pdftotext -bbox gives the word boxes in points.
    std::string boxes = command_output("pdftotext -bbox pdf/out.pdf -");
    auto at = boxes.find(">right<");
    ASSERT_NE(at, std::string::npos);
    auto line_start = boxes.rfind("<word", at);
    double xmin = std::stod(boxes.substr(boxes.find("xMin=\"", line_start) + 6));
    double right_w = text_width("Arial", FONT::regular, 10, "right side");
    // The box ends at 500 + 6000 + 2000 = 8500, and the text starts its own width to the left of
    // that. The factor 0.072 turns thousandths of an inch into points.
    EXPECT_NEAR(xmin, (500 + 8000 - right_w) * 0.072, 0.5);

    // The parent of this path is the PDF just written, a file and not a folder, so the output
    // cannot be created and the failure must show in the result.
    EXPECT_FALSE(write_pdf_file(pages, "pdf/out.pdf/x.pdf", nullptr).ok);
    EXPECT_FALSE(write_pdf_file({}, "pdf/empty.pdf", nullptr).ok);
}

namespace {

// The data of the stream object that starts at `at` (its /Length, inflated when deflated).
std::string stream_at(const std::string& pdf, size_t at) {
    const size_t dict_end = pdf.find(">>\nstream\n", at);
    if (dict_end == std::string::npos) return {};
    const std::string dict = pdf.substr(at, dict_end - at);
    const size_t len_at = dict.find("/Length ");
    if (len_at == std::string::npos) return {};
    // The length is read as a number written directly in the dictionary. A length kept in another
    // object would not be followed here.
    const size_t length = std::stoul(dict.substr(len_at + 8));
    // The marker ">>\nstream\n" is 10 characters long, so the data starts right after it. Cutting
    // by length and not by searching for the end matters because packed data may contain any
    // bytes.
    const std::string raw = pdf.substr(dict_end + 10, length);
    if (dict.find("/FlateDecode") == std::string::npos) return raw;
    std::string out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    char buf[65536];
    int rc;
    // Each round empties up to 64 KB of output. The loop ends at the stream's end or at an error,
    // and input that stops too early also counts as an error, so it cannot run forever.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    // Partial output is thrown away, so a damaged stream gives an empty string and fails the
    // callers' size or number checks.
    return rc == Z_STREAM_END ? out : std::string();
}

unsigned long big_endian(const std::string& s, size_t at, int bytes) {
    unsigned long v = 0;
    // The cast keeps bytes above 127 from being extended as negative numbers. Bytes 01 02 give 1 *
    // 256 + 2 = 258. The caller must make sure that at + bytes stays within the string.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + size_t(i)]);
    return v;
}

}  // namespace

// A long job's cross-reference stream and list of pages (written in pieces) point at every
// object and every page of the file: each object in the file where its entry says, each one
// in an object stream at the place its entry gives.
TEST(PrintPdf, EveryObjectOfALongJobIsWhereTheTableSays) {
    std::filesystem::remove_all("pdf_long");
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    auto& d = r.detail("D", 9000);
    int row = 0;
    d.add_string("?N", 0, 0, 2000, 200).bind(&row);
    r.set_preview(&pages);
    const int n = 10000;  // the list of pages is past one piece too
    for (row = 1; row <= n; ++row) r.PRINT("D");
    r.ENDPAGE();
    ASSERT_EQ(pages.size(), size_t(n));
    auto res = write_pdf_file(pages, "pdf_long/out.pdf", nullptr);
    // The 10000 page files are no longer needed once the PDF exists. They are removed before the
    // checks, so a failing ASSERT does not leave them lying about.
    remove_page_files(pages);
    ASSERT_TRUE(res.ok) << res.error;
    std::ifstream in("pdf_long/out.pdf", std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last startxref in the file is the one that counts. It is 10 characters long with its
    // line end, and the offset of the cross-reference stream follows.
    const size_t start = pdf.rfind("startxref\n");
    ASSERT_NE(start, std::string::npos);
    const size_t xref = std::stoul(pdf.substr(start + 10));
    const std::string head = pdf.substr(xref, pdf.find(">>", xref) - xref);
    ASSERT_NE(head.find("/Type /XRef"), std::string::npos) << head;
    const size_t count = std::stoul(head.substr(head.find("/Size ") + 6));
    const int width = std::stoi(head.substr(head.find("/W [1 ") + 6));
    EXPECT_GT(count, 10000u);  // a page and its content each
    const std::string table = stream_at(pdf, xref);
    // An entry holds one byte for the kind, width bytes for the place and two more for the index,
    // hence width + 3. With a width of 4 that makes 7 bytes an entry.
    const size_t entry = size_t(width) + 3;
    ASSERT_EQ(table.size(), count * entry);
    std::map<unsigned long, std::vector<unsigned long>> packed;  // object stream -> its objects
    size_t in_file = 0, in_streams = 0;
    // Object 0 is reserved by the format and has no body, so the walk starts at 1.
    for (size_t id = 1; id < count; ++id) {
        const size_t at = id * entry;
        const int kind = static_cast<unsigned char>(table[at]);
        // What this field means depends on the kind: a byte offset in the file for kind 1, the
        // number of the containing object stream for kind 2. The field after it gives the position
        // within that stream.
        const unsigned long where = big_endian(table, at + 1, width);
        const unsigned long second = big_endian(table, at + 1 + size_t(width), 2);
        if (kind == 0) continue;  // reserved and not needed (a font's map it did without)
        if (kind == 1) {
            const std::string obj = std::to_string(id) + " 0 obj\n";
            // The offset must hit the object's own heading exactly. One byte off, or the heading
            // of another object, fails.
            ASSERT_EQ(pdf.compare(where, obj.size(), obj), 0) << "object " << id;
            ++in_file;
        } else {
            ASSERT_EQ(kind, 2) << "object " << id;
            auto& list = packed[where];
            // The list grows to the index given, so entries may arrive in any order. An index that
            // no entry fills stays 0 and fails the comparison with the stream's own numbers below.
            if (list.size() <= second) list.resize(second + 1);
            list[second] = id;
            ++in_streams;
        }
    }
    EXPECT_GT(in_streams, 10000u / 2);  // every page's dictionary
    for (const auto& [stream, ids] : packed) {
        const size_t at = big_endian(table, stream * entry + 1, width);
        const std::string dict = pdf.substr(at, pdf.find(">>", at) - at);
        ASSERT_NE(dict.find("/Type /ObjStm"), std::string::npos) << "object stream " << stream;
        EXPECT_EQ(std::stoul(dict.substr(dict.find("/N ") + 3)), ids.size());
        // An object stream begins with pairs of object number and offset. Only the numbers are
        // compared with the table; the offsets are read just to get past them.
        std::istringstream numbers(stream_at(pdf, at));
        for (unsigned long id : ids) {
            unsigned long listed = 0, offset = 0;
            numbers >> listed >> offset;
            ASSERT_EQ(listed, id) << "object stream " << stream;
        }
    }
    EXPECT_GT(in_file, 10000u / 2);  // every page's content
    const std::string info = command_output("pdfinfo pdf_long/out.pdf");
    const size_t pages_at = info.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages_at + 6)), n) << info;
    // Leaving out the first letter matches both "Error" and "error" in the tool's output.
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    // The first page, one far into the run and the last one are sampled. Each must show its own
    // number, so a page list joined in the wrong order would be caught.
    for (int page : {1, 7000, n}) {
        const std::string p = std::to_string(page);
        EXPECT_EQ(command_output("pdftotext -f " + p + " -l " + p + " pdf_long/out.pdf - | tr -d '\\n\\f '"), p);
    }
    std::filesystem::remove_all("pdf_long");
}

TEST(PrintPdf, CharactersTheFaceLacksComeFromTheFallbackFont) {
    // A condition on the machine, not on the engine: without both fonts the widths and texts below
    // could not be right, so the test stops here and says which packages it needs.
    ASSERT_EQ(fallback_programs().size(), 2u) << "the CJK fallback fonts (fonts-droid-fallback, fonts-alee) are missing";
    // Measured with the font that draws them: an ideograph is a full em, not a missing glyph's box.
    EXPECT_NEAR(text_width("Arial", FONT::regular, 10, "中"), 10 * 1000.0 / 72, 0.5);
    // A mixed text is measured piece by piece, each character with the font that draws it, so its
    // width is the sum of its parts.
    EXPECT_NEAR(text_width("Arial", FONT::regular, 10, "A中"),
                text_width("Arial", FONT::regular, 10, "A") + text_width("Arial", FONT::regular, 10, "中"), 0.01);
    std::filesystem::remove_all("pdf_cjk");
    Report r;
    PageList pages;
    r.set_body(500, 500, 7500, 9000);
    auto& d = r.detail("D", 400);
    d.add_string("?A", 0, 0, 6000, 200, "Customer: 王小明 (株式会社) 김민준 Ltd").font("Arial", 12, FONT::bold);
    r.set_preview(&pages);
    r.PRINT("D");
    r.ENDPAGE();
    auto res = write_pdf_file(pages, "pdf_cjk/out.pdf", nullptr);
    ASSERT_TRUE(res.ok) << res.error;
    std::string text = command_output("pdftotext pdf_cjk/out.pdf -");
    EXPECT_NE(text.find("Customer: 王小明 (株式会社) 김민준 Ltd"), std::string::npos) << text;
    std::string fonts = command_output("pdffonts pdf_cjk/out.pdf");
    // Both fallback fonts must be listed in the PDF: the one line holds Chinese, Japanese and
    // Korean text, which a single fallback does not cover here.
    EXPECT_NE(fonts.find("DroidSansFallback"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Bandal"), std::string::npos) << fonts;
}

TEST(PrintKit, WithoutAPageListTheReportPrintsAtClose) {
    std::vector<size_t> jobs;
    std::string title;
    OutputBackend b;
    b.print = [&](const PageList& p, const PrinterSettings&, const std::string& t) {
        jobs.push_back(p.size());
        title = t;
        // The pages are loaded inside the callback because the backend has to be able to read them
        // at this moment, while the job is being printed.
        for (auto& n : p) EXPECT_TRUE(Page::load(n)) << n;
        return PrintResult{true, {}, {}};
    };
    set_output_backend(b);
    {
        Report r("Direct");
        r.set_body(500, 500, 7500, 9000);
        // One band of 6000 fits in a body of 9000 but two do not, so the two prints make two
        // pages.
        r.detail("D", 6000).add_string("?D", 0, 0, 100, 100, "x");
        r.OPEN();
        r.PRINT("D");
        r.PRINT("D");
        r.CLOSE();
    }
    // Checked after the report is gone: CLOSE sent one job with both pages, without an ENDPAGE
    // call, and the destructor did not send a second one.
    EXPECT_EQ(jobs, std::vector<size_t>{2});
    EXPECT_EQ(title, "Direct");
    // The print function refers to locals of this test, so leaving it installed would let a later
    // test call into variables that no longer exist.
    set_output_backend({});
}

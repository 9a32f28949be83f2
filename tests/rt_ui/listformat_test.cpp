/*
 * Parses list format strings into columns and groups, then uses a parsed format to turn a queue
 * row into cell texts and colours. Queue fields are numbered from 1 while the vectors start at 0.
 * A column's colours take the four fields after its value and an icon takes one, so a row must be
 * laid out in that order.
 */
#include <gtest/gtest.h>

#include "platform/rt/ui/listformat.h"

using namespace rt::ui;

TEST(ListFormat, ParsesColumnsOfABrowseFormat) {
    auto f = parse_list_format("45L(1)|M*~Cust #~C(0)@s10@#1#84L(1)|M*~Customer~C(0)@s40@#6#55L(2)_~Phone~@s30@");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->columns.size(), 3u);
    const auto& a = f->columns[0];
    EXPECT_EQ(a.width, 45);
    EXPECT_EQ(a.align, 'L');
    EXPECT_EQ(a.indent, 1);
    EXPECT_TRUE(a.right_border);
    EXPECT_TRUE(a.resizable);
    EXPECT_TRUE(a.colors);
    EXPECT_EQ(a.header, "Cust #");
    EXPECT_EQ(a.header_align, 'C');
    EXPECT_EQ(a.picture, "@s10");
    EXPECT_EQ(a.field, 1);
    EXPECT_EQ(f->columns[1].field, 6);
    // Without #n# the field follows the previous column's value and its extra fields.
    EXPECT_EQ(f->columns[2].field, 11);
    EXPECT_TRUE(f->columns[2].underline);
    EXPECT_FALSE(f->columns[2].colors);
    EXPECT_EQ(f->fields_used(), 11);
}

TEST(ListFormat, GroupsAndIcons) {
    auto f = parse_list_format("[10L(2)I@s1@30L~Name~@s20@](60)|~Who~11R(2)~Qty~@n6@");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->groups.size(), 1u);
    EXPECT_EQ(f->groups[0].width, 60);
    EXPECT_EQ(f->groups[0].header, "Who");
    // Group numbers start at 1, and 0 marks a column outside any group.
    EXPECT_EQ(f->columns[0].group, 1);
    EXPECT_TRUE(f->columns[0].icon);
    EXPECT_EQ(f->columns[1].field, 3);
    EXPECT_EQ(f->columns[2].group, 0);
    EXPECT_EQ(f->columns[2].align, 'R');
}

TEST(ListFormat, RejectsMalformed) {
    // In turn: an unclosed indent, header, group and picture, then a column with no width.
    for (const char* bad : {"45L(1|M", "45L~Head", "[45L", "45L@s10", "x"}) {
        std::string why;
        EXPECT_FALSE(parse_list_format(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST(ListFormat, FormatsRowsWithPicturesAndColours) {
    auto f = parse_list_format("40L*~No~@s3@#1#50R~Amount~@n-12.2@#6#");
    ASSERT_TRUE(f);
    // Field 1 is the first column's text, fields 2 to 5 its colours and field 6 the amount.
    // 16776960 is 0xFFFF00, and -1 passes through unchanged.
    QueueRow row{"ABCDE", "255", "-1", "0", "16776960", "-1234.5"};
    auto v = format_row(*f, row);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].text, "ABC");
    EXPECT_EQ(v[0].fg, 255);
    EXPECT_EQ(v[0].bg, -1);
    EXPECT_EQ(v[0].sel_fg, 0);
    EXPECT_EQ(v[0].sel_bg, 0xFFFF00);
    EXPECT_EQ(v[1].text, "-1,234.50");
    EXPECT_EQ(v[1].fg, -1);
    // A short row leaves the missing cells empty rather than failing.
    auto s = format_row(*f, QueueRow{"X"});
    EXPECT_EQ(s[0].text, "X");
    EXPECT_EQ(s[1].text, "");
}

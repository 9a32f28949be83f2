// Calendar questions and moments.
#include <gtest/gtest.h>

#include "platform/rt/date.h"
#include "routines/utilclasses/dates.h"

namespace {

using D = VSDATECLASS;
using DT = VSDATETIMECLASS;

// Checks the date and time helpers against fixed values. A date is a day number in which 4 is 1
// January 1801, so the number modulo 7 is the weekday with Sunday as 0. Times count hundredths of
// a second, and a moment is a real number with the date as its whole part and the time of day as
// its fraction. An argument of 0 means today to some methods and an empty value to others, which
// has a test of its own.
TEST(Dates, DayOfWeekAndWeekBounds) {
    EXPECT_EQ(D::DAYOFWEEK(4), 4);  // 1 January 1801, a Thursday
    EXPECT_EQ(D::FIRSTDAYOFWEEK(4), 0);
    EXPECT_EQ(D::LASTDAYOFWEEK(4), 6);
    // This variant counts Sunday as 1, so Thursday is 5 here and 4 in DAYOFWEEK.
    EXPECT_EQ(D::DAYOFWEEKSTD(4), 5);
    EXPECT_EQ(D::DOWASFULLTEXT(4), "Thursday");
    EXPECT_EQ(D::DOWASTEXT(4), "Thu");
    EXPECT_EQ(D::ISWEEKEND(4), 0);
    EXPECT_EQ(D::ISWEEKDAY(4), 1);
    EXPECT_EQ(D::ISWEEKEND(rt::DATE(12, 20, 2026)), 1);  // a Sunday
}

TEST(Dates, CalendarTable) {
    // Both week columns count blocks of seven days from the first day, whatever its weekday: (day
    // + 6) / 7 in whole numbers. Day 8 of the year falls in week 2, day 366 gives 372 / 7 = 53,
    // and the 31st of a month gives 37 / 7 = 5.
    struct Case {
        int m, d, y;
        int day_of_year, week_of_year, week_metric, days_in_month, leap;
    } cases[] = {
        {1, 7, 2026, 7, 1, 1, 31, 0},
        {1, 8, 2026, 8, 2, 2, 31, 0},
        {12, 31, 2024, 366, 53, 5, 31, 1},
        {2, 10, 2004, 41, 6, 2, 29, 1},
        {2, 10, 2003, 41, 6, 2, 28, 0},
        {3, 1, 2026, 60, 9, 1, 31, 0},
        {1, 1, 2026, 1, 1, 1, 31, 0},
        {5, 2, 2026, 122, 18, 1, 31, 0},
    };
    for (const auto& c : cases) {
        int32_t date = rt::DATE(c.m, c.d, c.y);
        SCOPED_TRACE(std::to_string(c.m) + "/" + std::to_string(c.d) + "/" + std::to_string(c.y));
        EXPECT_EQ(D::DAYOFYEAR(date), c.day_of_year);
        EXPECT_EQ(D::WEEKOFYEAR(date), c.week_of_year);
        EXPECT_EQ(D::WEEKOFMONTHMETRIC(date), c.week_metric);
        EXPECT_EQ(D::DAYSINMONTH(date), c.days_in_month);
        EXPECT_EQ(D::ISLEAPYEAR(date), c.leap);
        EXPECT_EQ(D::FIRSTDAYOFMONTH(date), rt::DATE(c.m, 1, c.y));
        EXPECT_EQ(D::LASTDAYOFMONTH(date), rt::DATE(c.m, c.days_in_month, c.y));
    }
    // WEEKOFMONTH counts from the month's first Sunday, and days before it belong to the last week
    // of the month before. For 1 January 2026 the weeks begin on 7, 14, 21 and 28 December, so the
    // answer is 4.
    EXPECT_EQ(D::WEEKOFMONTH(rt::DATE(1, 7, 2026)), 1);   // January 2026's first Sunday is the 4th
    EXPECT_EQ(D::WEEKOFMONTH(rt::DATE(3, 1, 2026)), 1);
    EXPECT_EQ(D::WEEKOFMONTH(rt::DATE(1, 1, 2026)), 4);   // December 2025 from Sunday the 7th
    EXPECT_EQ(D::WEEKOFMONTH(rt::DATE(5, 2, 2026)), 4);   // April 2026 from Sunday the 5th
    EXPECT_EQ(D::WEEKOFMONTH(rt::DATE(4, 4, 2026)), 5);   // March 2026 from Sunday the 1st
    EXPECT_EQ(D::WEEKOFMONTH(rt::DATE(5, 31, 2026)), 5);  // May's first Sunday is the 3rd
    EXPECT_EQ(D::LASTDAYOFMONTH(rt::DATE(12, 5, 2026)), rt::DATE(12, 31, 2026));
}

TEST(Dates, ZeroIsTodayExceptWhereItIsNot) {
    int32_t today = rt::TODAY();
    EXPECT_EQ(D::DAYOFWEEK(0), today % 7);
    EXPECT_EQ(D::FIRSTDAYOFMONTH(0), D::FIRSTDAYOFMONTH(today));
    // Formatting and the metric week do not read 0 as today: they give an empty text and 0.
    EXPECT_EQ(D::FORMATDATE(0, "@d1"), "");
    EXPECT_EQ(D::WEEKOFMONTHMETRIC(0), 0);
    EXPECT_EQ(D::MONTHASFULLTEXT(0), D::MONTHASFULLTEXT(today));
}

TEST(Dates, PictureChosenByItsNumber) {
    int32_t date = rt::DATE(3, 5, 2026);
    // The second and third characters name the picture: "x6" is d6, "D10" d10, "@d6" (d, then
    // 6) no number at all, so d17.
    EXPECT_EQ(D::FORMATDATE(date, "x6"), " 5/03/2026");
    EXPECT_EQ(D::FORMATDATE(date, "D10"), "2026/03/05");
    EXPECT_EQ(D::FORMATDATE(date, "@d6"), D::FORMATDATE(date, "x17"));
    // 99 names no date picture, so it ends at 17 like a text without a number.
    EXPECT_EQ(D::FORMATDATE(date, "x99"), D::FORMATDATE(date, "x17"));
    EXPECT_EQ(D::MONTHASFULLTEXT(date), "March");
    EXPECT_EQ(D::MONTHASTEXT(date), "Mar");
    int32_t time = rt::TIME(14, 5, 9);
    EXPECT_EQ(DT::FORMATTIME(time, "T4"), "14:05:09");
    // Time pictures fall back to 7, both for a number out of range and for "@t4", whose second
    // character is no digit.
    EXPECT_EQ(DT::FORMATTIME(time, "T9"), DT::FORMATTIME(time, "T7"));
    EXPECT_EQ(DT::FORMATTIME(time, "@t4"), DT::FORMATTIME(time, "T7"));
    EXPECT_EQ(DT::FORMATTIME(0, "T4"), "");
}

TEST(DateTimes, MomentsSplitAddRoundAndCompare) {
    int32_t date = rt::DATE(6, 15, 2026), time = rt::TIME(10, 30);
    double m = DT::ASREAL(date, time);
    EXPECT_EQ(DT::GETDATE(m), date);
    EXPECT_NEAR(DT::GETTIME(m), time, 1);  // truncation may lose a hundredth
    // With a time of 0 the moment is the bare date, without a fraction.
    EXPECT_EQ(DT::ASREAL(date, 0), double(date));

    double later = m;
    // 10:30 plus 14 hours is 24:30, which carries into the date and leaves 0:30 on the next day.
    DT::ADDHOURS(later, 14);  // over midnight
    EXPECT_EQ(DT::GETDATE(later), date + 1);
    EXPECT_NEAR(DT::GETTIME(later), rt::TIME(0, 30), 1);
    DT::ADDMINUTES(later, -30);
    DT::ADDSECONDS(later, 1);
    // 0:30 less 30 minutes plus one second leaves 0:00:01, still on the later date.
    EXPECT_NEAR(DT::GETTIME(later), rt::TIME(0, 0, 1), 1);

    // The last argument is the step to which times are cut before comparing; 1 is a single
    // hundredth. The result is -1, 0 or 1.
    EXPECT_EQ(DT::COMPARE(m, later, 1), -1);
    EXPECT_EQ(DT::COMPARE(later, m, 1), 1);
    // Ten minutes apart, equal to the hour.
    int32_t step = 360000;
    EXPECT_EQ(DT::COMPARE(date, rt::TIME(10, 5), date, rt::TIME(10, 15), step), 0);
    EXPECT_EQ(DT::COMPARE(date, rt::TIME(10, 5), date, rt::TIME(10, 15), 1), -1);
    // Times are cut down to the step, not rounded to the nearest: 10:59 becomes 10:00, not 11:00.
    EXPECT_NEAR(DT::GETTIME(DT::ROUNDTIME(DT::ASREAL(date, rt::TIME(10, 59)), step)), 10 * step, 1);

    // With one argument the moment is compared with the present, so tomorrow gives 1 and yesterday
    // -1.
    EXPECT_EQ(DT::COMPARE(DT::ASREAL(rt::TODAY() + 1, 1)), 1);
    EXPECT_EQ(DT::COMPARE(DT::ASREAL(rt::TODAY() - 1, 1)), -1);
    double now = DT::ASREAL(0, 0);
    // A zero date is read as today here; taken as a plain 0 it would fail this bound.
    EXPECT_GE(DT::GETDATE(now), rt::TODAY() - 1);
}

}  // namespace

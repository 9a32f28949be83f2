/*
 * Checks the calendar and clock arithmetic, where a date is a plain day count and a time is a
 * count of hundredths of a second. In both, zero means no value, so real values start at 1: day 1
 * is 12/29/1800 and midnight is 1. DATE takes month, day, year in that order.
 */
#include "platform/rt/date.h"

#include <gtest/gtest.h>

namespace {

TEST(Date, FixedPointsAndWeekdays) {
    EXPECT_EQ(rt::DATE(1, 1, 1801), 4);
    EXPECT_EQ(rt::DATE(12, 29, 1800), 1);
    EXPECT_EQ(rt::DATE(1, 1, 2000), 72687);
    // Weekdays follow from the day number modulo 7: 72687 leaves 6.
    EXPECT_EQ(rt::day_of_week(rt::DATE(1, 1, 2000)), 6);    // Saturday
    EXPECT_EQ(rt::day_of_week(rt::DATE(12, 17, 2026)), 4);  // Thursday
    EXPECT_EQ(rt::weekday_name(rt::day_of_week(rt::DATE(7, 4, 1976))), "Sunday");
}

TEST(Date, PartsRoundTripOverManyYears) {
    // A step of 17 days is shorter than any month, so every month in the range is sampled,
    // including February of 1900 and 2000.
    for (int32_t d = 4; d < rt::DATE(12, 31, 2100); d += 17) {
        ASSERT_EQ(rt::DATE(rt::MONTH(d), rt::DAY(d), rt::YEAR(d)), d) << d;
    }
    EXPECT_EQ(rt::YEAR(rt::DATE(2, 29, 2024)), 2024);
    EXPECT_EQ(rt::MONTH(rt::DATE(2, 29, 2024)), 2);
    EXPECT_EQ(rt::DAY(rt::DATE(2, 29, 2024)), 29);
}

TEST(Date, NoDateGivesZeroParts) {
    for (int32_t d : {0, -5}) {
        EXPECT_EQ(rt::DAY(d), 0);
        EXPECT_EQ(rt::MONTH(d), 0);
        EXPECT_EQ(rt::YEAR(d), 0);
    }
}

// The month is carried into the year first, then the day is counted from the first of that month.
// Month -1 of 2024 is thus November 2023, and day -1 of March 2024 is one day before February 29.
TEST(Date, OverflowRollsLikeTheRuntime) {
    struct Case {
        int m, d, y;
        int em, ed, ey;
    } cases[] = {
        {13, 1, 2023, 1, 1, 2024},   // month 13: January of the next year
        {3, 0, 2024, 2, 29, 2024},   // day 0: last day of the previous month
        {3, 0, 2023, 2, 28, 2023},
        {1, 0, 2024, 12, 31, 2023},
        {0, 15, 2024, 12, 15, 2023}, // month 0: December before
        {-1, 1, 2024, 11, 1, 2023},
        {25, 1, 2023, 1, 1, 2025},
        {2, 30, 2023, 3, 2, 2023},
        {3, -1, 2024, 2, 28, 2024},
        {1, 366, 2024, 12, 31, 2024},
    };
    for (const auto& c : cases) {
        const int32_t d = rt::DATE(c.m, c.d, c.y);
        EXPECT_EQ(rt::MONTH(d), c.em) << c.m << "/" << c.d << "/" << c.y;
        EXPECT_EQ(rt::DAY(d), c.ed) << c.m << "/" << c.d << "/" << c.y;
        EXPECT_EQ(rt::YEAR(d), c.ey) << c.m << "/" << c.d << "/" << c.y;
    }
    // The month's last day as reports compute it.
    EXPECT_EQ(rt::DATE(12 + 1, 1, 2024) - 1, rt::DATE(12, 31, 2024));
    // 1900 is divisible by 100 but not by 400, so its February has 28 days.
    EXPECT_EQ(rt::DATE(2 + 1, 1, 1900) - 1, rt::DATE(2, 28, 1900));
}

TEST(Date, OutOfRangeIsNoDate) {
    // One day before day 1, the first date that can be held.
    EXPECT_EQ(rt::DATE(12, 28, 1800), 0);
    EXPECT_EQ(rt::DATE(1, 1, 1700), 0);
    EXPECT_EQ(rt::DATE(1, 1, 10000), 0);
}

// The second argument is the current year. A two-digit year may lie up to 20 years ahead: from
// 2026, 46 is 2046 but 47 falls back to 1947. Years with a century pass unchanged.
TEST(Date, CenturyWindow) {
    EXPECT_EQ(rt::expand_year(46, 2026), 2046);
    EXPECT_EQ(rt::expand_year(47, 2026), 1947);
    EXPECT_EQ(rt::expand_year(0, 2026), 2000);
    EXPECT_EQ(rt::expand_year(99, 2085), 2099);
    // Near a century's end the window reaches into the next one.
    EXPECT_EQ(rt::expand_year(6, 2090), 2106);
    EXPECT_EQ(rt::expand_year(1999, 2026), 1999);
    // Two-digit years in DATE go through the window of the current year.
    const int this_year = rt::YEAR(rt::TODAY());
    EXPECT_EQ(rt::YEAR(rt::DATE(6, 1, this_year % 100)), this_year);
}

TEST(Date, TimesAndClock) {
    EXPECT_EQ(rt::TIME(0, 0), 1);
    const int32_t t = rt::TIME(17, 30, 45, 12);
    // 17:30:45.12 is 63045 seconds, giving 6304512 hundredths, plus one.
    EXPECT_EQ(t, ((17 * 60 + 30) * 60 + 45) * 100 + 12 + 1);
    EXPECT_EQ(rt::hour_of(t), 17);
    EXPECT_EQ(rt::minute_of(t), 30);
    EXPECT_EQ(rt::second_of(t), 45);
    EXPECT_EQ(rt::hundredths_of(t), 12);
    EXPECT_EQ(rt::hour_of(0), 0);
    const int32_t now = rt::CLOCK();
    EXPECT_GE(now, 1);
    // The day's last hundredth is 8640000.
    EXPECT_LE(now, rt::TIME(23, 59, 59, 99));
    EXPECT_GT(rt::TODAY(), rt::DATE(1, 1, 2020));
}

// A month outside 1 to 12 gives zero days or an empty name.
TEST(Date, MonthTables) {
    EXPECT_EQ(rt::days_in_month(2, 2000), 29);
    EXPECT_EQ(rt::days_in_month(2, 1900), 28);
    EXPECT_EQ(rt::days_in_month(13, 2000), 0);
    EXPECT_EQ(rt::month_name(9), "September");
    EXPECT_EQ(rt::month_abbrev(12), "Dec");
    EXPECT_EQ(rt::month_name(0), "");
}

}  // namespace

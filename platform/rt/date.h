#pragma once
// Dates and times as the application stores them.
//
// A date is a day number: 28 December 1800 is 0, 1 January 1801 is 4, and 0 means "no date".
// The day of the week is date % 7 (0 Sunday .. 6 Saturday).
// A time is hundredths of a second since midnight plus 1: 1 is midnight, 0 means "no time".
#include <cstdint>
#include <string>

namespace rt {

// Day number of month/day/year. Out-of-range parts roll over: month 13 is January of the next
// year, month 0 December of the previous one, day 0 the last day of the previous month (so
// DATE(m + 1, 1, y) - 1 is the last day of month m). A year from 0 to 99 is taken through the
// century window (expand_year). Gives 0 for a result before the first day or after 9999.
int32_t DATE(int month, int day, int year);

// Parts of a day number; 0 for 0 or a negative date.
int DAY(int32_t date);
int MONTH(int32_t date);
int YEAR(int32_t date);
// All three parts at once; false (and zeros) for no date.
bool date_parts(int32_t date, int& year, int& month, int& day);
// 0 Sunday .. 6 Saturday; 0 for no date as well (callers test for 0 first).
int day_of_week(int32_t date);

// Today's date and the current time of day from the local clock.
int32_t TODAY();
int32_t CLOCK();

// A time from its parts (no roll-over check beyond what the arithmetic gives).
int32_t TIME(int hours, int minutes, int seconds = 0, int hundredths = 0);
// Parts of a time; 0 for 0 (no time).
int hour_of(int32_t time);
int minute_of(int32_t time);
int second_of(int32_t time);
int hundredths_of(int32_t time);

// Century window for two-digit years: 0..99 becomes the year within [this_year - 79,
// this_year + 20] that ends in those digits (so in 2026, "46" is 2046 and "47" is 1947).
// Other years are returned as they are.
int expand_year(int year);
int expand_year(int year, int this_year);

bool is_leap_year(int year);
int days_in_month(int month, int year);  // 0 for a month outside 1..12

// "January".."December" and "Jan".."Dec"; "" outside 1..12.
const std::string& month_name(int month);
const std::string& month_abbrev(int month);
// "Sunday".."Saturday" for 0..6; "" otherwise.
const std::string& weekday_name(int day);

}  // namespace rt

/*
 * Converts between calendar dates and day numbers, and between clock times and counts of
 * hundredths, with name tables and month lengths beside them. Dates pass through a count of days
 * from 1970: DATE turns month, day and year into that count and subtracts kEpoch, while DAY,
 * MONTH, YEAR and date_parts add kEpoch back and split the result. Two-digit years go through
 * expand_year before any month arithmetic. A result or argument with no valid date or time gives 0
 * rather than an error.
 */
#include "platform/rt/date.h"

#include <chrono>
#include <ctime>

namespace rt {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t days_from_civil(int64_t y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its very end.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: 1 January has m + 9 = 10, and (153 * 10 + 2) / 5 gives 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

Civil civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out first, so that dividing by 365 gives the right year of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

const int64_t kEpoch = days_from_civil(1800, 12, 28);  // day number 0
// Uses kEpoch, so it must stay defined after it.
const int32_t kLastDay = int32_t(days_from_civil(9999, 12, 31) - kEpoch);

Civil civil_of(int32_t date) { return civil_from_days(int64_t(date) + kEpoch); }

std::tm local_now(int* hundredths) {
    // One reading serves both the seconds and the hundredths, so the two can't disagree.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (hundredths) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        *hundredths = int((ms % 1000) / 10);
    }
    return tm;
}

}  // namespace

int32_t DATE(int month, int day, int year) {
    int64_t y = expand_year(year);
    int64_t m = int64_t(month) - 1;
    // Month 0 makes m -1, and -((11 + 1) / 12) takes one year off; the next line turns -1 into 11,
    // December.
    y += m >= 0 ? m / 12 : -((11 - m) / 12);
    m = ((m % 12) + 12) % 12;
    // Wider than the valid range because the day can still bring the date back: DATE(1, 0, 10000)
    // is 31 December 9999.
    if (y < 1700 || y > 10000) return 0;
    const int64_t n = days_from_civil(y, int(m + 1), 1) + (int64_t(day) - 1) - kEpoch;
    if (n <= 0 || n > kLastDay) return 0;
    return int32_t(n);
}

int DAY(int32_t date) { return date > 0 ? civil_of(date).day : 0; }
int MONTH(int32_t date) { return date > 0 ? civil_of(date).month : 0; }
int YEAR(int32_t date) { return date > 0 ? civil_of(date).year : 0; }
bool date_parts(int32_t date, int& year, int& month, int& day) {
    if (date <= 0) {
        year = month = day = 0;
        return false;
    }
    const Civil c = civil_of(date);
    year = c.year, month = c.month, day = c.day;
    return true;
}

int day_of_week(int32_t date) { return date > 0 ? date % 7 : 0; }

int32_t TODAY() {
    const std::tm tm = local_now(nullptr);
    return DATE(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

int32_t CLOCK() {
    int cs = 0;
    const std::tm tm = local_now(&cs);
    return TIME(tm.tm_hour, tm.tm_min, tm.tm_sec, cs);
}

int32_t TIME(int hours, int minutes, int seconds, int hundredths) {
    // 13:45:30 gives 49530 seconds, stored as 4953001.
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1;
}

int hour_of(int32_t time) { return time > 0 ? (time - 1) / 360000 : 0; }
int minute_of(int32_t time) { return time > 0 ? (time - 1) / 6000 % 60 : 0; }
int second_of(int32_t time) { return time > 0 ? (time - 1) / 100 % 60 : 0; }
int hundredths_of(int32_t time) { return time > 0 ? (time - 1) % 100 : 0; }

int expand_year(int year) {
    // Read once, so the century window stays fixed while the process runs.
    static const int this_year = [] { return local_now(nullptr).tm_year + 1900; }();
    return expand_year(year, this_year);
}

int expand_year(int year, int this_year) {
    if (year < 0 || year > 99) return year;
    const int last = this_year + 20;
    // With this_year 2085, last is 2105: 3 becomes 2103, but 6 gives 2106, past last, so 2006.
    int y = last - last % 100 + year;
    if (y > last) y -= 100;
    return y;
}

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The year is used as given, without the century window.
int days_in_month(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

const std::string& month_name(int month) {
    static const std::string names[] = {"",     "January", "February",  "March",   "April",    "May",     "June",
                                        "July", "August",  "September", "October", "November", "December"};
    return names[month >= 1 && month <= 12 ? month : 0];
}

const std::string& month_abbrev(int month) {
    static const std::string names[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names[month >= 1 && month <= 12 ? month : 0];
}

const std::string& weekday_name(int day) {
    static const std::string names[] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                        "Thursday", "Friday", "Saturday", ""};
    return names[day >= 0 && day <= 6 ? day : 7];
}

}  // namespace rt

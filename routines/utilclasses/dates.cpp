/*
 * Answers calendar questions about day numbers and does arithmetic on moments, without keeping any
 * state. The date methods replace 0 by today and then work from the weekday and the first of a
 * month or year. The moment methods join and split the date and time through ASREAL, GETDATE and
 * GETTIME. Since a zero moment can stand for now, results for zero arguments depend on the clock.
 */
#include "routines/utilclasses/dates.h"

#include <cmath>

#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "routines/utilclasses/strings.h"

namespace {

int32_t or_today(int32_t date) { return date == 0 ? rt::TODAY() : date; }

// In C++ the remainder of a negative number is negative; the second step brings it back into 0..6,
// so -1 gives 6.
int32_t dow(int32_t date) { return ((date % 7) + 7) % 7; }

// The picture number read from the second and third characters of a picture text; out of
// 1..highest gives fallback.
int picture_number(std::string_view picture, int highest, int fallback) {
    std::string digits;
    // "d6" and "d 6" both give 6, while "d25" with a highest of 18 gives the fallback. At most two
    // digits are read, so the conversion cannot overflow.
    std::string_view s = picture.size() > 1 ? picture.substr(1, 2) : std::string_view{};
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') digits += s[i++];
    int n = digits.empty() ? 0 : std::stoi(digits);
    return n >= 1 && n <= highest ? n : fallback;
}

int32_t first_sunday(int month, int year) {
    int32_t first = rt::DATE(month, 1, year);
    int d = dow(first);
    // If the 1st is a Wednesday (3), 4 days are added and the first Sunday is the 5th.
    return d == 0 ? first : first + (7 - d);
}

}  // namespace

std::string VSDATECLASS::FORMATDATE(int32_t date, std::string_view picture) {
    // Here 0 means no date and gives an empty text, not today.
    if (date == 0) return {};
    return rt::CLIP(rt::FORMAT(double(date), "@d" + std::to_string(picture_number(picture, 18, 17))));
}

std::string VSDATECLASS::DOWASFULLTEXT(int32_t date) { return rt::weekday_name(DAYOFWEEK(date)); }

std::string VSDATECLASS::DOWASTEXT(int32_t date) { return rt::weekday_name(DAYOFWEEK(date)).substr(0, 3); }

std::string VSDATECLASS::MONTHASFULLTEXT(int32_t date) { return rt::month_name(rt::MONTH(or_today(date))); }

std::string VSDATECLASS::MONTHASTEXT(int32_t date) { return rt::month_abbrev(rt::MONTH(or_today(date))); }

int32_t VSDATECLASS::DAYOFWEEK(int32_t date) { return dow(or_today(date)); }

int32_t VSDATECLASS::DAYOFWEEKSTD(int32_t date) { return DAYOFWEEK(date) + 1; }

int32_t VSDATECLASS::DAYOFYEAR(int32_t date) {
    date = or_today(date);
    return date - rt::DATE(1, 1, rt::YEAR(date)) + 1;
}

// Weeks are blocks of seven days counted from 1 January, whatever its weekday: day 7 is in week 1
// and day 8 in week 2.
int32_t VSDATECLASS::WEEKOFYEAR(int32_t date) { return (DAYOFYEAR(date) + 6) / 7; }

// Counts blocks of seven from the 1st, so the 29th to the 31st fall in week 5.
int32_t VSDATECLASS::WEEKOFMONTHMETRIC(int32_t date) { return (rt::DAY(date) + 6) / 7; }

// Week 1 starts on the month's first Sunday. If that is the 5th, the 5th to the 11th are week 1,
// and the 1st to the 4th get their number from the previous month's count.
int32_t VSDATECLASS::WEEKOFMONTH(int32_t date) {
    date = or_today(date);
    int month = rt::MONTH(date), year = rt::YEAR(date);
    int32_t sunday = first_sunday(month, year);
    while (date < sunday) {
        // Stepping back from January leads to December of the year before.
        if (--month == 0) month = 12, --year;
        sunday = first_sunday(month, year);
    }
    return 1 + (date - sunday) / 7;
}

int32_t VSDATECLASS::FIRSTDAYOFWEEK(int32_t date) {
    date = or_today(date);
    return date - dow(date);
}

int32_t VSDATECLASS::LASTDAYOFWEEK(int32_t date) { return FIRSTDAYOFWEEK(date) + 6; }

int32_t VSDATECLASS::FIRSTDAYOFMONTH(int32_t date) {
    date = or_today(date);
    return rt::DATE(rt::MONTH(date), 1, rt::YEAR(date));
}

int32_t VSDATECLASS::LASTDAYOFMONTH(int32_t date) {
    date = or_today(date);
    // For December this asks for month 13, so it relies on rt::DATE carrying over into January of
    // the next year.
    return rt::DATE(rt::MONTH(date) + 1, 1, rt::YEAR(date)) - 1;
}

int32_t VSDATECLASS::DAYSINMONTH(int32_t date) { return rt::DAY(LASTDAYOFMONTH(date)); }

int32_t VSDATECLASS::ISLEAPYEAR(int32_t date) {
    date = or_today(date);
    // Takes the day before 1 March and lets the calendar tell whether it is the 29th.
    return rt::DAY(rt::DATE(3, 1, rt::YEAR(date)) - 1) == 29 ? 1 : 0;
}

int32_t VSDATECLASS::ISWEEKEND(int32_t date) {
    int d = DAYOFWEEK(date);
    return d == 0 || d == 6 ? 1 : 0;
}

int32_t VSDATECLASS::ISWEEKDAY(int32_t date) { return 1 - ISWEEKEND(date); }

std::string VSDATETIMECLASS::FORMATTIME(int32_t time, std::string_view picture) {
    if (time == 0) return {};
    return rt::CLIP(rt::FORMAT(double(time), "@t" + std::to_string(picture_number(picture, 8, 7))));
}

double VSDATETIMECLASS::ASREAL(int32_t date, int32_t time) {
    // Only when both are 0 is the present moment used; a time alone keeps date 0.
    if (date == 0 && time == 0) date = rt::TODAY(), time = rt::CLOCK();
    return double(date) + double(time) / kDay;
}

int32_t VSDATETIMECLASS::GETDATE(double moment) { return int32_t(std::trunc(moment)); }

// Truncates, so anything below a hundredth of a second is dropped.
int32_t VSDATETIMECLASS::GETTIME(double moment) { return int32_t((moment - std::trunc(moment)) * kDay); }

// The date is the whole part, so a sum past midnight moves to the next day by itself: 0.75 (18:00)
// plus 4,320,000 hundredths gives 1.25, 06:00 a day later. Negative counts go back.
void VSDATETIMECLASS::ADDHUNDREDTHS(double& moment, int32_t count) { moment += double(count) / kDay; }

// Counts multiply as 32-bit numbers, so callers keep them within about 5,965 hours.
void VSDATETIMECLASS::ADDSECONDS(double& moment, int32_t count) { ADDHUNDREDTHS(moment, int32_t(uint32_t(count) * 100u)); }

void VSDATETIMECLASS::ADDMINUTES(double& moment, int32_t count) { ADDSECONDS(moment, int32_t(uint32_t(count) * 60u)); }

// One hour passes down as 60 minutes, 3,600 seconds and 360,000 hundredths. The unsigned products
// avoid signed overflow, which is undefined.
void VSDATETIMECLASS::ADDHOURS(double& moment, int32_t count) { ADDMINUTES(moment, int32_t(uint32_t(count) * 60u)); }

double VSDATETIMECLASS::ROUNDTIME(double moment, int32_t step) {
    int32_t date = GETDATE(moment), time = GETTIME(moment);
    // Integer division rounds down to a multiple of step, in hundredths: 12,345 with a step of
    // 6,000 becomes 12,000. A step of 0 or less leaves the time alone.
    if (step > 0) time = time / step * step;
    return ASREAL(date, time);
}

int32_t VSDATETIMECLASS::COMPARE(double first, double second, int32_t step) {
    if (first == 0.0) first = ASREAL(0, 0);
    if (second == 0.0) second = ASREAL(0, 0);
    // Both sides are rounded down, so times of 6,000 and 11,999 on the same day are equal for a
    // step of 6,000. A step of 1 or less compares the moments as they are.
    if (step > 1) first = ROUNDTIME(first, step), second = ROUNDTIME(second, step);
    return first > second ? 1 : first < second ? -1 : 0;
}

int32_t VSDATETIMECLASS::COMPARE(int32_t first_date, int32_t first_time, int32_t second_date, int32_t second_time,
                                 int32_t step) {
    return COMPARE(ASREAL(first_date, first_time), ASREAL(second_date, second_time), step);
}

// Compares with the present: 1 for a moment still to come, -1 for one that has passed.
int32_t VSDATETIMECLASS::COMPARE(double moment) { return COMPARE(moment, ASREAL(0, 0), 1); }

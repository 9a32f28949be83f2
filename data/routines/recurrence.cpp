#include "data/routines/recurrence.h"

#include <algorithm>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"

namespace routines {

namespace {

int last_day_of_month(int32_t day) {
    const int m = rt::MONTH(day), y = rt::YEAR(day);
    return rt::DAY((m == 12 ? rt::DATE(1, 1, y + 1) : rt::DATE(m + 1, 1, y)) - 1);
}

// The day rule of the month and year cycles: any day from the document's own on, or with
// `exact` that day of the month itself (the month's last in a month too short for it), later
// only when the document's day was a Saturday or a Sunday.
bool day_rule(int32_t date, int32_t today, bool exact) {
    if (!exact) return today >= date;
    const int day = std::min(rt::DAY(date), last_day_of_month(today));
    if (day == rt::DAY(today)) return true;
    if (day > rt::DAY(today)) return false;
    const int weekday = date % 7;  // 0: Sunday
    return weekday == 0 || weekday == 6;
}

}  // namespace

bool recurrence_due(const std::string& cycle, int32_t date, int32_t today, bool exact) {
    if (date <= 0) return false;
    const std::string c = rt::CLIP(cycle);
    if (c == "Daily") return today - 1 >= date;
    if (c == "Weekly") return today == date + 7;
    if (c == "2 Weeks") return today == date + 14;
    if (c == "3 Weeks") return today == date + 21;
    int months = c == "Monthly" ? 1 : c == "Quarterly" ? 3 : c == "Semi-Annual" ? 6 : 0;
    if (months) {
        int due_month = rt::MONTH(date) + months;
        if (due_month > 12) due_month -= 12;
        return rt::MONTH(today) == due_month && day_rule(date, today, exact);
    }
    int years = c == "Annual" ? 1 : c == "Bi-Annual" ? 2 : 0;
    if (years)
        return rt::MONTH(date) == rt::MONTH(today) && rt::YEAR(date) + years == rt::YEAR(today) &&
               day_rule(date, today, exact);
    return false;
}

int32_t next_renewal(const std::string& cycle, int32_t date, bool exact) {
    if (date <= 0) return 0;
    // The longest cycle renews within its second year's month: past that it never does.
    const int32_t last = date + 2 * 366 + 31;
    for (int32_t day = date + 1; day <= last; ++day)
        if (recurrence_due(cycle, date, day, exact)) return day;
    return 0;
}

}  // namespace routines

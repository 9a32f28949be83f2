#include "data/routines/recurrence.h"

#include <algorithm>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"

namespace routines {

namespace {

int last_day_of(int month, int year) {
    return rt::DAY((month == 12 ? rt::DATE(1, 1, year + 1) : rt::DATE(month + 1, 1, year)) - 1);
}

// A cycle's length: in days, or else in months.
struct Cycle {
    int days = 0, months = 0;
};
Cycle cycle_of(const std::string& cycle) {
    const std::string c = rt::CLIP(cycle);
    if (c == "Daily") return {1, 0};
    if (c == "Weekly") return {7, 0};
    if (c == "2 Weeks") return {14, 0};
    if (c == "3 Weeks") return {21, 0};
    return {0, c == "Monthly"       ? 1
               : c == "Quarterly"   ? 3
               : c == "Semi-Annual" ? 6
               : c == "Annual"      ? 12
               : c == "Bi-Annual"   ? 24
                                    : 0};
}

// The `k`th cycle after `date`: the day it falls due, and the day it bills.
struct Due {
    int32_t from = 0, day = 0;
};
Due nth(const Cycle& c, int32_t date, int k, bool exact) {
    if (c.days) return {date + k * c.days, date + k * c.days};
    // Counted on from the document's own month and year, so December's monthly falls in January
    // of the next year and January's in February of the same one.
    const int from = rt::YEAR(date) * 12 + (rt::MONTH(date) - 1) + k * c.months;
    const int year = from / 12, month = from % 12 + 1;
    const int32_t day = rt::DATE(month, std::min(rt::DAY(date), last_day_of(month, year)), year);
    return {exact ? day : rt::DATE(month, 1, year), day};
}

}  // namespace

int32_t first_due(const std::string& cycle, int32_t date, bool exact) {
    const Cycle c = cycle_of(cycle);
    if (date <= 0 || (!c.days && !c.months)) return 0;
    return nth(c, date, 1, exact).from;
}

std::vector<int32_t> renewal_dates(const std::string& cycle, int32_t date, int32_t today, bool exact) {
    std::vector<int32_t> out;
    const Cycle c = cycle_of(cycle);
    if (date <= 0 || (!c.days && !c.months)) return out;
    for (int k = 1;; ++k) {
        const Due d = nth(c, date, k, exact);
        if (d.from > today) break;
        out.push_back(std::min(d.day, today));
    }
    return out;
}


bool recurrence_due(const std::string& cycle, int32_t date, int32_t today, bool exact) {
    const int32_t due = first_due(cycle, date, exact);
    return due != 0 && today >= due;
}

int32_t next_renewal(const std::string& cycle, int32_t date, bool exact) { return first_due(cycle, date, exact); }

}  // namespace routines

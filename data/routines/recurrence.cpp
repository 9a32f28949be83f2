#include "data/routines/recurrence.h"

#include <algorithm>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"

namespace routines {

namespace {

int last_day_of(int month, int year) {
    return rt::DAY((month == 12 ? rt::DATE(1, 1, year + 1) : rt::DATE(month + 1, 1, year)) - 1);
}

}  // namespace

int32_t first_due(const std::string& cycle, int32_t date, bool exact) {
    if (date <= 0) return 0;
    const std::string c = rt::CLIP(cycle);
    if (c == "Daily") return date + 1;
    if (c == "Weekly") return date + 7;
    if (c == "2 Weeks") return date + 14;
    if (c == "3 Weeks") return date + 21;
    const int months = c == "Monthly"       ? 1
                       : c == "Quarterly"   ? 3
                       : c == "Semi-Annual" ? 6
                       : c == "Annual"      ? 12
                       : c == "Bi-Annual"   ? 24
                                            : 0;
    if (!months) return 0;
    // Counted on from the document's own month and year, so December's monthly falls in January
    // of the next year and January's in February of the same one.
    const int from = rt::YEAR(date) * 12 + (rt::MONTH(date) - 1) + months;
    const int year = from / 12, month = from % 12 + 1;
    if (!exact) return rt::DATE(month, 1, year);
    return rt::DATE(month, std::min(rt::DAY(date), last_day_of(month, year)), year);
}

bool recurrence_due(const std::string& cycle, int32_t date, int32_t today, bool exact) {
    const int32_t due = first_due(cycle, date, exact);
    return due != 0 && today >= due;
}

int32_t next_renewal(const std::string& cycle, int32_t date, bool exact) { return first_due(cycle, date, exact); }

}  // namespace routines

#pragma once
// When a recurring invoice renews: the one rule of the recurring run, which renews it, and of
// the listing that says when it will.
#include <cstdint>
#include <string>
#include <vector>

namespace routines {

// The first day on which the next one of a recurring document dated `date` falls due. Daily:
// the day after its date. Weekly, 2 and 3 weeks: 7, 14 or 21 days on. Monthly, quarterly,
// semi-annual, annual and bi-annual: in the month 1, 3, 6, 12 or 24 months on (counted with the
// year), from that month's first day, or with `exact` from its day of the month (the month's last
// when the month is too short for it). Other cycle names ("None") never fall due: 0.
int32_t first_due(const std::string& cycle, int32_t date, bool exact);

// Whether the next one falls due by `today`: on its first day or any day after, so a run missed
// on that day renews the document at the next run instead of losing the recurrence.
bool recurrence_due(const std::string& cycle, int32_t date, int32_t today, bool exact);

// The renewals a run on `today` makes of a recurring document dated `date`: one for each cycle
// that has fallen due by today, each dated the day it fell due, oldest first, so a run after
// days without one bills every cycle missed and the schedule goes on as it was. The cycles are
// counted from `date` (a month too short for its day does not move the later ones). Without
// `exact`, a monthly-based cycle falls due on its month's first day and bills the cycle's own
// day of that month, or today when that day is still to come in today's month.
std::vector<int32_t> renewal_dates(const std::string& cycle, int32_t date, int32_t today, bool exact);

// The first day after `date` on which the recurring run renews the document; 0 when it never does.
int32_t next_renewal(const std::string& cycle, int32_t date, bool exact);

}  // namespace routines

#pragma once
// When a recurring invoice renews: the one rule of the recurring run, which renews it, and of
// the listing that says when it will.
#include <cstdint>
#include <string>

namespace routines {

// Whether the next one of a recurring document dated `date` falls due on `today`. Daily: any
// day after its date. Weekly, 2 and 3 weeks: that very day. Monthly, quarterly, semi-annual: in
// the month that follows by the cycle (its year not compared); annual and bi-annual: in the same
// month one or two years on. In those months the day is any from the document's own date on, or
// with `exact` its day of the month only (the month's last when the month is too short for it;
// later days too when the document's day was a weekend day). Other cycle names ("None") never
// fall due.
bool recurrence_due(const std::string& cycle, int32_t date, int32_t today, bool exact);

// The first day after `date` on which the recurring run renews the document; 0 when it never does.
int32_t next_renewal(const std::string& cycle, int32_t date, bool exact);

}  // namespace routines

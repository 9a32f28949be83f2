/*
 * Supplies the pieces the consolidation tables are built from: month names, a filter clause for
 * whole months, plain columns and a base listing with a date range. The members start from that
 * base and then override what differs.
 */
#include "platform/rt/date.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

std::string month_name(int month) {
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // The range is tested before the subtraction, so month 0 or 13 gives an empty string and never
    // indexes outside the table.
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string whole_months(const std::string& date_field) {
    const listing::Period& p = listing::period();
    const int32_t first = rt::DATE(rt::MONTH(p.start), 1, rt::YEAR(p.start));
    // The last day is found as the day before the first of the next month, which spares a table of
    // month lengths. A period from 10 March to 5 April becomes 1 March to 30 April. For an end in
    // December the month passed is 13, so rt::DATE has to carry it into January.
    const int32_t last = rt::DATE(rt::MONTH(p.end) + 1, 1, rt::YEAR(p.end)) - 1;
    return date_field + ">=" + std::to_string(first) + " and " + date_field + "<=" + std::to_string(last);
}

listing::Column field_column(const char* caption, const char* field, int width, std::string picture) {
    return {.caption = caption, .width = width, .cell = {.field = field, .picture = std::move(picture)}};
}

// Leaves date_field, groups and columns unset; the caller fills them in and may override the
// header range set here.
listing::Listing dated_member(const char* procedure, const char* title, const char* progress, const char* file_word,
                              const char* file, const char* key) {
    listing::Listing l;
    l.procedure = procedure;
    l.title = title;
    l.progress = progress;
    l.file_word = file_word;
    l.files = {file};
    l.primary = file;
    l.key = key;
    l.prompt = listing::Prompt::DateRange;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.totals = true;
    return l;
}

}  // namespace reports::consolidations

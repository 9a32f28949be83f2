#pragma once
// The year-end closeout without its window: the archive of the year first (read back whole),
// then the eleven steps, each one transaction over its files. A marker beside the archive says
// a closeout is under way; should the process die before the last step, recover() puts the
// archived files back, so the data folder holds either the closed year or the year as it was.
#include <cstdint>
#include <functional>
#include <string>

namespace exchange::closeout {

struct Options {
    int32_t end_date = 0;        // the cut-off date (inclusive)
    bool renumber = false;       // give the remaining invoices new numbers
    int32_t first_number = 0;    // from this one
    bool save_recurring = false;
};

// ".\eoy\EOY" + the cut-off year + ".zip".
std::string archive_name(int32_t end_date);
// Why the closeout cannot run ("" when it can): the date is required and must be a day; the
// new numbers must not meet an invoice that keeps its number. Reads the files; changes nothing.
std::string check(const Options& o);

// The steps in their order, for progress: their user texts.
const std::vector<std::string>& step_texts();

// Writes and verifies the archive, then runs the steps. `step_done(n)` after each (may be
// empty). 0 when the year is closed; else a code with `error` (the archive failed: nothing was
// changed; a step failed: the files were put back from the archive).
int run(const Options& o, std::string& error, const std::function<void(int)>& step_done = {});

// Whether a closeout was left unfinished (its marker is there), and putting its archive back.
bool pending();
int recover(std::string& error);

}  // namespace exchange::closeout

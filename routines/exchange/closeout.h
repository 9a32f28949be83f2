#pragma once
// The year-end closeout without its window: the archive of the year first (read back whole),
// then the eleven steps, each one transaction over its files. Its marker in the data folder
// (whole_folder.h) says a closeout is under way; should the process die before the last step,
// the next start puts the archived files back (undo), so the data folder holds either the
// closed year or the year as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <map>
#include <string>

namespace exchange::whole_folder {
class Marker;
}

namespace exchange::closeout {

struct Options {
    int32_t end_date = 0;        // the cut-off date (inclusive)
    bool renumber = false;       // give the remaining invoices new numbers
    int32_t first_number = 0;    // from this one
    bool save_recurring = false; // keep the year's recurring invoices (they go on renewing)
};

// The archives of the closeouts of the cut-off's year: "eoy/EOY" + the year + ".zip" for the
// first, "eoy/EOY<year>-2.zip", "-3" ... for later ones (`n`), so that a second closeout of a
// year never writes over the archive of the first.
std::string archive_name(int32_t end_date, int n = 1);
// The name the next closeout of that year writes: the first of them not on disk.
std::string next_archive_name(int32_t end_date);
// The archives of earlier closeouts of that year on disk, oldest first.
std::vector<std::string> archives_of_year(int32_t end_date);
// Why the closeout cannot run ("" when it can): the date is required and must be a day; the
// new numbers must not meet an invoice that keeps its number. Reads the files; changes nothing.
std::string check(const Options& o);

// The recurring invoices (flag 1, or 2 from an earlier closeout) dated on or before the cut-off:
// kept, and renewed as before, with `save_recurring`; else closed out with the year.
int recurring_in_year(const Options& o);

// The steps in their order, for progress: their user texts.
const std::vector<std::string>& step_texts();

// A closeout a step at a time (the window runs one on each tick of its progress window).
class Run {
public:
    explicit Run(const Options& o);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Checks, writes and verifies the archive, leaves the marker (held until finish): 0, or a
    // code with `error` (nothing was changed).
    int start(std::string& error);
    // Runs the next step in its transaction; false when none is left or it failed.
    bool next();
    size_t done() const { return next_; }
    // The archive start() wrote (the data files as they were before this closeout).
    const std::string& archive() const { return archive_; }
    // The end: 0 when every step ran; else (failed, or stopped early) the archive is put back
    // and a code is returned with `error` saying so.
    int finish(std::string& error);

private:
    struct Files;
    Options o_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<whole_folder::Marker> marker_;
    std::string archive_;
    size_t next_ = 0;
    size_t committed_ = 0;  // steps that changed the files
    bool group_runs_ = false;
    int64_t memos_at_start_ = 0;  // credit memos on file when the closeout began
    bool failed_ = false;
    std::string error_;
    std::map<std::string, double> movements_before_;  // what the stored movements made of each item's on hand
};

// Writes and verifies the archive, then runs the steps. `step_done(n)` after each (may be
// empty). 0 when the year is closed; else a code with `error` (the archive failed: nothing was
// changed; a step failed: the files were put back from the archive).
int run(const Options& o, std::string& error, const std::function<void(int)>& step_done = {});

// Whether a closeout is under way or was left unfinished (its marker is there).
bool pending();
// The checksum a closeout writes beside its archive's name and year: the archive's checksum
// keyed with the stations' key file, so that no tool without that key makes one ("" when this
// station has no key file).
std::string marker_sum(const std::string& archive, int year);
// Whether a closeout's marker names the archive that closeout wrote: this folder's
// archive_name() of the year it names, a plain file there, with the checksum written beside
// it. "" when it does (`archive` is then its name), else why not.
std::string marked_archive(const std::string& marker, std::string& archive);
// Puts the archive a closeout wrote before it began back in place of the data files.
int undo(const std::string& archive, std::string& error);

}  // namespace exchange::closeout

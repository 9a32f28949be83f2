#pragma once
// What every station's start does to the data folder after a closeout or restore left half done
// is finished or undone (whole_folder.h), before anything else reads or copies a data file.
#include <cstdint>
#include <string>
#include <vector>

namespace exchange::start_check {

// Opens every data file of the folder once, so that a save a killed station left half made is
// rolled back now, by whatever path that station reached the folder, and not when (or after)
// the file is first read, copied into a backup or taken into a closeout's archive. Nothing else
// changes. The files that could not be opened, with why.
std::vector<std::string> recover_files();

// A file of numbered documents (invoices, credit memos, purchase orders) that holds none, while
// other files name its documents: it was removed or emptied while the program was closed.
struct Lost {
    std::string file;                   // "Invoice.Tps"
    std::string documents;              // "invoices"
    int64_t highest = 0;                // the highest number the other files name
    std::vector<std::string> named_by;  // "Finance.Tps", ...
};
// Finds them and has each number its documents on past the numbers the other files name (its
// floor), so that no new document takes the number of a lost one whose rows name it.
std::vector<Lost> lost_documents();
// What the supervisor is told of them ("" when none).
std::string told(const std::vector<Lost>& lost);

}  // namespace exchange::start_check

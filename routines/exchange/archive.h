#pragma once
// Archives of the data folder: what goes in, checking an archive, and putting one back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace exchange::archive {

// The data files of the folder on disk (".\data"), tag files left out: {entry, path}.
struct DataFile {
    std::string entry;  // "data/Customer.Tps"
    std::string path;   // "data/Customer.Tps" as found on disk
};
std::vector<DataFile> data_files();

// Whether a name is one of this system's data files ("Customer.Tps", without regard to case;
// the tag files are not).
bool is_data_file_name(const std::string& name);

// Writes the data files into `archive` (deflate level 5) and reads every entry back; 0 when
// the archive is complete and sound, else a code with `error` saying why.
int write_data_archive(const std::string& archive, std::string& error);

// Deletes the tag files (passed over when missing or in use).
void delete_tag_files();

struct RestorePlan {
    std::vector<std::string> accepted;  // entry names of data files
    std::vector<std::string> refused;   // "entry: why"
    uint64_t bytes = 0;                 // what the accepted files take on disk
};
// Reads and checks the archive: entries that are not data files of this system under "data/"
// are refused (absolute paths, "..", links, folders, other files) and listed; a data file that
// is not the head of a whole database of this system, a name given twice, or files that do not
// fit the free space of the data folder refuse the whole archive. 0 or a code with `error`.
int plan_restore(const std::string& archive, RestorePlan& plan, std::string& error);

// The data files among `plan.accepted` that some instance (a thread or station) holds open:
// their names.
std::vector<std::string> files_in_use(const RestorePlan& plan);

// Where a restore has got to: the files taken out and checked, then swapped in.
struct RestoreProgress {
    enum Stage { Checking, Replacing } stage;
    size_t done, total;
};

// Takes the accepted files out into a folder of their own inside the data folder, checks each
// through (an intact database of this system, of a structure this program knows, a newer one
// refused), and only then swaps them in all together (whole_folder.h): a failure before the
// swap replaces nothing; a crash inside it is finished at the next start. 0 or a code with
// `error`.
int restore(const std::string& archive, const RestorePlan& plan, std::string& error,
            const std::function<void(const RestoreProgress&)>& progress = {});

}  // namespace exchange::archive

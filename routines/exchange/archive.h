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

// Why the database at `path` cannot stand as the data file `name` ("" when it can): a data file
// of this system, whole, holding exactly the table and keys of its declaration.
std::string check_data_file(const std::string& path, const std::string& name);

// Writes the data files into `archive` (deflate level 5): one moment of all of them, copied
// through the storage engine under one read transaction over every file (saves at other
// stations wait meanwhile), each copy checked whole (integrity and schema), then every entry
// read back; 0 when the archive is complete and sound, else a code with `error` saying why.
// `progress`: 0..100. Without `replace`, an archive already of that name is never replaced
// (the write fails instead).
int write_data_archive(const std::string& archive, std::string& error, const std::function<void(int)>& progress = {},
                       bool replace = true);

// Deletes the tag files and saved tag sets, none of which an archive holds, unless another
// station is in the folder or another window or process has one of them open: then all stay
// (they are that station's lists). True when they went (or there were none).
bool delete_tag_files();

// Room a restore keeps free on the data folder's disk beyond the files it puts in (their
// journals, the folder's own writes); megabytes as the messages give them.
inline constexpr uint64_t kRestoreSpareBytes = 16u << 20;
std::string megabytes(uint64_t bytes);

struct RestorePlan {
    std::vector<std::string> accepted;  // entry names of data files
    std::vector<std::string> refused;   // "entry: why"
    uint64_t bytes = 0;                 // what the accepted files take on disk
    bool users_kept = false;            // the archive's users store is left out: the live one stays
};
// Reads and checks the archive: entries that are not data files of this system under "data/"
// are refused (absolute paths, "..", other files) and listed; a data file's entry that cannot
// be put back (a link, a folder, not the head of a whole database of this system), a name given
// twice, or files that do not fit the free space of the data folder refuse the whole archive.
// The users store ("Access.Tps") is put back only with `replace_users` (the supervisor's
// restore); else it is left out and users_kept says so (as it is when the archive has none).
// With `every_file`, an archive that lacks a data file the folder holds is refused whole (a
// restore puts back all of them or none); without, such a file stays as it is (the undo of a
// closeout, whose archive holds the folder as it was before the closeout made any file).
// 0 or a code with `error`.
int plan_restore(const std::string& archive, RestorePlan& plan, std::string& error, bool replace_users = false,
                 bool every_file = true);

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

#pragma once
// File maintenance without its window: one action on one data file.
#include <string>
#include <vector>

#include "checking/check.h"
#include "platform/rt/file/decl.h"

namespace exchange::maintenance {

// The 26 data files the window lists, in character-code order ("Account" ... "Vendor").
const std::vector<std::string>& file_names();
const rt::file::FileDecl* decl_of(const std::string& name);

struct Outcome {
    std::string records;  // the record count, "?" when unknown, "" unchanged
    std::string disk;     // the disk name or "Error n : text", "" unchanged
    std::string message;  // what the person is told ("" nothing)
};
// "Build", "Fix" (check and repair), "Freshen", "Create", "Info", "Pack" or "Release".
Outcome act(const std::string& action, const std::string& name);

// What the folder check tells the person: that the folder passed, or how many faults it found,
// the first of them and where the whole list was written ("" none).
std::string folder_check_report(const std::vector<std::string>& violations, const std::string& list_file);
// The folder check of the data folder after a whole-folder operation, as words to add to what
// the person is told: "" when the folder passed, else "|" and the report (the list written).
std::string checked_folder_words(const checking::Options& options = {});

// Writes the check's list to `path` for printing; the path, or "" when it could not be written.
std::string write_check_list(const std::vector<std::string>& violations, const std::string& path);

}  // namespace exchange::maintenance

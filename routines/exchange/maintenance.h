#pragma once
// File maintenance without its window: one action on one data file.
#include <string>
#include <vector>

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

}  // namespace exchange::maintenance

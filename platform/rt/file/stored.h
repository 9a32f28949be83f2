#pragma once
// Checks of a database file that is not one of the folder's open data files (a file taken out
// of an archive before it replaces one): they read only, write nothing and roll back no journal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/file/decl.h"

namespace rt::file {

// Whether `head` (the first 100 bytes or more of a file) is the head of a whole database of
// `size` bytes: "" when it is, else why not. Lets a file be refused before it is written out.
std::string check_database_head(std::string_view head, uint64_t size);

// What a stored database holds when it is a file this program can open.
struct StoredShape {
    std::string table;                 // the file's table
    std::vector<std::string> columns;  // the columns it has at the newest version
    int version = 0;                   // the newest structure version this program knows
};
// The shape of a declared data file.
StoredShape shape_of(const FileDecl& decl);

// Reads the database at `path` through (every page and record): "" when it is intact and of a
// structure this program opens (its version not newer than shape.version, and at that version every column there),
// else why not.
std::string check_stored_database(const std::string& path, const StoredShape& shape);

}  // namespace rt::file

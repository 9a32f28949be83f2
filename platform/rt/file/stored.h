#pragma once
// Database files that are not (yet) one of the folder's open data files: a file taken out of an
// archive before it replaces one, and the consistent copy of a folder's files a backup makes.
// The checks read only, write nothing and roll back no journal; such files are outside input and
// are opened the way untrusted databases are (defensive, no trusted schema, no extensions, no
// triggers or views run).
#include <cstdint>
#include <functional>
#include <optional>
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
    std::vector<std::string> indexes;  // the indexes its declaration makes (its keys)
    std::vector<std::string> tables;   // further tables of its own (a store of several tables)
    // The declared fields of its table with their types (none: its values are not held to any);
    // a sealed field is stored as text whatever its type.
    struct Field {
        std::string name;
        FieldType type;
        bool sealed = false;
    };
    std::vector<Field> fields;
};
// The shape of a declared data file.
StoredShape shape_of(const FileDecl& decl);

// Reads the database at `path` through: "" when it holds exactly the table(s) and indexes of
// its shape and nothing else (no trigger, view, other table or index), passes a full
// integrity check (every page, record and index entry against its row), and is of a structure
// this program opens (its version not newer than shape.version, and at that version every column
// there); else why not. With `threads` above 1 the full check runs in parts on that many
// connections at once (the pages and records on one, each index held against the rows on the
// others: what the engine's check finds, sooner on a large file) when the file's indexes are
// written as this system writes its keys, else as the engine's own check.
// With `values`, once all that holds, every value is held to its field's type as
// check_stored_values does (on the same walk of the rows when the check runs in parts).
std::string check_stored_database(const std::string& path, const StoredShape& shape, int threads = 1,
                                  bool values = false);
// Holds every value of the file's declared fields (StoredShape::fields) to the type this program
// writes there: a whole number within its field's range, a number, a text of UTF-8 without NUL
// bytes (a sealed field a text). "" when every value is so, else the first that is not. Reads
// every row: for a file taken from outside (a restore), not for a copy of the folder's own. With
// `threads` above 1, in ranges of rows on that many connections at once.
std::string check_stored_values(const std::string& path, const StoredShape& shape, int threads = 1);
// Whether the full check of the file at `path` can run in parts (its indexes are written as
// this system writes its keys).
bool checks_in_parts(const std::string& path, const StoredShape& shape);

// One consistent moment of several database files: each `from` copied to its `to` through the
// storage engine (SQLite's online backup) while a read transaction is held on every one of them
// at once, so that no save over several files is in one copy and not in another. Saves meanwhile
// wait for their locks as they wait for any other station's. The read locks are taken all
// together or not at all (never waiting while holding one), tried again until `wait_seconds`
// pass; `waiting(seconds)` is told while it waits and returns false to give up. "" when every
// copy was made, else why not (the copies made are left for the caller to remove).
struct Copy {
    std::string from, to;
};
std::string copy_consistent(const std::vector<Copy>& copies, int wait_seconds,
                            const std::function<bool(double)>& waiting = {});

// A live data file (one of the folder's, open or not): a save a killed station left half made
// is rolled back now. The file is opened as the engine opens it (read-write where the folder
// allows, through the VFS that finds its super-journal by whatever path the station reached the
// folder) and a value of its head read, which takes the read lock that rolls a hot journal back
// (its schema is not parsed); nothing else is read or changed (no structure brought up to date). Waits up to `wait_seconds` for a
// save running meanwhile. "" when done, else why not.
std::string recover_stored(const std::string& path, int wait_seconds);

// What the table `table` of the live data file at `path` holds: its rows, and the highest value
// of the whole-number column `column` among them (0 when none or no column is asked). nullopt
// when the file, the table or the column is not there. Table and column are this program's
// names, never outside input.
struct StoredCount {
    int64_t rows = 0;
    int64_t highest = 0;
};
std::optional<StoredCount> stored_count(const std::string& path, const std::string& table,
                                        const std::string& column = {}, int wait_seconds = 10);

}  // namespace rt::file

#pragma once
// The file-upgrade kit. Each native data file keeps its structure version (PRAGMA user_version)
// and its columns; the storage engine brings an older file to its declared structure when it
// opens it for writing (added columns, fields carried from a former name, rebuilt keys, all in
// one transaction). The kit adds what the programs around it rely on:
//   - declarations of the files a program expects, checked against the files' own declarations
//     so that the two can never disagree silently;
//   - a guarded open that looks at the stored file first: a file of a newer structure than this
//     program knows is refused rather than written with the older layout, a file that is no data
//     file is reported, an older file is upgraded even when opened read-only;
//   - an example (empty) file of a structure, and a copy of a file into a fresh one;
//   - a line for every upgrade done, through the reporter.
// Results are the runtime's error codes (also left in ERRORCODE()).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/file/file.h"

namespace upgrade {

// ---- Declarations --------------------------------------------------------------------------
// The folder the declared files live in (".\data"). flag is accepted for the callers' sake.
void ds_SetUPGPath(std::string folder, int flag);
std::string upg_path();
// Options by name, without regard to case: "SPCreate" 1 lets ds_FileOpen create a missing file
// (the default), 0 makes it answer 2; "BadFile" 0 reports an unreadable file and leaves it as it is.
void ds_SetOption(std::string_view name, int value);
int option(std::string_view name, int fallback = 0);
// A driver and the generic file of that driver; ignoring "AllFiles" is accepted and recorded.
void ds_AddDriver(std::string name, const rt::file::FileDecl* generic, int flag);
void ds_IgnoreDriver(std::string name, int flag);
// Declares a file: its kit label, prefix and structure version. Returns false (and reports)
// when they disagree with the file's own declaration, which the engine upgrades to.
bool ds_UsingFile(const rt::file::FileDecl& file, std::string_view label, std::string_view prefix, int version);
// A field of the file declared last that carries a former name ("CUS:ShippingMethod",
// "Cus:DisplayShipping"). Returns false (and reports) when the file's declaration does not carry it.
bool ds_AlternateFieldName(std::string_view current, std::string_view former);
// The version declared for a file, 0 when it was not declared.
int declared_version(const rt::file::FileDecl& file);
// Forgets every declaration and option (tests).
void reset();

// ---- What is stored ------------------------------------------------------------------------
struct Stored {
    bool exists = false;
    bool data_file = false;  // a readable data file holding the file's table
    int version = 0;         // PRAGMA user_version
    std::vector<std::string> columns;
    std::string problem;     // why it is not a data file
};
// Looks at the closed file on disk without changing it.
Stored inspect(const rt::file::File& f);

// ---- Operations ----------------------------------------------------------------------------
// Opens like OPEN(f, mode) after looking at the stored file: 0, 2 missing (SPCreate 0),
// 36 not a data file, 47 a newer structure than declared, or OPEN's own code.
int ds_FileOpen(rt::file::File& f, int mode);
// Creates beside the closed file an empty file of its structure, the name with ".tpe" for its
// extension; returns that name, "1" when the file could not be read, "2" when it is not a data
// file, "3" when the example could not be created.
std::string ds_MakeTPE(rt::file::File& f);
// Copies the records of the closed file into a fresh file of its current structure and puts it
// in the file's place; the file is left as it was on any failure. Returns 0 or the error code.
int ds_UpGradeFileEx(rt::file::File& f, int flag);

// ---- Reporting -----------------------------------------------------------------------------
// Where the kit's lines go ("Customer: structure version 100 upgraded to 123"); none by default.
void set_reporter(std::function<void(const std::string& line)> reporter);
// The upgrades done in this process, in order.
struct Upgrade {
    std::string file;  // kit name
    int from = 0;
    int to = 0;
};
std::vector<Upgrade> upgrades_done();

}  // namespace upgrade

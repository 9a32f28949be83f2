#pragma once
// The seven files the comma files exchange, and the fields each offers: names as the header
// line writes them ("CUS:CustomerNo"), in record order without the record number, with the
// picture each is written by.
#include <string>
#include <string_view>
#include <vector>

#include "data/managers/managers.h"
#include "platform/rt/file/decl.h"
#include "platform/rt/file/file.h"

namespace exchange {

struct ExchangeField {
    std::string name;     // "CUS:CustomerNo": the header line's name
    std::string picture;  // "@s10"
    std::string caption;  // "Customer #": what the lists show a clerk (the form's caption)
};
using FieldList = std::vector<ExchangeField>;

// One file kind of the import and export windows.
struct Member {
    char code;                  // 'S', 'C', 'V', 'A', 'K', 'F', 'E' (IMP:FILENAME)
    const char* x;              // settings names: "Imp" + x + "UpdateRecords", "Exp" + x + "SaveSettings"
    data::FileId file;
    const char* import_name;    // "Win:ImportCustomer"
    const char* export_name;    // "Win:ExportCustomer"
    const char* match_target;   // the field an update finds the record by ("CUS:CustomerNo")
    const char* match_key;      // and its key ("CUS:CustomerNo_Key")
    const char* export_key;     // the order of the export walk
    const char* import_text;    // "Importing Customer Records"
    const char* export_text;    // "Exporting Customer Records"
    bool with_related;          // opened with its related files
};

const std::vector<Member>& members();
const Member& member(char code);
// The fields the member's file offers, with their default pictures and captions.
const FieldList& field_list(const Member& m);
// The caption of a field name of the member's list; the name itself when it has none.
std::string caption_of(const Member& m, std::string_view name);
// Whether a field is stored sealed (a card or bank number and its like).
bool is_sealed(const rt::file::FileDecl& file, const rt::file::FieldDecl& f);
// The record field a list name stands for (names compared exactly, then as the dictionary
// spells them); nullptr when the file has none.
const rt::file::FieldDecl* record_field(const rt::file::FileDecl& file, std::string_view name);
// Every field of any file but its record number, with a picture by its type (benchmarks and
// files without a list of their own).
FieldList all_fields(const rt::file::FileDecl& file);

}  // namespace exchange

#pragma once
// How a data file is declared: once, as a field list macro, from which the record struct, the
// table and its indexes all follow.
//
//   #define CUSTOMER_FIELDS(F) F(RECORDNO, Long, 0) F(CustomerNo, String, 10) F(Balance, Real, 0)
//   RT_RECORD(CustomerRecord, CUSTOMER_FIELDS)
//
// (in the dictionary, one F(...) per line, each line ending in a backslash)
//
// gives  struct CustomerRecord { int32_t RECORDNO; std::string CustomerNo; double Balance; ... }
// with a static field table (CustomerRecord::rt_fields()) that the storage engine reads and
// writes the buffer through. Widths count characters; STRING values are kept clipped of
// trailing spaces in the buffer and are cut to the width when stored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt::file {

enum class FieldType { Byte, Short, Long, Real, String, CString };

template <FieldType T> struct CType;
template <> struct CType<FieldType::Byte> { using type = uint8_t; };
template <> struct CType<FieldType::Short> { using type = int16_t; };
template <> struct CType<FieldType::Long> { using type = int32_t; };
template <> struct CType<FieldType::Real> { using type = double; };
template <> struct CType<FieldType::String> { using type = std::string; };
template <> struct CType<FieldType::CString> { using type = std::string; };

struct FieldDecl {
    const char* name;   // as the data dictionary spells it (without the prefix)
    FieldType type;
    int width;          // characters for String/CString, 0 for numbers
    void* (*address)(void* record);  // the field inside a record buffer
};

struct KeyComponent {
    std::string field;       // field name, matched without regard to case
    bool descending = false;
};

struct KeyDecl {
    std::string label;       // "CUS:CustomerNo_Key"
    std::vector<KeyComponent> components;
    bool nocase = true;
    bool opt = true;         // records whose components are all blank/zero are left out
    bool dup = false;        // false: unique
    bool primary = false;
    int auto_component = 0;  // 1-based component numbered on insert; 0 = none
};

class File;

enum class Driver {
    Native,  // the engine's own keyed file (SQLite)
    Basic,   // comma-delimited text, quoted strings with doubled quotes
    Ascii,   // plain text lines
    Dos,     // plain bytes, fixed-size records
};

struct FileDecl {
    std::string label;       // "CUSTOMER"
    std::string prefix;      // "CUS"
    std::string path;        // as declared: ".\data\Customer.Tps"
    std::string kit_name;    // "Customer" (also the file's name in messages before first use)
    int version = 0;         // structure version, kept in the file
    Driver driver = Driver::Native;
    bool create = true;      // create the file empty when it is opened and missing
    bool reclaim = false;
    const std::vector<FieldDecl>* fields = nullptr;  // the record struct's rt_fields()
    std::vector<KeyDecl> keys;
    // Fields that carry data from a former name when an older file is upgraded.
    std::vector<std::pair<std::string, std::string>> renamed;  // {field, former name}
    // The file's own step of an upgrade from an older structure version: runs inside the
    // upgrade's transaction once the columns are in place (it may read and write records of f);
    // false undoes the upgrade.
    bool (*upgrade)(File& f, int stored_version) = nullptr;
    size_t record_size = 0;  // sizeof the record struct
    void* (*new_record)() = nullptr;
    void (*delete_record)(void*) = nullptr;
    void (*copy_record)(void* to, const void* from) = nullptr;
    void (*clear_record)(void*) = nullptr;
    // Fields stored sealed through the codec (file.h: set_codec): payment credentials.
    std::vector<std::string> protected_fields;
    // Text drivers: the first line of the file names the fields (written by CREATE/EMPTY,
    // skipped when reading).
    bool header_line = false;
};

}  // namespace rt::file

#define RT_FIELD_MEMBER_(fname, ftype, fwidth) ::rt::file::CType<::rt::file::FieldType::ftype>::type fname{};
#define RT_FIELD_ENTRY_(fname, ftype, fwidth)                                                \
    ::rt::file::FieldDecl{#fname, ::rt::file::FieldType::ftype, fwidth,                       \
                          [](void* r) -> void* { return &static_cast<Self_*>(r)->fname; }},

// Declares the record struct NAME from a field-list macro FIELDS (see above).
#define RT_RECORD(NAME, FIELDS)                                                                 \
    struct NAME {                                                                               \
        FIELDS(RT_FIELD_MEMBER_)                                                                \
        static const std::vector<::rt::file::FieldDecl>& rt_fields() {                          \
            using Self_ = NAME;                                                                 \
            static const std::vector<::rt::file::FieldDecl> f{FIELDS(RT_FIELD_ENTRY_)};         \
            return f;                                                                           \
        }                                                                                       \
        bool operator==(const NAME&) const = default;                                           \
    };

// Fills the record-handling members of a FileDecl for record struct R.
namespace rt::file {
template <class R>
void bind_record(FileDecl& d) {
    d.fields = &R::rt_fields();
    d.record_size = sizeof(R);
    d.new_record = [] { return static_cast<void*>(new R{}); };
    d.delete_record = [](void* p) { delete static_cast<R*>(p); };
    d.copy_record = [](void* to, const void* from) { *static_cast<R*>(to) = *static_cast<const R*>(from); };
    d.clear_record = [](void* p) { *static_cast<R*>(p) = R{}; };
}
}  // namespace rt::file

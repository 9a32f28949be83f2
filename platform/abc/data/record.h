#pragma once
// Record copies and field access by declaration, for managers that work on any file.
#include <string>
#include <string_view>

#include "platform/rt/file/decl.h"

namespace abc {

// An owned copy of one record of a declared file.
class RecordCopy {
public:
    RecordCopy() = default;
    explicit RecordCopy(const rt::file::FileDecl& decl);
    RecordCopy(const rt::file::FileDecl& decl, const void* from);
    ~RecordCopy();
    RecordCopy(RecordCopy&& o) noexcept;
    RecordCopy& operator=(RecordCopy&& o) noexcept;
    RecordCopy(const RecordCopy&) = delete;
    RecordCopy& operator=(const RecordCopy&) = delete;

    void* get() const { return rec_; }
    explicit operator bool() const { return rec_ != nullptr; }
    void save(const void* from);         // copies from a buffer into this copy
    void restore(void* to) const;        // copies this copy into a buffer

private:
    const rt::file::FileDecl* decl_ = nullptr;
    void* rec_ = nullptr;
};

// A field's value, numbers as double (every integer type fits), text as it is.
struct FieldValue {
    bool text = false;
    double number = 0;
    std::string str;
};

FieldValue get_field(const rt::file::FieldDecl& f, const void* record);
void set_field(const rt::file::FieldDecl& f, void* record, const FieldValue& v);
// Blank text or zero.
void clear_field(const rt::file::FieldDecl& f, void* record);
// The highest value the field can hold (numbers only; text is left as it is).
void set_field_highest(const rt::file::FieldDecl& f, void* record);
// Equal values; text compared without trailing blanks, and without case when nocase.
bool same_value(const FieldValue& a, const FieldValue& b, bool nocase);

// Every field equal (text exactly, without trailing blanks).
bool same_record(const rt::file::FileDecl& decl, const void* a, const void* b);

// The field of a file by name, without regard to case; nullptr when there is none.
const rt::file::FieldDecl* find_field(const rt::file::FileDecl& decl, std::string_view name);

}  // namespace abc

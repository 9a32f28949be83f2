#pragma once
// A field of a data file by the name the data model gives it ("INV:InvoiceNo", prefix and field
// without regard to case), read and written in the calling thread's record buffer of its file.
// Declarations name fields this way, so that one frame reads the same fact of any file.
#include <string>

#include "data/managers/managers.h"
#include "platform/abc/data/record.h"
#include "platform/rt/ui/window.h"

namespace tables {

struct FieldRef {
    data::FileId file;
    const rt::file::FieldDecl* decl;

    abc::FieldValue get() const;
    void set(const abc::FieldValue& v) const;
    double number() const { return get().number; }
    // Text as stored; a number as its text.
    std::string text() const;
    // A window control bound to the field of the thread's buffer at the time of the call.
    rt::ui::Binding binding() const;
};

// Throws std::logic_error for a name the dictionary does not know: a declaration that names one
// stops its window at the first opening.
FieldRef field_ref(const std::string& name);

// The name of a field of `file` ("INV:" + "InvoiceNo").
std::string field_name(data::FileId file, const std::string& field);

}  // namespace tables

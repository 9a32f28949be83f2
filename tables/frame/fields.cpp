/*
 * Resolves names such as INV:Customer to a file and a field declaration, and reads, writes or
 * binds that field in the file's record buffer. The lookup by name happens once, in field_ref,
 * while each FieldRef method asks data::access for the buffer anew. Both text and binding treat a
 * type other than the four numeric ones as a std::string, so a type stored differently needs a
 * case in each.
 */
#include "tables/frame/fields.h"

#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace tables {

using rt::file::FieldType;

abc::FieldValue FieldRef::get() const { return abc::get_field(*decl, data::access(file)->Buffer()); }

void FieldRef::set(const abc::FieldValue& v) const { abc::set_field(*decl, data::access(file)->Buffer(), v); }

std::string FieldRef::text() const {
    void* v = decl->address(data::access(file)->Buffer());
    switch (decl->type) {
    case FieldType::Byte: return std::to_string(int(*static_cast<uint8_t*>(v)));
    case FieldType::Short: return std::to_string(*static_cast<int16_t*>(v));
    case FieldType::Long: return std::to_string(*static_cast<int32_t*>(v));
    case FieldType::Real: return rt::number_text(*static_cast<double*>(v));
    default: return *static_cast<std::string*>(v);
    }
}

rt::ui::Binding FieldRef::binding() const {
    void* v = decl->address(data::access(file)->Buffer());
    switch (decl->type) {
    case FieldType::Byte: return rt::ui::bind(*static_cast<uint8_t*>(v));
    case FieldType::Short: return rt::ui::bind(*static_cast<int16_t*>(v));
    case FieldType::Long: return rt::ui::bind(*static_cast<int32_t*>(v));
    case FieldType::Real: return rt::ui::bind(*static_cast<double*>(v));
    default: return rt::ui::bind(*static_cast<std::string*>(v));
    }
}

// Case does not matter in the prefix. Only the first file with that prefix is searched: if it
// lacks the field, the loop ends and the name throws, as does a name without a colon.
FieldRef field_ref(const std::string& name) {
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const std::string prefix = rt::UPPER(name.substr(0, colon));
        for (int i = 0; i < data::kFileCount; ++i) {
            const auto id = data::FileId(i);
            const auto& decl = data::file_decl(id);
            if (rt::UPPER(decl.prefix) != prefix) continue;
            if (const rt::file::FieldDecl* f = abc::find_field(decl, name.substr(colon + 1))) return {id, f};
            break;
        }
    }
    throw std::logic_error("no field named " + name);
}

std::string field_name(data::FileId file, const std::string& field) {
    return std::string(data::file_decl(file).prefix) + ":" + field;
}

}  // namespace tables

// Finding files, fields and keys by name: labels are not case-sensitive.
#include <cctype>

#include "data/dictionary/dictionary.h"

namespace data {
namespace {

// Unequal lengths are ruled out first, so one index is valid for both views and a mere beginning
// such as "CU" does not match "CUS".
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is required: std::tolower is undefined for a negative char, which
    // a byte above 127 can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Splits "CUS:CustomerNo" into "CUS" and "CustomerNo"; no colon gives an empty prefix.
std::pair<std::string_view, std::string_view> split(std::string_view name) {
    auto colon = name.find(':');
    if (colon == std::string_view::npos) return {{}, name};
    // Cuts at the first colon, so "A:B:C" gives "A" and "B:C".
    return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace

const FileEntry* find_file(std::string_view label_or_prefix) {
    // One trailing colon is dropped, so "CUS:" and "CUS" find the same file.
    if (!label_or_prefix.empty() && label_or_prefix.back() == ':') label_or_prefix.remove_suffix(1);
    for (const auto& e : all_files())
        if (same(e.decl->label, label_or_prefix) || same(e.decl->prefix, label_or_prefix)) return &e;
    return nullptr;
}

int field_index(const rt::file::FileDecl& file, std::string_view name) {
    auto [prefix, field] = split(name);
    // A bare name passes, but a given prefix must be this file's own; its label is not accepted
    // here.
    if (!prefix.empty() && !same(prefix, file.prefix)) return -1;
    const auto& fields = *file.fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (same(fields[i].name, field)) return static_cast<int>(i);
    return -1;
}

const rt::file::FieldDecl* find_field(const rt::file::FileDecl& file, std::string_view name) {
    int i = field_index(file, name);
    return i < 0 ? nullptr : &(*file.fields)[static_cast<size_t>(i)];
}

std::optional<FieldRef> find_field(std::string_view qualified_name) {
    auto [prefix, field] = split(qualified_name);
    if (prefix.empty()) return std::nullopt;
    const FileEntry* file = find_file(prefix);
    if (!file) return std::nullopt;
    // Passes the name without its prefix: find_file also accepts a file label before the colon,
    // which field_index would reject.
    int i = field_index(*file->decl, field);
    if (i < 0) return std::nullopt;
    return FieldRef{file, &(*file->decl->fields)[static_cast<size_t>(i)], i};
}

std::optional<rt::file::Key> find_key(std::string_view label) {
    std::string_view prefix = split(label).first;
    if (prefix.empty()) return std::nullopt;
    const FileEntry* file = find_file(prefix);
    if (!file) return std::nullopt;
    const auto& keys = file->decl->keys;
    // Compares the whole label, prefix included, so a key is found only if its stored label
    // carries the prefix too.
    for (size_t i = 0; i < keys.size(); ++i)
        if (same(keys[i].label, label)) return rt::file::Key{file->decl, static_cast<int>(i)};
    return std::nullopt;
}

}  // namespace data

#include "platform/rt/file/stored.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/stored_parts.h"

namespace rt::file {

using stored_detail::Reader;

namespace {

uint32_t be(std::string_view s, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

}  // namespace

std::string check_database_head(std::string_view head, uint64_t size) {
    static constexpr std::string_view kMagic{"SQLite format 3\0", 16};
    if (head.size() < 100 || head.substr(0, 16) != kMagic) return "not a database of this system";
    uint64_t page = be(head, 16, 2);
    if (page == 1) page = 65536;
    if (page < 512 || page > 65536 || (page & (page - 1))) return "not a database of this system";
    if (size % page) return "not a whole database (cut short or padded)";
    // The page count in the head is kept up to date by every writer since 2010: when it is,
    // the file must hold that many pages.
    const uint64_t pages = be(head, 28, 4);
    if (pages && be(head, 92, 4) == be(head, 24, 4) && pages * page != size)
        return pages * page > size ? "not a whole database (cut short)" : "not a whole database (it runs past its end)";
    return {};
}

StoredShape shape_of(const FileDecl& decl) {
    StoredShape s;
    s.table = decl.label.empty() ? "data" : decl.label;
    s.columns = {"rt_id", "rt_ver"};
    for (const auto& f : *decl.fields) s.columns.emplace_back(f.name);
    s.version = decl.version;
    for (const auto& k : decl.keys) s.indexes.push_back(k.label);
    s.tables = {"rt_floor"};  // the floors of its numbered keys (numbers.h)
    for (const auto& f : *decl.fields) {
        const bool sealed = std::any_of(decl.protected_fields.begin(), decl.protected_fields.end(),
                                        [&](const std::string& p) { return detail::iequals(p, f.name); });
        s.fields.push_back({f.name, f.type, sealed});
    }
    return s;
}

namespace {

bool named(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return detail::iequals(n, name); });
}

// What the file's schema holds beyond its own table(s) and the indexes of its keys: "" when
// nothing.
std::string foreign_schema(Reader& r, const StoredShape& shape) {
    std::vector<std::string> types, names, tables;
    if (!r.rows("SELECT type FROM sqlite_master ORDER BY rowid", types) ||
        !r.rows("SELECT name FROM sqlite_master ORDER BY rowid", names) ||
        !r.rows("SELECT tbl_name FROM sqlite_master ORDER BY rowid", tables) || types.size() != names.size() ||
        types.size() != tables.size())
        return "damaged (" + r.error() + ")";
    std::vector<std::string> own = shape.tables;
    own.push_back(shape.table);
    for (size_t i = 0; i < types.size(); ++i) {
        const std::string& type = types[i];
        const std::string& name = names[i];
        if (type == "table" && named(own, name)) continue;
        if (type == "index" && named(own, tables[i]) &&
            (named(shape.indexes, name) || name.rfind("sqlite_autoindex_", 0) == 0))
            continue;
        if (type == "index") return "not this file of this system (it holds the index " + name + ", which is none of its keys)";
        return "not this file of this system (it holds the " + type + " " + name + ")";
    }
    return {};
}

}  // namespace

std::string check_stored_database(const std::string& path, const StoredShape& shape, int threads, bool values) {
    Reader r(path);
    if (!r.ok()) return "not a database of this system (" + r.error() + ")";
    std::vector<std::string> out;
    if (!r.rows("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", out, &shape.table))
        return (r.not_a_database() ? "not a database of this system (" : "damaged (") + r.error() + ")";
    if (out.empty()) return "not this file of this system (it holds no " + shape.table + " table)";
    // Nothing but what its declaration makes: a trigger or a view in a file put in place of a
    // data file would run at the next save.
    if (std::string why = foreign_schema(r, shape); !why.empty()) return why;
    // Every page, record and index entry read through and held against its row: an index that
    // disagrees with its rows makes a walk by key miss records.
    std::optional<std::string> parts;
    std::string value_found;
    bool values_read = false;  // the walk of the rows held the values too
    if (threads > 1) {
        parts = stored_detail::check_by_digests(r, path, out.front(), shape, threads, values ? &value_found : nullptr);
        values_read = values && parts.has_value();
    }
    if (threads > 1 && !parts) parts = stored_detail::check_in_parts(r, path, out.front(), shape, threads);
    if (parts) {
        if (!parts->empty()) return *parts;
    } else {
        out.clear();
        if (!r.rows("PRAGMA integrity_check", out))
            return (r.not_a_database() ? "not a database of this system (" : "damaged (") + r.error() + ")";
        if (out.empty() || out.front() != "ok") {
            std::string why = out.empty() ? r.error() : out.front();
            return "damaged (" + why + ")";
        }
    }
    out.clear();
    if (!r.rows("PRAGMA user_version", out) || out.empty()) return "its structure cannot be read (" + r.error() + ")";
    const long long version = std::stoll(out.front());
    if (version > shape.version)
        return "made by a newer version of the program (structure " + std::to_string(version) + "; this program knows " +
               std::to_string(shape.version) + ")";
    // Earlier versions are brought up to date when the file is opened; the newest must be whole.
    out.clear();
    if (!r.rows("SELECT name FROM pragma_table_info(?)", out, &shape.table)) return "its structure cannot be read";
    for (const auto& c : shape.columns) {
        const bool has = std::any_of(out.begin(), out.end(), [&](const std::string& o) { return detail::iequals(o, c); });
        // The engine's own columns are there at every version; the others at the newest.
        if (!has && (version == shape.version || c == "rt_id" || c == "rt_ver"))
            return "not this file of this system (it has no column " + c + ")";
    }
    if (values) return values_read ? value_found : check_stored_values(path, shape, threads);
    return {};
}

bool checks_in_parts(const std::string& path, const StoredShape& shape) {
    Reader r(path);
    std::vector<std::string> out;
    if (!r.ok() || !r.rows("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", out, &shape.table) ||
        out.empty())
        return false;
    return stored_detail::index_plans(r, out.front(), shape).has_value();
}

}  // namespace rt::file

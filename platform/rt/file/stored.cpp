#include "platform/rt/file/stored.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/native.h"

namespace rt::file {

namespace {

uint32_t be(std::string_view s, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// A read-only connection to a file that is nobody's data file yet.
class Reader {
public:
    explicit Reader(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error_ = db_ ? sqlite3_errmsg(db_) : "cannot be opened";
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_create_collation_v2(db_, "RT_SEALED", SQLITE_UTF8, nullptr, detail::former_sealed_collation, nullptr);
    }
    ~Reader() { sqlite3_close(db_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    const std::string& error() const { return error_; }
    bool ok() const { return db_ != nullptr; }
    // The first column of every row of `sql` (one text parameter bound when given); false on
    // an error, which error() then gives.
    bool rows(const std::string& sql, std::vector<std::string>& out, const std::string* bind = nullptr, int column = 0) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK && bind) sqlite3_bind_text(s, 1, bind->c_str(), -1, SQLITE_TRANSIENT);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                const auto* t = sqlite3_column_text(s, column);
                out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        }
        sqlite3_finalize(s);
        if (rc == SQLITE_DONE) return true;
        error_ = sqlite3_errmsg(db_);
        not_a_database_ = (rc & 0xff) == SQLITE_NOTADB;
        return false;
    }
    // The last failure was that the file is no database at all (else it is damaged).
    bool not_a_database() const { return not_a_database_; }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
    bool not_a_database_ = false;
};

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
    return s;
}

std::string check_stored_database(const std::string& path, const StoredShape& shape) {
    Reader r(path);
    if (!r.ok()) return "not a database of this system (" + r.error() + ")";
    std::vector<std::string> out;
    // Every page and record read through (quick_check: the keys' agreement with the records is
    // left to the key rebuild, which a file opened with keys that disagree asks for; checking it
    // here would take minutes for a file of a gigabyte).
    if (!r.rows("PRAGMA quick_check", out))
        return (r.not_a_database() ? "not a database of this system (" : "damaged (") + r.error() + ")";
    if (out.empty() || out.front() != "ok") {
        std::string why = out.empty() ? r.error() : out.front();
        return "damaged (" + why + ")";
    }
    out.clear();
    if (!r.rows("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", out, &shape.table) ||
        out.empty())
        return "not this file of this system (it holds no " + shape.table + " table)";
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
    return {};
}

}  // namespace rt::file

#pragma once
// What the checks of stored databases share: the read-only connection to a file taken as
// outside input, the plan of its indexes, and the two ways of checking it in parts (by lookups,
// stored_lookups.cpp; by digests, stored_digests.cpp). Internal to the storage engine.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/native.h"
#include "platform/rt/file/stored.h"

namespace rt::file::stored_detail {

// A read-only connection to a file that is nobody's data file yet, opened as outside input:
// nothing its schema says (a trigger, a view, a function in an index) runs, and it cannot load
// code or write past the engine's own rules.
class Reader {
public:
    explicit Reader(const std::string& path, int cache_kib = 262144) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error_ = db_ ? sqlite3_errmsg(db_) : "cannot be opened";
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_create_collation_v2(db_, "RT_SEALED", SQLITE_UTF8, nullptr, detail::former_sealed_collation, nullptr);
        // Outside input is read through the page cache (never mapped), every cell's size checked
        // as it is read; the whole check reads every index against its rows, so the cache holds
        // the indexes of a large file.
        const std::string pragmas =
            "PRAGMA mmap_size=0; PRAGMA cell_size_check=ON; PRAGMA cache_size=-" + std::to_string(cache_kib);
        sqlite3_exec(db_, pragmas.c_str(), nullptr, nullptr, nullptr);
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
    // Every column of the first row of `sql` as text (a NULL as ""); false on an error.
    bool first_row(const std::string& sql, std::vector<std::string>& out) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        prepared_ = rc == SQLITE_OK;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const auto* t = sqlite3_column_text(s, i);
                    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
                }
                rc = SQLITE_DONE;
            }
        }
        sqlite3_finalize(s);
        if (rc == SQLITE_DONE) return true;
        error_ = sqlite3_errmsg(db_);
        not_a_database_ = (rc & 0xff) == SQLITE_NOTADB;
        return false;
    }
    // Calls `row` with the statement on each row of `sql` until it returns false; false on an
    // error, which error() then gives.
    template <class Row>
    bool each_row(const std::string& sql, Row&& row) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                if (!row(s)) {
                    rc = SQLITE_DONE;
                    break;
                }
        sqlite3_finalize(s);
        if (rc == SQLITE_DONE) return true;
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    // The last failure was that the file is no database at all (else it is damaged).
    bool not_a_database() const { return not_a_database_; }
    // The last statement of first_row could be prepared (a failure was the file's, not the
    // statement's).
    bool prepared() const { return prepared_; }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
    bool not_a_database_ = false;
    bool prepared_ = true;
};

// An index of the file's table as this system writes its keys, read from its statement.
struct IndexPlan {
    std::string whole_table;  // a further table of the file, checked whole with its indexes
    std::string name;
    bool unique = false;
    std::vector<std::pair<std::string, bool>> columns;  // each column, and whether COLLATE BINARY
    std::string where;                                   // an OPT key's "NOT (...)", else ""
};

// The indexes of `table` when every one is written as this system writes them; nullopt when any
// index is otherwise.
std::optional<std::vector<IndexPlan>> index_plans(Reader& r, const std::string& table, const StoredShape& shape);

inline std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// A failed statement of a part: what the file is, and `unusable` set when the statement could
// not be prepared on this file at all (the caller then runs the engine's own check).
inline std::string part_failed(Reader& r, bool& unusable) {
    if (!r.prepared()) unusable = true;
    return (r.not_a_database() ? "not a database of this system (" : "damaged (") + r.error() + ")";
}

// The engine's own check, or quick_check, of the whole file or one further table.
inline std::string whole_check(Reader& r, const std::string& sql, bool& unusable) {
    std::vector<std::string> out;
    if (!r.rows(sql, out)) return part_failed(r, unusable);
    if (out.empty() || out.front() != "ok") return "damaged (" + (out.empty() ? r.error() : out.front()) + ")";
    return {};
}

// The walk of one whole index: its entries (`entries`), and whether a unique one holds a value
// twice ("non-unique entry").
std::string walk_index(Reader& r, const std::string& table, const IndexPlan& index, int64_t& entries, bool& unusable);

// The full check in parts by lookups of each row in the indexes that hold it; nullopt when it
// cannot run on this file.
std::optional<std::string> check_in_parts(Reader& r, const std::string& path, const std::string& table,
                                          const StoredShape& shape, int threads);
// The full check in parts by digests of each index and of the rows; with `value_found`, the
// values held to their types on the same walk. nullopt when it names no fault it found.
std::optional<std::string> check_by_digests(Reader& r, const std::string& path, const std::string& table,
                                            const StoredShape& shape, int threads, std::string* value_found);

// Why a stored value does not belong in a field of that type ("" when it does).
std::string value_problem(sqlite3_stmt* s, int col, const StoredShape::Field& f);

}  // namespace rt::file::stored_detail

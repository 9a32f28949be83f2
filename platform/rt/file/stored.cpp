#include "platform/rt/file/stored.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <thread>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/native.h"

namespace rt::file {

namespace {

uint32_t be(std::string_view s, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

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

// An index of the file's table as this system writes its keys, read from its statement.
struct IndexPlan {
    std::string whole_table;  // a further table of the file, checked whole with its indexes
    std::string name;
    bool unique = false;
    std::vector<std::pair<std::string, bool>> columns;  // each column, and whether COLLATE BINARY
    std::string where;                                   // an OPT key's "NOT (...)", else ""
};

// The indexes of `table` when every one is written as this system writes them: columns plain,
// COLLATE BINARY or DESC, an OPT key's test of blanks. Only then do the parts of the check
// below name them, and no text of theirs is run but what these patterns allow. The file's
// further tables of its shape (small: the floors of its numbers) are checked whole, each in a
// part of its own. nullopt when any index is otherwise.
std::optional<std::vector<IndexPlan>> index_plans(Reader& r, const std::string& table, const StoredShape& shape) {
    std::vector<std::string> names, tables, sqls;
    if (!r.rows("SELECT name FROM sqlite_master WHERE type='index' ORDER BY rowid", names) ||
        !r.rows("SELECT tbl_name FROM sqlite_master WHERE type='index' ORDER BY rowid", tables) ||
        !r.rows("SELECT coalesce(sql, '') FROM sqlite_master WHERE type='index' ORDER BY rowid", sqls) ||
        names.size() != tables.size() || names.size() != sqls.size())
        return std::nullopt;
    static const std::regex whole(R"re(^CREATE (UNIQUE )?INDEX "([^"]+)" ON "([^"]+)"\(([^()]+)\)(?: WHERE (NOT \(([^()]+)\)))?$)re");
    static const std::regex term(R"re(^"([A-Za-z0-9_:]+)"( COLLATE BINARY)?( DESC)?$)re");
    static const std::regex blank(R"re(^"([A-Za-z0-9_:]+)"( COLLATE BINARY)?=(''|0)$)re");
    auto split = [](const std::string& text, const std::string& by) {
        std::vector<std::string> out;
        for (size_t at = 0;;) {
            const size_t end = text.find(by, at);
            out.push_back(text.substr(at, end - at));
            if (end == std::string::npos) return out;
            at = end + by.size();
        }
    };
    std::vector<IndexPlan> plans;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!detail::iequals(tables[i], table)) {
            const auto own = std::find_if(shape.tables.begin(), shape.tables.end(),
                                          [&](const std::string& t) { return detail::iequals(t, tables[i]); });
            if (own == shape.tables.end()) return std::nullopt;
            if (std::none_of(plans.begin(), plans.end(), [&](const IndexPlan& p) { return p.whole_table == *own; })) {
                IndexPlan whole;
                whole.whole_table = *own;
                plans.push_back(std::move(whole));
            }
            continue;
        }
        std::smatch m;
        if (!std::regex_match(sqls[i], m, whole) || m[2].str() != names[i] || !detail::iequals(m[3].str(), table))
            return std::nullopt;
        IndexPlan p;
        p.name = names[i];
        p.unique = m[1].matched;
        for (const std::string& t : split(m[4].str(), ",")) {
            std::smatch c;
            if (!std::regex_match(t, c, term)) return std::nullopt;
            p.columns.emplace_back(c[1].str(), c[2].matched);
        }
        if (m[5].matched) {
            for (const std::string& b : split(m[6].str(), " AND ")) {
                std::smatch c;
                if (!std::regex_match(b, c, blank)) return std::nullopt;
            }
            p.where = m[5].str();
        }
        plans.push_back(std::move(p));
    }
    return plans;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// A failed statement of a part: what the file is, and `unusable` set when the statement could
// not be prepared on this file at all (the caller then runs the engine's own check).
std::string part_failed(Reader& r, bool& unusable) {
    if (!r.prepared()) unusable = true;
    return (r.not_a_database() ? "not a database of this system (" : "damaged (") + r.error() + ")";
}

// The engine's own check, or quick_check, of the whole file or one further table.
std::string whole_check(Reader& r, const std::string& sql, bool& unusable) {
    std::vector<std::string> out;
    if (!r.rows(sql, out)) return part_failed(r, unusable);
    if (out.empty() || out.front() != "ok") return "damaged (" + (out.empty() ? r.error() : out.front()) + ")";
    return {};
}

// What one walk of a range of rows (`range`: "" or its WHERE by row id) finds for a group of indexes: for each, the
// rows it holds and the lowest of them it has no entry for (0: none).
struct Held {
    std::vector<int64_t> rows, missing;
};

// Each row of the range an index holds has its entry, with its exact values (a key over text
// without regard to case finds an entry of other letters, which does not count).
std::string walk_rows(Reader& r, const std::string& table, const std::vector<const IndexPlan*>& indexes,
                      const std::string& range, Held& held, bool& unusable) {
    const std::string t = quoted(table);
    std::string walk;
    for (const IndexPlan* index : indexes) {
        const std::string where = index->where.empty() ? "1" : index->where;
        std::string lookup;
        for (const auto& [c, binary] : index->columns)
            lookup += " AND x." + quoted(c) + " IS t." + quoted(c) + (binary ? " COLLATE BINARY" : "");
        lookup += " AND x.rowid = t.rowid";
        for (const auto& c : index->columns) lookup += " AND x." + quoted(c.first) + " = t." + quoted(c.first) + " COLLATE BINARY";
        walk += std::string(walk.empty() ? "" : ", ") + "count(CASE WHEN " + where + " THEN 1 END), min(CASE WHEN " + where +
                " AND NOT EXISTS (SELECT 1 FROM " + t + " AS x INDEXED BY " + quoted(index->name) + " WHERE " + where +
                lookup + ") THEN t.rowid END)";
    }
    std::vector<std::string> out;
    if (!r.first_row("SELECT " + walk + " FROM " + t + " AS t NOT INDEXED" + range, out) || out.size() != 2 * indexes.size())
        return part_failed(r, unusable);
    held.rows.resize(indexes.size());
    held.missing.resize(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) {
        held.rows[i] = std::stoll(out[2 * i]);
        held.missing[i] = out[2 * i + 1].empty() ? 0 : std::stoll(out[2 * i + 1]);
    }
    return {};
}

// The walk of one whole index: its entries (`entries`), and whether a unique one holds a value
// twice ("non-unique entry").
std::string walk_index(Reader& r, const std::string& table, const IndexPlan& index, int64_t& entries, bool& unusable) {
    const std::string t = quoted(table), in = " INDEXED BY " + quoted(index.name);
    std::vector<std::string> out;
    if (!r.first_row("SELECT count(*) FROM " + t + in + (index.where.empty() ? "" : " WHERE " + index.where), out) ||
        out.empty())
        return part_failed(r, unusable);
    entries = std::stoll(out[0]);
    if (!index.unique) return {};
    std::string columns, present;
    for (const auto& [c, binary] : index.columns) {
        columns += (columns.empty() ? "" : ",") + quoted(c) + (binary ? " COLLATE BINARY" : "");
        present += " AND " + quoted(c) + " IS NOT NULL";
    }
    out.clear();
    if (!r.rows("SELECT 1 FROM " + t + in + " WHERE " + (index.where.empty() ? "1" : index.where) + present + " GROUP BY " +
                    columns + " HAVING count(*) > 1 LIMIT 1",
                out))
        return part_failed(r, unusable);
    if (!out.empty()) return "damaged (non-unique entry in index " + index.name + ")";
    return {};
}

// What PRAGMA integrity_check finds, in parts on `threads` connections at once: the pages and
// records (quick_check) on one; each further table whole; the indexes against the rows, in
// groups (a group's indexes in one walk of the rows), each group's walk cut into ranges of row
// ids that the connections share out (a connection keeps to its own group while it has ranges
// left: its page cache holds that group's indexes); and each index walked whole, its entries
// counted against the rows that hold it. nullopt when the file's indexes are not as this system
// writes them, or a part cannot be run on it: the caller then runs the engine's own check.
std::optional<std::string> check_in_parts(Reader& r, const std::string& path, const std::string& table,
                                          const StoredShape& shape, int threads) {
    const auto plans = index_plans(r, table, shape);
    if (!plans) return std::nullopt;
    threads = std::max(1, threads);
    std::vector<const IndexPlan*> own, whole_tables;
    for (const IndexPlan& p : *plans) (p.whole_table.empty() ? own : whole_tables).push_back(&p);
    // The widest keys cost most: dealt out first, round the groups.
    std::stable_sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->columns.size() > b->columns.size(); });
    const size_t group_count = std::min(own.size(), size_t(threads));
    std::vector<std::vector<const IndexPlan*>> groups(group_count);
    for (size_t i = 0; i < own.size(); ++i) groups[i % group_count].push_back(own[i]);
    // The row ids the walks share out (a file whose bounds cannot be read is walked as one range;
    // its damage is what the other parts find).
    int64_t low = 0, high = 0;
    {
        std::vector<std::string> out;
        if (r.first_row("SELECT min(rowid), max(rowid) FROM " + quoted(table), out) && out.size() == 2 && !out[0].empty()) {
            low = std::stoll(out[0]);
            high = std::stoll(out[1]);
        }
    }
    const int64_t ranges = group_count ? std::clamp<int64_t>((high - low) / 4096 + 1, 1, threads) : 0;
    const int64_t span = ranges ? (high - low) / ranges + 1 : 0;
    auto range = [&](int64_t k) {
        if (ranges == 1) return std::string();
        return " WHERE t.rowid BETWEEN " + std::to_string(low + k * span) + " AND " +
               std::to_string(k == ranges - 1 ? high : low + (k + 1) * span - 1);
    };

    // The parts: the pages and records, the further tables, then each group's ranges, then each
    // index walked whole. What they find is told in that order.
    std::string pages;
    std::vector<std::string> tables_found(whole_tables.size()), index_found(own.size());
    std::vector<std::vector<std::string>> walk_found(group_count, std::vector<std::string>(size_t(ranges)));
    std::vector<std::vector<Held>> held(group_count, std::vector<Held>(size_t(ranges)));
    std::vector<int64_t> entries(own.size(), -1);  // -1: not walked (another part found something first)
    std::atomic<size_t> next_single{0}, next_index{0};
    std::vector<std::atomic<int64_t>> next_range(group_count);
    for (auto& n : next_range) n = 0;
    std::atomic<bool> stop{false}, unusable{false};
    const size_t singles = 1 + whole_tables.size();
    auto run = [&](std::string& found, auto&& part) {
        bool cannot = false;
        found = part(cannot);
        if (cannot) unusable = true;
        if (cannot || !found.empty()) stop = true;
    };
    auto work = [&](size_t me) {
        Reader mine(path, 32768);  // the cache holds the indexes of its group
        if (!mine.ok()) {
            unusable = true;
            return;
        }
        for (size_t i; !stop && (i = next_single++) < singles;) {
            if (i == 0) run(pages, [&](bool& c) { return whole_check(mine, "PRAGMA quick_check", c); });
            else {
                const std::string sql = "PRAGMA integrity_check(" + quoted(whole_tables[i - 1]->whole_table) + ")";
                run(tables_found[i - 1], [&](bool& c) { return whole_check(mine, sql, c); });
            }
        }
        // Its own group's ranges first, then whatever is left of the others'.
        for (size_t turn = 0; turn < group_count && !stop; ++turn) {
            const size_t g = (me + turn) % group_count;
            for (int64_t k; !stop && (k = next_range[g]++) < ranges;)
                run(walk_found[g][size_t(k)], [&](bool& c) {
                    return walk_rows(mine, table, groups[g], range(k), held[g][size_t(k)], c);
                });
        }
        for (size_t i; !stop && (i = next_index++) < own.size();)
            run(index_found[i], [&](bool& c) { return walk_index(mine, table, *own[i], entries[i], c); });
    };
    std::vector<std::thread> pool;
    for (size_t i = 0; i < size_t(threads); ++i) pool.emplace_back(work, i);
    for (auto& t : pool) t.join();
    if (unusable) return std::nullopt;
    if (!pages.empty()) return pages;
    for (const auto& f : tables_found)
        if (!f.empty()) return f;
    for (size_t g = 0; g < group_count; ++g)
        for (const auto& f : walk_found[g])
            if (!f.empty()) return f;
    for (size_t g = 0; g < group_count; ++g)
        for (size_t j = 0; j < groups[g].size(); ++j) {
            const IndexPlan& index = *groups[g][j];
            const size_t at = size_t(std::find(own.begin(), own.end(), &index) - own.begin());
            int64_t rows = 0, missing = 0;
            bool counted = entries[at] >= 0;
            for (const Held& h : held[g]) {
                if (j >= h.rows.size()) {  // a range not walked
                    counted = false;
                    continue;
                }
                rows += h.rows[j];
                if (h.missing[j] && (!missing || h.missing[j] < missing)) missing = h.missing[j];
            }
            if (missing) return "damaged (row " + std::to_string(missing) + " missing from index " + index.name + ")";
            if (!index_found[at].empty()) return index_found[at];
            // Counted in part only when another part found something and the rest stopped.
            if (counted && entries[at] != rows) return "damaged (wrong # of entries in index " + index.name + ")";
        }
    // Every part ran to its end unless one found something (told above).
    return stop ? std::nullopt : std::optional<std::string>(std::string());
}

// SipHash-1-3: a keyed hash, its key drawn afresh for every check, so that a file cannot be
// made to give the digests of another.
struct SipKey {
    uint64_t k0, k1;
};

inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct Sip {
    uint64_t v0, v1, v2, v3;
    explicit Sip(SipKey k)
        : v0(k.k0 ^ 0x736f6d6570736575ull), v1(k.k1 ^ 0x646f72616e646f6dull), v2(k.k0 ^ 0x6c7967656e657261ull),
          v3(k.k1 ^ 0x7465646279746573ull) {}
    void round() {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
    void word(uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
    uint64_t end(uint64_t last) {
        word(last);
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

uint64_t sip_bytes(SipKey k, const unsigned char* p, size_t n) {
    Sip s(k);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t m;
        std::memcpy(&m, p + i, 8);
        s.word(m);
    }
    uint64_t last = uint64_t(n) << 56;
    for (size_t j = 0; i + j < n; ++j) last |= uint64_t(p[i + j]) << (8 * j);
    return s.end(last);
}

// One stored value exactly (its type and its bytes, whatever the collation of its key).
uint64_t value_hash(SipKey k, sqlite3_stmt* s, int col) {
    const int type = sqlite3_column_type(s, col);
    SipKey typed{k.k0 ^ uint64_t(type), k.k1};
    switch (type) {
    case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(s, col);
        return sip_bytes(typed, reinterpret_cast<const unsigned char*>(&v), 8);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(s, col);
        return sip_bytes(typed, reinterpret_cast<const unsigned char*>(&v), 8);
    }
    case SQLITE_NULL: return sip_bytes(typed, nullptr, 0);
    default: {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, col));
        return sip_bytes(typed, p, size_t(sqlite3_column_bytes(s, col)));
    }
    }
}

// The entries of one index, as a multiset: their count and two sums of a keyed hash of each
// entry (its values and row id). Sums, so that the rows can be added up in any order and in
// ranges, and the index in its own order.
struct Digest {
    int64_t entries = 0;
    uint64_t sum = 0, mixed = 0;
    void add(uint64_t h) {
        ++entries;
        sum += h;
        mixed += h * (h | 1);
    }
    void add(const Digest& d) {
        entries += d.entries;
        sum += d.sum;
        mixed += d.mixed;
    }
    bool operator==(const Digest&) const = default;
};

uint64_t entry_hash(SipKey k, size_t index, const uint64_t* values, size_t n, int64_t rowid) {
    Sip s({k.k0 ^ (uint64_t(index) << 32), k.k1});
    for (size_t i = 0; i < n; ++i) s.word(values[i]);
    return s.end(uint64_t(rowid));
}

struct Keys {
    SipKey value, entry;
};

std::string value_problem(sqlite3_stmt* s, int col, const StoredShape::Field& f);

// The rows of a range (`range`: "" or its WHERE by row id) as entries of every index: the
// digest each index should have, from the rows' own values. With `fields`, each row's values of
// those fields are held to their types on the same walk: the first found wanting goes to
// `value_found` (as check_stored_values words it).
std::string digest_rows(Reader& r, const std::string& table, const std::vector<const IndexPlan*>& indexes,
                        const std::string& range, const Keys& keys, std::vector<Digest>& out,
                        const std::vector<const StoredShape::Field*>& fields, std::string& value_found,
                        bool& unusable) {
    // Each column read and hashed once a row, whatever number of keys it is in.
    std::vector<std::string> columns;
    std::vector<std::vector<size_t>> at(indexes.size());
    std::string sql = "SELECT t.rowid";
    for (size_t i = 0; i < indexes.size(); ++i)
        for (const auto& c : indexes[i]->columns) {
            auto found = std::find(columns.begin(), columns.end(), c.first);
            if (found == columns.end()) {
                columns.push_back(c.first);
                sql += ", t." + quoted(c.first);
                found = columns.end() - 1;
            }
            at[i].push_back(size_t(found - columns.begin()));
        }
    // Then each OPT key's test of the row, in order.
    int tests = 0;
    for (size_t i = 0; i < indexes.size(); ++i)
        if (!indexes[i]->where.empty()) {
            sql += ", CASE WHEN " + indexes[i]->where + " THEN 1 ELSE 0 END";
            ++tests;
        }
    // Then the record's number and the fields whose values are held to their types (our names).
    const int values_at = int(columns.size()) + 1 + tests;
    if (!fields.empty()) {
        sql += ", t.rt_id";
        for (const auto* f : fields) sql += ", t." + quoted(f->name);
    }
    sql += " FROM " + quoted(table) + " AS t NOT INDEXED" + range;
    out.assign(indexes.size(), Digest{});
    std::vector<uint64_t> hashes(columns.size()), entry;
    const bool read = r.each_row(sql, [&](sqlite3_stmt* s) {
        const int64_t rowid = sqlite3_column_int64(s, 0);
        for (size_t c = 0; c < columns.size(); ++c) hashes[c] = value_hash(keys.value, s, int(c) + 1);
        int test = int(columns.size()) + 1;
        for (size_t i = 0; i < indexes.size(); ++i) {
            if (!indexes[i]->where.empty() && !sqlite3_column_int(s, test++)) continue;
            entry.clear();
            for (size_t c : at[i]) entry.push_back(hashes[c]);
            out[i].add(entry_hash(keys.entry, i, entry.data(), entry.size(), rowid));
        }
        if (value_found.empty())
            for (size_t v = 0; v < fields.size(); ++v)
                if (std::string bad = value_problem(s, values_at + 1 + int(v), *fields[v]); !bad.empty()) {
                    value_found = "record " + std::to_string(sqlite3_column_int64(s, values_at)) + " holds " + bad +
                                  " in its field " + fields[v]->name;
                    break;
                }
        return true;
    });
    if (!read) return part_failed(r, unusable);
    return {};
}

// One index read through once in its own order: the digest of its entries, from the index
// alone. `unusable` when the engine would read the rows for it (the index does not cover the
// statement), which would not read the index's own values.
std::string digest_index(Reader& r, const std::string& table, const IndexPlan& index, size_t number, const Keys& keys,
                         Digest& out, bool& unusable) {
    std::string sql = "SELECT ";
    for (const auto& c : index.columns) sql += quoted(c.first) + ", ";
    sql += "rowid FROM " + quoted(table) + " INDEXED BY " + quoted(index.name) +
           (index.where.empty() ? "" : " WHERE " + index.where);
    bool covering = false;
    if (!r.each_row("EXPLAIN QUERY PLAN " + sql, [&](sqlite3_stmt* s) {
            const auto* d = sqlite3_column_text(s, 3);
            covering = covering || (d && std::strstr(reinterpret_cast<const char*>(d), "COVERING INDEX"));
            return true;
        }))
        return part_failed(r, unusable);
    if (!covering) {
        unusable = true;
        return {};
    }
    const size_t n = index.columns.size();
    std::vector<uint64_t> hashes(n);
    out = {};
    if (!r.each_row(sql, [&](sqlite3_stmt* s) {
            for (size_t c = 0; c < n; ++c) hashes[c] = value_hash(keys.value, s, int(c));
            out.add(entry_hash(keys.entry, number, hashes.data(), n, sqlite3_column_int64(s, int(n))));
            return true;
        }))
        return part_failed(r, unusable);
    return {};
}

// The full check in parts, each index read once in its own order rather than every row sought in
// it: the pages and records (quick_check) on one connection; each further table whole; the rows
// in ranges of row ids, each range giving every index's digest; each index read through,
// giving its own (and a unique one's values each once). Equal digests are the same entries as
// the rows make, each once: what the engine's check holds the index to. "" when sound, the
// finding of the pages' check when it has one; nullopt when an index's digest differs from its
// rows' (the check by lookups then names the fault) or a part cannot run on this file.
std::optional<std::string> check_by_digests(Reader& r, const std::string& path, const std::string& table,
                                            const StoredShape& shape, int threads, std::string* value_found) {
    const auto plans = index_plans(r, table, shape);
    if (!plans) return std::nullopt;
    // The declared fields the file has (an earlier structure has fewer; the program adds them).
    std::vector<const StoredShape::Field*> fields;
    if (value_found) {
        std::vector<std::string> present;
        if (!r.rows("SELECT name FROM pragma_table_info(?)", present, &shape.table)) return std::nullopt;
        for (const auto& f : shape.fields)
            if (std::any_of(present.begin(), present.end(), [&](const std::string& p) { return detail::iequals(p, f.name); }))
                fields.push_back(&f);
    }
    threads = std::max(1, threads);
    std::vector<const IndexPlan*> own, whole_tables;
    for (const IndexPlan& p : *plans) (p.whole_table.empty() ? own : whole_tables).push_back(&p);
    std::random_device seed;
    auto word = [&] { return (uint64_t(seed()) << 32) ^ seed(); };
    const Keys keys{{word(), word()}, {word(), word()}};
    int64_t low = 0, high = 0;
    {
        std::vector<std::string> out;
        if (r.first_row("SELECT min(rowid), max(rowid) FROM " + quoted(table), out) && out.size() == 2 && !out[0].empty()) {
            low = std::stoll(out[0]);
            high = std::stoll(out[1]);
        }
    }
    // A file without keys is still walked for its values when they are asked for.
    const int64_t ranges =
        own.empty() && !value_found ? 0 : std::clamp<int64_t>((high - low) / 4096 + 1, 1, 2 * threads);
    const int64_t span = ranges ? (high - low) / ranges + 1 : 0;
    auto range = [&](int64_t k) {
        if (ranges == 1) return std::string();
        return " WHERE t.rowid BETWEEN " + std::to_string(low + k * span) + " AND " +
               std::to_string(k == ranges - 1 ? high : low + (k + 1) * span - 1);
    };
    // The parts in one queue, the longest first: the pages' check, the further tables, each
    // index, then the ranges of rows; a unique index's values at the end.
    std::vector<const IndexPlan*> unique;
    for (const IndexPlan* p : own)
        if (p->unique) unique.push_back(p);
    const size_t singles = 1 + whole_tables.size(), parts = singles + own.size() + size_t(ranges) + unique.size();
    std::vector<std::string> found(parts);
    std::vector<Digest> of_index(own.size());
    std::vector<std::vector<Digest>> of_rows(static_cast<size_t>(ranges));
    std::vector<std::string> values_of(static_cast<size_t>(ranges));
    std::vector<int64_t> entries(unique.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false}, unusable{false};
    auto work = [&] {
        Reader mine(path, 16384);
        if (!mine.ok()) {
            unusable = true;
            return;
        }
        for (size_t i; !stop && (i = next++) < parts;) {
            bool cannot = false;
            if (i == 0) found[i] = whole_check(mine, "PRAGMA quick_check", cannot);
            else if (i < singles)
                found[i] = whole_check(mine, "PRAGMA integrity_check(" + quoted(whole_tables[i - 1]->whole_table) + ")", cannot);
            else if (i < singles + own.size()) {
                const size_t x = i - singles;
                found[i] = digest_index(mine, table, *own[x], x, keys, of_index[x], cannot);
            } else if (i < singles + own.size() + size_t(ranges)) {
                const int64_t k = int64_t(i - singles - own.size());
                found[i] = digest_rows(mine, table, own, range(k), keys, of_rows[size_t(k)], fields, values_of[size_t(k)],
                                       cannot);
            } else {
                const size_t u = i - singles - own.size() - size_t(ranges);
                found[i] = walk_index(mine, table, *unique[u], entries[u], cannot);
            }
            if (cannot) unusable = true;
            if (cannot || !found[i].empty()) stop = true;
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    // The pages' and tables' findings stand whatever else was found (told first, as by the
    // check by lookups); anything else is named by that check.
    for (size_t i = 0; i < singles; ++i)
        if (!found[i].empty()) return found[i];
    if (unusable || stop) return std::nullopt;
    for (size_t x = 0; x < own.size(); ++x) {
        Digest rows;
        for (const auto& d : of_rows) {
            if (d.size() != own.size()) return std::nullopt;  // a range not walked
            rows.add(d[x]);
        }
        if (!(rows == of_index[x])) return std::nullopt;
    }
    // Of the values found wanting, the lowest range's (its rows come first in order).
    if (value_found)
        for (const auto& v : values_of)
            if (!v.empty()) {
                *value_found = v;
                break;
            }
    return std::string();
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
        parts = check_by_digests(r, path, out.front(), shape, threads, values ? &value_found : nullptr);
        values_read = values && parts.has_value();
    }
    if (threads > 1 && !parts) parts = check_in_parts(r, path, out.front(), shape, threads);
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

namespace {

// Whether bytes are UTF-8 text without NUL: no overlong forms, surrogates or values past the
// last code point.
bool plain_utf8(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        // Eight characters of plain ASCII at a time (no NUL among them): most texts are.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (!(w & 0x8080808080808080ull) && !((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || c > 0xF4 || i + len > n) return false;
        uint32_t cp = c & (0x3F >> (len - 1));
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Why a stored value does not belong in a field of that type ("" when it does).
std::string value_problem(sqlite3_stmt* s, int col, const StoredShape::Field& f) {
    const int type = sqlite3_column_type(s, col);
    const bool text = f.sealed || f.type == FieldType::String || f.type == FieldType::CString;
    if (text) {
        if (type != SQLITE_TEXT) return "a value that is not a text";
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, col));
        if (!plain_utf8(p, size_t(sqlite3_column_bytes(s, col)))) return "a text that is not plain UTF-8";
        return {};
    }
    if (f.type == FieldType::Real) return type == SQLITE_FLOAT || type == SQLITE_INTEGER ? "" : "a value that is not a number";
    if (type != SQLITE_INTEGER) return "a value that is not a whole number";
    const int64_t v = sqlite3_column_int64(s, col);
    const auto [lo, hi] = f.type == FieldType::Byte    ? std::pair<int64_t, int64_t>{0, 255}
                          : f.type == FieldType::Short ? std::pair<int64_t, int64_t>{-32768, 32767}
                                                       : std::pair<int64_t, int64_t>{INT32_MIN, INT32_MAX};
    return v < lo || v > hi ? "a number its field cannot hold (" + std::to_string(v) + ")" : "";
}

}  // namespace

std::string check_stored_values(const std::string& path, const StoredShape& shape, int threads) {
    if (shape.fields.empty()) return {};
    Reader r(path);
    if (!r.ok()) return "not a database of this system (" + r.error() + ")";
    std::vector<std::string> present;
    if (!r.rows("SELECT name FROM pragma_table_info(?)", present, &shape.table)) return "its structure cannot be read";
    // The columns of an earlier structure are those it has; the program adds the others.
    std::vector<const StoredShape::Field*> fields;
    std::string sql = "SELECT rt_id";
    for (const auto& f : shape.fields)
        for (const auto& p : present)
            if (detail::iequals(p, f.name)) {
                fields.push_back(&f);
                sql += ",\"" + std::string(f.name) + "\"";  // our name: nothing of the file's goes into SQL
                break;
            }
    sql += " FROM \"" + shape.table + "\"";
    // Several connections read a range of row ids each; of what they find, the lowest record's
    // is told, as one walk in order tells it.
    int64_t low = 0, high = 0;
    if (threads > 1) {
        std::vector<std::string> out;
        if (r.first_row("SELECT min(rowid), max(rowid) FROM \"" + shape.table + "\"", out) && out.size() == 2 &&
            !out[0].empty()) {
            low = std::stoll(out[0]);
            high = std::stoll(out[1]);
        }
    }
    const int64_t ranges = std::clamp<int64_t>((high - low) / 4096 + 1, 1, std::max(1, threads));
    const int64_t span = (high - low) / ranges + 1;
    std::vector<std::string> found(static_cast<size_t>(ranges));
    std::atomic<int64_t> next{0};
    std::atomic<bool> stop{false};
    auto walk = [&](Reader& mine, int64_t k) {
        std::string why;
        const std::string part = ranges == 1 ? sql
                                             : sql + " WHERE rowid BETWEEN " + std::to_string(low + k * span) + " AND " +
                                                   std::to_string(k == ranges - 1 ? high : low + (k + 1) * span - 1);
        const bool read = mine.each_row(part, [&](sqlite3_stmt* s) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (std::string bad = value_problem(s, int(i) + 1, *fields[i]); !bad.empty()) {
                    why = "record " + std::to_string(sqlite3_column_int64(s, 0)) + " holds " + bad + " in its field " +
                          fields[i]->name;
                    return false;
                }
            return true;
        });
        return read ? why : "damaged (" + mine.error() + ")";
    };
    if (ranges == 1) return walk(r, 0);
    auto work = [&] {
        Reader mine(path, 8192);
        for (int64_t k; !stop && (k = next++) < ranges;) {
            found[size_t(k)] = mine.ok() ? walk(mine, k) : "not a database of this system (" + mine.error() + ")";
            // A later range's finding waits for the earlier ones: one of them may hold a lower record.
            if (!found[size_t(k)].empty() && k == 0) stop = true;
        }
    };
    std::vector<std::thread> pool;
    for (int64_t i = 0; i < ranges; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    for (const auto& f : found)
        if (!f.empty()) return f;
    return {};
}

bool checks_in_parts(const std::string& path, const StoredShape& shape) {
    Reader r(path);
    std::vector<std::string> out;
    if (!r.ok() || !r.rows("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", out, &shape.table) ||
        out.empty())
        return false;
    return index_plans(r, out.front(), shape).has_value();
}

namespace {

// A connection to a live data file for the copy: read-write where the folder allows, so that a
// save a dead process left half made is rolled back before it is read.
sqlite3* open_source(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
            sqlite3_close(db);
            return nullptr;
        }
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

bool busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

}  // namespace

std::string recover_stored(const std::string& path, int wait_seconds) {
    detail::install_journal_vfs();
    std::string error;
    Db d{open_source(path, error)};
    if (!d.db) return error;
    sqlite3_busy_timeout(d.db, std::max(0, wait_seconds) * 1000);
    // The first read takes the lock that finds a hot journal and rolls it back.
    const int rc = sqlite3_exec(d.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? std::string() : path + ": " + sqlite3_errmsg(d.db);
}

std::optional<StoredCount> stored_count(const std::string& path, const std::string& table, const std::string& column,
                                        int wait_seconds) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    detail::install_journal_vfs();
    std::string error;
    Db d{open_source(path, error)};
    if (!d.db) return std::nullopt;
    sqlite3_busy_timeout(d.db, std::max(0, wait_seconds) * 1000);
    const std::string sql = "SELECT count(*)" + (column.empty() ? std::string() : ", max(\"" + column + "\")") +
                            " FROM \"" + table + "\"";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    std::optional<StoredCount> out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = StoredCount{sqlite3_column_int64(st, 0), column.empty() ? 0 : sqlite3_column_int64(st, 1)};
    }
    sqlite3_finalize(st);
    return out;
}

std::string copy_consistent(const std::vector<Copy>& copies, int wait_seconds, const std::function<bool(double)>& waiting) {
    detail::install_journal_vfs();
    std::vector<sqlite3*> src;
    auto close_all = [&] {
        for (sqlite3* d : src) {
            sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(d);
        }
        src.clear();
    };
    std::string error;
    for (const auto& c : copies) {
        sqlite3* db = open_source(c.from, error);
        if (!db) {
            close_all();
            return error;
        }
        src.push_back(db);
    }
    // Every file's read lock at once, or none: a save holding one of them while it waits for
    // another is let through rather than waited for.
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    std::minstd_rand rng(unsigned(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    for (int attempt = 0;; ++attempt) {
        size_t held = 0;
        int rc = SQLITE_OK;
        for (; held < src.size(); ++held) {
            rc = sqlite3_exec(src[held], "BEGIN", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_exec(src[held], "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) break;
        }
        if (held == src.size()) break;
        const std::string why = copies[held].from + ": " + sqlite3_errmsg(src[held]);
        for (size_t j = 0; j <= held; ++j) sqlite3_exec(src[j], "ROLLBACK", nullptr, nullptr, nullptr);
        if (!busy(rc)) {
            close_all();
            return why;
        }
        const double waited = std::chrono::duration<double>(Clock::now() - began).count();
        if (waited > wait_seconds || (waiting && !waiting(waited))) {
            close_all();
            return copies[held].from + " stays in use at another station or window; try again when it is free";
        }
        const int most = std::min(50, 1 << std::min(attempt, 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + int(rng() % unsigned(most))));
    }
    for (size_t i = 0; i < copies.size() && error.empty(); ++i) {
        std::error_code ec;
        std::filesystem::remove(copies[i].to, ec);
        sqlite3* to = nullptr;
        if (sqlite3_open_v2(copies[i].to.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = copies[i].to + ": " + (to ? sqlite3_errmsg(to) : "cannot be created");
            sqlite3_close(to);
            break;
        }
        // A copy of its own, read back whole before anything relies on it: no journal, no syncs.
        sqlite3_exec(to, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", src[i], "main");
        int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(to);
        if (b) {
            const int fin = sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) rc = fin;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE) error = copies[i].from + ": cannot be copied (" + sqlite3_errstr(rc) + ")";
        if (sqlite3_close(to) != SQLITE_OK && error.empty()) error = copies[i].to + ": cannot be written";
    }
    close_all();
    return error;
}

}  // namespace rt::file

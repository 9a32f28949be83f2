// The full check of a stored database in parts by digests: each index read once in its own
// order and the rows in ranges, their keyed digests held against each other.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/stored_parts.h"

namespace rt::file::stored_detail {

namespace {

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

}  // namespace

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

}  // namespace rt::file::stored_detail

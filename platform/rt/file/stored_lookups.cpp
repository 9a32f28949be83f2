// The full check of a stored database in parts by lookups: each row sought in every index that
// should hold it, on several connections at once.
#include <algorithm>
#include <atomic>
#include <optional>
#include <regex>
#include <thread>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/stored_parts.h"

namespace rt::file::stored_detail {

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

namespace {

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

}  // namespace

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

}  // namespace rt::file::stored_detail

// Reading a native file: by key, by position, and walks a page at a time.
#include "platform/rt/file/native.h"

#include <algorithm>

#include "platform/rt/error.h"

namespace rt::file::detail {

namespace {

constexpr int kSlotId = 64, kSlotLo = 100, kSlotHi = 200, kSlotLimit = 999;

// "(a,b) > (?,?)" style comparison of terms against values, honouring each term's direction.
// `after` in the reading direction; inclusive admits equality. Slots record which value each ?
// binds: base + term index, or kSlotId for the record id term.
void group_sql(const std::vector<NativeFile::Term>& t, size_t b, size_t e, std::string& lhs, std::string& rhs) {
    lhs = "(";
    rhs = "(";
    for (size_t i = b; i < e; ++i) {
        if (i > b) {
            lhs += ',';
            rhs += ',';
        }
        lhs += t[i].expr;
        rhs += '?';
    }
    lhs += ')';
    rhs += ')';
}

void push_slots(const std::vector<NativeFile::Term>& t, size_t b, size_t e, int base, std::vector<int>& slots) {
    for (size_t i = b; i < e; ++i) slots.push_back(t[i].field < 0 ? kSlotId : base + static_cast<int>(i));
}

std::string compare_sql(const std::vector<NativeFile::Term>& t, bool forward, bool inclusive, int base,
                        std::vector<int>& slots) {
    // Groups of consecutive terms running the same way.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t i = 0; i < t.size();) {
        size_t j = i + 1;
        while (j < t.size() && t[j].desc == t[i].desc) ++j;
        groups.emplace_back(i, j);
        i = j;
    }
    auto op = [&](size_t g, bool strict) {
        bool up = t[groups[g].first].desc != forward;  // values grow in the reading direction
        if (strict) return std::string(up ? " > " : " < ");
        return std::string(up ? " >= " : " <= ");
    };
    std::string out;
    std::string lhs, rhs;
    if (groups.size() > 1) {
        // A leading bound on the first group lets the index range start at the anchor.
        group_sql(t, groups[0].first, groups[0].second, lhs, rhs);
        out += lhs + op(0, false) + rhs + " AND ";
        push_slots(t, groups[0].first, groups[0].second, base, slots);
    }
    std::string close;
    for (size_t g = 0; g < groups.size(); ++g) {
        group_sql(t, groups[g].first, groups[g].second, lhs, rhs);
        bool last = g + 1 == groups.size();
        if (last) {
            out += lhs + op(g, !inclusive) + rhs;
            push_slots(t, groups[g].first, groups[g].second, base, slots);
        } else {
            out += "(" + lhs + op(g, true) + rhs + " OR (" + lhs + " = " + rhs + " AND ";
            push_slots(t, groups[g].first, groups[g].second, base, slots);
            push_slots(t, groups[g].first, groups[g].second, base, slots);
            close += "))";
        }
    }
    return "(" + out + close + ")";
}

}  // namespace

void NativeFile::get_key(int k) {
    const auto& ki = keys_[static_cast<size_t>(k)];
    if (!ki.opt.empty() && all_blank(k, file.record())) return fail(err::RecordNotFound);
    Stmt& st = cached(kGetKey | static_cast<uint64_t>(k), [&](std::vector<int>&) {
        std::string w, o;
        for (const auto& t : ki.terms) {
            w += (w.empty() ? "" : " AND ") + t.expr + "=?";
            o += t.expr + (t.desc ? " DESC," : ",");
        }
        if (!ki.opt.empty()) w += " AND " + ki.opt;
        std::string sql = select_sql(0) + " WHERE " + w;
        // Equal values of a DUP key: the first in the key's order.
        return decl().keys[static_cast<size_t>(k)].dup ? sql + " ORDER BY " + o + "rt_id LIMIT 1" : sql;
    });
    key_values(k, file.record(), scratch_);
    for (size_t i = 0; i < scratch_.size(); ++i) bind_val(st.s, static_cast<int>(i) + 1, scratch_[i]);
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        last_id_ = sqlite3_column_int64(st.s, 0);
        last_ver_ = sqlite3_column_int64(st.s, 1);
        last_unopened_ = read_row(st.s, file.record());
        last_partial_ = false;
        sqlite3_reset(st.s);
        return;
    }
    sqlite3_reset(st.s);
    if (rc == SQLITE_DONE) fail(err::RecordNotFound);
    else fail_sql(rc);
}

void NativeFile::get_pos(Position pos) {
    Stmt& st = cached(kById, [&](std::vector<int>&) {
        return select_sql(0) + " WHERE rt_id=?";
    });
    sqlite3_bind_int64(st.s, 1, pos);
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        last_id_ = sqlite3_column_int64(st.s, 0);
        last_ver_ = sqlite3_column_int64(st.s, 1);
        last_unopened_ = read_row(st.s, file.record());
        last_partial_ = false;
    }
    sqlite3_reset(st.s);
    if (rc == SQLITE_DONE) fail(err::RecordNotFound);
    else if (rc != SQLITE_ROW) fail_sql(rc);
}

void NativeFile::set_file() { cur_.start(-1, Cursor::Start); }

void NativeFile::set_key(int k, bool from_values) {
    cur_.start(k, from_values ? Cursor::Value : Cursor::Start);
    if (from_values) key_values(k, file.record(), cur_.vals);
}

bool NativeFile::row_key(int k, Position pos, std::vector<Val>& out) {
    Stmt& st = cached(kById, [&](std::vector<int>&) {
        return select_sql(0) + " WHERE rt_id=?";
    });
    sqlite3_bind_int64(st.s, 1, pos);
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st.s);
        if (rc == SQLITE_DONE) fail(err::RecordNotFound);
        else fail_sql(rc);
        return false;
    }
    void* tmp = decl().new_record();
    read_row(st.s, tmp);
    sqlite3_reset(st.s);
    if (k >= 0) key_values(k, tmp, out);
    decl().delete_record(tmp);
    return true;
}

void NativeFile::reset_key(int k, Position pos) {
    std::vector<Val> vals;
    if (!row_key(k, pos, vals)) return;
    cur_.start(k, Cursor::RowIncl);
    cur_.vals = std::move(vals);
    cur_.id = pos;
}

void NativeFile::reset_file(Position pos) {
    cur_.start(-1, Cursor::RowIncl);
    cur_.id = pos;
}

void NativeFile::next(bool forward) { step(cur_, forward, file.record()); }

std::string NativeFile::page_sql(const Cursor& c, bool forward, Cursor::Anchor a, std::vector<int>& slots,
                                 Split split, bool inside) const {
    std::vector<Term> terms;
    std::string opt;
    if (c.key >= 0) {
        terms = keys_[static_cast<size_t>(c.key)].terms;
        opt = keys_[static_cast<size_t>(c.key)].opt;
    }
    std::vector<std::string> where;
    if (!opt.empty()) where.push_back(opt);
    if (c.range_kind == 1) {
        for (int i = 0; i < c.range_n; ++i) {
            where.push_back(terms[static_cast<size_t>(i)].expr + "=?");
            slots.push_back(kSlotLo + i);
        }
    } else if ((c.range_kind == 2 || c.range_kind == 3) && split != Split::Group) {
        // (A group of equal keys lies inside the range whole: its bounds, beside the key's
        // equality, would lead SQLite to walk the range instead.)
        const size_t eq = c.range_kind == 3 ? static_cast<size_t>(c.range_eq) : 0;
        for (size_t i = 0; i < eq; ++i) {
            where.push_back(terms[i].expr + "=?");
            slots.push_back(kSlotLo + static_cast<int>(i));
        }
        std::vector<Term> part(terms.begin() + static_cast<std::ptrdiff_t>(eq), terms.begin() + c.range_n);
        // From an anchor the index must seek to the anchor, not to the range's end behind it (and
        // read every row in between): that bound only checks the rows, through an expression the
        // index cannot use. The bound ahead stays the index's, so a page that reaches the end of
        // the range stops there instead of reading on through the rest of the key.
        const bool anchored = a == Cursor::Value || a == Cursor::Row || a == Cursor::RowIncl;
        auto bound = [&](bool low, int base) {
            std::string cmp = compare_sql(part, low, true, base, slots);
            return anchored && low == forward ? "(CASE WHEN " + cmp + " THEN 1 ELSE 0 END) = 1" : cmp;
        };
        where.push_back(bound(true, kSlotLo + static_cast<int>(eq)));
        where.push_back(bound(false, kSlotHi + static_cast<int>(eq)));
    }
    std::vector<Term> with_id = terms;
    with_id.push_back({"rt_id", false, -1});
    if (split == Split::Group) {
        // Equal key, then the record id: the index seeks straight to the anchor.
        std::string w;
        for (size_t i = 0; i < terms.size(); ++i) {
            w += terms[i].expr + "=? AND ";
            slots.push_back(static_cast<int>(i));
        }
        const bool incl = a == Cursor::RowIncl && forward;
        w += std::string("rt_id") + (forward ? (incl ? ">=?" : ">?") : "<?");
        slots.push_back(kSlotId);
        where.push_back(w);
    } else {
        // Within the range the equal leading components compare equal: the rest decide.
        const size_t lead = inside ? static_cast<size_t>(c.range_kind == 3 ? c.range_eq : c.range_n) : 0;
        const std::vector<Term> rest(terms.begin() + static_cast<std::ptrdiff_t>(lead), terms.end()),
            rest_id(with_id.begin() + static_cast<std::ptrdiff_t>(lead), with_id.end());
        const int base = static_cast<int>(lead);
        if (split == Split::After) where.push_back(compare_sql(rest, forward, false, base, slots));
        else if (a == Cursor::Value) where.push_back(compare_sql(rest, forward, true, base, slots));
        else if (a == Cursor::Row) where.push_back(compare_sql(rest_id, forward, false, base, slots));
        else if (a == Cursor::RowIncl) where.push_back(compare_sql(rest_id, forward, forward, base, slots));
    }
    std::string sql = select_sql(c.proj);
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];
    sql += " ORDER BY ";
    for (size_t i = 0; i < with_id.size(); ++i)
        sql += (i ? "," : "") + with_id[i].expr + ((with_id[i].desc == forward) ? " DESC" : "");
    slots.push_back(kSlotLimit);
    return sql + " LIMIT ?";
}

bool NativeFile::run_page(Cursor& c, bool forward, Cursor::Anchor a, Split split, size_t& n) {
    // An anchor whose leading values are exactly the range's (not merely equal without case:
    // then the whole key is compared, as before) and a key longer than the range.
    const int equal = c.range_kind == 1 ? c.range_n : c.range_kind == 3 ? c.range_eq : 0;
    bool inside = equal > 0 && c.key >= 0 && (a == Cursor::Value || a == Cursor::Row || a == Cursor::RowIncl) &&
                  c.vals.size() >= static_cast<size_t>(equal) && c.lo.size() >= static_cast<size_t>(equal) &&
                  keys_[static_cast<size_t>(c.key)].terms.size() > static_cast<size_t>(equal);
    for (int i = 0; inside && i < equal; ++i) inside = c.vals[static_cast<size_t>(i)] == c.lo[static_cast<size_t>(i)];
    uint64_t id = kPage | (static_cast<uint64_t>(c.key + 1) << 8) | (forward ? 1u : 0u) | (static_cast<uint64_t>(a) << 1) |
                  (static_cast<uint64_t>(split) << 4) | (static_cast<uint64_t>(c.range_kind) << 16) |
                  (static_cast<uint64_t>(c.range_n) << 20) | (static_cast<uint64_t>(inside) << 28) | (static_cast<uint64_t>(c.range_eq & 0xff) << 32) |
                  (static_cast<uint64_t>(c.proj) << 40);
    Stmt& st = cached(id, [&](std::vector<int>& slots) { return page_sql(c, forward, a, slots, split, inside); });
    if (!st.s) {
        fail(err::FileSystemError, sqlite3_errmsg(conn()));
        return false;
    }
    const int limit = c.page - static_cast<int>(n);
    for (size_t i = 0; i < st.slots.size(); ++i) {
        int slot = st.slots[i], idx = static_cast<int>(i) + 1;
        if (slot == kSlotLimit) sqlite3_bind_int(st.s, idx, limit);
        else if (slot == kSlotId) sqlite3_bind_int64(st.s, idx, c.id);
        else if (slot >= kSlotHi) bind_val(st.s, idx, c.hi[static_cast<size_t>(slot - kSlotHi)]);
        else if (slot >= kSlotLo) bind_val(st.s, idx, c.lo[static_cast<size_t>(slot - kSlotLo)]);
        else bind_val(st.s, idx, c.vals[static_cast<size_t>(slot)]);
    }
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (n == c.rows.size()) {
            c.rows.push_back(decl().new_record());
            c.ids.push_back(0);
            c.vers.push_back(0);
            c.unopened.push_back(0);
        }
        c.ids[n] = sqlite3_column_int64(st.s, 0);
        c.vers[n] = sqlite3_column_int64(st.s, 1);
        c.unopened[n] = read_row(st.s, c.rows[n], c.proj);
        ++n;
    }
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) {
        fail_sql(rc);
        return false;
    }
    return true;
}

bool NativeFile::fetch(Cursor& c, bool forward) {
    Cursor::Anchor a = c.anchor;
    if (a == Cursor::None || (a == Cursor::Begin && !forward) || (a == Cursor::End && forward)) {
        fail(err::RecordNotAvailable);
        return false;
    }
    if (a == Cursor::Begin || a == Cursor::End) a = Cursor::Start;
    if (c.key < 0 && a == Cursor::Value) a = Cursor::Start;
    size_t n = 0;
    // Needless when the read-ahead showed the anchor first of its key value: then the plain
    // comparison reads no record before it.
    const bool split = c.key >= 0 && (a == Cursor::Row || a == Cursor::RowIncl) &&
                       decl().keys[static_cast<size_t>(c.key)].dup && (forward == c.fwd ? c.run_ahead : c.run_back);
    if (split) {
        // A long run of equal keys (a flag, a status) is paged by record id, not read from its start.
        if (!run_page(c, forward, a, Split::Group, n)) return false;
        // A range equal on the whole key is the group itself: nothing lies after it (SQLite
        // would read the group again to find that out).
        const bool whole = c.range_kind == 1 && static_cast<size_t>(c.range_n) >= keys_[static_cast<size_t>(c.key)].terms.size();
        if (!whole && n < static_cast<size_t>(c.page) && !run_page(c, forward, a, Split::After, n)) return false;
    } else if (!run_page(c, forward, a, Split::None, n)) {
        return false;
    }
    c.page = std::min(c.page * 2, quick_scan ? 4096 : 512);
    c.count = n;
    c.at = 0;
    c.fwd = forward;
    if (n == 0) {
        c.anchor = forward ? Cursor::End : Cursor::Begin;
        fail(err::RecordNotAvailable);
        return false;
    }
    return true;
}

bool NativeFile::step(Cursor& c, bool forward, void* into) {
    if (c.at >= c.count || c.fwd != forward) {
        c.materialize(*this);
        if (!fetch(c, forward)) return false;
    }
    deliver(into, c.rows[c.at], c.proj);
    last_id_ = c.ids[c.at];
    last_ver_ = c.vers[c.at];
    last_unopened_ = c.unopened[c.at];
    last_partial_ = c.proj != 0;
    c.last = c.at++;
    c.anchor = Cursor::CacheRow;
    return true;
}

int64_t NativeFile::records() {
    Stmt& st = cached(kCount, [&](std::vector<int>&) { return "SELECT count(*) FROM " + table(); });
    int rc = sqlite3_step(st.s);
    int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
    sqlite3_reset(st.s);
    if (rc != SQLITE_ROW) fail_sql(rc);
    return n;
}

int64_t NativeFile::records_key(int k) {
    const auto& ki = keys_[static_cast<size_t>(k)];
    Stmt& st = cached(kCountKey | static_cast<uint64_t>(k), [&](std::vector<int>&) {
        return "SELECT count(*) FROM " + table() + (ki.opt.empty() ? "" : " WHERE " + ki.opt);
    });
    int rc = sqlite3_step(st.s);
    int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
    sqlite3_reset(st.s);
    if (rc != SQLITE_ROW) fail_sql(rc);
    return n;
}

int64_t NativeFile::count_range(const Cursor& c) {
    std::vector<int> slots;
    std::string sql = page_sql(c, true, Cursor::Start, slots);
    // Same conditions as a page, counted.
    sql = "SELECT count(*) FROM (" + sql + ")";
    sqlite3_stmt* s = prepare(sql);
    if (!s) {
        fail(err::FileSystemError, sqlite3_errmsg(conn()));
        return 0;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        int slot = slots[i], idx = static_cast<int>(i) + 1;
        if (slot == kSlotLimit) sqlite3_bind_int(s, idx, -1);
        else if (slot >= kSlotHi) bind_val(s, idx, c.hi[static_cast<size_t>(slot - kSlotHi)]);
        else if (slot >= kSlotLo) bind_val(s, idx, c.lo[static_cast<size_t>(slot - kSlotLo)]);
    }
    int rc = sqlite3_step(s);
    int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    if (rc != SQLITE_ROW) fail_sql(rc);
    sqlite3_finalize(s);
    return n;
}

}  // namespace rt::file::detail

// The floors under auto-numbered keys: a table of the file's own beside its records.
#include "platform/rt/file/native.h"
#include "platform/rt/file/numbers.h"

#include "platform/rt/error.h"

namespace rt::file::detail {

namespace {
const char* const kFloorTable = "rt_floor";
// Floor tables made by this thread's connections (a transaction's connection is the thread's).
thread_local uint64_t t_floor_tables_made = 0;
}

// Returns the value stored under key, or 0 when the file is closed, the table does not exist or
// the key has no entry, so a caller cannot tell a stored 0 from nothing stored.
int64_t NativeFile::number_floor(const std::string& key) {
    if (!open() || !conn()) return 0;
    // With tx_db_ set the names carry the schema, since SQLite would otherwise take sqlite_master
    // from the connection's main database.
    const std::string in = tx_db_ ? q(schema_) + "." : std::string();
    Stmt& there = cached(kFloorExists, [&](std::vector<int>&) {
        return "SELECT 1 FROM " + in + "sqlite_master WHERE type='table' AND name='" + kFloorTable + "'";
    });
    if (!there.s) return 0;
    // A save numbers every line it adds: inside its transaction the answer is looked up once.
    const bool in_tx = tx_ == Tx::Logout;
    bool exists = tx_floor_table_ == 1;
    // Outside a transaction the lookup runs on each call. Inside one it runs again only while the
    // answer is unknown (negative) or after the thread's counter has moved, as a floor written
    // meanwhile may have created the table.
    if (!in_tx || tx_floor_table_ < 0 || tx_floor_seen_ != t_floor_tables_made) {
        exists = sqlite3_step(there.s) == SQLITE_ROW;
        sqlite3_reset(there.s);
        if (in_tx) tx_floor_table_ = exists ? 1 : 0, tx_floor_seen_ = t_floor_tables_made;
    }
    // The SELECT below may only be prepared once the table exists, as SQLite refuses to prepare a
    // statement on a missing table.
    if (!exists) return 0;
    Stmt& st = cached(kFloor, [&](std::vector<int>&) {
        return "SELECT value FROM " + in + kFloorTable + " WHERE key=?";
    });
    if (!st.s) return 0;
    sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    const int64_t v = sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
    sqlite3_reset(st.s);
    return v;
}

// Stores value as given, without comparing it to the old one: a lower value replaces a higher one.
// The first write to a file also creates the table.
void NativeFile::set_number_floor(const std::string& key, int64_t value) {
    if (!check_write()) return;
    const std::string table = (tx_db_ ? q(schema_) + "." : std::string()) + kFloorTable;
    int rc = exec("CREATE TABLE IF NOT EXISTS " + table + "(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(conn(), ("INSERT OR REPLACE INTO " + table + "(key, value) VALUES(?, ?)").c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, value);
        rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // When the CREATE or the prepare failed, s is still null, and finalizing null does nothing.
    sqlite3_finalize(s);
    // Counts each write, whether or not it created the table; the price is one more lookup in
    // number_floor.
    ++t_floor_tables_made;
    if (rc != SQLITE_OK) fail_sql(rc);
}

// Finds the highest value of component n (counted from 1) among records that share the first n - 1
// components with the record buffer, so the caller fills those fields first. Returns -1 when the
// key cannot answer this way, and 0 with found false when the group is empty.
int NativeFile::highest_number(int k, size_t n, double& value, bool& found) {
    value = 0, found = false;
    if (!open() || !conn() || k < 0 || size_t(k) >= keys_.size()) return err::FileNotOpen;
    const auto& ki = keys_[size_t(k)];
    if (n == 0 || n > ki.terms.size()) return -1;
    for (size_t i = 0; i < n; ++i)
        if (ki.terms[i].field < 0 || protected_[size_t(ki.terms[i].field)]) return -1;
    // The leading components by equality as the index compares them, and the key's own filter,
    // so that the key's index answers with its last entry in the group.
    Stmt& st = cached(kHighest | (uint64_t(k) << 8) | n, [&](std::vector<int>&) {
        std::string w;
        // For n = 2 over terms a and b without a filter this gives SELECT b ... WHERE a=? AND 1
        // ORDER BY b DESC LIMIT 1; for n = 1 nothing is bound and the whole key is searched.
        for (size_t i = 0; i + 1 < n; ++i) w += ki.terms[i].expr + "=? AND ";
        w += ki.opt.empty() ? "1" : ki.opt;
        const std::string& c = ki.terms[n - 1].expr;
        return "SELECT " + c + " FROM " + table() + " WHERE " + w + " ORDER BY " + c + " DESC LIMIT 1";
    });
    if (!st.s) return fail_sql(sqlite3_errcode(conn())), ERRORCODE();
    key_values(k, file.record(), scratch_);
    for (size_t i = 0; i + 1 < n; ++i) bind_val(st.s, static_cast<int>(i) + 1, scratch_[i]);
    const int rc = sqlite3_step(st.s);
    // SQLite sorts NULL lowest, so a NULL in first place under DESC means the group holds no
    // number at all.
    if (rc == SQLITE_ROW && sqlite3_column_type(st.s, 0) != SQLITE_NULL) {
        value = sqlite3_column_double(st.s, 0);
        found = true;
    }
    sqlite3_reset(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_sql(rc), ERRORCODE();
    return 0;
}

// Looks only at the key's first component. With after = 5 and records 6, 7 and 9, the candidates
// are 5, 6, 7 and 9; 7 is the first whose successor is not held, so value becomes 8. Without a
// record 6 the answer is 6, whether or not 5 exists.
int NativeFile::first_free_number(int k, int64_t after, int64_t& value) {
    value = after + 1;
    if (!open() || !conn() || k < 0 || size_t(k) >= keys_.size()) return err::FileNotOpen;
    const auto& ki = keys_[size_t(k)];
    if (ki.terms.empty() || ki.terms[0].field < 0 || protected_[size_t(ki.terms[0].field)]) return -1;
    // The first value at or above `after` whose successor no record holds: one walk of the
    // key's index from `after` on, stopping at the first gap.
    Stmt& st = cached(kFirstFree | (uint64_t(k) << 8), [&](std::vector<int>&) {
        const std::string& c = ki.terms[0].expr;
        const std::string w = ki.opt.empty() ? "1" : ki.opt;
        return "SELECT x.v + 1 FROM (SELECT ?1 AS v UNION ALL SELECT " + c + " FROM " + table() + " WHERE " + c +
               " > ?1 AND " + w + ") x WHERE NOT EXISTS (SELECT 1 FROM " + table() + " WHERE " + c + " = x.v + 1 AND " +
               w + ") ORDER BY x.v LIMIT 1";
    });
    if (!st.s) return fail_sql(sqlite3_errcode(conn())), ERRORCODE();
    // ?1 appears twice in the statement but is one parameter, so a single bind serves both places.
    sqlite3_bind_int64(st.s, 1, after);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(st.s, 0);
    sqlite3_reset(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_sql(rc), ERRORCODE();
    return 0;
}

}  // namespace rt::file::detail

namespace rt::file {

int64_t number_floor(File& f, const Key& k) {
    auto* n = f.is_open() ? dynamic_cast<detail::NativeFile*>(&f.impl()) : nullptr;
    return n ? n->number_floor(k.label()) : 0;
}

int highest_number(File& f, const Key& k, size_t component, double& value, bool& found) {
    value = 0, found = false;
    auto* n = f.is_open() ? dynamic_cast<detail::NativeFile*>(&f.impl()) : nullptr;
    // k.index is a position in the key list of its own declaration, so a key of another file would
    // pick an unrelated one here.
    if (!n || k.file != &f.decl()) return -1;
    CLEARERROR();
    return n->highest_number(k.index, component, value, found);
}

namespace {
// The resume point shares the floor table under a second entry: label K is stored as K#resume, so
// neither value overwrites the other.
std::string resume_entry(const Key& k) { return k.label() + "#resume"; }
}  // namespace

int64_t number_resume(File& f, const Key& k) {
    auto* n = f.is_open() ? dynamic_cast<detail::NativeFile*>(&f.impl()) : nullptr;
    return n ? n->number_floor(resume_entry(k)) : 0;
}

void set_number_resume(File& f, const Key& k, int64_t after) {
    CLEARERROR();
    if (!f.is_open()) return SETERROR(err::FileNotOpen, f.name());
    // For an open file of another driver nothing is stored and no error is set.
    if (auto* n = dynamic_cast<detail::NativeFile*>(&f.impl())) n->set_number_floor(resume_entry(k), after);
}

int first_free_number(File& f, const Key& k, int64_t after, int64_t& value) {
    // Set before the checks, so that even a -1 leaves the plain successor of after in value.
    value = after + 1;
    auto* n = f.is_open() ? dynamic_cast<detail::NativeFile*>(&f.impl()) : nullptr;
    if (!n || k.file != &f.decl()) return -1;
    CLEARERROR();
    return n->first_free_number(k.index, after, value);
}

void set_number_floor(File& f, const Key& k, int64_t value) {
    CLEARERROR();
    if (!f.is_open()) return SETERROR(err::FileNotOpen, f.name());
    if (auto* n = dynamic_cast<detail::NativeFile*>(&f.impl())) n->set_number_floor(k.label(), value);
}

}  // namespace rt::file

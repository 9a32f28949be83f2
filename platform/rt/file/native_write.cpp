// Writing a native file: ADD, PUT, DELETE, EMPTY and STREAM.
#include "platform/rt/file/native.h"

#include <algorithm>

#include "platform/rt/error.h"

namespace rt::file::detail {

// Answers whether a write may go on. On refusal it has already called fail, so callers just
// return. The wait for the share applies only outside a stream or transaction: those began with
// BEGIN IMMEDIATE and hold the write lock already.
bool NativeFile::check_write() {
    int code = 0;
    if ((mode & 0x0f) == 0) code = err::AccessDenied;
    else if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why), false;
    else if (tx_ == Tx::None && !share.locked()) code = share.wait_unlocked(recover_seconds);
    if (code) fail(code);
    return !code;
}

// A walk that writes as it goes drops its read-ahead at every write: it starts small again so
// each step does not re-read a long page. A walk that only reads keeps growing its pages.
void NativeFile::invalidate_cursors() {
    cur_.materialize(*this);
    cur_.page = 2;
    for (Cursor* c : cursors) {
        c->materialize(*this);
        c->page = 2;
    }
}

// Whether another record than the one last read holds the buffer's value of key k.
bool NativeFile::key_taken(size_t k) {
    const auto& ki = keys_[k];
    // A key with an optional condition and only blank components is never taken, so no query runs
    // for it.
    if (!ki.opt.empty() && all_blank(static_cast<int>(k), file.record())) return false;
    Stmt& st = cached(kDup | k, [&](std::vector<int>&) {
        std::string w;
        for (const auto& t : ki.terms) w += t.expr + "=? AND ";
        if (!ki.opt.empty()) w += ki.opt + " AND ";
        return "SELECT rt_id FROM " + table() + " WHERE " + w + "rt_id<>? LIMIT 1";
    });
    // Values go in the order of the terms, rt_id last: a key of two terms binds 1 and 2, and
    // last_id_ lands on 3.
    key_values(static_cast<int>(k), file.record(), scratch_);
    for (size_t i = 0; i < scratch_.size(); ++i) bind_val(st.s, static_cast<int>(i) + 1, scratch_[i]);
    sqlite3_bind_int64(st.s, static_cast<int>(scratch_.size()) + 1, last_id_);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    return rc == SQLITE_ROW;
}

// A key number from 0 asks about that key alone, even one declared to allow duplicates, and leaves
// dup_key as it was. A negative one tries the keys that must be unique, in declared order, and
// leaves the first taken one's label in dup_key, or nothing there.
bool NativeFile::duplicate(int k) {
    if (k >= 0) return key_taken(static_cast<size_t>(k));
    dup_key.clear();
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (!decl().keys[i].dup && key_taken(i)) {
            dup_key = decl().keys[i].label;
            return true;
        }
    }
    return false;
}

void NativeFile::add() {
    if (!check_write()) return;
    normalize(decl(), file.record());
    if (!seal_fields(false)) return;
    Stmt& st = cached(kInsert, [&](std::vector<int>&) {
        std::string cols = columns_sql(), marks;
        for (size_t i = 0; i < decl().fields->size(); ++i) marks += i ? ",?" : "?";
        // Hash columns follow all the field columns, in field order, because bind_hashes starts
        // right after the last field.
        for (size_t i = 0; i < decl().fields->size(); ++i) {
            if (!hashed_[i]) continue;
            cols += "," + q(hash_column((*decl().fields)[i]));
            marks += ",?";
        }
        return "INSERT INTO " + table() + "(" + cols + ") VALUES(" + marks + ")";
    });
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) bind_field(st.s, static_cast<int>(i) + 1, fields[i], file.record());
    bind_hashes(st.s, static_cast<int>(fields.size()) + 1);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) {
        if (map_error(rc) == err::DuplicateKey) {
            // The new record has no id yet, so no record may be left out of the search. Had record
            // 7 been read and its copy added, keeping last_id_ at 7 would hide the very record
            // that holds the key. The id is put back because a failed ADD leaves the record last
            // read as it was.
            int64_t keep = last_id_;
            last_id_ = 0;
            duplicate(-1);
            last_id_ = keep;
        }
        return fail_sql(rc);
    }
    last_id_ = sqlite3_last_insert_rowid(conn());
    // The INSERT does not name rt_ver: the table has to start it at 1, or the next PUT of this
    // record would match no row.
    last_ver_ = 1;
    last_unopened_ = 0;
    last_partial_ = false;
    invalidate_cursors();
}

// Writes the record only if it is still at the version last read. Read at version 4 and raised to
// 5 by another station, it matches no row and the PUT fails without overwriting the other's
// change.
void NativeFile::put() {
    if (!check_write()) return;
    if (last_id_ == 0) return fail(err::RecordNotAvailable);
    if (last_partial_) return fail(err::RecordNotAvailable, "the record was read in part: read it whole before writing it");
    normalize(decl(), file.record());
    if (!seal_fields(true)) return;
    Stmt& st = cached(kUpdate, [&](std::vector<int>&) {
        std::string set;
        const auto& fields = *decl().fields;
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string c = q(fields[i].name);
            // A protected field bound as null keeps its stored value; its hash below does
            // likewise.
            set += protected_[i] ? c + "=coalesce(?," + c + ")," : c + "=?,";
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!hashed_[i]) continue;
            std::string c = q(hash_column(fields[i]));
            set += c + "=coalesce(?," + c + "),";
        }
        return "UPDATE " + table() + " SET " + set + "rt_ver=rt_ver+1 WHERE rt_id=? AND rt_ver=?";
    });
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) bind_field(st.s, static_cast<int>(i) + 1, fields[i], file.record());
    // bind_hashes returns the next free position. With three fields and one hash it starts at 4
    // and returns 5, so n is 4, rt_id goes to 5 and rt_ver to 6.
    int n = bind_hashes(st.s, static_cast<int>(fields.size()) + 1) - 1;
    sqlite3_bind_int64(st.s, n + 1, last_id_);
    sqlite3_bind_int64(st.s, n + 2, last_ver_);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) {
        if (map_error(rc) == err::DuplicateKey) duplicate(-1);
        return fail_sql(rc);
    }
    // No row matched: looking up the id alone tells a changed record from a deleted one.
    if (sqlite3_changes(conn()) == 0) {
        Stmt& ex = cached(kExists, [&](std::vector<int>&) { return "SELECT 1 FROM " + table() + " WHERE rt_id=?"; });
        sqlite3_bind_int64(ex.s, 1, last_id_);
        rc = sqlite3_step(ex.s);
        sqlite3_reset(ex.s);
        return fail(rc == SQLITE_ROW ? err::RecordChanged : err::RecordNotFound);
    }
    // Only the version before the transaction's first PUT is noted. Two PUTs take version 4 to 6,
    // and after a rollback tx_leave must return to 4, as the file does.
    if (tx_ == Tx::Logout &&
        std::none_of(tx_versions_.begin(), tx_versions_.end(), [&](auto& v) { return v.first == last_id_; }))
        tx_versions_.emplace_back(last_id_, last_ver_);
    // Keeps step with the UPDATE's rt_ver+1, so the record can be PUT again without another read.
    ++last_ver_;
    invalidate_cursors();
}

void NativeFile::del() {
    if (!check_write()) return;
    if (last_id_ == 0) return fail(err::RecordNotAvailable);
    if (last_partial_) return fail(err::RecordNotAvailable, "the record was read in part: read it whole before deleting it");
    Stmt& st = cached(kDelete, [&](std::vector<int>&) { return "DELETE FROM " + table() + " WHERE rt_id=?"; });
    sqlite3_bind_int64(st.s, 1, last_id_);
    int rc = sqlite3_step(st.s);
    sqlite3_reset(st.s);
    if (rc != SQLITE_DONE) return fail_sql(rc);
    if (sqlite3_changes(conn()) == 0) return fail(err::RecordNotFound);
    invalidate_cursors();
    // With no current record, a second DELETE or a PUT fails until one is read or added.
    last_id_ = last_ver_ = 0;
}

void NativeFile::empty() {
    if (!check_write()) return;
    if (share.others_open()) return fail(err::AccessDenied, "the file is open elsewhere");
    if (int rc = exec("DELETE FROM " + table())) return fail_sql(rc);
    // No rows are left to walk, so the cursors start afresh, each on the key it had.
    cur_.start(cur_.key, Cursor::None);
    for (Cursor* c : cursors) c->start(c->key, Cursor::None);
    last_id_ = last_ver_ = 0;
}

// Holds the write lock from here until flush commits, so other writers wait meanwhile. Does
// nothing when a stream or transaction is already running.
void NativeFile::stream() {
    if (tx_ != Tx::None) return;
    if (!check_write()) return;
    if (int rc = exec("BEGIN IMMEDIATE")) return fail_sql(rc);
    // A negative size counts KiB: 64 MiB while streaming, until flush sets cache_kib again.
    exec("PRAGMA cache_size=-65536");
    tx_ = Tx::Stream;
}

void NativeFile::flush() {
    if (tx_ != Tx::Stream) return;
    if (int rc = exec("COMMIT")) return fail_sql(rc);  // still streaming: FLUSH may be retried
    exec("PRAGMA cache_size=-" + std::to_string(cache_kib));
    tx_ = Tx::None;
}

}  // namespace rt::file::detail

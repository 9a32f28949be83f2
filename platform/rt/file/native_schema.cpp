// Opening, creating and closing a native file; its schema checked against the declaration and
// upgraded; PACK, BUILD and the integrity check.
#include "platform/rt/file/native.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/rt/error.h"

namespace rt::file::detail {

// Files written by earlier versions declared their sealed columns with this collation of ours.
// It stays known to the engine's own connections so such a file can be read and upgraded; the
// upgrade removes it (no standard tool could check the file while it was there).
int former_sealed_collation(void*, int n1, const void* a, int n2, const void* b) {
    std::string x(static_cast<const char*>(a), static_cast<size_t>(n1));
    std::string y(static_cast<const char*>(b), static_cast<size_t>(n2));
    if (has_codec()) {
        x = codec().open(x).value_or(std::string());
        y = codec().open(y).value_or(std::string());
    }
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(x[i]), d = static_cast<unsigned char>(y[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if (d >= 'A' && d <= 'Z') d = static_cast<unsigned char>(d + 32);
        if (c != d) return c < d ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// A rollback journal beside the file: a save under way, or one whose process died.
static bool journal_left(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-journal").c_str(), &st) == 0 && st.st_size > 0;
}

// Super-journals left in a folder are removed when this process first opens a file there.
static void clean_folder_once(const std::string& folder) {
    static std::mutex m;
    static std::set<std::string> done;
    {
        std::lock_guard lock(m);
        if (!done.insert(folder).second) return;
    }
    remove_stale_super_journals(folder);
}

void NativeFile::do_open(int m) {
    // Worked out from the declaration once (a save opens its files every time).
    if (!keys_made_ || keys_.size() != decl().keys.size()) make_keys();
    keys_made_ = true;
    if (keys_.size() != decl().keys.size()) return fail(err::InvalidRecordDecl, "key component is not a field");
    // Fixed for as long as the file is open: a transaction attaches the very file this
    // instance reads, whatever the working folder has become meanwhile.
    std::error_code ec;
    path_ = resolve_path(file.name());
    if (auto abs = std::filesystem::absolute(path_, ec); !ec) path_ = abs.lexically_normal().string();
    clean_folder_once(std::filesystem::path(path_).parent_path().string());
    const bool reads_only = (m & 0x0f) == 0;
    bool write = !reads_only, creating = false;
    if (!path_exists(path_)) {
        if (!decl().create) return fail(err::FileNotFound);
        if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
        if (!make_parent_dirs(path_)) return fail(err::PathNotFound);
        write = creating = true;  // creating needs write access, even for a read-only open
    } else if (reads_only && journal_left(path_)) {
        // A save that a dead process left half made is rolled back by the first connection
        // that may write; one that only reads could not open the file at all. (Without the
        // right to write, it reads as before.)
        write = ::access(path_.c_str(), W_OK) == 0;
    }
    if (int code = share.acquire(path_, m)) return fail(code);
    const bool idle = take_idle(write);
    if (!idle && open_db(path_, write)) return share.release();
    mode = m;
    // The schema is checked again only when it changed since it last was (or never was).
    const int64_t version = schema_version();
    if (idle && version >= 0 && version == db_state_.schema && !(write && reads_only)) return;
    int code = ensure_schema(!reads_only || creating);
    if (code == err::InvalidDataFile && reads_only && !creating && decl().create && holds_no_table()) {
        // A file whose making was cut short (its maker died before its table was in): made now,
        // as a missing one would be, and then read.
        if (!write) {
            finalize_all();
            sqlite3_close(db_);
            db_ = nullptr;
            write = true;
            if (open_db(path_, true)) return share.release();
        }
        code = ensure_schema(true);
    }
    if (code) {
        std::string msg = refused(path_);
        if (msg.empty() || code != err::AccessDenied) msg = sqlite3_errmsg(db_);
        finalize_all();
        sqlite3_close(db_);
        db_ = nullptr;
        mode = -1;
        share.release();
        return fail(code, msg);
    }
    if (write && reads_only) {
        // Created or rolled back for a read-only open: continue read-only.
        finalize_all();
        sqlite3_close(db_);
        db_ = nullptr;
        if (open_db(path_, false)) {
            mode = -1;
            return share.release();
        }
    }
    db_state_.schema = schema_version();
}

int NativeFile::ensure_schema(bool write, bool locked) {
    std::string name = decl().label.empty() ? "data" : decl().label;
    auto scalar = [&](const std::string& sql, std::string* text, int64_t* num) -> int {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        if (sqlite3_bind_parameter_count(s) == 1) sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            if (text && sqlite3_column_text(s, 0)) *text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (num) *num = sqlite3_column_int64(s, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_NOTFOUND;
        }
        sqlite3_finalize(s);
        return rc;
    };
    const std::string tsql = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?";
    int64_t has = 0;
    if (int rc = scalar(tsql, nullptr, &has)) return map_error(rc);
    if (!has) {
        if (!write) return err::InvalidDataFile;
        if (!refused(path_).empty()) return err::AccessDenied;
        if (int rc = exec("BEGIN IMMEDIATE")) return map_error(rc);
        int rc = scalar(tsql, nullptr, &has);
        if (rc == SQLITE_OK && !has) {
            rc = exec(create_table_sql());
            for (size_t k = 0; rc == SQLITE_OK && k < keys_.size(); ++k) rc = exec(keys_[k].index_sql);
            if (rc == SQLITE_OK) rc = exec("PRAGMA user_version=" + std::to_string(decl().version));
        }
        if (rc == SQLITE_OK) rc = exec("COMMIT");
        if (rc != SQLITE_OK) {
            int code = map_error(rc);
            rollback_open();
            return code;
        }
        return 0;
    }
    int64_t version = 0;
    scalar("PRAGMA user_version", nullptr, &version);
    // Columns present.
    std::vector<std::string> cols;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + q(name) + ")").c_str(), -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
    }
    std::vector<int> missing;
    for (size_t i = 0; i < decl().fields->size(); ++i) {
        bool found = std::any_of(cols.begin(), cols.end(), [&](const std::string& c) { return iequals(c, (*decl().fields)[i].name); });
        if (!found) missing.push_back(static_cast<int>(i));
    }
    // Keys as stored against the declaration.
    bool differ = false;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        size_t matched = 0;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string iname = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::string isql = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            bool ok = false;
            for (size_t k = 0; k < keys_.size(); ++k)
                if (decl().keys[k].label == iname && keys_[k].index_sql == isql) ok = true;
            if (ok) ++matched;
            else differ = true;
        }
        sqlite3_finalize(s);
        if (matched != keys_.size()) differ = true;
    }
    if (building_) differ = false;
    // Sealed columns of an earlier version carried a collation of ours; keys over them now
    // index hash columns.
    std::string table_sql;
    scalar("SELECT sql FROM sqlite_master WHERE type='table' AND name=?", &table_sql, nullptr);
    bool former = table_sql.find("RT_SEALED") != std::string::npos;
    std::vector<int> no_hash;
    for (size_t i = 0; i < decl().fields->size(); ++i) {
        if (!hashed_[i]) continue;
        std::string h = hash_column((*decl().fields)[i]);
        if (std::none_of(cols.begin(), cols.end(), [&](const std::string& c) { return iequals(c, h); }))
            no_hash.push_back(static_cast<int>(i));
    }
    if (version >= decl().version && missing.empty() && !differ && !former && no_hash.empty()) {
        if (locked) exec("COMMIT");
        return 0;
    }
    if (!write) {
        if (!missing.empty()) return err::InvalidRecordDecl;
        if (differ || !no_hash.empty()) return err::InvalidKeyFile;
        return 0;
    }
    if (!locked) {
        if (!refused(path_).empty()) return err::AccessDenied;
        // Another station may be upgrading the same file: look again under the write lock.
        if (int rc = exec("BEGIN IMMEDIATE")) return map_error(rc);
        return ensure_schema(write, true);
    }
    return upgrade(static_cast<int>(version), missing, differ, former, !no_hash.empty());
}

bool NativeFile::holds_no_table() const {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) != SQLITE_OK) return false;
    const bool none = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) == 0;
    sqlite3_finalize(s);
    return none;
}

std::vector<std::string> NativeFile::stored_columns() const {
    std::string name = decl().label.empty() ? "data" : decl().label;
    std::vector<std::string> cols;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + q(name) + ")").c_str(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    return cols;
}

bool NativeFile::has_column(const std::string& name) const {
    auto cols = stored_columns();
    return std::any_of(cols.begin(), cols.end(), [&](const std::string& c) { return iequals(c, name); });
}

// Builds the table again in the declared layout (columns no longer declared are kept as they
// are) and puts its records into it: a table of an earlier version whose column definitions
// cannot be changed in place. The old indexes go with the old table.
int NativeFile::rebuild_table() {
    std::vector<std::string> cols = stored_columns();
    const auto& fields = *decl().fields;
    auto declared = [&](const std::string& c) {
        if (iequals(c, "rt_id") || iequals(c, "rt_ver")) return true;
        for (size_t i = 0; i < fields.size(); ++i)
            if (iequals(c, fields[i].name) || (hashed_[i] && iequals(c, hash_column(fields[i])))) return true;
        return false;
    };
    std::string create = create_table_sql();
    create.pop_back();
    for (const auto& c : cols)
        if (!declared(c)) create += "," + q(c);
    create += ")";
    const std::string fresh = "rt_rebuilt";
    create.replace(create.find(table()), table().size(), q(fresh));
    std::string list;
    for (const auto& c : cols) list += (list.empty() ? "" : ",") + q(c);
    int rc = exec("DROP TABLE IF EXISTS " + q(fresh));
    if (rc == SQLITE_OK) rc = exec(create);
    if (rc == SQLITE_OK) rc = exec("INSERT INTO " + q(fresh) + "(" + list + ") SELECT " + list + " FROM " + table());
    if (rc == SQLITE_OK) rc = exec("DROP TABLE " + table());
    if (rc == SQLITE_OK) rc = exec("ALTER TABLE " + q(fresh) + " RENAME TO " + table());
    return rc;
}

// Fills the hash columns of the rows that have a sealed value but no hash yet. Values this
// station cannot open keep a blank hash until they are written again.
int NativeFile::fill_hashes() {
    const auto& fields = *decl().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!hashed_[i]) continue;
        std::string col = q(fields[i].name), h = q(hash_column(fields[i]));
        std::vector<std::pair<int64_t, std::string>> rows;
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, ("SELECT rt_id," + col + " FROM " + table() + " WHERE " + h + "='' AND " + col + "<>''").c_str(),
                                    -1, &s, nullptr);
        while (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            rows.emplace_back(sqlite3_column_int64(s, 0), std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, 1))));
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_prepare_v2(db_, ("UPDATE " + table() + " SET " + h + "=? WHERE rt_id=?").c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        for (auto& [id, stored] : rows) {
            std::optional<std::string> plain = has_codec() ? codec().open(stored) : std::optional<std::string>(stored);
            if (!plain || plain->empty()) continue;
            std::optional<std::string> hash = hash_of(*plain);
            if (!hash) continue;
            sqlite3_bind_text(s, 1, hash->data(), static_cast<int>(hash->size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, id);
            rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) break;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Runs inside the write transaction ensure_schema began; ends it.
int NativeFile::upgrade(int stored_version, const std::vector<int>& missing, bool indexes_differ, bool former,
                        bool add_hashes) {
    int rc = SQLITE_OK;
    const auto& fields = *decl().fields;
    for (int i : missing) {
        const auto& f = fields[static_cast<size_t>(i)];
        std::string col = q(f.name) + column_type(static_cast<size_t>(i));
        rc = exec("ALTER TABLE " + table() + " ADD COLUMN " + col);
        if (rc != SQLITE_OK) break;
        // A field that carries a former one's data.
        for (const auto& [now, former] : decl().renamed) {
            if (!iequals(now, f.name)) continue;
            std::string old = former;
            if (auto c = old.find(':'); c != std::string::npos) old = old.substr(c + 1);
            if (has_column(old)) rc = exec("UPDATE " + table() + " SET " + q(f.name) + "=" + q(old));
        }
        if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK && former) {
        rc = rebuild_table();
        indexes_differ = true;
    } else if (rc == SQLITE_OK && add_hashes) {
        for (size_t i = 0; rc == SQLITE_OK && i < fields.size(); ++i) {
            if (!hashed_[i]) continue;
            if (!has_column(hash_column(fields[i]))) rc = exec("ALTER TABLE " + table() + " ADD COLUMN " + q(hash_column(fields[i])) + " TEXT NOT NULL DEFAULT ''");
        }
    }
    if (rc == SQLITE_OK && (former || add_hashes)) rc = fill_hashes();
    if (rc == SQLITE_OK && stored_version < decl().version && decl().upgrade) {
        bool ok = decl().upgrade(file, stored_version);
        finalize_all();
        if (!ok) {
            rollback_open();
            return err::InvalidRecordDecl;
        }
    }
    if (rc == SQLITE_OK && stored_version < decl().version && upgrade_hook()) {
        bool ok = upgrade_hook()(file, stored_version);
        finalize_all();
        if (!ok) {
            rollback_open();
            return err::InvalidRecordDecl;
        }
    }
    if (rc == SQLITE_OK && indexes_differ) rc = rebuild_keys();
    if (rc == SQLITE_OK && stored_version < decl().version)
        rc = exec("PRAGMA user_version=" + std::to_string(decl().version));
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        int code = map_error(rc);
        rollback_open();
        return code;
    }
    return keys_ok_ ? 0 : err::InvalidKeyFile;
}

// Replaces the file's indexes with the declared keys. When one cannot be built (records that a
// key now declared unique holds twice) the old indexes stay, the keys are marked invalid and
// BUILD names the key.
int NativeFile::rebuild_keys() {
    int rc = exec("SAVEPOINT rt_keys");
    if (rc != SQLITE_OK) return rc;
    std::vector<std::string> drop;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=?", -1, &s, nullptr);
    std::string name = decl().label.empty() ? "data" : decl().label;
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while (s && sqlite3_step(s) == SQLITE_ROW) drop.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (size_t i = 0; rc == SQLITE_OK && i < drop.size(); ++i) rc = exec("DROP INDEX " + q(drop[i]));
    for (size_t k = 0; rc == SQLITE_OK && k < keys_.size(); ++k) {
        rc = exec(keys_[k].index_sql);
        if (rc != SQLITE_OK) dup_key = decl().keys[k].label;
    }
    if (rc == SQLITE_OK) {
        keys_ok_ = true;
        return exec("RELEASE rt_keys");
    }
    if ((rc & 0xff) != SQLITE_CONSTRAINT) return rc;
    keys_ok_ = false;
    exec("ROLLBACK TO rt_keys");
    return exec("RELEASE rt_keys");
}

void NativeFile::do_create() {
    drop_idle();
    make_keys();
    if (keys_.size() != decl().keys.size()) return fail(err::InvalidRecordDecl, "key component is not a field");
    path_ = resolve_path(file.name());
    if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
    if (!make_parent_dirs(path_)) return fail(err::PathNotFound);
    ShareLock excl;
    if (int code = excl.acquire(path_, mode::ReadWrite | mode::DenyAll)) return fail(code);
    for (const char* ext : {"", "-journal"}) ::unlink((path_ + ext).c_str());
    if (open_db(path_, true)) return;
    int code = ensure_schema(true);
    std::string msg = code ? sqlite3_errmsg(db_) : "";
    finalize_all();
    sqlite3_close(db_);
    db_ = nullptr;
    if (code) fail(code, msg);
}

void NativeFile::do_close() {
    // A transaction this file is part of was ended before (file.cpp rolls it back).
    if (tx_ == Tx::Stream) {
        exec("COMMIT");
        exec("PRAGMA cache_size=-4096");
    }
    tx_ = Tx::None;
    // Statements of the thread's transaction connection stay for its next transaction.
    for (auto& [id, st] : tx_stmts_) sqlite3_reset(st.s);
    tx_db_ = nullptr;
    schema_.clear();
    // The connection stays, idle, unless something is left open in it; no statement of it
    // holds a read lock meanwhile.
    for (auto& [id, st] : stmts_) sqlite3_reset(st.s);
    if (db_ && !sqlite3_get_autocommit(db_)) {
        finalize_all();
        sqlite3_close(db_);
        db_ = nullptr;
        db_state_ = {};
    }
    share.release();
    mode = -1;
    cur_.start(-1, Cursor::None);
    for (Cursor* c : cursors) c->start(c->key, Cursor::None);
    last_id_ = last_ver_ = 0;
    last_partial_ = false;
}

// Runs work on the closed file, opened exclusively for it and closed again.
void NativeFile::on_closed_file(const std::function<void()>& work) {
    do_open(mode::ReadWrite | mode::DenyAll);
    building_ = false;
    if (!open()) return;  // the open's error stands
    work();
    int code = ERRORCODE();
    std::string detail = FILEERROR();
    do_close();
    if (code) fail(code, detail);
}

void NativeFile::pack() {
    if (!open()) return on_closed_file([this] { pack(); });
    if ((mode & 0x0f) == 0) return fail(err::AccessDenied);
    if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
    if (tx_ != Tx::None) return fail(err::TransactionActive);
    if (share.others_open()) return fail(err::AccessDenied, "the file is open elsewhere");
    finalize_all();
    if (int rc = exec("VACUUM")) fail_sql(rc);
}

std::string NativeFile::check() {
    // On the file's own connection: the transaction's would check every file it attaches.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr);
    std::string out;
    int rc;
    while (s && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (!out.empty()) out += "\n";
        out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    if (out.empty()) out = sqlite3_errmsg(db_);
    return out;
}

void NativeFile::build(int key) {
    if (!open()) {
        // An invalid key does not stop this open: it is what BUILD mends.
        building_ = true;  // on_closed_file clears it once the file is open
        on_closed_file([&] { build(key); });
        return;
    }
    if ((mode & 0x0f) == 0) return fail(err::AccessDenied);
    if (std::string why = refused(path_); !why.empty()) return fail(err::AccessDenied, why);
    if (tx_db_) return fail(err::TransactionActive);
    finalize_all();
    bool own = tx_ == Tx::None;
    if (own) {
        if (int rc = exec("BEGIN IMMEDIATE")) return fail_sql(rc);
    }
    int rc;
    if (key < 0) {
        rc = rebuild_keys();
    } else {
        rc = exec("SAVEPOINT rt_key");
        if (rc == SQLITE_OK) rc = exec("DROP INDEX IF EXISTS " + q(decl().keys[static_cast<size_t>(key)].label));
        if (rc == SQLITE_OK) rc = exec(keys_[static_cast<size_t>(key)].index_sql);
        if (rc == SQLITE_OK) {
            exec("RELEASE rt_key");
        } else {
            dup_key = decl().keys[static_cast<size_t>(key)].label;
            std::string msg = sqlite3_errmsg(db_);
            exec("ROLLBACK TO rt_key");
            exec("RELEASE rt_key");
            if (own) exec("COMMIT");
            return fail(map_error(rc), msg);
        }
    }
    if (rc != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        if (own) rollback_open();
        return fail(map_error(rc), msg);
    }
    if (own && (rc = exec("COMMIT")) != SQLITE_OK) return fail_sql(rc);
    if (!keys_ok_) fail(err::DuplicateKey, "records hold the same value of " + dup_key);
}

}  // namespace rt::file::detail

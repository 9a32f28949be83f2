// Transactions over several native files: one connection with the files attached.
#include "platform/rt/file/native.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/rt/error.h"

namespace rt::file::detail {

int NativeFile::tx_prepare(int seconds) {
    if (!refused(path_).empty()) return err::AccessDenied;  // the caller tells why
    if (tx_ == Tx::Stream) {
        flush();
        if (tx_ == Tx::Stream) return ERRORCODE() ? ERRORCODE() : err::FileLocked;
    }
    if (tx_ != Tx::None) return err::TransactionActive;
    if (!share.locked()) return share.wait_unlocked(seconds);
    return 0;
}

void NativeFile::drop_tx_stmts() {
    for (auto& [id, st] : tx_stmts_) sqlite3_finalize(st.s);
    tx_stmts_.clear();
    tx_stmts_db_ = nullptr;
    tx_stmts_schema_.clear();
}

void NativeFile::tx_enter(sqlite3* conn, std::string schema) {
    // Statements of an earlier transaction serve again on the same connection and schema. (A
    // connection closed while they live stays allocated until they are finalized, so a new
    // one never has its address.)
    if (conn != tx_stmts_db_ || schema != tx_stmts_schema_) {
        drop_tx_stmts();
        tx_stmts_db_ = conn;
        tx_stmts_schema_ = schema;
    }
    tx_db_ = conn;
    schema_ = std::move(schema);
    tx_ = Tx::Logout;
    tx_versions_.clear();
    tx_floor_table_ = -1;
}

void NativeFile::tx_leave(bool committed) {
    for (auto& [id, st] : tx_stmts_) sqlite3_reset(st.s);
    tx_db_ = nullptr;
    schema_.clear();
    tx_ = Tx::None;
    tx_floor_table_ = -1;
    if (!committed) {
        for (auto& [id, ver] : tx_versions_)
            if (id == last_id_) last_ver_ = ver;
        invalidate_cursors();
    }
    tx_versions_.clear();
}

namespace {
// The thread's last transaction connections, kept while no transaction runs: the next
// transaction over the same files takes one up without opening and attaching them again (each
// attach reads that file's schema). A save may take turns with a transaction of other files
// (a number reserved), so a few are kept, the least recently used going first.
struct KeptTxConnection {
    sqlite3* db = nullptr;
    std::vector<std::string> paths;
    std::vector<FileIdentity> ids;
    std::vector<int> caches;
};
// Set once the thread's kept connections are gone: a file ended with the thread after them (a
// thread-local instance destroyed later) closes its connection instead of keeping it.
thread_local bool t_kept_tx_gone = false;
struct KeptTxConnections {
    static constexpr size_t kKept = 4;
    std::vector<KeptTxConnection> kept;  // the most recently used first
    ~KeptTxConnections() {
        t_kept_tx_gone = true;
        for (auto& k : kept) sqlite3_close_v2(k.db);
    }
    // The connection over exactly these files, as they are on disk now, with the page caches
    // set on it; nullptr when none.
    sqlite3* take(const std::vector<std::string>& paths, const std::vector<FileIdentity>& ids, std::vector<int>& caches) {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->paths != paths) continue;
            sqlite3* db = it->db;
            const bool same = it->ids == ids && std::all_of(ids.begin(), ids.end(), [](const FileIdentity& id) { return id.known(); });
            if (same) caches = std::move(it->caches);
            kept.erase(it);
            if (same) return db;
            sqlite3_close_v2(db);  // a file was put in another's place
            return nullptr;
        }
        return nullptr;
    }
    void keep(sqlite3* db, std::vector<std::string> paths, std::vector<FileIdentity> ids, std::vector<int> caches) {
        kept.insert(kept.begin(), KeptTxConnection{db, std::move(paths), std::move(ids), std::move(caches)});
        while (kept.size() > kKept) {
            sqlite3_close_v2(kept.back().db);
            kept.pop_back();
        }
    }
};
thread_local KeptTxConnections t_kept_tx;
}  // namespace

void shrink_kept_caches(const std::string& path, int kib) {
    if (t_kept_tx_gone) return;
    std::error_code ec;
    std::string p = std::filesystem::weakly_canonical(path, ec).string();
    if (ec || p.empty()) p = path;
    for (auto& k : t_kept_tx.kept) {
        for (size_t i = 0; i < k.paths.size() && i < k.caches.size(); ++i) {
            if (k.paths[i] != p || k.caches[i] <= kib) continue;
            const std::string sql = "PRAGMA " + q(i == 0 ? std::string("main") : "rt" + std::to_string(i)) +
                                    ".cache_size=-" + std::to_string(kib);
            if (sqlite3_exec(k.db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) k.caches[i] = kib;
        }
    }
}

MultiTx::~MultiTx() { rollback(); }

bool MultiTx::holds(const NativeFile* f) const { return std::find(files_.begin(), files_.end(), f) != files_.end(); }

int MultiTx::begin(std::vector<NativeFile*> files, int seconds, NativeFile*& failed, std::string& detail) {
    seconds = effective_wait(seconds);
    // Two instances of one file, however its path was written, share its schema.
    std::vector<std::pair<std::string, NativeFile*>> order;
    for (auto* f : files) {
        std::error_code ec;
        std::string p = std::filesystem::weakly_canonical(f->disk(), ec).string();
        order.emplace_back(ec || p.empty() ? f->disk() : p, f);
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    files.clear();
    std::vector<std::string> paths;
    for (auto& [p, f] : order) {
        files.push_back(f);
        if (paths.empty() || paths.back() != p) paths.push_back(p);
    }
    if (paths.size() > static_cast<size_t>(kMaxFiles)) {
        failed = files.back();
        detail = "a transaction holds at most " + std::to_string(kMaxFiles) + " data files";
        return err::NotSupported;
    }
    for (auto* f : files) {
        if (int code = f->tx_prepare(seconds)) {
            failed = f;
            if (code == err::AccessDenied) detail = refused(f->disk());
            return code;
        }
    }
    if (files.empty()) return 0;
    failed = files.front();
    install_journal_vfs();
    std::vector<FileIdentity> ids;
    for (const auto& p : paths) ids.push_back(identity_of(p));
    caches_.clear();
    db_ = t_kept_tx_gone ? nullptr : t_kept_tx.take(paths, ids, caches_);
    const bool kept = db_ != nullptr;
    caches_.resize(paths.size(), 0);
    paths_ = paths;
    ids_ = std::move(ids);
    int rc = kept ? SQLITE_OK : sqlite3_open_v2(paths[0].c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto give_up = [&](int rc) {
        detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return sql_code(rc);
    };
    if (rc != SQLITE_OK) return give_up(rc);
    // Before anything reads a file: ATTACH reads each file's schema, and a station committing
    // to one of them at that moment must be waited for like any other lock.
    std::string names;
    for (auto* f : files) names += (names.empty() ? "" : ", ") + f->file.name();
    busy_.set_file(names);
    busy_.set_seconds(seconds);
    std::vector<ShareLock*> shares;
    for (auto* f : files) shares.push_back(&f->share);
    busy_.set_marks(std::move(shares));
    sqlite3_busy_handler(db_, busy_handler, &busy_);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (1 + sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, -1) < static_cast<int>(paths.size())) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        detail = "the database library attaches too few files for this transaction";
        return err::NotSupported;
    }
    for (size_t i = kept ? paths.size() : 1; i < paths.size(); ++i) {
        sqlite3_stmt* s = nullptr;
        std::string sql = "ATTACH ? AS " + q("rt" + std::to_string(i));
        rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(s, 1, paths[i].c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) return give_up(rc);
    }
    // The writes go through this connection's page caches, not the files' own: each file gets
    // the cache it was given ("CACHE=", an import keeping its indexes in memory), or a batch
    // would read back and write again, page by page, what a small cache let go.
    std::vector<int> want(paths.size(), 0);
    for (auto& [p, f] : order) {
        const size_t i = static_cast<size_t>(std::find(paths.begin(), paths.end(), p) - paths.begin());
        want[i] = std::max(want[i], f->cache_kib);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        if (caches_[i] == want[i]) continue;
        const std::string sql = "PRAGMA " + q(i == 0 ? std::string("main") : "rt" + std::to_string(i)) +
                                ".cache_size=-" + std::to_string(want[i]);
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) caches_[i] = want[i];
    }
    // One BEGIN takes the write lock of every file, in the order of their paths, as every
    // other thread and station does: two transactions never wait on each other.
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return give_up(rc);
    int recover = 0;
    for (auto& [p, f] : order) {
        size_t i = static_cast<size_t>(std::find(paths.begin(), paths.end(), p) - paths.begin());
        f->tx_enter(db_, i == 0 ? std::string("main") : "rt" + std::to_string(i));
        recover = std::max(recover, f->recover());
    }
    // The commit waits for readers of any of the files as long as their lock recovery says.
    busy_.set_seconds(recover);
    files_ = std::move(files);
    failed = nullptr;
    return 0;
}

int MultiTx::commit(std::string& detail) {
    if (!db_) {
        files_.clear();
        return 0;
    }
    // SQLite takes every file's exclusive lock before it writes any of them, and a crash
    // during the writes is undone at the next open through the super-journal.
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // SQLite's locks are not queued: transactions one after another (an import's batches)
        // would keep another station that waits for them waiting until it gave up. A short pause
        // lets one that waits (it tries again at least every 50 ms) go first.
        const bool others = std::any_of(files_.begin(), files_.end(), [](NativeFile* f) { return f->share.others_waiting(); });
        end(true);
        if (others) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return 0;
    }
    detail = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    end(false);
    return sql_code(rc);
}

void MultiTx::rollback() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    end(false);
}

void MultiTx::end(bool committed) {
    for (auto* f : files_) f->tx_leave(committed);
    files_.clear();
    // Kept for the thread's next transaction over the same files.
    if (db_ && sqlite3_get_autocommit(db_) && !t_kept_tx_gone)
        t_kept_tx.keep(std::exchange(db_, nullptr), std::move(paths_), std::move(ids_), std::move(caches_));
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace rt::file::detail

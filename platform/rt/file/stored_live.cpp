// Live data files of the folder: a half-made save rolled back, a table's rows counted, one
// consistent moment of several files copied.
#include "platform/rt/file/stored.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/native.h"

namespace rt::file {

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
    // The first read takes the lock that finds a hot journal and rolls it back. A value of the
    // file's head is read, not its schema: the start recovers every data file, and parsing each
    // schema here was most of that time.
    const int rc = sqlite3_exec(d.db, "PRAGMA user_version", nullptr, nullptr, nullptr);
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

// The floors under auto-numbered keys: a table of the file's own beside its records.
#include "platform/rt/file/native.h"
#include "platform/rt/file/numbers.h"

#include "platform/rt/error.h"

namespace rt::file::detail {

namespace {
const char* const kFloorTable = "rt_floor";
}

int64_t NativeFile::number_floor(const std::string& key) {
    if (!open() || !conn()) return 0;
    const std::string in = tx_db_ ? q(schema_) + "." : std::string();
    Stmt& there = cached(kFloorExists, [&](std::vector<int>&) {
        return "SELECT 1 FROM " + in + "sqlite_master WHERE type='table' AND name='" + kFloorTable + "'";
    });
    if (!there.s) return 0;
    const bool exists = sqlite3_step(there.s) == SQLITE_ROW;
    sqlite3_reset(there.s);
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
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) fail_sql(rc);
}

}  // namespace rt::file::detail

namespace rt::file {

int64_t number_floor(File& f, const Key& k) {
    auto* n = f.is_open() ? dynamic_cast<detail::NativeFile*>(&f.impl()) : nullptr;
    return n ? n->number_floor(k.label()) : 0;
}

void set_number_floor(File& f, const Key& k, int64_t value) {
    CLEARERROR();
    if (!f.is_open()) return SETERROR(err::FileNotOpen, f.name());
    if (auto* n = dynamic_cast<detail::NativeFile*>(&f.impl())) n->set_number_floor(k.label(), value);
}

}  // namespace rt::file

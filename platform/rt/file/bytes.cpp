#include "platform/rt/file/bytes.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rt/file/native.h"

namespace rt::file {

bool read_bytes(const std::string& path, const std::function<bool(std::string_view)>& chunk) {
    detail::install_journal_vfs();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return false;
    // SQLite's own file: its close waits while another connection of this process holds a lock
    // on the same file, and the descriptor is closed once the last lock is let go.
    const size_t words = (size_t(vfs->szOsFile) + sizeof(sqlite3_int64) - 1) / sizeof(sqlite3_int64);
    auto mem = std::make_unique<sqlite3_int64[]>(std::max<size_t>(words, 1));
    auto* f = reinterpret_cast<sqlite3_file*>(mem.get());
    f->pMethods = nullptr;
    int flags = 0;
    const int rc = vfs->xOpen(vfs, path.c_str(), f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    if (rc != SQLITE_OK) {
        if (f->pMethods) f->pMethods->xClose(f);
        return false;
    }
    bool ok = true;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK) ok = false;
    std::vector<char> buf(size_t(1) << 20);
    for (sqlite3_int64 at = 0; ok && at < size;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buf.size()), size - at));
        const int r = f->pMethods->xRead(f, buf.data(), n, at);
        // A file that shrank meanwhile: what was read is all there is (SQLite zero-fills the rest).
        if (r != SQLITE_OK && r != SQLITE_IOERR_SHORT_READ) {
            ok = false;
            break;
        }
        if (!chunk(std::string_view(buf.data(), size_t(n))) || r == SQLITE_IOERR_SHORT_READ) break;
        at += n;
    }
    f->pMethods->xClose(f);
    return ok;
}

}  // namespace rt::file

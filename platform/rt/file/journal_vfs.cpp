// A save over several files commits through SQLite's super-journal: a file beside the first
// data file, named in each file's rollback journal by its absolute path. A station that reaches
// the data folder by another path (another mount point or share name, a folder moved or copied
// after a crash) does not find it there, and SQLite then takes the journals for committed ones
// and keeps half a save. This VFS, over the default one, looks for a super-journal SQLite cannot
// find by its recorded path in the folder of the journal that names it (it is made beside the
// first data file, and the files of one save live in one folder), and maps the other journals it
// lists from the recorded folder to the one found, so the crashed save is rolled back whatever
// the path. Super-journals no journal refers to any more are removed by
// remove_stale_super_journals.
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/file/file.h"
#include "platform/rt/file/native.h"

namespace rt::file {

namespace {

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;

// The folder of the rollback journal this thread opened last: recovering a file opens its
// journal, reads the super-journal's name from it and looks for that file, all on one thread.
thread_local std::string t_journal_dir;
// A super-journal found by name: the folder recorded and the folder it was found in.
thread_local std::string t_from, t_to;

std::string_view dir_of(std::string_view p) {
    size_t s = p.rfind('/');
    return s == std::string_view::npos ? std::string_view{} : p.substr(0, s);
}
std::string_view name_of(std::string_view p) {
    size_t s = p.rfind('/');
    return s == std::string_view::npos ? p : p.substr(s + 1);
}

// SQLite names a super-journal after its first file: "<file>-mj" and hexadecimal digits.
bool is_super_journal(std::string_view p) {
    std::string_view name = name_of(p);
    size_t at = name.rfind("-mj");
    if (at == std::string_view::npos || name.size() - at - 3 < 8) return false;
    for (char c : name.substr(at + 3))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool exists(const char* path) {
    int res = 0;
    return g_base->xAccess(g_base, path, SQLITE_ACCESS_EXISTS, &res) == SQLITE_OK && res;
}

// Paths handed to the default VFS's open must outlive the open file.
const char* kept(std::string path) {
    static std::mutex m;
    static std::set<std::string> paths;
    std::lock_guard lock(m);
    return paths.insert(std::move(path)).first->c_str();
}

// The path a journal or super-journal named by its recorded path has now, when the recorded
// folder is gone and the file is in the folder its super-journal was found in.
std::string moved(const char* path) {
    if (!path || t_from.empty()) return {};
    std::string_view p(path);
    if (p.size() <= t_from.size() || p.compare(0, t_from.size(), t_from) != 0 || p[t_from.size()] != '/') return {};
    if (exists(path)) return {};
    std::string there = t_to + std::string(p.substr(t_from.size()));
    return exists(there.c_str()) ? there : std::string{};
}

// A rollback journal whose appends are gathered into large writes: SQLite writes each page it
// journals as three small writes (its number, its bytes, a checksum), hundreds of thousands of
// system calls in a bulk load. What is gathered is written before the journal is synced, read,
// measured, truncated, controlled or closed, and before any write elsewhere in it. SQLite writes
// no page of a data file before it has synced that file's journal (the engine never turns
// synchronous off), so what a crash or a kill finds on disk is what it found before: at worst a
// journal shorter than the one written, for a data file not yet touched.
struct Journal {
    sqlite3_file file;  // its methods: kJournalMethods
    sqlite3_file* real = nullptr;
    sqlite3_int64 start = 0;  // where pending goes in the file
    std::vector<char> pending;
};
// The default VFS writes at most 128 KB at a time (it takes a larger write for a full disk).
constexpr size_t kGather = size_t(1) << 16;
constexpr size_t kJournalHead = (sizeof(Journal) + 15) / 16 * 16;  // the default VFS's file after it

Journal* journal(sqlite3_file* f) { return reinterpret_cast<Journal*>(f); }

int flush(Journal* j) {
    if (j->pending.empty()) return SQLITE_OK;
    const int rc = j->real->pMethods->xWrite(j->real, j->pending.data(), int(j->pending.size()), j->start);
    j->start += sqlite3_int64(j->pending.size());
    j->pending.clear();
    return rc;
}

int j_close(sqlite3_file* f) {
    Journal* j = journal(f);
    const int rc = flush(j);
    const int closed = j->real->pMethods->xClose(j->real);
    j->~Journal();
    return rc != SQLITE_OK ? rc : closed;
}
int j_read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    if (int rc = flush(journal(f))) return rc;
    return journal(f)->real->pMethods->xRead(journal(f)->real, out, n, at);
}
int j_write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    Journal* j = journal(f);
    if (!j->pending.empty() && at == j->start + sqlite3_int64(j->pending.size()) && j->pending.size() + size_t(n) <= kGather) {
        j->pending.insert(j->pending.end(), static_cast<const char*>(data), static_cast<const char*>(data) + n);
        return SQLITE_OK;
    }
    if (int rc = flush(j)) return rc;
    if (size_t(n) >= kGather) return j->real->pMethods->xWrite(j->real, data, n, at);
    j->start = at;
    j->pending.assign(static_cast<const char*>(data), static_cast<const char*>(data) + n);
    return SQLITE_OK;
}
int j_truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int rc = flush(journal(f))) return rc;
    return journal(f)->real->pMethods->xTruncate(journal(f)->real, size);
}
int j_sync(sqlite3_file* f, int flags) {
    if (int rc = flush(journal(f))) return rc;
    return journal(f)->real->pMethods->xSync(journal(f)->real, flags);
}
int j_size(sqlite3_file* f, sqlite3_int64* size) {
    if (int rc = flush(journal(f))) return rc;
    return journal(f)->real->pMethods->xFileSize(journal(f)->real, size);
}
int j_lock(sqlite3_file* f, int level) { return journal(f)->real->pMethods->xLock(journal(f)->real, level); }
int j_unlock(sqlite3_file* f, int level) { return journal(f)->real->pMethods->xUnlock(journal(f)->real, level); }
int j_reserved(sqlite3_file* f, int* out) {
    return journal(f)->real->pMethods->xCheckReservedLock(journal(f)->real, out);
}
int j_control(sqlite3_file* f, int op, void* arg) {
    if (int rc = flush(journal(f))) return rc;
    return journal(f)->real->pMethods->xFileControl(journal(f)->real, op, arg);
}
int j_sector(sqlite3_file* f) { return journal(f)->real->pMethods->xSectorSize(journal(f)->real); }
int j_device(sqlite3_file* f) { return journal(f)->real->pMethods->xDeviceCharacteristics(journal(f)->real); }

const sqlite3_io_methods kJournalMethods = {
    1, j_close, j_read, j_write, j_truncate, j_sync, j_size, j_lock, j_unlock, j_reserved, j_control, j_sector, j_device,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name) {
        t_journal_dir = std::string(dir_of(name));
        t_from.clear();
        t_to.clear();
    }
    // SQLite opens a super-journal, and the journals it lists, with this flag only.
    if ((flags & SQLITE_OPEN_SUPER_JOURNAL) && name) {
        if (std::string there = moved(name); !there.empty()) name = kept(std::move(there));
    }
    if (!(flags & SQLITE_OPEN_MAIN_JOURNAL)) return g_base->xOpen(g_base, name, file, flags, out_flags);
    // A journal is never written or read through a link (one put there after the file opened).
    if (struct stat st {}; name && ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    Journal* j = new (file) Journal;
    j->file.pMethods = nullptr;
    j->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kJournalHead);
    j->real->pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, j->real, flags, out_flags);
    if (j->real->pMethods) {
        j->file.pMethods = &kJournalMethods;  // closed through it whatever the open said
    } else {
        j->~Journal();
        file->pMethods = nullptr;
    }
    return rc;
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* res) {
    int rc = g_base->xAccess(g_base, name, flags, res);
    if (rc != SQLITE_OK || *res || flags != SQLITE_ACCESS_EXISTS || !name) return rc;
    std::string_view n(name);
    if (is_super_journal(n) && !t_journal_dir.empty() && dir_of(n) != t_journal_dir) {
        std::string here = t_journal_dir + "/" + std::string(name_of(n));
        if (exists(here.c_str())) {
            t_from = std::string(dir_of(n));
            t_to = t_journal_dir;
            *res = 1;
            return rc;
        }
    }
    if (!moved(name).empty()) *res = 1;
    return rc;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    std::string there = moved(name);
    return g_base->xDelete(g_base, there.empty() ? name : there.c_str(), sync_dir);
}

// Registered when the library loads, before anything opens a file, as the default VFS.
const bool g_installed = [] {
    detail::install_journal_vfs();
    return true;
}();

// Takes the write lock of a data file on a connection of its own, without waiting; opening it
// this way also rolls back a crashed save it took part in.
struct Claim {
    sqlite3* db = nullptr;
    bool held = false;
    explicit Claim(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return;
        held = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Claim() {
        if (held) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
};

}  // namespace

namespace detail {

void install_journal_vfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No allocation statistics: keeping them takes a process-wide lock on every allocation
        // of every connection. (Refused, harmlessly, when the library was started before.)
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        g_base = sqlite3_vfs_find(nullptr);
        g_vfs = *g_base;
        g_vfs.zName = "rt_journal";
        g_vfs.pNext = nullptr;
        g_vfs.xOpen = vfs_open;
        g_vfs.szOsFile = int(kJournalHead) + g_base->szOsFile;
        g_vfs.xAccess = vfs_access;
        g_vfs.xDelete = vfs_delete;
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

}  // namespace detail

int remove_stale_super_journals(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> supers;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (is_super_journal(it->path().filename().string())) supers.push_back(it->path().string());
    int removed = 0;
    for (const std::string& super : supers) {
        std::ifstream in(super, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The journals it lists by their recorded paths, the first file's first: those under the
        // recorded folder are looked for in this one.
        std::vector<std::string> journals;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\0', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) journals.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        std::string recorded = journals.empty() ? std::string() : std::string(dir_of(journals.front()));
        std::string name = std::string(name_of(super));
        std::vector<std::string> files{folder + "/" + name.substr(0, name.rfind("-mj"))};
        for (std::string j : journals) {
            if (!recorded.empty() && j.compare(0, recorded.size() + 1, recorded + "/") == 0)
                j = folder + j.substr(recorded.size());
            constexpr std::string_view suffix = "-journal";
            if (j.size() > suffix.size() && j.compare(j.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(j.substr(0, j.size() - suffix.size()));
        }
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
        // A station committing this save holds the write lock of every one of its files until
        // it has removed the super-journal itself. With every lock taken here, the save is over
        // and taking them has rolled back each journal that named it (SQLite leaves a journal
        // that is not hot, one no open ever plays back).
        std::vector<std::unique_ptr<Claim>> claims;
        bool all = true;
        for (const std::string& f : files) {
            if (!fs::exists(f, ec)) continue;
            claims.push_back(std::make_unique<Claim>(f));
            if (!claims.back()->held) {
                all = false;
                break;
            }
        }
        if (all && ::unlink(super.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace rt::file

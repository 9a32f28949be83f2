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
//
// It also maps a data file for reading as far as the connection's mmap_size asks, where the
// library caps its own map at 2 GB: a walk in key order visits its rows all over the file, and
// past the map each row costs a read call into a small page cache (a walk over a file of 5 GB
// then took twenty times as long as one over a tenth of it).
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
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

// A data file: the default VFS's file, with reads served from a map of our own. The map is made
// when a page past it is asked for and none of its pages is out, and dropped when the library
// says the file may have changed under it (another connection wrote it) or it is truncated.
// Pages are only fetched under a read lock, so nobody shrinks the file while they are out.
namespace mapped {

struct File {
    sqlite3_file head;       // our methods
    sqlite3_file* real;      // the default VFS's file, just after this
    int fd;                  // its descriptor, -1 when it could not be confirmed (then no map of ours)
    sqlite3_int64 limit;     // what the connection asked for (PRAGMA mmap_size)
    char* map;
    sqlite3_int64 mapped;    // bytes of the map that lie within the file
    sqlite3_int64 length;    // bytes mapped
    int out;                 // pages handed out and not yet given back
};

File* of(sqlite3_file* p) { return reinterpret_cast<File*>(p); }
sqlite3_file* real(sqlite3_file* p) { return of(p)->real; }

// The default VFS's file begins with its methods, its VFS, its inode record and then its
// descriptor. That layout is not promised, so the descriptor is used only once it is shown to
// be this very file.
int descriptor_of(sqlite3_file* real, const char* name) {
    struct Head {
        const sqlite3_io_methods* methods;
        sqlite3_vfs* vfs;
        void* inode;
        int h;
    };
    const int h = reinterpret_cast<const Head*>(real)->h;
    struct stat by_fd {}, by_name {};
    if (h < 0 || ::fstat(h, &by_fd) != 0 || ::stat(name, &by_name) != 0) return -1;
    return by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino ? h : -1;
}

void unmap(File* f) {
    if (f->map) ::munmap(f->map, size_t(f->length));
    f->map = nullptr;
    f->mapped = f->length = 0;
}

// Maps the file as it is now, up to the limit.
void remap(File* f) {
    unmap(f);
    sqlite3_int64 size = 0;
    if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK || size <= 0) return;
    const sqlite3_int64 length = std::min(size, f->limit);
    void* p = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, f->fd, 0);
    if (p == MAP_FAILED) return;
    f->map = static_cast<char*>(p);
    f->mapped = f->length = length;
}

int fetch(sqlite3_file* p, sqlite3_int64 offset, int amount, void** pp) {
    File* f = of(p);
    if (f->fd < 0) return real(p)->pMethods->xFetch(real(p), offset, amount, pp);
    *pp = nullptr;
    if (f->limit <= 0 || offset + amount > f->limit) return SQLITE_OK;
    if (offset + amount > f->mapped && f->out == 0) remap(f);
    if (offset + amount > f->mapped) return SQLITE_OK;  // the library reads the page instead
    *pp = f->map + offset;
    ++f->out;
    return SQLITE_OK;
}

int unfetch(sqlite3_file* p, sqlite3_int64 offset, void* page) {
    File* f = of(p);
    if (f->fd < 0) return real(p)->pMethods->xUnfetch(real(p), offset, page);
    if (page) --f->out;
    else if (f->out == 0) unmap(f);
    return SQLITE_OK;
}

int file_control(sqlite3_file* p, int op, void* arg) {
    File* f = of(p);
    if (op == SQLITE_FCNTL_MMAP_SIZE && f->fd >= 0) {
        auto* size = static_cast<sqlite3_int64*>(arg);
        if (*size >= 0) {
            f->limit = *size;
            if (f->out == 0) unmap(f);
        }
        *size = f->limit;
        // The default VFS maps nothing of its own beside ours.
        sqlite3_int64 none = 0;
        return real(p)->pMethods->xFileControl(real(p), op, &none);
    }
    return real(p)->pMethods->xFileControl(real(p), op, arg);
}

int truncate(sqlite3_file* p, sqlite3_int64 size) {
    File* f = of(p);
    const int rc = real(p)->pMethods->xTruncate(real(p), size);
    // Nothing past the end is handed out again.
    if (f->fd >= 0 && size < f->mapped) {
        if (f->out == 0) unmap(f);
        else f->mapped = size;
    }
    return rc;
}

int close(sqlite3_file* p) {
    File* f = of(p);
    unmap(f);
    return real(p)->pMethods->xClose(real(p));
}

const sqlite3_io_methods* methods_for(int version) {
    static const sqlite3_io_methods v3 = {
        3,
        close,
        [](sqlite3_file* p, void* buf, int n, sqlite3_int64 off) { return real(p)->pMethods->xRead(real(p), buf, n, off); },
        [](sqlite3_file* p, const void* buf, int n, sqlite3_int64 off) { return real(p)->pMethods->xWrite(real(p), buf, n, off); },
        truncate,
        [](sqlite3_file* p, int flags) { return real(p)->pMethods->xSync(real(p), flags); },
        [](sqlite3_file* p, sqlite3_int64* size) { return real(p)->pMethods->xFileSize(real(p), size); },
        [](sqlite3_file* p, int lock) { return real(p)->pMethods->xLock(real(p), lock); },
        [](sqlite3_file* p, int lock) { return real(p)->pMethods->xUnlock(real(p), lock); },
        [](sqlite3_file* p, int* out) { return real(p)->pMethods->xCheckReservedLock(real(p), out); },
        file_control,
        [](sqlite3_file* p) { return real(p)->pMethods->xSectorSize(real(p)); },
        [](sqlite3_file* p) { return real(p)->pMethods->xDeviceCharacteristics(real(p)); },
        [](sqlite3_file* p, int region, int size, int extend, void volatile** pp) {
            return real(p)->pMethods->xShmMap(real(p), region, size, extend, pp);
        },
        [](sqlite3_file* p, int offset, int n, int flags) { return real(p)->pMethods->xShmLock(real(p), offset, n, flags); },
        [](sqlite3_file* p) { real(p)->pMethods->xShmBarrier(real(p)); },
        [](sqlite3_file* p, int remove) { return real(p)->pMethods->xShmUnmap(real(p), remove); },
        fetch,
        unfetch,
    };
    // Older files offer what their version does: shared memory from 2, maps from 3.
    static const sqlite3_io_methods v2 = [] {
        sqlite3_io_methods m = v3;
        m.iVersion = 2;
        m.xFetch = nullptr;
        m.xUnfetch = nullptr;
        return m;
    }();
    static const sqlite3_io_methods v1 = [] {
        sqlite3_io_methods m = v2;
        m.iVersion = 1;
        m.xShmMap = nullptr;
        m.xShmLock = nullptr;
        m.xShmBarrier = nullptr;
        m.xShmUnmap = nullptr;
        return m;
    }();
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

int open(const char* name, sqlite3_file* file, int flags, int* out_flags) {
    File* f = of(file);
    f->head.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, f->real, flags, out_flags);
    if (rc != SQLITE_OK || !f->real->pMethods) return rc;
    // The default VFS's files come with maps and shared memory (version 3); any other is not
    // wrapped for maps, and its calls pass through as they are.
    f->fd = f->real->pMethods->iVersion >= 3 ? descriptor_of(f->real, name) : -1;
    f->limit = 0;
    f->map = nullptr;
    f->mapped = f->length = 0;
    f->out = 0;
    f->head.pMethods = methods_for(f->real->pMethods->iVersion);
    return rc;
}

}  // namespace mapped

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
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) return mapped::open(name, file, flags, out_flags);
    return g_base->xOpen(g_base, name, file, flags, out_flags);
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
        g_vfs.szOsFile = int(sizeof(mapped::File)) + g_base->szOsFile;
        g_vfs.xOpen = vfs_open;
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

#include "platform/rt/print/printer.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/rt/memory.h"
#include "platform/rt/print/page.h"

namespace rt::print {
namespace {

std::mutex g_mu;
PrinterSettings g_default;
OutputBackend g_backend;
PreviewHandler g_preview;

OutputBackend backend() {
    std::lock_guard lk(g_mu);
    return g_backend;
}

// One private folder per process (mode 0700), removed when the process ends; names inside
// carry a process-wide counter, so threads never collide and nothing is predictable.
void folder_gone();

struct PageFolder {
    std::string path;
    std::mutex mu;
    ~PageFolder() {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
    const std::string& get() {
        std::lock_guard lk(mu);
        if (path.empty()) {
            // The temp folder, not the user's runtime folder: pages past the memory budget go
            // here, and the runtime folder is memory too (and small), so a long job would
            // still grow in memory and could fill it.
            if (const char* base = std::getenv("TMPDIR"); base && *base && ::access(base, W_OK | X_OK) == 0) {
                std::string tpl = std::string(base) + "/rtprint-XXXXXX";
                if (char* made = mkdtemp(tpl.data())) path = made;
            }
            if (path.empty()) {
                std::string tpl = "/tmp/rtprint-XXXXXX";
                if (char* made = mkdtemp(tpl.data())) path = made;
            }
            // A program that ends at once on a fatal error still takes its pages with it.
            if (!path.empty()) std::at_quick_exit([] { folder_gone(); });
        }
        return path;
    }
};
PageFolder& folder() {
    static PageFolder f;
    return f;
}
void folder_gone() {
    std::error_code ec;
    if (!folder().path.empty()) std::filesystem::remove_all(folder().path, ec);
}
std::atomic<long> g_counter{0};

PrintResult no_backend(const char* what) {
    return {false, std::string("No ") + what + " is available in this program.", {}};
}

}  // namespace

PrinterSettings& PRINTER() {
    thread_local std::optional<PrinterSettings> mine;
    if (!mine) mine = default_printer();
    return *mine;
}

PrinterSettings default_printer() {
    std::lock_guard lk(g_mu);
    return g_default;
}

void set_default_printer(const PrinterSettings& s) {
    std::lock_guard lk(g_mu);
    g_default = s;
}

void set_output_backend(OutputBackend b) {
    std::lock_guard lk(g_mu);
    g_backend = std::move(b);
}

void set_preview_handler(PreviewHandler h) {
    std::lock_guard lk(g_mu);
    g_preview = std::move(h);
}

ScriptedPreview::ScriptedPreview(int a) : answer(a) {
    std::lock_guard lk(g_mu);
    previous_ = std::move(g_preview);
    g_preview = [this](const PreviewRequest& r) {
        seen.push_back(r);
        return answer;
    };
}

ScriptedPreview::~ScriptedPreview() {
    std::lock_guard lk(g_mu);
    g_preview = std::move(previous_);
}

int PRINTPREVIEW(const PageList& pages, int zoom, const std::string& title) {
    PreviewHandler h;
    {
        std::lock_guard lk(g_mu);
        h = g_preview;
    }
    if (!h || pages.empty()) return 0;
    return h(PreviewRequest{pages, zoom, title});
}

namespace {
// Pages made by make_page_file: in memory within the budget, past it in one spool file of the
// process (a file per page costs the file system more than the page's bytes). Either way the
// page count goes over "?PP?" as the page is read, so numbering the pages rewrites nothing.
// A page is known by the number in its name. What stays of a spooled page is kept small (24
// bytes, in a list in the order of their numbers): a long run has tens of thousands of them.
struct StoredPage {
    long key = 0;
    off_t at = -1;        // in the spool file; -1 when in memory, or removed
    uint32_t size = 0;    // in the spool file
    int32_t total = 0;    // written over "?PP?" when the page is read (0: not numbered yet)
    std::string* data = nullptr;  // in memory (as found)
};
struct HeldPage {
    std::string data;
    int32_t total = 0;
};
struct PageMemory {
    std::mutex mu;
    std::string dir;      // the page folder, once a page is kept
    std::unordered_map<long, HeldPage> held;  // in memory
    std::deque<StoredPage> spooled_pages;     // by their numbers, which only grow; removed ones
                                              // (at -1) go once they reach either end
    size_t bytes = 0, budget = kPageMemoryBudget;
    int spool = -1;       // the spool file, open while it holds pages
    std::string spool_path;
    off_t spool_end = 0;
    size_t spooled = 0;   // pages in it
    off_t freed_at = 0, freed_end = 0;  // pages removed, not yet given back (pages go in runs)
};
// Pages from which a job is long enough for its end to give memory back (a trim of the heap
// costs a few milliseconds).
constexpr size_t kLongJobPages = 1000;

PageMemory& memory() {
    static PageMemory m;
    return m;
}

// The number a kept page's name carries (dir + "/m<n>-<page>.rpg", "/s..." when spooled); 0
// for any other name. Called with the lock held.
long key_of(const PageMemory& m, const std::string& name) {
    const size_t d = m.dir.size();
    if (d == 0 || name.size() < d + 4 || name.compare(0, d, m.dir) != 0 || name[d] != '/' ||
        (name[d + 1] != 'm' && name[d + 1] != 's'))
        return 0;
    long n = 0;
    size_t i = d + 2;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + (name[i] - '0');
    return i > d + 2 && i < name.size() && name[i] == '-' ? n : 0;
}
// The page of that number, if kept: one in memory is returned as a copy of its place.
std::optional<StoredPage> find_key(PageMemory& m, long key) {
    if (!key) return std::nullopt;
    if (auto it = m.held.find(key); it != m.held.end()) return StoredPage{key, -1, 0, it->second.total, &it->second.data};
    auto it = std::lower_bound(m.spooled_pages.begin(), m.spooled_pages.end(), key,
                               [](const StoredPage& p, long k) { return p.key < k; });
    if (it == m.spooled_pages.end() || it->key != key || it->at < 0) return std::nullopt;
    return *it;
}
std::optional<StoredPage> find_kept(PageMemory& m, const std::string& name) { return find_key(m, key_of(m, name)); }
void set_total(PageMemory& m, const StoredPage& p, int32_t total) {
    if (p.data) {
        m.held[p.key].total = total;
        return;
    }
    auto it = std::lower_bound(m.spooled_pages.begin(), m.spooled_pages.end(), p.key,
                               [](const StoredPage& q, long k) { return q.key < k; });
    it->total = total;
}

// The page count over "?PP?" in text lines only: the placeholder cannot come from escaping.
bool number_page(const std::string& data, const std::string& total, std::string& out) {
    bool changed = false;
    size_t pos = 0;
    out.clear();
    for (size_t at; (at = data.find("?PP?", pos)) != std::string::npos; pos = at + 4) {
        size_t line = data.rfind('\n', at) + 1;
        out.append(data, pos, at - pos);
        if (data[line] == 'T') out += total, changed = true;
        else out += "?PP?";
    }
    if (changed) out.append(data, pos, std::string::npos);
    return changed;
}

// Called with the lock held.
bool read_stored(PageMemory& m, const StoredPage& p, std::string& content) {
    std::string raw;
    const std::string* data = p.data;
    if (!data) {
        raw.resize(p.size);
        size_t done = 0;
        while (done < p.size) {
            ssize_t n = ::pread(m.spool, raw.data() + done, p.size - done, p.at + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        data = &raw;
    }
    if (p.total == 0 || data->compare(0, 6, "RPG 1\n") != 0 || !number_page(*data, std::to_string(p.total), content)) {
        if (data == &raw) content = std::move(raw);
        else content = *data;
    }
    return true;
}

// Called with the lock held: the removed pages' bytes go back to the file system.
void give_back(PageMemory& m) {
#ifdef FALLOC_FL_PUNCH_HOLE
    if (m.freed_end > m.freed_at) {
        [[maybe_unused]] int r =
            ::fallocate(m.spool, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, m.freed_at, m.freed_end - m.freed_at);
    }
#endif
    m.freed_at = m.freed_end = 0;
}

// Called with the lock held: the spool file goes when its last page does.
void unspool(PageMemory& m, const StoredPage& p) {
    if (--m.spooled == 0) {
        ::close(m.spool);
        ::unlink(m.spool_path.c_str());
        m.spool = -1, m.spool_end = 0, m.freed_at = m.freed_end = 0;
        return;
    }
    // Neighbouring pages are given back together, a few megabytes at a time.
    const off_t end = p.at + off_t(p.size);
    if (m.freed_end > m.freed_at && (p.at == m.freed_end || end == m.freed_at)) {
        m.freed_at = std::min(m.freed_at, p.at), m.freed_end = std::max(m.freed_end, end);
    } else {
        give_back(m);
        m.freed_at = p.at, m.freed_end = end;
    }
    if (m.freed_end - m.freed_at >= (off_t(4) << 20)) give_back(m);
}
}  // namespace

void ASSGNPGOFPG(const PageList& pages) {
    const std::string total = std::to_string(pages.size());
    std::vector<const std::string*> files;
    {
        // Stored pages are numbered as they are read; a page keeps the first count it was given.
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        for (auto& name : pages)
            if (auto p = find_kept(m, name)) {
                if (p->total == 0) set_total(m, *p, int32_t(pages.size()));
            } else {
                files.push_back(&name);
            }
    }
    std::unordered_set<std::string> done;
    for (const std::string* file : files) {
        const std::string& name = *file;
        if (!done.insert(name).second) continue;
        // A page file of its own (a report that names its pages): edited in place.
        std::string data, out;
        if (!read_page(name, data) || data.compare(0, 6, "RPG 1\n") != 0) continue;
        if (!number_page(data, total, out)) continue;
        // Overwritten in place and cut to length: truncating to nothing first would make the
        // file system write every page out at once.
        int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::pwrite(fd, out.data(), out.size(), 0) == ssize_t(out.size())) {
            [[maybe_unused]] int cut = ::ftruncate(fd, off_t(out.size()));
        }
        ::close(fd);
    }
}

int SUPPORTED(int property) {
    auto b = backend();
    if (!b.supported) return 0;
    return b.supported(PRINTER().device, property) ? 1 : 0;
}

void HANDLECOPIES(PageList& pages, int copies) {
    if (copies < 2 || pages.empty()) return;
    if (SUPPORTED(PROPPRINT::Copies) && !PRINTER().collate) return;
    const size_t n = pages.size();
    pages.reserve(n * size_t(copies));
    for (int c = 1; c < copies; ++c)
        for (size_t i = 0; i < n; ++i) pages.push_back(pages[i]);
    PRINTER().copies = 1;
}

PrintResult print_pages(const PageList& pages, const std::string& title) {
    if (pages.empty()) return {false, "Nothing to Print.", {}};
    auto b = backend();
    if (!b.print) return no_backend("printer");
    return b.print(pages, PRINTER(), title);
}

PrintResult write_pdf(const PageList& pages, const std::string& path) {
    if (pages.empty()) return {false, "There are no pages to write.", {}};
    if (path.empty()) return {false, "No file name was given for the PDF.", {}};
    auto b = backend();
    if (!b.write_pdf) return no_backend("PDF writer");
    return b.write_pdf(pages, path);
}

std::vector<PrinterInfo> printers() {
    auto b = backend();
    return b.printers ? b.printers() : std::vector<PrinterInfo>{};
}

std::string page_folder() { return folder().get(); }


bool read_page(const std::string& name, std::string& content) {
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        if (auto p = find_kept(m, name)) return read_stored(m, *p, content);
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

bool page_exists(const std::string& name) {
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        if (find_kept(m, name)) return true;
    }
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

namespace {
// Called with the lock held: drops the kept pages found among the keys; the others stay in
// `missing` (their index into the keys) when asked for.
void drop_kept(PageMemory& m, const std::vector<long>& keys, std::vector<size_t>* missing) {
    std::vector<StoredPage> spooled;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (auto it = keys[i] ? m.held.find(keys[i]) : m.held.end(); it != m.held.end()) {
            m.bytes -= it->second.data.size();
            m.held.erase(it);
            continue;
        }
        auto it = std::lower_bound(m.spooled_pages.begin(), m.spooled_pages.end(), keys[i],
                                   [](const StoredPage& p, long k) { return p.key < k; });
        if (!keys[i] || it == m.spooled_pages.end() || it->key != keys[i] || it->at < 0) {
            if (missing) missing->push_back(i);
            continue;
        }
        spooled.push_back(*it);
        it->at = -1;
    }
    while (!m.spooled_pages.empty() && m.spooled_pages.front().at < 0) m.spooled_pages.pop_front();
    while (!m.spooled_pages.empty() && m.spooled_pages.back().at < 0) m.spooled_pages.pop_back();
    if (m.held.empty()) m.held = {};  // the buckets of a long run's pages go too
    // A run's pages usually leave the spool all at once: the file goes without giving
    // their bytes back run by run.
    if (!spooled.empty() && spooled.size() == m.spooled) {
        m.spooled = 1;
        unspool(m, spooled.front());
    } else {
        for (auto& p : spooled) unspool(m, p);
    }
}
}  // namespace

void remove_page(const std::string& name) {
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        if (const long key = key_of(m, name); find_key(m, key)) {
            drop_kept(m, {key}, nullptr);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::remove(name, ec);
}

void remove_pages(const std::vector<std::string>& names) {
    std::vector<size_t> files;
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        std::vector<long> keys;
        keys.reserve(names.size());
        for (auto& name : names) keys.push_back(key_of(m, name));
        drop_kept(m, keys, &files);
    }
    for (size_t i : files) {
        std::error_code ec;
        std::filesystem::remove(names[i], ec);
    }
}

long kept_page_key(const std::string& name) {
    PageMemory& m = memory();
    std::lock_guard lk(m.mu);
    const long key = key_of(m, name);
    return find_key(m, key) ? key : 0;
}

void remove_kept_pages(const std::vector<long>& keys) {
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        drop_kept(m, keys, nullptr);
    }
    // A long job's end: what its pages and their making took goes back to the system, so the
    // next job starts from what the process keeps, whichever thread runs it.
    if (keys.size() >= kLongJobPages) release_free_memory();
}

bool page_memory_full() {
    PageMemory& m = memory();
    std::lock_guard lk(m.mu);
    return m.bytes + (size_t(256) << 10) > m.budget;  // a page is some tens of kilobytes
}

void set_page_memory_budget(size_t bytes) {
    PageMemory& m = memory();
    std::lock_guard lk(m.mu);
    m.budget = bytes;
}

std::string make_page_file(int page, std::string content) {
    const std::string& dir = folder().get();
    if (dir.empty()) return {};
    if (!content.empty()) {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        char name[64];
        if (m.dir.empty()) m.dir = dir;
        if (m.bytes + content.size() <= m.budget) {
            const long key = ++g_counter;
            std::snprintf(name, sizeof name, "/m%ld-%04d.rpg", key, page);
            m.bytes += content.size();
            m.held.emplace(key, HeldPage{std::move(content), 0});
            return dir + name;
        }
        const bool fits = content.size() < UINT32_MAX;  // else a page file of its own
        if (m.spool < 0 && fits) {
            std::snprintf(name, sizeof name, "/spool%ld.rpg", ++g_counter);
            m.spool_path = dir + name;
            m.spool = ::open(m.spool_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            m.spool_end = 0;
        }
        if (m.spool >= 0 && fits) {
            size_t done = 0;
            while (done < content.size()) {
                ssize_t n = ::pwrite(m.spool, content.data() + done, content.size() - done, m.spool_end + off_t(done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += size_t(n);
            }
            if (done == content.size()) {
                const long key = ++g_counter;
                std::snprintf(name, sizeof name, "/s%ld-%04d.rpg", key, page);
                m.spooled_pages.push_back(StoredPage{key, m.spool_end, uint32_t(content.size()), 0, nullptr});
                m.spool_end += off_t(content.size());
                ++m.spooled;
                return dir + name;
            }
            if (m.spooled == 0) {
                ::close(m.spool);
                ::unlink(m.spool_path.c_str());
                m.spool = -1;
            }
        }
    }
    for (int tries = 0; tries < 100; ++tries) {
        char name[64];
        std::snprintf(name, sizeof name, "/p%ld-%04d.rpg", ++g_counter, page);
        std::string path = dir + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        size_t done = 0;
        while (done < content.size()) {
            ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        bool ok = done == content.size();
        if (::close(fd) != 0) ok = false;
        if (ok) return path;
        ::unlink(path.c_str());
        return {};
    }
    return {};
}

std::string make_page_file_name(int page) { return make_page_file(page, {}); }

void remove_page_files(const PageList& pages) {
    const std::string& dir = folder().get();
    if (dir.empty()) return;
    std::vector<std::string> mine;
    for (auto& p : pages)
        if (std::filesystem::path(p).parent_path() == std::filesystem::path(dir)) mine.push_back(p);
    remove_pages(mine);
}

}  // namespace rt::print

#include "platform/rt/print/printer.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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
struct StoredPage {
    std::string data;     // in memory; empty for a spooled page
    off_t at = -1;        // in the spool file
    size_t size = 0;
    std::string total;    // written over "?PP?" when the page is read ("" not numbered yet)
};
struct PageMemory {
    std::mutex mu;
    std::unordered_map<std::string, StoredPage> pages;
    size_t bytes = 0, budget = kPageMemoryBudget;
    int spool = -1;       // the spool file, open while it holds pages
    std::string spool_path;
    off_t spool_end = 0;
    size_t spooled = 0;   // pages in it
    off_t freed_at = 0, freed_end = 0;  // pages removed, not yet given back (pages go in runs)
};
PageMemory& memory() {
    static PageMemory m;
    return m;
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
    const std::string* data = &p.data;
    if (p.at >= 0) {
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
    if (p.total.empty() || data->compare(0, 6, "RPG 1\n") != 0 || !number_page(*data, p.total, content)) {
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
            if (auto it = m.pages.find(name); it != m.pages.end()) {
                if (it->second.total.empty()) it->second.total = total;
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
        if (auto it = m.pages.find(name); it != m.pages.end()) return read_stored(m, it->second, content);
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
        if (m.pages.count(name)) return true;
    }
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

void remove_page(const std::string& name) {
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        if (auto it = m.pages.find(name); it != m.pages.end()) {
            if (it->second.at >= 0) unspool(m, it->second);
            else m.bytes -= it->second.data.size();
            m.pages.erase(it);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::remove(name, ec);
}

void remove_pages(const std::vector<std::string>& names) {
    std::vector<const std::string*> files;
    {
        PageMemory& m = memory();
        std::lock_guard lk(m.mu);
        std::vector<StoredPage> spooled;
        for (auto& name : names) {
            auto it = m.pages.find(name);
            if (it == m.pages.end()) {
                files.push_back(&name);
                continue;
            }
            if (it->second.at >= 0) spooled.push_back(std::move(it->second));
            else m.bytes -= it->second.data.size();
            m.pages.erase(it);
        }
        // A run's pages usually leave the spool all at once: the file goes without giving
        // their bytes back run by run.
        if (!spooled.empty() && spooled.size() == m.spooled) {
            m.spooled = 1;
            unspool(m, spooled.front());
        } else {
            for (auto& p : spooled) unspool(m, p);
        }
    }
    for (const std::string* name : files) {
        std::error_code ec;
        std::filesystem::remove(*name, ec);
    }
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
        if (m.bytes + content.size() <= m.budget) {
            std::snprintf(name, sizeof name, "/m%ld-%04d.rpg", ++g_counter, page);
            m.bytes += content.size();
            m.pages.emplace(dir + name, StoredPage{std::move(content), -1, 0, {}});
            return dir + name;
        }
        if (m.spool < 0) {
            std::snprintf(name, sizeof name, "/spool%ld.rpg", ++g_counter);
            m.spool_path = dir + name;
            m.spool = ::open(m.spool_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            m.spool_end = 0;
        }
        if (m.spool >= 0) {
            size_t done = 0;
            while (done < content.size()) {
                ssize_t n = ::pwrite(m.spool, content.data() + done, content.size() - done, m.spool_end + off_t(done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += size_t(n);
            }
            if (done == content.size()) {
                std::snprintf(name, sizeof name, "/s%ld-%04d.rpg", ++g_counter, page);
                m.pages.emplace(dir + name, StoredPage{{}, m.spool_end, content.size(), {}});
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

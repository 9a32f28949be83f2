/*
 * Parses a settings file into a list of sections, each with a list of entries, and writes the
 * whole list back on a change. Fetches go through refresh_locked, which reloads with load_locked
 * when the stamp differs or racy_ is set, and then search with find_entry. Updates pass
 * change_locked a function that edits a copy of the freshly loaded list. Both paths hold mutex_,
 * which is not recursive, so code running under it must use the private helpers and not the public
 * fetches or updates. Init has to set path_ first: with an empty path updates return false.
 */
#include "platform/abc/ini/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace abc {
namespace {

bool same_name(std::string_view a, std::string_view b) { return rt::equal_nocase(a, b); }

// Escapes what would break a line: backslash, line ends, and in names "=", "[" and "]".
std::string escape(std::string_view s, bool name) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            // In names, ";" and "#" are escaped as well: load_locked skips a line that begins with
            // either, so an entry named "#1" is stored as "\#1" and is still found on reading.
            case '=': case '[': case ']': case ';': case '#':
                if (name) out += '\\';
                out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

// Undoes escape: "\n" and "\r" become line ends again, and any other character after a backslash
// stands for itself, so "\=" gives "=". A single backslash at the very end has nothing to escape
// and is kept.
std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Position of the first "=" not escaped, npos when none.
size_t split_at(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // Steps over the character after a backslash, so in "a\=b=c" the split falls on the second
        // "=".
        if (line[i] == '\\') ++i;
        else if (line[i] == '=') return i;
    }
    return std::string_view::npos;
}

std::string trim_blanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// Creates the folder and its missing parents, parents first, by calling itself on the part before
// the last slash. An existing path counts as success only when it is a folder.
bool make_dirs(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash))) return false;
    // EEXIST is accepted because another process may create the folder between the stat above and
    // this call.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done until the whole
        // text is out; a call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Holds an exclusive lock on a side file while one process rewrites the settings file.
class FileLock {
public:
    // The lock sits on a file of its own because change_locked replaces the settings file by
    // rename: a lock on the settings file would stay with the old inode, and the next process
    // would lock a different one.
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Together with the process id this makes temporary names differ between objects and threads that
// write at the same time.
std::atomic<unsigned> temp_counter{0};

}  // namespace

INIClass::INIClass() = default;
INIClass::~INIClass() = default;

std::string INIClass::config_dir() {
    if (const char* d = std::getenv("APP_CONFIG_DIR"); d && *d) return d;
    // A relative XDG_CONFIG_HOME is passed over, and the search goes on to HOME. When no variable
    // helps, the folder is relative to the working directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::string(x) + "/quorvix";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/quorvix";
    return ".quorvix";
}

std::string INIClass::safe_file_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        out += ok ? c : '_';
    }
    // No hidden files and no "." or ".." names.
    size_t lead = 0;
    while (lead < out.size() && (out[lead] == '.' || out[lead] == '_')) ++lead;
    // With the leading dots and underscores gone, "../x" goes from ".._x" to "x". A name made up
    // of nothing else ends up empty and gets the fallback name.
    out.erase(0, lead);
    return out.empty() ? "settings" : out;
}

// Only works out the path and forgets what was loaded. The cleared stamp differs from that of an
// existing file, so the first fetch reads it.
void INIClass::Init(std::string_view name, int mode, int /*root*/) {
    std::lock_guard lock(mutex_);
    std::string file;
    if (mode == NVD_Registry) {
        file = config_dir() + "/" + safe_file_name(name) + ".ini";
    } else if (!name.empty() && name.front() == '/') {
        file = std::string(name);
    } else {
        while (name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\')) name.remove_prefix(2);
        file = config_dir() + "/" + safe_file_name(name);
    }
    path_ = file;
    stamp_ = Stamp{};
    sections_.clear();
}

void INIClass::Kill() {
    std::lock_guard lock(mutex_);
    // With no path, refresh_locked does nothing and the emptied list stays empty until Init is
    // called again.
    path_.clear();
    stamp_ = Stamp{};
    sections_.clear();
}

std::string INIClass::FileName() const {
    std::lock_guard lock(mutex_);
    return path_;
}

namespace {

long long mtime_ns(const struct stat& st) { return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec; }

// Whether a line is a section header: "[" ... "]" with the last "]" not escaped.
bool is_header(const std::string& t) {
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    size_t slashes = 0;
    // Counts the backslashes just before the closing "]". An even count means they escape each
    // other: "[a\\]" is a header, while "[a\]" has one backslash, which escapes the bracket, and
    // is not.
    for (size_t k = t.size() - 1; k > 1 && t[k - 1] == '\\'; --k) ++slashes;
    return slashes % 2 == 0;
}

}  // namespace

INIClass::Stamp INIClass::stamp_of(const std::string& path) {
    struct stat st {};
    // A missing file has the default stamp of -1 values, so a file that appears or disappears
    // counts as a change. The inode is part of the stamp because a rename can bring in a file of
    // the same size and time.
    if (::stat(path.c_str(), &st) != 0) return Stamp{};
    return Stamp{mtime_ns(st), (long long)st.st_size, (long long)st.st_ino};
}

// The caller holds mutex_. Pointers from find_entry do not outlive this call, since a reload
// clears sections_.
void INIClass::refresh_locked() {
    if (path_.empty()) return;
    if (!racy_ && stamp_of(path_) == stamp_) return;
    load_locked();
}

void INIClass::load_locked() {
    sections_.clear();
    stamp_ = Stamp{};
    racy_ = false;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened leaves an empty list with the default stamp, the same state as
    // a missing file.
    if (fd < 0) return;
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        // The stamp comes from the open descriptor and before the first read, so it belongs to the
        // file being read even if another process renames a new one into place meanwhile.
        stamp_ = Stamp{mtime_ns(st), (long long)st.st_size, (long long)st.st_ino};
        // File times are coarse: a file written moments ago may change again without its stamp
        // changing, so it is read again next time.
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        racy_ = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - stamp_.mtime_ns < 2000000000LL;
    }
    char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(fd);

    std::istringstream in(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        // Files with CR LF line ends read the same as others. A carriage return that belongs to a
        // value is stored as "\r" text and is not affected.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim_blanks(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (is_header(t)) {
            const std::string name = unescape(t.substr(1, t.size() - 2));
            current = nullptr;
            // A section that appears twice, in whatever case, is merged into the first one. That
            // leaves one list per name, which find_entry and section_in count on.
            for (auto& sec : sections_)
                if (same_name(sec.name, name)) current = &sec;
            if (!current) current = &sections_.emplace_back(Section{name, {}});
            continue;
        }
        const size_t eq = split_at(line);
        // Lines ahead of the first header, and lines without an unescaped "=", are skipped.
        if (!current || eq == std::string::npos) continue;  // not ours to understand
        // The value is kept exactly as written after the "=", blanks included.
        std::string key = unescape(trim_blanks(std::string_view(line).substr(0, eq)));
        std::string value = unescape(std::string_view(line).substr(eq + 1));
        // When an entry is repeated within a section, the last value wins but stays at the place
        // of the first.
        bool replaced = false;
        for (auto& e : current->entries)
            if (same_name(e.name, key)) e.value = value, replaced = true;
        if (!replaced) current->entries.push_back({std::move(key), std::move(value)});
    }
}

// The pointer leads into sections_, so callers copy the value out before they release mutex_.
const INIClass::Entry* INIClass::find_entry(std::string_view section, std::string_view entry) const {
    for (const auto& s : sections_) {
        if (!same_name(s.name, section)) continue;
        for (const auto& e : s.entries)
            if (same_name(e.name, entry)) return &e;
    }
    return nullptr;
}

std::optional<std::string> INIClass::TryFetch(std::string_view section, std::string_view entry) {
    std::lock_guard lock(mutex_);
    refresh_locked();
    if (const Entry* e = find_entry(section, entry)) return e->value;
    return std::nullopt;
}

std::string INIClass::Fetch(std::string_view section, std::string_view entry) {
    // Takes no lock here, because TryFetch locks mutex_ and locking it twice in one thread would
    // hang.
    return TryFetch(section, entry).value_or(std::string());
}

std::string INIClass::Fetch(std::string_view section, std::string_view entry, std::string_view def) {
    if (auto v = TryFetch(section, entry)) return *v;
    return std::string(def);
}

double INIClass::FetchNumber(std::string_view section, std::string_view entry, double def) {
    if (auto v = TryFetch(section, entry)) return rt::to_number(*v);
    return def;
}

// The caller holds mutex_, and apply runs under both it and the file lock. The file lock is held
// until return, so reading, changing and renaming form one step for other processes that use this
// lock.
bool INIClass::change_locked(const std::function<void(std::vector<Section>&)>& apply) {
    if (path_.empty()) return false;
    const size_t slash = path_.find_last_of('/');
    if (slash != std::string::npos && !make_dirs(path_.substr(0, slash))) return false;

    FileLock file_lock(path_ + ".lock");
    load_locked();  // what other processes wrote since our last look
    // apply works on a copy, so when writing fails sections_ still matches what was loaded from
    // disk.
    std::vector<Section> next = sections_;
    apply(next);

    std::ostringstream out;
    bool first = true;
    for (const auto& s : next) {
        // Sections without entries are not written. The file is built from the lists alone, so
        // comment lines and lines that load_locked skipped are not carried over.
        if (s.entries.empty()) continue;
        if (!first) out << '\n';
        first = false;
        out << '[' << escape(s.name, true) << "]\n";
        for (const auto& e : s.entries) out << escape(e.name, true) << '=' << escape(e.value, false) << '\n';
    }

    const std::string temp = path_ + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temp_counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data is flushed to disk before the rename, so that the new name does not point to a file
    // whose contents are still unwritten.
    const bool written = write_all(fd, out.str()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    sections_ = std::move(next);
    stamp_ = stamp_of(path_);
    // The file is only moments old, and a second write could leave the same stamp, so the next
    // fetch reads it again.
    racy_ = true;
    return true;
}

INIClass::Section& INIClass::section_in(std::vector<Section>& all, std::string_view section) {
    for (auto& s : all)
        if (same_name(s.name, section)) return s;
    // Adding a section may move the others in memory, so references obtained earlier from this
    // vector are then invalid.
    return all.emplace_back(Section{std::string(section), {}});
}

void INIClass::put(std::vector<Section>& all, std::string_view section, std::string_view entry,
                   std::string_view value) {
    Section& sec = section_in(all, section);
    for (auto& e : sec.entries) {
        if (same_name(e.name, entry)) {
            // An existing entry keeps its place and the spelling of its name; only the value
            // changes.
            e.value = std::string(value);
            return;
        }
    }
    sec.entries.push_back({std::string(entry), std::string(value)});
}

void INIClass::remove(std::vector<Section>& all, std::string_view section, std::string_view entry) {
    Section& sec = section_in(all, section);
    // section_in may have just added an empty section for an unknown name. That does not reach the
    // file, because change_locked leaves out sections without entries, and Sections skips them
    // too.
    std::erase_if(sec.entries, [&](const Entry& e) { return same_name(e.name, entry); });
}

bool INIClass::Update(std::string_view section, std::string_view entry, std::string_view value) {
    std::lock_guard lock(mutex_);
    return change_locked([&](std::vector<Section>& all) { put(all, section, entry, value); });
}

bool INIClass::Update(std::string_view section, std::string_view entry, double value) {
    // The number's text is a temporary that lives until the inner Update returns, so the view
    // stays valid. That Update takes the lock.
    return Update(section, entry, std::string_view(rt::number_text(value)));
}

bool INIClass::DeleteEntry(std::string_view section, std::string_view entry) {
    std::lock_guard lock(mutex_);
    return change_locked([&](std::vector<Section>& all) { remove(all, section, entry); });
}

bool INIClass::DeleteSection(std::string_view section) {
    std::lock_guard lock(mutex_);
    return change_locked([&](std::vector<Section>& all) {
        std::erase_if(all, [&](const Section& s) { return same_name(s.name, section); });
    });
}

bool INIClass::UpdateQ(std::string_view section, std::string_view name, const std::vector<std::string>& values) {
    std::lock_guard lock(mutex_);
    const std::string prefix = std::string(name) + "_";
    return change_locked([&](std::vector<Section>& all) {
        // Rows beyond the new count would come back if the list grew again: drop them.
        const Section& sec = section_in(all, section);
        // sec stays valid through the calls below: the section exists by now, so remove and put do
        // not grow the vector.
        int old_count = 0;
        for (const auto& e : sec.entries)
            if (same_name(e.name, "Entries")) old_count = int(rt::to_number(e.value));
        // Going from five values to three removes rows 4 and 5. Count and rows change within one
        // change_locked call, so a reader sees the old list or the new one and no mixture.
        for (int n = int(values.size()) + 1; n <= old_count; ++n) remove(all, section, prefix + std::to_string(n));
        put(all, section, "Entries", std::to_string(values.size()));
        for (size_t n = 0; n < values.size(); ++n) put(all, section, prefix + std::to_string(n + 1), values[n]);
    });
}

std::vector<std::string> INIClass::FetchQ(std::string_view section, std::string_view name) {
    std::lock_guard lock(mutex_);
    refresh_locked();
    std::vector<std::string> out;
    const Entry* count = find_entry(section, "Entries");
    const int n = count ? int(rt::to_number(count->value)) : 0;
    const std::string prefix = std::string(name) + "_";
    for (int k = 1; k <= n; ++k) {
        const Entry* e = find_entry(section, prefix + std::to_string(k));
        // A missing row yields an empty string, so the values after it keep their index and the
        // result has as many items as the count says.
        out.push_back(e ? e->value : std::string());
    }
    return out;
}

std::vector<std::string> INIClass::Sections() {
    std::lock_guard lock(mutex_);
    refresh_locked();
    std::vector<std::string> out;
    for (const auto& s : sections_)
        if (!s.entries.empty()) out.push_back(s.name);
    return out;
}

std::vector<std::string> INIClass::Entries(std::string_view section) {
    std::lock_guard lock(mutex_);
    refresh_locked();
    std::vector<std::string> out;
    for (const auto& s : sections_)
        if (same_name(s.name, section))
            for (const auto& e : s.entries) out.push_back(e.name);
    return out;
}

}  // namespace abc

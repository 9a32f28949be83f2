/*
 * Splits paths into drive, folder, name and extension, and runs file and folder operations on
 * std::filesystem and the C library. The size, date and time queries go through list_files, which
 * builds its records with entry_of, so they accept a mask and answer from the first match by name.
 * COPYFILE relies on the path splitters to tell a folder from a file name and on CREATEFOLDER for
 * a missing target folder; MOVEFILE is COPYFILE followed by REMOVEFILE. Failures come back as
 * return values whose sense differs: 0 is success for RENAMEFILE but failure for REMOVEFILE.
 */
#include "routines/utilclasses/disk.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "routines/utilclasses/strings.h"

namespace fs = std::filesystem;

namespace utilclasses {

std::string native_path(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

namespace {
bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }
}  // namespace

// When stat fails the entry holds just its name, with date, time, size and attributes left at 0.
// stat follows symbolic links, so a link shows its target's data.
FileEntry entry_of(const fs::path& p, const std::string& name) {
    FileEntry e;
    e.NAME = name;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return e;
    bool folder = S_ISDIR(st.st_mode);
    e.SIZE = folder ? 0 : int64_t(st.st_size);
    std::tm tm{};
    time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    // tm counts months from 0 and years from 1900: tm_mon 0 with tm_year 124 is January 2024.
    e.DATE = rt::DATE(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    e.TIME = rt::TIME(tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The bits add up: a read-only file whose name starts with a dot gets 32 + 1 + 2 = 35.
    uint8_t a = folder ? kAttrFolder : kAttrArchive;
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.') a |= kAttrHidden;
    e.ATTRIB = a;
    return e;
}

// Of the attribute set only the folder bit is looked at, so hidden and read-only entries are
// listed whatever the caller passes. An unreadable folder gives an empty list, not an exception.
std::vector<FileEntry> list_files(std::string_view mask, uint32_t attributes) {
    std::vector<FileEntry> out;
    fs::path m(native_path(rt::CLIP(mask)));
    if (m.empty()) return out;
    const bool folders = attributes & kAttrFolder;
    std::string pattern = m.filename().string();
    std::error_code ec;
    if (!has_wildcard(pattern)) {
        if (!fs::exists(m, ec)) return out;
        if (fs::is_directory(m, ec) && !folders) return out;
        // A mask that ends in a separator, such as "data/", has an empty last part, so the entry
        // takes its name from the parent path: "data".
        out.push_back(entry_of(m, pattern.empty() ? m.parent_path().filename().string() : pattern));
        return out;
    }
    // A bare mask such as "*.txt" has no parent path, and an empty path cannot be opened as a
    // directory, so the current folder is named outright.
    fs::path dir = m.parent_path().empty() ? fs::path(".") : m.parent_path();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!rt::match_wild(name, pattern, false)) continue;
        if (it->is_directory(ec) && !folders) continue;
        out.push_back(entry_of(it->path(), name));
    }
    // directory_iterator gives no fixed order. The queries that take the front entry of a mask's
    // matches need this sort to get a repeatable answer.
    std::sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.NAME < b.NAME; });
    return out;
}

}  // namespace utilclasses

using namespace utilclasses;

namespace {

constexpr size_t kNameLimit = 255;

// Clipping comes before the cut, so what CLIP drops does not count towards the limit. A longer
// name is shortened without any error.
std::string name_arg(std::string_view s) {
    std::string n = rt::CLIP(s);
    return n.substr(0, std::min(n.size(), kNameLimit));
}

std::string unquoted(std::string_view path) {
    std::string p(path);
    VSSTRINGCLASS::STRIPQUOTES(p);
    return p;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The folder with a separator at its end ("" stays "", so a bare name stays in the current folder).
std::string with_separator(std::string folder) {
    if (!folder.empty() && !is_separator(folder.back())) folder += '/';
    return folder;
}

// The folder as REMOVEFOLDER and CREATEFOLDER take it: trimmed, without a trailing separator.
std::string folder_arg(std::string_view folder) {
    std::string f = rt::trim(folder);
    f = VSSTRINGCLASS::NOTRAILINGSLASH(f);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return native_path(f.substr(0, std::min<size_t>(f.size(), 259)));
}

// A check that fails with an error counts as "does not exist".
bool exists(const std::string& name) {
    std::error_code ec;
    return fs::exists(fs::path(native_path(name)), ec);
}

}  // namespace

// The step that MULTIFILEOP runs for a match. A derived class overrides it and returns nonzero to
// stop the run; this base version lets it go on.
int32_t VSDISKCLASS::SINGLEFILEOP(const std::string&, uint8_t) { return 0; }

// The matches are collected before the first call, so an override may delete or rename files
// without disturbing the loop. The result is the nonzero value that ended the run, or 0, also when
// nothing matched.
int32_t VSDISKCLASS::MULTIFILEOP(std::string_view mask, int32_t with_folders, uint8_t) {
    // Entries carry no folder, so the mask's own is put in front: "in\*.txt" matching a.txt passes
    // on "in\a.txt".
    const std::string folder = with_separator(GETFILEPATHONLY(mask));
    int32_t result = 0;
    for (const auto& e : list_files(mask, with_folders == 1 ? kEveryFileAndFolder : kEveryFile)) {
        result = SINGLEFILEOP(folder + e.NAME, 0);
        if (result != 0) break;
    }
    return result;
}

// Part codes for "C:\data\a.b.txt": 1 gives "C:", 2 "\data\", 3 "a.b", 4 ".txt", 5 "a.b.txt" and 6
// "C:\data\". Other codes give an empty string.
std::string VSDISKCLASS::GETFILESPLIT(std::string_view path, uint8_t part) {
    std::string p = rt::CLIP(path);
    p = p.substr(0, std::min<size_t>(p.size(), 254));
    if (p.empty()) return {};
    size_t folder_start = 0;
    std::string drive;
    if (p.size() >= 2 && p[1] == ':') drive = p.substr(0, 2), folder_start = 2;
    size_t last_sep = std::string::npos;
    for (size_t i = folder_start; i < p.size(); ++i)
        if (is_separator(p[i])) last_sep = i;
    size_t name_start = last_sep == std::string::npos ? folder_start : last_sep + 1;
    std::string folder = p.substr(folder_start, name_start - folder_start);
    size_t dot = p.rfind('.');
    // A dot counts only inside the last part, so "/v1.2/readme" has no extension. For ".profile"
    // the whole name is the extension and the name part is empty.
    std::string ext = dot != std::string::npos && dot >= name_start ? p.substr(dot) : std::string();
    std::string name = p.substr(name_start, p.size() - name_start - ext.size());
    switch (part) {
    case 1: return rt::CLIP(drive);
    case 2: return rt::CLIP(folder);
    case 3: return rt::CLIP(name);
    case 4: return rt::CLIP(ext);
    case 5: return rt::CLIP(name + ext);
    case 6: return rt::CLIP(drive + folder);
    default: return {};
    }
}

std::string VSDISKCLASS::GETFILEDRIVEONLY(std::string_view path) { return GETFILESPLIT(unquoted(path), 1); }

std::string VSDISKCLASS::GETFILEPATHONLY(std::string_view path) { return GETFILESPLIT(unquoted(path), 6); }

std::string VSDISKCLASS::GETFILENAMEONLY(std::string_view path) {
    std::string p = unquoted(path);
    std::string name = GETFILESPLIT(p, 3);
    // The code below runs when the split finds no name, as for ".profile" or "data/". For "data/"
    // the result stays empty, which COPYFILE reads as "the target is a folder".
    if (!name.empty()) return name;
    std::string work = rt::CLIP(p);
    if (work.find('.') != std::string::npos) work = VSSTRINGCLASS::TRUNCATERIGHT(work, ".", false);
    size_t sep = work.find_last_of("\\/");
    if (sep != std::string::npos) work = work.substr(sep + 1);
    return rt::CLIP(work);
}

std::string VSDISKCLASS::GETFILEEXTONLY(std::string_view path) {
    std::string p = unquoted(path);
    std::string ext = GETFILESPLIT(p, 4);
    if (ext.empty() && p.find('.') != std::string::npos) {
        std::string work = rt::CLIP(p);
        while (work.find('.') != std::string::npos) work = VSSTRINGCLASS::TRUNCATELEFT(work, ".", false);
        ext = work;
    }
    return rt::CLIP(ext.substr(0, std::min<size_t>(ext.size(), 255)));
}

// Found by name or by mask, an empty file and a folder included.
int32_t VSDISKCLASS::FILEEXISTS(std::string_view name) {
    std::string n = name_arg(name);
    if (n.empty()) return 0;
    // This settles a plain name without reading a directory; the listing below is there for masks.
    if (exists(n)) return 1;
    return list_files(n, kEveryFileAndFolder).empty() ? 0 : 1;
}

// A missing file, an empty file and a folder all give 0. Sizes above INT32_MAX are reported as
// INT32_MAX.
int32_t VSDISKCLASS::GETFILESIZE(std::string_view name) {
    auto l = list_files(name_arg(name), kEveryFileAndFolder);
    return l.empty() ? 0 : int32_t(std::min<int64_t>(l.front().SIZE, INT32_MAX));
}

int32_t VSDISKCLASS::GETFILEDATE(std::string_view name) {
    auto l = list_files(name_arg(name), kEveryFileAndFolder);
    return l.empty() ? 0 : l.front().DATE;
}

int32_t VSDISKCLASS::GETFILETIME(std::string_view name) {
    auto l = list_files(name_arg(name), kEveryFileAndFolder);
    return l.empty() ? 0 : l.front().TIME;
}

// Only the read-only bit has a counterpart here: it takes away or gives back write permission.
bool VSDISKCLASS::SETATTRIBUTES(std::string_view name, uint32_t attributes) {
    fs::path p(native_path(name_arg(name)));
    std::error_code ec;
    if (!fs::exists(p, ec)) return false;
    // Read-only takes write permission from owner, group and others, while the other branch gives
    // it back to the owner alone.
    if (attributes & kAttrReadOnly)
        fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    else
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec;
}

// -1 means not found; it cannot be mistaken for attributes, which fit in a byte and are not
// negative.
int32_t VSDISKCLASS::GETATTRIBUTES(std::string_view name) {
    std::string n = name_arg(name);
    std::error_code ec;
    fs::path p(native_path(n));
    if (n.empty() || !fs::exists(p, ec)) return -1;
    return int32_t(entry_of(p, p.filename().string()).ATTRIB);
}

// Returns 0 on success and 1 on failure. On POSIX systems rename replaces an existing target file
// without asking and cannot move a file to another file system.
int32_t VSDISKCLASS::RENAMEFILE(std::string_view old_name, std::string_view new_name) {
    return std::rename(native_path(name_arg(old_name)).c_str(), native_path(name_arg(new_name)).c_str()) == 0 ? 0 : 1;
}

bool VSDISKCLASS::COPYFILE(std::string_view source, std::string_view target, uint8_t overwrite) {
    std::string src = name_arg(source);
    if (src.empty()) return false;
    std::string to = name_arg(target);
    std::error_code ec;
    // The separator at the end leaves the name part empty, so the test below treats the current
    // folder as a folder and adds the source's name.
    if (to.empty()) to = with_separator(fs::current_path(ec).string());
    // Into a folder the copy keeps the source's whole name, its extension included.
    if (GETFILENAMEONLY(to).empty()) to = with_separator(to) + GETFILESPLIT(src, 5);
    const std::string folder = GETFILEPATHONLY(to);
    bool fresh_folder = false;
    if (!folder.empty() && FILEEXISTS(folder) == 0) {
        if (!CREATEFOLDER(folder)) return false;
        fresh_folder = true;
    }
    // A folder created just above cannot already hold the target, so the overwrite check is
    // skipped for it.
    if (!fresh_folder && exists(to)) {
        if (!overwrite) return false;
    }
    // Copied beside the target first, so a failed copy leaves an existing target as it was.
    fs::path dest(native_path(to));
    fs::path temp = dest;
    // Appends to the name itself, giving "a.txt.copying" in the same folder, so the rename below
    // stays within one file system.
    temp += ".copying";
    // overwrite_existing concerns a temporary file left by an interrupted copy; whether the target
    // may be replaced was settled above.
    fs::copy_file(native_path(src), temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, dest, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(temp, ignore);
        return false;
    }
    return true;
}

// Returns 1 once the source is gone. A 0 can also mean that the copy succeeded but the source
// could not be removed, so both files exist.
int32_t VSDISKCLASS::MOVEFILE(std::string_view source, std::string_view target, uint8_t overwrite) {
    if (!COPYFILE(source, target, overwrite)) return 0;
    return REMOVEFILE(source);
}

// The result tells whether the name is free afterwards, so a file that was already missing gives
// 1. Folders are left alone and give 0; the test is needed because remove would delete an empty
// folder on POSIX.
int32_t VSDISKCLASS::REMOVEFILE(std::string_view name) {
    std::string n = native_path(name_arg(name));
    if (n.empty()) return 1;
    std::error_code ec;
    if (!fs::is_directory(n, ec)) std::remove(n.c_str());
    return exists(n) ? 0 : 1;
}

// A folder that is already missing counts as removed. One with content, or a plain file of that
// name, stays and gives 0.
int32_t VSDISKCLASS::REMOVEFOLDER(std::string_view folder) {
    std::string f = folder_arg(folder);
    if (f.empty()) return 0;
    std::error_code ec;
    if (!fs::exists(f, ec)) return 1;
    if (fs::is_directory(f, ec)) fs::remove(f, ec);  // only an empty folder goes
    return fs::exists(f, ec) ? 0 : 1;
}

bool VSDISKCLASS::CREATEFOLDER(std::string_view folder) {
    std::string f = folder_arg(folder);
    if (f.empty()) return false;
    std::error_code ec;
    if (fs::exists(f, ec)) return fs::is_directory(f, ec);
    fs::create_directories(f, ec);
    // Looks at the disk instead of create_directories' result, which is false when the folder
    // already exists, for instance because another process has just made it.
    return fs::is_directory(f, ec);
}

// There are no drive letters here: every letter answers 1, "no such root".
std::string VSDISKCLASS::GETDRIVETYPE(std::string_view) { return "1"; }

std::string VSDISKCLASS::GETDRIVELIST() {
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (text_number(GETDRIVETYPE(std::string(1, c))) != 1) letters += c;
    return letters;
}

// Holds one path, so a second call replaces the first. The current folder belongs to the whole
// process, so RESTOREPATH also changes how other threads' relative paths resolve.
void VSDISKCLASS::SAVEPATH() {
    std::error_code ec;
    SAVEDPATH = fs::current_path(ec).string();
}

void VSDISKCLASS::RESTOREPATH() {
    if (SAVEDPATH.empty()) return;
    std::error_code ec;
    fs::current_path(SAVEDPATH, ec);
    // Cleared so that another RESTOREPATH without a new SAVEPATH does nothing.
    SAVEDPATH.clear();
}

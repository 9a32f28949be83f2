/*
 * Copies, moves, renames and deletes files through std::filesystem, working from a request held in
 * SOURCE, TARGET and FILEOP. A public call makes sure INIT has run, stores its names through
 * ASSIGN, sets WFUNC and lets perform do the work. perform expands masks and checks that the
 * sources exist before it changes anything, then handles them one by one and stops at the first
 * failure, leaving what is already done in place. Flags in FILEOP last from one call to the next.
 * The folder picker methods do not touch this state.
 */
#include "routines/utilclasses/shellfileops.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/disk.h"
#include "routines/utilclasses/strings.h"
#include "routines/utilclasses/sysinfo.h"

namespace fs = std::filesystem;
using utilclasses::native_path;

namespace {

constexpr int32_t kNotFound = 2, kAccessDenied = 5, kExists = 80, kNothing = 1223;

// Takes the value as an errno number, which is what std::filesystem reports on this platform; no
// error gives 0.
int32_t code_of(const std::error_code& ec) { return ec ? utilclasses::system_error_of_errno(ec.value()) : 0; }

// Reads the zero-separated form ASSIGN builds: "a", zero, "b", zero, zero gives a and b. The first
// empty name ends the list, and a missing final zero is tolerated.
std::vector<std::string> names_of(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos) end = list.size();
        if (end == start) break;  // the closing zero byte
        out.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The names a source entry stands for: the files a mask matches, else the name itself.
std::vector<fs::path> expand(const std::string& name, bool files_only) {
    // A mask that matches nothing gives an empty result, while a plain name is returned without
    // looking whether it exists; perform checks that. The listing is joined to the mask's folder
    // again to make usable paths.
    std::vector<fs::path> out;
    std::string n = native_path(name);
    if (!wild(n)) {
        out.emplace_back(n);
        return out;
    }
    fs::path parent = fs::path(n).parent_path();
    for (const auto& e : utilclasses::list_files(n, files_only ? utilclasses::kEveryFile : utilclasses::kEveryFileAndFolder))
        out.push_back(parent / e.NAME);
    return out;
}

// A free name beside an existing one: "name (2).ext", "name (3).ext", ...
fs::path free_name(const fs::path& p) {
    // The number goes before the extension and starts at 2, so "a.txt" gives "a (2).txt". The name
    // is only looked up, not reserved.
    std::error_code ec;
    for (int n = 2;; ++n) {
        fs::path candidate = p.parent_path() / (p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string());
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

// Percent-encodes byte by byte and leaves slashes alone, so "/tmp/a b" becomes "/tmp/a%20b". The
// unsigned type keeps both hex indexes within 0 to 15.
std::string url_path(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
        else out += '%', out += hex[c >> 4], out += hex[c & 15];
    }
    return out;
}

// Moves one file or folder into the trash with its record; false (and the code) on failure.
int32_t to_trash(const fs::path& item) {
    // The result is 0 once the item is in the trash, else an error number. The record is written
    // before the item moves and taken away again if the move fails, so no record is meant to stand
    // without its item.
    std::error_code ec;
    const fs::path trash(SYSSHFILEOPCLASS::trash_folder());
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    if (ec) return code_of(ec);
    // The record needs the full path, since a relative one would lose its meaning when the current
    // folder changes.
    const fs::path absolute = fs::absolute(item, ec);
    std::string base = absolute.filename().string();
    std::string name = base;
    // The record is made with O_EXCL semantics first, so two deletions never share a name.
    fs::path info;
    // The first try uses the plain name; if it is taken, "a.txt" is followed by "a.txt.2",
    // "a.txt.3" and so on. Both folders are checked because the item and its record share the
    // name.
    for (int n = 1;; ++n) {
        if (n > 1) name = base + "." + std::to_string(n);
        info = trash / "info" / (name + ".trashinfo");
        if (fs::exists(trash / "files" / name, ec) || fs::exists(info, ec)) continue;
        // "x" makes the open fail if the file has appeared since the check above; that case just
        // moves on to the next number.
        std::FILE* f = std::fopen(info.c_str(), "wx");
        if (!f) {
            if (errno == EEXIST) continue;
            return utilclasses::system_error_of_errno(errno);
        }
        char when[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
        std::string record = "[Trash Info]\nPath=" + url_path(absolute.string()) + "\nDeletionDate=" + when + "\n";
        bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
        // Buffered data may only reach the disk on closing, so a failed close counts as a failed
        // write.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            fs::remove(info, ec);
            return kAccessDenied;
        }
        break;
    }
    const fs::path dest = trash / "files" / name;
    fs::rename(absolute, dest, ec);
    // A rename cannot cross file systems, so the item is copied instead, and the original is
    // removed only after the whole copy succeeded.
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy(absolute, dest, fs::copy_options::recursive, ec);
        if (!ec) fs::remove_all(absolute, ec);
    }
    if (ec) {
        // A separate error code keeps the cause of the failed move from being overwritten by the
        // clean-up.
        std::error_code ignore;
        fs::remove(info, ignore);
        return code_of(ec);
    }
    return 0;
}

}  // namespace

// An empty variable counts as unset. Without HOME the path becomes relative to the current folder.
std::string SYSSHFILEOPCLASS::trash_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return (fs::path(data) / "Trash").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : ".") / ".local/share/Trash").string();
}

// Resets the whole request. The default flags make masks match files only and send deletions to
// the trash. The flags are distinct bits, so adding them equals combining them.
void SYSSHFILEOPCLASS::INIT(uint8_t rename_on_collision) {
    INITIALIZED = 1;
    FILEOP = {};
    SOURCE = std::string("*.*") + '\0' + '\0';
    TARGET = SOURCE;
    PROGRESSTITLE.clear();
    rt::ui::Window* w = rt::ui::Window::current();
    FILEOP.HWND = w ? w->id() : 0;
    FILEOP.WFUNC = FO_COPY;
    FILEOP.FFLAGS = FOF_NOCONFIRMATION + FOF_ALLOWUNDO + FOF_FILESONLY + FOF_NOCONFIRMMKDIR + FOF_NOERRORUI;
    if (rename_on_collision) FILEOP.FFLAGS += FOF_RENAMEONCOLLISION;
    FILEOP.FANYOPERATIONSABORTED = 0;
}

// Turns separators into zero bytes and pads with blanks to the old length: "a; b" becomes "a",
// zero, "b" and one blank, which ASSIGN clips off. A single bare name is made absolute against the
// current folder; a mask or a name with a slash stays as it is.
void SYSSHFILEOPCLASS::CONVERTMULTI(std::string& list) {
    const size_t length = list.size();
    if (list.find_first_of(std::string(";|") + '\0') != std::string::npos) {
        // The two-character separators go first, so that the blank after one does not become part
        // of the next name.
        for (const char* sep : {"| ", "; ", "|", ";"})
            for (size_t at = list.find(sep); at != std::string::npos; at = list.find(sep))
                list.replace(at, std::string_view(sep).size(), 1, '\0');
        if (list.size() < length) list.append(length - list.size(), ' ');
        return;
    }
    std::string name = rt::CLIP(list);
    if (name.empty() || wild(name) || name.find_first_of("\\/") != std::string::npos) return;
    std::error_code ec;
    fs::path full = fs::absolute(name, ec);
    if (!ec && !full.empty()) list = full.string();
}

void SYSSHFILEOPCLASS::ASSIGN(std::string_view source, std::string_view target) {
    auto convert = [](std::string_view s) {
        std::string t(s);
        CONVERTMULTI(t);
        // Clipping comes before the two zeros, the first of which ends the last name and the
        // second the list.
        return rt::CLIP(t) + '\0' + '\0';
    };
    SOURCE = convert(source);
    TARGET = convert(target);
}

int32_t SYSSHFILEOPCLASS::COPY(std::string_view source, std::string_view target) { return run(FO_COPY, source, target); }

int32_t SYSSHFILEOPCLASS::MOVE(std::string_view source, std::string_view target) { return run(FO_MOVE, source, target); }

int32_t SYSSHFILEOPCLASS::RENAME(std::string_view old_name, std::string_view new_name) {
    return run(FO_RENAME, old_name, new_name);
}

// INIT has to run before the flag is set because it overwrites FFLAGS. The choice made here stays
// in the flags afterwards. TARGET is filled as well, but a deletion does not read it.
int32_t SYSSHFILEOPCLASS::DELETE(std::string_view names, uint8_t to_trash) {
    bool ran_init = false;
    if (!INITIALIZED) INIT(0), ran_init = true;
    if (to_trash) FILEOP.FFLAGS |= FOF_ALLOWUNDO;
    else FILEOP.FFLAGS &= ~FOF_ALLOWUNDO;
    ASSIGN(names, names);
    if (ran_init) KILL();
    FILEOP.WFUNC = FO_DELETE;
    return perform();
}

int32_t SYSSHFILEOPCLASS::run(uint32_t operation, std::string_view first, std::string_view second) {
    bool ran_init = false;
    if (!INITIALIZED) INIT(0), ran_init = true;
    ASSIGN(first, second);
    if (ran_init) KILL();
    // Set after INIT, which would put FO_COPY back.
    FILEOP.WFUNC = operation;
    return perform();
}

int32_t SYSSHFILEOPCLASS::perform() {
    const bool files_only = FILEOP.FFLAGS & FOF_FILESONLY;
    std::vector<fs::path> sources;
    // Every mask is resolved before the first change, so files the operation creates are not
    // picked up as sources.
    for (const auto& n : names_of(SOURCE)) {
        auto e = expand(n, files_only);
        sources.insert(sources.end(), e.begin(), e.end());
    }
    std::error_code ec;
    if (sources.empty()) return kNothing;
    // One missing source refuses the whole request. The link itself is tested, so a link whose
    // target is gone still counts as present.
    for (const auto& s : sources)
        if (!fs::exists(fs::symlink_status(s, ec))) return kNotFound;

    if (FILEOP.WFUNC == FO_DELETE) {
        for (const auto& s : sources) {
            if (FILEOP.FFLAGS & FOF_ALLOWUNDO) {
                if (int32_t r = to_trash(s)) return r;
            } else {
                fs::remove_all(s, ec);
                if (ec) return code_of(ec);
            }
        }
        return 0;
    }

    auto targets = names_of(TARGET);
    if (targets.empty()) return kNothing;
    // Only the first target name is used; sources and targets are not paired.
    const fs::path target(native_path(targets.front()));
    if (FILEOP.WFUNC == FO_RENAME) {
        // Renaming onto an existing file would silently replace it, hence the check. Only the
        // first source is renamed.
        if (fs::exists(target, ec)) return kExists;
        fs::rename(sources.front(), target, ec);
        return code_of(ec);
    }

    // Into the target folder when it is one, or when several items go there.
    const std::string t = targets.front();
    // A mask counts even when it matches one file, so copying "*.txt" to "out" creates a folder
    // "out" rather than a file of that name.
    const bool into_folder = fs::is_directory(target, ec) || sources.size() > 1 || wild(names_of(SOURCE).front()) ||
                             (!t.empty() && (t.back() == '\\' || t.back() == '/'));
    if (into_folder) {
        fs::create_directories(target, ec);
        if (ec) return code_of(ec);
    } else if (!target.parent_path().empty()) {
        fs::create_directories(target.parent_path(), ec);
    }
    for (const auto& s : sources) {
        fs::path dest = into_folder ? target / s.filename() : target;
        if (fs::exists(dest, ec)) {
            // An item copied or moved onto itself gets a numbered name, as does any collision when
            // FOF_RENAMEONCOLLISION is set; otherwise the existing target is replaced or, for
            // copied folders, merged into.
            if (fs::equivalent(s, dest, ec) || (FILEOP.FFLAGS & FOF_RENAMEONCOLLISION)) dest = free_name(dest);
        }
        if (FILEOP.WFUNC == FO_MOVE) {
            // A rename cannot replace a folder that has contents, nor put a file over a folder, so
            // the old target goes first.
            if (fs::exists(dest, ec)) fs::remove_all(dest, ec);
            fs::rename(s, dest, ec);
            if (ec == std::errc::cross_device_link) {
                ec.clear();
                fs::copy(s, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
                if (!ec) fs::remove_all(s, ec);
            }
        } else {
            fs::copy(s, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return code_of(ec);
    }
    return 0;
}

// Returns an empty text when the dialog gives no folder. The title is cut to 259 bytes, and the
// flags are not used.
std::string SYSSHFILEOPCLASS::GETFOLDER(std::string_view title, std::string_view start, uint32_t) {
    std::string t = rt::CLIP(title);
    std::string folder = rt::CLIP(start);
    if (t.size() > 259) t.resize(259);
    if (!rt::FOLDERDIALOG(t, folder)) return {};
    return folder;
}

std::string SYSSHFILEOPCLASS::GETFOLDER(std::string_view title) {
    std::error_code ec;
    return GETFOLDER(title, fs::current_path(ec).string(), 1);
}

// Leaves folder as it was when nothing is chosen, so the caller's value survives a cancelled
// dialog.
void SYSSHFILEOPCLASS::FOLDERDIALOG(std::string_view title, std::string& folder, uint32_t flags) {
    std::string answer = GETFOLDER(title, folder, flags);
    if (!answer.empty()) folder = answer;
}

#include "routines/exchange/archive.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"
#include "platform/zip/zip.h"

namespace exchange::archive {

namespace stdfs = std::filesystem;
namespace fs = rt::file;

namespace {

const char* const kDataFolder = "data";

std::string base_name(const std::string& declared) {
    size_t at = declared.find_last_of("\\/");
    return at == std::string::npos ? declared : declared.substr(at + 1);
}

bool is_tag_file(const fs::FileDecl& d) {
    return d.label == "TAGSET_" || d.label == "TAGFILE_" || d.label == "TAGFILEPOS_";
}

// The declared data files (and the users store) by their names, tag files left out.
std::vector<std::string> declared_names() {
    std::vector<std::string> out;
    for (const auto& e : data::all_files())
        if (!is_tag_file(*e.decl)) out.push_back(base_name(e.decl->path));
    out.push_back("Access.Tps");
    return out;
}

const fs::FileDecl* decl_named(const std::string& name) {
    for (const auto& e : data::all_files())
        if (rt::equal_nocase(base_name(e.decl->path), name)) return e.decl;
    return nullptr;
}

std::string canonical(const std::string& name) {
    for (const auto& n : declared_names())
        if (rt::equal_nocase(n, name)) return n;
    return name;
}

// The file of that name in the data folder, whatever its case; "" when none.
std::string on_disk(const std::string& name) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(kDataFolder, ec))
        if (rt::equal_nocase(e.path().filename().string(), name)) return e.path().string();
    return {};
}

}  // namespace

bool is_data_file_name(const std::string& name) {
    for (const auto& n : declared_names())
        if (rt::equal_nocase(n, name)) return true;
    return false;
}

std::vector<DataFile> data_files() {
    std::vector<DataFile> out;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(kDataFolder, ec)) {
        if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (!rt::equal_nocase(ext, ".tps")) continue;
        bool tag = false;
        for (const auto& f : data::all_files())
            if (is_tag_file(*f.decl) && rt::equal_nocase(base_name(f.decl->path), name)) tag = true;
        if (tag || rt::equal_nocase(name, "tagfilepos_.tps")) continue;
        out.push_back({std::string(kDataFolder) + "/" + name, e.path().string()});
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.entry < b.entry; });
    return out;
}

int write_data_archive(const std::string& archive, std::string& error, const std::function<void(int)>& progress) {
    std::vector<zipkit::Source> files;
    for (const auto& f : data_files()) files.push_back({f.entry, f.path});
    if (int code = zipkit::write_archive(archive, files, 5, error, progress)) return code;
    // Read back before anything relies on it.
    return zipkit::verify_archive(archive, error);
}

void delete_tag_files() {
    std::error_code ec;
    for (const char* name : {"tagfilepos_.tps", "tagfile_.tps", "tagset_.tps", "tagpos_.tps"}) {
        std::string path = on_disk(name);
        if (!path.empty()) stdfs::remove(path, ec);
    }
}

int plan_restore(const std::string& archive, RestorePlan& plan, std::string& error) {
    zipkit::Reader r;
    if (int code = r.open(archive, error)) return code;
    if (int code = r.verify(error)) return code;
    for (const auto& e : r.entries()) {
        std::string name = e.name;
        for (char& c : name)
            if (c == '\\') c = '/';  // archives made elsewhere
        std::string why;
        if (name.starts_with("./")) name.erase(0, 2);
        const size_t slash = name.find('/');
        if (e.link) why = "a link";
        else if (e.directory) why = "a folder";
        else if (e.special) why = "not a plain file";
        else if (name.starts_with("/") || (name.size() > 1 && name[1] == ':')) why = "an absolute path";
        else if (name == ".." || name.starts_with("../") || name.find("/../") != std::string::npos ||
                 name.ends_with("/.."))
            why = "a path out of its folder";
        else if (slash == std::string::npos || !rt::equal_nocase(name.substr(0, slash), kDataFolder) ||
                 name.find('/', slash + 1) != std::string::npos)
            why = "not in the data folder";
        else if (!is_data_file_name(name.substr(slash + 1)))
            why = "not a data file of this system";
        if (why.empty()) plan.accepted.push_back(e.name);
        else plan.refused.push_back(e.name + ": " + why);
    }
    return 0;
}

std::vector<std::string> files_in_use(const RestorePlan& plan) {
    std::vector<std::string> out;
    for (const auto& entry : plan.accepted) {
        const std::string name = entry.substr(entry.find_last_of("/\\") + 1);
        const fs::FileDecl* decl = decl_named(name);
        if (!decl || on_disk(name).empty()) continue;
        // Taking the file to ourselves fails while any other instance has it open.
        auto rec = std::unique_ptr<void, void (*)(void*)>(decl->new_record(), decl->delete_record);
        fs::File probe(*decl, rec.get());
        fs::OPEN(probe, fs::mode::ReadOnly | fs::mode::DenyAll);
        if (rt::ERRORCODE()) out.push_back(canonical(name));
        else fs::CLOSE(probe);
    }
    rt::CLEARERROR();
    return out;
}

int restore(const std::string& archive, const RestorePlan& plan, std::string& error) {
    std::error_code ec;
    const stdfs::path temp = "data.restore";
    const stdfs::path aside = "data.before-restore";
    stdfs::remove_all(temp, ec);
    stdfs::remove_all(aside, ec);
    if (!stdfs::create_directories(temp, ec) || !stdfs::create_directories(aside, ec)) {
        error = "cannot make the folder " + temp.string();
        return 20;
    }
    auto clean = [&] {
        stdfs::remove_all(temp, ec);
        stdfs::remove_all(aside, ec);
    };
    {
        zipkit::Reader r;
        if (int code = r.open(archive, error)) return clean(), code;
        for (const auto& e : r.entries()) {
            if (std::find(plan.accepted.begin(), plan.accepted.end(), e.name) == plan.accepted.end()) continue;
            const std::string name = canonical(e.name.substr(e.name.find_last_of("/\\") + 1));
            if (int code = r.extract(e, (temp / name).string(), error)) return clean(), code;
        }
    }
    // The swap: every replaced file (and a journal left beside it) goes aside first.
    struct Move {
        stdfs::path from, to;
    };
    std::vector<Move> done;
    auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) stdfs::rename(it->to, it->from, ec);
    };
    stdfs::create_directories(kDataFolder, ec);
    for (const auto& entry : plan.accepted) {
        const std::string name = canonical(entry.substr(entry.find_last_of("/\\") + 1));
        for (const std::string& old : {on_disk(name), on_disk(name + "-journal")}) {
            if (old.empty()) continue;
            const stdfs::path to = aside / stdfs::path(old).filename();
            stdfs::rename(old, to, ec);
            if (ec) {
                error = old + ": " + ec.message();
                undo();
                return clean(), 21;
            }
            done.push_back({old, to});
        }
        const stdfs::path target = stdfs::path(kDataFolder) / name;
        stdfs::rename(temp / name, target, ec);
        if (ec) {
            error = target.string() + ": " + ec.message();
            undo();
            return clean(), 22;
        }
        done.push_back({temp / name, target});
    }
    clean();
    return 0;
}

}  // namespace exchange::archive

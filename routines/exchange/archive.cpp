#include "routines/exchange/archive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "data/dictionary/dictionary.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/stations.h"
#include "platform/rt/file/stored.h"
#include "platform/rt/file/waits.h"
#include "platform/rt/strings.h"
#include "platform/zip/zip.h"
#include "checking/check.h"
#include "routines/exchange/whole_folder.h"

namespace exchange::archive {

namespace stdfs = std::filesystem;
namespace fs = rt::file;

using whole_folder::on_disk;

namespace {

const char* const kDataFolder = "data";
const char* const kUsersStore = "Access.Tps";

std::string base_name(const std::string& declared) {
    size_t at = declared.find_last_of("\\/");
    return at == std::string::npos ? declared : declared.substr(at + 1);
}

bool is_tag_file(const fs::FileDecl& d) {
    return d.label == "TAGSET_" || d.label == "TAGFILE_" || d.label == "TAGFILEPOS_";
}

// The declared data files (and the users store) by their names, tag files and text files left
// out. Made once: the declarations are constant, and a folder's listing asks for every name.
const std::vector<std::string>& declared_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& e : data::all_files())
            if (!is_tag_file(*e.decl) && e.decl->driver == fs::Driver::Native) out.push_back(base_name(e.decl->path));
        out.push_back(kUsersStore);
        return out;
    }();
    return names;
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

// What a stored file of that name holds when it is one of this system's.
rt::file::StoredShape shape_named(const std::string& name) {
    if (const fs::FileDecl* d = decl_named(name)) return rt::file::shape_of(*d);
    // The users store of access control: its tables (the seal names the key that signs its rows)
    // and their own indexes.
    rt::file::StoredShape users;
    users.table = "entries";
    users.columns = {"number", "is_group", "login", "level", "hash"};
    users.tables = {"rights", "failures", "seal"};
    return users;
}

constexpr uint64_t kSpareBytes = kRestoreSpareBytes;

// A large file's full check runs in parts on several connections at once (on one, it takes many
// times the file's compression or extraction); a small file's is over before the parts would
// have started.
int check_threads() { return int(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 8u)); }
constexpr uintmax_t kLargeFile = 16u << 20;

int check_parts(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = stdfs::file_size(path, ec);
    return !ec && size >= kLargeFile ? check_threads() : 1;
}

// The files a restore has taken out so far, handed from the extraction to the check as each
// one is on the disk: the check of one file runs while the next is extracted.
class StagedFiles {
public:
    void add(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.push_back(name);
        ready_.notify_one();
    }
    // No file comes any more.
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }
    // The next file to check and its place among those staged; nullopt when every file is
    // handed out and no more come, or one was refused (the rest need not be read).
    std::optional<std::pair<size_t, std::string>> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return refused_ || closed_ || handed_ < names_.size(); });
        if (refused_ || handed_ == names_.size()) return std::nullopt;
        const size_t at = handed_++;
        return std::pair{at, names_[at]};
    }
    void refuse() {
        std::lock_guard<std::mutex> lock(mutex_);
        refused_ = true;
        ready_.notify_all();
    }
    bool refused() {
        std::lock_guard<std::mutex> lock(mutex_);
        return refused_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::string> names_;
    size_t handed_ = 0;
    bool closed_ = false, refused_ = false;
};

// The check of the folder a restore is about to swap in, all of it read through before
// anything is replaced: each file an intact database of this system holding exactly its
// declaration's table and keys, of a structure this program knows, every value of the type
// its column declares. Takes the files as the extraction stages them, several at once. "" when
// it may go in, else why not (of the files found wanting, the first staged).
std::string staged_folder_problem(const std::string& folder, StagedFiles& staged) {
    std::mutex mutex;
    std::vector<std::pair<size_t, std::string>> refused;
    auto work = [&] {
        while (const auto file = staged.next()) {
            const std::string& name = file->second;
            if (std::string bad = check_data_file((stdfs::path(folder) / name).string(), name); !bad.empty()) {
                std::lock_guard<std::mutex> lock(mutex);
                refused.emplace_back(file->first, std::string(kDataFolder) + "/" + name + ": " + bad + ".");
                staged.refuse();
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < 3; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    if (refused.empty()) return {};
    return std::min_element(refused.begin(), refused.end())->second;
}

}  // namespace

std::string megabytes(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

std::string check_data_file(const std::string& path, const std::string& name) {
    if (!is_data_file_name(name)) return "not a data file of this system";
    const rt::file::StoredShape shape = shape_named(name);
    const int parts = check_parts(path);
    if (parts == 1) {
        std::string bad = fs::check_stored_database(path, shape);
        return bad.empty() ? fs::check_stored_values(path, shape) : bad;
    }
    // A large file's values are held to their types on the full check's own walk of its rows;
    // what the full check finds is told first, as when the two run one after the other.
    return fs::check_stored_database(path, shape, parts, true);
}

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
        // The declared files only: the tag files, journals and whatever else lies there stay out.
        if (!is_data_file_name(name)) continue;
        out.push_back({std::string(kDataFolder) + "/" + name, e.path().string()});
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.entry < b.entry; });
    return out;
}

namespace {

// A backup's staging folder holds its owner file, locked (an open-file-description lock) for as
// long as the backup runs: a backup killed, or its machine gone, leaves the lock free.
const char* const kStagingPrefix = ".backup-";
const char* const kStagingOwner = "owner";

int lock_owner(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The staging folders beside the archive of backups no longer running: a full copy of every
// data file each, left by a backup that was killed. One without its owner file is gone once it
// is an hour old (a backup makes that file at once; an earlier version, which made none, may
// still be running a long backup at another station).
void remove_left_staging(const stdfs::path& folder) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with(kStagingPrefix) || name.size() != std::strlen(kStagingPrefix) + 6) continue;
        if (e.symlink_status(ec).type() != stdfs::file_type::directory) continue;
        const std::string owner = (e.path() / kStagingOwner).string();
        std::error_code st;
        if (stdfs::symlink_status(owner, st).type() == stdfs::file_type::not_found) {
            const auto age = stdfs::file_time_type::clock::now() - stdfs::last_write_time(e.path(), st);
            if (!st && age > std::chrono::hours(1)) stdfs::remove_all(e.path(), st);
            continue;
        }
        const int fd = lock_owner(owner, 0);
        if (fd < 0) continue;  // its backup still runs (or the lock cannot be asked): left alone
        stdfs::remove_all(e.path(), st);
        ::close(fd);
    }
}

}  // namespace

namespace {

// A data file the folder does not hold yet goes into the archive empty: a restore of it then
// puts the folder back as it was, also once that file has been made since (a restore takes every
// data file of the folder from the archive, or none).
void make_missing_files() {
    for (const auto& e : data::all_files()) {
        if (is_tag_file(*e.decl) || e.decl->driver != fs::Driver::Native) continue;
        auto rec = std::unique_ptr<void, void (*)(void*)>(e.decl->new_record(), e.decl->delete_record);
        fs::File f(*e.decl, rec.get());
        if (!fs::EXISTS(f)) fs::CREATE(f);
        rt::CLEARERROR();
    }
}

}  // namespace

int write_data_archive(const std::string& archive, std::string& error, const std::function<void(int)>& progress,
                       bool replace) {
    make_missing_files();
    const auto files = data_files();
    std::error_code ec;
    const stdfs::path target(archive);
    const stdfs::path folder = target.has_parent_path() ? target.parent_path() : stdfs::path(".");
    stdfs::create_directories(folder, ec);
    remove_left_staging(folder);
    // The copies of one moment go beside the archive (its disk has room for it), readable by
    // this account only: they hold what the archive holds.
    std::string staging = (folder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(staging.data())) {
        error = folder.string() + ": " + std::strerror(errno);
        return 9;
    }
    struct Gone {
        std::string path;
        int owner = -1;
        ~Gone() {
            std::error_code e;
            stdfs::remove_all(path, e);
            if (owner >= 0) ::close(owner);
        }
    } gone{staging};
    gone.owner = lock_owner((stdfs::path(staging) / kStagingOwner).string(), O_CREAT | O_EXCL);
    if (gone.owner < 0) {
        error = staging + ": " + std::strerror(errno);
        return 9;
    }
    std::vector<fs::Copy> copies;
    for (const auto& f : files) copies.push_back({f.path, (stdfs::path(staging) / stdfs::path(f.path).filename()).string()});
    if (progress) progress(0);
    // One moment of every file: never bytes copied while another station commits.
    if (std::string why = fs::copy_consistent(copies, fs::lock_wait()); !why.empty()) {
        error = why;
        return 10;
    }
    if (progress) progress(10);
    // Each copy read through whole before the archive is called done; the check runs beside the
    // compression, which reads the same copies.
    std::string bad;
    std::thread checker([&] {
        for (size_t i = 0; i < files.size() && bad.empty(); ++i) {
            const std::string name = stdfs::path(files[i].path).filename().string();
            if (std::string why = fs::check_stored_database(copies[i].to, shape_named(name), check_parts(copies[i].to));
                !why.empty())
                bad = files[i].entry + ": " + why + ". Nothing was backed up.";
        }
    });
    std::vector<zipkit::Source> sources;
    for (size_t i = 0; i < files.size(); ++i) sources.push_back({files[i].entry, copies[i].to});
    // Written beside the copies and put in place only when whole: an earlier archive of that
    // name stays as it was when anything fails.
    const std::string written = (stdfs::path(staging) / "archive.zip").string();
    int code = zipkit::write_archive(written, sources, 5, error, [&](int p) {
        if (progress) progress(10 + p * 8 / 10);
    });
    checker.join();
    if (!code && !bad.empty()) {
        error = bad;
        code = 11;
    }
    // Read back before anything relies on it.
    if (!code) code = zipkit::verify_archive(written, error);
    if (code) return code;
    if (!replace) {
        // Linked in under its name only when no file has it, then the staging name goes.
        if (::link(written.c_str(), target.c_str()) != 0) {
            error = archive + ": " + (errno == EEXIST ? std::string("an archive of that name is already there") : std::strerror(errno));
            return 12;
        }
        whole_folder::sync_folder(folder.string());
        if (progress) progress(100);
        return 0;
    }
    stdfs::rename(written, target, ec);
    if (ec) {
        error = archive + ": " + ec.message();
        return 12;
    }
    if (progress) progress(100);
    return 0;
}

bool delete_tag_files() {
    // Another station's lists (and its saved sets) are its own while it runs.
    if (auto* reg = fs::stations::station(); reg && !reg->others().empty()) return false;
    std::vector<std::string> paths;
    for (const auto& e : data::all_files()) {
        if (!is_tag_file(*e.decl)) continue;
        const std::string path = on_disk(base_name(e.decl->path));
        if (path.empty()) continue;
        // Taking it to ourselves fails while another window or process has it open.
        auto rec = std::unique_ptr<void, void (*)(void*)>(e.decl->new_record(), e.decl->delete_record);
        fs::File probe(*e.decl, rec.get());
        fs::OPEN(probe, fs::mode::ReadOnly | fs::mode::DenyAll);
        const int code = rt::ERRORCODE();
        const bool in_use = code == rt::err::AccessDenied || code == rt::err::FileLocked;
        if (!code) fs::CLOSE(probe);
        rt::CLEARERROR();
        if (in_use) return false;
        paths.push_back(path);
    }
    std::error_code ec;
    for (const auto& p : paths) stdfs::remove(p, ec);
    // A name of the same family that no declared file bears.
    if (std::string stray = on_disk("tagfilepos_.tps"); !stray.empty()) stdfs::remove(stray, ec);
    return true;
}

int plan_restore(const std::string& archive, RestorePlan& plan, std::string& error, bool replace_users,
                 bool every_file) {
    zipkit::Reader r;
    if (int code = r.open(archive, error)) return code;
    std::vector<std::string> names;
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
        if (!why.empty()) {
            // An entry in the place of a data file that cannot be put back leaves the folder two
            // folders mixed if the others go in: the whole archive is refused. A folder's entry
            // ends in "/": its name is what comes before.
            std::string bare = name;
            while (bare.size() > 1 && bare.ends_with('/')) bare.pop_back();
            const size_t last = bare.find_last_of('/');
            const std::string base = bare.substr(last == std::string::npos ? 0 : last + 1);
            if (is_data_file_name(base) && slash != std::string::npos && rt::equal_nocase(name.substr(0, slash), kDataFolder)) {
                error = e.name + ": " + why + ", not a data file.|Nothing was restored.";
                return 34;
            }
            plan.refused.push_back(e.name + ": " + why);
            continue;
        }
        // Everything below refuses the archive whole: it holds a file that would replace a
        // data file with something this program cannot open.
        const std::string canon = canonical(name.substr(slash + 1));
        for (const auto& n : names)
            if (n == canon) {
                error = e.name + ": the archive holds " + canon + " twice.|Nothing was restored.";
                return 31;
            }
        names.push_back(canon);
        if (!replace_users && rt::equal_nocase(canon, kUsersStore)) {
            plan.users_kept = true;
            continue;
        }
        std::string head;
        if (int code = r.read_head(e, 100, head, error)) return code;
        if (std::string bad = rt::file::check_database_head(head, e.size); !bad.empty()) {
            error = e.name + ": " + bad + ".|Nothing was restored.";
            return 32;
        }
        plan.accepted.push_back(e.name);
        plan.bytes += e.size;
    }
    // The files replaced stay until the new ones are all in: the new ones need room of their own.
    std::error_code ec;
    const auto space = stdfs::space(kDataFolder, ec);
    if (!ec && plan.bytes + kSpareBytes > space.available) {
        error = "The data files of the archive take " + megabytes(plan.bytes) + " and the restore keeps " +
                megabytes(kSpareBytes) + " spare: it needs " + megabytes(plan.bytes + kSpareBytes) +
                " free; the disk of the data folder has " + megabytes(space.available) + " free.|Nothing was restored.";
        return 33;
    }
    // A data file of the folder the archive does not hold would stay as it is beside the
    // archive's: an invoice without its ledger rows, balances against other rows. Every one goes
    // in, or none. The users store alone may stay (it is not the company's records).
    std::string lacking;
    for (const auto& live : data_files()) {
        const std::string name = canonical(stdfs::path(live.path).filename().string());
        if (rt::equal_nocase(name, kUsersStore)) {
            if (std::find(names.begin(), names.end(), name) == names.end()) plan.users_kept = true;
            continue;
        }
        if (std::find(names.begin(), names.end(), name) == names.end()) lacking += (lacking.empty() ? "" : ", ") + name;
    }
    if (!lacking.empty() && every_file) {
        error = "The archive does not hold every data file of the data folder: it lacks " + lacking +
                ". A restore puts back all of them or none.|Nothing was restored.";
        return 35;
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

int restore(const std::string& archive, const RestorePlan& plan, std::string& error,
            const std::function<void(const RestoreProgress&)>& progress, std::vector<std::string>* found) {
    namespace wf = whole_folder;
    wf::Marker marker;
    if (!marker.create(wf::kRestoreMarker, "stage\n", error)) return 20;
    std::error_code ec;
    // Left by a restore that died before its swap, or after it: nobody's any more.
    stdfs::remove_all(wf::kIncoming, ec);
    stdfs::remove_all(wf::kReplaced, ec);
    // Each file checked as soon as it is on the disk, while the next ones are taken out.
    StagedFiles staged;
    std::string bad;
    std::thread checker;
    auto checked = [&] {
        staged.close();
        if (checker.joinable()) checker.join();
    };
    struct Joined {
        std::function<void()> join;
        ~Joined() { join(); }
    } joined{checked};
    auto give_up = [&](int code) {
        staged.refuse();
        checked();
        stdfs::remove_all(wf::kIncoming, ec);
        marker.remove();
        if (!error.ends_with("Nothing was restored.")) error += "|Nothing was restored.";
        return code;
    };
    if (!stdfs::create_directories(wf::kIncoming, ec)) {
        error = std::string("cannot make the folder ") + wf::kIncoming;
        return give_up(24);
    }
    std::vector<std::string> names;
    checker = std::thread([&] { bad = staged_folder_problem(wf::kIncoming, staged); });
    {
        zipkit::Reader r;
        if (int code = r.open(archive, error)) return give_up(code);
        // The largest first: its check, the longest, runs while the others are taken out.
        std::vector<const zipkit::Entry*> entries;
        for (const auto& e : r.entries())
            if (std::find(plan.accepted.begin(), plan.accepted.end(), e.name) != plan.accepted.end()) entries.push_back(&e);
        std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->size > b->size; });
        for (const zipkit::Entry* e : entries) {
            if (staged.refused()) break;
            const std::string name = canonical(e->name.substr(e->name.find_last_of("/\\") + 1));
            const std::string path = (stdfs::path(wf::kIncoming) / name).string();
            if (int code = r.extract(*e, path, error)) return give_up(code);
            // Checked while it goes to the disk: the check reads what the sync writes.
            names.push_back(name);
            staged.add(name);
            if (!wf::sync_file(path)) {
                error = path + ": cannot be written to the disk";
                return give_up(26);
            }
            if (progress) progress({RestoreProgress::Checking, names.size(), plan.accepted.size()});
        }
    }
    checked();
    if (!bad.empty()) {
        error = bad;
        return give_up(25);
    }
    wf::sync_folder(wf::kIncoming);
    if (found) {
        checking::Options options;
        options.beside = checking::data_folder();
        *found = checking::check_folder(wf::kIncoming, options);
    }
    const bool users = std::find(names.begin(), names.end(), kUsersStore) != names.end();
    const std::string mark = users ? wf::users_mark((stdfs::path(wf::kIncoming) / kUsersStore).string()) : "";
    const int code = wf::swap_in(
        marker, names, error, [&](size_t done, size_t total) {
            if (progress) progress({RestoreProgress::Replacing, done, total});
        },
        mark);
    if (code) return give_up(code);
    marker.remove();
    if (users) security::users_store_restored();
    return 0;
}

}  // namespace exchange::archive

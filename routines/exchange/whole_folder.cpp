#include "routines/exchange/whole_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/access/access.h"
#include "platform/rt/strings.h"
#include "platform/zip/zip.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/closeout.h"

namespace exchange::whole_folder {

const char* const kCloseoutMarker = "data/Closeout.pending";
const char* const kRestoreMarker = "data/Restore.pending";
const char* const kIncoming = "data/Restore.new";
const char* const kReplaced = "data/Restore.old";

namespace {

namespace stdfs = std::filesystem;

const char* const kDataFolder = "data";

std::string parent_of(const std::string& path) {
    const std::string p = stdfs::path(path).parent_path().string();
    return p.empty() ? "." : p;
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// The whole file: no process in or outside this one takes it while we hold it.
bool lock(int fd, bool wait) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int rc;
    while ((rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

bool write_at_start(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return ::ftruncate(fd, off_t(content.size())) == 0 && ::fsync(fd) == 0;
}

std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, size_t(n));
        at += n;
    }
    return out;
}

// The names of a swap's marker, when its list is whole ("swap", the names, "end"), and the mark
// of a users store among them ("users" and the mark, after the list).
bool swap_list(const std::string& content, std::vector<std::string>& names, std::string* users = nullptr) {
    std::istringstream in(content);
    std::string line;
    if (!std::getline(in, line) || line != "swap") return false;
    while (std::getline(in, line)) {
        if (line == "end") {
            if (users && std::getline(in, line) && line.rfind("users ", 0) == 0) *users = line.substr(6);
            return true;
        }
        names.push_back(line);
    }
    return false;
}

std::string users_text(const std::string& staged) {
    const std::string sum = zipkit::file_checksum(staged);
    return sum.empty() ? std::string() : "restore-users\n" + sum;
}

// A free name in kReplaced for a file moved there.
stdfs::path replaced_path(const std::string& file_name) {
    stdfs::path to = stdfs::path(kReplaced) / file_name;
    std::error_code ec;
    for (int n = 1; stdfs::exists(to, ec) || stdfs::is_symlink(to, ec); ++n)
        to = stdfs::path(kReplaced) / (file_name + "." + std::to_string(n));
    return to;
}

struct Move {
    stdfs::path from, to;
};

// Puts one staged file in (its old file and journal aside first); a file already in is passed
// over, so a swap can be taken up again wherever it stopped.
bool swap_one(const std::string& name, std::vector<Move>& done, std::string& error) {
    const stdfs::path staged = stdfs::path(kIncoming) / name;
    std::error_code ec;
    if (!stdfs::exists(staged, ec)) return true;
    stdfs::create_directories(kReplaced, ec);
    for (const std::string& old : {on_disk(name), on_disk(name + "-journal")}) {
        if (old.empty()) continue;
        const stdfs::path to = replaced_path(stdfs::path(old).filename().string());
        stdfs::rename(old, to, ec);
        if (ec) {
            error = old + ": " + ec.message();
            return false;
        }
        done.push_back({old, to});
    }
    const stdfs::path target = stdfs::path(kDataFolder) / name;
    stdfs::rename(staged, target, ec);
    if (ec) {
        error = target.string() + ": " + ec.message();
        return false;
    }
    done.push_back({staged, target});
    return true;
}

void clean_staging() {
    std::error_code ec;
    stdfs::remove_all(kIncoming, ec);
    stdfs::remove_all(kReplaced, ec);
}

}  // namespace

Marker::~Marker() { release(); }

void Marker::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Marker::create(const std::string& path, const std::string& content, std::string& error) {
    release();
    std::error_code ec;
    stdfs::create_directories(parent_of(path), ec);
    if (exists(path)) {
        error = path + " is there: another closeout or restore is under way or did not finish";
        return false;
    }
    const std::string tmp = path + ".part";
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = system_error(tmp);
        return false;
    }
    // Locked before it bears its name: nobody ever sees it free while its operation runs.
    if (!lock(fd, false) || !write_at_start(fd, content) || ::rename(tmp.c_str(), path.c_str()) != 0 ||
        !sync_folder(parent_of(path))) {
        error = system_error(path);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    fd_ = fd;
    path_ = path;
    content_ = content;
    return true;
}

bool Marker::update(const std::string& content, std::string& error) {
    if (fd_ < 0 || !write_at_start(fd_, content)) {
        error = system_error(path_);
        return false;
    }
    content_ = content;
    return true;
}

Marker::Found Marker::take(const std::string& path, bool wait, const std::function<void()>& busy) {
    release();
    bool told = false;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return Found::None;
        if (!lock(fd, false)) {
            if ((errno != EAGAIN && errno != EACCES) || !wait) {
                ::close(fd);
                return Found::Busy;
            }
            if (busy && !told) busy();
            told = true;
            if (!lock(fd, true)) {
                ::close(fd);
                return Found::Busy;
            }
        }
        // The operation we waited for may have ended and taken its marker away meanwhile.
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        path_ = path;
        content_ = read_all(fd);
        return Found::Taken;
    }
}

void Marker::remove() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    sync_folder(parent_of(path_));
    release();
}

bool exists(const std::string& marker) {
    std::error_code ec;
    return stdfs::exists(marker, ec);
}

bool sync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sync_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string on_disk(const std::string& name) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(kDataFolder, ec))
        if (!e.is_directory(ec) && rt::equal_nocase(e.path().filename().string(), name)) return e.path().string();
    return {};
}

std::string users_mark(const std::string& staged) {
    const std::string text = users_text(staged);
    return text.empty() ? std::string() : security::supervisor_signature(text);
}

int swap_in(Marker& marker, const std::vector<std::string>& names, std::string& error,
            const std::function<void(size_t, size_t)>& moved, const std::string& users) {
    std::string list = "swap\n";
    for (const auto& n : names) list += n + "\n";
    if (!marker.update(list + "end\n" + (users.empty() ? "" : "users " + users + "\n"), error)) return 21;
    std::error_code ec;
    std::vector<Move> done;
    if (moved) moved(0, names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!swap_one(names[i], done, error)) {
            // Undone here, while this process can: the folder goes back to what it was.
            for (auto it = done.rbegin(); it != done.rend(); ++it) stdfs::rename(it->to, it->from, ec);
            return 22;
        }
        if (moved) moved(i + 1, names.size());
    }
    sync_folder(kDataFolder);
    sync_folder(kReplaced);
    clean_staging();
    return 0;
}

Outcome finish_unfinished(const std::function<void(const std::string&)>& waiting, bool wait) {
    Outcome out;
    auto say = [&](const std::string& text) { out.said += (out.said.empty() ? "" : "|") + text; };
    // Takes the marker left by an operation; one still running elsewhere makes the folder
    // unusable for now (or is waited for).
    auto take = [&](Marker& m, const char* path, const std::string& running) {
        const auto found = m.take(path, wait, [&] {
            if (waiting) waiting(running);
        });
        if (found == Marker::Found::Busy) {
            out.usable = false;
            say(running);
        }
        return found == Marker::Found::Taken;
    };
    {
        Marker m;
        if (take(m, kRestoreMarker, "A restore of the data files is under way at another station.")) {
            std::vector<std::string> names;
            std::string users;
            if (swap_list(m.content(), names, &users)) {
                // The users store decides who logs in: put in only as the supervisor's restore
                // staged it, never from a list and a file someone else left (nobody is logged
                // in to ask).
                std::string left_out;
                for (auto it = names.begin(); it != names.end();) {
                    const stdfs::path staged = stdfs::path(kIncoming) / *it;
                    std::error_code ec;
                    if (rt::equal_nocase(*it, "Access.Tps") && stdfs::exists(stdfs::symlink_status(staged, ec)) &&
                        !security::supervisor_signed(users_text(staged.string()), users)) {
                        left_out = *it;
                        stdfs::remove(staged, ec);
                        it = names.erase(it);
                    } else {
                        ++it;
                    }
                }
                if (!left_out.empty())
                    say("The users store staged for it (" + left_out + ") was left out: only the supervisor's restore "
                        "puts the users back, and nothing shows this one was staged by it. The live users store is kept.");
                // The files were checked and the list written: only finishing is left. What is
                // still to go in is checked again: a marker and files put there by hand are
                // not a restore this program checked.
                std::string refused;
                for (const auto& n : names) {
                    std::error_code ec;
                    const stdfs::path staged = stdfs::path(kIncoming) / n;
                    if (n.find('/') != std::string::npos || n == ".." || !archive::is_data_file_name(n))
                        refused = n + ": not a data file of this system";
                    else if (stdfs::exists(stdfs::symlink_status(staged, ec)) &&
                             stdfs::symlink_status(staged, ec).type() != stdfs::file_type::regular)
                        refused = staged.string() + ": not a plain file";
                    else if (stdfs::exists(staged, ec))
                        if (std::string bad = archive::check_data_file(staged.string(), n); !bad.empty())
                            refused = staged.string() + ": " + bad;
                    if (!refused.empty()) break;
                }
                if (!refused.empty()) {
                    out.usable = false;
                    say(std::string(kRestoreMarker) + " says a restore did not finish, but what it would put in is refused (" +
                        refused + ").|Nothing was put in. The supervisor must look at the data folder before it is used.");
                    return out;
                }
                std::vector<Move> done;
                std::string error;
                for (const auto& n : names)
                    if (!swap_one(n, done, error)) {
                        out.usable = false;
                        say("A restore of the data files did not finish, and it cannot be finished: " + error);
                        return out;
                    }
                sync_folder(kDataFolder);
                clean_staging();
                say("A restore of the data files did not finish. It has now been finished.");
            } else {
                clean_staging();
                say("A restore of the data files stopped before it replaced anything. The data files are as "
                    "they were before it.");
            }
            m.remove();
        }
        if (!out.usable) return out;
    }
    Marker m;
    if (take(m, kCloseoutMarker, "A year-end closeout is under way at another station.")) {
        std::string archive, error;
        if (const std::string why = closeout::marked_archive(m.content(), archive); !why.empty()) {
            // Only the archive the closeout wrote is put back; anything else could be any file.
            out.usable = false;
            say(std::string(kCloseoutMarker) + " says a year-end closeout did not finish, but " + why +
                ".|Nothing was put back. The supervisor must look at the data folder before it is used.");
            return out;
        }
        if (closeout::undo(archive, error)) {
            out.usable = false;
            say("A year-end closeout did not finish, and it cannot be undone: " + error +
                "|The data files must not be used until the archive " + archive +
                " that it wrote before it began can be put back.");
            return out;
        }
        m.remove();
        say("A year-end closeout did not finish. The data files are as they were before it: they were put back from "
            "the archive " + archive + ".");
    }
    return out;
}

}  // namespace exchange::whole_folder

#include "platform/rt/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace rt {

namespace {

mode_t mode_of(Readers who) { return who == Readers::Owner ? 0600 : 0660; }

// The group of the folder a file lies in: where the firm's accounts share a folder, that group
// is theirs. A process may give a file only a group it belongs to; otherwise it keeps its own.
void narrow(int fd, const std::string& path, Readers who) {
    if (who == Readers::OwnerAndGroup) {
        std::filesystem::path dir = std::filesystem::path(path).parent_path();
        struct stat st;
        if (::stat(dir.empty() ? "." : dir.c_str(), &st) == 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
    }
}

}  // namespace

int create_private_file(const std::string& path, Readers who) {
    const mode_t mode = mode_of(who);
    // Opened without truncating first: an existing file loses its wider permissions before it
    // is emptied, so nothing written later is ever readable by others.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return -1;
    narrow(fd, path, who);
    if (::fchmod(fd, mode) != 0 || ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool make_private(const std::string& path, Readers who) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    narrow(fd, path, who);
    bool ok = ::fchmod(fd, mode_of(who)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace rt

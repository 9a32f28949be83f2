#include "data/tags/tag_user.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <filesystem>

#include <random>

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace ST {

namespace {
void forget_run_lock_in_child();
}

std::string CRITICALSECTION::GET_HID(const std::string& variable, bool lock) {
    if (!lock) return variable;
    std::lock_guard g(*SYNC);
    return variable;
}

void CRITICALSECTION::SET_HID(std::string& variable, std::string_view value, int width, bool lock) {
    std::string v = rt::fit(value, width);
    if (!lock) {
        variable = std::move(v);
        return;
    }
    std::lock_guard g(*SYNC);
    variable = std::move(v);
}

TAGUSER& TagUser() {
    // Never destroyed: threads may still ask for the user while the process ends.
    static TAGUSER* user = [] {
        auto* u = new TAGUSER;
        u->SYNC = new CRITICALSECTION;
        // A forked child is another process: it takes a tag user of its own.
        pthread_atfork(nullptr, nullptr, [] {
            TagUser().HID_USERNO = 0;
            forget_run_lock_in_child();
        });
        return u;
    }();
    return *user;
}

CRITICALSECTION& TagLock() { return *TagUser().SYNC; }

namespace {

namespace fs = rt::file;

// Running processes hold a lock on the byte of their tag user in "Tagusers.lck" beside the tag
// files for as long as they run, so a run user whose byte nobody holds belongs to a process
// that has ended, and its lists can go.
class RunLocks {
public:
    // Opens the lock file; false when it cannot be had (then nothing is ever swept).
    bool open(const std::string& data_dir) {
        if (fd_ >= 0) return true;
        std::error_code ec;
        std::filesystem::create_directories(data_dir, ec);
        path_ = (std::filesystem::path(data_dir) / "Tagusers.lck").string();
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }
    // Takes the user's byte; false when another process holds it.
    bool take(int32_t user) { return fd_ >= 0 && lock(fd_, F_OFD_SETLK, F_WRLCK, user); }
    // Whether a process holds the user's byte. Asked through a description of its own, which
    // sees this process's locks too; where locks do not work (some network shares) everyone
    // counts as alive.
    bool alive(int32_t user) const {
        int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return true;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = user;
        fl.l_len = 1;
        bool held = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
        ::close(fd);
        return held;
    }
    // A forked child shares the parent's description: it lets go of its copy and takes its own.
    void forget_in_child() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    static bool lock(int fd, int cmd, short type, int32_t user) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = user;
        fl.l_len = 1;
        return ::fcntl(fd, cmd, &fl) == 0;
    }
    int fd_ = -1;
    std::string path_;
};

RunLocks& run_locks() {
    static RunLocks* l = new RunLocks;
    return *l;
}

void forget_run_lock_in_child() { run_locks().forget_in_child(); }

// Whether any tag of the file belongs to `user`.
template <class Record>
bool user_has_tags(const fs::FileDecl& decl, int32_t user) {
    Record rec{};
    fs::File f(decl, &rec);
    if (!fs::EXISTS(f)) return false;
    fs::OPEN(f, fs::mode::ReadOnly | fs::mode::DenyNone);
    if (rt::ERRORCODE()) return false;
    fs::Key primary{&decl, 0};
    rec.Usr = user;
    rec.Tbl = INT16_MIN;
    fs::SET(f, primary, primary);
    fs::NEXT(f);
    bool found = !rt::ERRORCODE() && rec.Usr == user;
    fs::CLOSE(f);
    return found;
}

// Deletes the tags of run users whose process has ended, through an instance of its own so that
// the calling thread's tag file (which may be in the middle of a walk or a batch) is not
// disturbed. Saved sets belong to owners below the run users and are never touched.
template <class Record>
void sweep(const fs::FileDecl& decl, int32_t mine) {
    Record rec{};
    fs::File f(decl, &rec);
    if (!fs::EXISTS(f)) return;
    fs::OPEN(f);
    if (rt::ERRORCODE()) return;
    fs::SEND(f, "Recover=1");
    fs::Key primary{&decl, 0};
    bool streaming = false;
    for (int64_t from = kRunUserFirst; from <= INT32_MAX;) {
        rec = Record{};
        rec.Usr = static_cast<int32_t>(from);
        rec.Tbl = INT16_MIN;
        if constexpr (requires { rec.Ptr; }) rec.Ptr = INT32_MIN;
        fs::SET(f, primary, primary);
        fs::NEXT(f);
        if (rt::ERRORCODE()) break;
        const int32_t user = rec.Usr;
        if (user != mine && !run_locks().alive(user)) {
            if (!streaming) {
                fs::STREAM(f);
                if (rt::ERRORCODE()) break;  // busy elsewhere: another run sweeps
                streaming = true;
            }
            while (!rt::ERRORCODE() && rec.Usr == user) {
                fs::DELETE(f);
                if (rt::ERRORCODE()) break;
                fs::NEXT(f);
            }
            if (rt::ERRORCODE() && rt::ERRORCODE() != rt::err::RecordNotAvailable) break;
        }
        from = static_cast<int64_t>(user) + 1;
    }
    if (streaming) fs::FLUSH(f);
    fs::CLOSE(f);
}

// A new run user: random, its byte taken, not holding any tag; then the lists of ended runs go.
int32_t new_run_user() {
    TagFileRecord probe{};
    fs::File any(TAGFILE_DECL, &probe);
    std::string dir = std::filesystem::path(any.disk_path()).parent_path().string();
    bool locks = run_locks().open(dir.empty() ? "." : dir);
    std::random_device rd;
    std::uniform_int_distribution<int32_t> pick(kRunUserFirst, INT32_MAX);
    int32_t user = pick(rd);
    for (int tries = 0; tries < 20; ++tries) {
        if (locks && !run_locks().take(user)) {
            user = pick(rd);
            continue;
        }
        if (!user_has_tags<TagFileRecord>(TAGFILE_DECL, user) && !user_has_tags<TagFilePosRecord>(TAGFILEPOS_DECL, user))
            break;
        user = pick(rd);
    }
    if (locks && run_locks().alive(user)) {  // locks work here: ended runs can be told apart
        sweep<TagFileRecord>(TAGFILE_DECL, user);
        sweep<TagFilePosRecord>(TAGFILEPOS_DECL, user);
    }
    rt::CLEARERROR();
    return user;
}

std::mutex& choosing() {
    static std::mutex m;
    return m;
}

}  // namespace

int32_t GETTAGUSR() {
    TAGUSER& u = TagUser();
    if (int32_t n = u.SYNC->GET_HID(u.HID_USERNO, true)) return n;
    // Choosing reads the tag files, so it happens outside the tag lock.
    std::lock_guard g(choosing());
    if (int32_t n = u.SYNC->GET_HID(u.HID_USERNO, true)) return n;
    int32_t n = new_run_user();
    u.SYNC->SET_HID(u.HID_USERNO, n, true);
    return n;
}

}  // namespace ST

void USRTAG_(int32_t user) {
    ST::TAGUSER& u = ST::TagUser();
    u.SYNC->SET_HID(u.HID_USERNO, user, true);
}

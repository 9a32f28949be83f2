#include "data/tags/tag_user.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <sstream>

#include "data/dictionary/dictionary.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace ST {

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
        return u;
    }();
    return *user;
}

CRITICALSECTION& TagLock() { return *TagUser().SYNC; }

namespace {

// Holds the tag lock for a scope.
struct Held {
    explicit Held(CRITICALSECTION& c) : c_(c) { c_.WAIT(); }
    ~Held() { c_.RELEASE(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    CRITICALSECTION& c_;
};

// Guards the station name and the choosing of a number (which reads the register, so it
// happens outside the tag lock).
std::mutex& choosing() {
    static std::mutex m;
    return m;
}

std::string& station_override() {
    static std::string s;
    return s;
}

std::string station_name() {
    if (!station_override().empty()) return station_override();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "station";
    return host;
}

// Stands in for the register where it cannot be written: a number from the station and the
// operator, the same in every run.
int32_t hashed_user(const std::string& station, int32_t op) {
    uint32_t h = 2166136261u;
    for (unsigned char c : station + '\t' + std::to_string(op)) h = (h ^ c) * 16777619u;
    return kRunUserFirst + static_cast<int32_t>(h % static_cast<uint32_t>(INT32_MAX - kRunUserFirst));
}

// The number of (station, operator) in the register of `dir`; a new line for a new pair.
int32_t registered_user(const std::string& dir, const std::string& station, int32_t op) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = (std::filesystem::path(dir) / "Tagusers.txt").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return hashed_user(station, op);
    // The whole register is locked while it is read and added to; released by the close.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLKW, &fl);  // where locks do not work, go on without
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0;)
        text.append(buf, static_cast<size_t>(n));
    int64_t highest = int64_t(kRunUserFirst) - 1;
    int32_t found = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        int64_t number = 0;
        int32_t who = 0;
        std::string name;
        if (!(in >> number >> who) || number < kRunUserFirst || number > INT32_MAX) continue;
        in >> std::ws;
        std::getline(in, name);
        highest = std::max(highest, number);
        if (who == op && name == station) found = static_cast<int32_t>(number);
    }
    if (!found && highest < INT32_MAX) {
        found = static_cast<int32_t>(highest + 1);
        std::string line = (text.empty() || text.back() == '\n' ? "" : "\n") + std::to_string(found) + ' ' +
                           std::to_string(op) + ' ' + station + '\n';
        if (::pwrite(fd, line.data(), line.size(), static_cast<off_t>(text.size())) != ssize_t(line.size()))
            found = hashed_user(station, op);
    }
    ::close(fd);
    return found ? found : hashed_user(station, op);
}

// What the number is taken for: the tag files' folder as named from here, and the operator.
std::string taken_for(int32_t op) {
    std::error_code ec;
    return std::filesystem::current_path(ec).string() + '\t' + TAGFILE_.name() + '\t' + std::to_string(op);
}

}  // namespace

int32_t GETTAGUSR() {
    TAGUSER& u = TagUser();
    const int32_t op = security::ds_CurrentOperatorNumber(0);
    const std::string wanted = taken_for(op);
    auto current = [&]() -> int32_t {
        Held g(*u.SYNC);
        return u.HID_USERNO && (u.HID_FOR.empty() || u.HID_FOR == wanted) ? u.HID_USERNO : 0;
    };
    if (int32_t n = current()) return n;
    std::lock_guard g(choosing());
    if (int32_t n = current()) return n;
    const std::string dir = std::filesystem::path(TAGFILE_.disk_path()).parent_path().string();
    const int32_t n = registered_user(dir.empty() ? "." : dir, station_name(), op);
    Held l(*u.SYNC);
    u.HID_USERNO = n;
    u.HID_FOR = wanted;
    return n;
}

void SETTAGSTATION(std::string_view name) {
    std::lock_guard g(choosing());
    station_override() = std::string(name);
    TAGUSER& u = TagUser();
    Held l(*u.SYNC);
    if (!u.HID_FOR.empty()) u.HID_USERNO = 0;
}

}  // namespace ST

void USRTAG_(int32_t user) {
    ST::TAGUSER& u = ST::TagUser();
    ST::TagLock().WAIT();
    u.HID_USERNO = user;
    u.HID_FOR.clear();
    ST::TagLock().RELEASE();
}

#include "platform/rt/file/stations.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "platform/rt/file/file.h"
#include "platform/rt/file/internal.h"
#include "platform/rt/file/waits.h"

namespace rt::file::stations {

namespace {

std::atomic<bool> g_unseen{false};

constexpr const char* kEntry = ".station";
constexpr size_t kEntrySize = 1024;  // an entry is written whole, padded: never seen half-renewed

int64_t wall_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
using Clock = std::chrono::steady_clock;

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

std::string machine_host() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "unknown";
    return buf;
}

std::string machine_boot() { return first_line("/proc/sys/kernel/random/boot_id"); }

std::string user_name() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER")) return u;
    return std::to_string(::getuid());
}

// A task's state (field 3 of its stat file); '?' when unreadable.
char task_state(const std::string& stat_file) {
    std::string s = first_line(stat_file);
    size_t paren = s.rfind(')');
    if (paren == std::string::npos || paren + 2 >= s.size()) return '?';
    return s[paren + 2];
}

// Whether the process runs on: a zombie (ended, not yet reaped by its parent) or a dead one
// holds no lock and does nothing more. Its first thread turns zombie while the others may
// still be ending (and holding its files), so every thread of it must have ended. An
// unreadable state is taken for running.
bool process_ended(int pid) {
    const auto ended = [](char state) { return state == 'Z' || state == 'X' || state == 'x'; };
    const std::string proc = "/proc/" + std::to_string(pid);
    if (!ended(task_state(proc + "/stat"))) return false;
    DIR* tasks = ::opendir((proc + "/task").c_str());
    if (!tasks) return true;  // gone meanwhile
    bool all = true;
    while (dirent* e = ::readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const char state = task_state(proc + "/task/" + e->d_name + "/stat");
        if (state != '?' && !ended(state)) all = false;
    }
    ::closedir(tasks);
    return all;
}

// The start of a process in clock ticks since boot (field 22 of /proc/<pid>/stat); 0 when gone.
int64_t process_start(int pid) {
    std::string s = first_line("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = s.rfind(')');
    if (paren == std::string::npos) return 0;
    size_t at = paren + 2;  // field 3 onwards
    for (int field = 3; field < 22 && at != std::string::npos; ++field) {
        at = s.find(' ', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? 0 : std::atoll(s.c_str() + at);
}

std::string clean(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    return s;
}

std::string file_safe(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return s.substr(0, 64);
}

std::string entry_text(const Station& s) {
    std::string t = "id=" + clean(s.id) + "\nhost=" + clean(s.host) + "\nboot=" + clean(s.boot) +
                    "\npid=" + std::to_string(s.pid) + "\npstart=" + std::to_string(s.pstart) +
                    "\nuser=" + clean(s.user) + "\nprogram=" + clean(s.program) +
                    "\nstarted=" + std::to_string(s.started) + "\nheartbeat=" + std::to_string(s.heartbeat) +
                    "\nevery=" + std::to_string(s.every_ms) + "\ndoing=" + clean(s.doing) + "\nend=1\n";
    if (t.size() < kEntrySize) t.append(kEntrySize - t.size(), ' ');
    return t;
}

// An entry as written; nothing when it is not whole (being made, or cut short).
std::optional<Station> read_entry(int fd) {
    char buf[kEntrySize + 1] = {};
    ssize_t n = ::pread(fd, buf, kEntrySize, 0);
    if (n <= 0) return std::nullopt;
    std::string text(buf, size_t(n));
    Station s;
    bool whole = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "id") s.id = v;
        else if (k == "host") s.host = v;
        else if (k == "boot") s.boot = v;
        else if (k == "pid") s.pid = std::atoi(v.c_str());
        else if (k == "pstart") s.pstart = std::atoll(v.c_str());
        else if (k == "user") s.user = v;
        else if (k == "program") s.program = v;
        else if (k == "started") s.started = std::atoll(v.c_str());
        else if (k == "heartbeat") s.heartbeat = std::atoll(v.c_str());
        else if (k == "every") s.every_ms = std::atoi(v.c_str());
        else if (k == "doing") s.doing = v;
        else if (k == "end") whole = true;
    }
    if (!whole) return std::nullopt;
    return s;
}

struct flock byte0(short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    return fl;
}

bool set_lock(int fd, short type) {
    struct flock fl = byte0(type);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open of the file (here or at another station whose locks reach this one)
// holds its lock.
bool lock_held(int fd) {
    if (g_unseen.load()) return false;
    struct flock fl = byte0(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Who holds a write lock on the file, as far as this machine tells: a process of its own when
// the lock is a process's, else only that one is there.
std::string lock_holder(int fd) {
    struct flock fl = byte0(F_RDLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK && fl.l_pid > 0) {
        std::string name = first_line("/proc/" + std::to_string(fl.l_pid) + "/comm");
        return "process " + std::to_string(fl.l_pid) + (name.empty() ? std::string() : " (" + name + ")") +
               " of this machine";
    }
    return "a program";
}

bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

std::mutex g_station_mutex;
std::unique_ptr<Register> g_station;

}  // namespace

std::string Station::describe() const {
    if (host.empty()) return "a station";
    return host + " (" + (user.empty() ? std::string() : user + ", ") + "process " + std::to_string(pid) + ")";
}

std::string describe(const std::vector<Station>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? i + 1 == v.size() ? " and " : ", " : "") + v[i].describe();
    return s;
}

void set_locks_unseen(bool unseen) { g_unseen = unseen; }

struct Register::Impl {
    Options opt;
    std::string folder, dir;
    Station self;
    std::string entry_path;
    int entry_fd = -1, gate_fd = -1;

    mutable std::mutex m;  // the fields below, and the entry's writes
    State state = State::None;
    std::string problem;
    std::vector<Station> conflicting;
    bool refusing = false;
    bool alone = false;
    std::function<void(State, const std::string&)> on_change;

    // Entries of other machines whose lock looked free: their heartbeat and when it last moved.
    struct Seen {
        int64_t heartbeat;
        Clock::time_point moved;
    };
    std::mutex survey_mutex;
    std::map<std::string, Seen> seen;
    std::map<std::string, Station> unseen_live;  // stations found alive with their lock unseen

    std::unique_ptr<std::thread> beat;
    pid_t owner = ::getpid();  // a forked child has the entry's descriptions, not the thread
    std::mutex beat_mutex;
    std::condition_variable beat_cv;
    bool stop = false;

    struct Survey {
        std::vector<Station> present;  // locked, or renewed lately where the lock is not seen
        std::vector<Station> unsafe;   // alive while their lock looks free
        std::vector<Station> watch;    // of another machine, lock free, renewed lately: not yet known
    };

    bool write_entry() {
        self.heartbeat = wall_ms();
        const std::string t = entry_text(self);
        return entry_fd >= 0 && ::pwrite(entry_fd, t.data(), t.size(), 0) == ssize_t(t.size());
    }

    // Makes the entry under a name no survey reads, locks and fills it, then gives it its name.
    bool make_entry(std::string& why) {
        const std::string temp = dir + "/" + self.id + ".new";
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return why = "cannot write in " + dir + ": " + std::strerror(errno), false;
        if (!set_lock(fd, F_WRLCK)) {
            ::close(fd);
            ::unlink(temp.c_str());
            return why = "cannot lock its entry in " + dir + ": " + std::strerror(errno), false;
        }
        if (entry_fd >= 0) ::close(entry_fd);
        entry_fd = fd;
        if (!write_entry() || ::rename(temp.c_str(), entry_path.c_str()) != 0) {
            why = "cannot write its entry in " + dir + ": " + std::strerror(errno);
            ::close(entry_fd);
            entry_fd = -1;
            ::unlink(temp.c_str());
            return false;
        }
        return true;
    }

    // Renews the heartbeat; an entry removed meanwhile (taken for a dead station's) is made again.
    void renew() {
        std::lock_guard lk(m);
        if (entry_fd < 0) return;
        std::string why;
        if (!same_file(entry_fd, entry_path)) make_entry(why);
        else write_entry();
    }

    bool same_machine(const Station& s) const { return s.host == self.host && s.boot == self.boot; }

    Survey survey() {
        std::lock_guard lk(survey_mutex);
        Survey out;
        DIR* d = ::opendir(dir.c_str());
        if (!d) return out;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > std::strlen(kEntry) && n.compare(n.size() - std::strlen(kEntry), std::string::npos, kEntry) == 0)
                names.push_back(n);
        }
        ::closedir(d);
        const auto now = Clock::now();
        std::map<std::string, Seen> still;
        for (const std::string& n : names) {
            const std::string path = dir + "/" + n;
            if (path == entry_path) continue;
            int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const bool held = lock_held(fd);
            std::optional<Station> s = read_entry(fd);
            // A station that left removes its entry before it lets go of its lock.
            const bool left = !held && !same_file(fd, path);
            ::close(fd);
            if (left) continue;
            const std::string id = n.substr(0, n.size() - std::strlen(kEntry));
            if (!s) {
                if (held) {
                    Station being_made;  // its entry not written whole yet
                    being_made.id = id;
                    out.present.push_back(being_made);
                }
                continue;
            }
            s->id = id;
            if (held) {
                unseen_live.erase(id);
                out.present.push_back(*s);
                continue;
            }
            // Its lock looks free: a station that is gone, or one whose lock does not reach here.
            const bool renewed_lately = wall_ms() - s->heartbeat <= opt.fresh_ms;
            bool alive = false, gone = false;
            if (same_machine(*s)) {
                // Its process tells, as long as it is the same process (a pid is reused).
                alive = s->pid > 0 && (::kill(s->pid, 0) == 0 || errno == EPERM) &&
                        (s->pstart == 0 || process_start(s->pid) == s->pstart) && !process_ended(s->pid);
                gone = !alive;
            } else {
                // Only its heartbeat tells: renewed while its lock looked free, it is alive;
                // unchanged for the freshness window, it is gone. Found alive, it stays so
                // until it is gone.
                auto it = seen.find(id);
                Seen look{s->heartbeat, now};
                if (it != seen.end()) {
                    if (it->second.heartbeat != s->heartbeat) alive = true;
                    else look.moved = it->second.moved;
                }
                gone = !alive && it != seen.end() && now - look.moved > std::chrono::milliseconds(opt.fresh_ms);
                if (!alive && !gone && unseen_live.count(id)) alive = true;
                if (!gone) still[id] = look;
                if (!alive && !gone && renewed_lately) out.watch.push_back(*s);
            }
            if (gone) {
                unseen_live.erase(id);
                ::unlink(path.c_str());
                continue;
            }
            if (alive) {
                unseen_live[id] = *s;
                out.unsafe.push_back(*s);
            }
            if (alive || renewed_lately) out.present.push_back(*s);
        }
        seen = std::move(still);
        for (auto it = unseen_live.begin(); it != unseen_live.end();) {
            bool listed = std::any_of(out.unsafe.begin(), out.unsafe.end(), [&](const Station& s) { return s.id == it->first; });
            it = listed ? std::next(it) : unseen_live.erase(it);
        }
        return out;
    }

    std::string unsafe_text(const std::vector<Station>& v) const {
        return "The data folder's share does not pass file locks between stations: " + describe(v) +
               (v.size() == 1 ? " has" : " have") +
               " the folder open, but this station cannot see " + (v.size() == 1 ? "its lock" : "their locks") +
               ".|Two stations saving there would lose and damage data, so this station saves nothing while " +
               (v.size() == 1 ? "it is" : "they are") +
               " there.|Open the folder on one machine's own disk, or through a network share whose clients "
               "pass byte-range locks to the server.";
    }

    // Refuses writes for Unsafe and lifts the refusal otherwise; true when the state changed.
    bool set_state(State s, std::string why, std::vector<Station> who) {
        std::lock_guard lk(m);
        const bool changed = s != state;
        if (s == State::Unsafe && !refusing) {
            refuse_writes(folder, why);
            refusing = true;
        } else if (s != State::Unsafe && refusing) {
            lift_refusal(folder);
            refusing = false;
        }
        state = s;
        problem = std::move(why);
        conflicting = std::move(who);
        return changed;
    }

    void heartbeat_loop() {
        std::unique_lock lk(beat_mutex);
        while (!stop) {
            beat_cv.wait_for(lk, std::chrono::milliseconds(opt.heartbeat_ms), [&] { return stop; });
            if (stop) break;
            lk.unlock();
            renew();
            Survey s = survey();
            State now = s.unsafe.empty() ? State::Joined : State::Unsafe;
            std::string why = s.unsafe.empty() ? std::string() : unsafe_text(s.unsafe);
            const bool changed = set_state(now, why, s.unsafe);
            std::function<void(State, const std::string&)> f;
            {
                std::lock_guard g(m);
                f = on_change;
            }
            if (changed && f) f(now, why);
            lk.lock();
        }
    }
};

Register::Register(const std::string& folder, Options options) : impl_(std::make_unique<Impl>()) {
    Impl& i = *impl_;
    i.opt = options;
    i.opt.heartbeat_ms = std::max(50, i.opt.heartbeat_ms);
    i.opt.fresh_ms = std::max(2 * i.opt.heartbeat_ms, i.opt.fresh_ms);
    i.folder = folder_key(folder);
    i.dir = i.folder + "/stations";
    Station& s = i.self;
    s.host = options.host.empty() ? machine_host() : options.host;
    s.boot = options.host.empty() && options.boot.empty() ? machine_boot() : options.boot;
    s.pid = int(::getpid());
    s.pstart = process_start(s.pid);
    s.user = user_name();
    s.program = options.program.empty() ? first_line("/proc/self/comm") : options.program;
    s.every_ms = i.opt.heartbeat_ms;
    std::random_device rd;
    char nonce[9];
    std::snprintf(nonce, sizeof nonce, "%08x", unsigned(rd()));
    s.id = file_safe(s.host) + "-" + std::to_string(s.pid) + "-" + nonce;
    i.entry_path = i.dir + "/" + s.id + kEntry;
}

Register::~Register() { leave(); }

State Register::join() {
    Impl& i = *impl_;
    if (State now = state(); now == State::Joined || now == State::Unsafe) return now;
    auto fail = [&](State st, std::string why, std::vector<Station> who = {}) {
        if (i.entry_fd >= 0) {
            if (same_file(i.entry_fd, i.entry_path)) ::unlink(i.entry_path.c_str());
            ::close(i.entry_fd);
            i.entry_fd = -1;
        }
        if (i.gate_fd >= 0) ::close(i.gate_fd);
        i.gate_fd = -1;
        i.set_state(st, std::move(why), std::move(who));
        return st;
    };
    if (!detail::make_parent_dirs(i.dir + "/x")) return fail(State::Failed, "cannot make the folder " + i.dir);
    const std::string gate = i.dir + "/folder.lock";
    i.gate_fd = ::open(gate.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (i.gate_fd < 0) return fail(State::Failed, "cannot open " + gate + ": " + std::strerror(errno));
    auto doers_of = [](const std::vector<Station>& present) {
        std::vector<Station> doers;
        for (const Station& s : present)
            if (!s.doing.empty()) doers.push_back(s);
        return doers;
    };
    auto busy = [&](const std::vector<Station>& present) {
        std::vector<Station> doers = doers_of(present);
        // A station takes the lock a moment before its entry says what it does.
        for (int look = 0; doers.empty() && look < 5; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            doers = doers_of(i.survey().present);
        }
        if (!doers.empty())
            return fail(State::Busy,
                        "The data folder is in use for a " + doers.front().doing + " at " + describe(doers) +
                            ".|This station can open it once that is done.",
                        doers);
        return fail(State::Busy,
                    "The data folder is in use: " + lock_holder(i.gate_fd) + " holds the lock " + gate +
                        ", but no station of this system is working on the whole folder.|This station does not "
                        "open the folder while that lock is held. The supervisor can find what holds it (fuser -v " +
                        gate + " on the machine that keeps the folder), end it, and make the data folder writable "
                        "only by the firm's accounts.",
                    {});
    };
    if (!g_unseen.load() && !set_lock(i.gate_fd, F_RDLCK)) return busy(i.survey().present);
    std::string why;
    {
        std::lock_guard lk(i.m);
        i.self.started = wall_ms() / 1000;
        i.self.doing.clear();
        i.make_entry(why);
    }
    if (!why.empty()) return fail(State::Failed, why);
    Impl::Survey s = i.survey();
    // A station of another machine whose lock looks free: watch its heartbeat for one renewal.
    if (s.unsafe.empty() && !s.watch.empty()) {
        int longest = 0;
        for (const Station& w : s.watch) longest = std::max(longest, w.every_ms > 0 ? w.every_ms : i.opt.heartbeat_ms);
        const auto until = Clock::now() + std::chrono::milliseconds(std::min(longest, i.opt.fresh_ms) + 1000);
        while (Clock::now() < until && s.unsafe.empty() && !s.watch.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(250, i.opt.heartbeat_ms)));
            s = i.survey();
        }
    }
    for (const Station& p : s.present)
        if (!p.doing.empty()) return busy(s.present);
    const State joined = s.unsafe.empty() ? State::Joined : State::Unsafe;
    if (joined == State::Joined) i.set_state(State::Joined, {}, {});
    else i.set_state(State::Unsafe, i.unsafe_text(s.unsafe), s.unsafe);
    {
        std::lock_guard lk(i.beat_mutex);
        i.stop = false;
    }
    // The heartbeat may change the state at once: what the join found is answered.
    i.beat = std::make_unique<std::thread>([&i] { i.heartbeat_loop(); });
    return joined;
}

void Register::leave() {
    Impl& i = *impl_;
    if (::getpid() != i.owner) {
        // A forked child: the heartbeat, the entry and its lock are the parent's.
        (void)i.beat.release();
        i.entry_fd = i.gate_fd = -1;
        return;
    }
    {
        std::lock_guard lk(i.beat_mutex);
        i.stop = true;
    }
    i.beat_cv.notify_all();
    if (i.beat) i.beat->join();
    i.beat.reset();
    std::lock_guard lk(i.m);
    if (i.refusing) lift_refusal(i.folder);
    i.refusing = false;
    i.alone = false;
    if (i.entry_fd >= 0) {
        if (same_file(i.entry_fd, i.entry_path)) ::unlink(i.entry_path.c_str());
        ::close(i.entry_fd);  // and with it the entry's lock
    }
    i.entry_fd = -1;
    if (i.gate_fd >= 0) ::close(i.gate_fd);
    i.gate_fd = -1;
    i.state = State::None;
    i.problem.clear();
    i.conflicting.clear();
}

State Register::state() const {
    std::lock_guard lk(impl_->m);
    return impl_->state;
}

std::string Register::problem() const {
    std::lock_guard lk(impl_->m);
    return impl_->problem;
}

std::vector<Station> Register::conflicting() const {
    std::lock_guard lk(impl_->m);
    return impl_->conflicting;
}

std::vector<Station> Register::others() { return impl_->survey().present; }

bool Register::take_alone(const std::string& doing, std::vector<Station>& present) {
    Impl& i = *impl_;
    present.clear();
    {
        std::lock_guard lk(i.m);
        if (i.alone) return true;
        if (i.state != State::Joined) {
            present = i.conflicting;
            return false;
        }
    }
    // Another station's share lock on the folder refuses this one: it has the folder open.
    if (!g_unseen.load() && !set_lock(i.gate_fd, F_WRLCK)) {
        present = i.survey().present;
        return false;
    }
    // Where locks are not seen, the entries renewed lately tell who is there.
    present = i.survey().present;
    if (!present.empty()) {
        if (!g_unseen.load()) set_lock(i.gate_fd, F_RDLCK);
        return false;
    }
    std::lock_guard lk(i.m);
    i.self.doing = clean(doing);
    i.write_entry();
    i.alone = true;
    return true;
}

void Register::give_back() {
    Impl& i = *impl_;
    std::lock_guard lk(i.m);
    if (!i.alone) return;
    if (!g_unseen.load()) set_lock(i.gate_fd, F_RDLCK);
    i.self.doing.clear();
    i.write_entry();
    i.alone = false;
}

bool Register::alone() const {
    std::lock_guard lk(impl_->m);
    return impl_->alone;
}

void Register::on_change(std::function<void(State, const std::string&)> f) {
    std::lock_guard lk(impl_->m);
    impl_->on_change = std::move(f);
}

const std::string& Register::folder() const { return impl_->folder; }

Station Register::self() const {
    std::lock_guard lk(impl_->m);
    return impl_->self;
}

Register* station() {
    std::lock_guard lk(g_station_mutex);
    return g_station.get();
}

Register* set_station(std::unique_ptr<Register> r) {
    // A program that ends through exit() elsewhere than its main still leaves the register (its
    // heartbeat joined) before the exit handlers tear down what the heartbeat uses.
    static std::once_flag leave_at_exit;
    if (r) std::call_once(leave_at_exit, [] { std::atexit([] { set_station(nullptr); }); });
    std::unique_ptr<Register> before;
    std::lock_guard lk(g_station_mutex);
    before = std::move(g_station);
    g_station = std::move(r);
    return g_station.get();
}

}  // namespace rt::file::stations

#include "data/dictionary/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "platform/rt/file/bytes.h"
#include "platform/rt/file/file.h"
#include "platform/secrets/secrets.h"

namespace data::credentials {
namespace {

namespace fs = std::filesystem;

struct State {
    std::mutex mutex;
    std::string configured_path;  // from set_key_file
    std::string folder = "data";  // from set_data_folder
    std::string loaded_path;      // the path `key` was read from
    std::optional<secrets::Key> key;
    // "key path|data folder" pairs whose marker names the loaded key.
    std::set<std::string> verified;
    // Data folders in which this process met a sealed value it had no key for.
    std::set<std::string> sealed_seen;
    std::function<void(const std::string&)> reporter;
    std::map<std::string, std::chrono::steady_clock::time_point> last_reported;
    std::set<std::string> said;
};

State& state() {
    static State s;
    return s;
}

thread_local unsigned long failure_count = 0;

void deliver(const std::string& message) {
    std::function<void(const std::string&)> r;
    {
        std::lock_guard lock(state().mutex);
        r = state().reporter;
    }
    if (r)
        r(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// The engine opens sealed values while it compares keys too, so one bad value can fail many
// times in a row: each distinct message goes out at most once a minute.
void report(const std::string& message) {
    ++failure_count;
    {
        std::lock_guard lock(state().mutex);
        auto now = std::chrono::steady_clock::now();
        auto [it, fresh] = state().last_reported.try_emplace(message, now);
        if (!fresh) {
            if (now - it->second < std::chrono::minutes(1)) return;
            it->second = now;
        }
    }
    deliver(message);
}

// What is wrong with the key file holds until someone fixes it: said once.
void report_once(const std::string& message) {
    ++failure_count;
    {
        std::lock_guard lock(state().mutex);
        if (!state().said.insert(message).second) return;
    }
    deliver(message);
}

std::string default_path() {
    if (const char* env = std::getenv("APP_CREDENTIALS_KEY_FILE"); env && *env) return env;
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        return {};
    return (base / "VazezivOzuzuduz" / "credentials.key").string();
}

std::string path_locked() {
    return state().configured_path.empty() ? default_path() : state().configured_path;
}

// The data folder as it lies on disk: its last part matched without regard to case, as the
// engine matches the names of data files.
std::string folder_locked() {
    std::error_code ec;
    fs::path p = fs::absolute(state().folder, ec);
    if (ec || fs::exists(p, ec)) return p.lexically_normal().string();
    fs::path parent = p.parent_path();
    std::string want = p.filename().string();
    for (auto& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        std::string name = e.path().filename().string();
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == want) return e.path().lexically_normal().string();
    }
    return p.lexically_normal().string();
}

std::optional<secrets::Key> load_locked(const std::string& path, secrets::KeyFile& status) {
    status = secrets::KeyFile::Ok;
    if (state().key && state().loaded_path == path) return state().key;
    std::optional<secrets::Key> k;
    status = secrets::read_key_file(path, k);
    if (k) {
        state().key = k;
        state().loaded_path = path;
        state().verified.clear();
    }
    return k;
}

std::optional<std::string> read_marker(const std::string& folder) {
    std::ifstream in(fs::path(folder) / kMarkerName);
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

enum class Claim { Claimed, Exists, Failed };

// Writes the marker whole, either only where there is none (exclusive) or over the old one.
Claim write_marker(const std::string& folder, const std::string& fingerprint, bool exclusive) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string path = (fs::path(folder) / kMarkerName).string();
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return Claim::Failed;
    ::fchmod(fd, 0644);
    const std::string text = fingerprint + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    Claim result = ok ? Claim::Claimed : Claim::Failed;
    if (ok && exclusive && ::link(tmp.c_str(), path.c_str()) != 0) result = errno == EEXIST ? Claim::Exists : Claim::Failed;
    if (ok && !exclusive && ::rename(tmp.c_str(), path.c_str()) != 0) result = Claim::Failed;
    ::unlink(tmp.c_str());
    return result;
}

// Whether any file directly in the folder holds a sealed value: the data files keep their text
// as it is, so the prefix shows in their bytes. Only asked before a first key is made.
bool holds_sealed(const std::string& folder) {
    std::error_code ec;
    const std::string_view needle = kPrefix;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        // Through the engine: this may be asked inside a save, and reading a data file the save
        // holds any other way would let go of the save's locks on it.
        std::string carry;
        bool found = false;
        rt::file::read_bytes(e.path().string(), [&](std::string_view chunk) {
            std::string window = carry + std::string(chunk);
            found = window.find(needle) != std::string::npos;
            carry = window.size() >= needle.size() ? window.substr(window.size() - needle.size() + 1) : window;
            return !found;
        });
        if (found) return true;
    }
    return false;
}

std::string missing_text(const std::string& path) {
    return "Payment credentials: the key file " + path +
           " does not exist on this station, and the card and bank numbers in this data folder are sealed with "
           "a key. Copy the key file from a station that has it to " + path +
           " (or name its place in the settings, [Security] CredentialKeyFile=). Until then those numbers read "
           "empty here and cannot be changed.";
}

std::string other_key_text(const std::string& path, const std::string& folder) {
    return "Payment credentials: the key file " + path + " holds another key than the one the card and bank "
           "numbers in the data folder " + folder + " are sealed with (" + std::string(kMarkerName) +
           " there names it). Put the data folder's key file at " + path +
           ". Until then those numbers read empty here and cannot be changed.";
}

// The key to seal with, after making sure it is the data folder's; nullopt after saying why not.
std::optional<secrets::Key> sealing_key() {
    if (!secrets::ready()) {
        report("Payment credentials: the cipher library could not be started.");
        return std::nullopt;
    }
    std::string problem;
    {
        std::lock_guard lock(state().mutex);
        const std::string path = path_locked();
        const std::string folder = folder_locked();
        const std::string pair = path + "|" + folder;
        if (path.empty()) problem = "Payment credentials: no key file is configured.";
        // Two stations may reach here at once: a lost race goes round again with what the
        // winner wrote.
        for (int round = 0; problem.empty() && round < 3; ++round) {
            secrets::KeyFile status;
            auto k = load_locked(path, status);
            if (k && state().verified.count(pair)) return k;
            auto marker = read_marker(folder);
            if (k) {
                const std::string fp = k->fingerprint();
                if (marker) {
                    if (*marker == fp) {
                        state().verified.insert(pair);
                        return k;
                    }
                    problem = other_key_text(path, folder);
                    break;
                }
                // A data folder of an earlier version, sealed with this key: mark it now.
                Claim c = write_marker(folder, fp, true);
                if (c == Claim::Exists) continue;
                if (c == Claim::Claimed) state().verified.insert(pair);
                return k;
            }
            if (status == secrets::KeyFile::Exposed) {
                problem = "Payment credentials: " + secrets::key_file_problem(path, status);
                break;
            }
            if (status != secrets::KeyFile::Missing) {
                problem = "Payment credentials: the key file " + path + " could not be read or is damaged.";
                break;
            }
            if (marker || state().sealed_seen.count(folder) || holds_sealed(folder)) {
                problem = missing_text(path);
                break;
            }
            // The data folder's first key: claim the folder first, so two stations starting at
            // once never seal with two keys.
            secrets::Key fresh = secrets::Key::random();
            Claim c = write_marker(folder, fresh.fingerprint(), true);
            if (c == Claim::Exists) continue;
            if (c == Claim::Failed) {
                problem = "Payment credentials: the data folder " + folder + " cannot be written.";
                break;
            }
            secrets::Created made = secrets::create_key_file(path, fresh);
            if (made == secrets::Created::Created) {
                state().key = fresh;
                state().loaded_path = path;
                state().verified = {pair};
                return fresh;
            }
            if (made == secrets::Created::Exists) {
                // Another station put the shared key file in place meanwhile; nothing was
                // sealed with ours, so the folder is theirs.
                std::optional<secrets::Key> theirs;
                if (secrets::read_key_file(path, theirs) == secrets::KeyFile::Ok &&
                    write_marker(folder, theirs->fingerprint(), false) == Claim::Claimed)
                    continue;
            }
            fs::remove(fs::path(folder) / kMarkerName);
            problem = "Payment credentials: the key file " + path + " could not be created.";
        }
        if (problem.empty()) problem = "Payment credentials: the key of the data folder could not be settled.";
    }
    report_once(problem);
    return std::nullopt;
}

// The key to open with: the key file's, whatever the marker says (a value sealed with another
// key fails to open on its own).
std::optional<secrets::Key> opening_key() {
    if (!secrets::ready()) {
        report("Payment credentials: the cipher library could not be started.");
        return std::nullopt;
    }
    std::string problem;
    {
        std::lock_guard lock(state().mutex);
        const std::string path = path_locked();
        if (path.empty()) {
            problem = "Payment credentials: no key file is configured.";
        } else {
            secrets::KeyFile status;
            if (auto k = load_locked(path, status)) return k;
            state().sealed_seen.insert(folder_locked());
            problem = status == secrets::KeyFile::Missing   ? missing_text(path)
                      : status == secrets::KeyFile::Exposed ? "Payment credentials: " + secrets::key_file_problem(path, status)
                          : "Payment credentials: the key file " + path + " could not be read or is damaged.";
        }
    }
    report_once(problem);
    return std::nullopt;
}

}  // namespace

void set_key_file(std::string path) {
    std::lock_guard lock(state().mutex);
    state().configured_path = std::move(path);
    state().key.reset();
    state().loaded_path.clear();
    state().verified.clear();
    state().sealed_seen.clear();
    state().said.clear();
}

std::string key_file() {
    std::lock_guard lock(state().mutex);
    return path_locked();
}

void set_data_folder(std::string path) {
    std::lock_guard lock(state().mutex);
    state().folder = path.empty() ? "data" : std::move(path);
    state().verified.clear();
}

std::string data_folder() {
    std::lock_guard lock(state().mutex);
    return folder_locked();
}

void set_reporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard lock(state().mutex);
    state().reporter = std::move(reporter);
    state().last_reported.clear();
    state().said.clear();
}

unsigned long failures() { return failure_count; }

bool is_sealed(std::string_view stored) { return secrets::is_sealed(stored, kPrefix); }

std::optional<std::string> key_problem() {
    if (!secrets::ready()) return std::string("Payment credentials: the cipher library could not be started.");
    std::string problem;
    {
        std::lock_guard lock(state().mutex);
        const std::string path = path_locked();
        const std::string folder = folder_locked();
        auto marker = read_marker(folder);
        secrets::KeyFile status = secrets::KeyFile::Missing;
        auto k = path.empty() ? std::nullopt : load_locked(path, status);
        if (k) {
            if (marker && *marker != k->fingerprint()) problem = other_key_text(path, folder);
        } else if (marker || holds_sealed(folder)) {
            problem = path.empty() ? "Payment credentials: no key file is configured."
                      : status == secrets::KeyFile::Missing ? missing_text(path)
                      : status == secrets::KeyFile::Exposed ? "Payment credentials: " + secrets::key_file_problem(path, status)
                          : "Payment credentials: the key file " + path + " could not be read or is damaged.";
        }
        if (problem.empty()) return std::nullopt;
        state().said.insert(problem);
    }
    return problem;
}

std::optional<std::string> try_seal(std::string_view plain) {
    if (plain.empty()) return std::string();
    auto k = sealing_key();
    if (!k) return std::nullopt;
    return secrets::seal(*k, kPrefix, plain);
}

std::optional<std::string> try_open(std::string_view stored) {
    if (!is_sealed(stored)) return std::string(stored);
    auto k = opening_key();
    if (!k) return std::nullopt;
    secrets::OpenFailure why;
    auto plain = secrets::open(*k, kPrefix, stored, &why);
    if (plain) return plain;
    if (why == secrets::OpenFailure::Damaged) {
        report("Payment credentials: a stored value is damaged and was not read.");
        return plain;
    }
    // A station holding another key than the folder's fails on every value: one clear word.
    std::string other;
    {
        std::lock_guard lock(state().mutex);
        const std::string folder = folder_locked();
        auto marker = read_marker(folder);
        if (marker && *marker != k->fingerprint()) other = other_key_text(path_locked(), folder);
    }
    if (!other.empty())
        report_once(other);
    else
        report("Payment credentials: a stored value was altered or sealed with another key and was not read.");
    return plain;
}

std::optional<std::string> index(std::string_view plain) {
    auto k = sealing_key();
    if (!k) return std::nullopt;
    std::string folded(plain);
    for (auto& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return secrets::keyed_hash(*k, "cardidx1", folded);
}

std::string seal(std::string_view plain) { return try_seal(plain).value_or(std::string()); }

std::string open(std::string_view stored) { return try_open(stored).value_or(std::string()); }

void install() {
    static std::once_flag once;
    std::call_once(once, [] { rt::file::set_codec(rt::file::Codec{try_seal, try_open, index}); });
}

}  // namespace data::credentials

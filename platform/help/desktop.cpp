#include "platform/help/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/rt/strings.h"

extern char** environ;

namespace desktop {

namespace {

namespace fs = std::filesystem;

// The scheme of "scheme:rest", lower case; "" when the text has none. One letter before the
// colon is a drive letter, not a scheme.
std::string scheme_of(std::string_view s) {
    size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon < 2) return {};
    if (!std::isalpha(static_cast<unsigned char>(s[0]))) return {};
    std::string out;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        out += char(std::tolower(c));
    }
    return out;
}

bool has_space_or_control(std::string_view s) {
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7F) return true;
    return false;
}

// "www.example.com" or "www.example.com/shop": a host name of letters, digits and hyphens that
// starts with "www." (a document name such as "notes.pdf" looks like a host otherwise),
// optionally followed by a path.
bool looks_like_host(std::string_view s) {
    if (!rt::equal_nocase(rt::SUB(s, 1, 4), "www.")) return false;
    std::string_view host = s.substr(0, s.find_first_of("/?#"));
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find('.') == std::string_view::npos)
        return false;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '-' && c != '.') return false;
    std::string_view last = host.substr(host.rfind('.') + 1);
    if (last.size() < 2) return false;
    for (unsigned char c : last)
        if (!std::isalpha(c)) return false;
    return true;
}

}  // namespace

std::optional<std::string> opener_argument(std::string_view target) {
    std::string t = rt::trim(rt::SUB(rt::CLIP(target), 1, 255));
    if (t.empty()) return std::nullopt;
    std::string scheme = scheme_of(t);
    if (!scheme.empty()) {
        if (scheme != "http" && scheme != "https" && scheme != "mailto") return std::nullopt;
        if (has_space_or_control(t) || t.size() <= scheme.size() + 1) return std::nullopt;
        return t;
    }
    std::error_code ec;
    std::string file = t;
    std::replace(file.begin(), file.end(), '\\', '/');  // a stored Windows path
    fs::path p(file);
    if (fs::is_regular_file(p, ec)) {
        // A program or a launcher would be run rather than shown.
        auto perms = fs::status(p, ec).permissions();
        if ((perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none)
            return std::nullopt;
        if (rt::equal_nocase(p.extension().string(), ".desktop")) return std::nullopt;
        fs::path abs = fs::absolute(p, ec);
        if (ec) return std::nullopt;
        return abs.lexically_normal().string();
    }
    if (!has_space_or_control(t) && looks_like_host(t)) return "http://" + t;
    return std::nullopt;
}

std::string opener() {
    const char* o = std::getenv("APP_OPENER");
    return o && *o ? o : "xdg-open";
}

OpenResult open(std::string_view target) {
    auto arg = opener_argument(target);
    if (!arg) return OpenResult::Refused;
    std::string program = opener();
    std::vector<char*> argv{program.data(), arg->data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return OpenResult::Failed;
    // Reaped in the background: an opener may stay until the page is closed.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return OpenResult::Started;
}

}  // namespace desktop

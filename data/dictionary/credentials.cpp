#include "data/dictionary/credentials.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/rt/file/file.h"

namespace data::credentials {
namespace {

using KeyBytes = std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_KEYBYTES>;

struct State {
    std::mutex mutex;
    std::string configured_path;  // from set_key_file
    std::string loaded_path;      // the path `key` was read from
    std::optional<KeyBytes> key;
    std::function<void(const std::string&)> reporter;
    std::map<std::string, std::chrono::steady_clock::time_point> last_reported;
};

State& state() {
    static State s;
    return s;
}

thread_local unsigned long failure_count = 0;

// The engine opens sealed values while it compares keys too, so one bad value or a missing key
// can fail many times in a row: each distinct message goes out at most once a minute.
void report(const std::string& message) {
    ++failure_count;
    std::function<void(const std::string&)> r;
    {
        std::lock_guard lock(state().mutex);
        auto now = std::chrono::steady_clock::now();
        auto [it, fresh] = state().last_reported.try_emplace(message, now);
        if (!fresh) {
            if (now - it->second < std::chrono::minutes(1)) return;
            it->second = now;
        }
        r = state().reporter;
    }
    if (r)
        r(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

bool sodium_ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::string default_path() {
    if (const char* env = std::getenv("APP_CREDENTIALS_KEY_FILE"); env && *env) return env;
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return (base / "VazezivOzuzuduz" / "credentials.key").string();
}

std::string path_locked() {
    return state().configured_path.empty() ? default_path() : state().configured_path;
}

// The key file holds the key as 64 hex digits.
std::optional<KeyBytes> read_key(const std::string& path, bool& missing) {
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return std::nullopt;
    }
    char text[2 * KeyBytes().size() + 2] = {};
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    KeyBytes key;
    size_t len = 0;
    bool ok = n >= static_cast<ssize_t>(2 * key.size()) &&
              sodium_hex2bin(key.data(), key.size(), text, static_cast<size_t>(n), " \r\n", &len, nullptr) == 0 &&
              len == key.size();
    sodium_memzero(text, sizeof text);
    if (!ok) return std::nullopt;
    return key;
}

// Writes a new key without ever exposing a half-written file: a private temporary file is
// linked into place, so two stations creating it at once end up sharing the first one.
bool create_key(const std::string& path) {
    std::error_code ec;
    auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return false;
    }
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    KeyBytes key;
    randombytes_buf(key.data(), key.size());
    char text[2 * KeyBytes().size() + 2];
    sodium_bin2hex(text, sizeof text, key.data(), key.size());
    std::strcat(text, "\n");
    size_t len = std::strlen(text);
    bool ok = ::write(fd, text, len) == static_cast<ssize_t>(len) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    sodium_memzero(key.data(), key.size());
    sodium_memzero(text, sizeof text);
    if (ok && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(tmp.c_str());
    return ok;
}

// The key for sealing (create = true) or opening; nullopt after reporting why not.
std::optional<KeyBytes> key(bool create) {
    if (!sodium_ready()) {
        report("Payment credentials: the cipher library could not be started.");
        return std::nullopt;
    }
    std::string problem;
    {
        std::lock_guard lock(state().mutex);
        std::string path = path_locked();
        if (state().key && state().loaded_path == path) return state().key;
        if (path.empty()) {
            problem = "Payment credentials: no key file is configured.";
        } else {
            bool missing = false;
            auto k = read_key(path, missing);
            if (!k && missing && create && create_key(path)) k = read_key(path, missing);
            if (k) {
                state().key = k;
                state().loaded_path = path;
                return k;
            }
            problem = missing ? "Payment credentials: the key file " + path + " does not exist."
                              : "Payment credentials: the key file " + path + " could not be read or created.";
        }
    }
    report(problem);
    return std::nullopt;
}

}  // namespace

void set_key_file(std::string path) {
    std::lock_guard lock(state().mutex);
    state().configured_path = std::move(path);
}

std::string key_file() {
    std::lock_guard lock(state().mutex);
    return path_locked();
}

void set_reporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard lock(state().mutex);
    state().reporter = std::move(reporter);
    state().last_reported.clear();
}

unsigned long failures() { return failure_count; }

bool is_sealed(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

std::string seal(std::string_view plain) {
    if (plain.empty()) return {};
    auto k = key(true);
    if (!k) return {};
    std::string box(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() +
                        crypto_aead_xchacha20poly1305_ietf_ABYTES,
                    '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long clen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &clen,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               nullptr, 0, nullptr, nonce, k->data());
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string out(kPrefix);
    std::string b64(sodium_base64_encoded_len(box.size(), variant), '\0');
    sodium_bin2base64(b64.data(), b64.size(), nonce, box.size(), variant);
    out.append(b64.c_str());
    return out;
}

std::string open(std::string_view stored) {
    if (!is_sealed(stored)) return std::string(stored);
    stored.remove_prefix(kPrefix.size());
    // Trailing blanks may come back from a fixed-width column; base64 never ends in one.
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    std::string box(stored.size(), '\0');
    size_t len = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(box.data());
    if (sodium_base642bin(bytes, box.size(), stored.data(), stored.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        len < crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES) {
        report("Payment credentials: a stored value is damaged and was not read.");
        return {};
    }
    auto k = key(false);
    if (!k) return {};
    const unsigned char* nonce = bytes;
    const unsigned char* cipher = bytes + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    size_t cipher_len = len - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    std::string plain(cipher_len - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long plain_len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_len,
                                                   nullptr, cipher, cipher_len, nullptr, 0, nonce, k->data()) != 0) {
        report("Payment credentials: a stored value was altered or sealed with another key and was not read.");
        return {};
    }
    plain.resize(plain_len);
    return plain;
}

namespace {

// A keyed hash of the plain value for the keys over sealed fields, under a key derived from the
// sealing key (never the sealing key itself).
std::optional<std::string> index_of(std::string_view plain) {
    auto k = key(true);
    if (!k) return std::nullopt;
    static constexpr std::string_view kContext = "payment credential index";
    unsigned char sub[crypto_generichash_KEYBYTES];
    crypto_generichash(sub, sizeof sub, reinterpret_cast<const unsigned char*>(kContext.data()), kContext.size(),
                       k->data(), k->size());
    std::string folded(plain);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    unsigned char h[16];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(folded.data()), folded.size(), sub, sizeof sub);
    sodium_memzero(sub, sizeof sub);
    char hex[2 * sizeof h + 1];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return std::string(hex);
}

}  // namespace

rt::file::Codec codec() {
    return rt::file::Codec{
            [](std::string_view plain) -> std::optional<std::string> {
                std::string stored = seal(plain);
                if (stored.empty() && !plain.empty()) return std::nullopt;
                return stored;
            },
            [](std::string_view stored) -> std::optional<std::string> {
                std::string plain = open(stored);
                if (plain.empty() && !stored.empty()) return std::nullopt;
                return plain;
            },
            index_of};
}

void install() {
    static std::once_flag once;
    std::call_once(once, [] { rt::file::set_codec(codec()); });
}

}  // namespace data::credentials

#include "platform/mail/settings.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/abc/ini/ini.h"
#include "platform/rt/strings.h"

namespace mail {

namespace {

constexpr std::string_view kSealPrefix = "~ml1~";
std::atomic<abc::INIClass*> chosen{nullptr};
std::mutex key_mutex;

bool read_all(int fd, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// The key, made at the first seal when create is set.
bool load_key(unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES], bool create, std::string& error) {
    std::lock_guard lock(key_mutex);
    const std::string path = key_file();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && create) {
        std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
        if (!dir.empty()) ::mkdir(dir.c_str(), 0700);
        std::string tmp = path + ".tmp" + std::to_string(::getpid());
        int w = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (w < 0) {
            error = "The mail key file cannot be created.";
            return false;
        }
        crypto_aead_xchacha20poly1305_ietf_keygen(key);
        bool ok = ::write(w, key, crypto_aead_xchacha20poly1305_ietf_KEYBYTES) ==
                  ssize_t(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
        ok = (::fsync(w) == 0) && ok;
        ok = (::close(w) == 0) && ok;
        // link() keeps a key another process made meanwhile.
        if (!ok || (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
            ::unlink(tmp.c_str());
            error = "The mail key file cannot be written.";
            return false;
        }
        ::unlink(tmp.c_str());
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = "The mail key file cannot be read.";
        return false;
    }
    bool ok = read_all(fd, key, crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    ::close(fd);
    if (!ok) error = "The mail key file is damaged.";
    return ok;
}

bool open_password(std::string_view stored, std::string& plain, std::string& error) {
    plain.clear();
    if (stored.empty()) return true;
    if (stored.substr(0, kSealPrefix.size()) != kSealPrefix) {
        error = "The mail password is not stored sealed; enter it again.";
        return false;
    }
    std::string_view b64 = stored.substr(kSealPrefix.size());
    std::string raw(b64.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), b64.data(), b64.size(), nullptr,
                          &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        len < crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES) {
        error = "The stored mail password is damaged; enter it again.";
        return false;
    }
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    if (!load_key(key, false, error)) return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* ct = nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    size_t ct_len = len - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    plain.resize(ct_len);
    unsigned long long plain_len = 0;
    int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_len,
                                                        nullptr, ct, ct_len, nullptr, 0, nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) {
        plain.clear();
        error = "The stored mail password cannot be opened with this key; enter it again.";
        return false;
    }
    plain.resize(plain_len);
    return true;
}

}  // namespace

std::string key_file() {
    if (const char* env = std::getenv("APP_MAIL_KEY_FILE"); env && *env) return env;
    return abc::INIClass::config_dir() + "/mail.key";
}

void set_settings(abc::INIClass* s) { chosen.store(s); }

abc::INIClass& settings() {
    if (auto* s = chosen.load()) return *s;
    static abc::INIClass own;
    static std::once_flag once;
    std::call_once(once, [] { own.Init("Software\\VazezivOzuzuduz", abc::INIClass::NVD_Registry, 0); });
    return own;
}

bool load_settings(abc::INIClass& ini, Settings& out, std::string& error) {
    if (sodium_init() < 0) {
        error = "The mail layer cannot start its protection library.";
        return false;
    }
    out = {};
    out.server = rt::trim(ini.Fetch(kSection, "Server"));
    out.security = rt::LOWER(rt::trim(ini.Fetch(kSection, "Security", "starttls")));
    if (out.security != "starttls" && out.security != "tls" && out.security != "none") {
        error = "The mail setting Security must be starttls, tls or none.";
        return false;
    }
    int default_port = out.security == "tls" ? 465 : out.security == "none" ? 25 : 587;
    out.port = int(ini.FetchNumber(kSection, "Port", default_port));
    if (out.port <= 0 || out.port > 65535) {
        error = "The mail setting Port is not a port number.";
        return false;
    }
    out.user = rt::trim(ini.Fetch(kSection, "User"));
    out.from = rt::trim(ini.Fetch(kSection, "From"));
    out.outbox = rt::trim(ini.Fetch(kSection, "Outbox", "outbox"));
    if (out.outbox.empty()) out.outbox = "outbox";
    out.timeout = int(ini.FetchNumber(kSection, "Timeout", 60));
    if (out.timeout <= 0) out.timeout = 60;
    out.ca_file = rt::trim(ini.Fetch(kSection, "CAFile"));
    return open_password(ini.Fetch(kSection, "Password"), out.password, error);
}

bool store_password(abc::INIClass& ini, std::string_view plain, std::string& error) {
    if (sodium_init() < 0) {
        error = "The mail layer cannot start its protection library.";
        return false;
    }
    if (plain.empty()) {
        if (!ini.TryFetch(kSection, "Password") || ini.DeleteEntry(kSection, "Password")) return true;
        error = "The mail settings cannot be written.";
        return false;
    }
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    if (!load_key(key, true, error)) return false;
    std::string raw(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() +
                        crypto_aead_xchacha20poly1305_ietf_ABYTES,
                    '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(raw.data());
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long ct_len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &ct_len,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               nullptr, 0, nullptr, nonce, key);
    sodium_memzero(key, sizeof key);
    std::string b64(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(b64.data(), b64.size(), nonce, raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    b64.resize(b64.size() - 1);
    if (!ini.Update(kSection, "Password", std::string(kSealPrefix) + b64)) {
        error = "The mail settings cannot be written.";
        return false;
    }
    return true;
}

}  // namespace mail

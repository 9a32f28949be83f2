/*
 * Loads the mail settings from an ini object and keeps the password there sealed under a key from
 * a separate file. load_settings reads and checks the plain values, then has open_password unseal
 * the password; store_password goes the other way. Both get the key through load_key, which may
 * create the key file only when storing. A call to set_settings affects only the calls to
 * settings() that come after it.
 */
#include "platform/mail/settings.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/abc/ini/ini.h"
#include "platform/rt/strings.h"
#include "platform/secrets/secrets.h"

namespace mail {

namespace {

// Sealing, recognising and opening all use this prefix; with a different one, passwords already
// stored would no longer be taken as sealed.
constexpr std::string_view kSealPrefix = "~ml1~";
// Not owned here: the object must outlive its use as the settings.
std::atomic<abc::INIClass*> chosen{nullptr};
std::mutex key_mutex;

// The key, made at the first seal when create is set.
std::optional<secrets::Key> load_key(bool create, std::string& error) {
    std::lock_guard lock(key_mutex);
    const std::string path = key_file();
    std::optional<secrets::Key> key;
    auto status = secrets::read_key_file(path, key);
    if (status == secrets::KeyFile::Missing && create) {
        secrets::Key fresh = secrets::Key::random();
        // Exists: another process made it meanwhile, and its key is the one to use.
        if (secrets::create_key_file(path, fresh) == secrets::Created::Failed) {
            error = "The mail key file cannot be created.";
            return std::nullopt;
        }
        // The file is read back even when this process made the key, so that every process ends up
        // with the key that is in the file.
        status = secrets::read_key_file(path, key);
    }
    if (status == secrets::KeyFile::Ok) return key;
    error = status == secrets::KeyFile::Exposed   ? secrets::key_file_problem(path, status)
            : status == secrets::KeyFile::Damaged ? "The mail key file is damaged."
                                                  : "The mail key file cannot be read.";
    return std::nullopt;
}

bool open_password(std::string_view stored, std::string& plain, std::string& error) {
    plain.clear();
    if (stored.empty()) return true;
    if (!secrets::is_sealed(stored, kSealPrefix)) {
        error = "The mail password is not stored sealed; enter it again.";
        return false;
    }
    // No key is made here: a fresh one could not open a password sealed under another.
    auto key = load_key(false, error);
    if (!key) return false;
    secrets::OpenFailure why;
    auto opened = secrets::open(*key, kSealPrefix, stored, &why);
    if (!opened) {
        error = why == secrets::OpenFailure::Damaged
                    ? "The stored mail password is damaged; enter it again."
                    : "The stored mail password cannot be opened with this key; enter it again.";
        return false;
    }
    plain = std::move(*opened);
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
    // The static builds the object, but Init is a separate step; call_once keeps a second thread
    // from repeating it or from using the object before it is done.
    std::call_once(once, [] { own.Init("Software\\VazezivOzuzuduz", abc::INIClass::NVD_Registry, 0); });
    return own;
}

bool load_settings(abc::INIClass& ini, Settings& out, std::string& error) {
    if (!secrets::ready()) {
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
    // Security has to be read and checked first, since the default port depends on it.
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
    // Comes last, so a password that cannot be opened fails the load with the other fields already
    // filled. An empty entry passes as no password.
    return open_password(ini.Fetch(kSection, "Password"), out.password, error);
}

bool store_password(abc::INIClass& ini, std::string_view plain, std::string& error) {
    if (!secrets::ready()) {
        error = "The mail layer cannot start its protection library.";
        return false;
    }
    if (plain.empty()) {
        // Removing a password that is not there counts as success, and removal needs no key.
        if (!ini.TryFetch(kSection, "Password") || ini.DeleteEntry(kSection, "Password")) return true;
        error = "The mail settings cannot be written.";
        return false;
    }
    auto key = load_key(true, error);
    if (!key) return false;
    if (!ini.Update(kSection, "Password", secrets::seal(*key, kSealPrefix, plain))) {
        error = "The mail settings cannot be written.";
        return false;
    }
    return true;
}

}  // namespace mail

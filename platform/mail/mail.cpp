/*
 * Sends mail by SMTP through libcurl or, when no server is set, writes it as a file to an outbox
 * folder. logon checks the settings and keeps them in a table under a handle; send copies them
 * out, optionally lets a composer or the compose window complete the message, and then has prepare
 * turn it into checked addresses and loaded attachments before delivery. logoff drops the entry,
 * and send_once runs the three steps in a row. The session table, the handle counter and the
 * installed composer share one mutex, while the error text of logon and logoff is kept per thread.
 */
#include "platform/mail/mail.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <type_traits>

#include "platform/abc/ini/ini.h"
#include "platform/mail/compose.h"
#include "platform/rt/loading.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/presenter.h"
#include "platform/secrets/secrets.h"

namespace mail {

namespace {

std::mutex sessions_mutex;
// The settings are a copy taken at logon, so later changes to the ini do not reach an open
// session. The ini itself is only pointed to and must outlive the session, because send() may
// write to it.
struct Session {
    Settings settings;
    abc::INIClass* ini = nullptr;  // where a sender the person gave is kept
};
std::map<uint32_t, Session> sessions;
uint32_t next_handle = 0;
Composer composer;
// Being per thread, the text must be read on the thread whose logon or logoff set it.
thread_local std::string thread_error;

Result fail(int code, std::string text) { return Result{code, std::move(text), {}}; }

std::string shown(std::string_view text) { return "\"" + header_value(text) + "\""; }

// The same seen set is passed for To, Cc and Bcc, so an address is kept only where it comes first:
// one in both To and Cc stays in To. Keys are lower case, which makes "A@x" and "a@x" one
// recipient. The first malformed address stops the work and fills error.
bool add_recipients(const std::vector<std::string>& texts, std::vector<Address>& into, std::set<std::string>& seen,
                    Result& error) {
    for (const auto& text : texts) {
        if (header_value(text).empty()) continue;  // a blank address names nobody
        Address a;
        if (!parse_address(text, a)) {
            error = fail(Code::UnknownRecipient, shown(text) + " is not a valid e-mail address.");
            return false;
        }
        if (seen.insert(rt::LOWER(a.addr)).second) into.push_back(std::move(a));
    }
    return true;
}

bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// The name is compared as text and not looked up. "127.example" begins like a loopback address but
// fails because of its letters.
bool is_loopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

// The host becomes part of the URL in send_smtp, so characters that would end or split the host
// there, such as '/', '@' or '?', are refused.
bool valid_host(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':')) return false;  // ':' for IPv6
    return true;
}

// Nothing the server or libcurl says may carry the password into a message box or a log.
std::string scrubbed(std::string text, const std::string& secret) {
    // An empty string is found at every position, so without this return the loop below would
    // never end.
    if (secret.empty()) return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) text.replace(at, secret.size(), "****");
    return text;
}

struct Upload {
    const std::string* data;
    size_t pos = 0;
};

// libcurl calls this repeatedly for the next piece, at most size * n bytes. Once pos reaches the
// end the length is 0, which libcurl takes as the end of the upload.
size_t read_upload(char* buf, size_t size, size_t n, void* user) {
    auto* up = static_cast<Upload*>(user);
    size_t len = std::min(size * n, up->data->size() - up->pos);
    std::memcpy(buf, up->data->data() + up->pos, len);
    up->pos += len;
    return len;
}

// The time comes first, so names sort by the second they were made in; the process id and the
// random part keep messages of the same second apart.
std::string unique_name() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + secrets::random_hex(6);
}

}  // namespace

const std::string& last_error() { return thread_error; }

int logon(uint32_t& handle) { return logon(handle, settings()); }

// The handle is zeroed first, so it stays 0 on every failure and the caller never holds a stale
// one. Bad settings are found here, before anything is sent.
int logon(uint32_t& handle, abc::INIClass& ini) {
    handle = 0;
    Settings s;
    thread_error.clear();
    if (!load_settings(ini, s, thread_error)) return Code::LogonFailure;
    if (!s.server.empty() && !valid_host(s.server)) {
        thread_error = "The mail setting Server is not a host name.";
        return Code::LogonFailure;
    }
    // A user name with security "none" passes only for a loopback server, since the password would
    // otherwise cross the network in the clear.
    if (!s.user.empty() && s.security == "none" && !is_loopback(s.server)) {
        thread_error = "The mail account would be sent unprotected; set Security to starttls or tls.";
        return Code::LogonFailure;
    }
    std::lock_guard lock(sessions_mutex);
    // Handle 0 means "no session", so it is skipped when the counter wraps around, as is any
    // number still in use.
    do handle = ++next_handle; while (handle == 0 || sessions.count(handle));
    sessions.emplace(handle, Session{std::move(s), &ini});
    return Code::Ok;
}

// The caller's handle is zeroed even when it was unknown, so a second logoff with the same
// variable returns InvalidSession.
int logoff(uint32_t& handle) {
    std::lock_guard lock(sessions_mutex);
    bool known = sessions.erase(handle) > 0;
    handle = 0;
    thread_error = known ? "" : "The mail session is not open.";
    return known ? Code::Ok : Code::InvalidSession;
}

void set_composer(Composer c) {
    std::lock_guard lock(sessions_mutex);
    composer = std::move(c);
}

Result send(uint32_t handle, const Message& message, int flags) {
    Settings s;
    abc::INIClass* ini = nullptr;
    Composer compose;
    {
        // Everything needed is copied under the lock and the lock is then released, so a slow
        // server or an open compose window does not hold up other sessions. A logoff in the
        // meantime does not disturb this send.
        std::lock_guard lock(sessions_mutex);
        auto it = sessions.find(handle);
        if (it == sessions.end()) return fail(Code::InvalidSession, "The mail session is not open.");
        s = it->second.settings;
        ini = it->second.ini;
        compose = composer;
    }
    Message m = message;
    if (header_value(m.from).empty()) m.from = s.from;
    // Holds s by reference, so it may be used only while this call runs. An empty server name
    // selects the outbox.
    auto deliver = [&s](const Message& typed) {
        Prepared p;
        if (Result r = prepare(typed, s, p); !r) return r;
        return s.server.empty() ? write_outbox(p, s.outbox) : send_smtp(p, s);
    };
    if (!(flags & kDialog)) return deliver(m);
    // An installed composer goes before the built-in window. It works on the copy m, and false
    // from it means the person cancelled.
    if (compose) {
        if (!compose(m)) return fail(Code::UserAbort, "The message was not sent.");
        return deliver(m);
    }
    if (!rt::ui::presenter()) return fail(Code::Failure, "No window is available to show the message before it is sent.");
    // Must be noted before the window opens: after a successful send m.from holds the typed
    // sender, and the question could no longer be answered.
    const bool asked_sender = header_value(m.from).empty();
    Result r = compose_window(m, deliver);
    // The sender the person gave is the mail setting from now on, so it is asked once.
    if (r && asked_sender && ini) ini->Update(kSection, "From", header_value(m.from));
    return r;
}

// A message without a subject or without any non-blank recipient is shown for completion even when
// popup is false.
int document_send_flags(const Message& message, bool popup) {
    bool addressed = false;
    for (const auto* list : {&message.to, &message.cc, &message.bcc})
        for (const auto& a : *list) addressed = addressed || !header_value(a).empty();
    if (header_value(message.subject).empty() || !addressed) return kDialog;
    return popup ? kDialog : 0;
}

Result send_once(const Message& message, int flags) {
    uint32_t handle = 0;
    // A failed logon leaves no session behind, so there is nothing to log off.
    if (int rc = logon(handle)) return fail(rc, last_error());
    Result r = send(handle, message, flags);
    logoff(handle);
    return r;
}

// Checks the sender, then the recipients, then the attachments, and returns the first failure. out
// is reset at the start but may be partly filled after a failure, so it is usable only when the
// result is Ok.
Result prepare(const Message& message, const Settings& s, Prepared& out) {
    out = {};
    std::string from = header_value(message.from).empty() ? s.from : message.from;
    if (header_value(from).empty())
        return fail(Code::Failure,
                    "The message has no sender address: enter the company's e-mail address, or set From in section "
                    "[Mail] of the settings.");
    if (!parse_address(from, out.from))
        return fail(Code::Failure, "The sender " + shown(from) + " is not a valid e-mail address.");

    std::set<std::string> seen;
    Result error;
    if (!add_recipients(message.to, out.to, seen, error) || !add_recipients(message.cc, out.cc, seen, error) ||
        !add_recipients(message.bcc, out.bcc, seen, error))
        return error;
    // seen collects the addresses of all three lists, so it is empty only when every entry was
    // blank.
    if (seen.empty()) return fail(Code::UnknownRecipient, "The message has no recipient.");

    out.subject = header_value(message.subject);
    out.body = message.body;
    for (const auto& a : message.attachments) {
        if (rt::trim(a.path).empty()) continue;
        std::error_code ec;
        if (!std::filesystem::exists(a.path, ec))
            return fail(Code::AttachmentNotFound, "The attachment " + shown(a.path) + " was not found.");
        Prepared::File f{attachment_name(a), {}};
        // The bytes are loaded now, so delivery no longer depends on the file. A folder exists but
        // is no regular file, and so gives AttachmentOpenFailure and not AttachmentNotFound.
        if (!std::filesystem::is_regular_file(a.path, ec) || !read_file(a.path, f.bytes))
            return fail(Code::AttachmentOpenFailure, "The attachment " + shown(a.path) + " cannot be read.");
        out.files.push_back(std::move(f));
    }
    return {};
}

// Writes the message under a ".tmp" name and gives it its ".eml" name only once it is complete, so
// whoever collects ".eml" files never meets half a message. A name already taken leads to a new
// one, for at most five attempts.
Result write_outbox(const Prepared& m, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return fail(Code::Failure, "The outbox folder " + shown(folder) + " cannot be created.");
    const std::string text = render(m, true);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string base = folder + "/" + unique_name();
        std::string tmp = base + ".tmp", final_name = base + ".eml";
        // O_EXCL makes the call fail on an existing file instead of writing into it, and 0600
        // keeps the mail readable by its owner only.
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return fail(errno == ENOSPC ? Code::DiskFull : Code::Failure,
                                "The outbox folder " + shown(folder) + " cannot be written: " + std::strerror(errno));
        size_t done = 0;
        int err = 0;
        while (done < text.size()) {
            ssize_t w = ::write(fd, text.data() + done, text.size() - done);
            if (w < 0 && errno == EINTR) continue;
            // write may take fewer bytes than offered, which the loop continues from; 0 or an
            // error ends it. EIO stands in when errno is 0, so that the failure is not taken for
            // success.
            if (w <= 0) {
                err = errno ? errno : EIO;
                break;
            }
            done += size_t(w);
        }
        // The data is flushed before the link below makes the message visible. Later steps do not
        // overwrite an earlier error, so the first cause is the one reported.
        if (!err && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && !err) err = errno;
        if (!err && ::link(tmp.c_str(), final_name.c_str()) != 0) err = errno;  // never replaces a message
        ::unlink(tmp.c_str());
        // The temporary file is already removed here, so the next attempt starts afresh with
        // another name.
        if (err == EEXIST) continue;
        if (err) return fail(err == ENOSPC ? Code::DiskFull : Code::Failure,
                             "The message cannot be written to the outbox: " + std::string(std::strerror(err)));
        return Result{Code::Ok, {}, final_name};
    }
    return fail(Code::Failure, "No free name was found in the outbox folder.");
}

// The mail library is loaded when a message is first sent, not when the program starts: its
// libraries (TLS, name look-up, compression, ...) would otherwise be mapped and relocated at
// every start for the few sessions that mail.
struct CurlApi {
    // Taking the pointer types from curl's own declarations keeps the calls type-checked although
    // the library is not linked.
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// The loaded library, or nullptr with `why` saying what failed (once; later calls see the same).
const CurlApi* curl_api(std::string& why) {
    // Declared before api because the initialiser of api writes to it. That initialiser runs once
    // even when several threads arrive together, and a failure is kept: the library is not tried
    // again until the program restarts.
    static std::string failed;
    static const CurlApi* api = []() -> const CurlApi* {
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = ::dlerror();
            failed = "The mail library (libcurl.so.4) cannot be loaded: " + std::string(e ? e : "not found");
            return nullptr;
        }
        rt::crypto_loaded();
        static CurlApi a;
        bool ok = true;
        // Looks up one function and converts it to the type of the member it fills. A missing one
        // only clears ok, so the check after the last bind covers them all.
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            if (!fn) ok = false;
        };
        bind(a.global_init, "curl_global_init");
        bind(a.easy_init, "curl_easy_init");
        bind(a.easy_setopt, "curl_easy_setopt");
        bind(a.easy_perform, "curl_easy_perform");
        bind(a.easy_getinfo, "curl_easy_getinfo");
        bind(a.easy_cleanup, "curl_easy_cleanup");
        bind(a.easy_strerror, "curl_easy_strerror");
        bind(a.slist_append, "curl_slist_append");
        bind(a.slist_free_all, "curl_slist_free_all");
        if (!ok) {
            failed = "The mail library (libcurl.so.4) lacks a function this program calls.";
            return nullptr;
        }
        // Running inside the one-time initialiser, this comes before any easy handle is made and
        // is not repeated.
        a.global_init(CURL_GLOBAL_DEFAULT);
        return &a;
    }();
    if (!api) why = failed;
    return api;
}

Result send_smtp(const Prepared& m, const Settings& s) {
    std::string unloaded;
    const CurlApi* api = curl_api(unloaded);
    if (!api) return fail(Code::Failure, unloaded);
    CURL* curl = api->easy_init();
    if (!curl) return fail(Code::NoMemory, "The mail connection cannot be prepared.");

    const std::string text = render(m, false);
    // The upload state points into text, so both must live until easy_perform has returned.
    Upload up{&text};
    // An IPv6 address contains colons itself; the brackets keep them apart from the one before the
    // port.
    std::string host = s.server.find(':') != std::string::npos ? "[" + s.server + "]" : s.server;
    // "tls" encrypts from the first byte, while the other settings begin as plain SMTP. libcurl
    // uses the path, here "localhost", as the name it gives in its greeting to the server.
    std::string url = (s.security == "tls" ? "smtps://" : "smtp://") + host + ":" + std::to_string(s.port) + "/localhost";
    std::string mail_from = "<" + m.from.addr + ">";
    curl_slist* rcpt = nullptr;
    for (const auto& r : m.envelope_recipients()) rcpt = api->slist_append(rcpt, ("<" + r + ">").c_str());
    // Zeroed so that an empty first character later shows that libcurl wrote no message of its
    // own.
    char errbuf[CURL_ERROR_SIZE] = {0};

    api->easy_setopt(curl, CURLOPT_URL, url.c_str());
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Connecting gets at most 30 seconds of the whole: a timeout of 120 gives 30 and 120, one of
    // 10 gives 10 for both.
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::min(s.timeout, 30)));
    api->easy_setopt(curl, CURLOPT_TIMEOUT, long(s.timeout));
    // With CURLUSESSL_ALL the transfer fails when the server offers no encryption, where a weaker
    // level would carry on in the clear.
    api->easy_setopt(curl, CURLOPT_USE_SSL, s.security == "none" ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    if (!s.ca_file.empty()) api->easy_setopt(curl, CURLOPT_CAINFO, s.ca_file.c_str());
    if (!s.user.empty()) {
        api->easy_setopt(curl, CURLOPT_USERNAME, s.user.c_str());
        api->easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
    }
    api->easy_setopt(curl, CURLOPT_MAIL_FROM, mail_from.c_str());
    api->easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    api->easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    api->easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    api->easy_setopt(curl, CURLOPT_READDATA, &up);
    api->easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(text.size()));

    CURLcode rc = api->easy_perform(curl);
    long reply = 0;
    // The reply code must be read before easy_cleanup frees the handle, and the recipient list may
    // be freed only after the transfer has used it.
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    api->slist_free_all(rcpt);
    api->easy_cleanup(curl);
    if (rc == CURLE_OK) return {};

    std::string why = scrubbed(errbuf[0] ? errbuf : api->easy_strerror(rc), s.password);
    std::string server = "The mail server " + s.server;
    switch (rc) {
    case CURLE_LOGIN_DENIED: return fail(Code::LogonFailure, server + " refused the login: " + why);
    case CURLE_OUT_OF_MEMORY: return fail(Code::NoMemory, why);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: return fail(Code::Failure, server + " cannot be reached: " + why);
    default: break;
    }
    // SMTP replies from 400 up are refusals. One whose text mentions RCPT concerns a recipient, so
    // it is reported as UnknownRecipient; any other becomes Failure.
    if (reply >= 400) {
        int code = why.find("RCPT") != std::string::npos ? Code::UnknownRecipient : Code::Failure;
        return fail(code, server + " refused the message (" + std::to_string(reply) + "): " + why);
    }
    return fail(Code::Failure, server + ": " + why);
}

}  // namespace mail

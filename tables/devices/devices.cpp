/*
 * Turns a port, printer or file name into a path and writes one block of raw text to it, reporting
 * the outcome as a one-byte code. A send settles the name, builds and cuts the data, resolves the
 * path through the settings, then opens, positions, writes and closes. The earliest step that
 * fails decides the code, and its explanation stays in a per-thread string. The cash-drawer call
 * formats three codes, sends them through the same path and turns the result into a message.
 */
#include "tables/devices/devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/abc/ini/ini.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/strings.h"
#include "tables/frame/startup.h"

namespace tables::devices {

namespace {

constexpr std::string_view kSection = "Ports";
constexpr size_t kNameChars = 143;
constexpr size_t kDataChars = 500;

// Shared by the threads, hence atomic, while the error text is kept per thread. The pointer is not
// owned or deleted here, so the object must outlive its use.
std::atomic<abc::INIClass*> chosen{nullptr};
thread_local std::string error_text;

// The library's settings object (the program's, once TABLES_INIT adopted it).
abc::INIClass& settings() {
    if (auto* s = chosen.load()) return *s;
    return *tables::settings();
}

// A name shorter than two characters, the empty one included, simply compares unequal.
bool is_network(std::string_view name) { return name.substr(0, 2) == "\\\\"; }

// "COM3" -> {"COM", 3}; 0 when the name is not a numbered port.
int port_number(std::string_view name, std::string_view kind) {
    if (name.size() < 4 || !rt::equal_nocase(name.substr(0, 3), kind)) return 0;
    int n = 0;
    for (char c : name.substr(3)) {
        // The size test runs before the digit is added: 99 may still grow to 999, but 100 or more
        // is refused, so n cannot overflow.
        if (c < '0' || c > '9' || n > 99) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Ports and network printers are written from their start; everything else is appended to.
bool written_from_start(std::string_view name) {
    return is_network(name) || rt::equal_nocase(name.substr(0, 3), "COM") || rt::equal_nocase(name.substr(0, 3), "LPT");
}

std::string printer_port() {
    auto& ini = settings();
    const std::string device = rt::print::PRINTER().device;
    if (!device.empty())
        if (auto port = ini.TryFetch(kSection, "PrinterPort " + device); port && !rt::trim(*port).empty())
            return rt::trim(*port);
    return rt::trim(ini.Fetch(kSection, "PrinterPort", "LPT1:"));
}

// An err of 0 selects the fixed text instead of a system message. The path is added only when it
// differs from the name, as in "LPT1 (/dev/lp0): ...".
uint8_t fail(uint8_t code, std::string_view name, const std::string& path, int err) {
    error_text = std::string(name) + (path.empty() || path == name ? "" : " (" + path + ")") + ": " +
                 (err ? std::strerror(err) : "no device is set for this name");
    return code;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // A write may take only part of the data, so the next one resumes at done. An interrupted
        // call is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
        ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

}  // namespace

void set_settings(abc::INIClass* s) { chosen.store(s); }

const std::string& last_error() { return error_text; }

std::string device_path(std::string_view name) {
    std::string clean = rt::trim(name);
    // The colon goes before the lookup, so the settings entry for "LPT1:" is the one named "LPT1".
    if (!clean.empty() && clean.back() == ':' && !is_network(clean)) clean.pop_back();  // "LPT1:"
    // A settings entry wins over the numbered defaults, so "COM1" can be redirected to a file. A
    // blank entry counts as none.
    if (auto mapped = settings().TryFetch(kSection, clean); mapped && !rt::trim(*mapped).empty())
        return rt::trim(*mapped);
    if (int n = port_number(clean, "COM")) return "/dev/ttyS" + std::to_string(n - 1);
    if (int n = port_number(clean, "LPT")) return "/dev/lp" + std::to_string(n - 1);
    // This must precede the backslash replacement, which would turn an unmapped network name into
    // a local file path.
    if (is_network(clean)) return {};
    for (auto& c : clean)
        if (c == '\\') c = '/';
    return clean;
}

std::string cash_drawer_text(std::string_view code1, std::string_view code2, std::string_view code3) {
    return "<" + rt::CLIP(code1) + "," + rt::CLIP(code2) + "," + rt::CLIP(code3) + ">";
}

std::string result_message(uint8_t result, std::string_view port) {
    std::string p(port);
    switch (result) {
    case Device::Ok: return {};
    case Device::OpenFailed: return "Error Opening" + p;
    case Device::CloseFailed: return "Error Closing " + p;
    default: return "Error Writing to " + p;  // a short write, or a file end that cannot be reached
    }
}

uint8_t open_cash_drawer(std::string_view code1, std::string_view code2, std::string_view code3,
                         std::string_view port, std::string& message) {
    std::string target = rt::CLIP(port);
    uint8_t rc = SendToDevice(cash_drawer_text(code1, code2, code3), target, 0, 0, 1);
    message = result_message(rc, target);
    return rc;
}

}  // namespace tables::devices

uint8_t SendToDevice(const std::string& text, const std::string& target, uint8_t use_printer_port,
                     uint8_t line_end_flag, uint8_t add_line_end) {
    using namespace tables::devices;
    // Cleared first, so the text is empty after a successful send.
    error_text.clear();
    std::string name;
    if (use_printer_port) {
        name = printer_port();
        if (!is_network(name) && !name.empty()) name.pop_back();  // the colon of "LPT1:"
    } else {
        name = rt::CLIP(target);
    }
    name = name.substr(0, kNameChars);

    std::string data = text;
    if ((add_line_end || line_end_flag == 1) && rt::CLIP(text) != "\f") data += "\r\n";
    // The limit counts the line end too: 498 characters of text plus CR LF just fill the 500.
    data = rt::CLIP(data.substr(0, kDataChars));

    const std::string path = device_path(name);
    if (path.empty()) return fail(Device::OpenFailed, name, path, 0);
    // O_NONBLOCK only for the open: a serial port without carrier would otherwise wait forever.
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    // A missing file is created; a missing device never is (it would hide the missing hardware).
    if (fd < 0 && errno == ENOENT && path.rfind("/dev/", 0) != 0)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(Device::OpenFailed, name, path, errno);
    // Back to blocking mode, so that write_all waits for a busy device instead of failing with
    // EAGAIN.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // A port mapped to a plain file is appended to as well, so earlier output is never overwritten.
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    uint8_t rc = Device::Ok;
    int err = 0;
    // A failed seek skips the write altogether. "COM3" mapped to a plain file takes the seek as
    // well, because the opened path is regular.
    if ((!written_from_start(name) || regular) && ::lseek(fd, 0, SEEK_END) < 0) {
        rc = Device::SeekFailed;
        err = errno;
    } else if (!write_all(fd, data)) {
        rc = Device::ShortWrite;
        err = errno;
    }
    // The descriptor is closed whatever happened before, but a close failure is reported only if
    // nothing failed earlier; the first code and its errno are kept.
    if (::close(fd) != 0 && rc == Device::Ok) {
        rc = Device::CloseFailed;
        err = errno;
    }
    return rc == Device::Ok ? rc : fail(rc, name, path, err);
}

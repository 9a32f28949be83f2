// The comma-file engine's writing: EXPORTBASIC_*, each export a new file of its owner's alone
// beside the target, put in its place when closed.
#include "routines/exchange/csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/private_file.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/message.h"
#include "routines/exchange/csv_internal.h"
#include "routines/exchange/guards.h"

using namespace exchange::csv;
using namespace exchange::csv::detail;
namespace fs = rt::file;

namespace {

void append_raw(std::string_view s) {
    auto& x = st();
    if (!x.first_field) x.line += ',';
    x.line += s;
    x.first_field = false;
}

void append_text(std::string text, bool header) {
    if (!header) {
        auto& x = st();
        if (!x.first_field) x.line += ',';
        x.first_field = false;
        return quote_into(x.line, text);
    }
    if (text.find('[') != std::string::npos) {
        for (char& c : text) {
            if (c == ',' || c == '[') c = '_';
            else if (c == ']') c = ' ';
        }
    }
    append_raw("\"" + rt::CLIP(text) + "\"");
}

}  // namespace

namespace {

// An export carries the company's records (card numbers among them when the supervisor chose
// so): it is made new, its owner's alone from the first byte, and never through a link someone
// put where it goes. Closing puts it in the target's place; whatever stood there is replaced,
// not written through.
int create_export(const std::string& target, std::string& temp) {
    const std::filesystem::path t(target);
    std::error_code ec;
    if (t.has_parent_path()) std::filesystem::create_directories(t.parent_path(), ec);
    std::random_device rd;
    for (int tries = 0; tries < 16; ++tries) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(rd()));
        temp = (t.parent_path() / ("." + t.filename().string() + suffix + ".part")).string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    temp.clear();
    return -1;
}

void discard_export(State& x) {
    if (x.out >= 0) ::close(x.out);
    x.out = -1;
    if (!x.out_temp.empty()) ::unlink(x.out_temp.c_str());
    x.out_temp.clear();
}

// What was written leaves the text, so that a retry goes on where a failed write stopped.
bool write_all(int fd, std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    data.erase(0, done);
    return data.empty();
}

void set_system_error(const std::string& path) {
    rt::SETERROR(errno == EACCES || errno == EPERM ? rt::err::AccessDenied : rt::err::FileSystemError, path,
                 std::strerror(errno));
}

}  // namespace

uint8_t EXPORTBASIC_OPENFILE(std::string name) {
    // A name the caller gives is its own choice; one the person picks is replaced only after a Yes.
    const bool picked = rt::CLIP(name).empty();
    if (!picked) {
        take_name(name);
    } else {
        std::string chosen = st().path;
        if (!rt::FILEDIALOG("Export File", chosen, "Export Files|*.CSV|All Files|*.*",
                            rt::FileFlag::Save | rt::FileFlag::KeepDir))
            return 0;
        take_name(chosen);
    }
    auto& x = st();
    if (picked ? !exchange::may_write_output(x.path, "Export File") : !exchange::output_target_problem(x.path).empty()) {
        if (!picked) rt::MESSAGE(exchange::output_target_problem(x.path), "Export File", rt::Icon::Exclamation);
        return 0;
    }
    if (x.file.is_open()) fs::CLOSE(x.file);
    discard_export(x);
    x.file.set_name(x.path);
    x.out_target = x.file.disk_path();
    x.out = create_export(x.out_target, x.out_temp);
    if (x.out < 0) {
        set_system_error(x.path);
        error_box("Cannot CREATE ");
        return 0;
    }
    rt::CLEARERROR();
    return 1;
}

void EXPORTBASIC_CLEARRECORD() {
    st().line.clear();
    st().first_field = true;
}

void EXPORTBASIC_APPENDFIELD(std::string_view value, std::string_view picture, uint8_t header) {
    const std::string p = clip_picture(picture);
    switch (picture_kind(p)) {
    case 'S': return append_text(std::string(value), header != 0);
    case 'N': {
        // A text that is no number is written as 0; one past a double's range as it stands.
        auto n = number_text(value);
        if (!n || n->empty()) return append_raw("0");
        const auto v = parse_number(*n);
        return append_raw(v ? plain_number(*v) : *n);
    }
    default: {
        std::string shown = p.empty() ? std::string() : rt::FORMAT(value, p);
        return append_raw("\"" + shown + "\"");
    }
    }
}

void EXPORTBASIC_APPENDFIELD(double value, std::string_view picture, uint8_t header) {
    const std::string p = clip_picture(picture);
    switch (picture_kind(p)) {
    case 'S': return append_text(plain_number(value), header != 0);
    case 'N': return append_raw(plain_number(value));
    default: return append_raw("\"" + (p.empty() ? std::string() : rt::FORMAT(value, p)) + "\"");
    }
}

uint8_t EXPORTBASIC_ADDRECORD() {
    auto& x = st();
    while (!x.line.empty() && x.line.back() == ' ') x.line.pop_back();
    x.line += "\r\n";
    for (;;) {
        if (x.out >= 0 && write_all(x.out, x.line)) {
            rt::CLEARERROR();
            return 1;
        }
        if (x.out < 0) rt::SETERROR(rt::err::FileNotOpen, x.path);
        else set_system_error(x.path);
        int answer = rt::MESSAGE("Error #" + std::to_string(rt::ERRORCODE()) + " - " + rt::CLIP(rt::ERROR()),
                                 "Cannot ADD to " + rt::CLIP(x.path), rt::Icon::Hand,
                                 rt::Button::Retry | rt::Button::Abort, rt::Button::Abort);
        if (answer != rt::Button::Retry) return 0;
    }
}

void EXPORTBASIC_CLOSEFILE() {
    auto& x = st();
    if (x.out < 0) return;
    bool ok = ::fsync(x.out) == 0;
    if (!ok) set_system_error(x.path);
    if (::close(x.out) != 0 && ok) ok = false, set_system_error(x.path);
    x.out = -1;
    if (ok && ::rename(x.out_temp.c_str(), x.out_target.c_str()) != 0) ok = false, set_system_error(x.path);
    if (ok) {
        x.out_temp.clear();
        rt::CLEARERROR();
        return;
    }
    error_box("Cannot CLOSE ");
    discard_export(x);
}


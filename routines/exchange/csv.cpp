#include "routines/exchange/csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "data/globals/fixed_text.h"
#include "data/globals/globals.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/private_file.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/exchange/guards.h"

namespace exchange::csv {
namespace {

namespace fs = rt::file;

constexpr size_t kLineWidth = 64000;
constexpr size_t kFieldWidth = 4000;

// One character wider than a line may be, so that a longer line is seen and refused rather
// than read cut short.
#define CSVLINE_FIELDS(F) F(LINE, String, 64001)
RT_RECORD(LineRecord, CSVLINE_FIELDS)

const fs::FileDecl& line_decl() {
    static const fs::FileDecl d = [] {
        fs::FileDecl x;
        x.label = "M_F";
        x.prefix = "M_F";
        x.path = "Export.csv";
        x.kit_name = "Comma File";
        x.driver = fs::Driver::Ascii;
        x.create = false;
        fs::bind_record<LineRecord>(x);
        return x;
    }();
    return d;
}

struct RawLine {
    std::string text;
    int64_t number = 0;  // in the file, from 1
    int64_t at = 0;      // its byte offset in the file + 1
    size_t bytes = 0;    // its bytes in the file, without the line's end
};

struct State {
    LineRecord rec;
    fs::File file{line_decl(), &rec};
    std::string path;          // the whole path (G::ImportExport_Filename holds 80 characters)
    std::string line;          // writing: the line built; reading: the record read
    long pos = -1;             // reading: 0-based start of the next field, -1 none
    bool first_field = true;
    bool converted = false;
    std::string field;         // the current field, whole
    int column = 0;
    int64_t physical = 0;      // lines read from the file so far
    int64_t record_line = 0;
    int64_t bytes = 0;
    std::vector<int64_t> blanks;
    std::deque<RawLine> pending;  // lines read ahead for a quote that turned out not closed
    std::string problem;       // why the current record cannot be read as it stands
    std::string* exported = nullptr;  // G::ImportExport_Field of this thread, found once
    // Writing: a file of our own beside the target, put in its place when closed.
    int out = -1;
    std::string out_temp, out_target;
};

State& st() {
    thread_local State s;
    return s;
}

// The exported variable holds what the field's first 4,000 characters take.
void publish_field(State& x, std::string_view text) {
    if (!x.exported) x.exported = &static_cast<std::string&>(G::ImportExport_Field);
    if (text.size() <= kFieldWidth) {
        // At most 4,000 bytes are at most 4,000 characters: only the trailing blanks go.
        size_t end = text.size();
        while (end > 0 && text[end - 1] == ' ') --end;
        x.exported->assign(text.data(), end);
    } else {
        *x.exported = data::cut_bytes(text, kFieldWidth * 4);
    }
}

// The whole field is kept (into the storage the last one had: no allocation per field).
void set_field(State& x, std::string_view text) {
    x.field.assign(text);
    publish_field(x, text);
}
void set_field(std::string_view text) { set_field(st(), text); }

void error_box(const std::string& caption_op) {
    rt::MESSAGE("Error #" + std::to_string(rt::ERRORCODE()) + " - " + rt::CLIP(rt::ERROR()),
                caption_op + rt::CLIP(st().path), rt::Icon::Hand);
}

// Whether a text would be taken for a formula by a spreadsheet ("=", "+", "-", "@", a tab or a
// carriage return first), with the apostrophes that may already stand in front of it.
bool formula_like(std::string_view text) {
    const size_t at = text.find_first_not_of('\'');
    return at != std::string_view::npos && std::string_view("=+-@\t\r").find(text[at]) != std::string_view::npos;
}

// A text field quoted, in one pass and whole: quotes doubled, line feeds as "|", carriage
// returns dropped, trailing blanks clipped. A text a spreadsheet would run as a formula gets an
// apostrophe in front, which the spreadsheet shows as text and the import takes off again. The
// guard looks at what is written (a carriage return in front is dropped before it).
void quote_into(std::string& line, std::string_view text, bool guard = true) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\r')) --end;
    line += '"';
    const size_t body = line.size();
    for (size_t i = 0; i < end;) {
        const size_t special = std::min(text.find_first_of("\"\n\r", i), end);
        line.append(text.data() + i, special - i);
        if (special == end) break;
        const char c = text[special];
        if (c == '"') line += "\"\"";
        else if (c == '\n') line += '|';
        i = special + 1;
    }
    while (line.size() > body && line.back() == ' ') line.pop_back();
    if (guard && formula_like(std::string_view(line).substr(body))) line.insert(body, 1, '\'');
    line += '"';
}

// How a line splits the way NEXTFIELD splits it: cleanly, with a quote still open at its end, or
// with text after a closing quote (which NEXTFIELD passes over unread).
enum class Shape { Clean, QuoteOpen, TextAfterQuote };

Shape shape_of(std::string_view line) {
    size_t p = 0;
    Shape shape = Shape::Clean;
    for (;;) {
        if (p >= line.size()) return shape;
        if (line[p] == '"') {
            size_t q = p + 1;
            for (;;) {
                q = line.find('"', q);
                if (q == std::string_view::npos) return Shape::QuoteOpen;
                if (q + 1 < line.size() && line[q + 1] == '"') {
                    q += 2;
                    continue;
                }
                break;
            }
            // Blanks that end the line lose nothing; anything else after the quote would be lost.
            if (q + 1 < line.size() && line[q + 1] != ',' &&
                line.find_first_not_of(' ', q + 1) != std::string_view::npos)
                shape = Shape::TextAfterQuote;
            p = q + 2;
        } else {
            size_t c = line.find(',', p);
            if (c == std::string_view::npos) return shape;
            p = c + 1;
        }
    }
}

// Characters of a UTF-8 text, or -1 when it is not UTF-8.
int64_t utf8_chars(std::string_view s) {
    int64_t n = 0;
    for (size_t i = 0; i < s.size();) {
        // Eight plain ASCII bytes at a time: most of a line is.
        if (uint64_t w; i + 8 <= s.size() && (std::memcpy(&w, s.data() + i, 8), (w & 0x8080808080808080ull) == 0)) {
            i += 8, n += 8;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i, ++n;
            continue;
        } else if ((c >> 5) == 6) len = 2, cp = c & 0x1F;
        else if ((c >> 4) == 14) len = 3, cp = c & 0x0F;
        else if ((c >> 3) == 30) len = 4, cp = c & 0x07;
        else return -1;
        if (i + len > s.size()) return -1;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are no UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        i += len;
        ++n;
    }
    return n;
}

bool is_whole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18; }

}  // namespace

namespace {
// The shortest text that reads back to the same value, appended.
void number_into(std::string& out, double value) {
    char buf[64];
    auto r = is_whole(value) ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value))
                             : std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}
}  // namespace

std::string plain_number(double value) {
    std::string s;
    number_into(s, value);
    return s;
}

std::optional<std::string> number_text(std::string_view text) {
    std::string t = rt::trim(text);
    if (t.empty()) return std::string{};
    std::string out;
    size_t i = 0;
    if (t[i] == '-' || t[i] == '+') {
        if (t[i] == '-') out += '-';
        ++i;
    }
    bool digits = false, separator = false;
    char sep = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            out += c;
            digits = true;
        } else if ((c == '.' || c == ',') && !separator) {
            // One decimal separator, a point or a comma; a second one (grouping) is no exact number.
            separator = true;
            sep = c;
            if (!digits) out += '0';
            out += '.';
        } else {
            break;
        }
    }
    (void)sep;
    if (!digits) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) out += t[i++];
        bool exp_digits = false;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            out += t[i];
            exp_digits = true;
        }
        if (!exp_digits) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    if (out.back() == '.') out.pop_back();
    return out;
}

int64_t bytes_read() { return st().bytes; }
const std::string& file_path() { return st().path; }
const std::string& record_problem() { return st().problem; }
const std::string& field() { return st().field; }
const std::string& record_text() { return st().line; }

void replay_record(std::string text, int64_t line, std::string problem) {
    auto& x = st();
    x.line = std::move(text);
    x.record_line = line;
    x.problem = std::move(problem);
    x.pos = 0;
    x.column = 0;
}

namespace {
// A number text of number_text as a double, whatever the process locale (a GUI program takes
// the person's, where strtod stops at the point); nullopt when it is out of a double's range.
std::optional<double> parse_number(std::string_view number) {
    double v = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (r.ec != std::errc() || r.ptr != number.data() + number.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

std::optional<double> exact_number(std::string_view number) {
    if (number.empty()) return 0.0;
    const auto parsed = parse_number(number);
    if (!parsed) return std::nullopt;
    const double v = *parsed;
    // Up to 15 digits without an exponent always come back as written (a double keeps 15).
    if (number.size() <= 17 && number.find_first_of("eE") == std::string_view::npos &&
        std::count_if(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) <= 15)
        return v;
    // The value's shortest text must name the same number as the text given.
    auto canonical = [](std::string_view t) {
        bool negative = false;
        std::string digits;
        long exponent = 0;
        size_t i = 0;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
        bool point = false;
        for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
            if (t[i] == '.') point = true;
            else {
                digits += t[i];
                if (point) --exponent;
            }
        }
        if (i < t.size()) exponent += std::strtol(std::string(t.substr(i + 1)).c_str(), nullptr, 10);
        const size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
        digits.erase(0, lead);
        while (!digits.empty() && digits.back() == '0') digits.pop_back(), ++exponent;
        if (digits.empty()) return std::string("0");
        return std::string(negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    };
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (canonical(std::string_view(buf, size_t(r.ptr - buf))) != canonical(number)) return std::nullopt;
    return v;
}
int64_t record_line() { return st().record_line; }
int field_column() { return st().column; }
const std::vector<int64_t>& blank_lines() { return st().blanks; }

void append_field(const fs::FieldDecl& f, const void* record, std::string_view picture) {
    void* at = f.address(const_cast<void*>(record));
    switch (f.type) {
    case fs::FieldType::Byte: return EXPORTBASIC_APPENDFIELD(double(*static_cast<uint8_t*>(at)), picture);
    case fs::FieldType::Short: return EXPORTBASIC_APPENDFIELD(double(*static_cast<int16_t*>(at)), picture);
    case fs::FieldType::Long: return EXPORTBASIC_APPENDFIELD(double(*static_cast<int32_t*>(at)), picture);
    case fs::FieldType::Real: return EXPORTBASIC_APPENDFIELD(*static_cast<double*>(at), picture);
    case fs::FieldType::String:
    case fs::FieldType::CString: return EXPORTBASIC_APPENDFIELD(*static_cast<std::string*>(at), picture);
    }
}

Prepared prepare(const rt::file::FieldDecl* f, std::string_view picture) {
    Prepared p;
    p.field = f;
    p.picture = rt::CLIP(picture);
    if (p.picture.size() > 30) p.picture.resize(30);
    if (p.picture.size() >= 2 && p.picture[0] == '@') {
        const char k = char(std::toupper(static_cast<unsigned char>(p.picture[1])));
        if (k == 'S' || k == 'N') p.kind = k;
    }
    return p;
}

std::string masked_text(std::string_view value) {
    const std::string v = rt::trim(value);
    if (v.empty()) return v;
    const size_t n = size_t(utf8_chars(v) < 0 ? int64_t(v.size()) : utf8_chars(v));
    if (n <= 8) return std::string(n, '*');
    size_t keep = v.size();
    for (int k = 0; k < 4 && keep > 0;) {
        --keep;
        if ((static_cast<unsigned char>(v[keep]) & 0xC0) != 0x80) ++k;
    }
    return std::string(n - 4, '*') + v.substr(keep);
}

void append_prepared(const std::vector<Prepared>& fields, const void* record) {
    auto& x = st();
    std::string& line = x.line;
    for (const auto& p : fields) {
        if (!p.field) continue;
        if (!x.first_field) line += ',';
        x.first_field = false;
        void* at = p.field->address(const_cast<void*>(record));
        const bool text = p.field->type == fs::FieldType::String || p.field->type == fs::FieldType::CString;
        if (p.mask) {
            std::string shown = text ? *static_cast<std::string*>(at) : std::string();
            if (!text) {
                double n = 0;
                switch (p.field->type) {
                case fs::FieldType::Byte: n = *static_cast<uint8_t*>(at); break;
                case fs::FieldType::Short: n = *static_cast<int16_t*>(at); break;
                case fs::FieldType::Long: n = *static_cast<int32_t*>(at); break;
                default: n = *static_cast<double*>(at); break;
                }
                if (n != 0) shown = plain_number(n);
            }
            quote_into(line, masked_text(shown));
            continue;
        }
        if (p.kind == 'S' && text) {
            quote_into(line, *static_cast<std::string*>(at));
            continue;
        }
        if (text) {
            // A text under a number or other picture: the slow way, by the picture.
            x.first_field = true;
            if (!line.empty() && line.back() == ',') line.pop_back(), x.first_field = false;
            append_field(*p.field, record, p.picture);
            continue;
        }
        double v = 0;
        switch (p.field->type) {
        case fs::FieldType::Byte: v = *static_cast<uint8_t*>(at); break;
        case fs::FieldType::Short: v = *static_cast<int16_t*>(at); break;
        case fs::FieldType::Long: v = *static_cast<int32_t*>(at); break;
        default: v = *static_cast<double*>(at); break;
        }
        if (p.kind == 'N') {
            number_into(line, v);
        } else if (p.kind == 'S') {
            quote_into(line, plain_number(v), false);
        } else {
            line += '"';
            if (!p.picture.empty()) line += rt::FORMAT(v, p.picture);
            line += '"';
        }
    }
}

}  // namespace exchange::csv

using namespace exchange::csv;

namespace {

std::string clip_picture(std::string_view picture) {
    std::string p = rt::CLIP(picture);
    if (p.size() > 30) p.resize(30);
    return p;
}

char picture_kind(const std::string& p) {
    if (p.size() < 2 || p[0] != '@') return 0;
    char k = char(std::toupper(static_cast<unsigned char>(p[1])));
    return k == 'S' || k == 'N' ? k : 0;
}

void take_name(const std::string& name) {
    st().path = rt::CLIP(name);
    G::ImportExport_Filename = st().path;
}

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

namespace {

// Opens the chosen file for reading: its size, 0 when empty; -1 when it could not be opened.
int64_t open_for_reading() {
    auto& x = st();
    if (x.file.is_open()) fs::CLOSE(x.file);
    x.file.set_name(x.path);
    fs::OPEN(x.file, fs::mode::ReadOnly | fs::mode::DenyWrite);
    if (rt::ERRORCODE()) {
        error_box("Cannot OPEN ");
        return -1;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(x.file.disk_path(), ec);
    if (ec) return 0;
    IMPORTBASIC_RESETFILE(0);
    return int64_t(size);
}

}  // namespace

int64_t IMPORTBASIC_OPENFILE(std::string name) {
    if (!rt::CLIP(name).empty()) {
        take_name(name);
        return std::max<int64_t>(open_for_reading(), 0);
    }
    for (;;) {
        std::string chosen = st().path;
        if (!rt::FILEDIALOG("Import File", chosen, "Import Files|*.CSV|All Files|*.*", rt::FileFlag::KeepDir))
            return 0;
        take_name(chosen);
        int64_t size = open_for_reading();
        if (size < 0) return 0;
        if (size > 0) return size;
        rt::MESSAGE("That file is empty!  Please pick another file.", "Attention!", rt::Icon::Asterisk);
    }
}

void IMPORTBASIC_RESETFILE(uint8_t hint) {
    (void)hint;  // the driver reads ahead in any case
    auto& x = st();
    if (x.file.is_open()) fs::SET(x.file);
    x.pos = -1;
    x.physical = 0;
    x.record_line = 0;
    x.bytes = 0;
    x.blanks.clear();
    x.pending.clear();
    x.problem.clear();
}

namespace {

// The next line of the file, a line read ahead first; false at the end of the file.
bool raw_line(RawLine& out) {
    auto& x = st();
    if (!x.pending.empty()) {
        out = std::move(x.pending.front());
        x.pending.pop_front();
        return true;
    }
    fs::NEXT(x.file);
    if (rt::ERRORCODE()) return false;
    ++x.physical;
    out.text.swap(x.rec.LINE);
    out.number = x.physical;
    out.at = int64_t(fs::POSITION(x.file));
    out.bytes = out.text.size();
    x.bytes += int64_t(out.text.size()) + 2;
    if (x.physical == 1 && out.text.starts_with("\xEF\xBB\xBF")) out.text.erase(0, 3);
    return true;
}

const char* line_problem(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) return "the line holds a NUL character";
    const int64_t chars = utf8_chars(line);
    if (chars < 0) return "the line is not UTF-8 text";
    if (chars > int64_t(kLineWidth)) return "the line is longer than 64,000 characters";
    return nullptr;
}

}  // namespace

int32_t IMPORTBASIC_NEXTRECORD() {
    auto& x = st();
    x.pos = 0;
    x.column = 0;
    x.problem.clear();
    if (!x.file.is_open()) return x.pos = -1, 0;
    RawLine first;
    for (;;) {
        if (!raw_line(first)) {
            x.line.clear();
            x.pos = -1;
            return 0;
        }
        if (first.text.find_first_not_of(' ') == std::string::npos) {
            x.blanks.push_back(first.number);
            continue;
        }
        break;
    }
    x.record_line = first.number;
    RawLine last{{}, first.number, first.at, first.bytes};
    x.line.swap(first.text);
    const size_t first_length = x.line.size();
    if (const char* why = line_problem(x.line)) {
        x.problem = why;
        return int32_t(std::min(x.line.size(), size_t(INT32_MAX)));
    }
    // A quote still open at the end of the line goes on on the next lines (a spreadsheet's line
    // break inside a field). When the joined record does not come out well-formed, the quote
    // was simply never closed: this line alone is refused and the lines after it are read anew.
    std::vector<RawLine> joined;
    bool unclosed = false;
    Shape shape;
    while ((shape = shape_of(x.line)) == Shape::QuoteOpen) {
        RawLine more;
        if (!raw_line(more)) {
            unclosed = true;
            break;
        }
        // The line break as the file has it: a CR LF inside a quoted field is kept as CR LF.
        x.line += more.at - last.at - int64_t(last.bytes) == 2 ? "\r\n" : "\n";
        last = RawLine{{}, more.number, more.at, more.bytes};
        x.line += more.text;
        joined.push_back(std::move(more));
        if (line_problem(joined.back().text) || utf8_chars(x.line) > int64_t(kLineWidth)) {
            unclosed = true;
            break;
        }
    }
    if (!unclosed && shape == Shape::TextAfterQuote) {
        if (joined.empty()) x.problem = "text follows a closing quote";
        else unclosed = true;
    }
    if (unclosed) {
        for (auto it = joined.rbegin(); it != joined.rend(); ++it) x.pending.push_front(std::move(*it));
        x.line.resize(first_length);  // the first line alone
        x.problem = "a quote is not closed";
    }
    return int32_t(std::min(x.line.size(), size_t(INT32_MAX)));
}

uint8_t IMPORTBASIC_NEXTFIELD() {
    auto& x = st();
    x.converted = false;
    const std::string& l = x.line;
    if (x.pos < 0 || size_t(x.pos) >= l.size() ||
        l.find_first_not_of(' ', size_t(x.pos)) == std::string::npos) {
        set_field(x, "");
        x.pos = -1;
        return 0;
    }
    ++x.column;
    const size_t p = size_t(x.pos);
    if (l[p] == '"') {
        size_t q = p + 1;
        for (;;) {
            q = l.find('"', q);
            if (q == std::string::npos) break;
            if (q + 1 < l.size() && l[q + 1] == '"') {
                q += 2;
                continue;
            }
            break;
        }
        std::string& f = x.field;
        if (q == std::string::npos) {
            f.assign(l, p + 1);
            x.pos = -1;
        } else {
            f.assign(l, p + 1, q - p - 1);
            x.pos = long(q + 2);
        }
        // Doubled quotes made single in place.
        if (size_t at = f.find('"'); at != std::string::npos) {
            size_t out = at;
            for (size_t in = at; in < f.size(); ++in) {
                f[out++] = f[in];
                if (f[in] == '"' && in + 1 < f.size() && f[in + 1] == '"') ++in;
            }
            f.resize(out);
        }
        // The apostrophe an export put in front of a formula-like text.
        if (f.size() > 1 && f[0] == '\'' && formula_like(std::string_view(f).substr(1))) f.erase(0, 1);
        publish_field(x, f);
        return 1;
    }
    size_t c = l.find(',', p);
    if (c == std::string::npos) {
        set_field(x, std::string_view(l).substr(p));
        x.pos = -1;
    } else {
        set_field(x, std::string_view(l).substr(p, c - p));
        x.pos = long(c + 1);
    }
    return 2;
}

void IMPORTBASIC_RESETRECORD() {
    st().pos = 0;
    st().column = 0;
}

void IMPORTBASIC_DEFORMATFIELD(std::string_view picture) {
    auto& x = st();
    if (x.converted) return;
    x.converted = true;
    const std::string p = clip_picture(picture);
    if (p.size() >= 2 && std::string_view("SsNn").find(p[1]) != std::string_view::npos) return;
    if (p.empty()) return;
    set_field(rt::DEFORMAT(x.field, p));
}

std::optional<std::string> IMPORTBASIC_DEFORMATCOMMA() { return number_text(st().field); }

void IMPORTBASIC_CLOSEFILE() {
    auto& x = st();
    if (x.file.is_open()) fs::CLOSE(x.file);
    x.pos = -1;
}

std::string IMPORTEXPORT_ASKPICTURE(std::string current) {
    using rt::ui::ControlKind;
    rt::ui::Window w("Enter Picture...");
    w.add(ControlKind::Prompt, "?L_PICTURE:PROMPT", "Picture:");
    std::string picture = rt::CLIP(current);
    int entry = w.add(ControlKind::Entry, "?L_PICTURE");
    w.set_picture(entry, "@s30");
    w.use(entry, picture);
    int ok = w.add(ControlKind::Button, "?OK", "&OK");
    int cancel = w.add(ControlKind::Button, "?CANCEL", "&Cancel");
    w.set_default(ok);
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.open();
    std::string result;
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == entry || w.field() == ok) {
            w.update();
            if (!rt::CLIP(picture).empty() && picture[0] != '@') {
                rt::MESSAGE("Pictures must begin with \"@\"", "Invalid Picture!", rt::Icon::Asterisk);
                w.select(entry);
                continue;
            }
            if (w.field() == ok) {
                result = rt::CLIP(picture);
                w.close();
            }
        } else if (w.field() == cancel) {
            w.close();
        }
    }
    return result.size() > 30 ? result.substr(0, 30) : result;
}

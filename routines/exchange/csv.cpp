#include "routines/exchange/csv.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "data/globals/fixed_text.h"
#include "data/globals/globals.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "routines/exchange/csv_internal.h"

namespace exchange::csv {

namespace fs = rt::file;
using namespace detail;

namespace detail {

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
void quote_into(std::string& line, std::string_view text, bool guard) {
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

}  // namespace detail

namespace detail {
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

namespace detail {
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


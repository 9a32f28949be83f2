/*
 * Turns typed addresses and file names into checked values, and a prepared message into RFC 5322
 * and MIME text. Parsing goes through header_value, which blanks control characters, then
 * valid_addr_spec, which leaves the domain to valid_domain. Rendering picks a readable or an
 * encoded form for names and the subject, and writes the body and the files as wrapped base64. It
 * does not check addresses again, so it relies on them having been parsed before. No state is kept
 * between calls.
 */
#include "platform/mail/message.h"

#include <cctype>
#include <ctime>
#include <string>

#include "platform/secrets/secrets.h"

namespace mail {

namespace {

bool is_atext(unsigned char c) {
    if (c >= 0x80) return true;  // UTF-8 local parts and domains are passed on as they are
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(char(c)) != std::string_view::npos;
}

bool valid_domain(std::string_view d) {
    if (d.empty() || d.size() > 253) return false;
    size_t start = 0;
    // The test is <= so that a trailing dot is caught: for "example." start reaches 8, the size,
    // the label is empty and the domain is refused.
    while (start <= d.size()) {
        size_t dot = d.find('.', start);
        std::string_view label = d.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (unsigned char c : label)
            if (!(std::isalnum(c) || c == '-' || c >= 0x80)) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Control characters fail as well as UTF-8 bytes, so a line break in a subject or a display name
// leads to the encoded form and cannot end the header line.
bool ascii_printable(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

// RFC 2047 encoded words, cut between UTF-8 characters so each word stays whole.
std::string encoded_words(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // 45 bytes make 60 base64 characters; with the 12 around them a word is 72 long, under the
        // limit of 75. With 44 ASCII letters and then a two-byte é, the cut steps back from 45 to
        // 44 and é starts the next word.
        size_t n = std::min<size_t>(45, s.size() - i);
        while (i + n < s.size() && n > 0 && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) --n;
        // Only malformed text, with 45 continuation bytes in a row, brings n down to 0; cutting at
        // full length then keeps the loop moving.
        if (n == 0) n = std::min<size_t>(45, s.size() - i);
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(s.substr(i, n), false) + "?=";
        i += n;
    }
    return out;
}

// Plain ASCII stays readable; anything else is encoded.
std::string header_text(std::string_view s) { return ascii_printable(s) ? std::string(s) : encoded_words(s); }

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string format_address(const Address& a) {
    if (a.name.empty()) return a.addr;
    // Mail readers do not decode an encoded word inside quotes, so a name is either quoted or
    // encoded.
    std::string name = ascii_printable(a.name) ? quoted(a.name) : encoded_words(a.name);
    return name + " <" + a.addr + ">";
}

std::string address_list(const std::vector<Address>& list) {
    std::string out;
    for (const auto& a : list) {
        if (!out.empty()) out += ",\r\n ";
        out += format_address(a);
    }
    return out;
}

std::string rfc5322_date(std::time_t t) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_gmtoff is in seconds east of UTC. The sign is taken off before the split into hours and
    // minutes: -12600 gives -210, then 210 / 60 = 3 and 210 % 60 = 30, printed as -0330.
    long off = tm.tm_gmtoff / 60;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, off / 60, off % 60);
    return buf;
}

std::string crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a CRLF pair, so that the pair gives one line break and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string content_type_of(std::string_view name) {
    auto dot = name.rfind('.');
    std::string ext;
    if (dot != std::string_view::npos)
        for (char c : name.substr(dot + 1)) ext += char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "pdf") return "application/pdf";
    if (ext == "txt") return "text/plain";
    if (ext == "csv") return "text/csv";
    if (ext == "htm" || ext == "html") return "text/html";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    return "application/octet-stream";
}

// A file name parameter: quoted when plain ASCII, else RFC 2231 percent-encoded UTF-8.
std::string name_parameter(std::string_view param, std::string_view value) {
    if (ascii_printable(value)) return std::string(param) + "=" + quoted(value);
    std::string out = std::string(param) + "*=UTF-8''";
    static const char* hex = "0123456789ABCDEF";
    // Works on bytes, not characters: é is C3 A9 in UTF-8, so "é.pdf" ends as %C3%A9.pdf.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

bool valid_addr_spec(std::string_view addr) {
    // With the last @ as the divider, an earlier one stays in the local part and is refused there,
    // as in "a@b@c". The at == 0 test also makes sure that front() and back() below have a
    // character to read.
    auto at = addr.rfind('@');
    if (at == std::string_view::npos || at == 0 || addr.size() > 254) return false;
    std::string_view local = addr.substr(0, at);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : local)
        if (c != '.' && !is_atext(c)) return false;
    return valid_domain(addr.substr(at + 1));
}

bool parse_address(std::string_view text, Address& out) {
    std::string t = header_value(text);
    std::string_view s = t;
    out = {};
    auto lt = s.rfind('<');
    if (lt != std::string_view::npos) {
        if (s.back() != '>') return false;
        std::string name = header_value(s.substr(0, lt));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        std::string cleaned;
        for (char c : name)
            if (c != '"' && c != '\\') cleaned += c;
        out.name = cleaned;
        // For "A <a@b>" lt is 2 and the size is 7, so 3 characters from position 3 give "a@b".
        out.addr = std::string(s.substr(lt + 1, s.size() - lt - 2));
    } else {
        out.addr = std::string(s);
    }
    return valid_addr_spec(out.addr);
}

std::string header_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each control character becomes a blank of its own, so "a\r\nb" keeps two blanks. Bytes from
    // 0x80 up pass unchanged, which keeps UTF-8 whole.
    for (unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? ' ' : char(c);
    auto b = out.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return out.substr(b, out.find_last_not_of(' ') - b + 1);
}

std::string attachment_name(const Attachment& a) {
    std::string source = header_value(a.name.empty() ? a.path : a.name);
    auto slash = source.find_last_of("/\\:");
    std::string name = header_value(slash == std::string::npos ? source : source.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") return "attachment";
    return name;
}

// Blind copies are included: when render leaves out the Bcc header, this list is what still names
// them.
std::vector<std::string> Prepared::envelope_recipients() const {
    std::vector<std::string> all;
    for (const auto* list : {&to, &cc, &bcc})
        for (const auto& a : *list) all.push_back(a.addr);
    return all;
}

std::string base64(std::string_view bytes, bool wrap) {
    std::string out = secrets::base64(bytes);
    if (!wrap) return out;
    std::string lines;
    lines.reserve(out.size() + out.size() / 38 + 2);
    // The last line ends with CRLF too, so the boundary that render adds next starts on a line of
    // its own.
    for (size_t i = 0; i < out.size(); i += 76) lines += out.substr(i, 76) + "\r\n";
    return lines;
}

std::string render(const Prepared& m, bool with_bcc) {
    std::string domain = "localhost";
    if (auto at = m.from.addr.rfind('@'); at != std::string::npos) domain = m.from.addr.substr(at + 1);
    // Base64 uses neither '-' nor '_', so no line of an encoded part can be mistaken for the
    // boundary.
    std::string boundary = "=_part_" + secrets::random_hex(12);

    std::string out;
    out += "Date: " + rfc5322_date(std::time(nullptr)) + "\r\n";
    out += "From: " + format_address(m.from) + "\r\n";
    if (!m.to.empty()) out += "To: " + address_list(m.to) + "\r\n";
    if (!m.cc.empty()) out += "Cc: " + address_list(m.cc) + "\r\n";
    if (with_bcc && !m.bcc.empty()) out += "Bcc: " + address_list(m.bcc) + "\r\n";
    // A message with blind copies only gets an empty group here, which gives it a To header
    // without showing an address.
    if (m.to.empty() && m.cc.empty()) out += "To: undisclosed-recipients:;\r\n";
    out += "Subject: " + header_text(m.subject) + "\r\n";
    out += "Message-ID: <" + secrets::random_hex(16) + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // Line ends are settled before encoding, because base64 hides them from any later conversion.
    out += base64(crlf(m.body), true);
    for (const auto& f : m.files) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + content_type_of(f.name) + "; " + name_parameter("name", f.name) + "\r\n";
        out += "Content-Disposition: attachment; " + name_parameter("filename", f.name) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64(f.bytes, true);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace mail

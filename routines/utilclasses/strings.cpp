/*
 * Text helpers for strings that stand in for fixed-length fields, where blanks at the end are
 * padding and not data. Methods that change a string in place treat its size as the field's
 * capacity and pad or cut the result to fit, whereas those returning a string mostly drop the
 * padding. They share four small tools: clip_view removes the padding, fixed restores it, slice
 * reads past the end as blanks, and same compares with or without case. Positions count bytes, and
 * the escaping methods all build on REPLACE or on loops that run from right to left.
 */
#include "routines/utilclasses/strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/window.h"

namespace utilclasses {

// The result points into the caller's data and must not outlive it. Only blanks are removed; tabs
// and line breaks stay.
std::string_view clip_view(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// Changes only a to z and keeps the length, so a position found in the result also fits the
// original.
std::string upper_bytes(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Reads the number at the start and ignores what follows; a comma serves as a decimal point. "
// -12,5 kg" gives -12.5 and "1,234" gives 1.234. Without a digit the result is 0, and a leading
// plus is not accepted, so "+5" gives 0 too.
double text_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string s;
    if (i < text.size() && text[i] == '-') s += text[i++];
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) s += text[i++], digits = true;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        s += '.';
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) s += text[i++], digits = true;
    }
    if (!digits) return 0;
    // The exponent is taken only when a digit follows: "2e3" is 2000, but "3e" is 3.
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string e = "e";
        if (text[j] == '-' || text[j] == '+') e += text[j++];
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) e += text[j++];
            s += e;
        }
    }
    return std::strtod(s.c_str(), nullptr);
}

}  // namespace utilclasses

using utilclasses::clip_view;
using utilclasses::upper_bytes;

namespace {

// Bounded buffers of the escaping and replacing operations.
constexpr size_t kEscapeBuffer = 65535;
constexpr size_t kInlineBuffer = 4096;

// The exact comparison comes first and spares the two upper-case copies when it succeeds.
bool same(std::string_view a, std::string_view b, bool caseless) {
    return a == b || (caseless && upper_bytes(a) == upper_bytes(b));
}

// The slice of text at 0-based position pos as long as len, blank-padded beyond the end (a
// fixed-length text reads as blanks past its data).
std::string slice(std::string_view text, size_t pos, size_t len) {
    // The position is tested first because substr throws when it lies beyond the end.
    std::string s(pos < text.size() ? text.substr(pos, len) : std::string_view{});
    s.resize(len, ' ');
    return s;
}

// First 0-based position of marker in text, comparing upper case when caseless; npos if none.
size_t find_first(std::string_view text, std::string_view marker, bool caseless) {
    if (!caseless) return text.find(marker);
    return upper_bytes(text).find(upper_bytes(marker));
}

// Pads with blanks or cuts, whichever brings the text to the given length.
std::string fixed(std::string s, size_t length) {
    s.resize(length, ' ');
    return s;
}

}  // namespace

// The digit table starts at 1, so a zero and any character that is no hex digit both count as 0
// but still take a place: "1G" gives 16. Unsigned arithmetic keeps the last 32 bits of longer
// input, and "FFFFFFFF" comes back as -1.
int32_t VSSTRINGCLASS::HEXTOLONG(std::string_view text) {
    static constexpr std::string_view digits = "123456789ABCDEF";
    std::string t = upper_bytes(clip_view(text));
    uint32_t value = 0;
    for (char c : t) {
        size_t d = digits.find(c);
        value = value * 16 + (d == std::string_view::npos ? 0 : uint32_t(d + 1));
    }
    return int32_t(value);
}

// Works on the unsigned pattern, so -1 gives "FFFFFFFF". The loop runs at least once, which makes
// 0 come out as "0"; there is no padding to two digits.
std::string VSSTRINGCLASS::LONGTOHEX(int32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    uint32_t v = uint32_t(value);
    std::string out;
    do {
        out.insert(out.begin(), digits[v % 16]);
        v /= 16;
    } while (v);
    return out;
}

// The text in the escaping operations' buffer.
static std::string escape_buffer(std::string_view text) {
    // Padding to the full buffer gives REPLACE room, since it never lets its target grow.
    return fixed(std::string(text.substr(0, std::min(text.size(), kEscapeBuffer))), kEscapeBuffer);
}

// Escapes in two passes, first the five markup characters and then each byte that is a percent
// sign, a blank, a control or above "~". "a b" becomes "a%20b" and "<" becomes "&lt;". Blanks at
// the end are clipped before the second pass and so are lost, not escaped.
std::string VSSTRINGCLASS::ASCIITOSAFE(std::string_view text) {
    std::string buf = escape_buffer(text);
    // The ampersand goes first; later it would also hit the ones the other replacements insert.
    REPLACE(buf, "&", "&amp;", false);
    REPLACE(buf, ">", "&gt;", false);
    REPLACE(buf, "<", "&lt;", false);
    REPLACE(buf, "'", "&apos;", false);
    REPLACE(buf, "\"", "&quote;", false);
    std::string out(clip_view(buf));
    // Running from the end keeps the positions still to visit valid, and the percent signs just
    // inserted are not met again.
    for (size_t i = out.size(); i-- > 0;) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < '!' || c == '%' || c > '~') {
            std::string hex = LONGTOHEX(c);
            if (hex.size() < 2) hex.insert(0, "0");
            out.replace(i, 1, "%" + hex);
        }
    }
    return out.substr(0, kEscapeBuffer);
}

std::string VSSTRINGCLASS::SAFETOASCII(std::string_view text) {
    std::string buf = escape_buffer(text);
    REPLACE(buf, "&amp;", "&", false);
    REPLACE(buf, "&gt;", ">", false);
    REPLACE(buf, "&lt;", "<", false);
    REPLACE(buf, "&apos;", "'", false);
    REPLACE(buf, "&quote;", "\"", false);
    std::string out(clip_view(buf));
    if (out.size() >= 3)
        for (size_t i = out.size() - 2; i-- > 0;) {
            if (out[i] != '%') continue;
            int32_t v = HEXTOLONG(std::string_view(out).substr(i + 1, 2));
            unsigned char low = static_cast<unsigned char>(v & 0xFF);
            // HEXTOLONG gives 0 for characters that are no digits, so a zero is believed only when
            // "%00" really stands there; "%zz" is left alone.
            if (low != 0 || out.compare(i, 3, "%00") == 0) out.replace(i, 3, 1, char(low));
        }
    return std::string(clip_view(out));
}

// Writes control characters and double quotes as decimal codes, a line feed as "<10>" and a quote
// as "<34>"; also_high adds the bytes above "~". The text is cut to the buffer size before and
// after.
std::string VSSTRINGCLASS::ASCIITOREADABLE(std::string_view text, bool also_high) {
    std::string out(clip_view(text.substr(0, std::min(text.size(), kEscapeBuffer))));
    for (size_t i = out.size(); i-- > 0;) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < ' ' || c == '"' || (also_high && c > '~')) out.replace(i, 1, "<" + std::to_string(c) + ">");
    }
    return std::string(clip_view(out.substr(0, std::min(out.size(), kEscapeBuffer))));
}

// Turns codes of one or two digits back into bytes: "<7>" and "<10>" are replaced, while "<200>"
// stays. Something like "<b>" yields the number 0 and is left as text.
std::string VSSTRINGCLASS::READABLETOASCII(std::string_view text) {
    std::string out(clip_view(text));
    if (out.find('<') == std::string::npos) return out;
    if (out.size() < 3) return out;
    for (size_t i = out.size() - 2; i-- > 0;) {
        if (out[i] != '<') continue;
        unsigned char v = static_cast<unsigned char>(int(utilclasses::text_number(slice(out, i + 1, 2))) & 0xFF);
        if (v == 0) continue;
        size_t len = 0;
        // The closing bracket decides how much to replace: three characters for one digit, four
        // for two.
        if (i + 2 < out.size() && out[i + 2] == '>') len = 3;
        else if (i + 3 < out.size() && out[i + 3] == '>') len = 4;
        if (len) out.replace(i, len, 1, char(v));
    }
    return std::string(clip_view(out));
}

// Keeps the length of target: a growing text loses its end, so "a&b" with "&" replaced by "&amp;"
// becomes "a&a", and a shrinking one is padded. Callers that need room must pad first, as
// escape_buffer does.
void VSSTRINGCLASS::REPLACE(std::string& target, std::string_view search, std::string_view replacement,
                            bool caseless) {
    const size_t capacity = target.size();
    if (search.empty()) return;
    std::string work = target;
    // The search runs leftwards, so a later match may take in characters just inserted: with "ab"
    // replaced by "b", "aab" turns into "ab " and then "b  ".
    for (size_t pos = capacity; pos-- > 0;) {
        if (pos >= work.size()) continue;
        if (!same(slice(work, pos, search.size()), search, caseless)) continue;
        std::string next = work.substr(0, pos);
        next += replacement;
        if (pos + search.size() < work.size()) next += work.substr(pos + search.size());
        work = fixed(std::move(next), capacity);
    }
    target = fixed(std::move(work), capacity);
}

void VSSTRINGCLASS::REPLACECASELESS(std::string& target, std::string_view search, std::string_view replacement) {
    REPLACE(target, search, replacement, true);
}

// Works on a zero-terminated text in a buffer of capacity bytes. One byte is kept for the
// terminator and growth beyond that is cut; unlike REPLACE, it adds no blanks. A null target or
// zero capacity does nothing.
void VSSTRINGCLASS::CREPLACE(char* target, size_t capacity, std::string_view search, std::string_view replacement,
                             bool caseless) {
    if (!target || capacity == 0) return;
    std::string work(target, strnlen(target, capacity - 1));
    if (!search.empty())
        for (size_t pos = work.size(); pos-- > 0;) {
            if (work.compare(pos, search.size(), search) != 0 &&
                !(caseless && upper_bytes(work.substr(pos, search.size())) == upper_bytes(search)))
                continue;
            work = work.substr(0, pos) + std::string(replacement) + work.substr(pos + search.size());
            if (work.size() > capacity - 1) work.resize(capacity - 1);
        }
    std::memcpy(target, work.data(), work.size());
    target[work.size()] = '\0';
}

// The text is widened to the inline buffer to give the replacement room; anything past 4096 bytes
// is lost, as are blanks at the end.
std::string VSSTRINGCLASS::REPLACEINLINE(std::string_view text, std::string_view search,
                                         std::string_view replacement, bool caseless) {
    std::string buf = fixed(std::string(text.substr(0, std::min(text.size(), kInlineBuffer))), kInlineBuffer);
    REPLACE(buf, search, replacement, caseless);
    return std::string(clip_view(buf));
}

// Positions start at 1 and 0 means not found: the last "." in "a.b.c" is at 4. Since slice pads, a
// search text ending in a blank can match at the very end.
int32_t VSSTRINGCLASS::FINDLAST(std::string_view text, std::string_view search) {
    std::string_view t = clip_view(text);
    if (search.empty()) return 0;
    for (size_t pos = t.size(); pos-- > 0;)
        if (slice(t, pos, search.size()) == search) return int32_t(pos + 1);
    return 0;
}

// Counts from 1, raises a smaller start to 1 and gives an empty text when start lies past the last
// non-blank character.
std::string VSSTRINGCLASS::SUBEND(std::string_view text, int32_t start) {
    std::string_view t = clip_view(text);
    if (start < 1) start = 1;
    if (size_t(start) > t.size()) return {};
    return std::string(t.substr(size_t(start - 1)));
}

// An empty prefix matches everything. Blanks at the end of the prefix may match the padding, so
// "ab" starts with "ab ".
bool VSSTRINGCLASS::STARTSWITH(std::string_view text, std::string_view prefix, bool caseless) {
    if (prefix.empty()) return true;
    return same(slice(text, 0, prefix.size()), prefix, caseless);
}

// Padding is ignored on both sides, and a blank suffix matches nothing, in contrast to STARTSWITH.
bool VSSTRINGCLASS::ENDSWITH(std::string_view text, std::string_view suffix, bool caseless) {
    std::string_view t = clip_view(text), s = clip_view(suffix);
    if (s.empty() || s.size() > t.size()) return false;
    return same(t.substr(t.size() - s.size()), s, caseless);
}

std::string VSSTRINGCLASS::STRIPSTART(std::string_view text, std::string_view prefix, bool caseless) {
    if (!STARTSWITH(text, prefix, caseless)) return std::string(text);
    // The prefix can be longer than the text when the excess is blanks; substr would throw there.
    return prefix.size() >= text.size() ? std::string() : std::string(text.substr(prefix.size()));
}

// Keeps what precedes the first marker, so "a=b=c" cut at "=" gives "a". Without a match, or with
// an empty marker, the text comes back whole.
std::string VSSTRINGCLASS::TRUNCATE(std::string_view text, std::string_view marker, bool caseless) {
    size_t p = marker.empty() ? std::string_view::npos : find_first(text, marker, caseless);
    return std::string(p == std::string_view::npos ? text : text.substr(0, p));
}

// Removes everything up to and including the first marker: "a=b=c" gives "b=c".
std::string VSSTRINGCLASS::TRUNCATELEFT(std::string_view text, std::string_view marker, bool caseless) {
    size_t p = marker.empty() ? std::string_view::npos : find_first(text, marker, caseless);
    if (p == std::string_view::npos) return std::string(text);
    return STRIPSTART(text.substr(p), marker, caseless);
}

// Cuts at the last marker, which goes too: "a=b=c" gives "a=b".
std::string VSSTRINGCLASS::TRUNCATERIGHT(std::string_view text, std::string_view marker, bool caseless) {
    if (marker.empty()) return std::string(text);
    for (size_t pos = text.size(); pos-- > 0;)
        if (same(slice(text, pos, marker.size()), marker, caseless)) return std::string(text.substr(0, pos));
    return std::string(text);
}

// Removes one enclosing pair and keeps the length. A lone quote or an empty pair leaves only
// blanks; a quote on one side of a longer text stays.
void VSSTRINGCLASS::STRIPQUOTES(std::string& text) {
    const size_t capacity = text.size();
    std::string_view t = clip_view(text);
    if (t == "\"\"" || t == "\"") {
        text.assign(capacity, ' ');
        return;
    }
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        text = fixed(std::string(t.substr(1, t.size() - 2)), capacity);
}

void VSSTRINGCLASS::WRAPQUOTES(std::string& text) {
    // Quotes already there come off first, so they are not doubled; if the text turns out not to
    // need any, it stays without them.
    STRIPQUOTES(text);
    const size_t capacity = text.size();
    std::string_view t = clip_view(text);
    if (t.empty()) {
        text = fixed("\"\"", capacity);
        return;
    }
    // Quotes are needed for a blank inside the text, a slash, a backslash or a bar.
    bool needs = t.substr(0, t.size() - 1).find(' ') != std::string_view::npos ||
                 t.find_first_of("/\\|") != std::string_view::npos;
    if (!needs) return;
    size_t start = t.find_first_not_of(' ');
    // The quotes never cost the text its end: it grows when its blanks cannot hold them.
    std::string quoted = "\"" + std::string(t.substr(start)) + "\"";
    text = fixed(quoted, std::max(capacity, quoted.size()));
}

std::string VSSTRINGCLASS::CHECKQUOTES(std::string_view text) {
    std::string copy(text);
    WRAPQUOTES(copy);
    return std::string(clip_view(copy));
}

std::string VSSTRINGCLASS::QUOTE(std::string_view text) {
    // Every "<", "'" and "{" doubled, and the literal as long as that makes it: a text cut to its
    // old length would lose its end or leave the literal open.
    std::string copy(text);
    for (size_t i = 0; i < copy.size(); ++i)
        if (copy[i] == '<' || copy[i] == '\'' || copy[i] == '{') {
            copy.insert(i, 1, copy[i]);
            // Steps over the copy, which would otherwise be doubled again without end.
            ++i;
        }
    return "'" + std::string(clip_view(copy)) + "'";
}

// Ends the path in one backslash: "C:\dir" and "C:\dir\." both give "C:\dir\", and an empty path
// becomes "\".
std::string VSSTRINGCLASS::TRAILINGSLASH(std::string_view path) {
    std::string p(clip_view(path));
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, "\\.") == 0) return p.substr(0, p.size() - 1);
    if (!p.empty() && p.back() == '\\') return p;
    return p + "\\";
}

// Removes a final "\." or a single backslash, so "C:\dir\." gives "C:\dir" and "C:\" gives "C:".
std::string VSSTRINGCLASS::NOTRAILINGSLASH(std::string_view path) {
    std::string p(clip_view(path));
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, "\\.") == 0) return p.substr(0, p.size() - 2);
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return p;
}

// Appends the parts between bars: "a||b" adds "a", an empty entry and "b", while a final bar adds
// nothing. The default is used only if the queue is still empty, so entries from before the call
// suppress it.
void VSSTRINGCLASS::TEXTTOQUEUE(std::string_view text, std::vector<std::string>& queue,
                                std::string_view default_text) {
    std::string rest(clip_view(text));
    const size_t before = queue.size();
    while (!rest.empty()) {
        size_t bar = rest.find('|');
        queue.push_back(bar == std::string::npos ? rest : rest.substr(0, bar));
        rest = bar == std::string::npos ? std::string() : std::string(clip_view(std::string_view(rest).substr(bar + 1)));
    }
    (void)before;
    if (!clip_view(default_text).empty() && queue.empty()) queue.emplace_back(default_text);
}

// The sizes of first and second on entry are their capacities, so the caller must size them
// beforehand. Since both are overwritten while text is still read, text must not point into
// either.
void VSSTRINGCLASS::SPLIT(std::string_view text, std::string& first, std::string& second) {
    const size_t cap1 = first.size(), cap2 = second.size();
    first = fixed(std::string(text.substr(0, std::min(text.size(), cap1))), cap1);
    second.assign(cap2, ' ');
    if (clip_view(first) == clip_view(text)) return;
    // This plain cut at the capacity stands when no break is found below.
    second = fixed(std::string(text.size() > cap1 ? text.substr(cap1) : std::string_view{}), cap2);
    // Looks backwards for a blank, hyphen or comma, which stays in first. With 8 and 10 bytes,
    // "red-green blue" splits into "red-" and "green blue".
    for (size_t pos = cap1; pos >= 1; --pos) {
        char c = pos <= text.size() ? text[pos - 1] : ' ';
        if (c == ' ' || c == '-' || c == ',') {
            first = fixed(std::string(text.substr(0, std::min(pos, text.size()))), cap1);
            std::string after(pos < text.size() ? text.substr(pos) : std::string_view{});
            size_t lead = after.find_first_not_of(' ');
            second = fixed(lead == std::string::npos ? std::string() : after.substr(lead), cap2);
            return;
        }
    }
}

// Collects the first letter of the text and of each part after a comma or an opening bracket, in
// upper case: "Smith, John" gives "SJ". A blank does not start a new part.
std::string VSSTRINGCLASS::ONLYFIRSTCHARS(std::string_view text) {
    std::string_view t = text.substr(0, std::min<size_t>(text.size(), 64));
    std::string_view c = clip_view(t);
    std::string out;
    bool new_word = true;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        char ch = c[i];
        if (ch == '(' || ch == ',') {
            new_word = true;
            continue;
        }
        char up = char(std::toupper(static_cast<unsigned char>(ch)));
        bool letter = up != char(std::tolower(static_cast<unsigned char>(ch)));
        if (letter && new_word) {
            out += up;
            new_word = false;
        }
    }
    // With no letter collected, the first two characters stand in.
    if (out.empty()) out = std::string(clip_view(upper_bytes(t.substr(0, std::min<size_t>(t.size(), 2)))));
    return out.substr(0, std::min<size_t>(out.size(), 63));
}

// "MyClassName" gives "MCN". Without a capital the first six characters are used in upper case, so
// "invoice" gives "INVOIC".
std::string VSSTRINGCLASS::ONLYUPPERCHARS(std::string_view text) {
    std::string out;
    for (char ch : clip_view(text))
        if (ch >= 'A' && ch <= 'Z') out += ch;
    if (out.empty()) out = std::string(clip_view(upper_bytes(text.substr(0, std::min<size_t>(text.size(), 6)))));
    return out.substr(0, std::min<size_t>(out.size(), 63));
}

namespace {

// One part of CONCATENATE: the value formatted and aligned by its options; nullopt when the
// part is required and blank.
bool concat_part(std::string_view value, int32_t options, std::string& out, bool second) {
    // Returns false and leaves out untouched when the part is required but blank.
    std::string part(value);
    if (options & VSSTRINGCLASS::kWhole)
        part = rt::FORMAT(utilclasses::text_number(value), (options & VSSTRINGCLASS::kBlankZero) ? "@n12b" : "@n12");
    if (options & VSSTRINGCLASS::kDecimal)
        part = rt::FORMAT(utilclasses::text_number(value),
                          (options & VSSTRINGCLASS::kBlankZero) ? "@n-12.2b" : "@n-12.2");
    // Tested after formatting, so a number whose picture shows it as blank counts as missing.
    if ((options & VSSTRINGCLASS::kRequired) && clip_view(part).empty()) return false;
    const size_t length = value.size();
    std::string_view c = clip_view(part);
    // The low two bits are one choice of alignment, not separate flags. The width used is that of
    // the value as passed, its padding included.
    switch (options & 3) {
    case VSSTRINGCLASS::kAlignLeft: {
        size_t lead = c.find_first_not_of(' ');
        part = lead == std::string_view::npos ? std::string() : std::string(c.substr(lead));
        if (second && part.size() > length) part.resize(length);
        break;
    }
    case VSSTRINGCLASS::kAlignCenter:
        if (c.size() < length) part = rt::CENTER(c, int(length));
        break;
    case VSSTRINGCLASS::kAlignRight:
        if (c.size() < length) part = rt::RIGHT(c, int(length));
        break;
    default:
        break;
    }
    out = part;
    return true;
}

}  // namespace

// The result has 255 bytes, all blank when either required part is missing. With "," as separator,
// "Smith" and "John" give "Smith, John".
std::string VSSTRINGCLASS::CONCATENATE(std::string_view first, std::string_view second, std::string_view separator,
                                       int32_t first_options, int32_t second_options) {
    constexpr size_t kResult = 255;
    std::string a, b;
    if (!concat_part(first, first_options, a, false)) return std::string(kResult, ' ');
    if (!concat_part(second, second_options, b, true)) return std::string(kResult, ' ');
    std::string out;
    std::string_view ca = clip_view(a), sep = clip_view(separator);
    // With one part blank the other stands alone, without a separator. A first part already ending
    // in the one-character separator does not get it twice, and no blank follows a separator that
    // starts with a carriage return.
    if (ca.empty()) out = b;
    else if (clip_view(b).empty()) out = a;
    else if (sep.size() == 1 && ca.back() == sep[0]) out = std::string(ca) + " " + b;
    else out = std::string(ca) + std::string(separator) + (separator.substr(0, 1) == "\r" ? "" : " ") + b;
    return fixed(std::move(out), kResult);
}

// Puts text in place of the selection. With wrap, the selected text goes between the brackets of
// text: "UPPER()" over a selected "x" inserts "UPPER(x)". A blank text changes nothing.
void VSSTRINGCLASS::REPLACESELECTED(rt::ui::Window& window, const std::string& control, std::string_view text,
                                    bool wrap) {
    if (clip_view(text).empty()) return;
    const int feq = window.feq(control);
    rt::ui::Control* c = window.edit(feq);
    std::string contents = window.contents(feq);
    int sel_start = std::max(1, c->sel_start), sel_end = c->sel_end;
    // Positions of the selection; with nothing selected an empty range before sel_start.
    size_t from = size_t(sel_start - 1);
    // Selection positions count from 1 and include the last one, so 3 to 5 becomes the range from
    // 2 up to but not including 5.
    size_t to = sel_end == 0 ? from : size_t(std::max(sel_end, sel_start));
    // Both ends are held within the contents, since substr throws when it starts past the end.
    from = std::min(from, contents.size());
    to = std::min(std::max(to, from), contents.size());
    std::string selected = contents.substr(from, std::min<size_t>(to - from, 1023));
    std::string inserted(text);
    size_t open = text.find('('), close = text.find(')');
    if (wrap && open != std::string_view::npos && close != std::string_view::npos && !selected.empty())
        inserted = std::string(text.substr(0, open + 1)) + selected + std::string(text.substr(close));
    std::string after(clip_view(std::string_view(contents).substr(to)));
    size_t lead = after.find_first_not_of(' ');
    after = lead == std::string::npos ? std::string() : after.substr(lead);
    std::string joined = contents.substr(0, from) + inserted + after;
    size_t first = joined.find_first_not_of(' ');
    joined = first == std::string::npos ? std::string() : joined.substr(first);
    window.change(feq, joined);
    window.select(feq);
    c = window.edit(feq);
    // Leaves nothing selected and the cursor just behind the insertion: "XY" put at position 2 of
    // "abc" gives "aXYbc" and position 4.
    c->sel_start = c->sel_end = int(from + inserted.size() + 1);
}

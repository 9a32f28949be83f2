/*
 * Measures, cuts, pads, searches and compares UTF-8 text by code point, so that positions and
 * widths count characters. Several functions first test for pure ASCII, where a byte offset is
 * already a character position, and otherwise walk the lead bytes. Character lengths come from one
 * place, seq_len, so counting, slicing and decoding agree on where a character begins. The
 * justifying functions trim through views into the caller's text and build a new string only for
 * the result. No state is kept between calls.
 */
#include "platform/rt/strings.h"

#include <algorithm>
#include <vector>

namespace rt {
namespace {

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Byte length of the UTF-8 sequence starting with lead byte c (1 for stray bytes).
size_t seq_len(unsigned char c) {
    // A stray continuation byte (0x80 to 0xBF) also counts as 1, so loops stepping by this length
    // still move forward.
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}

// Byte offsets of every character start, plus the end.
std::vector<size_t> char_starts(std::string_view s) {
    std::vector<size_t> at;
    at.reserve(s.size() + 1);
    // A sequence cut off at the end may carry i past the text; the final entry is s.size() all the
    // same, so slices stay inside it.
    for (size_t i = 0; i < s.size(); i += seq_len(static_cast<unsigned char>(s[i]))) at.push_back(i);
    at.push_back(s.size());
    return at;
}

// Decodes one code point at s[i], advancing i.
char32_t decode(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Needs i < s.size(). The length is capped at the bytes left, so a cut-off last sequence is
    // not read past the end.
    size_t n = std::min(seq_len(c), s.size() - i);
    if (n == 1) {
        ++i;
        return c;
    }
    // The shift drops the length marker from the lead byte: for "é" (C3 A9) n is 2, the mask 0x1F,
    // and 0x03 followed by 0x29 gives 0xE9.
    char32_t cp = c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

char32_t upper_cp(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // 0xF7 is the division sign, which sits among the letters; ß (0xDF) lies below the range and
    // stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    // The capital of ÿ lies outside Latin-1, so the distance of 32 does not hold for it.
    if (c == 0xFF) return 0x178;
    return c;
}

char32_t lower_cp(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    return c;
}

template <class F>
std::string map_cp(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    // Case mapping keeps ASCII within ASCII, so the bytes can be changed in place without
    // decoding.
    if (is_ascii(s)) {
        out.assign(s);
        for (char& c : out) c = char(f(char32_t(c)));
        return out;
    }
    for (size_t i = 0; i < s.size();) encode(f(decode(s, i)), out);
    return out;
}

// Zero bytes at the end count as blanks too. The result points into the caller's text and must not
// outlive it.
std::string_view clip_view(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return s.substr(0, e);
}

std::string_view trim_view(std::string_view s) {
    s = clip_view(s);
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

}  // namespace

std::string CLIP(std::string_view s) { return std::string(clip_view(s)); }

std::string trim(std::string_view s) { return std::string(trim_view(s)); }
bool blank(std::string_view s) { return clip_view(s).empty(); }

int LEN(std::string_view s) {
    if (is_ascii(s)) return int(s.size());
    int n = 0;
    for (size_t i = 0; i < s.size(); i += seq_len(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

std::string SUB(std::string_view s, int start, int length) {
    const bool ascii = is_ascii(s);
    std::vector<size_t> at;
    if (!ascii) at = char_starts(s);
    const long long n = ascii ? (long long)s.size() : (long long)at.size() - 1;
    // With six characters, start -2 gives 6 - 2 + 1 = 5, the last but one.
    long long from = start < 0 ? n + start + 1 : start;  // 1-based
    long long len = length;
    if (from < 1) {
        // Places before the text use up part of the length: start 0 with length 3 leaves the first
        // two characters.
        len -= 1 - from;
        from = 1;
    }
    if (len <= 0 || from > n) return {};
    // Computed in long long, since the default length INT_MAX plus a start would overflow an int.
    const long long to = std::min(n, from - 1 + len);  // last char, 1-based
    if (ascii) return std::string(s.substr(size_t(from - 1), size_t(to - from + 1)));
    return std::string(s.substr(at[size_t(from - 1)], at[size_t(to)] - at[size_t(from - 1)]));
}

std::string fit(std::string_view s, int width) {
    if (width <= 0) return {};
    const int n = LEN(s);
    if (n > width) return SUB(s, 1, width);
    std::string out(s);
    out.append(size_t(width - n), ' ');
    return out;
}

std::string LEFT(std::string_view s, int width) {
    // Measured before the blanks are dropped, so "  ab" becomes "ab  " and keeps its length.
    if (width < 0) width = LEN(s);
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return fit(s.substr(b), width);
}

std::string RIGHT(std::string_view s, int width) {
    if (width < 0) width = LEN(s);
    std::string_view c = clip_view(s);
    const int n = LEN(c);
    if (n >= width) return SUB(c, 1, width);
    return std::string(size_t(width - n), ' ') + std::string(c);
}

std::string CENTER(std::string_view s, int width) {
    if (width < 0) width = LEN(s);
    std::string_view t = trim_view(s);
    const int n = LEN(t);
    if (n >= width) return SUB(t, 1, width);
    // An odd blank goes to the right: "ab" in width 5 gets one blank before it and two after.
    const int left = (width - n) / 2;
    return fit(std::string(size_t(left), ' ') + std::string(t), width);
}

// Lambdas, not the functions' addresses: the ASCII loop is inlined (keys of millions of rows).
std::string UPPER(std::string_view s) { return map_cp(s, [](char32_t c) { return upper_cp(c); }); }
std::string LOWER(std::string_view s) { return map_cp(s, [](char32_t c) { return lower_cp(c); }); }

int INSTRING(std::string_view sub, std::string_view s, int step, int start) {
    if (sub.empty()) return 0;
    if (is_ascii(s) && is_ascii(sub)) {
        if (step <= 0) step = int(sub.size());
        if (start < 1) start = 1;
        // The step number counts from the start of the text, not from start: "cd" in "abcdef" is
        // found at offset 2, giving 2 with step 2 and 3 with step 1.
        for (size_t pos = size_t(start - 1); pos + sub.size() <= s.size(); pos += size_t(step))
            if (s.compare(pos, sub.size(), sub) == 0) return int(pos / size_t(step)) + 1;
        return 0;
    }
    const std::vector<size_t> at = char_starts(s);
    const size_t n = at.size() - 1;
    const size_t sublen = size_t(LEN(sub));
    if (step <= 0) step = int(sublen);
    if (start < 1) start = 1;
    for (size_t pos = size_t(start - 1); pos + sublen <= n; pos += size_t(step)) {
        if (s.substr(at[pos], at[pos + sublen] - at[pos]) == sub) return int(pos / size_t(step)) + 1;
    }
    return 0;
}

std::string ALL(std::string_view s, int length) {
    if (s.empty() || length <= 0) return {};
    std::string out;
    const int n = LEN(s);
    int have = 0;
    for (; have + n <= length; have += n) out += s;
    // The remainder is a cut copy: "abc" to length 7 is two whole copies and then "a".
    if (have < length) out += SUB(s, 1, length - have);
    return out;
}

int VAL(std::string_view s) {
    if (s.empty()) return 0;
    size_t i = 0;
    return int(decode(s, i));
}

std::string CHR(int code) {
    std::string out;
    if (code < 0 || code > 0x10FFFF) return out;
    encode(char32_t(code), out);
    return out;
}

int compare_nocase(std::string_view a, std::string_view b) {
    a = clip_view(a);
    b = clip_view(b);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = upper_cp(decode(a, i));
        // Order follows the upper-case code points, not a language's alphabet, so "é" sorts after
        // "z".
        const char32_t cb = upper_cp(decode(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool equal_nocase(std::string_view a, std::string_view b) { return compare_nocase(a, b) == 0; }

bool match_wild(std::string_view text, std::string_view pattern, bool nocase) {
    // Decoded first, so that '?' takes a whole character and not one byte. Blanks at the end of
    // the pattern are kept and must match.
    std::u32string t, p;
    text = clip_view(text);
    for (size_t i = 0; i < text.size();) t += nocase ? upper_cp(decode(text, i)) : decode(text, i);
    for (size_t i = 0; i < pattern.size();) p += nocase ? upper_cp(decode(pattern, i)) : decode(pattern, i);
    // Greedy match with one backtrack point for the last '*'.
    size_t ti = 0, pi = 0, star = std::u32string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
            ++ti, ++pi;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            mark = ti;
        } else if (star != std::u32string::npos) {
            // On a mismatch the last '*' takes one more character and the rest of the pattern is
            // tried again: with "a*bd" on "abcbd" the first "b" fails at "c", and the second one
            // leads to the match.
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

}  // namespace rt

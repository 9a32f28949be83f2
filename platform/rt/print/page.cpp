/*
 * Turns a page of drawing operations into lines of text and back, and works out where aligned text
 * lands. settle has to run first, since it fills in the texts of postponed numbers; serialize then
 * writes a head, the size, the fonts and the operations, and save puts the result in a file. load
 * takes each line apart with a Reader, field by field in the order serialize wrote them, so the
 * two must change together. Texts name their font by index, which is why the fonts come before the
 * operations.
 */
#include "platform/rt/print/page.h"
#include "platform/rt/print/printer.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/rt/picture.h"
#include "platform/rt/print/fonts.h"

namespace rt::print {
namespace {

// One line per operation: a type letter, numbers, and a text field last (escaped) so that
// spaces need no quoting.
void escape_into(std::string& out, const std::string& s) {
    // Runs without anything to escape go in whole.
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\\' && c != '\n' && c != '\r') continue;
        // Copies the run before this character, then its two-character escape. For "ab\ncd" that
        // is "ab", then a backslash and n, and the append after the loop adds "cd".
        out.append(s, from, i - from);
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
        from = i + 1;
    }
    out.append(s, from, std::string::npos);
}
// Undoes escape_into. A character after a backslash that is neither n nor r stands for itself,
// which covers the doubled backslash; a lone backslash at the very end is kept.
std::string unescape(const char* p, const char* end) {
    std::string s;
    s.reserve(size_t(end - p));
    for (; p < end; ++p) {
        if (*p == '\\' && p + 1 < end) {
            ++p;
            s += *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
        } else s += *p;
    }
    return s;
}
// A 64-bit long takes at most 20 characters and its blank one more, so the buffer holds six
// numbers at their widest; a longer list needs a larger one.
void ints_into(std::string& out, std::initializer_list<long> v) {
    char b[128];
    char* p = b;
    for (long n : v) {
        *p++ = ' ';
        p = std::to_chars(p, b + sizeof b, n).ptr;
    }
    out.append(b, p);
}

// Reads the fields of one line, from p up to end. A field that cannot be read sets bad, which
// stays set, so load can read a whole line and test once.
struct Reader {
    const char* p;
    const char* end;
    bool bad = false;
    // Decimal integers, read by hand: most of a page file is numbers.
    long num() {
        while (p < end && *p == ' ') ++p;
        const bool negative = p < end && *p == '-';
        const char* q = negative ? p + 1 : p;
        long v = 0;
        const char* digits = q;
        while (q < end && *q >= '0' && *q <= '9' && q - digits < 18) v = v * 10 + (*q++ - '0');
        // Eighteen digits cannot overflow a 64-bit long. A nineteenth digit, or no digit at all,
        // marks the line bad and leaves p where it was.
        if (q == digits || (q < end && *q >= '0' && *q <= '9')) {
            bad = true;
            return 0;
        }
        p = q;
        return negative ? -v : v;
    }
    double real() {
        while (p < end && *p == ' ') ++p;
        char* e = nullptr;
        double v = std::strtod(p, &e);
        if (e == p) bad = true;
        p = e;
        return v;
    }
    uint32_t colour() {
        while (p < end && *p == ' ') ++p;
        if (p < end && *p == '-') {
            ++p;
            return PageOp::kNone;
        }
        char* e = nullptr;
        unsigned long v = std::strtoul(p, &e, 16);
        if (e == p) bad = true;
        p = e;
        return uint32_t(v);
    }
    char word() {
        while (p < end && *p == ' ') ++p;
        return p < end ? *p++ : '\0';
    }
    std::string rest() {
        // Skips just the one separating blank: further blanks belong to the text and must survive
        // the round trip.
        if (p < end && *p == ' ') ++p;
        return unescape(p, end);
    }
};

}  // namespace

// Fonts are only ever appended here, so an index handed out earlier stays good.
int Page::font_index(const PageFont& f) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f) return int(i);
    fonts.push_back(f);
    return int(fonts.size() - 1);
}

void trim_shown(std::string& text, bool centred) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (centred) text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
}

// Each entry finds its operation by index, so operations must not be removed or reordered while
// entries wait. The pictures are released only after the last value has gone through them; a
// second call finds nothing to do.
void Page::settle() {
    for (const Later& l : later) {
        std::string& t = ops[l.op].text;
        t = rt::FORMAT(l.value, *l.picture);
        trim_shown(t, l.centred);
    }
    later.clear();
    pictures.clear();
}

std::string Page::serialize() const {
    std::string out;
    out.reserve(64 + fonts.size() * 48);  // the head: size and fonts
    out += "RPG 1\nS";
    ints_into(out, {width, height});
    out += '\n';
    for (auto& f : fonts) {
        char b[64];
        std::snprintf(b, sizeof b, "F %.3f %d %06x ", f.size, f.style, f.rgb & 0xffffffu);
        out += b;
        escape_into(out, f.face);
        out += '\n';
    }
    // The operations are most of a page: written straight into a buffer of the thread's, kept
    // from page to page, sized for the longest they can be (numbers at their widest, every
    // character escaped); the page takes only what was written.
    size_t bound = 0;
    // Eight numbers of up to 21 characters with their blank, 8 for the letters, separators and
    // newline, and twice the text: an operation with 10 characters of text reserves 168 + 8 + 20 =
    // 196. The writers below do not check for room, so a new field must be counted here.
    for (auto& o : ops) bound += 8 * 21 + 8 + 2 * o.text.size();
    thread_local std::unique_ptr<char[]> buffer;
    thread_local size_t capacity = 0;
    if (capacity < bound) {
        capacity = std::max(bound, capacity * 2);
        buffer = std::make_unique_for_overwrite<char[]>(capacity);
    }
    char* const start = buffer.get();
    char* p = start;
    // Positions are small numbers: their digits by pairs, inline (millions of them a listing).
    auto number = [&](long n) {
        *p++ = ' ';
        // Negated as unsigned, because the lowest long has no positive counterpart.
        unsigned long u = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
        if (n < 0) *p++ = '-';
        char digits[24];
        char* d = digits + sizeof digits;
        static const char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        // Digits are filled in from the back: 12345 stores 45, then 23, and leaves 1 for the
        // single-digit branch; 1050 stores 50 and leaves 10 for the pair branch.
        while (u >= 100) {
            const unsigned r = unsigned(u % 100);
            u /= 100;
            *--d = kPairs[2 * r + 1];
            *--d = kPairs[2 * r];
        }
        if (u >= 10) {
            *--d = kPairs[2 * u + 1];
            *--d = kPairs[2 * u];
        } else {
            *--d = char('0' + u);
        }
        p = std::copy(d, digits + sizeof digits, p);
    };
    auto text = [&](const std::string& t) {
        for (char c : t) {
            if (c == '\\' || c == '\n' || c == '\r') {
                *p++ = '\\';
                c = c == '\n' ? 'n' : c == '\r' ? 'r' : c;
            }
            *p++ = c;
        }
    };
    auto colour = [&](uint32_t c) {
        *p++ = ' ';
        if (c == PageOp::kNone) {
            *p++ = '-';
            return;
        }
        static const char kHex[] = "0123456789abcdef";
        // Six hex digits from the highest down, so 0xff80 becomes "00ff80"; bits above the low 24
        // are dropped.
        for (int shift = 20; shift >= 0; shift -= 4) *p++ = kHex[(c >> shift) & 0xf];
    };
    for (auto& o : ops) {
        *p++ = char(o.type);
        number(o.x), number(o.y), number(o.w), number(o.h);
        switch (o.type) {
        case PageOp::Text:
            *p++ = ' ';
            *p++ = o.align;
            number(o.font);
            *p++ = ' ';
            text(o.text);
            break;
        case PageOp::Image:
            *p++ = ' ';
            text(o.text);
            break;
        default:
            colour(o.pen);
            number(o.pen_width);
            colour(o.fill);
        }
        *p++ = '\n';
    }
    // Pages are kept: never with more room than they take.
    std::string page;
    page.reserve(out.size() + size_t(p - start));
    page.append(out).append(start, size_t(p - start));
    return page;
}

bool Page::save(const std::string& path, std::string* error) const {
    std::string out = serialize();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(out.data(), std::streamsize(out.size()));
    // One test covers both a failed open, where the write was skipped, and a write that failed.
    if (!f) {
        if (error) *error = "Cannot write page file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<Page> Page::load(const std::string& path, std::string* error) {
    std::string data;
    const bool read = read_page(path, data);
    auto fail = [&](const std::string& why) -> std::optional<Page> {
        if (error) *error = "Page file " + path + ": " + why;
        return std::nullopt;
    };
    if (!read && data.empty()) return fail("cannot be read");
    if (data.compare(0, 6, "RPG 1\n") != 0) return fail("not a page file");
    Page pg;
    pg.ops.reserve(64);
    size_t pos = 6;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        // The last line may lack its newline; it then runs to the end of the data.
        if (nl == std::string::npos) nl = data.size();
        Reader r{data.data() + pos + 1, data.data() + nl};
        char type = data[pos];
        pos = nl + 1;
        if (type == 'S') {
            pg.width = int(r.num());
            pg.height = int(r.num());
        } else if (type == 'F') {
            PageFont pf;
            pf.size = r.real();
            pf.style = int(r.num());
            pf.rgb = r.colour();
            pf.face = r.rest();
            pg.fonts.push_back(pf);
        } else if (std::strchr("TRLEI", type)) {
            PageOp o;
            o.type = PageOp::Type(type);
            o.x = int(r.num());
            o.y = int(r.num());
            o.w = int(r.num());
            o.h = int(r.num());
            if (type == 'T') {
                o.align = r.word();
                o.font = int(r.num());
                o.text = r.rest();
                // text_left and text_baseline index the fonts without a check of their own, so a
                // loaded page must pass this one. It also means a font line has to stand before
                // the first text that uses it.
                if (o.font < 0 || o.font >= int(pg.fonts.size())) return fail("text without a font");
            } else if (type == 'I') {
                o.text = r.rest();
            } else {
                o.pen = r.colour();
                o.pen_width = int(r.num());
                o.fill = r.colour();
            }
            pg.ops.push_back(std::move(o));
        } else if (type != '\n') {
            return fail("unknown operation");
        }
        if (r.bad) return fail("damaged line");
    }
    return pg;
}

// With x 1000, w 2000 and a text 500 wide, R gives 2500 and any letter but L and R gives the
// centred 1750. A text wider than its box starts left of x: at 2400 wide, R gives 600 and centred
// 800.
int Page::text_left(const PageOp& op) const {
    if (op.align == 'L') return op.x;
    const PageFont& f = fonts[size_t(op.font)];
    int tw = int(text_width(f.face, f.style, f.size, op.text) + 0.5);
    return op.align == 'R' ? op.x + op.w - tw : op.x + (op.w - tw) / 2;
}

int Page::text_baseline(const PageOp& op) const {
    const PageFont& f = fonts[size_t(op.font)];
    return op.y + ascent_mils(f.face, f.style, f.size);
}

// Texts at the same position keep their drawing order, hence the stable sort. The pointers lead
// into ops and go stale when it is changed.
std::vector<const PageOp*> Page::texts_in_order() const {
    std::vector<const PageOp*> v;
    for (auto& o : ops)
        if (o.type == PageOp::Text) v.push_back(&o);
    std::stable_sort(v.begin(), v.end(), [](const PageOp* a, const PageOp* b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    return v;
}

}  // namespace rt::print

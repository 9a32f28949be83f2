/*
 * Parses a list's format string into columns and groups, then maps queue rows through those
 * columns to the cells a list shows. One cursor walks the string from left to right, and the first
 * error ends the parse with its position. Each column ends up with the number of the queue field
 * holding its value; its extra fields follow directly after. That layout is worked out separately
 * when numbering columns, counting fields and formatting rows, so a new extra field has to be
 * added in all of these places.
 */
#include "platform/rt/ui/listformat.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/rt/ui/window.h"

namespace rt::ui {
namespace {

// Number of queue fields a column takes after its value: with '*' and 'I' it is 4 + 1 = 5.
int extras(const ListColumn& c) {
    return (c.colors ? 4 : 0) + (c.icon ? 1 : 0) + (c.tree ? 1 : 0) + (c.style ? 1 : 0) + (c.tip ? 1 : 0);
}

bool is_align(char c) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    return c == 'L' || c == 'R' || c == 'C' || c == 'D';
}

// Holds the format by reference, so the string must outlive the parser. Methods return false on
// failure and leave the reason in err.
struct Parser {
    const std::string& s;
    size_t i = 0;
    std::string err;

    bool at_end() const { return i >= s.size(); }
    char peek() const { return at_end() ? '\0' : s[i]; }
    bool fail(const std::string& why) {
        // The first reason is kept, with a 1-based position.
        if (err.empty()) err = why + " at " + std::to_string(i + 1);
        return false;
    }
    bool number(int& out) {
        size_t start = i;
        bool neg = false;
        if (peek() == '-') {
            neg = true;
            ++i;
        }
        while (!at_end() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        // The second test refuses a '-' with no digit after it.
        if (i == start || (neg && i == start + 1)) return fail("number expected");
        out = std::atoi(s.c_str() + start);
        return true;
    }
    // "(n)" after a justification or a group.
    bool paren_number(int& out) {
        // No parenthesis counts as success and leaves out as it was, so the caller's default
        // stands.
        if (peek() != '(') return true;
        ++i;
        if (!number(out)) return false;
        if (peek() != ')') return fail("')' expected");
        ++i;
        return true;
    }
    // Call with the cursor on the opening delimiter; it ends just past the closing one. There is
    // no escape, so the text cannot contain the delimiter itself.
    bool delimited(char d, std::string& out) {
        ++i;  // opening delimiter
        size_t end = s.find(d, i);
        if (end == std::string::npos) return fail(std::string("unclosed '") + d + "'");
        out = s.substr(i, end - i);
        i = end + 1;
        return true;
    }
    // Modifier letters and attributes until the next column, group end or format end.
    bool modifiers(ListColumn* col, ListGroup* grp, bool& header_seen) {
        // Exactly one of col and grp is set; branches that test col apply to columns alone.
        while (!at_end()) {
            char c = s[i];
            char u = char(std::toupper(static_cast<unsigned char>(c)));
            // The character is left unread, because column() or parse() decides what it starts or
            // ends.
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '[' || c == ']') return true;
            if (c == '|') {
                (col ? col->right_border : grp->right_border) = true;
                ++i;
            } else if (u == 'M') {
                (col ? col->resizable : grp->resizable) = true;
                ++i;
            } else if (c == '~') {
                std::string h;
                if (!delimited('~', h)) return false;
                if (col) col->header = h; else grp->header = h;
                header_seen = true;
                // A justification letter counts only directly after the closing '~', as in "~Cust
                // #~C(0)"; elsewhere among the modifiers it is an error.
                if (col && is_align(peek())) {
                    col->header_align = char(std::toupper(static_cast<unsigned char>(s[i++])));
                    if (!paren_number(col->header_indent)) return false;
                } else if (!col && is_align(peek())) {
                    // Groups have no field for a header justification, so it is read past and
                    // dropped.
                    ++i;
                    int dummy = 0;
                    if (!paren_number(dummy)) return false;
                }
            } else if (c == '@') {
                std::string p;
                if (!delimited('@', p)) return false;
                // The '@' was consumed as a delimiter and is put back, since numeric_picture()
                // expects the type letter in second place.
                if (col) col->picture = "@" + p;
            } else if (c == '#') {
                std::string n;
                if (!delimited('#', n)) return false;
                if (col) {
                    col->field = std::atoi(n.c_str());
                    // Zero must be refused: column() takes field 0 to mean that no number was
                    // given.
                    if (col->field <= 0) return fail("bad field number");
                }
            } else if (u == 'Q' && i + 1 < s.size() && s[i + 1] == '\'') {
                ++i;
                std::string t;
                if (!delimited('\'', t)) return false;
            } else if (col && c == '_') {
                col->underline = true;
                ++i;
            } else if (col && c == '*') {
                col->colors = true;
                ++i;
            } else if (col && (u == 'I' || u == 'J')) {
                col->icon = true;
                ++i;
            } else if (col && u == 'T') {
                col->tree = true;
                ++i;
                if (peek() == '(') {
                    size_t end = s.find(')', i);
                    if (end == std::string::npos) return fail("unclosed '('");
                    i = end + 1;
                }
            } else if (col && u == 'Y') {
                col->style = true;
                ++i;
            } else if (col && u == 'P') {
                col->tip = true;
                ++i;
            } else if (col && u == 'F') {
                col->fixed = true;
                ++i;
            } else if (u == 'S' || u == 'Z' || u == 'E') {
                ++i;  // scroll width, colour and style attributes: not shown differently here
                if (peek() == '(') {
                    size_t end = s.find(')', i);
                    if (end == std::string::npos) return fail("unclosed '('");
                    i = end + 1;
                }
            } else if (c == '?' || c == ' ') {
                ++i;
            } else {
                return fail(std::string("unexpected '") + c + "'");
            }
        }
        return true;
    }
    bool column(ListFormat& f, int group) {
        ListColumn col;
        if (!number(col.width)) return false;
        if (is_align(peek())) {
            col.align = char(std::toupper(static_cast<unsigned char>(s[i++])));
            if (!paren_number(col.indent)) return false;
        }
        // Must come before modifiers(), which may then override it with the header's own
        // justification.
        col.header_align = col.align;
        col.group = group;
        bool header = false;
        if (!modifiers(&col, nullptr, header)) return false;
        if (col.field == 0) {
            if (f.columns.empty()) {
                col.field = 1;
            } else {
                // A column without '#n#' follows the previous one's fields: after a column at
                // field 1 with '*', it reads field 1 + 1 + 4 = 6.
                const auto& p = f.columns.back();
                col.field = p.field + 1 + extras(p);
            }
        }
        f.columns.push_back(std::move(col));
        return true;
    }
    // Example: "[20L10R](30)|" gives columns of width 20 and 10, both in group 1, and a group of
    // width 30 with a right border. An empty format succeeds with no columns.
    bool parse(ListFormat& f) {
        while (!at_end()) {
            if (s[i] == '[') {
                ++i;
                f.groups.push_back({});
                // Taken after the push, so numbers start at 1 and 0 stays free for columns outside
                // a group.
                int g = int(f.groups.size());
                while (!at_end() && s[i] != ']')
                    if (!column(f, g)) return false;
                if (at_end()) return fail("unclosed '['");
                ++i;
                auto& grp = f.groups.back();
                if (!paren_number(grp.width)) return false;
                bool header = false;
                if (!modifiers(nullptr, &grp, header)) return false;
            } else if (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-') {
                if (!column(f, 0)) return false;
            } else {
                return fail(std::string("unexpected '") + s[i] + "'");
            }
        }
        return true;
    }
};

// Returns -1 for a field that is empty or beyond the row's end. Also used to read icon and style
// numbers.
int32_t color_of(const QueueRow& row, int field) {
    if (field < 1 || field > int(row.size())) return -1;
    const std::string& v = row[size_t(field - 1)];
    if (v.empty()) return -1;
    return int32_t(std::strtol(v.c_str(), nullptr, 10));
}

bool numeric_picture(const std::string& pic) {
    if (pic.size() < 2) return false;
    char k = char(std::tolower(static_cast<unsigned char>(pic[1])));
    return k == 'n' || k == 'd' || k == 't' || k == 'e';
}

}  // namespace

// Takes the highest field read, not a sum, because '#n#' can leave gaps: a column at field 1 with
// an icon and a plain one at field 5 give max(2, 5) = 5.
int ListFormat::fields_used() const {
    int n = 0;
    for (const auto& c : columns) n = std::max(n, c.field + extras(c));
    return n;
}

std::optional<ListFormat> parse_list_format(const std::string& format, std::string* error) {
    ListFormat f;
    Parser p{format, 0, {}};
    if (!p.parse(f)) {
        // Written only on failure; a successful parse leaves the caller's string untouched.
        if (error) *error = p.err;
        return std::nullopt;
    }
    return f;
}

ListRowView format_row(const ListFormat& format, const QueueRow& row) {
    ListRowView out;
    out.reserve(format.columns.size());
    for (const auto& c : format.columns) {
        ListCell cell;
        int f = c.field;
        // A row too short for the column leaves the text empty, but the cell is still added, so
        // cells stay aligned with columns.
        if (f >= 1 && f <= int(row.size())) {
            const std::string& v = row[size_t(f - 1)];
            cell.text = c.picture.empty() ? v : format_value(v, c.picture, numeric_picture(c.picture));
        }
        int next = f + 1;
        if (c.colors) {
            cell.fg = color_of(row, next);
            cell.bg = color_of(row, next + 1);
            cell.sel_fg = color_of(row, next + 2);
            cell.sel_bg = color_of(row, next + 3);
            next += 4;
        }
        // Clamping turns the -1 of a missing value into 0.
        if (c.icon) cell.icon = std::max(0, int(color_of(row, next++)));
        // The tree level is not shown but must be stepped over: with 'I', 'T' and 'Y' on field 3,
        // the icon is field 4, the level 5 and the style 6.
        if (c.tree) ++next;
        if (c.style) cell.style = std::max(0, int(color_of(row, next++)));
        out.push_back(std::move(cell));
    }
    return out;
}

}  // namespace rt::ui

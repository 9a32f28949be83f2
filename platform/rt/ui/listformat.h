#pragma once
// List format strings ("75L(1)|M*~Cust #~C(0)@s10@#1#") and the rows a list shows.
//
// A list's data queue is a vector of rows; each row holds the queue's fields as text, in
// queue order (field 1 first). A column reads its value from field n (#n#, or the field after
// the previous column's extra fields) and, in this order, its extra fields: four colours when
// the column has '*' (text, background, selected text, selected background; -1 default), an
// icon number with 'I', a tree level with 'T', a style number with 'Y', a tip with 'P'.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rt::ui {

using QueueRow = std::vector<std::string>;
using Queue = std::vector<QueueRow>;

struct ListColumn {
    int width = 0;             // dialog units
    char align = 'L';          // L, R, C or D (decimal)
    int indent = 0;
    char header_align = 'L';
    int header_indent = 0;
    std::string header;
    std::string picture;       // "@s10" ("" = the value as it stands)
    int field = 0;             // 1-based field of the data queue
    bool right_border = false; // '|'
    bool resizable = false;    // 'M'
    bool underline = false;    // '_' grid line
    bool colors = false;       // '*'
    bool icon = false;         // 'I' (or 'J' transparent)
    bool tree = false;         // 'T'
    bool style = false;        // 'Y'
    bool tip = false;          // 'P'
    bool fixed = false;        // 'F'
    int group = 0;             // 1-based group number, 0 = none
};

struct ListGroup {
    std::string header;
    int width = 0;
    bool right_border = false;
    bool resizable = false;
};

struct ListFormat {
    std::vector<ListColumn> columns;
    std::vector<ListGroup> groups;
    // Number of queue fields the columns use (the last field read + 1 counts hidden fields out).
    int fields_used() const;
};

// Parses a format string; nullopt (with a reason) when it is malformed.
std::optional<ListFormat> parse_list_format(const std::string& format, std::string* error = nullptr);

// What one cell shows: formatted text and colours (-1 = default).
struct ListCell {
    std::string text;
    int32_t fg = -1, bg = -1, sel_fg = -1, sel_bg = -1;
    int icon = 0;
    int style = 0;
};
using ListRowView = std::vector<ListCell>;

// Formats a queue row through the columns (pictures applied, colours read).
ListRowView format_row(const ListFormat& format, const QueueRow& row);

}  // namespace rt::ui

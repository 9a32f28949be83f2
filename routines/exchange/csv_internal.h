#pragma once
// What the comma-file engine's reading (csv_import.cpp) and writing (csv_export.cpp) share with
// csv.cpp: the state of the thread's open file and the text helpers. Not for use elsewhere.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/file/file.h"

namespace exchange::csv::detail {

constexpr size_t kLineWidth = 64000;
constexpr size_t kFieldWidth = 4000;

// One character wider than a line may be, so that a longer line is seen and refused rather
// than read cut short.
#define CSVLINE_FIELDS(F) F(LINE, String, 64001)
RT_RECORD(LineRecord, CSVLINE_FIELDS)

const rt::file::FileDecl& line_decl();

struct RawLine {
    std::string text;
    int64_t number = 0;  // in the file, from 1
    int64_t at = 0;      // its byte offset in the file + 1
    size_t bytes = 0;    // its bytes in the file, without the line's end
};

struct State {
    LineRecord rec;
    rt::file::File file{line_decl(), &rec};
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

State& st();

// The exported variable holds what the field's first 4,000 characters take.
void publish_field(State& x, std::string_view text);
// The whole field is kept (into the storage the last one had: no allocation per field).
void set_field(State& x, std::string_view text);
void set_field(std::string_view text);
void error_box(const std::string& caption_op);
// Whether a text would be taken for a formula by a spreadsheet.
bool formula_like(std::string_view text);
// A text field quoted, in one pass and whole (a formula-like text behind an apostrophe).
void quote_into(std::string& line, std::string_view text, bool guard = true);
// How a line splits the way NEXTFIELD splits it: cleanly, with a quote still open at its end, or
// with text after a closing quote (which NEXTFIELD passes over unread).
enum class Shape { Clean, QuoteOpen, TextAfterQuote };
Shape shape_of(std::string_view line);
// Characters of a UTF-8 text, or -1 when it is not UTF-8.
int64_t utf8_chars(std::string_view s);
bool is_whole(double v);
// The shortest text that reads back to the same value, appended.
void number_into(std::string& out, double value);
// A number text of number_text as a double, whatever the process locale.
std::optional<double> parse_number(std::string_view number);

// A field's picture as given (clipped, 30 characters at most), its kind ('S', 'N' or 0).
std::string clip_picture(std::string_view picture);
char picture_kind(const std::string& p);
// The chosen file's whole name, kept beside the 80 characters the exported variable holds.
void take_name(const std::string& name);

}  // namespace exchange::csv::detail

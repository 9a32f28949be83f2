// The comma-file engine's reading: IMPORTBASIC_* (lines, fields, quotes over several lines)
// and the picture a person gives a field.
#include "routines/exchange/csv.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/exchange/csv_internal.h"

using namespace exchange::csv;
using namespace exchange::csv::detail;
namespace fs = rt::file;
namespace {

// Opens the chosen file for reading: its size, 0 when empty; -1 when it could not be opened.
int64_t open_for_reading() {
    // A file still open from an earlier import is closed first, since the thread's state holds a
    // single file.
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
    // Positions, line counts and lines read ahead belong to the file before, so they are cleared
    // once the new one is open.
    IMPORTBASIC_RESETFILE(0);
    return int64_t(size);
}

}  // namespace

int64_t IMPORTBASIC_OPENFILE(std::string name) {
    if (!rt::CLIP(name).empty()) {
        take_name(name);
        // The -1 of a failed open is folded into 0, so a caller that gives a name gets 0 for a
        // failure and for an empty file alike.
        return std::max<int64_t>(open_for_reading(), 0);
    }
    for (;;) {
        std::string chosen = st().path;
        if (!rt::FILEDIALOG("Import File", chosen, "Import Files|*.CSV|All Files|*.*", rt::FileFlag::KeepDir))
            return 0;
        take_name(chosen);
        int64_t size = open_for_reading();
        // A failed open has already shown its box and ends the choice; an empty file asks again.
        if (size < 0) return 0;
        if (size > 0) return size;
        rt::MESSAGE("That file is empty!  Please pick another file.", "Attention!", rt::Icon::Asterisk);
    }
}

void IMPORTBASIC_RESETFILE(uint8_t hint) {
    (void)hint;  // the driver reads ahead in any case
    auto& x = st();
    if (x.file.is_open()) fs::SET(x.file);
    // With -1 there is no current record, and NEXTFIELD gives 0 until NEXTRECORD has read one.
    x.pos = -1;
    // Counting from 0 again also lets raw_line take a byte-order mark off the first line once
    // more.
    x.physical = 0;
    x.record_line = 0;
    x.bytes = 0;
    x.blanks.clear();
    // Lines left here would be handed out before the first line of the file.
    x.pending.clear();
    x.problem.clear();
}

namespace {

// The next line of the file, a line read ahead first; false at the end of the file.
bool raw_line(RawLine& out) {
    auto& x = st();
    // Such a line keeps the number, position and size it was first read with, and is not counted a
    // second time.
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
    // Taken before the byte-order mark goes, so that position plus size still gives the end of the
    // line in the file.
    out.bytes = out.text.size();
    x.bytes += int64_t(out.text.size()) + 2;
    if (x.physical == 1 && out.text.starts_with("\xEF\xBB\xBF")) out.text.erase(0, 3);
    return true;
}

// The limit counts characters, not bytes: 40,000 two-byte letters pass although they take 80,000
// bytes. The NUL test comes first because a NUL is valid UTF-8 and would pass the next one.
const char* line_problem(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) return "the line holds a NUL character";
    const int64_t chars = utf8_chars(line);
    if (chars < 0) return "the line is not UTF-8 text";
    if (chars > int64_t(kLineWidth)) return "the line is longer than 64,000 characters";
    return nullptr;
}

}  // namespace

// Gives the size in bytes of the record, joined lines included. Blank lines are skipped, so a
// record is never empty and 0 means that none was read. A record with a problem gives its size
// too, so the caller has to look at record_problem().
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
        // Lines put back after an unclosed quote come through here again, so a blank one among
        // them is counted then, while one inside a properly closed field is not.
        if (first.text.find_first_not_of(' ') == std::string::npos) {
            x.blanks.push_back(first.number);
            continue;
        }
        break;
    }
    x.record_line = first.number;
    // Only place and size are needed, to measure the line break. A line at 100 with 10 bytes and
    // the next at 112 leave 2, a CR LF; the next at 111 leaves 1, an LF.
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
        // The limit holds for the joined text as well, which bounds how far one stray quote can
        // read ahead.
        if (line_problem(joined.back().text) || utf8_chars(x.line) > int64_t(kLineWidth)) {
            unclosed = true;
            break;
        }
    }
    // After joining, this means the stray quote was closed by the opening quote of a later line:
    // "abc followed by "xy",1 closes before the x. The first line is at fault then, not the joined
    // record.
    if (!unclosed && shape == Shape::TextAfterQuote) {
        if (joined.empty()) x.problem = "text follows a closing quote";
        else unclosed = true;
    }
    if (unclosed) {
        // Going backwards with push_front keeps the lines in file order, ahead of those already
        // waiting.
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
    // Nothing but blanks after the last comma is no field: a,b, gives two fields and then 0.
    if (x.pos < 0 || size_t(x.pos) >= l.size() ||
        l.find_first_not_of(' ', size_t(x.pos)) == std::string::npos) {
        set_field(x, "");
        x.pos = -1;
        return 0;
    }
    ++x.column;
    const size_t p = size_t(x.pos);
    // A quote counts only as the very first character; with a blank before it the field is read as
    // plain, quotes included.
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
            // Steps over the closing quote and the comma: in "a",b the quote is at 2 and the next
            // field starts at 4. After the last field this lies past the end, which the next call
            // takes as 0.
            x.pos = long(q + 2);
        }
        // Doubled quotes made single in place.
        if (size_t at = f.find('"'); at != std::string::npos) {
            // The write index trails the read index, so a""b becomes a"b without a second buffer.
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
    // A second call would run the picture over text already converted; NEXTFIELD clears the mark
    // for the next field.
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
            // A blank picture passes and OK then returns "", the same as Cancel.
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
    // The same 30 bytes that clip_picture keeps.
    return result.size() > 30 ? result.substr(0, 30) : result;
}

/*
 * Keeps records in a plain text or fixed-size file through two stdio handles: in_ is opened with
 * the file and serves reads, out_ is opened by the first append. Reading methods flush out_, seek
 * in_ and hand it to parse, which fills a scratch record that reaches the file's buffer only when
 * it is good. Appends run the other way, from the buffer through format to out_. pos_ is the
 * offset the next sequential read starts at; last_pos_ is the position of the last record read or
 * added, its offset + 1.
 */
#include "platform/rt/file/text.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/rt/error.h"

namespace rt::file::detail {

TextFile::~TextFile() {
    if (open()) do_close();
}

void TextFile::unsupported() const { fail(err::NotSupported, "not supported by the text driver"); }

bool TextFile::write_header(std::FILE* out) const {
    if (!decl().header_line || decl().driver != Driver::Basic) return true;
    std::string line;
    // Names go out bare, without quotes: fields ID and NAME give "ID,NAME" and a line end.
    for (const auto& f : *decl().fields) line += (line.empty() ? "" : ",") + std::string(f.name);
    line += "\r\n";
    return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

// Offset of the first record, just past the header's line feed: a header "ID,NAME" with CR LF
// gives 9. Finding it moves in_, so callers seek again before they read.
long TextFile::data_start() const {
    if (!decl().header_line || decl().driver != Driver::Basic || !in_) return 0;
    std::fseek(in_, 0, SEEK_SET);
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n') {
    }
    return std::ftell(in_);
}

// Only text fields take up bytes in a DOS record: text widths 10 and 20 beside a number make 30.
size_t TextFile::dos_size() const {
    size_t n = 0;
    for (const auto& f : *decl().fields)
        if (is_text(f.type)) n += static_cast<size_t>(f.width);
    return n;
}

void TextFile::do_open(int m) {
    path_ = resolve_path(file.name());
    if (!path_exists(path_)) {
        if (!decl().create) return fail(err::FileNotFound);
        if (!make_parent_dirs(path_)) return fail(err::PathNotFound);
        // Opened for appending, so a file that another process made since the test above is not
        // truncated, and the header is written only while the file is empty.
        std::FILE* out = std::fopen(path_.c_str(), "ab");
        if (!out) return fail(err::AccessDenied);
        if (std::ftell(out) == 0) write_header(out);
        std::fclose(out);
    }
    // The share comes before the read handle and is given back if that handle cannot be opened;
    // otherwise a failed open would go on holding it.
    if (int code = share.acquire(path_, m)) return fail(code);
    in_ = std::fopen(path_.c_str(), "rb");
    if (!in_) {
        share.release();
        return fail(err::AccessDenied);
    }
    mode = m;
    // Needs in_ open already: without it data_start() gives 0, which would be the header.
    pos_ = data_start();
    last_pos_ = 0;
}

void TextFile::do_create() {
    path_ = resolve_path(file.name());
    if (!make_parent_dirs(path_)) return fail(err::PathNotFound);
    ShareLock excl;
    // Held with all others denied while "wb" empties the file, so nobody has it open as its
    // content goes.
    if (int code = excl.acquire(path_, mode::ReadWrite | mode::DenyAll)) return fail(code);
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (!out) return fail(err::AccessDenied);
    bool ok = write_header(out);
    // The close is tested as well, since buffered bytes may fail to be written only then. It
    // stands first in the condition so that the handle is closed even when the header failed.
    if (std::fclose(out) != 0 || !ok) fail(err::FileSystemError, "could not write " + path_);
    excl.release();
    ShareLock::remove_unused(path_);
}

void TextFile::do_close() {
    // Closing writes out what a stream still buffers, so it comes before the share is released.
    if (out_) std::fclose(out_);
    if (in_) std::fclose(in_);
    out_ = in_ = nullptr;
    share.release();
    ShareLock::remove_unused(path_);
    mode = -1;
    streaming_ = false;
}

void TextFile::set_file() { pos_ = data_start(); }

// Positions count from 1: position 10 is offset 9. Zero or less goes back to the first record.
void TextFile::reset_file(Position pos) { pos_ = pos > 0 ? static_cast<long>(pos - 1) : data_start(); }

void TextFile::next(bool forward) {
    if (!forward) return unsupported();
    if (out_) std::fflush(out_);  // read what this instance appended
    if (pos_ < 0) pos_ = data_start();
    // Drops an earlier end-of-file mark, so a NEXT that once came to the end can go on with
    // records appended since.
    std::clearerr(in_);
    std::fseek(in_, pos_, SEEK_SET);
    // Parsed into a record of its own, so that a failed or refused read leaves the program's
    // buffer as it was.
    void* rec = decl().new_record();
    std::string misfit;
    bool ok = parse(in_, rec, &misfit);
    if (ok && !misfit.empty()) {
        // A number the field cannot hold is refused, never read as some other number; the
        // next NEXT goes on with the following record.
        const long at = pos_;
        // Taken before line_at(), which moves in_ itself.
        pos_ = std::ftell(in_);
        decl().delete_record(rec);
        return fail(err::InvalidDataFile, "line " + std::to_string(line_at(at)) + ": " + misfit);
    }
    if (ok) {
        decl().copy_record(file.record(), rec);
        // Uses pos_ while it is still the start of this record; the next line moves it on to the
        // following one. At the end of the file neither changes, and a later NEXT tries the same
        // place again.
        last_pos_ = pos_ + 1;
        pos_ = std::ftell(in_);
    }
    decl().delete_record(rec);
    if (!ok) fail(err::RecordNotAvailable);
}

long TextFile::line_at(long offset) const {
    std::clearerr(in_);
    std::fseek(in_, 0, SEEK_SET);
    long line = 1;
    for (long i = 0; i < offset; ++i) {
        const int c = std::fgetc(in_);
        if (c == EOF) break;
        line += c == '\n';
    }
    return line;
}

void TextFile::get_pos(Position pos) {
    if (out_) std::fflush(out_);
    std::clearerr(in_);
    // The position has to be one that position() gave: parse reads from whatever byte it names.
    // pos_ stays as it is, so NEXT goes on from where it was.
    if (pos <= 0 || std::fseek(in_, static_cast<long>(pos - 1), SEEK_SET) != 0) return fail(err::RecordNotFound);
    void* rec = decl().new_record();
    std::string misfit;
    bool ok = parse(in_, rec, &misfit);
    if (ok && !misfit.empty()) {
        decl().delete_record(rec);
        return fail(err::InvalidDataFile, "line " + std::to_string(line_at(static_cast<long>(pos - 1))) + ": " + misfit);
    }
    if (ok) {
        decl().copy_record(file.record(), rec);
        last_pos_ = pos;
    }
    decl().delete_record(rec);
    if (!ok) fail(err::RecordNotFound);
}

// Counts by parsing the whole file, since a quoted line break makes lines and records differ. No
// misfit is asked for, so a record with a number too large for its field counts too. pos_ is not
// touched.
int64_t TextFile::records() {
    if (out_) std::fflush(out_);
    std::clearerr(in_);
    std::fseek(in_, data_start(), SEEK_SET);
    void* rec = decl().new_record();
    int64_t n = 0;
    while (parse(in_, rec)) ++n;
    decl().delete_record(rec);
    return n;
}

void TextFile::add() {
    if ((mode & 0x0f) == 0) return fail(err::AccessDenied);
    // A stream does not look for other users' locks on every record, and an instance that holds
    // the lock itself has none to wait for.
    if (!streaming_ && !share.locked()) {
        if (int code = share.wait_unlocked(recover_seconds)) return fail(code);
    }
    if (!out_) out_ = std::fopen(path_.c_str(), "ab");
    if (!out_) return fail(err::AccessDenied);
    normalize(decl(), file.record());
    // Appends go to the end ("ab"); a seek would flush the buffer on every line of a stream.
    if (!streaming_) std::fseek(out_, 0, SEEK_END);
    // The end before the write is where the new record starts, which makes its position; during a
    // stream it includes bytes still buffered.
    long at = std::ftell(out_);
    std::string line = format();
    // Outside a stream each record is flushed, so other readers see it and a failure is told at
    // once. In a stream a failure may show only at flush().
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || (!streaming_ && std::fflush(out_) != 0))
        return fail(err::FileSystemError, "could not write " + path_);
    last_pos_ = at + 1;
}

void TextFile::empty() {
    if ((mode & 0x0f) == 0) return fail(err::AccessDenied);
    if (share.others_open()) return fail(err::AccessDenied, "the file is open elsewhere");
    if (out_) std::fclose(out_);
    out_ = std::fopen(path_.c_str(), "wb");
    if (!out_) return fail(err::AccessDenied);
    // The header has to reach the file before data_start() looks for it through in_, a separate
    // handle.
    write_header(out_);
    std::fflush(out_);
    pos_ = data_start();
    last_pos_ = 0;
}

void TextFile::flush() {
    // Ends the stream, so later appends are flushed one by one again.
    streaming_ = false;
    if (out_ && std::fflush(out_) != 0) fail(err::FileSystemError, "could not write " + path_);
}

std::string TextFile::format() const {
    const auto& fields = *decl().fields;
    const void* rec = file.record();
    std::string out;
    if (decl().driver == Driver::Basic) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            const auto& f = fields[i];
            if (!is_text(f.type)) {
                out += number_text(f, rec);
                continue;
            }
            out += '"';
            Val v = field_value(f, rec);
            for (char c : std::get<std::string>(v)) {
                // A quote inside the text is doubled: 5" pipe is written as "5"" pipe".
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        return out + "\r\n";
    }
    // ASCII and DOS: the text fields at their widths.
    size_t last_text = 0;
    for (size_t i = 0; i < fields.size(); ++i)
        if (is_text(fields[i].type)) last_text = i;
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (!is_text(f.type)) continue;
        std::string v = std::get<std::string>(field_value(f, rec));
        if (decl().driver == Driver::Dos) {
            // Shorter texts are filled with blanks and longer ones cut, so a record has exactly
            // dos_size() bytes, the step by which parse reads.
            v.resize(static_cast<size_t>(f.width), ' ');  // bytes
        } else if (i == last_text) {
            // The line's trailing blanks are clipped anyway: no padding (a 64,000-wide line field).
        } else {
            size_t chars = 0;
            // Counts characters by leaving out UTF-8 continuation bytes: "é" is two bytes but one
            // character, so at width 3 it gets two blanks.
            for (unsigned char c : v) chars += (c & 0xC0) != 0x80;
            v.append(static_cast<size_t>(f.width) > chars ? static_cast<size_t>(f.width) - chars : 0, ' ');
        }
        out += v;
    }
    if (decl().driver == Driver::Ascii) {
        out = clip(out);
        out += "\r\n";
    }
    return out;
}

bool TextFile::parse(std::FILE* in, void* record, std::string* misfit) const {
    const auto& fields = *decl().fields;
    // Cleared first, so fields that a short line or chunk does not reach are empty, not left over.
    decl().clear_record(record);
    if (decl().driver == Driver::Dos) {
        std::string chunk(dos_size(), '\0');
        size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n == 0) return false;
        // A last chunk shorter than a record is still read as one; only no bytes at all is the
        // end.
        chunk.resize(n);
        size_t at = 0;
        for (const auto& f : fields) {
            if (!is_text(f.type)) continue;
            size_t w = static_cast<size_t>(f.width);
            if (at < chunk.size()) set_field_text(f, record, std::string_view(chunk).substr(at, w));
            at += w;
        }
        return true;
    }
    // One line at a time into a buffer the thread keeps (NUL bytes included).
    struct LineBuffer {
        char* data = nullptr;
        size_t capacity = 0;
        ~LineBuffer() { std::free(data); }
    };
    thread_local LineBuffer buf;
    const ssize_t got = getdelim(&buf.data, &buf.capacity, '\n', in);
    if (got <= 0) return false;
    size_t len = static_cast<size_t>(got);
    // The line feed goes first, then a carriage return before it, so both kinds of line end are
    // read.
    if (buf.data[len - 1] == '\n') --len;
    if (len > 0 && buf.data[len - 1] == '\r') --len;
    if (decl().driver == Driver::Ascii) {
        const std::string_view line(buf.data, len);
        size_t at = 0;
        for (const auto& f : fields) {
            if (!is_text(f.type)) continue;
            const std::string_view rest = line.substr(std::min(at, line.size()));
            if (rest.size() <= static_cast<size_t>(f.width)) {
                // No more bytes than the field has characters: all of it, without counting.
                set_field_text(f, record, rest);
                at = line.size();
                continue;
            }
            std::string part = cut_chars(rest, static_cast<size_t>(f.width));
            set_field_text(f, record, part);
            // Moves on by bytes although the cut was by characters: width 3 on "éabc" takes "éab",
            // which is four bytes.
            at += part.size();
        }
        return true;
    }
    std::string line(buf.data, len);
    int c;
    // BASIC: quoted fields may hold commas, doubled quotes and line breaks.
    std::vector<std::string> values;
    std::string cur;
    // was_quoted lasts until the comma, so that a quote after the closing one is plain text: "a"b"
    // gives ab".
    bool quoted = false, was_quoted = false;
    // No end condition here, because the line grows while a quoted field runs on.
    for (size_t i = 0;; ++i) {
        if (i == line.size()) {
            if (quoted) {
                // The quoted field goes on on the next line.
                std::string more;
                bool got = false;
                while ((c = std::fgetc(in)) != EOF) {
                    got = true;
                    if (c == '\n') break;
                    more += static_cast<char>(c);
                }
                // The file ended inside quotes: what was gathered so far is kept as the value.
                if (!got) break;
                if (!more.empty() && more.back() == '\r') more.pop_back();
                line += "\n" + more;
                // Added here because the loop's ++i steps over the line feed just joined to the
                // line. A CR LF within quotes thus becomes a single line feed.
                cur += '\n';
                continue;
            }
            break;
        }
        char ch = line[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    // Skips the second quote of the pair, so it is not taken for the closing one.
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += ch;
            }
        } else if (ch == '"' && !was_quoted && cur.find_first_not_of(' ') == std::string::npos) {
            // A quote opens a quoted field only when nothing but blanks stands before it, and
            // those blanks are dropped. In 5" pipe it stays a character of the text.
            quoted = was_quoted = true;
            cur.clear();
        } else if (ch == ',') {
            values.push_back(std::move(cur));
            cur.clear();
            was_quoted = false;
        } else {
            cur += ch;
        }
    }
    // The last value has no comma after it. An empty line gives one empty value and is therefore a
    // record.
    values.push_back(std::move(cur));
    // Missing values leave their fields cleared; values beyond the last field are ignored.
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        const FieldDecl& f = fields[i];
        if (misfit && misfit->empty() && !is_text(f.type)) {
            bool ok = false, too_large = false;
            const double d = parse_number(values[i], &ok, &too_large);
            // Only the first misfit is kept. The field is still set below, so a caller that asks
            // for misfits must drop the record when one is named.
            if (too_large || (ok && !fits(f, d)))
                *misfit = std::string(f.name) + " cannot hold " + clip(values[i]);
        }
        set_field_text(f, record, values[i]);
    }
    return true;
}

}  // namespace rt::file::detail

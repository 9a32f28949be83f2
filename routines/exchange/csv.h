#pragma once
// The comma-delimited file engine: one comma file per thread, read and written a line at a time
// through the runtime's plain-text driver, each field handed over in G::ImportExport_Field.
//
// Writing:  EXPORTBASIC_OPENFILE(name); per line CLEARRECORD, APPENDFIELD per field, ADDRECORD;
//           EXPORTBASIC_CLOSEFILE.
// Reading:  IMPORTBASIC_OPENFILE(name) (the size, 0 none); per line NEXTRECORD, NEXTFIELD per
//           field (1 quoted, 2 plain, 0 none), DEFORMATFIELD / DEFORMATCOMMA for stored fields;
//           IMPORTBASIC_CLOSEFILE.
//
// Text is UTF-8; a byte-order mark in front of the first line is passed over. A quoted field
// may hold commas, doubled quotes and line breaks: a line whose quote is still open when it
// ends goes on on the next line (the break is kept in the field as the file has it, CR LF or
// LF). A text beginning "=", "+", "-" or "@" (after any apostrophes) is written behind one more
// apostrophe, so a spreadsheet shows it as text, and a quoted field read back loses that one
// apostrophe. Empty lines are passed over
// and counted (blank_lines), never taken for the end of the file. Fields and texts are
// written and read whole, but a written text never spans lines: its line feeds are written as
// "|" and its carriage returns dropped, and reading keeps "|" as it stands. A line that cannot be read as it stands (longer than 64,000
// characters, a NUL, no UTF-8, a quote never closed, text after a closing quote) is still
// read, and record_problem() says what is wrong with it: a caller refuses it whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/file/decl.h"

// ---- Writing -------------------------------------------------------------------------------
// Creates and opens the file (name blank: the "Export File" dialog asks). 1 opened, 0 not.
uint8_t EXPORTBASIC_OPENFILE(std::string name = {});
void EXPORTBASIC_CLEARRECORD();
// A text value; "@S" pictures quote it, "@N" write its number, others format it and quote it.
void EXPORTBASIC_APPENDFIELD(std::string_view value, std::string_view picture, uint8_t header = 0);
// A number value (integers are written without a fraction).
void EXPORTBASIC_APPENDFIELD(double value, std::string_view picture, uint8_t header = 0);
// 1 written, 0 given up (Abort in the "Cannot ADD to" box).
uint8_t EXPORTBASIC_ADDRECORD();
void EXPORTBASIC_CLOSEFILE();

// ---- Reading -------------------------------------------------------------------------------
// Opens the file (name blank: the "Import File" dialog asks); its size in bytes, 0 when it
// could not be opened or is empty.
int64_t IMPORTBASIC_OPENFILE(std::string name = {});
void IMPORTBASIC_RESETFILE(uint8_t hint);
// Reads the next line (joined with the following ones while a quote is open); the characters
// read, 0 at the end of the file.
int32_t IMPORTBASIC_NEXTRECORD();
uint8_t IMPORTBASIC_NEXTFIELD();
void IMPORTBASIC_RESETRECORD();
void IMPORTBASIC_DEFORMATFIELD(std::string_view picture);
// The current field as a number text: a decimal point or a single decimal comma, a sign in
// front, an exponent. "" for a blank field; nullopt when the text is no number that can be
// read exactly ("1,234.56", "$-3", "12/31/2003"): such a text is never stored as another number.
std::optional<std::string> IMPORTBASIC_DEFORMATCOMMA();
void IMPORTBASIC_CLOSEFILE();

// The dialog "Enter Picture..."; the new picture, blank when cancelled.
std::string IMPORTEXPORT_ASKPICTURE(std::string current);

namespace exchange::csv {

// The number rule of IMPORTBASIC_DEFORMATCOMMA on any text.
std::optional<std::string> number_text(std::string_view text);
// The comma file's whole path (G::ImportExport_Filename holds 80 characters of it).
const std::string& file_path();
// Bytes read so far in the open import file (for the progress).
int64_t bytes_read();
// Why the current line cannot be read as it stands; "" when it can.
const std::string& record_problem();
// The current record's text, and a record read again in its place (a batch taken back after
// a lock): its text, its line in the file and what record_problem() said of it.
const std::string& record_text();
void replay_record(std::string text, int64_t line, std::string problem);
// The current field whole (G::ImportExport_Field holds its first 4,000 characters).
const std::string& field();
// The value of a number text of number_text when a double holds exactly that number;
// nullopt when it would be stored as another one ("1e309", "1e-400", 23 nines).
std::optional<double> exact_number(std::string_view number);
// The line of the file (from 1) the current record began on, and the current field's column.
int64_t record_line();
int field_column();
// Empty lines passed over since the file was opened or reset, by line number.
const std::vector<int64_t>& blank_lines();
// The plain text of a number for "@N" (shortest text that reads back to the same value).
std::string plain_number(double value);
// A record field as the engine writes it, by its declaration and a picture.
void append_field(const rt::file::FieldDecl& f, const void* record, std::string_view picture);
// The same for many records: each field's picture read once.
struct Prepared {
    const rt::file::FieldDecl* field = nullptr;  // nullptr: not a field of the record (skipped)
    std::string picture;
    char kind = 0;  // 'S', 'N' or 0 (formatted by the picture)
    bool mask = false;  // a sealed card or bank number written masked (masked_text)
};
// A card or bank number as an export shows it without a supervisor's leave: every character a
// "*", but the last four of a value longer than eight. Blank stays blank.
std::string masked_text(std::string_view value);
Prepared prepare(const rt::file::FieldDecl* f, std::string_view picture);
void append_prepared(const std::vector<Prepared>& fields, const void* record);

}  // namespace exchange::csv

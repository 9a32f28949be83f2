#pragma once
// What every document shares (invoice, credit memo, purchase order): the tax system by its
// setup text, the company letterhead, the ship-to block of a document, tax captions with their
// rate, captions fitted to their columns, and the PDF path of a document number.
#include <cstdint>
#include <functional>
#include <set>
#include <initializer_list>
#include <string>

#include "data/dictionary/records.h"
#include "data/documents/kinds.h"
#include "data/tax/tax_system.h"
#include "platform/abc/data/file_manager.h"

namespace rt::print {
class Control;
}

namespace reports::docparts {

using Tax = data::TaxSystem;
inline Tax tax_system(const std::string& display_tax_type) { return data::tax_system(display_tax_type); }
inline bool canadian(Tax t) { return t == Tax::CanadianGstPst || t == Tax::CanadianHst; }

// The clipped parts that are not blank, joined by `sep`.
std::string join_words(std::initializer_list<std::string> parts, const char* sep = " ");
std::string trimmed(const std::string& s);

// The seven lines under the company name, packed as the letterhead prints them.
struct Letterhead {
    std::string company;
    std::string lines[7];
};
Letterhead letterhead(const SetUpRecord& set, const SetRepRecord& ser);

// A document's ship-to address as it prints: company, address 1-3, city line, name, phone.
struct ShipTo {
    std::string name, company, address, address2, address3, city, zip, state, county, country, phone;
};
// Seven lines in print order: company, address, address 2, address 3, city line, name, phone.
void ship_to_lines(const ShipTo& s, Tax sys, std::string out[7]);

// "State Tax: 7.25%": a caption and a rate held as a fraction.
std::string rate_caption(const std::string& caption, double fraction);

// Sets the control's font to `size` points, or smaller (down to 6, in half points) until `text`
// fits its width: a long caption of the report setup, or a bold one, stays within its column.
void fit_font(rt::print::Control& c, const std::string& text, double size);

// "<cwd>/Pdf/" + the kind's file name of the document's PDF ("IN00000042.pdf").
std::string pdf_path(const data::DocumentKind& kind, int32_t number);

// A procedure's name for the error manager: `prefix`, the kind's name without its spaces, then
// `suffix` ("Prn:", credit memos, "Reverse": "Prn:CreditMemoReverse").
std::string procedure_name(const char* prefix, const data::DocumentKind& kind, const char* suffix = "");

// This thread's instance of a data file.
rt::file::File& thread_file(data::FileId id);

// The printed mark of a document file: `fetch` reads document `no` into the file's buffer
// (false when it is gone) and `set` writes the mark into the buffer.
struct MarkedFile {
    abc::FileManager* manager = nullptr;
    rt::file::File* file = nullptr;
    std::function<bool(abc::FileManager*, int32_t)> fetch;
    std::function<void(const char*)> set;
};

// Marks one stored document ("P" printed, "E" e-mailed).
void mark_document(const MarkedFile& f, int32_t no, const char* status);
// Marks "P" the documents of tag list `list` whose pages went out, in one transaction; a tag
// whose document is gone is dropped from the list.
void mark_printed(const MarkedFile& f, int32_t list, const std::set<int32_t>& printed);

}  // namespace reports::docparts

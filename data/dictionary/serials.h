#pragma once
// The serial numbers a document line holds. A line holding one keeps it in its SERIALNO; a line
// holding several reads "- See Description -" there and keeps the numbers, exactly as picked, in
// its SERIALNOS, one a line. The description prints them for the reader and is never read back:
// it is cut at 500 characters and its full stop ends the list, so it loses numbers.
#include <string>
#include <vector>

#include "data/dictionary/records.h"
#include "platform/rt/file/file.h"

namespace data::serials {

inline constexpr const char* kSeeDescription = "- See Description -";
inline constexpr const char* kHeading = "Serial #(s):";
// Characters SERIALNOS holds (the field's width).
int capacity();

// The numbers the line holds, in the order picked.
std::vector<std::string> held(const DescriptionRecord& line);
std::vector<std::string> held(const CrscriptionRecord& line);

// The line holds `numbers` (none, one or several): SERIALNO and SERIALNOS are set. False, and
// the line left as it was, when the numbers do not fit its SERIALNOS or one holds a line break.
bool hold(DescriptionRecord& line, const std::vector<std::string>& numbers);
bool hold(CrscriptionRecord& line, const std::vector<std::string>& numbers);

// The numbers a description lists after "Serial #(s):", separated by commas and ended by a full
// stop or the end of the text: how lines of earlier versions were read, and read once more when
// such a folder is upgraded (a number holding a full stop, or one the 500 characters cut, was
// lost already there).
std::vector<std::string> listed_in_description(const std::string& description);

// Lines of an older folder whose numbers were read from their descriptions by the upgrade, in
// this process (the programs that upgrade say so).
struct ReadBack {
    long invoice_lines = 0;
    long memo_lines = 0;
};
ReadBack read_back();

// The upgrade steps of DESCRIPTION (below version 101) and CRSCRIPTION (below 59), for their
// declarations.
bool upgrade_invoice_lines(rt::file::File& f, int stored_version);
bool upgrade_memo_lines(rt::file::File& f, int stored_version);
// The upgrade step of STOCK (below version 98): each item's count of its serial numbers, and of
// those in stock, kept from then on (SerialNoCounted 1), from the folder's SERIALNO once.
bool upgrade_stock(rt::file::File& f, int stored_version);

}  // namespace data::serials

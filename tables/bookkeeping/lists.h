#pragma once
// What the check-book windows share.
#include <string>

#include "data/dictionary/dictionary.h"
#include "tables/frame/tax.h"

namespace tables::bookkeeping {

// The date and money pictures of the company setup (GLO:DATENAME, GLO:CURRENCYNAME...).
std::string date_picture();
std::string money_picture(int n = 0);
// A printed or reconciled entry can only be looked at.
bool view_only(const ChckBookRecord& entry);
// Whether the company check of an entry may be printed: a check number, not voided.
bool printable(const ChckBookRecord& entry);

// Voids the entry in the buffer after asking: the entry is marked voided today and its share is
// taken out of the totals, together. False when nothing was changed (No, already voided, or a
// failure, which is reported).
bool void_entry();

}  // namespace tables::bookkeeping

#pragma once
// What a new record of the stock, customer, vendor, expense, check-book and ledger files starts
// with before anything is typed or imported: the defaults its form gives it from the company
// setup (the thread's SET buffer, which the caller has read) and the day. Fields that depend on
// the window (the logged-in sales representative, the customer or order open behind the form)
// stay with the form.
#include "data/managers/managers.h"

namespace data {

// Sets the defaults into the thread's record buffer of `file`; other files are left alone.
void prime_new_record(FileId file);

}  // namespace data

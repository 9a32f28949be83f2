#pragma once
// What a check-book entry and a business expense do to their running totals (TOTALINV records
// 18 and 17), each from one rule table: storing an entry adds its share, deleting or voiding it
// takes the same share out, and a change moves the totals by the new share less the old one. A
// voided entry has no share, so it is never taken out twice. Each write below belongs in the
// caller's transaction with the entry's own write; the writes fail quietly (the caller rolls
// back first and then reports).
#include <optional>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/write.h"

namespace postings::bookkeeping {

// The kinds of posting of a check-book entry, in the order they are tried.
enum class Posting { None, InitialBalance, Deposit, Numbered, ServiceCharge, Other };
Posting posting_of(const ChckBookRecord& entry);

// The five check-book totals of record 18.
struct CheckBookTotals {
    double balance = 0;   // TOT:TOTALCOST
    double deposits = 0;  // TOT:LABOR
    double checks = 0;    // TOT:TOTALDUE
    double charges = 0;   // TOT:RETAIL
    double count = 0;     // TOT:GST, entries with a check number
    bool operator==(const CheckBookTotals&) const = default;
};
// An entry's share of the totals (nothing for a voided entry).
CheckBookTotals share_of(const ChckBookRecord& entry);

// The four expense totals of record 17 (the count is the number of records).
struct ExpenseTotals {
    double paid = 0;     // TOT:TOTALCOST
    double owed = 0;     // TOT:TOTALDUE, amount due less amount paid
    double wo_tax = 0;   // TOT:RETAIL
    double tax = 0;      // TOT:TAX
    bool operator==(const ExpenseTotals&) const = default;
};
ExpenseTotals share_of(const AccountRecord& expense);

// A write that failed, as the runtime reported it; failure_of(fm) takes the last one.
using abc::Failure;
using abc::failure_of;

// Moves record 18 from `before`'s share to `after`'s (nullptr: none); a new initial balance sets
// the balance to its amount. A missing record 18 is skipped. TOTALINV must be in the caller's transaction.
Failure post_entry(const ChckBookRecord* before, const ChckBookRecord* after);
// The same for record 17 and an expense; its count becomes the number of ACCOUNT records less
// `uncounted` (a record a form holds numbered for its next entry).
Failure post_expense(const AccountRecord* before, const AccountRecord* after, int32_t uncounted = 0);

// The entry as a business expense: a check paid, with the payee as its description.
void fill_expense_from_check(AccountRecord& expense, const ChckBookRecord& entry);

}  // namespace postings::bookkeeping
